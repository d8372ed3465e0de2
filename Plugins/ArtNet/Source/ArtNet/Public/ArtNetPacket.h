#pragma once

// The ArtDmx packet (OpDmx, protocol version 14) as the sender writes it and the receiver
// reads it: always 530 bytes, channel n (1-512) at byte 17 + n.

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Templates/Function.h"

namespace ArtNetPacket
{
	inline constexpr int32 Size = 530;
	inline constexpr int32 HeaderSize = 18;
	inline constexpr int32 Channels = 512;
	inline constexpr int32 DefaultPort = 6454;

	inline constexpr int32 SequenceOffset = 12;
	inline constexpr int32 PhysicalOffset = 13;
	inline constexpr int32 SubUniOffset = 14;
	inline constexpr int32 NetOffset = 15;
	inline constexpr int32 LengthOffset = 16;

	// "Art-Net", a zero byte, OpCode 0x5000 low byte first, ProtVer 14 high byte first.
	inline constexpr uint8 Id[12] = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50, 0x00, 0x0E};

	// The channel byte a value gives (single precision): percent values are fractions
	// 0-1, floored after scaling to 255 and raised by one unless 0 or 255; raw levels are
	// clamped to 0-255; both truncate toward zero.
	uint8 ChannelByte(float Value, bool bInPercent);
}

// The receiver's datagram handling, callable without a socket (tests and the fuzzer): the
// filters, the length and header tests, and the copy into the last packet.
namespace ArtNetReceiverInternal
{
	void HandleDatagram(const uint8* Data, int32 Length, uint32 SenderAddress);
	// Datagrams accepted so far (benchmarks compare it with what was sent).
	uint64 GetAcceptedCount();
	// The addresses that count as this machine, read at each configuration: every IPv4
	// interface address by default; tests give their own (127.0.0.0/8 always counts).
	void SetLocalAddressSource(TFunction<TArray<uint32>()> Source);
}
