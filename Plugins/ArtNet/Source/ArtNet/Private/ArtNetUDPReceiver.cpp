/*
 * Listens for Art-Net datagrams on background threads and keeps the last accepted one for content
 * to read. HandleDatagram filters by sender and header and copies the packet under a lock;
 * ReadArtNetData takes the same lock and converts the bytes to levels. The filters are read
 * without the lock, which works because they change only after the threads have been joined. A
 * second thread reads the send socket whenever that socket shares the listening port.
 */
#include "ArtNetUDPReceiver.h"

#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstring>

#include "ArtNetState.h"
#include "Common/UdpSocketBuilder.h"
#include "IPAddress.h"
#include "Misc/ScopeLock.h"
#include "SocketSubsystem.h"
#include "Sockets.h"

KESTO_IMPLEMENT_CLASS(UArtNetUDPReceiver, "/Script/ArtNet", CLASS_None)
{
	B.Config("Engine");
	using L = UArtNetUDPReceiver;
	B.Function<&L::ConfigureArtNetReceiver>("ConfigureArtNetReceiver", FUNC_BlueprintCallable,
		{"ValidSenderIp", "ListenPort", "receiveLocalHostArtNetPackages"});
	B.Function<&L::ReadArtNetData>("ReadArtNetData", FUNC_BlueprintCallable,
		{"Sequence", "Net", "Subnet", "Universe", "DMXChannelData", "SenderIp"});
}

FArtNetReceiveState& ArtNetReceive()
{
	static FArtNetReceiveState State;
	return State;
}

namespace
{
	// Collects the IPv4 addresses of this machine's interfaces, without duplicates. The list is
	// empty when the system call fails.
	TArray<uint32> InterfaceAddresses()
	{
		TArray<uint32> Addresses;
		ifaddrs* List = nullptr;
		if (::getifaddrs(&List) != 0)
		{
			return Addresses;
		}
		for (ifaddrs* Entry = List; Entry; Entry = Entry->ifa_next)
		{
			// An interface can come without an address, so the pointer is tested before its family
			// is read.
			if (Entry->ifa_addr && Entry->ifa_addr->sa_family == AF_INET)
			{
				Addresses.AddUnique(ntohl(reinterpret_cast<const sockaddr_in*>(Entry->ifa_addr)->sin_addr.s_addr));
			}
		}
		::freeifaddrs(List);
		return Addresses;
	}

	// The function that supplies local addresses, replaceable through SetLocalAddressSource. A
	// replacement takes effect the next time listening starts, since the list is read there.
	TFunction<TArray<uint32>()>& LocalAddressSource()
	{
		static TFunction<TArray<uint32>()> Source = &InterfaceAddresses;
		return Source;
	}

	// The whole 127.x.x.x block is loopback, so its first octet is enough; other addresses must be
	// in the list.
	bool IsThisMachine(const FArtNetReceiveState& State, uint32 Address)
	{
		return (Address >> 24) == 127 || State.LocalAddresses.Contains(Address);
	}

	// Takes the pointer by reference so that the caller's field is cleared. Once this returns, no
	// callback of that receiver is running, and a null pointer is accepted.
	void StopReceiver(FUdpSocketReceiver*& Receiver)
	{
		if (Receiver)
		{
			Receiver->Stop();
			delete Receiver; // joins the thread
			Receiver = nullptr;
		}
	}

	FUdpSocketReceiver* StartReceiver(FSocket* Socket)
	{
		// The wait time is in ticks of 100 ns, so 1,000,000 of them are 100 ms.
		FUdpSocketReceiver* Receiver = new FUdpSocketReceiver(Socket, FTimespan(1000000), TEXT("UDP RECEIVER"));
		Receiver->OnDataReceived().BindLambda([](const FArrayReaderPtr& Data, const FIPv4Endpoint& Sender) {
			if (Data.IsValid())
			{
				ArtNetReceiverInternal::HandleDatagram(Data->GetData(), Data->Num(), Sender.Address.Value);
			}
		});
		Receiver->Start();
		return Receiver;
	}

