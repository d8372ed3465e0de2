#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"

class FSocket;

// Builds a configured UDP socket (IPv4). Build answers null, with a log line naming the
// step, when a step fails; a buffer size the system clamps is no failure.
class FUdpSocketBuilder
{
public:
	explicit FUdpSocketBuilder(const FString& InDescription) : Description(InDescription) {}

	FUdpSocketBuilder& AsBlocking() { bBlocking = true; return *this; }
	FUdpSocketBuilder& AsNonBlocking() { bBlocking = false; return *this; }
	FUdpSocketBuilder& AsReusable() { bReusable = true; return *this; }
	FUdpSocketBuilder& WithBroadcast() { bBroadcast = true; return *this; }
	FUdpSocketBuilder& BoundToAddress(const FIPv4Address& Address) { BoundEndpoint.Address = Address; bBound = true; return *this; }
	FUdpSocketBuilder& BoundToPort(int32 Port) { BoundEndpoint.Port = static_cast<uint16>(Port); bBound = true; return *this; }
	FUdpSocketBuilder& BoundToEndpoint(const FIPv4Endpoint& Endpoint) { BoundEndpoint = Endpoint; bBound = true; return *this; }
	FUdpSocketBuilder& WithReceiveBufferSize(int32 Size) { ReceiveBufferSize = Size; return *this; }
	FUdpSocketBuilder& WithSendBufferSize(int32 Size) { SendBufferSize = Size; return *this; }

	FSocket* Build() const;
	operator FSocket*() const { return Build(); }

private:
	FString Description;
	bool bBlocking = false;
	bool bReusable = false;
	bool bBroadcast = false;
	bool bBound = false;
	FIPv4Endpoint BoundEndpoint;
	int32 ReceiveBufferSize = 0;
	int32 SendBufferSize = 0;
};
