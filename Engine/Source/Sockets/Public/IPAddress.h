#pragma once

// An IPv4 or IPv6 socket address with a port.

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"

#include <sys/socket.h>

class FInternetAddr
{
public:
	// An address of no family yet (IsValid false); SetIp or SetAnyAddress gives it one.
	FInternetAddr() = default;
	explicit FInternetAddr(FName ProtocolType);

	// Numeric text only: dotted IPv4 ("1.2.3.4"), IPv6 ("::1", "[::1]"), each with an
	// optional ":port" ("1.2.3.4:80", "[::1]:80"). bIsValid is false and the address is
	// unchanged for anything else.
	void SetIp(const TCHAR* InAddr, bool& bIsValid);
	// IPv4 in host byte order.
	void SetIp(uint32 InAddr);
	// IPv4 in host byte order; false for an IPv6 address.
	bool GetIp(uint32& OutAddr) const;
	void SetPort(int32 InPort);
	int32 GetPort() const;
	// The any-address of the address's family (IPv4 when it has none).
	void SetAnyAddress();
	void SetLoopbackAddress();

	// "1.2.3.4", "1.2.3.4:80", "::1", "[::1]:80".
	FString ToString(bool bAppendPort) const;
	bool IsValid() const { return Storage.ss_family == AF_INET || Storage.ss_family == AF_INET6; }
	FName GetProtocolType() const;
	TSharedRef<FInternetAddr> Clone() const { return MakeShared<FInternetAddr>(*this); }

	bool operator==(const FInternetAddr& Other) const;
	bool operator!=(const FInternetAddr& Other) const { return !(*this == Other); }

	// The address as the system takes it. An IPv4 address given to an IPv6 socket is
	// written as its IPv4-mapped form (::ffff:a.b.c.d); an IPv6 one given to an IPv4
	// socket has no form (answers 0).
	socklen_t ToNative(sockaddr_storage& Out, int SocketFamily) const;
	void FromNative(const sockaddr_storage& In);
	int GetFamily() const { return Storage.ss_family; }

private:
	sockaddr_storage Storage{};
};
