/*
 * Checks address text, socket behaviour and the subsystem's lookups against real loopback sockets.
 * The far side is driven by raw system calls, so the classes are tested from outside and the peer
 * can be made to end or reset a connection on purpose. FConnectedPair needs a live FListener and
 * yields a connected client; WaitFor bridges the short delay before the kernel delivers an event.
 * The subsystem test replaces DNS with a table and works on process-wide state, so it expects to
 * find the defaults when it starts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Async/Async.h"
#include "HAL/IConsoleManager.h"
#include "IPAddress.h"
#include "SocketSubsystem.h"
#include "Sockets.h"

namespace
{
	ISocketSubsystem& Subsystem() { return *ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM); }

	// A listening socket of the test itself, on the loopback address of the family.
	struct FListener
	{
		// The port in the zeroed address stays 0, so bind picks a free one and getsockname reads
		// it back into Port. No test depends on a fixed port number.
		explicit FListener(int Family = AF_INET)
		{
			Fd = ::socket(Family, SOCK_STREAM | SOCK_CLOEXEC, 0);
			sockaddr_storage Addr{};
			socklen_t Length;
			if (Family == AF_INET)
			{
				auto* Sin = reinterpret_cast<sockaddr_in*>(&Addr);
				Sin->sin_family = AF_INET;
				Sin->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
				Length = sizeof(sockaddr_in);
			}
			else
			{
				auto* Sin6 = reinterpret_cast<sockaddr_in6*>(&Addr);
				Sin6->sin6_family = AF_INET6;
				Sin6->sin6_addr = in6addr_loopback;
				Length = sizeof(sockaddr_in6);
			}
			EXPECT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&Addr), Length), 0);
			EXPECT_EQ(::listen(Fd, 8), 0);
			::getsockname(Fd, reinterpret_cast<sockaddr*>(&Addr), &Length);
			Port = ntohs(Family == AF_INET ? reinterpret_cast<sockaddr_in*>(&Addr)->sin_port : reinterpret_cast<sockaddr_in6*>(&Addr)->sin6_port);
		}
		~FListener() { ::close(Fd); }
		int Accept() { return ::accept(Fd, nullptr, nullptr); }
		int Fd = -1;
		int Port = 0;
	};

	// Polls Condition about every millisecond until it holds or the time is up. Condition may be
	// called many times, so it has to stand repetition.
	template <typename F>
	bool WaitFor(F Condition, double Seconds = 5.0)
	{
		const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
		while (std::chrono::steady_clock::now() < End)
		{
			if (Condition())
			{
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		// One last look, for a condition that came true during the final sleep.
		return Condition();
	}

	// A client stream socket connected to the listener, with the accepted peer's descriptor.
	struct FConnectedPair
	{
		explicit FConnectedPair(FListener& Listener, FName Protocol = FNetworkProtocolTypes::IPv4, const TCHAR* Ip = TEXT("127.0.0.1"))
		{
			Client = Subsystem().CreateSocket(NAME_Stream, TEXT("test client"), Protocol);
			// Set before Connect, which can then return while the handshake is still under way;
			// the WaitFor below sees it through.
			EXPECT_TRUE(Client->SetNonBlocking(true));
			TSharedRef<FInternetAddr> Addr = Subsystem().CreateInternetAddr(Protocol);
			bool bValid = false;
			Addr->SetIp(Ip, bValid);
			EXPECT_TRUE(bValid);
			Addr->SetPort(Listener.Port);
			EXPECT_TRUE(Client->Connect(*Addr));
			// Blocks until the connection is in the listener's queue.
			Peer = Listener.Accept();
			EXPECT_TRUE(WaitFor([&] { return Client->GetConnectionState() == SCS_Connected; }));
		}
		~FConnectedPair()
		{
			Subsystem().DestroySocket(Client);
			if (Peer >= 0)
			{
				::close(Peer);
			}
		}
		FSocket* Client = nullptr;
		// A test that closes Peer itself sets it back to -1, or the destructor would close that
		// number a second time, perhaps as someone else's descriptor.
		int Peer = -1;
	};
}

TEST(InternetAddr, TextForms)
{
	struct FCase
	{
		const TCHAR* Text;
		bool bValid;
		const TCHAR* WithPort;
		const TCHAR* WithoutPort;
	};
	// The port is set to 7 before parsing, so a text without a port must keep 7 and one with a
	// port must replace it. IPv6 gains brackets only when a port follows. The invalid rows hold an
	// octet above 255, a host name, a port above 65535 and nothing at all.
	const FCase Cases[] = {
		{TEXT("127.0.0.1"), true, TEXT("127.0.0.1:7"), TEXT("127.0.0.1")},
		{TEXT("10.1.2.3:99"), true, TEXT("10.1.2.3:99"), TEXT("10.1.2.3")},
		{TEXT("::1"), true, TEXT("[::1]:7"), TEXT("::1")},
		{TEXT("[fe80::1]:8080"), true, TEXT("[fe80::1]:8080"), TEXT("fe80::1")},
		{TEXT("256.1.1.1"), false, nullptr, nullptr},
		{TEXT("localhost"), false, nullptr, nullptr},
		{TEXT("1.2.3.4:70000"), false, nullptr, nullptr},
		{TEXT(""), false, nullptr, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		FInternetAddr Addr;
		Addr.SetPort(7);
		// Starts as the opposite of the expected answer, so the check fails if SetIp does not
		// write it.
		bool bValid = !Case.bValid;
		Addr.SetIp(Case.Text, bValid);
		ASSERT_EQ(bValid, Case.bValid) << FString(Case.Text).ToUTF8();
		if (Case.bValid)
		{
			EXPECT_EQ(Addr.ToString(true), FString(Case.WithPort));
			EXPECT_EQ(Addr.ToString(false), FString(Case.WithoutPort));
		}
	}
	FInternetAddr Numeric;
	// Host byte order puts the first octet on top: 0x7F is 127, then 0, 0 and 1.
	Numeric.SetIp(0x7F000001u);
	uint32 Ip = 0;
	EXPECT_TRUE(Numeric.GetIp(Ip));
	EXPECT_EQ(Ip, 0x7F000001u);
	EXPECT_EQ(Numeric.ToString(false), FString(TEXT("127.0.0.1")));
}

// Each block ends a connection in a different way on its own pair: an orderly end, a reset, and a
// local Close. The listener serves all three.
TEST(Sockets, ConnectStatesFinRstAndClose)
{
	FListener Listener;
	{
		// A FIN: still connected, readable, nothing pending.
		FConnectedPair Pair(Listener);
		::shutdown(Pair.Peer, SHUT_WR);
		bool bReadable = false;
		// The FIN arrives a moment later, so the wait repeats until the client turns readable. A
		// socket error would make the call answer false and the wait run out.
		ASSERT_TRUE(WaitFor([&] { return Pair.Client->WaitForPendingConnection(bReadable, FTimespan::FromMilliseconds(1)) && bReadable; }));
		// Starts at 1 so that the 0 below proves HasPendingData wrote it.
		uint32 Pending = 1;
		EXPECT_FALSE(Pair.Client->HasPendingData(Pending));
		EXPECT_EQ(Pending, 0u);
		EXPECT_EQ(Pair.Client->GetConnectionState(), SCS_Connected);
		// Sending to a peer that closed raises no SIGPIPE.
		::close(Pair.Peer);
		Pair.Peer = -1;
		const uint8 Byte = 1;
		int32 Sent = 0;
		// The first send after the close can still succeed, because the peer's reset only comes in
		// reply to it. The pause lets that reset arrive; a later send then fails, Send notes the
		// error, and the loop stops.
		for (int I = 0; I < 100 && Pair.Client->Send(&Byte, 1, Sent); ++I)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		EXPECT_EQ(Pair.Client->GetConnectionState(), SCS_ConnectionError);
	}
	{
		// An RST is an error, and it stays one after the system forgot it.
		FConnectedPair Pair(Listener);
		// Lingering for 0 seconds makes the close below send an RST in place of a FIN.
		const linger Abort{1, 0};
		::setsockopt(Pair.Peer, SOL_SOCKET, SO_LINGER, &Abort, sizeof(Abort));
		::close(Pair.Peer);
		Pair.Peer = -1;
		ASSERT_TRUE(WaitFor([&] { return Pair.Client->GetConnectionState() == SCS_ConnectionError; }));
		// The call inside WaitFor has already taken the error from the kernel, so this second
		// answer rests on StickyError alone.
		EXPECT_EQ(Pair.Client->GetConnectionState(), SCS_ConnectionError);
		uint8 Buffer[4];
		int32 Read = 0;
		// The return value is not checked: with the error already taken, the system may report a
		// plain end of stream. Either way no bytes arrive.
		Pair.Client->Recv(Buffer, 4, Read);
		EXPECT_EQ(Read, 0);
		EXPECT_EQ(Pair.Client->GetConnectionState(), SCS_ConnectionError);
	}
	{
		// Close forgets the descriptor: a number the system hands out again is not touched.
		FConnectedPair Pair(Listener);
		const int Old = Pair.Client->GetNativeSocket();
		EXPECT_TRUE(Pair.Client->Close());
		EXPECT_EQ(Pair.Client->GetNativeSocket(), -1);
		const int Reused = ::socket(AF_INET, SOCK_STREAM, 0);
		// The system hands out the lowest free number, so the new socket gets the one just closed,
		// provided no other thread opens a descriptor in between.
		EXPECT_EQ(Reused, Old);
		EXPECT_EQ(Pair.Client->GetConnectionState(), SCS_ConnectionError);
		EXPECT_FALSE(Pair.Client->Close());
		EXPECT_FALSE(Pair.Client->SetNoDelay(true));
		int Type = 0;
		socklen_t Length = sizeof(Type);
		// Succeeds only if the second Close and SetNoDelay above left the reused number alone.
		EXPECT_EQ(::getsockopt(Reused, SOL_SOCKET, SO_TYPE, &Type, &Length), 0);
		::close(Reused);
	}
}

TEST(Sockets, ConnectAnswers)
{
	FListener Listener;
	FConnectedPair Pair(Listener);
	TSharedRef<FInternetAddr> Addr = Subsystem().CreateInternetAddr();
	bool bValid = false;
	Addr->SetIp(TEXT("127.0.0.1"), bValid);
	Addr->SetPort(Listener.Port);
	// Connected already.
	EXPECT_FALSE(Pair.Client->Connect(*Addr));

	// Refused: the connect starts, then the state is an error.
	int Closed = 0;
	{
		// Lives just long enough to learn a free port. Once the block ends nothing listens there,
		// and a connect to it is refused.
		FListener Gone;
		Closed = Gone.Port;
	}
	FSocket* Refused = Subsystem().CreateSocket(NAME_Stream, TEXT("refused"), FNetworkProtocolTypes::IPv4);
	Refused->SetNonBlocking(true);
	Addr->SetPort(Closed);
	// True although the connection will fail: the non-blocking connect has started, and the
	// refusal shows up as an error state afterwards.
	EXPECT_TRUE(Refused->Connect(*Addr));
	EXPECT_TRUE(WaitFor([&] { return Refused->GetConnectionState() == SCS_ConnectionError; }));
	Subsystem().DestroySocket(Refused);

	// An IPv6 socket reaches an IPv4 peer through the mapped address, and [::1] directly.
	FConnectedPair Mapped(Listener, FNetworkProtocolTypes::IPv6, TEXT("127.0.0.1"));
	FInternetAddr PeerAddr;
	EXPECT_TRUE(Mapped.Client->GetPeerAddress(PeerAddr));
	// The IPv6 socket knows its peer as ::ffff:127.0.0.1. The plain IPv4 text is expected, so
	// reading the address back has to undo the mapping.
	EXPECT_EQ(PeerAddr.ToString(false), FString(TEXT("127.0.0.1")));
	FListener Listener6(AF_INET6);
	FConnectedPair Six(Listener6, FNetworkProtocolTypes::IPv6, TEXT("::1"));
	EXPECT_TRUE(Six.Client->GetPeerAddress(PeerAddr));
	EXPECT_EQ(PeerAddr.ToString(true), FString::Printf(TEXT("[::1]:%d"), Listener6.Port));
	// An IPv4 socket has no form for an IPv6 address.
	FSocket* Four = Subsystem().CreateSocket(NAME_Stream, TEXT("v4"), FNetworkProtocolTypes::IPv4);
	Addr->SetIp(TEXT("::1"), bValid);
	EXPECT_FALSE(Four->Connect(*Addr));
	Subsystem().DestroySocket(Four);
}

TEST(Sockets, BufferSizesAreWhatWasAsked)
{
	FSocket* Socket = Subsystem().CreateSocket(NAME_DGram, TEXT("buffers"), FNetworkProtocolTypes::IPv4);
	int32 NewSize = 0;
	// Linux books 20000 bytes for this request and SetBufferSize reports half of that, 10000.
	ASSERT_TRUE(Socket->SetSendBufferSize(10000, NewSize));
	EXPECT_EQ(NewSize, 10000);
	ASSERT_TRUE(Socket->SetReceiveBufferSize(20000, NewSize));
	EXPECT_EQ(NewSize, 20000);
	int Booked = 0;
	socklen_t Length = sizeof(Booked);
	::getsockopt(Socket->GetNativeSocket(), SOL_SOCKET, SO_RCVBUF, &Booked, &Length);
	// Read directly from the system to show the doubled figure behind the 20000 reported above.
	EXPECT_EQ(Booked, 40000);
	// Past the system's limit the request is clamped, and the smaller size shows it.
	ASSERT_TRUE(Socket->SetReceiveBufferSize(1 << 30, NewSize));
	EXPECT_LT(NewSize, 1 << 30);
	Subsystem().DestroySocket(Socket);
}

TEST(Sockets, DatagramsAndMicrosecondWait)
{
	FSocket* A = Subsystem().CreateSocket(NAME_DGram, TEXT("a"), FNetworkProtocolTypes::IPv4);
	FSocket* B = Subsystem().CreateSocket(NAME_DGram, TEXT("b"), FNetworkProtocolTypes::IPv4);
	TSharedRef<FInternetAddr> Loopback = Subsystem().CreateInternetAddr();
	Loopback->SetLoopbackAddress();
	// Loopback still has port 0, so the system chooses one, and GetAddress below finds out where
	// to send.
	ASSERT_TRUE(B->Bind(*Loopback));
	FInternetAddr BAddr;
	B->GetAddress(BAddr);
	// Nothing has been sent yet, so this short wait must time out and answer false.
	EXPECT_FALSE(B->Wait(ESocketWaitConditions::WaitForRead, FTimespan::FromMicroseconds(50)));
	// The closing zero byte is part of the message; receiving 3 bytes shows that Count decides the
	// length.
	const uint8 Data[3] = {'H', 'i', 0};
	int32 Sent = 0;
	ASSERT_TRUE(A->SendTo(Data, 3, Sent, BAddr));
	EXPECT_EQ(Sent, 3);
	ASSERT_TRUE(B->Wait(ESocketWaitConditions::WaitForRead, FTimespan::FromSeconds(5)));
	uint8 Buffer[16];
	int32 Read = 0;
	FInternetAddr Source;
	ASSERT_TRUE(B->RecvFrom(Buffer, sizeof(Buffer), Read, Source));
	EXPECT_EQ(Read, 3);
	EXPECT_EQ(Source.ToString(false), FString(TEXT("127.0.0.1")));
	// A was never bound by hand. Its first send gave it a port, which GetPortNo reads and the
	// receiver saw as the source.
	EXPECT_EQ(Source.GetPort(), A->GetPortNo());
	Subsystem().DestroySocket(A);
	Subsystem().DestroySocket(B);
}

TEST(SocketSubsystem, HostCacheResolverAndAsync)
{
	ISocketSubsystem& S = Subsystem();
	std::atomic<int> Calls{0};
	// The table ignores the protocol it is passed and returns both families, so any narrowing seen
	// below is done by GetAddressInfo. It counts its calls in a local variable and must be
	// uninstalled before the test returns.
	S.SetResolver([&](const FString& Host, FName) {
		++Calls;
		TArray<TSharedRef<FInternetAddr>> Out;
		if (Host == FString(TEXT("peer.test")))
		{
			TSharedRef<FInternetAddr> A = MakeShared<FInternetAddr>();
			bool bValid;
			A->SetIp(TEXT("127.0.0.7"), bValid);
			Out.Add(A);
			TSharedRef<FInternetAddr> B = MakeShared<FInternetAddr>();
			B->SetIp(TEXT("::1"), bValid);
			Out.Add(B);
		}
		return Out;
	});

	IConsoleVariable* DisableIPv6 = IConsoleManager::Get().FindConsoleVariable(TEXT("net.DisableIPv6"));
	ASSERT_NE(DisableIPv6, nullptr);
	EXPECT_EQ(DisableIPv6->GetInt(), 1);
	EXPECT_EQ(S.GetAddressInfo(TEXT("peer.test")).Results.Num(), 1);
	DisableIPv6->Set(0, ECVF_SetByCode);
	FAddressInfoResult Found = S.GetAddressInfo(TEXT("peer.test"));
	EXPECT_EQ(Found.ReturnCode, SE_NO_ERROR);
	ASSERT_EQ(Found.Results.Num(), 2);
	EXPECT_EQ(S.GetAddressInfo(TEXT("peer.test"), nullptr, EAddressInfoFlags::Default, FNetworkProtocolTypes::IPv6).Results.Num(), 1);
	EXPECT_EQ(S.GetAddressInfo(TEXT("nowhere.test")).ReturnCode, SE_HOST_NOT_FOUND);
	// Numeric text needs no resolver.
	const int Before = Calls.load();
	EXPECT_EQ(S.GetAddressInfo(TEXT("10.0.0.1")).Results[0].Address->ToString(false), FString(TEXT("10.0.0.1")));
	// An unchanged count shows that the numeric host never reached the resolver.
	EXPECT_EQ(Calls.load(), Before);

	// The cache hands out copies: a port set on one does not reach the next.
	S.AddHostNameToCache("peer.test", Found.Results[0].Address);
	TSharedPtr<FInternetAddr> First;
	ASSERT_TRUE(S.GetHostByNameFromCache("peer.test", First));
	First->SetPort(1234);
	TSharedPtr<FInternetAddr> Second;
	ASSERT_TRUE(S.GetHostByNameFromCache("peer.test", Second));
	EXPECT_EQ(Second->GetPort(), 0);
	EXPECT_EQ(Second->ToString(false), FString(TEXT("127.0.0.7")));
	S.RemoveHostNameFromCache("peer.test");
	EXPECT_FALSE(S.GetHostByNameFromCache("peer.test", Second));

	std::atomic<bool> bDone{false};
	// Starts true, so a false afterwards can only come from the callback having run on another
	// thread.
	std::atomic<bool> bOnGameThread{true};
	FString Answer;
	S.GetAddressInfoAsync(
		[&](FAddressInfoResult Result) {
			bOnGameThread = IsInGameThread();
			Answer = Result.Results.Num() > 0 ? Result.Results[0].Address->ToString(false) : FString();
			// Set last: once the waiting thread sees it, the write to Answer before it is visible
			// too.
			bDone = true;
		},
		TEXT("peer.test"), nullptr, EAddressInfoFlags::Default, FNetworkProtocolTypes::IPv4);
	ASSERT_TRUE(WaitFor([&] { return bDone.load(); }));
	EXPECT_FALSE(bOnGameThread.load());
	EXPECT_EQ(Answer, FString(TEXT("127.0.0.7")));
	S.ResetResolver();

	TSharedPtr<FInternetAddr> Local = MakeShared<FInternetAddr>();
	bool bValid;
	// This range is reserved for documentation, so no real interface should have the address and
	// the last check can tell the two answers apart.
	Local->SetIp(TEXT("192.0.2.5"), bValid);
	S.SetLocalHostAddr(Local);
	bool bCanBindAll = false;
	EXPECT_EQ(S.GetLocalHostAddr(bCanBindAll)->ToString(false), FString(TEXT("192.0.2.5")));
	// With the fixed address gone the answer depends on the machine, so the test can only require
	// that it is a different one.
	S.SetLocalHostAddr(nullptr);
	EXPECT_NE(S.GetLocalHostAddr(bCanBindAll)->ToString(false), FString(TEXT("192.0.2.5")));
}
