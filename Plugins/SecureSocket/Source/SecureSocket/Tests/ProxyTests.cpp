/*
 * Tests the latent TCP nodes end to end against real loopback peers: raw socket servers and an
 * openssl s_server process. A UProxyEvents object is bound to a node's outputs, the node is
 * activated, and PumpUntil runs until the expected output has been recorded. The tests then
 * compare the whole list of events, so a missing, repeated or misplaced output fails them. The
 * trusted roots are shared through FSslModule, so the TLS test sets them itself and puts the
 * system roots back at its end.
 */
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "Logging/LogMacros.h"
#include "SocketTestSupport.h"
#include "Ssl.h"
#include "SslTestPki.h"
#include "TcpEvents.h"
#include "TcpProxies.h"
#include "TcpSocket.h"
#include "UObject/UObjectGlobals.h"

using namespace SocketTest;

// Records what the nodes' outputs carry, in order.
class UProxyEvents : public UObject
{
	KESTO_DECLARE_CLASS(UProxyEvents, UObject)

public:
	void OnConnected() { Events.push_back("connected"); }
	void OnFailed() { Events.push_back("failed"); }
	void OnFullConnected(UTcpSocket* Socket, const TArray<uint8>& Message) { Full("connected", Socket, Message); }
	void OnFullFailed(UTcpSocket* Socket, const TArray<uint8>& Message) { Full("failed", Socket, Message); }
	void OnFullClosed(UTcpSocket* Socket, const TArray<uint8>& Message) { Full("closed", Socket, Message); }
	void OnFullMessage(UTcpSocket* Socket, const TArray<uint8>& Message) { Full("message", Socket, Message); }
	void OnUpgraded(const FString& Error) { Events.push_back("upgraded:" + Error.ToUTF8()); }
	void OnUpgradeFailed(const FString& Error) { Events.push_back("upgrade failed:" + Error.ToUTF8()); }

	// Adds one entry to each of the three lists, so with only full-node handlers bound, the same
	// index in Events, Sockets and Messages means the same output.
	void Full(const std::string& Name, UTcpSocket* Socket, const TArray<uint8>& Message)
	{
		Events.push_back(Name);
		Sockets.push_back(Socket);
		// Built from pointer and length, so zero bytes inside the message are kept; the UTF-16
		// check further down depends on that.
		Messages.emplace_back(reinterpret_cast<const char*>(Message.GetData()), static_cast<size_t>(Message.Num()));
	}

	std::vector<std::string> Events;
	std::vector<UTcpSocket*> Sockets;
	std::vector<std::string> Messages;
};

// Registers each handler by name, with its parameter names, as a native function that the dynamic
// delegates can be bound to.
KESTO_IMPLEMENT_CLASS(UProxyEvents, "/Script/SecureSocketTests", CLASS_None)
{
	const EFunctionFlags F = EFunctionFlags(FUNC_Native | FUNC_Public);
	B.Function<&UProxyEvents::OnConnected>("OnConnected", F, {});
	B.Function<&UProxyEvents::OnFailed>("OnFailed", F, {});
	B.Function<&UProxyEvents::OnFullConnected>("OnFullConnected", F, {"Socket", "Message"});
	B.Function<&UProxyEvents::OnFullFailed>("OnFullFailed", F, {"Socket", "Message"});
	B.Function<&UProxyEvents::OnFullClosed>("OnFullClosed", F, {"Socket", "Message"});
	B.Function<&UProxyEvents::OnFullMessage>("OnFullMessage", F, {"Socket", "Message"});
	B.Function<&UProxyEvents::OnUpgraded>("OnUpgraded", F, {"ErrorMessage"});
	B.Function<&UProxyEvents::OnUpgradeFailed>("OnUpgradeFailed", F, {"ErrorMessage"});
}

namespace
{
	// A template, since the plain and the TLS node each declare their own Connected and
	// FailedToConnect and share no base class that has them.
	template <typename T>
	void ListenConnect(T* Proxy, UProxyEvents* Events)
	{
		Proxy->Connected.AddDynamic(Events, &UProxyEvents::OnConnected);
		Proxy->FailedToConnect.AddDynamic(Events, &UProxyEvents::OnFailed);
	}
}

