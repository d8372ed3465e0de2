/*
 * Drives the client socket's TLS upgrade against real peers on loopback: openssl s_server for
 * certificate checks, bare TCP handlers for broken handshakes, a Python script for what follows
 * the handshake, and socat for bulk echoes. A test starts its peer, learns the port, has an
 * FTcpClient connect and upgrade, pumps until the recorded events show the outcome, then compares
 * event order and bytes. FTlsFixture supplies the certificates and sets the trusted roots and the
 * resolver for the whole process, so each test declares it first and keeps it until its clients
 * and peers are gone.
 */
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "Logging/LogMacros.h"
#include "SocketSubsystem.h"
#include "SocketTestSupport.h"
#include "Sockets.h"
#include "Ssl.h"
#include "SslTestPki.h"
#include "TcpEvents.h"
#include "UObject/UObjectGlobals.h"

using namespace SocketTest;

namespace
{
	// A TLS server whose behaviour after the handshake the test picks; built on Python's
	// memory BIOs so that two records can leave in one write.
	const char* const TlsPeerScript = R"PY(
import socket, ssl, sys, time
mode, port_file, cert, key = sys.argv[1:5]
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
ls = socket.socket()
ls.bind(("127.0.0.1", 0))
ls.listen(4)
with open(port_file + ".tmp", "w") as f:
    f.write("%d\n" % ls.getsockname()[1])
import os
os.rename(port_file + ".tmp", port_file)
ls.settimeout(20)
c, _ = ls.accept()
c.settimeout(20)
inc, out = ssl.MemoryBIO(), ssl.MemoryBIO()
obj = ctx.wrap_bio(inc, out, server_side=True)
while True:
    try:
        obj.do_handshake()
        break
    except ssl.SSLWantReadError:
        d = out.read()
        if d:
            c.sendall(d)
        r = c.recv(65536)
        if not r:
            sys.exit(1)
        inc.write(r)
d = out.read()
if d:
    c.sendall(d)
if mode == "two-records":
    obj.write(b"AAA")
    obj.write(b"BBB")
    c.sendall(out.read())
    time.sleep(3)
elif mode == "bye-fin":
    obj.write(b"bye")
    c.sendall(out.read())
    c.close()
elif mode == "half-close":
    c.shutdown(socket.SHUT_WR)
    time.sleep(3)
elif mode == "garbage-after":
    obj.write(b"ok")
    c.sendall(out.read() + b"\x17\x03\x03\x00\x20" + b"\x55" * 32)
    time.sleep(3)
)PY";

	// Two of these must not overlap: the first one destroyed would put the system roots and the
	// normal resolver back under the other.
	struct FTlsFixture
	{
		FTlsFixture()
		{
			KestoTest::WriteFile(Dir.Native("tls_peer.py"), TlsPeerScript);
			FSslModule::Get().GetCertificateManager().SetTrustedRootsFromFile(FString::FromUTF8(Pki.CaFile()));
			ISocketSubsystem::Get()->SetResolver([](const FString& Host, FName) {
				TArray<TSharedRef<FInternetAddr>> Out;
				if (Host == FString(TEXT("localhost")) || Host == FString(TEXT("wrong.example")))
				{
					TSharedRef<FInternetAddr> Addr = MakeShared<FInternetAddr>();
					bool bValid;
					Addr->SetIp(TEXT("127.0.0.1"), bValid);
					Out.Add(Addr);
				}
				return Out;
			});
		}
		~FTlsFixture()
		{
			ISocketSubsystem::Get()->ResetResolver();
			FSslModule::Get().GetCertificateManager().UseSystemRoots();
		}

		// openssl s_server (reversing each line) with one of the test certificates.
		std::unique_ptr<FPeerProcess> StartSServer(const std::string& Which, int& OutPort)
		{
			// s_server takes its port on the command line, so a free one is picked first. The wait
			// below keeps the client from connecting before the server listens, which would end in
			// a refused connection.
			OutPort = FreePort();
			auto Server = std::make_unique<FPeerProcess>(std::vector<std::string>{"openssl", "s_server", "-accept",
				"127.0.0.1:" + std::to_string(OutPort), "-cert", Pki.Cert(Which), "-key", Pki.Key(Which), "-rev", "-quiet"});
			// EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
			// cannot be used in a function that returns one.
			EXPECT_TRUE(WaitForListener(OutPort));
			return Server;
		}

		// The mode picks the branch of the script and also names the port file. The script binds
		// port 0 and renames the finished file into place, so a half-written number is never read.
		// A mode started twice in one fixture would find the first run's file, hence each mode is
		// used once.
		std::unique_ptr<FPeerProcess> StartPython(const std::string& Mode, int& OutPort)
		{
			const std::string PortFile = Dir.Native(Mode + ".port");
			auto Peer = std::make_unique<FPeerProcess>(
				std::vector<std::string>{"python3", Dir.Native("tls_peer.py"), Mode, PortFile, Pki.Cert("server"), Pki.Key("server")});
			OutPort = WaitForPortFile(PortFile);
			EXPECT_NE(OutPort, 0);
			return Peer;
		}

		// Both members are built before the constructor body runs, which writes the script into
		// Dir and reads the CA path from Pki.
		KestoTest::FScopedTempDir Dir;
		FSslTestPki Pki;
	};

}