	// Builds the socket and starts the receiver on ListenPort with the current filters.
	// The local addresses are read before any thread starts, so the threads never see
	// them change.
	void StartListening(int32 ListenPort)
	{
		FArtNetReceiveState& State = ArtNetReceive();
		State.LocalAddresses = LocalAddressSource() ? LocalAddressSource()() : TArray<uint32>();
		bool bCanBindAll = false;
		const TSharedRef<FInternetAddr> Local = ISocketSubsystem::Get()->GetLocalHostAddr(bCanBindAll);
		if (Local->IsValid())
		{
			State.LocalHostIp = Local->ToString(false);
			uint32 Value = 0;
			Local->GetIp(Value);
			// Adds the host's own address even if the interface list lacks it or could not be
			// read.
			State.LocalAddresses.AddUnique(Value);
		}
		State.Socket = FUdpSocketBuilder(TEXT("ArtNetReceiverSocket"))
						   .AsNonBlocking()
						   .AsReusable()
						   .BoundToAddress(FIPv4Address::Any)
						   .BoundToPort(ListenPort & 0xFFFF)
						   .WithReceiveBufferSize(2 * 1024 * 1024)
						   .Build();
		if (State.Socket)
		{
			// Stored with the same mask the socket was bound with, because
			// ArtNetSyncSendSocketReader compares it with the send socket's port.
			State.ListenPort = ListenPort & 0xFFFF;
			State.Receiver = StartReceiver(State.Socket);
			State.bReady = true;
		}
		ArtNetSyncSendSocketReader();
	}

	// Joins both reader threads before closing the socket they may be using.
	// ConfigureArtNetReceiver also relies on this before it writes the filters.
	void StopListening()
	{
		FArtNetReceiveState& State = ArtNetReceive();
		ArtNetStopSendSocketReader();
		StopReceiver(State.Receiver);
		if (State.Socket)
		{
			State.Socket->Close();
			ISocketSubsystem::Get()->DestroySocket(State.Socket);
			State.Socket = nullptr;
		}
	}
}

void ArtNetReceiverInternal::SetLocalAddressSource(TFunction<TArray<uint32>()> Source)
{
	LocalAddressSource() = MoveTemp(Source);
}

void ArtNetReceiverInternal::HandleDatagram(const uint8* Data, int32 Length, uint32 SenderAddress)
{
	FArtNetReceiveState& State = ArtNetReceive();
	if (!State.bReceiveLocalHost && IsThisMachine(State, SenderAddress))
	{
		return;
	}
	// Exact text: "ANY" is no wildcard, though FString's == would ignore the case.
	if (!State.ValidSenderIp.Equals(TEXT("any"), ESearchCase::CaseSensitive) &&
		!State.ValidSenderIp.Equals(FIPv4Address(SenderAddress).ToString(), ESearchCase::CaseSensitive))
	{
		return;
	}
	// The length is tested before the header bytes are compared, so a short datagram is never read
	// past its end. A header without any channel byte is refused as well.
	if (!Data || Length <= ArtNetPacket::HeaderSize || std::memcmp(Data, ArtNetPacket::Id, sizeof(ArtNetPacket::Id)) != 0)
	{
		return;
	}
	// Longer datagrams are cut to the packet size. In shorter ones the rest is zeroed, so a packet
	// with three channels leaves channels 4 to 512 at zero instead of at their previous levels.
	const int32 Copied = Length < ArtNetPacket::Size ? Length : ArtNetPacket::Size;
	// Two receiver threads can get here at once. The lock keeps packet, sender and count together,
	// so a reader never sees the bytes of one datagram with the sender of another.
	FScopeLock Guard(&State.Lock);
	std::memcpy(State.LastPacket, Data, static_cast<size_t>(Copied));
	std::memset(State.LastPacket + Copied, 0, static_cast<size_t>(ArtNetPacket::Size - Copied));
	State.LastSender = FIPv4Address(SenderAddress);
	++State.AcceptedCount;
}

