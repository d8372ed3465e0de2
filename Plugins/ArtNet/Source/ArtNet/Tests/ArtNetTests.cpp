// The Art-Net sender and receiver: packets checked byte by byte against the published
// ArtDmx layout (written out by hand below), the value rules as tables, and round trips
// over loopback through real sockets.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ArtNetBPLibrary.h"
#include "ArtNetPacket.h"
#include "ArtNetUDPReceiver.h"
#include "Modules/ModuleManager.h"

namespace
{
	// A plain UDP socket of the test on 127.0.0.1, the independent end of each exchange.
	class FTestSocket
	{
	public:
		// The address keeps port 0, so bind lets the system pick a free port; getsockname then
		// reads back which one it was, since tests need the number to aim packets here.
		FTestSocket()
		{
			Fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
			sockaddr_in Address{};
			Address.sin_family = AF_INET;
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			::bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
			// In and out: getsockname needs the buffer's size on entry and writes the address's
			// real length back.
			socklen_t Length = sizeof(Address);
			::getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Length);
			Port = ntohs(Address.sin_port);
		}
		~FTestSocket() { ::close(Fd); }

		// The next datagram within the time limit; empty when none came.
		std::vector<uint8> Receive(int TimeoutMs = 2000) const
		{
			pollfd Poll{Fd, POLLIN, 0};
			// Anything but 1 means no datagram: 0 is the time limit passing, -1 an error. Without
			// this test the recv below would block forever on a silent socket.
			if (::poll(&Poll, 1, TimeoutMs) != 1)
			{
				return {};
			}
			// Larger than any UDP datagram, so a packet longer than 530 bytes arrives whole and
			// fails the comparison instead of being cut to the expected size.
			std::vector<uint8> Bytes(70000);
			const ssize_t Got = ::recv(Fd, Bytes.data(), Bytes.size(), 0);
			// A failed recv (-1) becomes an empty vector, the same result as a timeout; the cast
			// must not see a negative number.
			Bytes.resize(Got > 0 ? static_cast<size_t>(Got) : 0);
			return Bytes;
		}

		void SendTo(int ToPort, const std::vector<uint8>& Bytes) const
		{
			sockaddr_in Address{};
			Address.sin_family = AF_INET;
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			Address.sin_port = htons(static_cast<uint16_t>(ToPort));
			::sendto(Fd, Bytes.data(), Bytes.size(), 0, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
		}

		int Fd = -1;
		int Port = 0;
	};

	// A free UDP port on this machine (bound once and released).
	int FreePort()
	{
		// The probe closes when the function returns, after Port has been copied out. The number
		// is not reserved from then on; another program could take it before the caller binds.
		FTestSocket Probe;
		return Probe.Port;
	}

	// The ArtDmx packet as the published layout gives it.
	std::vector<uint8> Expected(uint8 Sequence, uint8 SubUni, uint8 Net, const std::vector<std::pair<int, uint8>>& Channels)
	{
		// The zero fill also supplies the bytes not written below: the terminator at 7, the
		// physical port at 13 and the channels the caller does not list.
		std::vector<uint8> P(530, 0);
		const char Id[] = "Art-Net";
		for (int I = 0; I < 7; ++I)
		{
			P[I] = static_cast<uint8>(Id[I]);
		}
		P[8] = 0x00; // OpDmx 0x5000, low byte first
		P[9] = 0x50;
		P[10] = 0x00; // protocol version 14, high byte first
		P[11] = 14;
		P[12] = Sequence;
		P[14] = SubUni;
		P[15] = Net;
		P[16] = 0x02; // 512 channels, high byte first
		P[17] = 0x00;
		for (const auto& [Channel, Value] : Channels)
		{
			// Channel 1 lands at byte 18, just after the header, and channel 512 at 529, the last
			// one. Channels outside 1-512 would write into the header or past the end.
			P[17 + Channel] = Value;
		}
		return P;
	}