// Covers the refusals that need no network: a null socket for three kinds of node, and an upgrade
// asked for before the connection is up.
TEST(ConnectNodes, NoSocketWarnsAndFails)
{
	FLogCapture Log;
	UProxyEvents* Events = NewObject<UProxyEvents>();
	UTcpConnectToServerProxy* Plain = UTcpConnectToServerProxy::Connect(nullptr, TEXT("127.0.0.1"), 1);
	ListenConnect(Plain, Events);
	Plain->Activate();
	UTcpConnectToServerSslProxy* Ssl = UTcpConnectToServerSslProxy::Connect(nullptr, TEXT("127.0.0.1"), 1);
	ListenConnect(Ssl, Events);
	Ssl->Activate();
	UTcpUpgradeConnectionProxy* Upgrade = UTcpUpgradeConnectionProxy::UpgradeTcpConnectionSsl(nullptr, ECertificateVerificationMethod::VERIFY_PEER);
	Upgrade->OnConnectionFailedToUpgrade.AddDynamic(Events, &UProxyEvents::OnUpgradeFailed);
	Upgrade->Activate();
	// Nothing is pumped before this check, so the failures must have been reported from within
	// Activate, in the order of the calls.
	EXPECT_EQ(Events->Events, (std::vector<std::string>{"failed", "failed", "upgrade failed:Invalid Socket."}));
	for (const TCHAR* Warning : {TEXT("TcpSocket: Connect To Server: Socket is nullptr."),
			 TEXT("TcpSocket: Node \"Connect To Server (SSL/TLS)\": Socket is nullptr."),
			 TEXT("Upgrade TCP socket to SSL/TLS: nullptr socket provided.")})
	{
		// Exactly one warning per node: silence and a repeated message both fail.
		EXPECT_EQ(Log.Count(Warning, ELogVerbosity::Warning), 1) << FString(Warning).ToUTF8();
	}
	// Still connecting: the upgrade node refuses.
	FRawServer Server([](int Fd) { ReadAll(Fd, nullptr, 1.0); ::close(Fd); });
	UTcpSocket* Socket = UTcpSocket::CreateTcpSocket(ETcpSocketProtocol::IPv4);
	// Connect does not block, and without a pump no tick runs before the upgrade is tried, so the
	// socket is still in the Connecting state.
	Socket->Connect(TEXT("127.0.0.1"), Server.GetPort());
	UTcpUpgradeConnectionProxy* Early = UTcpUpgradeConnectionProxy::UpgradeTcpConnectionSsl(Socket, ECertificateVerificationMethod::VERIFY_PEER);
	Early->OnConnectionFailedToUpgrade.AddDynamic(Events, &UProxyEvents::OnUpgradeFailed);
	Early->Activate();
	EXPECT_EQ(Events->Events.back(), "upgrade failed:Socket not connected.");
	EXPECT_TRUE(Log.Contains(TEXT("Upgrade TCP socket to SSL/TLS: Socket is not connected.")));
	Socket->MarkAsGarbage();
	CollectGarbage();
}

// Checks that a node which has reported Connected does not also report FailedToConnect when its
// socket breaks later.
TEST(ConnectNodes, FinishedNodesStaySilent)
{
	// Declared before Server, whose thread reads it by reference, so it is destroyed after Server.
	std::atomic<bool> bReset{false};
	FRawServer Server([&](int Fd) {
		// Holds the connection open until the test asks for the reset, but for no more than about
		// 5000 waits of 1 ms, so a failed test cannot leave the thread waiting for good.
		for (int I = 0; I < 5000 && !bReset; ++I)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		Reset(Fd);
	});
	UProxyEvents* Events = NewObject<UProxyEvents>();
	UTcpSocket* Socket = UTcpSocket::CreateTcpSocket(ETcpSocketProtocol::IPv4);
	UTcpConnectToServerProxy* Node = UTcpConnectToServerProxy::Connect(Socket, TEXT("127.0.0.1"), Server.GetPort());
	ListenConnect(Node, Events);
	Node->Activate();
	ASSERT_TRUE(PumpUntil([&] { return !Events->Events.empty(); }));
	// The connection fails later: the node reached its output and says nothing more.
	bReset = true;
	// The end of the connection has to be read from the socket itself, which stops being tickable,
	// because the node is expected to say nothing.
	ASSERT_TRUE(PumpUntil([&] { return !Socket->IsTickable(); }));
	EXPECT_EQ(Events->Events, (std::vector<std::string>{"connected"}));
	Socket->MarkAsGarbage();
	CollectGarbage();
}