uint64 ArtNetReceiverInternal::GetAcceptedCount()
{
	FArtNetReceiveState& State = ArtNetReceive();
	FScopeLock Guard(&State.Lock);
	return State.AcceptedCount;
}

// Can be called repeatedly: a running reader is kept. It does not notice that the send socket was
// exchanged, so whoever replaces that socket has to stop the reader first.
void ArtNetSyncSendSocketReader()
{
	FArtNetReceiveState& Receive = ArtNetReceive();
	FSocket* SendSocket = ArtNetSend().Socket;
	const bool bShared = Receive.Receiver && SendSocket && SendSocket->GetPortNo() == Receive.ListenPort;
	if (!bShared)
	{
		ArtNetStopSendSocketReader();
	}
	else if (!Receive.SendSocketReader)
	{
		Receive.SendSocketReader = StartReceiver(SendSocket);
	}
}

void ArtNetStopSendSocketReader()
{
	StopReceiver(ArtNetReceive().SendSocketReader);
}

void ArtNetShutdown()
{
	// Also stops the reader of the send socket, which must be gone before that socket is closed
	// below.
	StopListening();
	FArtNetSendState& Send = ArtNetSend();
	if (Send.Socket)
	{
		Send.Socket->Close();
		ISocketSubsystem::Get()->DestroySocket(Send.Socket);
		Send.Socket = nullptr;
	}
}

void UArtNetUDPReceiver::ConfigureArtNetReceiver(const FString& ValidSenderIp, const int32 ListenPort, bool receiveLocalHostArtNetPackages)
{
	StopListening();
	FArtNetReceiveState& State = ArtNetReceive();
	State.ValidSenderIp = ValidSenderIp;
	State.bReceiveLocalHost = receiveLocalHostArtNetPackages;
	StartListening(ListenPort);
}

// Returns the last accepted packet, which may be the same one as before. Until one has arrived,
// all numbers and levels are 0 and the sender reads 192.168.0.1.
void UArtNetUDPReceiver::ReadArtNetData(uint8& Sequence, uint8& Net, uint8& Subnet, uint8& Universe,
	TArray<float>& DMXChannelData, FString& SenderIp)
{
	FArtNetReceiveState& State = ArtNetReceive();
	// Until a listening socket has been built, each read tries the default port with the filters
	// currently in the state.
	if (!State.bReady)
	{
		StartListening(ArtNetPacket::DefaultPort);
	}
	TArray<float> Channels;
	// One extra element lets channel n sit at index n; index 0 is always 0.
	Channels.SetNumUninitialized(ArtNetPacket::Channels + 1);
	FIPv4Address Sender;
	{
		FScopeLock Guard(&State.Lock);
		Sequence = State.LastPacket[ArtNetPacket::SequenceOffset];
		Net = State.LastPacket[ArtNetPacket::NetOffset];
		// Undoes the sender's packing: 35 is 0x23, so subnet 2 and universe 3.
		Subnet = State.LastPacket[ArtNetPacket::SubUniOffset] >> 4;
		Universe = State.LastPacket[ArtNetPacket::SubUniOffset] & 0x0F;
		Channels[0] = 0.0f;
		const float Scale = 1.0f / 255.0f;
		for (int32 Channel = 1; Channel <= ArtNetPacket::Channels; ++Channel)
		{
			// Maps a byte to 0 to 1, so 255 gives full level and 128 about 0.502.
			Channels[Channel] = static_cast<float>(State.LastPacket[ArtNetPacket::HeaderSize - 1 + Channel]) * Scale;
		}
		Sender = State.LastSender;
	}
	DMXChannelData = MoveTemp(Channels);
	SenderIp = Sender.ToString();
}
