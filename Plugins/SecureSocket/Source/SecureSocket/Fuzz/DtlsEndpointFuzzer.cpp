// libFuzzer target: datagrams from a DTLS connection's endpoint, fed as the receiver thread
// would hand them over, interleaved with ticks. Each input is a list of datagrams, each
// prefixed with its length byte.
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "UdpSocket.h"
#include "UObject/UObjectGlobals.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

// Replays one fuzz input as a run of datagrams into a single long-lived socket, mixing ticks in
// between. The setup is built on the first input and kept for the process, so connection state
// carries over from one input to the next. Before feeding, a DTLS connection to the local peer is
// opened if the socket has none under that key.
struct FUdpSocketTestAccess
{
	static void Feed(UUdpSocket& Socket, const TArray<uint8>& Data, const FIPv4Endpoint& From) { Socket.HandleDatagram(Data, From); }
};

namespace
{
	struct FSetup
	{
		FSetup()
		{
			Peer = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
			// Port zero lets the kernel pick a free one; getsockname then reads it back for
			// Endpoint.
			sockaddr_in Addr{};
			Addr.sin_family = AF_INET;
			Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			::bind(Peer, reinterpret_cast<sockaddr*>(&Addr), sizeof(Addr));
			socklen_t Length = sizeof(Addr);
			::getsockname(Peer, reinterpret_cast<sockaddr*>(&Addr), &Length);
			Endpoint = FIPv4Endpoint(FIPv4Address::InternalLoopback, ntohs(Addr.sin_port));
			Socket = UUdpSocket::CreateUdpSocket();
			// The collector can't see the pointer held here, so rooting keeps the socket alive
			// between inputs.
			Socket->AddToRoot();
			Key = Endpoint.ToString();
		}
		int Peer = -1;
		FIPv4Endpoint Endpoint;
		UUdpSocket* Socket = nullptr;
		FString Key;
	};

	FSetup& Setup()
	{
		static FSetup* Instance = new FSetup();
		return *Instance;
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FSetup& S = Setup();
	if (!S.Socket->HasDtlsConnection(S.Key))
	{
		S.Socket->SetCertificateVerificationMethod(ECertificateVerificationMethod::VERIFY_NONE);
		S.Socket->SendBinary(TEXT("127.0.0.1"), S.Endpoint.Port, TArray<uint8>({'x'}), true);
	}
	size_t Offset = 0;
	while (Offset < Size)
	{
		const size_t Length = Data[Offset++];
		// A length past the end is cut to what remains, but its bits still steer: 7 with 4 bytes
		// left feeds 4 bytes from the peer, then ticks.
		const size_t Take = Length < Size - Offset ? Length : Size - Offset;
		TArray<uint8> Datagram(Data + Offset, static_cast<int32>(Take));
		Offset += Take;
		FUdpSocketTestAccess::Feed(*S.Socket, Datagram, (Length & 1) ? S.Endpoint : FIPv4Endpoint(FIPv4Address(127, 0, 0, 2), 9));
		if (Length & 2)
		{
			S.Socket->Tick(0.01f);
		}
	}
	S.Socket->Tick(0.01f);
	return 0;
}