// Runs the TLS node and the full node through success, a silent peer, a refused certificate and a
// plain connection, in blocks that share one s_server.
TEST(ConnectNodes, SslAndFullNodes)
{
	FSslTestPki Pki;
	ASSERT_TRUE(Pki.IsValid());
	// The test CA must be trusted before the first handshake, since sockets verify their peer by
	// default.
	FSslModule::Get().GetCertificateManager().SetTrustedRootsFromFile(FString::FromUTF8(Pki.CaFile()));
	const int Port = FreePort();
	// With -rev the server sends each line back reversed, so a reply proves that data went both
	// ways through TLS.
	FPeerProcess SServer({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(Port), "-cert", Pki.Cert("server"), "-key",
		Pki.Key("server"), "-rev", "-quiet"});
	ASSERT_TRUE(WaitForListener(Port));
	// Accepts the connection but never answers the handshake, so only the client's timeout can end
	// it.
	FRawServer Silent([](int Fd) { ReadAll(Fd, nullptr, 3.0); ::close(Fd); });

	{
		// Trusted: Connected; silent: FailedToConnect once the handshake times out.
		UProxyEvents* Events = NewObject<UProxyEvents>();
		UTcpSocket* Good = UTcpSocket::CreateTcpSocket(ETcpSocketProtocol::IPv4);
		// Listens to the socket itself only to explain a failure: its last error and events are
		// printed if the node's output is not the expected one.
		UTcpEvents* GoodEvents = NewObject<UTcpEvents>();
		GoodEvents->Listen(Good);
		UTcpConnectToServerSslProxy* GoodNode = UTcpConnectToServerSslProxy::Connect(Good, TEXT("127.0.0.1"), Port);
		ListenConnect(GoodNode, Events);
		GoodNode->Activate();
		ASSERT_TRUE(PumpUntil([&] { return !Events->Events.empty(); }, 20.0));
		EXPECT_EQ(Events->Events, (std::vector<std::string>{"connected"})) << GoodEvents->LastError << " / " << ::testing::PrintToString(GoodEvents->Events);
		EXPECT_TRUE(Good->IsEncrypted());

		UProxyEvents* SilentEvents = NewObject<UProxyEvents>();
		UTcpSocket* Mute = UTcpSocket::CreateTcpSocket(ETcpSocketProtocol::IPv4);
		// The limit holds for the connect and then for the handshake, so 0.3 seconds keeps the
		// wait for the silent peer short.
		Mute->SetConnectionTimeout(0.3f);
		UTcpConnectToServerSslProxy* MuteNode = UTcpConnectToServerSslProxy::Connect(Mute, TEXT("127.0.0.1"), Silent.GetPort());
		ListenConnect(MuteNode, SilentEvents);
		MuteNode->Activate();
		ASSERT_TRUE(PumpUntil([&] { return !SilentEvents->Events.empty(); }, 20.0));
		// Pumps on after the first output, so that a second one, such as a failure reported twice,
		// would be recorded and caught.
		PumpFor(0.1);
		EXPECT_EQ(SilentEvents->Events, (std::vector<std::string>{"failed"}));
		// s_server serves one client at a time.
		Good->CloseConnection();
		Good->MarkAsGarbage();
		Mute->MarkAsGarbage();
		CollectGarbage();
	}
	{
		// Full node with TLS: Connected carries the socket, then the echo, then Closed.
		UProxyEvents* Events = NewObject<UProxyEvents>();
		UTcpFullConnectToServerProxy* Node = UTcpFullConnectToServerProxy::Connect(TEXT("127.0.0.1"), Port, true);
		Node->Connected.AddDynamic(Events, &UProxyEvents::OnFullConnected);
		Node->FailedToConnect.AddDynamic(Events, &UProxyEvents::OnFullFailed);
		Node->Closed.AddDynamic(Events, &UProxyEvents::OnFullClosed);
		Node->OnMessage.AddDynamic(Events, &UProxyEvents::OnFullMessage);
		Node->Activate();
		ASSERT_TRUE(PumpUntil([&] { return !Events->Events.empty(); }, 20.0));
		ASSERT_EQ(Events->Events, (std::vector<std::string>{"connected"}));
		ASSERT_EQ(Events->Sockets[0], Node->Socket);
		// Sent as UTF-16: five code units and the terminator make 12 bytes. The zero bytes between
		// the letters keep this line's reply from containing "gnip" in one piece, so the wait
		// below is met by the binary send.
		Node->Socket->Send(TEXT("ping\n"), false);
		Node->Socket->SendBinary(TArray<uint8>({'p', 'i', 'n', 'g', '\n'}));
		// Messages already holds the entry of the connected output, so the wait looks for the
		// reversed text and not just for any entry.
		ASSERT_TRUE(PumpUntil([&] { return !Events->Messages.empty() && Events->Messages.back().find("gnip") != std::string::npos; }));
		EXPECT_EQ(Events->Events[1], "message");
		Node->Socket->CloseConnection();
		Node->Socket->MarkAsGarbage();
		CollectGarbage();
	}
	{
		// Full node, handshake refused (untrusted here): the reason as UTF-16LE and two zero bytes.
		FSslModule::Get().GetCertificateManager().UseSystemRoots();
		UProxyEvents* Events = NewObject<UProxyEvents>();
		UTcpFullConnectToServerProxy* Node = UTcpFullConnectToServerProxy::Connect(TEXT("127.0.0.1"), Port, true);
		Node->FailedToConnect.AddDynamic(Events, &UProxyEvents::OnFullFailed);
		Node->Closed.AddDynamic(Events, &UProxyEvents::OnFullClosed);
		Node->Activate();
		ASSERT_TRUE(PumpUntil([&] { return !Events->Events.empty(); }, 20.0));
		// Leaves time for a wrong Closed output: a connection that never reached Connected must
		// end with the failure alone.
		PumpFor(0.2);
		ASSERT_EQ(Events->Events, (std::vector<std::string>{"failed"}));
		EXPECT_EQ(Events->Sockets[0], nullptr);
		const std::string& Wire = Events->Messages[0];
		// Four bytes are the least that can hold one character and the two closing zero bytes.
		ASSERT_GE(Wire.size(), 4u);
		EXPECT_EQ(Wire.substr(Wire.size() - 2), std::string(2, '\0'));
		std::string Narrow;
		for (size_t I = 0; I + 1 < Wire.size() - 2; I += 2)
		{
			EXPECT_EQ(Wire[I + 1], '\0');
			Narrow += Wire[I];
		}
		EXPECT_NE(Narrow.find("certificate verify failed"), std::string::npos) << Narrow;
		// The failed output carried a null socket, but the node still holds the one it used, and
		// it is released through that field.
		Node->Socket->MarkAsGarbage();
	}
	{
		// Full node without TLS against a plain peer: messages per frame, then Closed.
		FRawServer Talker([](int Fd) {
			SendAll(Fd, "one");
			// Each tick delivers all that has arrived as one message, so the pause keeps "one" and
			// "two" from being joined.
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			SendAll(Fd, "two");
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			::close(Fd);
		});
		UProxyEvents* Events = NewObject<UProxyEvents>();
		UTcpFullConnectToServerProxy* Node = UTcpFullConnectToServerProxy::Connect(TEXT("127.0.0.1"), Talker.GetPort(), false);
		Node->Connected.AddDynamic(Events, &UProxyEvents::OnFullConnected);
		Node->FailedToConnect.AddDynamic(Events, &UProxyEvents::OnFullFailed);
		Node->Closed.AddDynamic(Events, &UProxyEvents::OnFullClosed);
		Node->OnMessage.AddDynamic(Events, &UProxyEvents::OnFullMessage);
		Node->Activate();
		ASSERT_TRUE(PumpUntil([&] { return !Events->Events.empty() && Events->Events.back() == "closed"; }));
		EXPECT_EQ(Events->Events, (std::vector<std::string>{"connected", "message", "message", "closed"}));
		// Index 0 belongs to the connected output, so the two payloads are at 1 and 2.
		EXPECT_EQ(Events->Messages[1] + Events->Messages[2], "onetwo");
		EXPECT_EQ(Events->Sockets.back(), nullptr);
		Node->Socket->MarkAsGarbage();
	}
	// The roots outlive this test, so the system's set is put back for whatever runs next in the
	// process.
	FSslModule::Get().GetCertificateManager().UseSystemRoots();
	CollectGarbage();
}
