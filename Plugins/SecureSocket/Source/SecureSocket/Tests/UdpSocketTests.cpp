/*
 * Exercises UDP sockets on loopback, first in the clear and then over DTLS. FUdpClient pairs a
 * UUdpSocket with a UUdpEvents object, which records the sender and bytes of every delivered
 * datagram while the test pumps the game thread. Plain peers are bare descriptors, read with
 * Collect and written with SendTo; DTLS peers are openssl s_server or an in-process echo server.
 * The DTLS tests also hold an FDtlsFixture, which changes the trusted roots, the resolver and the
 * first retransmission wait for the whole process and sets them back at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "DtlsTestSupport.h"
#include "FileTestSupport.h"
#include "Logging/LogMacros.h"
#include "SocketSubsystem.h"
#include "SocketTestSupport.h"
#include "Sockets.h"
#include "Ssl.h"
#include "SslTestPki.h"
#include "UObject/UObjectGlobals.h"
#include "UdpSocket.h"

using namespace SocketTest;

class UUdpEvents : public UObject
{
	KESTO_DECLARE_CLASS(UUdpEvents, UObject)

public:
	void HandleMessage(const FString& Host, int32 Port, const TArray<uint8>& Data)
	{
		Hosts.push_back(Host.ToUTF8());
		Ports.push_back(Port);
		// Built from pointer and length, so zero bytes inside a payload survive: "Hi" with its
		// terminator stays 3 bytes long.
		Messages.emplace_back(reinterpret_cast<const char*>(Data.GetData()), static_cast<size_t>(Data.Num()));
	}
	void Listen(UUdpSocket* Socket) { Socket->OnMessage.AddDynamic(this, &UUdpEvents::HandleMessage); }

	std::vector<std::string> Hosts;
	std::vector<int32> Ports;
	std::vector<std::string> Messages;
};

KESTO_IMPLEMENT_CLASS(UUdpEvents, "/Script/SecureSocketTests", CLASS_None)
{
	// AddDynamic binds to a reflected function, so the handler is registered here; the names
	// follow the order of its parameters.
	B.Function<&UUdpEvents::HandleMessage>("HandleMessage", EFunctionFlags(FUNC_Native | FUNC_Public), {"Host", "Port", "Data"});
}

namespace
{
	// Ties the life of both objects to a scope. Destruction marks them and collects at once, so
	// the descriptor is not left open until some later collection, when another test may be
	// counting or binding.
	struct FUdpClient
	{
		FUdpClient()
		{
			Socket = UUdpSocket::CreateUdpSocket();
			Events = NewObject<UUdpEvents>();
			// Attached before the socket is used, so no datagram can arrive unrecorded.
			Events->Listen(Socket);
		}
		~FUdpClient()
		{
			Socket->MarkAsGarbage();
			Events->MarkAsGarbage();
			CollectGarbage();
		}
		// Used once the client has sent something, by which time the system has given its socket a
		// port.
		int LocalPort() const { return Socket->GetPlatformSocket()->GetPortNo(); }
		UUdpSocket* Socket = nullptr;
		UUdpEvents* Events = nullptr;
	};

	// Datagrams that reach a test socket within the time.
	std::vector<std::string> Collect(int Fd, size_t Count, double Seconds = 5.0)
	{
		// Returns as soon as Count datagrams are in, or with fewer when the time is up; the
		// caller's comparison then shows what is missing. Datagrams beyond Count stay unread in
		// the socket.
		std::vector<std::string> Out;
		const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
		// Larger than the biggest UDP payload over IPv4, 65507 bytes, so recv never cuts a
		// datagram short.
		char Buffer[70000];
		while (Out.size() < Count && std::chrono::steady_clock::now() < End)
		{
			pollfd Poll{Fd, POLLIN, 0};
			if (::poll(&Poll, 1, 10) <= 0)
			{
				continue;
			}
			const ssize_t Read = ::recv(Fd, Buffer, sizeof(Buffer), 0);
			// Zero is a valid result, an empty datagram, and is kept as an empty string; only a
			// negative value is an error.
			if (Read >= 0)
			{
				Out.emplace_back(Buffer, static_cast<size_t>(Read));
			}
		}
		return Out;
	}

	// Sends from Fd itself, so the receiver sees that descriptor's own port as the sender, which
	// the tests compare with UdpPort.
	void SendTo(int Fd, int Port, const std::string& Data)
	{
		sockaddr_in Addr{};
		Addr.sin_family = AF_INET;
		Addr.sin_port = htons(static_cast<uint16_t>(Port));
		Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		::sendto(Fd, Data.data(), Data.size(), 0, reinterpret_cast<sockaddr*>(&Addr), sizeof(Addr));
	}
}

TEST(UdpSocket, SendsPortsNamesAndListening)
{
	const int Peer = BindUdp();
	const int PeerPort = UdpPort(Peer);
	FUdpClient Client;
	Client.Socket->Send(TEXT("127.0.0.1"), 65535, TEXT("refused"), true, false);
	Client.Socket->Send(TEXT("127.0.0.1"), 0, TEXT("nowhere"), true, false);
	// The same text in both encodings: one byte per character gives 'H', 'i' and a terminator, 3
	// bytes; two bytes per character give 6. The expected strings are built with explicit lengths
	// because a plain literal would end at its first zero.
	Client.Socket->Send(TEXT("127.0.0.1"), PeerPort, TEXT("Hi"), true, false);
	Client.Socket->Send(TEXT("127.0.0.1"), PeerPort, TEXT("Hi"), false, false);
	// The refused and portless sends cannot reach the peer: wait for the two that can, with room
	// for a loaded machine, so that none of them is left to arrive in the next step.
	EXPECT_EQ(Collect(Peer, 2, 10.0), (std::vector<std::string>{std::string("Hi\0", 3), std::string("H\0i\0\0\0", 6)}));

	// Three sends to a name that is not cached: one query, then in call order.
	std::atomic<int> Queries{0};
	// A cached answer from earlier would bypass the resolver and spoil the query count.
	ISocketSubsystem::Get()->RemoveHostNameFromCache("udp.test");
	// The lambda refers to the local counter, so the resolver has to be reset before this test
	// returns. The counter is atomic because lookups may run on another thread.
	ISocketSubsystem::Get()->SetResolver([&](const FString& Host, FName) {
		++Queries;
		TArray<TSharedRef<FInternetAddr>> Out;
		if (Host == FString(TEXT("udp.test")))
		{
			TSharedRef<FInternetAddr> Addr = MakeShared<FInternetAddr>();
			bool bValid;
			Addr->SetIp(TEXT("127.0.0.1"), bValid);
			Out.Add(Addr);
		}
		return Out;
	});
	for (const char* Text : {"one", "two", "three"})
	{
		// The length is worked out from the second letter: only "three" has an 'h' there and gets
		// 3 + 2 = 5, while "one" and "two" get 3.
		Client.Socket->SendBinary(TEXT("udp.test"), PeerPort, TArray<uint8>(reinterpret_cast<const uint8*>(Text), 3 + (Text[1] == 'h' ? 2 : 0)), false);
	}
	Client.Socket->SendBinary(TEXT("gone.test"), PeerPort, TArray<uint8>({'x'}), false);
	// Two queries are expected in total: one shared by the three sends to "udp.test" and one for
	// "gone.test", which resolves to nothing. The short pump afterwards gives a surplus query time
	// to be counted.
	ASSERT_TRUE(PumpUntil([&] { return Queries.load() >= 2; }));
	PumpFor(0.05);
	EXPECT_EQ(Collect(Peer, 3, 10.0), (std::vector<std::string>{"one", "two", "three"}));
	EXPECT_EQ(Queries.load(), 2);
	ISocketSubsystem::Get()->ResetResolver();
	ISocketSubsystem::Get()->RemoveHostNameFromCache("udp.test");

	// Listening: datagrams arrive with their sender; a second bind fails.
	FUdpClient Listener;
	// TCP and UDP ports are separate, so a free port has to be looked up for datagrams.
	const int Port = FreePort(SOCK_DGRAM);
	EGeneralSuccessFailBranchingPath Branch = EGeneralSuccessFailBranchingPath::Failed;
	Listener.Socket->Blueprints_SetListeningPort(Port, Branch);
	ASSERT_EQ(Branch, EGeneralSuccessFailBranchingPath::Success);
	// Refused although the port differs, because the socket is already bound. It keeps listening
	// on the first port, where the datagrams below arrive.
	Listener.Socket->Blueprints_SetListeningPort(Port + 1, Branch);
	EXPECT_EQ(Branch, EGeneralSuccessFailBranchingPath::Failed);
	for (int I = 0; I < 50; ++I)
	{
		SendTo(Peer, Port, "d" + std::to_string(I));
	}
	ASSERT_TRUE(PumpUntil([&] { return Listener.Events->Messages.size() >= 50; }));
	for (int I = 0; I < 50; ++I)
	{
		EXPECT_EQ(Listener.Events->Messages[I], "d" + std::to_string(I));
		EXPECT_EQ(Listener.Events->Hosts[I], "127.0.0.1");
		EXPECT_EQ(Listener.Events->Ports[I], PeerPort);
	}
	::close(Peer);
}

TEST(UdpSocket, FloodIsBoundedAndCounted)
{
	FUdpClient Listener;
	const int Port = FreePort(SOCK_DGRAM);
	EGeneralSuccessFailBranchingPath Branch;
	Listener.Socket->Blueprints_SetListeningPort(Port, Branch);
	int32 Booked = 0;
	// Asks for 8388608 bytes so that the system discards less and more of the flood reaches the
	// socket's own limit, the one under test. The system may grant less.
	Listener.Socket->GetPlatformSocket()->SetReceiveBufferSize(8 << 20, Booked);
	const int Peer = BindUdp();
	constexpr int Sent = 30000;
	for (int I = 0; I < Sent; ++I)
	{
		// The payload is the loop counter as 4 raw bytes, which the check at the end copies back
		// into an int to test the order.
		SendTo(Peer, Port, std::string(reinterpret_cast<const char*>(&I), 4));
	}
	// Nobody drains the game-thread queue meanwhile: the hand-over holds a bounded number.
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	// Holds only while Sent is well above MaxQueuedDatagrams; raising that limit means raising
	// Sent too.
	EXPECT_GT(Listener.Socket->GetDroppedDatagrams(), 0);
	ASSERT_TRUE(PumpUntil([&] { return FGameThreadQueue::Num() == 0; }));
	PumpFor(0.05);
	const size_t Delivered = Listener.Events->Messages.size();
	EXPECT_LE(Delivered, size_t(UUdpSocket::MaxQueuedDatagrams) + 64);
	// Not an equality: datagrams the system discards before the socket reads them appear in
	// neither number.
	EXPECT_LE(Delivered + Listener.Socket->GetDroppedDatagrams(), size_t(Sent));
	// Starts below the first index, 0. Each index must exceed the one before, so gaps such as 0,
	// 1, 5 pass, while a repeated or reordered datagram fails.
	int Last = -1;
	for (const std::string& Message : Listener.Events->Messages)
	{
		int Index = 0;
		std::memcpy(&Index, Message.data(), 4);
		EXPECT_GT(Index, Last);
		Last = Index;
	}
	::close(Peer);
}

TEST(UdpSocket, CreateDestroyCyclesLeakNothing)
{
	auto Cycle = [](int Count) {
		for (int I = 0; I < Count; ++I)
		{
			UUdpSocket* Socket = UUdpSocket::CreateUdpSocket();
			// The last argument asks for DTLS, so every second socket is torn down after having
			// begun a handshake, and the others after a plain send.
			Socket->Send(TEXT("127.0.0.1"), 9, TEXT("x"), true, I % 2 == 0);
			SocketTest::Frame();
			Socket->MarkAsGarbage();
			CollectGarbage();
		}
	};
	// A warm-up before the baseline: descriptors and threads that are created once and then kept
	// are already counted. A leak of one per round would show as 1000 extra afterwards.
	Cycle(10);
	const int Descriptors = CountOpenDescriptors();
	const int Threads = CountThreads();
	Cycle(1000);
	EXPECT_EQ(CountOpenDescriptors(), Descriptors);
	EXPECT_EQ(CountThreads(), Threads);
}

namespace
{
	struct FDtlsFixture
	{
		FDtlsFixture()
		{
			FSslModule::Get().GetCertificateManager().SetTrustedRootsFromFile(FString::FromUTF8(Pki.CaFile()));
			// 50 milliseconds instead of a second, so a test that needs a retransmission does not
			// wait long for it.
			UUdpSocket::DtlsInitialTimeoutMicroseconds = 50000;
			ISocketSubsystem::Get()->SetResolver([](const FString& Host, FName) {
				TArray<TSharedRef<FInternetAddr>> Out;
				if (Host == FString(TEXT("localhost")))
				{
					TSharedRef<FInternetAddr> Addr = MakeShared<FInternetAddr>();
					bool bValid;
					Addr->SetIp(TEXT("127.0.0.1"), bValid);
					Out.Add(Addr);
				}
				return Out;
			});
		}
		~FDtlsFixture()
		{
			ISocketSubsystem::Get()->ResetResolver();
			// The stub's answer may still be cached; without this, later tests could get it
			// although the resolver is reset.
			ISocketSubsystem::Get()->RemoveHostNameFromCache("localhost");
			// A fixed value, not a saved one, so it has to follow the default if that changes. It
			// also undoes the shorter wait that the silent-peer test sets.
			UUdpSocket::DtlsInitialTimeoutMicroseconds = 1000000;
			FSslModule::Get().GetCertificateManager().UseSystemRoots();
		}
		FSslTestPki Pki;
		KestoTest::FScopedTempDir Dir;
	};

	bool WaitForUdpPort(int Port, double Seconds = 10.0)
	{
		// A colon, four digits and the terminator take 6 of the 8 bytes for ports up to 65535.
		char Hex[8];
		std::snprintf(Hex, sizeof(Hex), ":%04X", Port);
		const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
		while (std::chrono::steady_clock::now() < End)
		{
			if (ReadText("/proc/net/udp").find(std::string("0100007F") + Hex) != std::string::npos)
			{
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		return false;
	}
}

TEST(DtlsSocket, VerifyTableAgainstSServer)
{
	FDtlsFixture Fixture;
	ASSERT_TRUE(Fixture.Pki.IsValid());
	struct FCase
	{
		std::string Cert;
		ECertificateVerificationMethod Method;
		bool bSucceeds;
	};
	const FCase Cases[] = {
		{"server", ECertificateVerificationMethod::VERIFY_PEER, true},
		{"untrusted", ECertificateVerificationMethod::VERIFY_PEER, false},
		{"wrong", ECertificateVerificationMethod::VERIFY_PEER, false},
		{"server", ECertificateVerificationMethod::VERIFY_NONE, true},
		{"untrusted", ECertificateVerificationMethod::VERIFY_NONE, true},
		{"wrong", ECertificateVerificationMethod::VERIFY_NONE, true},
	};
	for (const FCase& Case : Cases)
	{
		const std::string Label = Case.Cert + " " + std::to_string(int(Case.Method));
		const int Port = FreePort(SOCK_DGRAM);
		FPeerProcess Server({"openssl", "s_server", "-dtls1_2", "-accept", "127.0.0.1:" + std::to_string(Port), "-cert",
			Fixture.Pki.Cert(Case.Cert), "-key", Fixture.Pki.Key(Case.Cert), "-quiet"});
		ASSERT_TRUE(WaitForUdpPort(Port)) << Label;
		FLogCapture Log;
		FUdpClient Client;
		// Has to come before the send, because the first send to an endpoint starts its handshake.
		Client.Socket->SetCertificateVerificationMethod(Case.Method);
		Client.Socket->Send(TEXT("localhost"), Port, TEXT("ping-dtls"), true, true);
		// Connections are kept under the resolved address, so the key is dotted although the send
		// names "localhost".
		const FString Key = FString::Printf(TEXT("127.0.0.1:%d"), Port);
		// The recorder only sees messages, so a refused handshake is noticed through the log;
		// without that second condition the failing rows would wait out the full 20 seconds.
		ASSERT_TRUE(PumpUntil([&] { return Client.Socket->IsDtlsEstablished(Key) || Log.Contains(TEXT("failed")); }, 20.0)) << Label;
		EXPECT_EQ(Client.Socket->IsDtlsEstablished(Key), Case.bSucceeds) << Label;
		EXPECT_EQ(Log.Contains(TEXT("without verifying")), Case.Method == ECertificateVerificationMethod::VERIFY_NONE) << Label;
		if (!Case.bSucceeds)
		{
			EXPECT_TRUE(Log.Contains(TEXT("certificate verify failed"))) << Label;
		}
	}
}

TEST(DtlsSocket, EchoLimitsAndEndpoints)
{
	FDtlsFixture Fixture;
	FDtlsEchoServer Server(Fixture.Pki.Cert("server"), Fixture.Pki.Key("server"));
	FUdpClient Client;
	const FString Key = FString::Printf(TEXT("127.0.0.1:%d"), Server.GetPort());
	std::vector<std::string> Sent;
	// 16384 is the most plaintext one record may carry, so the largest size sits exactly on the
	// limit. All three are sent without waiting: the first starts the handshake and the others
	// have to be held until it is done.
	for (size_t Size : {size_t(1), size_t(1000), size_t(16384)})
	{
		Sent.push_back(KestoTest::PatternBytes(Size, static_cast<uint32>(Size)));
		Client.Socket->SendBinary(TEXT("localhost"), Server.GetPort(), TArray<uint8>(reinterpret_cast<const uint8*>(Sent.back().data()), int32(Size)), true);
	}
	ASSERT_TRUE(PumpUntil([&] { return Client.Events->Messages.size() >= Sent.size(); }, 20.0));
	ASSERT_EQ(Client.Events->Messages.size(), Sent.size());
	// Datagrams carry no order; the test server's OpenSSL may hand back records it buffered
	// during its handshake after a later one.
	std::vector<std::string> Got = Client.Events->Messages;
	// Sorting both lists compares them as sets with repeats, so a lost, changed or duplicated
	// payload still fails while a different order passes.
	std::sort(Got.begin(), Got.end());
	std::sort(Sent.begin(), Sent.end());
	for (size_t I = 0; I < Sent.size(); ++I)
	{
		EXPECT_TRUE(Got[I] == Sent[I]) << I << ": " << Got[I].size() << " bytes";
	}
	EXPECT_EQ(Client.Events->Hosts[0], "127.0.0.1");
	EXPECT_EQ(Client.Events->Ports[0], Server.GetPort());

	{
		// Over the record limit: refused with a log line; the connection goes on.
		FLogCapture Log;
		Client.Socket->SendBinary(TEXT("127.0.0.1"), Server.GetPort(), TArray<uint8>(std::vector<uint8>(16385, 7).data(), 16385), true);
		// Addressed by number where the earlier sends used the name. Both lead to the same
		// connection, which is why the server still counts a single handshake below.
		Client.Socket->SendBinary(TEXT("127.0.0.1"), Server.GetPort(), TArray<uint8>({'a', 'f', 't', 'e', 'r'}), true);
		// Three echoes from before plus "after" make four.
		ASSERT_TRUE(PumpUntil([&] { return Client.Events->Messages.size() >= 4; }));
		EXPECT_EQ(Client.Events->Messages.back(), "after");
		EXPECT_TRUE(Log.Contains(TEXT("exceeds the DTLS record limit")));
		EXPECT_EQ(Server.Handshakes(), 1);
	}
	{
		// Junk from the DTLS endpoint is never delivered raw; a datagram from elsewhere is.
		Server.SendRawToClient("not a record");
		const int Other = BindUdp();
		SendTo(Other, Client.LocalPort(), "raw");
		ASSERT_TRUE(PumpUntil([&] { return Client.Events->Messages.size() >= 5; }));
		PumpFor(0.1);
		// Four earlier messages and "raw" make five; the junk, had it been delivered, would have
		// shown up as a sixth during the extra pump.
		EXPECT_EQ(Client.Events->Messages.size(), 5u);
		EXPECT_EQ(Client.Events->Messages.back(), "raw");
		EXPECT_EQ(Client.Events->Ports.back(), UdpPort(Other));
		::close(Other);
		// Shows that the junk did not break the session: this payload still makes the round trip
		// through it.
		Client.Socket->SendBinary(TEXT("127.0.0.1"), Server.GetPort(), TArray<uint8>({'o', 'k'}), true);
		ASSERT_TRUE(PumpUntil([&] { return Client.Events->Messages.size() >= 6; }));
		EXPECT_EQ(Client.Events->Messages.back(), "ok");
	}

	// Forget takes the dotted address only; a delay of 0 removes an idle connection.
	EGeneralSuccessFailBranchingPath Branch;
	Client.Socket->Blueprints_ForgetDtlsConnection(TEXT("localhost"), Server.GetPort(), Branch);
	EXPECT_EQ(Branch, EGeneralSuccessFailBranchingPath::Failed);
	Client.Socket->SetDtlsConnectionAutoCloseDelay(0.0f);
	// The idle check runs with the frame, so the connection is still there until one has passed.
	SocketTest::Frame();
	EXPECT_FALSE(Client.Socket->HasDtlsConnection(Key));
	// The right form of the address, but the connection has already been removed, so there is
	// nothing to forget.
	Client.Socket->Blueprints_ForgetDtlsConnection(TEXT("127.0.0.1"), Server.GetPort(), Branch);
	EXPECT_EQ(Branch, EGeneralSuccessFailBranchingPath::Failed);
}

TEST(DtlsSocket, LossRestartAndSilence)
{
	FDtlsFixture Fixture;
	{
		// The first flight is lost: the retransmission completes the handshake.
		FDtlsEchoServer Server(Fixture.Pki.Cert("server"), Fixture.Pki.Key("server"));
		// The second argument is how many datagrams the relay swallows, confirmed by Dropped()
		// below. The client talks to the relay's port and never to the server's.
		FLossyRelay Relay(Server.GetPort(), 1);
		FUdpClient Client;
		Client.Socket->Send(TEXT("127.0.0.1"), Relay.GetPort(), TEXT("through"), true, true);
		ASSERT_TRUE(PumpUntil([&] { return !Client.Events->Messages.empty(); }, 20.0));
		EXPECT_EQ(Client.Events->Messages[0], std::string("through\0", 8));
		EXPECT_EQ(Relay.Dropped(), 1);
	}
	{
		// A restarted server knows nothing of the session: forgetting it and sending again
		// makes a new one.
		int Port = 0;
		// Declared outside the inner block so that it outlives the first server and keeps its
		// session, while leaving that block frees the port for the second.
		FUdpClient Client;
		{
			FDtlsEchoServer First(Fixture.Pki.Cert("server"), Fixture.Pki.Key("server"));
			Port = First.GetPort();
			Client.Socket->Send(TEXT("127.0.0.1"), Port, TEXT("a"), true, true);
			ASSERT_TRUE(PumpUntil([&] { return Client.Events->Messages.size() == 1; }, 20.0));
		}
		FDtlsEchoServer Second(Fixture.Pki.Cert("server"), Fixture.Pki.Key("server"), Port);
		EGeneralSuccessFailBranchingPath Branch;
		Client.Socket->Blueprints_ForgetDtlsConnection(TEXT("127.0.0.1"), Port, Branch);
		// Success shows that the old session was still held. Without forgetting it, "b" would be
		// encrypted with keys the second server has never seen.
		EXPECT_EQ(Branch, EGeneralSuccessFailBranchingPath::Success);
		Client.Socket->Send(TEXT("127.0.0.1"), Port, TEXT("b"), true, true);
		ASSERT_TRUE(PumpUntil([&] { return Client.Events->Messages.size() == 2; }, 20.0));
		EXPECT_EQ(Client.Events->Messages[1], std::string("b\0", 2));
		EXPECT_EQ(Second.Handshakes(), 1);
	}
	{
		// A silent peer: OpenSSL gives up after its retransmissions; the queue stays bounded.
		const int Silent = BindUdp();
		// Set before the first send, since the handshake starts there. OpenSSL doubles the wait
		// after each retransmission (200, 400, 800 microseconds and so on), so a tiny start keeps
		// the total short.
		UUdpSocket::DtlsInitialTimeoutMicroseconds = 200;
		FLogCapture Log;
		FUdpClient Client;
		// Ten payloads more than the handshake queue holds. All ten are dropped, yet the log line
		// must appear once, not once for each.
		for (int I = 0; I < UUdpSocket::MaxHandshakeQueue + 10; ++I)
		{
			Client.Socket->Send(TEXT("127.0.0.1"), UdpPort(Silent), TEXT("lost"), true, true);
		}
		EXPECT_EQ(Log.Count(TEXT("further payloads are dropped")), 1);
		const auto Start = std::chrono::steady_clock::now();
		// Giving up also removes the connection, so a count of zero marks the end; the 60 seconds
		// are only a ceiling.
		ASSERT_TRUE(PumpUntil([&] { return Client.Socket->NumDtlsConnections() == 0; }, 60.0));
		const double GaveUp = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		// The time taken is reported, not checked, as it depends on OpenSSL's number of
		// retransmissions and the machine's load.
		RecordProperty("DtlsGiveUpSeconds", std::to_string(GaveUp));
		std::printf("DTLS handshake to a silent peer given up after %.2f s (first wait %lld us)\n", GaveUp,
			static_cast<long long>(UUdpSocket::DtlsInitialTimeoutMicroseconds));
		EXPECT_TRUE(Log.Contains(TEXT("DTLS handshake with")));
		::close(Silent);
	}
}
