#pragma once

#include "CoreTypes.h"
#include "Interfaces/IPv4/IPv4Address.h"
#include "IPAddress.h"
#include "Templates/SharedPointer.h"

// An IPv4 address and a port.
struct FIPv4Endpoint
{
	FIPv4Address Address;
	uint16 Port = 0;

	FIPv4Endpoint() = default;
	FIPv4Endpoint(const FIPv4Address& InAddress, uint16 InPort) : Address(InAddress), Port(InPort) {}
	// An IPv6 address (other than an IPv4-mapped one) gives the any-address.
	explicit FIPv4Endpoint(const TSharedPtr<FInternetAddr>& InternetAddr);
	explicit FIPv4Endpoint(const FInternetAddr& InternetAddr);

	// "A.B.C.D:Port".
	FString ToString() const;
	TSharedRef<FInternetAddr> ToInternetAddr() const;
	// "A.B.C.D:Port" with the address rule of FIPv4Address::Parse and a port 0-65535.
	static bool Parse(const FString& EndpointString, FIPv4Endpoint& OutEndpoint);

	bool operator==(const FIPv4Endpoint& Other) const { return Address == Other.Address && Port == Other.Port; }
	bool operator!=(const FIPv4Endpoint& Other) const { return !(*this == Other); }
	friend uint32 GetTypeHash(const FIPv4Endpoint& Endpoint) { return Endpoint.Address.Value * 31u + Endpoint.Port; }

	static const FIPv4Endpoint Any;
};