TEST(TlsSocket, VerifyTable)
{
	FTlsFixture Fixture;
	ASSERT_TRUE(Fixture.Pki.IsValid());
	struct FCase
	{
		std::string Cert;
		const TCHAR* Host;
		ECertificateVerificationMethod Method;
		bool bSucceeds;
	};
	// The fifth row uses the same certificate as the first and differs only in the host, so its
	// failure isolates the name check. The VERIFY_NONE rows repeat all three certificates to show
	// that none of them is refused then.
	const FCase Cases[] = {
		{"server", TEXT("localhost"), ECertificateVerificationMethod::VERIFY_PEER, true},
		{"server", TEXT("127.0.0.1"), ECertificateVerificationMethod::VERIFY_PEER, true},
		{"untrusted", TEXT("localhost"), ECertificateVerificationMethod::VERIFY_PEER, false},
		{"wrong", TEXT("localhost"), ECertificateVerificationMethod::VERIFY_PEER, false},
		{"server", TEXT("wrong.example"), ECertificateVerificationMethod::VERIFY_PEER, false},
		{"server", TEXT("localhost"), ECertificateVerificationMethod::VERIFY_NONE, true},
		{"untrusted", TEXT("localhost"), ECertificateVerificationMethod::VERIFY_NONE, true},
		{"wrong", TEXT("localhost"), ECertificateVerificationMethod::VERIFY_NONE, true},
	};
	for (const FCase& Case : Cases)
	{
		const std::string Label = Case.Cert + " " + FString(Case.Host).ToUTF8() + " " + std::to_string(int(Case.Method));
		int Port = 0;
		auto Server = Fixture.StartSServer(Case.Cert, Port);
		FLogCapture Log;
		FTcpClient Client;
		ASSERT_TRUE(Client.ConnectAndUpgrade(Case.Host, Port, Case.Method)) << Label;
		// True here means that the handshake has ended, not that it succeeded: the rows expected
		// to fail pass this line too.
		ASSERT_TRUE(Client.WaitForHandshake()) << Label;
		EXPECT_EQ(Client.Events->Has("upgraded"), Case.bSucceeds) << Label;
		EXPECT_EQ(Client.Socket->IsEncrypted(), Case.bSucceeds) << Label;
		EXPECT_EQ(Log.Contains(TEXT("without verifying")), Case.Method == ECertificateVerificationMethod::VERIFY_NONE) << Label;
		if (!Case.bSucceeds)
		{
			EXPECT_NE(Client.Events->LastError.find("certificate verify failed"), std::string::npos) << Label << ": " << Client.Events->LastError;
			// rfind with position 0 looks only at the start of the text, so this demands the
			// prefix "error:" without scanning the rest.
			EXPECT_EQ(Client.Events->LastError.rfind("error:", 0), 0u) << Client.Events->LastError;
			// Still connected, plain again.
			EXPECT_TRUE(Client.Socket->IsConnected()) << Label;
			continue;
		}
		Client.Socket->Send(TEXT("hello\n"), false);
		Client.Socket->SendBinary(Bytes("hello\n"));
		// The server runs with -rev, so "hello" comes back as "olleh". A substring is searched
		// because the replies to both sends collect in the same string.
		ASSERT_TRUE(PumpUntil([&] { return Client.Events->Received.find("olleh") != std::string::npos; })) << Label;
		// Starts as the opposite of the expected answer, so a call that left it untouched would be
		// noticed. Upgrading a socket that is already encrypted must answer Failed.
		EGeneralSuccessFailBranchingPath Branch = EGeneralSuccessFailBranchingPath::Success;
		Client.Socket->Blueprints_UpgradeToSsl(Branch);
		EXPECT_EQ(Branch, EGeneralSuccessFailBranchingPath::Failed);
	}
}

