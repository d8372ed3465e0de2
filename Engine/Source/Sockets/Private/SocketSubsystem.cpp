/*
 * Creates sockets and answers name and address lookups for the process, keeping the host cache,
 * the replaceable resolver and a fixed local address in one state object behind one mutex.
 * GetAddressInfo first tries the host as numeric text, then calls the installed resolver or
 * getaddrinfo, and filters what comes back by protocol. It neither reads nor fills the host cache:
 * callers do that through the cache methods. Addresses are cloned on their way into and out of the
 * shared state, so no caller holds a pointer into it.
 */
#include "SocketSubsystem.h"

#include "Async/Async.h"
#include "HAL/IConsoleManager.h"
#include "Logging/LogMacros.h"
#include "Sockets.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

DEFINE_LOG_CATEGORY_STATIC(LogSockets, Log, All)

static FAutoConsoleVariable CVarDisableIPv6(TEXT("net.DisableIPv6"), 1,
	TEXT("1: a resolution that names no protocol answers IPv4 addresses only."));

namespace
{
	// Lock guards the three fields after it. It is not recursive, so code that holds it must not
	// call a subsystem method that takes it again.
	struct FSubsystemState
	{
		std::mutex Lock;
		// Keyed by the exact bytes of the name, so "Peer" and "peer" are two entries. Entries do
		// not expire; they stay until replaced, removed or cleared.
		std::map<std::string, TSharedPtr<FInternetAddr>> HostCache;
		ISocketSubsystem::FResolver Resolver;
		TSharedPtr<FInternetAddr> LocalHostAddr;
	};

	// Never destroyed: worker threads may still resolve while the process exits.
	FSubsystemState& State()
	{
		static FSubsystemState* Instance = new FSubsystemState();
		return *Instance;
	}

	TArray<TSharedRef<FInternetAddr>> SystemResolve(const FString& HostName, FName ProtocolType)
	{
		TArray<TSharedRef<FInternetAddr>> Addresses;
		addrinfo Hints{};
		// Any name but the two protocols, NAME_None included, asks for both families.
		Hints.ai_family = ProtocolType == FNetworkProtocolTypes::IPv4 ? AF_INET
			: ProtocolType == FNetworkProtocolTypes::IPv6			  ? AF_INET6
																	  : AF_UNSPEC;
		addrinfo* List = nullptr;
		const std::string Host = HostName.ToUTF8();
		// With no socket type in the hints, getaddrinfo can list one address several times, once
		// per type; the comparison below folds those into one. A failed lookup gives an empty
		// array.
		if (::getaddrinfo(Host.c_str(), nullptr, &Hints, &List) != 0)
		{
			return Addresses;
		}
		for (addrinfo* Entry = List; Entry != nullptr; Entry = Entry->ai_next)
		{
			if (Entry->ai_family != AF_INET && Entry->ai_family != AF_INET6)
			{
				continue;
			}
			sockaddr_storage Native{};
			std::memcpy(&Native, Entry->ai_addr, Entry->ai_addrlen);
			TSharedRef<FInternetAddr> Addr = MakeShared<FInternetAddr>();
			Addr->FromNative(Native);
			Addr->SetPort(0);
			bool bSeen = false;
			for (const TSharedRef<FInternetAddr>& Other : Addresses)
			{
				bSeen = bSeen || *Other == *Addr;
			}
			if (!bSeen)
			{
				Addresses.Add(Addr);
			}
		}
		::freeaddrinfo(List);
		return Addresses;
	}

	std::string CacheKey(const ANSICHAR* HostName)
	{
		return HostName ? std::string(HostName) : std::string();
	}
}

// The one instance is made on the first call, whatever name is passed, and lives as long as the
// process.
ISocketSubsystem* ISocketSubsystem::Get(const FName& SubsystemName)
{
	static ISocketSubsystem* Instance = new ISocketSubsystem();
	if (SubsystemName == NAME_None || SubsystemName == PLATFORM_SOCKETSUBSYSTEM)
	{
		return Instance;
	}
	return nullptr;
}

