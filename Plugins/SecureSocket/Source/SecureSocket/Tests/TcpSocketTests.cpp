/*
 * Runs UTcpSocket against real loopback peers and checks the order of its events, the bytes that
 * arrive and the resources left behind. The test thread pumps the frames while peers run on server
 * threads or in a child process, so atomic flags such as bWritten and bMayClose order the two
 * sides. Frames are run by hand where their number matters, and PumpUntil is used where only the
 * outcome does. Variables a Serve callback captures are declared before its server, whose
 * destructor joins the thread that uses them.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "FileTestSupport.h"
#include "HAL/IConsoleManager.h"
#include "SocketLibrary.h"
#include "SocketSubsystem.h"
#include "SocketTestSupport.h"
#include "Sockets.h"
#include "TcpEvents.h"
#include "UObject/UObjectGlobals.h"

using namespace SocketTest;

TEST(TcpSocket, WireBytesOneMessagePerFrameAndEnds)
{
	std::mutex Lock;
	std::string Wire;
	std::atomic<bool> bWritten{false};
	std::atomic<bool> bMayClose{false};
	std::atomic<int> Mode{0};
	FRawServer Server([&](int Fd) {
		if (Mode == 0)
		{
			// Both sends of the client, then two writes within one frame, then a FIN.
			std::string Got;
			// Ten bytes are due: 3 for the ANSI "Hi", 6 for the UTF-16 one and 1 for "!". An empty
			// part means the peer ended or 5 seconds passed.
			while (Got.size() < 10)
			{
				std::string Part = ReadAll(Fd, nullptr, 5.0, 10 - Got.size());
				if (Part.empty())
				{
					break;
				}
				Got += Part;
			}
			{
				std::lock_guard<std::mutex> Guard(Lock);
				Wire = Got;
			}
			SendAll(Fd, "ab");
			SendAll(Fd, "cd");
			bWritten = true;
			// Bounded, so that a test that fails before setting bMayClose does not hang in the
			// server's destructor.
			for (int I = 0; I < 5000 && !bMayClose; ++I)
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
			::shutdown(Fd, SHUT_WR);
			// Reads on until the client ends, because closing with unread bytes would send a
			// reset.
			ReadAll(Fd, nullptr, 5.0);
			::close(Fd);
		}
		else
		{
			// Takes in the client's "x" for a moment, then ends with a RST, which must be reported
			// as an error and not as closed.
			ReadAll(Fd, nullptr, 0.2);
			Reset(Fd);
		}
	});

	{
		FTcpClient Client;
		Client.Socket->Connect(TEXT("127.0.0.1"), Server.GetPort());
		// Not connected yet: nothing goes out.
		Client.Socket->Send(TEXT("zz"), true);
		ASSERT_TRUE(PumpUntil([&] { return Client.Events->Has("connected"); }));
		Client.Socket->Send(TEXT("Hi"), true);
		Client.Socket->Send(TEXT("Hi"), false);
		Client.Socket->SendBinary(Bytes("!"));
		// No frame runs while the peer writes twice: both writes must come as one message.
		for (int I = 0; I < 5000 && !bWritten; ++I)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		ASSERT_TRUE(bWritten.load());
		// Gives both writes time to reach the client's receive buffer before the single frame
		// reads it.
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		Frame();
		{
			std::lock_guard<std::mutex> Guard(Lock);
			// The "zz" sent before the connection stood must be absent.
			EXPECT_EQ(Wire, std::string("Hi\0H\0i\0\0\0!", 10));
		}
		EXPECT_EQ(Client.Events->Messages, (std::vector<std::string>{"abcd"}));
		bMayClose = true;
		ASSERT_TRUE(PumpUntil([&] { return Client.Events->Has("closed") || Client.Events->Has("error"); }));
		EXPECT_EQ(Client.Events->Events, (std::vector<std::string>{"connected", "message", "closed"}));
		EXPECT_FALSE(Client.Socket->IsTickable());
	}
	Mode = 1;
	{
		FTcpClient Client;
		ASSERT_TRUE(Client.ConnectTo(Server.GetPort()));
		Client.Socket->Send(TEXT("x"), true);
		// "connected" is the first event, so the wait ends with the second, whichever it is.
		ASSERT_TRUE(PumpUntil([&] { return Client.Events->Events.size() > 1; }));
		EXPECT_EQ(Client.Events->Events, (std::vector<std::string>{"connected", "error"}));
	}
}

TEST(TcpSocket, CloseConnectionIsAnErrorAndFinal)
{
	std::atomic<int> Connections{0};
	FRawServer Server([&](int Fd) {
		++Connections;
		ReadAll(Fd, nullptr, 1.0);
		::close(Fd);
	});
	FTcpClient Client;
	ASSERT_TRUE(Client.ConnectTo(Server.GetPort()));
	const int Old = Client.Socket->GetPlatformSocket()->GetNativeSocket();
	Client.Socket->CloseConnection();
	// The descriptor number goes to someone else; the socket must not touch it.
	const int Reused = ::socket(AF_INET, SOCK_DGRAM, 0);
	// POSIX hands out the lowest free descriptor, so getting the old number back shows that
	// CloseConnection released it at once.
	EXPECT_EQ(Reused, Old);
	Frame();
	EXPECT_EQ(Client.Events->Events, (std::vector<std::string>{"connected", "error"}));
	int Type = 0;
	socklen_t Length = sizeof(Type);
	// Had the client closed the number a second time during the frame, this call would fail; the
	// type shows it is still the new datagram socket.
	EXPECT_EQ(::getsockopt(Reused, SOL_SOCKET, SO_TYPE, &Type, &Length), 0);
	EXPECT_EQ(Type, SOCK_DGRAM);
	Client.Socket->SendBinary(Bytes("nothing"));
	// Connecting again after the close must give a second "error" and no "connected".
	Client.Socket->Connect(TEXT("127.0.0.1"), Server.GetPort());
	PumpFor(0.05);
	EXPECT_EQ(Client.Events->Events, (std::vector<std::string>{"connected", "error", "error"}));
	::close(Reused);
}

TEST(TcpSocket, ConnectFailuresTimeoutsAndNames)
{
	ISocketSubsystem& Subsystem = *ISocketSubsystem::Get();
	std::atomic<int> Queries{0};
	Subsystem.SetResolver([&](const FString& Host, FName) {
		++Queries;
		TArray<TSharedRef<FInternetAddr>> Out;
		if (Host == FString(TEXT("peer.test")))
		{
			TSharedRef<FInternetAddr> Addr = MakeShared<FInternetAddr>();
			bool bValid;
			Addr->SetIp(TEXT("127.0.0.1"), bValid);
			Out.Add(Addr);
		}
		return Out;
	});
	// Clears the name so that the first connect below really has to query.
	Subsystem.RemoveHostNameFromCache("peer.test");
	FRawServer Server([](int Fd) { ::close(Fd); });

	{
		// Refused.
		FTcpClient Client;
		// FreePort has closed its socket, so nothing listens there and the connect is refused.
		Client.Socket->Connect(TEXT("127.0.0.1"), FreePort());
		ASSERT_TRUE(PumpUntil([&] { return !Client.Events->Events.empty(); }));
		EXPECT_EQ(Client.Events->Events, (std::vector<std::string>{"error"}));
	}
	{
		// A name that does not resolve fails after its query, not in Connect.
		FTcpClient Client;
		Client.Socket->Connect(TEXT("nowhere.test"), Server.GetPort());
		EXPECT_TRUE(Client.Events->Events.empty());
		ASSERT_TRUE(PumpUntil([&] { return !Client.Events->Events.empty(); }));
		EXPECT_EQ(Client.Events->Events, (std::vector<std::string>{"error"}));
	}
	{
		// A name resolves once; later connects take the cache.
		FTcpClient First;
		ASSERT_TRUE(First.ConnectTo(Server.GetPort(), TEXT("peer.test")));
		const int AfterFirst = Queries.load();
		FTcpClient Second;
		Second.Socket->Connect(TEXT("peer.test"), Server.GetPort());
		// One frame is enough here, since the address comes from the cache and no query has to
		// finish.
		Frame();
		EXPECT_EQ(Second.Events->Events, (std::vector<std::string>{"connected"}));
		EXPECT_EQ(Queries.load(), AfterFirst);
	}
	// The resolver refers to the local Queries, so it is taken out once its cases are done, and
	// the cached name goes with it.
	Subsystem.ResetResolver();
	Subsystem.RemoveHostNameFromCache("peer.test");

	{
		// A listener whose queue is full drops further SYNs: the connect stays under way.
		FRawServer Full([](int) {}, false, 0, false);
		std::vector<int> Fillers;
		for (int I = 0; I < 4; ++I)
		{
			const int Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
			sockaddr_in Addr{};
			Addr.sin_family = AF_INET;
			Addr.sin_port = htons(static_cast<uint16_t>(Full.GetPort()));
			Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			::connect(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof(Addr));
			Fillers.push_back(Fd);
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		struct FCase
		{
			float Timeout;
			int MinFrames;
			int MaxFrames;
		};
		// Each frame passes a fixed 1/60 s, so the count does not depend on the clock: 0.1 s is
		// six frames, or seven if float rounding falls just short. A time-out of 0 fails in the
		// first frame.
		for (const FCase Case : {FCase{0.0f, 1, 1}, FCase{0.1f, 6, 7}})
		{
			FTcpClient Client;
			Client.Socket->SetConnectionTimeout(Case.Timeout);
			Client.Socket->Connect(TEXT("127.0.0.1"), Full.GetPort());
			int Frames = 0;
			while (Client.Events->Events.empty() && Frames < 100)
			{
				Frame(FrameSeconds);
				++Frames;
			}
			EXPECT_EQ(Client.Events->Events, (std::vector<std::string>{"error"})) << Case.Timeout;
			EXPECT_GE(Frames, Case.MinFrames) << Case.Timeout;
			EXPECT_LE(Frames, Case.MaxFrames) << Case.Timeout;
		}
		for (int Fd : Fillers)
		{
			::close(Fd);
		}
	}

	{
		// IPv6: the switch is turned on; [::1] and an IPv4 peer (mapped) both connect.
		IConsoleVariable* DisableIPv6 = IConsoleManager::Get().FindConsoleVariable(TEXT("net.DisableIPv6"));
		ASSERT_NE(DisableIPv6, nullptr);
		// Switched on beforehand, so the 0 read below can only come from creating the IPv6 client.
		DisableIPv6->Set(1, ECVF_SetByCode);
		FRawServer Server6([](int Fd) { ::close(Fd); }, true);
		FTcpClient Six(ETcpSocketProtocol::IPv6);
		EXPECT_EQ(DisableIPv6->GetInt(), 0);
		ASSERT_TRUE(Six.ConnectTo(Server6.GetPort(), TEXT("::1")));
		FTcpClient Mapped(ETcpSocketProtocol::IPv6);
		ASSERT_TRUE(Mapped.ConnectTo(Server.GetPort(), TEXT("127.0.0.1")));
		DisableIPv6->Set(1, ECVF_SetByCode);
	}
}

TEST(TcpSocket, BufferSizes)
{
	FTcpClient Client;
	EGeneralSuccessFailBranchingPath Branch = EGeneralSuccessFailBranchingPath::Failed;
	Client.Socket->Blueprints_SetSendBufferSize(10000, Branch);
	EXPECT_EQ(Branch, EGeneralSuccessFailBranchingPath::Success);
	Client.Socket->Blueprints_SetReceiveBufferSize(30000, Branch);
	EXPECT_EQ(Branch, EGeneralSuccessFailBranchingPath::Success);
	int Booked = 0;
	socklen_t Length = sizeof(Booked);
	::getsockopt(Client.Socket->GetPlatformSocket()->GetNativeSocket(), SOL_SOCKET, SO_RCVBUF, &Booked, &Length);
	// Linux doubles the requested size for its own bookkeeping, so 30000 reads back as 60000.
	EXPECT_EQ(Booked, 60000);
	// Linux caps a request at a system limit, by default far below this 1 GiB, and the call must
	// then report Failed.
	Client.Socket->Blueprints_SetReceiveBufferSize(1 << 30, Branch);
	EXPECT_EQ(Branch, EGeneralSuccessFailBranchingPath::Failed);
}

TEST(TcpSocket, LargeEchoesArriveWholeAndInOrder)
{
	const int Port = FreePort();
	// Blocks of at most PIPE_BUF: a write into its own pipe can never block socat.
	FPeerProcess Socat({"socat", "-b4096", "TCP-LISTEN:" + std::to_string(Port) + ",bind=127.0.0.1,reuseaddr,fork", "PIPE"});
	ASSERT_TRUE(WaitForListener(Port));
	// The fork option lets one socat serve all three clients as well as the probe from
	// WaitForListener. The last size is 8 MiB.
	for (size_t Size : {size_t(1), size_t(100000), size_t(8) << 20})
	{
		FTcpClient Client;
		ASSERT_TRUE(Client.ConnectTo(Port));
		const std::string Data = KestoTest::PatternBytes(Size, static_cast<uint32>(Size));
		Client.Socket->SendBinary(Bytes(Data));
		ASSERT_TRUE(PumpUntil([&] { return Client.Events->Received.size() >= Size; }, 20.0)) << Size << " got " << Client.Events->Received.size() << " pending " << Client.Socket->GetPendingSendBytes() << " events " << Client.Events->Events.size();
		// Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data.
		EXPECT_TRUE(Client.Events->Received == Data) << Size;
	}

	// 64 MiB to a reader that takes its time: nothing is lost or reordered.
	std::string SlowGot;
	FRawServer Slow([&](int Fd) {
		const int Small = 64 * 1024;
		::setsockopt(Fd, SOL_SOCKET, SO_RCVBUF, &Small, sizeof(Small));
		char Buffer[256 * 1024];
		for (;;)
		{
			pollfd Poll{Fd, POLLIN, 0};
			// Five seconds without data end the reader, so it cannot hang the join in the
			// destructor.
			if (::poll(&Poll, 1, 5000) <= 0)
			{
				break;
			}
			const ssize_t Read = ::recv(Fd, Buffer, sizeof(Buffer), 0);
			if (Read <= 0)
			{
				break;
			}
			SlowGot.append(Buffer, static_cast<size_t>(Read));
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		}
		::close(Fd);
	});
	const std::string Big = KestoTest::PatternBytes(size_t(64) << 20, 5);
	{
		FTcpClient Client;
		ASSERT_TRUE(Client.ConnectTo(Slow.GetPort()));
		Client.Socket->SendBinary(Bytes(Big));
		// The kernel buffers cannot take 64 MiB at once, so a rest must be queued in the socket.
		EXPECT_GT(Client.Socket->GetPendingSendBytes(), 0);
		// The close has to wait until nothing is pending. From then on the bytes are with the
		// kernel, which goes on delivering them after the descriptor is closed.
		ASSERT_TRUE(PumpUntil([&] { return Client.Socket->GetPendingSendBytes() == 0; }, 120.0));
		Client.Socket->CloseConnection();
		Frame();
	}
	ASSERT_TRUE(PumpUntil([&] { return Slow.Accepted() == 1 && SlowGot.size() >= Big.size(); }, 30.0));
	EXPECT_TRUE(SlowGot == Big);

	// A peer that never reads: past the bound the connection fails, it is not cut silently.
	std::atomic<bool> bStop{false};
	FRawServer Deaf([&](int Fd) {
		while (!bStop)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		::close(Fd);
	});
	{
		FTcpClient Client;
		ASSERT_TRUE(Client.ConnectTo(Deaf.GetPort()));
		Client.Socket->SetMaxPendingSendBytes(1 << 20);
		// Offers at most 64 × 256 KiB = 16 MiB against a bound of 1 MiB and stops at the first
		// error.
		for (int I = 0; I < 64 && !Client.Events->Has("error"); ++I)
		{
			Client.Socket->SendBinary(Bytes(std::string(256 * 1024, 'x')));
			Frame();
		}
		ASSERT_TRUE(PumpUntil([&] { return Client.Events->Has("error"); }));
		EXPECT_EQ(Client.Events->Events, (std::vector<std::string>{"connected", "error"}));
	}
	// Releases the Serve callback; without it the destructor of Deaf would wait for its thread
	// forever.
	bStop = true;
}

TEST(TcpSocket, SendingToAResetPeerRaisesNoSignal)
{
	std::atomic<bool> bConnected{false};
	FRawServer Server([&](int Fd) {
		// The reset waits for the flag, so the client has reported "connected" before the
		// connection breaks.
		for (int I = 0; I < 5000 && !bConnected; ++I)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		Reset(Fd);
	});
	FTcpClient Client;
	ASSERT_TRUE(Client.ConnectTo(Server.GetPort()));
	bConnected = true;
	// Gives the RST time to arrive, so the sends below go to a connection that is already broken.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	// No frame runs between these sends. A SIGPIPE would end the whole process, so getting past
	// the loop is part of the check.
	for (int I = 0; I < 50; ++I)
	{
		Client.Socket->SendBinary(Bytes(std::string(100000, 'y')));
	}
	ASSERT_TRUE(PumpUntil([&] { return Client.Events->Has("error"); }));
	EXPECT_EQ(Client.Events->Events, (std::vector<std::string>{"connected", "error"}));
}

TEST(TcpSocket, CreateDestroyCyclesLeakNothing)
{
	FRawServer Server([](int Fd) { ::close(Fd); });
	auto Cycle = [&](int Count) {
		for (int I = 0; I < Count; ++I)
		{
			UTcpSocket* Socket = UTcpSocket::CreateTcpSocket(ETcpSocketProtocol::IPv4);
			Socket->Connect(TEXT("127.0.0.1"), Server.GetPort());
			Frame();
			// Every second round also asks for the TLS upgrade and runs just one more frame, so
			// sockets are destroyed both with and without that step.
			if (I % 2 == 0)
			{
				EGeneralSuccessFailBranchingPath Branch;
				Socket->Blueprints_UpgradeToSsl(Branch);
				Frame();
			}
			Socket->MarkAsGarbage();
			CollectGarbage();
		}
	};
	// A warm-up: whatever is created once and kept is already there when the first counts are
	// taken, so the 1000 rounds after it must add nothing.
	Cycle(20);
	const int Descriptors = CountOpenDescriptors();
	const int Threads = CountThreads();
	Cycle(1000);
	EXPECT_EQ(CountOpenDescriptors(), Descriptors);
	EXPECT_EQ(CountThreads(), Threads);
}
