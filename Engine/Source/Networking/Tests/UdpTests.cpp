/*
 * Exercises the IPv4 text parsers, the UDP socket builder and the threaded sender and receiver
 * over real loopback sockets. Sockets first bind to port 0 and the tests read back the port the
 * system chose, so no fixed port has to be free. In the threaded test each payload goes through
 * Send and the loopback to the receiver's callback, which records it under a mutex while the test
 * thread polls the same list. Sender and receiver are deleted before the sockets they were given
 * are destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Common/UdpSocketBuilder.h"
#include "Common/UdpSocketReceiver.h"
#include "Common/UdpSocketSender.h"
#include "HAL/RunnableThread.h"
#include "Interfaces/IPv4/IPv4Address.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "Logging/LogMacros.h"
#include "SocketSubsystem.h"
#include "Sockets.h"

namespace
{
	// Tests Condition before the deadline, so one that already holds succeeds even with Seconds at
	// 0. Condition runs repeatedly on the calling thread and must do its own locking.
	template <typename F>
	bool WaitFor(F Condition, double Seconds = 10.0)
	{
		const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
		while (!Condition())
		{
			if (std::chrono::steady_clock::now() > End)
			{
				return false;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return true;
	}
}

TEST(IPv4Address, ParseTable)
{
	struct FCase
	{
		const TCHAR* Text;
		bool bOk;
		uint32 Value;
	};
	// Leading zeros do not mean octal: "010" gives 10 (0x0A). An octet of four digits is refused
	// even when its value is small, as in "0001".
	const FCase Cases[] = {
		{TEXT("127.0.0.1"), true, 0x7F000001u},
		{TEXT("255.255.255.255"), true, 0xFFFFFFFFu},
		{TEXT("0.0.0.0"), true, 0u},
		{TEXT("010.1.2.3"), true, 0x0A010203u},
		{TEXT("256.0.0.1"), false, 0},
		{TEXT("300.1.1.1"), false, 0},
		{TEXT("1.2.3"), false, 0},
		{TEXT("1.2.3.4.5"), false, 0},
		{TEXT("1.2.3.4."), false, 0},
		{TEXT("1..2.3"), false, 0},
		{TEXT("-1.2.3.4"), false, 0},
		{TEXT(" 1.2.3.4"), false, 0},
		{TEXT("1.2.3.4:80"), false, 0},
		{TEXT("a.b.c.d"), false, 0},
		{TEXT("0001.2.3.4"), false, 0},
		{TEXT(""), false, 0},
	};
	for (const FCase& Case : Cases)
	{
		// A recognisable start value shows that a failed parse leaves the output untouched.
		FIPv4Address Addr(9, 9, 9, 9);
		EXPECT_EQ(FIPv4Address::Parse(Case.Text, Addr), Case.bOk) << FString(Case.Text).ToUTF8();
		EXPECT_EQ(Addr.Value, Case.bOk ? Case.Value : FIPv4Address(9, 9, 9, 9).Value) << FString(Case.Text).ToUTF8();
	}
	EXPECT_EQ(FIPv4Address(192, 168, 0, 1).ToString(), FString(TEXT("192.168.0.1")));

	FIPv4Endpoint Endpoint;
	ASSERT_TRUE(FIPv4Endpoint::Parse(TEXT("10.0.0.2:6454"), Endpoint));
	EXPECT_EQ(Endpoint.ToString(), FString(TEXT("10.0.0.2:6454")));
	EXPECT_EQ(Endpoint.ToInternetAddr()->ToString(true), FString(TEXT("10.0.0.2:6454")));
	// 65536 is one past the largest 16-bit port and would wrap to 0 if merely truncated.
	EXPECT_FALSE(FIPv4Endpoint::Parse(TEXT("10.0.0.2:65536"), Endpoint));
	EXPECT_FALSE(FIPv4Endpoint::Parse(TEXT("10.0.0.2"), Endpoint));
}

TEST(UdpSocketBuilder, ReuseBufferAndBindFailure)
{
	FSocket* First = FUdpSocketBuilder(TEXT("first")).AsNonBlocking().AsReusable().BoundToAddress(FIPv4Address::InternalLoopback).BoundToPort(0);
	ASSERT_NE(First, nullptr);
	const int32 Port = First->GetPortNo();
	// The system caps the receive buffer far below 1 GiB: not a failure.
	FSocket* Second = FUdpSocketBuilder(TEXT("second")).AsReusable().WithReceiveBufferSize(1 << 30).BoundToEndpoint(
		FIPv4Endpoint(FIPv4Address::InternalLoopback, static_cast<uint16>(Port)));
	ASSERT_NE(Second, nullptr);
	EXPECT_EQ(Second->GetPortNo(), Port);
	{
		FLogCapture Log;
		// Built without AsReusable, so the bind is refused while the other two sockets hold the
		// port.
		FSocket* Third = FUdpSocketBuilder(TEXT("third")).BoundToEndpoint(FIPv4Endpoint(FIPv4Address::InternalLoopback, static_cast<uint16>(Port)));
		EXPECT_EQ(Third, nullptr);
		EXPECT_TRUE(Log.Contains(TEXT("FUdpSocketBuilder: Failed to bind the socket third")));
	}
	ISocketSubsystem::Get()->DestroySocket(First);
	ISocketSubsystem::Get()->DestroySocket(Second);
}

TEST(UdpSocketReceiverSender, InOrderWithEndpointsAndPromptStop)
{
	FSocket* Listen = FUdpSocketBuilder(TEXT("listen")).BoundToAddress(FIPv4Address::InternalLoopback).BoundToPort(0).WithReceiveBufferSize(4 << 20);
	FSocket* Out = FUdpSocketBuilder(TEXT("out")).BoundToAddress(FIPv4Address::InternalLoopback).BoundToPort(0);
	ASSERT_NE(Listen, nullptr);
	ASSERT_NE(Out, nullptr);
	const FIPv4Endpoint Destination(FIPv4Address::InternalLoopback, static_cast<uint16>(Listen->GetPortNo()));

	std::mutex Lock;
	std::vector<std::pair<int32, FString>> Got;
	// A long wait time: Stop must still end the thread at once.
	auto* Receiver = new FUdpSocketReceiver(Listen, FTimespan::FromSeconds(3600), TEXT("UDP_RECEIVER_THREAD"));
	// Bound before Start, so no datagram can arrive without a handler. Got and Lock are captured
	// by reference and must outlive the receiver.
	Receiver->OnDataReceived().BindLambda([&](const FArrayReaderPtr& Data, const FIPv4Endpoint& From) {
		// Stays -1 for a payload of the wrong size, which matches no sent index and so fails the
		// order check below.
		int32 Index = -1;
		if (Data->Num() == 4)
		{
			std::memcpy(&Index, Data->GetData(), 4);
		}
		std::lock_guard<std::mutex> Guard(Lock);
		Got.emplace_back(Index, From.ToString());
	});
	Receiver->Start();
	EXPECT_EQ(Receiver->GetThread()->GetThreadName(), FString(TEXT("UDP_RECEIVER_THREAD")));

	auto* Sender = new FUdpSocketSender(Out, TEXT("UDP_SENDER_THREAD"));
	EXPECT_EQ(Sender->GetThread()->GetThreadName(), FString(TEXT("UDP_SENDER_THREAD")));
	constexpr int32 Count = 2000;
	for (int32 I = 0; I < Count; ++I)
	{
		auto Data = MakeShared<TArray<uint8>, ESPMode::ThreadSafe>();
		Data->Append(reinterpret_cast<const uint8*>(&I), 4);
		ASSERT_TRUE(Sender->Send(Data, Destination));
	}
	// Drops count towards the total, so 1990 received plus 10 dropped ends the wait at once and
	// the next check reports the drops, instead of a timeout.
	ASSERT_TRUE(WaitFor([&] {
		std::lock_guard<std::mutex> Guard(Lock);
		return static_cast<int32>(Got.size()) + Sender->GetDroppedCount() >= Count;
	}));
	{
		std::lock_guard<std::mutex> Guard(Lock);
		EXPECT_EQ(Sender->GetDroppedCount(), 0);
		const FString From = FIPv4Endpoint(FIPv4Address::InternalLoopback, static_cast<uint16>(Out->GetPortNo())).ToString();
		for (int32 I = 0; I < static_cast<int32>(Got.size()); ++I)
		{
			ASSERT_EQ(Got[I].first, I);
			ASSERT_EQ(Got[I].second, From);
		}
	}
	delete Sender;
	// Only the receiver's deletion is timed. 60 seconds is generous for a slow machine yet far
	// below the 3600 second wait, so passing means that the wait was cut short.
	const auto Before = std::chrono::steady_clock::now();
	delete Receiver;
	EXPECT_LT(std::chrono::steady_clock::now() - Before, std::chrono::seconds(60));
	ISocketSubsystem::Get()->DestroySocket(Listen);
	ISocketSubsystem::Get()->DestroySocket(Out);
}
