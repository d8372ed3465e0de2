// Datagrams of any bytes from any sender through the receiver's check-and-copy, then read
// back as content reads them. The first four bytes choose the sender's address.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ArtNetPacket.h"
#include "ArtNetUDPReceiver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	// Port 0: an ephemeral port, so the fuzzer never listens on the Art-Net port.
	UArtNetUDPReceiver::ConfigureArtNetReceiver(TEXT("any"), 0, true);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size < 4)
	{
		return 0;
	}
	const uint32 Sender = (uint32(Data[0]) << 24) | (uint32(Data[1]) << 16) | (uint32(Data[2]) << 8) | uint32(Data[3]);
	ArtNetReceiverInternal::HandleDatagram(Data + 4, static_cast<int32>(Size - 4), Sender);
	uint8 Sequence = 0, Net = 0, Subnet = 0, Universe = 0;
	TArray<float> Channels;
	FString SenderIp;
	UArtNetUDPReceiver::ReadArtNetData(Sequence, Net, Subnet, Universe, Channels, SenderIp);
	if (Channels.Num() != 513 || Channels[0] != 0.0f || Subnet > 15 || Universe > 15)
	{
		std::abort();
	}
	for (float Value : Channels)
	{
		if (!(Value >= 0.0f && Value <= 1.0f))
		{
			std::abort();
		}
	}
	return 0;
}