TEST(TlsSocket, HandshakesAlwaysEnd)
{
	FTlsFixture Fixture;
	// Raw peers: what each does once the ClientHello is in.
	struct FCase
	{
		const char* Name;
		std::function<void(int)> Peer;
		std::vector<std::string> Events;
		const char* Reason;
	};
	// The "silence" peer holds the connection for 2 seconds, longer than the 0.5 second timeout it
	// is given below, so the timeout is what ends the handshake. "plain server" talks first,
	// putting readable text where the client expects a TLS record.
	const FCase Cases[] = {
		{"fin", [](int Fd) { ReadSome(Fd); ::shutdown(Fd, SHUT_WR); ReadAll(Fd, nullptr, 2.0); ::close(Fd); },
			{"connected", "upgrade failed", "closed"}, "closed during the TLS handshake"},
		{"rst", [](int Fd) { ReadSome(Fd); Reset(Fd); }, {"connected", "upgrade failed", "error"}, ""},
		{"silence", [](int Fd) { ReadAll(Fd, nullptr, 2.0); ::close(Fd); }, {"connected", "upgrade failed"}, "timed out"},
		{"garbage", [](int Fd) { ReadSome(Fd); SendAll(Fd, std::string(64, '\x41')); ReadAll(Fd, nullptr, 2.0); ::close(Fd); },
			{"connected", "upgrade failed"}, "error:"},
		{"plain server", [](int Fd) { SendAll(Fd, "220 ready\r\n"); ReadAll(Fd, nullptr, 2.0); ::close(Fd); },
			{"connected", "upgrade failed"}, "error:"},
	};
	for (const FCase& Case : Cases)
	{
		FRawServer Server(Case.Peer);
		FTcpClient Client;
		// The connection timeout also covers the handshake. The 60 seconds of the other cases
		// exceed the 20 second wait below, so a timeout cannot pass for the failure they look for.
		Client.Socket->SetConnectionTimeout(std::string(Case.Name) == "silence" ? 0.5f : 60.0f);
		ASSERT_TRUE(Client.ConnectAndUpgrade(TEXT("127.0.0.1"), Server.GetPort())) << Case.Name;
		ASSERT_TRUE(PumpUntil([&] { return Client.Events->Events.size() >= Case.Events.size(); }, 20.0)) << Case.Name;
		// The wait above stops as soon as enough events are in; this extra time lets a surplus one
		// show up and break the exact comparison.
		PumpFor(0.1);
		EXPECT_EQ(Client.Events->Events, Case.Events) << Case.Name;
		EXPECT_NE(Client.Events->LastError.find(Case.Reason), std::string::npos) << Case.Name << ": " << Client.Events->LastError;
		EXPECT_EQ(Client.Socket->GetEncryptionState(), ETcpEncryptionState::Plain) << Case.Name;
	}

	// Upgrading while not connected answers Failed and starts nothing.
	FTcpClient Idle;
	EGeneralSuccessFailBranchingPath Branch = EGeneralSuccessFailBranchingPath::Success;
	Idle.Socket->Blueprints_UpgradeToSsl(Branch);
	EXPECT_EQ(Branch, EGeneralSuccessFailBranchingPath::Failed);
	Idle.Socket->Blueprints_DowngradeFromSsl(Branch);
	EXPECT_EQ(Branch, EGeneralSuccessFailBranchingPath::Failed);
}

