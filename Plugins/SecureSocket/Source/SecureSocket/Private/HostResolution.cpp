/*
 * Turns a host name into an address in three ways that share the socket subsystem's host-name
 * cache. ResolveNow answers on the calling thread, while the other two run an address query and
 * store its first result, so that a later ResolveNow for the same host can answer at once.
 * ResolveAsync ends in a game-thread task that hands the address to Done.
 */
#include "HostResolution.h"

#include "Async/Async.h"
#include "SocketSubsystem.h"
#include "UObject/WeakObjectPtr.h"

namespace SecureSocketHosts
{
	TSharedPtr<FInternetAddr> ResolveNow(const FString& Host, FName ProtocolType)
	{
		ISocketSubsystem* Subsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
		if (Subsystem == nullptr)
		{
			return nullptr;
		}
		TSharedRef<FInternetAddr> Addr = Subsystem->CreateInternetAddr(ProtocolType);
		bool bValid = false;
		Addr->SetIp(*Host, bValid);
		if (bValid)
		{
			return Addr;
		}
		TSharedPtr<FInternetAddr> Cached;
		if (Subsystem->GetHostByNameFromCache(Host.ToUTF8().c_str(), Cached))
		{
			return Cached;
		}
		return nullptr;
	}

	void ResolveAsync(UObject* Owner, const FString& Host, FName ProtocolType, TFunction<void(TSharedPtr<FInternetAddr>)> Done)
	{
		ISocketSubsystem* Subsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
		TWeakObjectPtr<UObject> Weak(Owner);
		if (Subsystem == nullptr)
		{
			// Queued even for this early failure, so Done runs as a task of its own and not inside
			// the caller.
			AsyncTask(ENamedThreads::GameThread, [Weak, Done] {
				if (Weak.Get() != nullptr)
				{
					Done(nullptr);
				}
			});
			return;
		}
		Owner->AddToRoot();
		// An owned copy, because the callback can run after the Host reference has ended.
		const std::string Key = Host.ToUTF8();
		Subsystem->GetAddressInfoAsync(
			[Subsystem, Weak, Done, Key](FAddressInfoResult Result) {
				TSharedPtr<FInternetAddr> Addr;
				if (Result.ReturnCode == SE_NO_ERROR && Result.Results.Num() > 0)
				{
					Addr = Result.Results[0].Address->Clone();
					Subsystem->AddHostNameToCache(Key.c_str(), Addr);
				}
				// Addr is still null here when the query failed or gave no results, and Done
				// receives that null.
				AsyncTask(ENamedThreads::GameThread, [Weak, Done, Addr] {
					if (UObject* Alive = Weak.Get())
					{
						Alive->RemoveFromRoot();
						Done(Addr);
					}
				});
			},
			*Host, nullptr, EAddressInfoFlags::Default, ProtocolType);
	}

	void CacheInBackground(const FString& Host)
	{
		AsyncTask(ENamedThreads::AnyThread, [Host] {
			ISocketSubsystem* Subsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
			if (Subsystem == nullptr)
			{
				return;
			}
			FAddressInfoResult Result = Subsystem->GetAddressInfo(*Host);
			if (Result.ReturnCode == SE_NO_ERROR && Result.Results.Num() > 0)
			{
				Subsystem->AddHostNameToCache(Host.ToUTF8().c_str(), Result.Results[0].Address->Clone());
			}
		});
	}
}
