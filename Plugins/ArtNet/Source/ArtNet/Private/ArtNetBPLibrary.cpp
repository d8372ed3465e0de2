/*
 * Keeps one outgoing Art-Net packet in process-wide state, edits its bytes in place and sends it
 * over UDP. The channel and routing setters only change bytes and mark the packet as changed;
 * nothing leaves until SendArtNetDMXPackage, which clears the mark after a complete send. Setting
 * or sending without a socket first makes a default one for broadcast, while an explicit
 * configuration replaces the socket and clears the packet. Nothing here locks the state, so these
 * calls belong on one thread.
 */
#include "ArtNetBPLibrary.h"

#include <cmath>
#include <cstring>

#include "ArtNetState.h"
#include "Common/UdpSocketBuilder.h"
#include "Logging/LogMacros.h"
#include "Math/UnrealMathUtility.h"
#include "SocketSubsystem.h"
#include "Sockets.h"

KESTO_IMPLEMENT_STRUCT(FArtNetDMXData, "/Script/ArtNet")
{
	const auto Flags = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&FArtNetDMXData::Squence, "Squence", Flags);
	B.Property(&FArtNetDMXData::Net, "Net", Flags);
	B.Property(&FArtNetDMXData::Subnet, "Subnet", Flags);
	B.Property(&FArtNetDMXData::Universe, "Universe", Flags);
	B.Property(&FArtNetDMXData::DMXChannelData, "DMXChannelData", Flags);
}

KESTO_IMPLEMENT_CLASS(UArtNetBPLibrary, "/Script/ArtNet", CLASS_None)
{
	B.Config("Engine");
	using L = UArtNetBPLibrary;
	B.Function<&L::ConfigureArtNetUDPNetworking>("ConfigureArtNetUDPNetworking", FUNC_BlueprintCallable,
		{"DestinationIP", "DestinationPort", "SourcePort"});
	B.Function<&L::SendArtNetDMXPackage>("SendArtNetDMXPackage", FUNC_BlueprintCallable, {"useSequencing", "onlySendWhenChanged"});
	B.Function<&L::SetDmxChannel>("SetDmxChannel", FUNC_BlueprintCallable, {"channel", "value", "valueInPercent"});
	B.Function<&L::SetAllDmxChannels>("SetAllDmxChannels", FUNC_BlueprintCallable, {"value", "valueInPercent"});
	B.Function<&L::SetArtNetRouting>("SetArtNetRouting", FUNC_BlueprintCallable, {"net", "subnet", "universe"});
	B.Function<&L::IsInitialized>("IsInitialized", static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure), {});
}

FArtNetSendState::FArtNetSendState()
{
	ResetPacket();
}

// Zeroes channels and routing and restores the fixed start that receivers compare. The length is
// stored high byte first: 0x02, 0x00 is 512 channels.
void FArtNetSendState::ResetPacket()
{
	std::memset(Packet, 0, sizeof(Packet));
	std::memcpy(Packet, ArtNetPacket::Id, sizeof(ArtNetPacket::Id));
	Packet[ArtNetPacket::LengthOffset] = 0x02;
	Packet[ArtNetPacket::LengthOffset + 1] = 0x00;
}

FArtNetSendState& ArtNetSend()
{
	static FArtNetSendState State;
	return State;
}

// Turns a level into a channel byte. In percent mode 1.0 means full: the value is scaled to 255
// and rounded down, then everything except 0 and 255 is raised by one, so 0.5 gives 127.5, then
// 127, then 128. Otherwise the value is already on the 0 to 255 scale and its fraction is cut off,
// so 127.9 gives 127. Both modes clamp first, which keeps the cast in range.
uint8 ArtNetPacket::ChannelByte(float Value, bool bInPercent)
{
	float Level = FMath::Max(Value, 0.0f);
	if (bInPercent)
	{
		Level = FMath::Min(Level, 1.0f) * 255.0f;
		Level = std::floor(Level);
		if (Level != 0.0f && Level != 255.0f)
		{
			Level += 1.0f;
		}
	}
	else
	{
		Level = FMath::Min(Level, 255.0f);
	}
	return static_cast<uint8>(static_cast<int32>(Level));
}

namespace
{
	// Replaces destination and socket. The socket is built even when the address does not parse,
	// so IsInitialized can be true while sending is still refused.
	void Configure(const FString& DestinationIP, int32 DestinationPort, int32 SourcePort, bool bResetPacket)
	{
		FArtNetSendState& State = ArtNetSend();
		if (bResetPacket)
		{
			State.ResetPacket();
		}
		FIPv4Address Address;
		State.bDestinationValid = FIPv4Address::Parse(DestinationIP, Address);
		if (State.bDestinationValid)
		{
			// The mask keeps the low 16 bits of the port, so 65537 becomes 1.
			State.Destination = FIPv4Endpoint(Address, static_cast<uint16>(DestinationPort & 0xFFFF));
		}
		else
		{
			// Never a wrapped address or a broadcast in its place.
			UE_LOG(LogTemp, Warning, TEXT("ArtNet: destination '%s' is not an IPv4 address; nothing will be sent"), *DestinationIP);
		}
		// The reader thread uses the send socket, so it has to be joined before that socket is
		// closed and destroyed.
		ArtNetStopSendSocketReader();
		if (State.Socket)
		{
			State.Socket->Close();
			ISocketSubsystem::Get()->DestroySocket(State.Socket);
			State.Socket = nullptr;
		}
		State.Socket = FUdpSocketBuilder(TEXT("ArtNetSocket"))
						   .AsNonBlocking()
						   .AsReusable()
						   .WithBroadcast()
						   .BoundToAddress(FIPv4Address::Any)
						   .BoundToPort(SourcePort & 0xFFFF)
						   .Build();
		// The new socket may be bound to the port the receiver listens on, in which case it needs
		// a reader of its own.
		ArtNetSyncSendSocketReader();
	}

