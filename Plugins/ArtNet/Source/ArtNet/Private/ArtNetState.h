#pragma once

// The module's process-wide state, shared by the sender, the receiver and the module's
// shut-down.

#include "ArtNetPacket.h"
#include "Common/UdpSocketReceiver.h"
#include "HAL/CriticalSection.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"

class FSocket;

struct FArtNetSendState
{
	uint8 Packet[ArtNetPacket::Size];
	FIPv4Endpoint Destination;
	// False after a configuration whose address did not parse: nothing is sent then.
	bool bDestinationValid = false;
	FSocket* Socket = nullptr;
	int32 SequenceCounter = 0;
	bool bPacketChanged = true;

	FArtNetSendState();
	void ResetPacket();
};

struct FArtNetReceiveState
{
	FSocket* Socket = nullptr;
	FUdpSocketReceiver* Receiver = nullptr;
	// Reads the send socket when it shares the listening port: Linux hands a unicast
	// datagram for a port bound by two reusable sockets to the one bound last only.
	FUdpSocketReceiver* SendSocketReader = nullptr;
	int32 ListenPort = 0;
	bool bReady = false;

	// Read by the receiver threads, written only while none runs.
	FString ValidSenderIp = TEXT("any");
	bool bReceiveLocalHost = false;
	FString LocalHostIp;
	TArray<uint32> LocalAddresses;

	FCriticalSection Lock;
	uint8 LastPacket[ArtNetPacket::Size] = {};
	FIPv4Address LastSender{192, 168, 0, 1};
	uint64 AcceptedCount = 0;
};

FArtNetSendState& ArtNetSend();
FArtNetReceiveState& ArtNetReceive();

// Starts or stops the reader of the send socket so that it runs exactly while a receiver
// listens on the port the send socket is bound to. Game thread.
void ArtNetSyncSendSocketReader();
void ArtNetStopSendSocketReader();
// Everything down: receivers stopped and joined, both sockets closed (module shut-down).
void ArtNetShutdown();