// The caller owns the socket and gives it back through DestroySocket.
FSocket* ISocketSubsystem::CreateSocket(const FName& SocketType, const FString& SocketDescription, const FName& ProtocolType)
{
	const bool bStream = SocketType == NAME_Stream;
	if (!bStream && SocketType != NAME_DGram)
	{
		UE_LOG(LogSockets, Warning, TEXT("CreateSocket: unknown socket type '%s' for %s"), *SocketType.ToString(), *SocketDescription);
		return nullptr;
	}
	const bool bIPv6 = ProtocolType == FNetworkProtocolTypes::IPv6;
	// SOCK_CLOEXEC marks the descriptor in the same call that creates it, so a program started by
	// another thread cannot inherit it in between.
	const int Descriptor = ::socket(bIPv6 ? AF_INET6 : AF_INET, (bStream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
	if (Descriptor < 0)
	{
		UE_LOG(LogSockets, Warning, TEXT("CreateSocket: the system refused %s (errno %d)"), *SocketDescription, errno);
		return nullptr;
	}
	if (bIPv6)
	{
		// IPv4 peers are reached through their mapped form.
		const int Off = 0;
		::setsockopt(Descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &Off, sizeof(Off));
	}
	// The socket takes over the descriptor. It is told the protocol really used, so a request for
	// None is stored as IPv4 and matches the family of the descriptor.
	return new FSocket(Descriptor, bStream ? SOCKTYPE_Streaming : SOCKTYPE_Datagram, SocketDescription,
		bIPv6 ? FNetworkProtocolTypes::IPv6 : FNetworkProtocolTypes::IPv4);
}

void ISocketSubsystem::DestroySocket(FSocket* Socket)
{
	delete Socket;
}

TSharedRef<FInternetAddr> ISocketSubsystem::CreateInternetAddr(const FName ProtocolType)
{
	TSharedRef<FInternetAddr> Addr = MakeShared<FInternetAddr>(ProtocolType == FNetworkProtocolTypes::IPv6 ? FNetworkProtocolTypes::IPv6
																										   : FNetworkProtocolTypes::IPv4);
	Addr->SetAnyAddress();
	return Addr;
}

bool ISocketSubsystem::GetHostByNameFromCache(const ANSICHAR* HostName, TSharedPtr<FInternetAddr>& Addr)
{
	FSubsystemState& S = State();
	std::lock_guard<std::mutex> Guard(S.Lock);
	auto Found = S.HostCache.find(CacheKey(HostName));
	if (Found == S.HostCache.end() || !Found->second.IsValid())
	{
		return false;
	}
	// Cloned while the lock is held, since another thread could replace or erase the entry
	// otherwise. On a miss Addr keeps its old value.
	Addr = Found->second->Clone();
	return true;
}

// A null address is ignored and leaves an earlier entry for the name in place; a valid one
// replaces it.
void ISocketSubsystem::AddHostNameToCache(const ANSICHAR* HostName, TSharedPtr<FInternetAddr> Addr)
{
	if (!Addr.IsValid())
	{
		return;
	}
	FSubsystemState& S = State();
	std::lock_guard<std::mutex> Guard(S.Lock);
	S.HostCache[CacheKey(HostName)] = Addr->Clone();
}

void ISocketSubsystem::RemoveHostNameFromCache(const ANSICHAR* HostName)
{
	FSubsystemState& S = State();
	std::lock_guard<std::mutex> Guard(S.Lock);
	S.HostCache.erase(CacheKey(HostName));
}

void ISocketSubsystem::ClearHostNameCache()
{
	FSubsystemState& S = State();
	std::lock_guard<std::mutex> Guard(S.Lock);
	S.HostCache.clear();
}

// A null or empty host answers SE_EINVAL. ServiceName is only echoed in the result: no port is
// derived from it.
FAddressInfoResult ISocketSubsystem::GetAddressInfo(const TCHAR* HostName, const TCHAR* ServiceName, EAddressInfoFlags QueryFlags,
	const FName ProtocolTypeName, ESocketType SocketType)
{
	(void)SocketType;
	FAddressInfoResult Result(HostName, ServiceName);
	const FString Host(HostName ? HostName : TEXT(""));
	if (Host.IsEmpty())
	{
		Result.ReturnCode = SE_EINVAL;
		return Result;
	}

	TArray<TSharedRef<FInternetAddr>> Addresses;
	TSharedRef<FInternetAddr> Numeric = MakeShared<FInternetAddr>();
	bool bNumeric = false;
	Numeric->SetIp(*Host, bNumeric);
	if (bNumeric)
	{
		Numeric->SetPort(0);
		Addresses.Add(Numeric);
	}
	else if ((static_cast<uint16>(QueryFlags) & static_cast<uint16>(EAddressInfoFlags::NoResolveHost)) == 0)
	{
		// Copied under the lock but called outside it, so a slow lookup holds up no other thread
		// and a resolver may use the cache methods itself.
		FResolver Resolver;
		{
			FSubsystemState& S = State();
			std::lock_guard<std::mutex> Guard(S.Lock);
			Resolver = S.Resolver;
		}
		Addresses = Resolver ? Resolver(Host, ProtocolTypeName) : SystemResolve(Host, ProtocolTypeName);
	}

	// A named protocol wins over the console variable. With None, the value 1 means IPv4 and 0
	// means no filter. Numeric text is filtered too: "::1" with None and 1 ends as
	// SE_HOST_NOT_FOUND.
	const FName Wanted = ProtocolTypeName == NAME_None && CVarDisableIPv6->GetInt() != 0 ? FNetworkProtocolTypes::IPv4 : ProtocolTypeName;
	for (const TSharedRef<FInternetAddr>& Addr : Addresses)
	{
		if (Wanted == NAME_None || Addr->GetProtocolType() == Wanted)
		{
			Result.Results.Add(FAddressInfoResultData(Addr->Clone()));
		}
	}
	Result.ReturnCode = Result.Results.Num() > 0 ? SE_NO_ERROR : SE_HOST_NOT_FOUND;
	return Result;
}

void ISocketSubsystem::GetAddressInfoAsync(FAsyncGetAddressInfoCallback Callback, const TCHAR* HostName, const TCHAR* ServiceName,
	EAddressInfoFlags QueryFlags, const FName ProtocolTypeName, ESocketType SocketType)
{
	// The strings are copied because the caller's buffers may be gone when the task runs.
	// Capturing this is fine as the instance is never deleted; whatever Callback refers to must
	// live until it has run.
	AsyncTask(ENamedThreads::AnyThread,
		[this, Callback = MoveTemp(Callback), Host = FString(HostName ? HostName : TEXT("")),
			Service = FString(ServiceName ? ServiceName : TEXT("")), QueryFlags, ProtocolTypeName, SocketType]()
		{ Callback(GetAddressInfo(*Host, *Service, QueryFlags, ProtocolTypeName, SocketType)); });
}

TSharedRef<FInternetAddr> ISocketSubsystem::GetLocalHostAddr(bool& bCanBindAll)
{
	bCanBindAll = true;
	{
		FSubsystemState& S = State();
		std::lock_guard<std::mutex> Guard(S.Lock);
		if (S.LocalHostAddr.IsValid())
		{
			return S.LocalHostAddr->Clone();
		}
	}
	// Loopback is set first, so it remains the answer when getifaddrs fails or no interface
	// matches.
	TSharedRef<FInternetAddr> Addr = MakeShared<FInternetAddr>(FNetworkProtocolTypes::IPv4);
	Addr->SetLoopbackAddress();
	ifaddrs* List = nullptr;
	if (::getifaddrs(&List) == 0)
	{
		for (ifaddrs* Entry = List; Entry != nullptr; Entry = Entry->ifa_next)
		{
			// An interface without an address has a null ifa_addr, so that test has to come first.
			if (Entry->ifa_addr != nullptr && Entry->ifa_addr->sa_family == AF_INET && (Entry->ifa_flags & IFF_UP) != 0
				&& (Entry->ifa_flags & IFF_LOOPBACK) == 0)
			{
				sockaddr_storage Native{};
				std::memcpy(&Native, Entry->ifa_addr, sizeof(sockaddr_in));
				Addr->FromNative(Native);
				break;
			}
		}
		::freeifaddrs(List);
	}
	return Addr;
}

// Lookups that already copied the old resolver finish with it. An empty function selects
// getaddrinfo again.
void ISocketSubsystem::SetResolver(FResolver InResolver)
{
	FSubsystemState& S = State();
	std::lock_guard<std::mutex> Guard(S.Lock);
	S.Resolver = MoveTemp(InResolver);
}

void ISocketSubsystem::ResetResolver()
{
	SetResolver(FResolver());
}

// Null removes the fixed address, and GetLocalHostAddr goes back to searching the interfaces on
// each call.
void ISocketSubsystem::SetLocalHostAddr(TSharedPtr<FInternetAddr> Addr)
{
	FSubsystemState& S = State();
	std::lock_guard<std::mutex> Guard(S.Lock);
	S.LocalHostAddr = Addr.IsValid() ? TSharedPtr<FInternetAddr>(Addr->Clone()) : TSharedPtr<FInternetAddr>();
}