	// An ArtDmx header followed by exactly the given data, for datagrams that are shorter or
	// longer than the sender's. The length field stays at 512 whatever the data's size: {9} gives
	// 19 bytes that still claim 512 channels.
	std::vector<uint8> ArtDmx(uint8 Sequence, uint8 SubUni, uint8 Net, const std::vector<uint8>& Data)
	{
		std::vector<uint8> P = Expected(Sequence, SubUni, Net, {});
		P.resize(18);
		P.insert(P.end(), Data.begin(), Data.end());
		return P;
	}

	// One poll of the receiver. The 9s stand out where a test expects 0, so an output that
	// ReadArtNetData leaves unwritten is noticed.
	struct FRead
	{
		uint8 Sequence = 9, Net = 9, Subnet = 9, Universe = 9;
		TArray<float> Channels;
		FString Sender;
	};

	FRead Read()
	{
		FRead R;
		UArtNetUDPReceiver::ReadArtNetData(R.Sequence, R.Net, R.Subnet, R.Universe, R.Channels, R.Sender);
		return R;
	}

	// Polls until the last packet has the given sequence byte (bounded, generous for loaded machines).
	bool WaitForSequence(uint8 Sequence)
	{
		// 2000 tries 5 ms apart, about 10 seconds at least. Only the newest packet can be read, so
		// callers wait for the last sequence they sent; an earlier one may be overwritten between
		// two polls.
		for (int I = 0; I < 2000; ++I)
		{
			if (Read().Sequence == Sequence)
			{
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return false;
	}

	uint32 Ip(const char* Text)
	{
		in_addr Address{};
		::inet_pton(AF_INET, Text, &Address);
		return ntohl(Address.s_addr);
	}

	// Sender and receiver state is process-wide, so each test loads the module afresh and unloads
	// it. Several tests expect their first packet to be numbered 0, which a counter left over from
	// an earlier test would break.
	struct ArtNet : ::testing::Test
	{
		void SetUp() override { FModuleManager::Get().LoadModule(TEXT("ArtNet")); }
		void TearDown() override { FModuleManager::Get().UnloadModule(TEXT("ArtNet")); }
	};
}

TEST_F(ArtNet, ChannelValueRules)
{
	struct FCase
	{
		float Value;
		bool bPercent;
		uint8 Byte;
	};
	// Percent: 0.5 * 255 = 127.5, floored to 127 and raised to 128; 0.001 gives 0.255, floored to
	// 0 and not raised; 1.0 gives 255, also not raised. Raw levels only clamp and truncate, so
	// 12.7 is 12. NaN must give 0 in both modes.
	const FCase Cases[] = {
		{0.5f, true, 128}, {0.001f, true, 0}, {2.0f / 255.0f, true, 3}, {1.0f, true, 255}, {7.0f, true, 255},
		{-1.0f, true, 0}, {0.5f, false, 0}, {300.0f, false, 255}, {12.7f, false, 12}, {-3.0f, false, 0},
		{std::nanf(""), true, 0}, {std::nanf(""), false, 0}, {255.0f, false, 255},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ArtNetPacket::ChannelByte(Case.Value, Case.bPercent), Case.Byte) << Case.Value << " " << Case.bPercent;
	}
	// Every k/255 with 1 <= k <= 253 gives k + 1, in single precision; 1 is never produced.
	for (int K = 1; K <= 253; ++K)
	{
		const float Fraction = static_cast<float>(K) / 255.0f;
		// The expectation repeats the single-precision product instead of writing K + 1, so any
		// rounding in K / 255 * 255 affects both sides alike.
		const int FromFloor = static_cast<int>(std::floor(Fraction * 255.0f)) + 1;
		EXPECT_EQ(ArtNetPacket::ChannelByte(Fraction, true), FromFloor) << K;
	}
}

// The steps build on each other: packet bytes, changed flag and counter carry over from one send
// to the next, so inserting or moving a send shifts the sequence numbers expected later.
TEST_F(ArtNet, PacketsOnTheWire)
{
	FTestSocket Peer;
	UArtNetBPLibrary::ConfigureArtNetUDPNetworking(TEXT("127.0.0.1"), Peer.Port, 0);
	ASSERT_TRUE(UArtNetBPLibrary::IsInitialized());

	// Only channel 1 set: still 530 bytes with Length 512; channel clamps.
	UArtNetBPLibrary::SetDmxChannel(-5, 0.5f, true);
	// 600 clamps to 512 and the -5 above to 1, so the two values land in the first and last
	// channel bytes.
	UArtNetBPLibrary::SetDmxChannel(600, 77.0f, false);
	// Subnet is the high half of the SubUni byte and universe the low half: 2 and 3 give 0x23.
	UArtNetBPLibrary::SetArtNetRouting(1, 2, 3);
	UArtNetBPLibrary::SendArtNetDMXPackage(true, true);
	EXPECT_EQ(Peer.Receive(), Expected(0, 0x23, 1, {{1, 128}, {512, 77}}));

	// Nothing changed: nothing sent; the same value again: still nothing; a new one: sent.
	UArtNetBPLibrary::SendArtNetDMXPackage(true, true);
	UArtNetBPLibrary::SetDmxChannel(1, 0.5f, true);
	UArtNetBPLibrary::SendArtNetDMXPackage(true, true);
	// The full wait is spent when nothing arrives, hence a shorter limit than the default 2
	// seconds.
	EXPECT_TRUE(Peer.Receive(200).empty());
	// Out-of-range routing does not simply saturate: 16 comes out as 15, but 255 as 0, which is
	// what clamping a signed byte gives (255 reads as -1). The packet is number 1, because the
	// suppressed sends did not advance the counter.
	UArtNetBPLibrary::SetArtNetRouting(255, 16, 255);
	UArtNetBPLibrary::SendArtNetDMXPackage(true, true);
	EXPECT_EQ(Peer.Receive(), Expected(1, 0xF0, 0, {{1, 128}, {512, 77}}));
	// The same rule with the halves swapped: subnet 200 becomes 0 and universe 20 becomes 15,
	// giving 0x0F, while net 100 is in range and stays.
	UArtNetBPLibrary::SetArtNetRouting(100, 200, 20);
	UArtNetBPLibrary::SetAllDmxChannels(1.0f, true);
	// Without sequencing the packet still carries the counter's current value, 2; the reset comes
	// after the send.
	UArtNetBPLibrary::SendArtNetDMXPackage(false, false);
	std::vector<std::pair<int, uint8>> All;
	for (int C = 1; C <= 512; ++C)
	{
		All.push_back({C, 255});
	}
	EXPECT_EQ(Peer.Receive(), Expected(2, 0x0F, 100, All));
	// The counter went back to 0 after that unsequenced send.
	UArtNetBPLibrary::SendArtNetDMXPackage(false, false);
	EXPECT_EQ(Peer.Receive()[12], 0);

	// A configuration resets channels and routing; the changed flag stays clear.
	UArtNetBPLibrary::ConfigureArtNetUDPNetworking(TEXT("127.0.0.1"), Peer.Port, 0);
	UArtNetBPLibrary::SendArtNetDMXPackage(true, true);
	EXPECT_TRUE(Peer.Receive(200).empty());
	// Sending regardless of the flag shows the cleared packet, numbered 0 because the suppressed
	// send before it left the counter alone.
	UArtNetBPLibrary::SendArtNetDMXPackage(true, false);
	EXPECT_EQ(Peer.Receive(), Expected(0, 0, 0, {}));
}

// In Art-Net a sequence of 0 tells the node that sequencing is off, so a running counter must step
// from 255 to 1. The 257 sends cover 0 to 255 and that one step.
TEST_F(ArtNet, SequenceWrapsToOne)
{
	FTestSocket Peer;
	UArtNetBPLibrary::ConfigureArtNetUDPNetworking(TEXT("127.0.0.1"), Peer.Port, 0);
	std::vector<int> Seen;
	for (int I = 0; I < 257; ++I)
	{
		UArtNetBPLibrary::SendArtNetDMXPackage(true, false);
		const std::vector<uint8> Packet = Peer.Receive();
		// Stops the test before byte 12 is read from a packet that did not arrive.
		ASSERT_EQ(Packet.size(), 530u) << I;
		Seen.push_back(Packet[12]);
	}
	for (int I = 0; I < 256; ++I)
	{
		EXPECT_EQ(Seen[I], I);
	}
	EXPECT_EQ(Seen[256], 1);
}

TEST_F(ArtNet, ABadDestinationSendsNothing)
{
	FTestSocket Peer;
	// Each breaks the rule of four fields 0-255 in its own way, such as a field too large, one
	// field too few or too many, or a host name.
	for (const TCHAR* Bad : {TEXT("300.1.1.1"), TEXT("1.2.3"), TEXT("1.2.3.4.5"), TEXT("localhost"), TEXT("")})
	{
		UArtNetBPLibrary::ConfigureArtNetUDPNetworking(Bad, Peer.Port, 0);
		UArtNetBPLibrary::SetDmxChannel(5, 200.0f, false);
		// Sent whether or not anything changed, so silence can only come from the destination. The
		// single wait after the loop covers all these sends.
		UArtNetBPLibrary::SendArtNetDMXPackage(false, false);
	}
	EXPECT_TRUE(Peer.Receive(300).empty());
	// Configured properly, the changed packet goes out.
	UArtNetBPLibrary::ConfigureArtNetUDPNetworking(TEXT("127.0.0.1"), Peer.Port, 0);
	// Set again because the configuration above zeroed the channels; the byte goes from 0 to 200
	// and raises the changed flag that the next send asks for.
	UArtNetBPLibrary::SetDmxChannel(5, 200.0f, false);
	UArtNetBPLibrary::SendArtNetDMXPackage(false, true);
	EXPECT_EQ(Peer.Receive(), Expected(0, 0, 0, {{5, 200}}));
}

TEST_F(ArtNet, DatagramChecksAndDecoding)
{
	// No socket: the datagram handling alone, with the filters set by a configuration on a free port.
	ArtNetReceiverInternal::SetLocalAddressSource([] { return TArray<uint32>{Ip("10.1.2.3")}; });
	UArtNetUDPReceiver::ConfigureArtNetReceiver(TEXT("any"), FreePort(), false);
	// Before any packet is accepted a read already gives a full set of 513 values and a fixed
	// default sender, so content need not handle an empty array.
	const FRead Initial = Read();
	EXPECT_EQ(Initial.Sequence, 0);
	EXPECT_EQ(Initial.Net, 0);
	ASSERT_EQ(Initial.Channels.Num(), 513);
	EXPECT_EQ(Initial.Channels[0], 0.0f);
	EXPECT_EQ(Initial.Sender, TEXT("192.168.0.1"));

	std::vector<uint8> Data(512);
	for (int I = 0; I < 512; ++I)
	{
		// The low byte of I * 7 + 1 (1, 8, ... 253, then 4) differs between neighbours and repeats
		// only after 256 channels, so data shifted by one channel cannot pass.
		Data[I] = static_cast<uint8>(I * 7 + 1);
	}
	// SubUni 0x5A must split into subnet 5 and universe 10.
	const std::vector<uint8> Good = ArtDmx(42, 0x5A, 0x7F, Data);
	ArtNetReceiverInternal::HandleDatagram(Good.data(), static_cast<int32>(Good.size()), Ip("10.0.0.6"));
	const FRead R = Read();
	EXPECT_EQ(R.Sequence, 42);
	EXPECT_EQ(R.Net, 127);
	EXPECT_EQ(R.Subnet, 5);
	EXPECT_EQ(R.Universe, 10);
	EXPECT_EQ(R.Sender, TEXT("10.0.0.6"));
	ASSERT_EQ(R.Channels.Num(), 513);
	for (int C = 1; C <= 512; ++C)
	{
		// Compared exactly, so the receiver has to multiply by the single-precision 1/255;
		// dividing by 255 can round differently in the last bit.
		ASSERT_EQ(R.Channels[C], static_cast<float>(Data[C - 1]) * (1.0f / 255.0f)) << C;
	}

	struct FCase
	{
		const char* Name;
		std::vector<uint8> Bytes;
		bool bAccepted;
	};
	std::vector<uint8> BadVersion = ArtDmx(1, 0, 0, {9});
	BadVersion[11] = 13;
	std::vector<uint8> BadOp = ArtDmx(1, 0, 0, {9});
	BadOp[9] = 0x52;
	std::vector<uint8> BadId = ArtDmx(1, 0, 0, {9});
	BadId[0] = 'a';
	std::vector<uint8> OddLength = ArtDmx(3, 0, 0, {9, 8});
	// The field now claims 5 channels while the datagram carries 2. It is still accepted, because
	// the datagram's own size decides how much is read.
	OddLength[16] = 0x00;
	OddLength[17] = 0x05;
	// 618 bytes in all, 88 more than a packet holds.
	std::vector<uint8> Long = ArtDmx(4, 0, 0, std::vector<uint8>(600, 200));
	const FCase Cases[] = {
		{"header only", ArtDmx(1, 0, 0, {}), false},
		{"protocol 13", BadVersion, false},
		{"another op", BadOp, false},
		{"misspelled id", BadId, false},
		{"one channel", ArtDmx(2, 0, 0, {9}), true},
		{"any length field", OddLength, true},
		{"longer than a packet", Long, true},
	};
	for (const FCase& Case : Cases)
	{
		// Puts a known packet back before each case: the sender then tells whether the case
		// replaced it, and its nonzero channels would show through if a short packet were not
		// zero-filled.
		ArtNetReceiverInternal::HandleDatagram(Good.data(), static_cast<int32>(Good.size()), Ip("10.0.0.6"));
		ArtNetReceiverInternal::HandleDatagram(Case.Bytes.data(), static_cast<int32>(Case.Bytes.size()), Ip("10.0.0.7"));
		const FRead After = Read();
		EXPECT_EQ(After.Sender == TEXT("10.0.0.7"), Case.bAccepted) << Case.Name;
		if (Case.bAccepted)
		{
			// Zero-filled after the datagram, cut at 530 bytes.
			const float Scale = 1.0f / 255.0f;
			// Byte 19 is channel 2. The one-channel case ends at byte 18 and expects 0; the
			// odd-length case has 8 there.
			const float Second = Case.Bytes.size() > 19 ? static_cast<float>(Case.Bytes[19]) * Scale : 0.0f;
			EXPECT_EQ(After.Channels[2], Second) << Case.Name;
			EXPECT_EQ(After.Channels[512], Case.Bytes.size() >= 530 ? 200.0f * Scale : 0.0f) << Case.Name;
		}
	}
}

TEST_F(ArtNet, SenderAndLocalFilters)
{
	ArtNetReceiverInternal::SetLocalAddressSource([] { return TArray<uint32>{Ip("10.1.2.3"), Ip("192.168.7.7")}; });
	struct FCase
	{
		const TCHAR* Valid;
		bool bLocal;
		const char* From;
		bool bAccepted;
	};
	const FCase Cases[] = {
		{TEXT("any"), false, "10.0.0.6", true},
		{TEXT("10.0.0.5"), false, "10.0.0.6", false},
		{TEXT("10.0.0.5"), false, "10.0.0.5", true},
		{TEXT("ANY"), false, "10.0.0.6", false},
		{TEXT(""), false, "10.0.0.6", false},
		{TEXT("any"), false, "10.1.2.3", false},
		{TEXT("any"), false, "192.168.7.7", false},
		{TEXT("any"), false, "127.0.0.1", false},
		{TEXT("any"), false, "127.0.1.1", false},
		{TEXT("any"), true, "10.1.2.3", true},
		{TEXT("any"), true, "127.0.0.1", true},
	};
	// A fresh receiver reports sequence 0, so the first case has to use 1 for a rejection to be
	// visible.
	uint8 Sequence = 0;
	for (const FCase& Case : Cases)
	{
		// Filters and local addresses are taken over at configuration, so each case configures
		// again.
		UArtNetUDPReceiver::ConfigureArtNetReceiver(Case.Valid, FreePort(), Case.bLocal);
		// Each case's packet carries its own sequence byte, so a rejected one shows as the old value.
		const std::vector<uint8> Packet = ArtDmx(++Sequence, 0, 0, {9});
		ArtNetReceiverInternal::HandleDatagram(Packet.data(), static_cast<int32>(Packet.size()), Ip(Case.From));
		EXPECT_EQ(Read().Sequence == Sequence, Case.bAccepted) << TCHAR_TO_UTF8(Case.Valid) << " " << Case.From;
	}
}

// The sender's source port is the port the receiver listens on, so two sockets share one port.
// Both orders must bind, and the datagrams must reach the receiver, not the sender's own socket.
TEST_F(ArtNet, LoopbackRoundTripInBothConfigurationOrders)
{
	// The counter runs on across configurations: the first round sends 0-4, the second 5-9.
	uint8 LastSequence = 4;
	for (const bool bReceiverFirst : {true, false})
	{
		const int Port = FreePort();
		if (bReceiverFirst)
		{
			UArtNetUDPReceiver::ConfigureArtNetReceiver(TEXT("any"), Port, true);
			UArtNetBPLibrary::ConfigureArtNetUDPNetworking(TEXT("127.0.0.1"), Port, Port);
		}
		else
		{
			UArtNetBPLibrary::ConfigureArtNetUDPNetworking(TEXT("127.0.0.1"), Port, Port);
			UArtNetUDPReceiver::ConfigureArtNetReceiver(TEXT("any"), Port, true);
		}
		for (int C = 1; C <= 512; ++C)
		{
			// Raw levels pass unchanged as whole numbers: channel 1 is 13, channel 20 is 260 % 256
			// = 4.
			UArtNetBPLibrary::SetDmxChannel(C, static_cast<float>((C * 13) % 256), false);
		}
		UArtNetBPLibrary::SetArtNetRouting(7, 3, 9);
		for (int I = 0; I < 5; ++I)
		{
			UArtNetBPLibrary::SendArtNetDMXPackage(true, false);
		}
		// Only the round's last packet is waited for. The second round needs 9, so the 4 left from
		// the first cannot satisfy it.
		ASSERT_TRUE(WaitForSequence(LastSequence)) << (bReceiverFirst ? "receiver first" : "sender first");
		LastSequence += 5;
		const FRead R = Read();
		EXPECT_EQ(R.Net, 7);
		EXPECT_EQ(R.Subnet, 3);
		EXPECT_EQ(R.Universe, 9);
		EXPECT_EQ(R.Sender, TEXT("127.0.0.1"));
		for (int C = 1; C <= 512; ++C)
		{
			ASSERT_EQ(R.Channels[C], static_cast<float>((C * 13) % 256) * (1.0f / 255.0f)) << C;
		}
	}
}

TEST_F(ArtNet, ReceivesFromAnotherProgramOnLoopback)
{
	const int Port = FreePort();
	// Local packets must be allowed here, since the peer sends from 127.0.0.1.
	UArtNetUDPReceiver::ConfigureArtNetReceiver(TEXT("any"), Port, true);
	FTestSocket Peer;
	// A 21-byte datagram: channels 1 to 3 come from it, and channel 4 onward must read as 0.
	Peer.SendTo(Port, ArtDmx(77, 0x12, 3, {255, 0, 51}));
	ASSERT_TRUE(WaitForSequence(77));
	const FRead R = Read();
	EXPECT_EQ(R.Channels[1], 1.0f);
	EXPECT_EQ(R.Channels[2], 0.0f);
	EXPECT_EQ(R.Channels[3], 51.0f * (1.0f / 255.0f));
	EXPECT_EQ(R.Channels[4], 0.0f);
}
