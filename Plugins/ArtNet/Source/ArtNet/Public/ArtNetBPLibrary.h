#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

// One packet's routing and channel values, as content keeps them.
struct FArtNetDMXData
{
	KESTO_DECLARE_STRUCT(FArtNetDMXData)

	// The packet's Sequence byte (the field's name is spelled so).
	uint8 Squence = 0;
	uint8 Net = 0;
	uint8 Subnet = 0;
	uint8 Universe = 0;
	TArray<float> DMXChannelData;
};

// Sends one DMX512 universe as Art-Net (ArtDmx over UDP). The packet, the send socket and
// the sequence counter are process-wide; every caller shares them. Calls come from the game
// thread. Without a configuration the first setter or send configures the default
// destination, 255.255.255.255:6454 from port 6454.
class UArtNetBPLibrary : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UArtNetBPLibrary, UBlueprintFunctionLibrary)

public:
	// Resets the packet (channels and routing to 0) and replaces the send socket. A
	// destination that is not four fields 0-255 keeps the socket but sends nothing.
	static void ConfigureArtNetUDPNetworking(const FString& DestinationIP, const int32 DestinationPort, const int32 SourcePort);
	// Sends the packet (with onlySendWhenChanged, only when a setter changed a byte). A send
	// the system refuses or cuts keeps the changed flag and the counter, so the next call
	// sends again.
	static void SendArtNetDMXPackage(bool useSequencing, bool onlySendWhenChanged);
	// Channel 1-512 (clamped). A percent value is a fraction 0-1; otherwise a level 0-255.
	static void SetDmxChannel(int32 channel, float value, bool valueInPercent);
	static void SetAllDmxChannels(float value, bool valueInPercent);
	static void SetArtNetRouting(uint8 net, uint8 subnet, uint8 universe);
	static bool IsInitialized();
};