TEST(TlsSocket, RecordsBurstsAndCloses)
{
	FTlsFixture Fixture;
	struct FCase
	{
		std::string Mode;
		std::string Received;
		std::vector<std::string> Events;
	};
	// After its single write the "two-records" peer stays quiet for 3 seconds, so nothing would
	// wake a client that decrypted "AAA" and left "BBB" inside OpenSSL. "bye-fin" needs the data
	// delivered before the close, and "half-close" ends without a TLS goodbye yet counts as
	// closed, not as an error.
	const FCase Cases[] = {
		// Two records in one write arrive together, not one per arrival.
		{"two-records", "AAABBB", {"connected", "upgraded", "message"}},
		{"bye-fin", "bye", {"connected", "upgraded", "message", "closed"}},
		{"half-close", "", {"connected", "upgraded", "closed"}},
		// A record that does not decrypt ends the connection instead of leaving it mute.
		{"garbage-after", "ok", {"connected", "upgraded", "message", "error"}},
	};
	for (const FCase& Case : Cases)
	{
		int Port = 0;
		auto Peer = Fixture.StartPython(Case.Mode, Port);
		FTcpClient Client;
		ASSERT_TRUE(Client.ConnectAndUpgrade(TEXT("localhost"), Port)) << Case.Mode;
		ASSERT_TRUE(PumpUntil([&] { return Client.Events->Folded().size() >= Case.Events.size(); }, 20.0)) << Case.Mode;
		PumpFor(0.2);
		EXPECT_EQ(Client.Events->Received, Case.Received) << Case.Mode;
		EXPECT_EQ(Client.Events->Folded(), Case.Events) << Case.Mode;
	}
}

TEST(TlsSocket, LargeEchoesArriveWhole)
{
	FTlsFixture Fixture;
	// One socat serves all three sizes: fork gives each connection its own child, and verify=0
	// keeps it from asking the client for a certificate.
	const int Port = FreePort();
	// Blocks of at most PIPE_BUF: a write into its own pipe can never block socat.
	FPeerProcess Socat({"socat", "-b4096",
		"OPENSSL-LISTEN:" + std::to_string(Port) + ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert=" + Fixture.Pki.Cert("server")
			+ ",key=" + Fixture.Pki.Key("server"),
		"PIPE"});
	ASSERT_TRUE(WaitForListener(Port));
	// 100000 bytes exceed the 16384 that one TLS record holds and need at least 7 records; 64 <<
	// 20 is 67108864 bytes. At that size the echo returns while data is still going out, so a
	// client that wrote everything before reading would stall once the buffers are full.
	for (size_t Size : {size_t(1), size_t(100000), size_t(64) << 20})
	{
		FTcpClient Client;
		ASSERT_TRUE(Client.ConnectAndUpgrade(TEXT("localhost"), Port)) << Size;
		ASSERT_TRUE(Client.WaitForHandshake());
		ASSERT_TRUE(Client.Events->Has("upgraded")) << Client.Events->LastError;
		const std::string Data = KestoTest::PatternBytes(Size, static_cast<uint32>(Size + 1));
		Client.Socket->SendBinary(Bytes(Data));
		ASSERT_TRUE(PumpUntil([&] { return Client.Events->Received.size() >= Size; }, 120.0)) << Size << " got " << Client.Events->Received.size();
		// Compared inside EXPECT_TRUE so that a mismatch does not print two strings of up to 64
		// MiB.
		EXPECT_TRUE(Client.Events->Received == Data) << Size;
	}
}
