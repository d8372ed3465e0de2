#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

// Receives ArtDmx packets on a UDP port and keeps the last accepted one with its sender.
// The receiver thread checks and copies each datagram under a lock; content polls the last
// packet with ReadArtNetData, which never waits.
class UArtNetUDPReceiver : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UArtNetUDPReceiver, UBlueprintFunctionLibrary)

public:
	// ValidSenderIp: "any" or one dotted address (compared exactly). Packets from this
	// machine (any of its interface addresses, or 127.0.0.0/8) are dropped unless
	// receiveLocalHostArtNetPackages.
	static void ConfigureArtNetReceiver(const FString& ValidSenderIp, const int32 ListenPort, bool receiveLocalHostArtNetPackages);
	// The last accepted packet: 513 channel values (index 0 is 0.0, index n is channel n).
	static void ReadArtNetData(uint8& Sequence, uint8& Net, uint8& Subnet, uint8& Universe, TArray<float>& DMXChannelData,
		FString& SenderIp);
};
