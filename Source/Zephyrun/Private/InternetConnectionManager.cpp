/*
 * Judges connectivity from the kernel's routing tables and raises a repeating check event.
 * HasDefaultRoute looks for a usable default route, IPv4 first and then IPv6, and confirms that
 * its interface is up. Separately, the manager runs at most one looping timer, remembered with the
 * world that owns it, and each tick raises CheckConnection. The timer doesn't call the route test
 * itself; that is left to the event's handler.
 */
#include "InternetConnectionManager.h"

#include <fstream>
#include <sstream>

#include "CPP_FL_General.h"
#include "Engine/World.h"
#include "InternetConnection.h"
#include "Zephyrun.h"
#include "ZephyrunNames.h"

KESTO_IMPLEMENT_CLASS(UInternetConnectionManager, ZEPHYRUN_PACKAGE, CLASS_None)
{
	B.Function<&UInternetConnectionManager::InitConnectionManager>("InitConnectionManager", FUNC_BlueprintCallable,
		{"WorldContext", "Frequency"});
	B.Function<&UInternetConnectionManager::ClearConnectionManager>("ClearConnectionManager", FUNC_BlueprintCallable,
		{"WorldContext"});
	B.Event<&UInternetConnectionManager::CheckConnection>("CheckConnection", FUNC_BlueprintEvent | FUNC_BlueprintCallable, {});
}

namespace
{
	constexpr unsigned RouteUp = 0x0001;     // RTF_UP
	constexpr unsigned RouteReject = 0x0200; // RTF_REJECT
	constexpr unsigned InterfaceUp = 0x1;    // IFF_UP

	bool IsInterfaceUp(const std::string& SysClassNet, const std::string& Name)
	{
		// The name becomes a directory in the path below, so anything that could lead out of
		// SysClassNet is refused.
		if (Name.empty() || Name == "." || Name == ".." || Name.find('/') != std::string::npos)
		{
			return false;
		}
		std::ifstream File(SysClassNet + "/" + Name + "/flags");
		std::string Flags;
		// A missing or empty flags file counts as an interface that is down.
		if (!(File >> Flags))
		{
			return false;
		}
		// The file holds hex text, and base 16 accepts its prefix: "0x1003" has bit 0 set and is
		// up, "0x1002" is down.
		return (std::strtoul(Flags.c_str(), nullptr, 16) & InterfaceUp) != 0;
	}

	bool IsUsableDefault(unsigned Flags, const std::string& Interface, const std::string& SysClassNet)
	{
		// The flags and name are tested first, so the interface file is opened only for a route
		// that could count. Loopback is left out because it leads to no other machine.
		return (Flags & RouteUp) != 0 && (Flags & RouteReject) == 0 && Interface != "lo" && IsInterfaceUp(SysClassNet, Interface);
	}
}

bool ZephyrunNet::HasDefaultRoute(const std::string& ProcNet, const std::string& SysClassNet)
{
	// Iface Destination Gateway Flags RefCnt Use Metric Mask ...
	std::ifstream Route(ProcNet + "/route");
	std::string Line;
	// Skips the column headings. If the table can't be opened, the loop doesn't run and IPv6 is
	// still tried.
	std::getline(Route, Line);
	while (std::getline(Route, Line))
	{
		std::istringstream Fields(Line);
		std::string Interface, Destination, Gateway, Flags, RefCnt, Use, Metric, Mask;
		if ((Fields >> Interface >> Destination >> Gateway >> Flags >> RefCnt >> Use >> Metric >> Mask) && Destination == "00000000"
			&& Mask == "00000000" && IsUsableDefault(std::strtoul(Flags.c_str(), nullptr, 16), Interface, SysClassNet))
		{
			return true;
		}
	}
	// Destination, its prefix length, source, its length, next hop, metric, refs, use, flags, interface.
	std::ifstream Route6(ProcNet + "/ipv6_route");
	// This table has no heading line, so reading starts with the first route.
	while (std::getline(Route6, Line))
	{
		std::istringstream Fields(Line);
		std::string Destination, Length, Source, SourceLength, NextHop, Metric, RefCnt, Use, Flags, Interface;
		if ((Fields >> Destination >> Length >> Source >> SourceLength >> NextHop >> Metric >> RefCnt >> Use >> Flags >> Interface)
			&& Destination == std::string(32, '0') && Length == "00"
			&& IsUsableDefault(std::strtoul(Flags.c_str(), nullptr, 16), Interface, SysClassNet))
		{
			return true;
		}
	}
	return false;
}

bool UCPP_FL_General::CheckInternetConnectionWindows()
{
	return ZephyrunNet::HasDefaultRoute();
}

void UInternetConnectionManager::InitConnectionManager(UObject* WorldContext, float Frequency)
{
	UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (World == nullptr)
	{
		return;
	}
	// Stopping first makes a repeated call replace the timer. Frequency is the interval in
	// seconds, so 5 means every five seconds; zero or less just stops it.
	StopTimer();
	if (Frequency > 0.0f)
	{
		World->GetTimerManager().SetTimer(TimerHandle, this, &UInternetConnectionManager::CheckConnection, Frequency, true);
		// A handle means something only to the timer manager that issued it, so its world is kept
		// for StopTimer and IsRunning.
		TimerWorld = World;
	}
}

void UInternetConnectionManager::ClearConnectionManager(UObject* WorldContext)
{
	if (WorldContext == nullptr || WorldContext->GetWorld() == nullptr)
	{
		return;
	}
	// The argument only has to lead to some world; the timer is cleared in the world that started
	// it.
	StopTimer();
}

void UInternetConnectionManager::StopTimer()
{
	if (UWorld* World = TimerWorld.Get())
	{
		World->GetTimerManager().ClearTimer(TimerHandle);
	}
	// Reset even when the world is gone, so that IsRunning reports false and a new start begins
	// clean.
	TimerHandle.Invalidate();
	TimerWorld.Reset();
}

bool UInternetConnectionManager::IsRunning() const
{
	const UWorld* World = TimerWorld.Get();
	return World != nullptr && World->GetTimerManager().TimerExists(TimerHandle);
}

void UInternetConnectionManager::CheckConnection()
{
	RaiseEvent(this, NAME_InternetConnectionManager_CheckConnection);
}