	// The lazy default keeps the packet: only an explicit configuration resets it.
	void EnsureConfigured()
	{
		// Tests the socket and not a flag, so a failed build is tried again on the next call.
		if (!ArtNetSend().Socket)
		{
			Configure(TEXT("255.255.255.255"), ArtNetPacket::DefaultPort, ArtNetPacket::DefaultPort, false);
		}
	}

	// Marks the packet only when the byte really differs. Setting the same level every frame
	// therefore sends nothing when the caller asks for changes only.
	void SetByte(int32 Offset, uint8 Byte)
	{
		FArtNetSendState& State = ArtNetSend();
		if (State.Packet[Offset] != Byte)
		{
			State.Packet[Offset] = Byte;
			State.bPacketChanged = true;
		}
	}
}

void UArtNetBPLibrary::ConfigureArtNetUDPNetworking(const FString& DestinationIP, const int32 DestinationPort, const int32 SourcePort)
{
	Configure(DestinationIP, DestinationPort, SourcePort, true);
}

void UArtNetBPLibrary::SendArtNetDMXPackage(bool useSequencing, bool onlySendWhenChanged)
{
	EnsureConfigured();
	FArtNetSendState& State = ArtNetSend();
	if (!State.Socket)
	{
		return;
	}
	if (!onlySendWhenChanged)
	{
		// Marking a forced send as changed means that, if it fails, a later call that sends only
		// changes will still retry it.
		State.bPacketChanged = true;
	}
	else if (!State.bPacketChanged)
	{
		return;
	}
	// The changed mark stays set here, so the data goes out once a valid destination has been
	// configured.
	if (!State.bDestinationValid)
	{
		UE_LOG(LogTemp, Warning, TEXT("ArtNet: no valid destination configured; packet not sent"));
		return;
	}
	// Written before the counter moves on, so useSequencing decides the number of the next packet,
	// not of this one. Starting from 0, sequenced packets carry 0, 1, 2 and so on.
	State.Packet[ArtNetPacket::SequenceOffset] = static_cast<uint8>(State.SequenceCounter);
	int32 BytesSent = 0;
	const bool bSent = State.Socket->SendTo(State.Packet, ArtNetPacket::Size, BytesSent, *State.Destination.ToInternetAddr());
	if (!bSent || BytesSent != ArtNetPacket::Size)
	{
		// Kept as changed with the same counter, so the next frame sends it again.
		UE_LOG(LogTemp, Warning, TEXT("ArtNet: sending to %s failed (%d of %d bytes)"), *State.Destination.ToString(), BytesSent,
			ArtNetPacket::Size);
		return;
	}
	if (useSequencing)
	{
		// Wraps from 255 to 1, because 0 in this field tells Art-Net receivers that sequencing is
		// off.
		State.SequenceCounter = State.SequenceCounter == 255 ? 1 : State.SequenceCounter + 1;
	}
	else
	{
		State.SequenceCounter = 0;
	}
	State.bPacketChanged = false;
}

void UArtNetBPLibrary::SetDmxChannel(int32 channel, float value, bool valueInPercent)
{
	EnsureConfigured();
	// Channels count from 1 and out-of-range numbers are clamped, so 0 writes channel 1. Channel 1
	// lies at Packet[HeaderSize], which is why the offset below subtracts one.
	const int32 Channel = FMath::Clamp(channel, 1, ArtNetPacket::Channels);
	SetByte(ArtNetPacket::HeaderSize - 1 + Channel, ArtNetPacket::ChannelByte(value, valueInPercent));
}

void UArtNetBPLibrary::SetAllDmxChannels(float value, bool valueInPercent)
{
	EnsureConfigured();
	const uint8 Byte = ArtNetPacket::ChannelByte(value, valueInPercent);
	for (int32 Channel = 1; Channel <= ArtNetPacket::Channels; ++Channel)
	{
		SetByte(ArtNetPacket::HeaderSize - 1 + Channel, Byte);
	}
}

// Packs subnet and universe into one byte, four bits each: subnet 2 and universe 3 give 2 * 16 + 3
// = 35. Both are limited to 15, so neither spills into the other; a subnet of 20 becomes 15, but
// 200 becomes 0 because it is negative as a signed byte.
void UArtNetBPLibrary::SetArtNetRouting(uint8 net, uint8 subnet, uint8 universe)
{
	EnsureConfigured();
	// Read as signed bytes: 128-255 count as 0.
	auto Signed = [](uint8 Value) { return static_cast<int8>(Value) < 0 ? 0 : static_cast<int32>(Value); };
	const int32 Net = Signed(net);
	const int32 Subnet = FMath::Min(Signed(subnet), 15);
	const int32 Universe = FMath::Min(Signed(universe), 15);
	SetByte(ArtNetPacket::SubUniOffset, static_cast<uint8>(Subnet * 16 + Universe));
	SetByte(ArtNetPacket::NetOffset, static_cast<uint8>(Net));
}

bool UArtNetBPLibrary::IsInitialized()
{
	return ArtNetSend().Socket != nullptr;
}
