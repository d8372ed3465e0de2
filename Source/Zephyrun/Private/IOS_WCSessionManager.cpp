/*
 * Keeps the listeners for watch messages in one process-wide binding and exposes the watch and
 * camera permission classes to Blueprint. The bind and unbind functions change a listener list and
 * a flag together, and the flag decides whether a new bind is accepted. Native code reads both
 * through GetMessageListeners and IsMessageBindingHeld. The binding belongs to no object, so it
 * outlasts worlds and levels until it is unbound.
 */
#include "IOS_WCSessionManager.h"

#include "UObject/Reflection.h"
#include "Zephyrun.h"

namespace
{
	// The flag is stored beside the list, not derived from it, so code that changes one has to
	// consider the other.
	struct FWatchBinding
	{
		FWCSessionMessageReceivedMulticastDelegate Listeners;
		bool bBound = false;
	};

	FWatchBinding& WatchBinding()
	{
		// A function-local static is built on first use, so it is ready even if called during the
		// start-up of other globals.
		static FWatchBinding Binding;
		return Binding;
	}
}

KESTO_IMPLEMENT_CLASS(UIOS_WCSessionManager, ZEPHYRUN_PACKAGE, CLASS_None)
{
	B.Function<&UIOS_WCSessionManager::BindOnMessageReceived>("BindOnMessageReceived", FUNC_BlueprintCallable, {"Event"});
	B.Function<&UIOS_WCSessionManager::UnbindFromMessageReceived>("UnbindFromMessageReceived", FUNC_BlueprintCallable, {"Event"});
	B.Function<&UIOS_WCSessionManager::UnbindAllFromMessageReceived>("UnbindAllFromMessageReceived", FUNC_BlueprintCallable, {});
	B.Function<&UIOS_WCSessionManager::InitializeWCSession>("InitializeWCSession", FUNC_BlueprintCallable, {});
	B.Function<&UIOS_WCSessionManager::DisconnectWatch>("DisconnectWatch", FUNC_BlueprintCallable, {});
	B.Function<&UIOS_WCSessionManager::PingAppleWatch>("PingAppleWatch", FUNC_BlueprintCallable, {});
	B.Function<&UIOS_WCSessionManager::StartWorkoutWatch>("StartWorkoutWatch", FUNC_BlueprintCallable, {});
	B.Function<&UIOS_WCSessionManager::StopWorkoutWatch>("StopWorkoutWatch", FUNC_BlueprintCallable, {});
	B.Function<&UIOS_WCSessionManager::SendWorkoutHasEndedToWatch>("SendWorkoutHasEndedToWatch", FUNC_BlueprintCallable, {});
	B.Function<&UIOS_WCSessionManager::StartHRMonitoring>("StartHRMonitoring", FUNC_BlueprintCallable, {});
	B.Function<&UIOS_WCSessionManager::StopHRMonitoring>("StopHRMonitoring", FUNC_BlueprintCallable, {});
	B.Function<&UIOS_WCSessionManager::SendDataToWatch>("SendDataToWatch", FUNC_BlueprintCallable,
		{"Kcal", "PercentHrMax", "Colors", "Intensity"});
	// These three queries are also marked pure, so a Blueprint graph can read them without an
	// execution pin.
	B.Function<&UIOS_WCSessionManager::IsWatchAppInstalled>("IsWatchAppInstalled", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
	B.Function<&UIOS_WCSessionManager::IsWatchAppRunning>("IsWatchAppRunning", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
	B.Function<&UIOS_WCSessionManager::IsWatchPaired>("IsWatchPaired", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
}

KESTO_IMPLEMENT_CLASS(AMacCameraPermission, ZEPHYRUN_PACKAGE, CLASS_None)
{
	B.Property(&AMacCameraPermission::OnPermissionGrantedDelegate, "OnPermissionGrantedDelegate", UP::Protected);
	B.Property(&AMacCameraPermission::OnPermissionDeniedDelegate, "OnPermissionDeniedDelegate", UP::Protected);
	B.Function<&AMacCameraPermission::askForPermission>("askForPermission", FUNC_BlueprintCallable,
		{"onPermissionGrantedCallback", "onPermissionDeniedCallback"});
}

void UIOS_WCSessionManager::BindOnMessageReceived(const FWCSessionMessageReceivedDelegate& Event)
{
	FWatchBinding& Binding = WatchBinding();
	// While the flag is set, further binds are ignored, even for a different event. Binding A and
	// then B leaves A; unbinding A first lets B in.
	if (Binding.bBound)
	{
		return;
	}
	// Add drops the listeners whose objects are gone first.
	Binding.Listeners.Add(Event);
	Binding.bBound = true;
}

void UIOS_WCSessionManager::UnbindFromMessageReceived(const FWCSessionMessageReceivedDelegate& Event)
{
	FWatchBinding& Binding = WatchBinding();
	Binding.Listeners.Remove(Event);
	// Cleared whatever Remove found, so the next bind is accepted.
	Binding.bBound = false;
}

void UIOS_WCSessionManager::UnbindAllFromMessageReceived()
{
	FWatchBinding& Binding = WatchBinding();
	// Emptying the list along with the flag means the next bind starts with no earlier listeners.
	Binding.Listeners.Clear();
	Binding.bBound = false;
}

void UIOS_WCSessionManager::SendDataToWatch(int32 /*Kcal*/, float /*PercentHrMax*/, const TArray<FColor>& /*Colors*/, int32 /*Intensity*/)
{
}

const FWCSessionMessageReceivedMulticastDelegate& UIOS_WCSessionManager::GetMessageListeners()
{
	// Hands out the live list by const reference, not a snapshot: later binds and unbinds show
	// through it.
	return WatchBinding().Listeners;
}

bool UIOS_WCSessionManager::IsMessageBindingHeld()
{
	// Reports the flag alone. A listener whose object has since gone still counts as held until
	// one of the unbind functions runs.
	return WatchBinding().bBound;
}

AMacCameraPermission::AMacCameraPermission()
{
	// The first flag permits ticking at all; the second has it running from the start without a
	// later call to enable it.
	PrimaryActorTick.bCanEverTick = true;
	PrimaryActorTick.bStartWithTickEnabled = true;
}

void AMacCameraPermission::askForPermission(const FOnPermissionGrantedDelegate& /*onPermissionGrantedCallback*/,
	const FOnPermissionDeniedDelegate& /*onPermissionDeniedCallback*/)
{
}
