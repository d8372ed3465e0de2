#pragma once

// The platform's sockets: creation, addresses, name resolution and the process-wide
// host-name cache.

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "IPAddress.h"
#include "SocketTypes.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"

class FSocket;

enum class EAddressInfoFlags : uint16
{
	Default = 0,
	NoResolveHost = 1 << 0,
	OnlyUsableAddresses = 1 << 1,
};

enum ESocketErrors
{
	SE_NO_ERROR = 0,
	SE_HOST_NOT_FOUND = 1,
	SE_EINVAL = 2,
};

struct FAddressInfoResultData
{
	explicit FAddressInfoResultData(TSharedRef<FInternetAddr> InAddress) : Address(MoveTemp(InAddress)) {}
	TSharedRef<FInternetAddr> Address;
};

struct FAddressInfoResult
{
	FAddressInfoResult(const TCHAR* InHostName, const TCHAR* InServiceName)
		: QueryHostName(InHostName ? InHostName : TEXT("")), QueryServiceName(InServiceName ? InServiceName : TEXT(""))
	{
	}
	FString QueryHostName;
	FString QueryServiceName;
	ESocketErrors ReturnCode = SE_HOST_NOT_FOUND;
	TArray<FAddressInfoResultData> Results;
};

// Called on a worker thread with the result of GetAddressInfoAsync.
using FAsyncGetAddressInfoCallback = TFunction<void(FAddressInfoResult)>;

class ISocketSubsystem
{
public:
	// The resolver behind GetAddressInfo: the addresses of a host for a protocol (None: any).
	// Tests put a table in its place so that nothing waits on DNS.
	using FResolver = TFunction<TArray<TSharedRef<FInternetAddr>>(const FString& HostName, FName ProtocolType)>;

	// The platform subsystem for NAME_None or PLATFORM_SOCKETSUBSYSTEM, else null.
	static ISocketSubsystem* Get(const FName& SubsystemName = NAME_None);

	// SocketType NAME_Stream (TCP) or NAME_DGram (UDP); ProtocolType IPv4 (also for None)
	// or IPv6. Null (with a log line) when the system refuses.
	FSocket* CreateSocket(const FName& SocketType, const FString& SocketDescription, const FName& ProtocolType = NAME_None);
	void DestroySocket(FSocket* Socket);

	// An empty address of the protocol (IPv4 for None): the any-address, port 0.
	TSharedRef<FInternetAddr> CreateInternetAddr(const FName ProtocolType = NAME_None);

	// The cache hands out copies, so a caller that sets a port changes only its own.
	bool GetHostByNameFromCache(const ANSICHAR* HostName, TSharedPtr<FInternetAddr>& Addr);
	void AddHostNameToCache(const ANSICHAR* HostName, TSharedPtr<FInternetAddr> Addr);
	void RemoveHostNameFromCache(const ANSICHAR* HostName);
	void ClearHostNameCache();

	// Synchronous resolution. Numeric text resolves to itself without the resolver. With no
	// protocol named, "net.DisableIPv6" (default 1) keeps the answer to IPv4 addresses.
	FAddressInfoResult GetAddressInfo(const TCHAR* HostName, const TCHAR* ServiceName = nullptr,
		EAddressInfoFlags QueryFlags = EAddressInfoFlags::Default, const FName ProtocolTypeName = NAME_None,
		ESocketType SocketType = SOCKTYPE_Unknown);
	// The same on a background thread; Callback runs there.
	void GetAddressInfoAsync(FAsyncGetAddressInfoCallback Callback, const TCHAR* HostName, const TCHAR* ServiceName = nullptr,
		EAddressInfoFlags QueryFlags = EAddressInfoFlags::Default, const FName ProtocolTypeName = NAME_None,
		ESocketType SocketType = SOCKTYPE_Unknown);

	// This machine's address as other hosts see it: the first up, non-loopback IPv4
	// interface address (getifaddrs), else 127.0.0.1. Tests may give their own.
	TSharedRef<FInternetAddr> GetLocalHostAddr(bool& bCanBindAll);

	void SetResolver(FResolver InResolver);
	// Back to the system resolver (getaddrinfo).
	void ResetResolver();
	void SetLocalHostAddr(TSharedPtr<FInternetAddr> Addr);

private:
	ISocketSubsystem() = default;
};
