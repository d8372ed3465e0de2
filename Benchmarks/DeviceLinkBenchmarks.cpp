// The device links against plain sockets measured in the same run, on loopback only.
//
// ArtNetIn/<rate>: ArtDmx datagrams paced at the rate for one second, sent alternately to our
//   receiver and to a plain recvfrom loop; counters: what each accepted of what was sent,
//   the 99th percentile of ReadArtNetData meanwhile (ns), and the resident memory growth.
// ArtNetOut: one SendArtNetDMXPackage against one raw sendto of 530 bytes (ratio).
// Console: 1 KiB objects sent and echoed back through the console link against a plain
//   blocking AF_UNIX client on the same echo peer (ratio of messages per second), and the
//   game thread's CPU per message.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "ArtNetBPLibrary.h"
#include "ArtNetPacket.h"
#include "ArtNetUDPReceiver.h"
#include "Async/Async.h"
#include "KelvorCommSubsystem.h"
#include "Modules/ModuleManager.h"
#include "UObject/UObjectGlobals.h"

// Two network links are driven on loopback beside plain socket code, so that both sides meet the
// same load in the same run. In the Art-Net receiving benchmark one paced loop feeds both
// receivers at once; the sending and console benchmarks time our side first and the plain side
// next within each iteration. Times add up across iterations and become ratios after the loop. The
// listener class turns the console link's events into a flag and a count, which the console
// benchmark waits on while it drains the game thread queue.
class UBenchListener : public UObject
{
	KESTO_DECLARE_CLASS(UBenchListener, UObject)

public:
	void Connected() { bConnected = true; }
	void Json(const FString&) { ++Received; }
	bool bConnected = false;
	// Console compares this with its loop index, so a new listener must start at zero. Like the
	// flag above it is not atomic, so it has to change on the thread that reads it.
	int64_t Received = 0;
};

namespace
{
	using Clock = std::chrono::steady_clock;

	// The port stays zero in the address, so the kernel picks a free one, and getsockname reads it
	// back. The caller owns the descriptor.
	int UdpSocket(uint16_t& OutPort)
	{
		const int Fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		::bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
		socklen_t Length = sizeof(Address);
		::getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Length);
		OutPort = ntohs(Address.sin_port);
		// A request for 4 MiB, which the kernel may cap, so that bursts queue up rather than being
		// dropped.
		const int Buffer = 4 * 1024 * 1024;
		::setsockopt(Fd, SOL_SOCKET, SO_RCVBUF, &Buffer, sizeof(Buffer));
		return Fd;
	}

	void SendTo(int Fd, uint16_t Port, const std::vector<uint8_t>& Bytes)
	{
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		Address.sin_port = htons(Port);
		::sendto(Fd, Bytes.data(), Bytes.size(), 0, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
	}

	std::vector<uint8_t> ArtDmx(uint8_t Sequence)
	{
		std::vector<uint8_t> P(ArtNetPacket::Size, 7);
		std::memcpy(P.data(), ArtNetPacket::Id, sizeof(ArtNetPacket::Id));
		P[12] = Sequence;
		// The length of the channel data, high byte first: 0x02 0x00 is 512. Bytes not overwritten
		// here keep the fill value 7.
		P[16] = 0x02;
		P[17] = 0x00;
		return P;
	}

	long ResidentKiB()
	{
		rusage Usage{};
		::getrusage(RUSAGE_SELF, &Usage);
		// This is the peak so far, not the current size, so the difference of two readings shows
		// how far the peak rose and is never negative.
		return Usage.ru_maxrss;
	}

	// Counts the calling thread alone: time spent asleep, or in the echo and other threads, stays
	// out.
	double ThreadCpuSeconds()
	{
		timespec Time{};
		::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Time);
		return static_cast<double>(Time.tv_sec) + static_cast<double>(Time.tv_nsec) * 1e-9;
	}

	void ArtNetIn(benchmark::State& State)
	{
		FModuleManager::Get().LoadModule(TEXT("ArtNet"));
		const int Rate = static_cast<int>(State.range(0));
		uint16_t OursPort = 0;
		{
			// The probe only finds a free port number. It is closed again so that our receiver can
			// bind that port itself.
			const int Probe = UdpSocket(OursPort);
			::close(Probe);
		}
		UArtNetUDPReceiver::ConfigureArtNetReceiver(TEXT("any"), OursPort, true);
		uint16_t PlainPort = 0;
		const int Plain = UdpSocket(PlainPort);
		uint16_t SenderPort = 0;
		const int Sender = UdpSocket(SenderPort);
		const std::vector<uint8_t> Packet = ArtDmx(1);
		const long MemoryBefore = ResidentKiB();
		for (auto _ : State)
		{
			// The count runs on across rates, so each run subtracts its own starting value.
			const uint64 AcceptedBefore = ArtNetReceiverInternal::GetAcceptedCount();
			std::atomic<bool> bDone{false};
			std::atomic<int64_t> PlainReceived{0};
			std::thread PlainLoop([&] {
				std::vector<uint8_t> Buffer(65536);
				while (!bDone)
				{
					pollfd Poll{Plain, POLLIN, 0};
					// The 50 ms timeout lets the loop notice bDone when no more datagrams come.
					// Once woken, it empties the socket without blocking.
					if (::poll(&Poll, 1, 50) == 1)
					{
						while (::recv(Plain, Buffer.data(), Buffer.size(), MSG_DONTWAIT) > 0)
						{
							++PlainReceived;
						}
					}
				}
			});
			// Paced sending for one second, in small bursts.
			int64_t Sent = 0;
			const auto Start = Clock::now();
			std::vector<int64_t> ReadNs;
			while (Clock::now() - Start < std::chrono::seconds(1))
			{
				const double Elapsed = std::chrono::duration<double>(Clock::now() - Start).count();
				// Pacing follows the clock, not the number of passes, so a late wake-up is made
				// good by a larger burst. At a rate of 10000, 12.3 ms after the start 123 packets
				// are due; with 120 sent, 3 go out now.
				const int64_t Due = static_cast<int64_t>(Elapsed * Rate);
				for (; Sent < Due; ++Sent)
				{
					SendTo(Sender, OursPort, Packet);
					SendTo(Sender, PlainPort, Packet);
				}
				const auto ReadStart = Clock::now();
				uint8 Sequence, Net, Subnet, Universe;
				TArray<float> Channels;
				FString SenderIp;
				UArtNetUDPReceiver::ReadArtNetData(Sequence, Net, Subnet, Universe, Channels, SenderIp);
				ReadNs.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - ReadStart).count());
				std::this_thread::sleep_for(std::chrono::microseconds(200));
			}
			// Gives both receivers time to work off what is still queued before the counts are
			// read.
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
			bDone = true;
			PlainLoop.join();
			std::sort(ReadNs.begin(), ReadNs.end());
			State.counters["sent"] = static_cast<double>(Sent);
			State.counters["ours_accepted_per_sent"] =
				static_cast<double>(ArtNetReceiverInternal::GetAcceptedCount() - AcceptedBefore) / static_cast<double>(Sent);
			State.counters["plain_received_per_sent"] = static_cast<double>(PlainReceived.load()) / static_cast<double>(Sent);
			// With 4000 samples this takes index 3960 of the sorted times. The index stays below
			// the size for any list that is not empty.
			State.counters["read_p99_ns"] = ReadNs.empty() ? 0.0 : static_cast<double>(ReadNs[ReadNs.size() * 99 / 100]);
		}
		State.counters["memory_growth_KiB"] = static_cast<double>(ResidentKiB() - MemoryBefore);
		::close(Plain);
		::close(Sender);
	}
	BENCHMARK(ArtNetIn)->Arg(1000)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

	void ArtNetOut(benchmark::State& State)
	{
		FModuleManager::Get().LoadModule(TEXT("ArtNet"));
		uint16_t SinkPort = 0;
		const int Sink = UdpSocket(SinkPort);
		UArtNetBPLibrary::ConfigureArtNetUDPNetworking(TEXT("127.0.0.1"), SinkPort, 0);
		uint16_t RawPort = 0;
		const int Raw = UdpSocket(RawPort);
		const std::vector<uint8_t> Packet = ArtDmx(0);
		std::vector<uint8_t> Drain(65536);
		double Ours = 0.0;
		double Plain = 0.0;
		for (auto _ : State)
		{
			constexpr int Sends = 2000;
			auto Start = Clock::now();
			for (int I = 0; I < Sends; ++I)
			{
				UArtNetBPLibrary::SendArtNetDMXPackage(false, false);
			}
			Ours += std::chrono::duration<double>(Clock::now() - Start).count();
			// Emptying the sink lies outside both timed parts, and leaves the next batch an empty
			// queue to send into.
			while (::recv(Sink, Drain.data(), Drain.size(), MSG_DONTWAIT) > 0)
			{
			}
			Start = Clock::now();
			for (int I = 0; I < Sends; ++I)
			{
				SendTo(Raw, SinkPort, Packet);
			}
			Plain += std::chrono::duration<double>(Clock::now() - Start).count();
			while (::recv(Sink, Drain.data(), Drain.size(), MSG_DONTWAIT) > 0)
			{
			}
		}
		State.counters["ours_vs_sendto"] = Ours / Plain;
		::close(Sink);
		::close(Raw);
	}
	BENCHMARK(ArtNetOut)->Unit(benchmark::kMillisecond);

	// An echo peer on an abstract socket: every byte back, one thread per connection.
	class FEchoPeer
	{
	public:
		FEchoPeer()
		{
			Name = "kesto-bench-echo-" + std::to_string(::getpid());
			Listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
			sockaddr_un Address{};
			Address.sun_family = AF_UNIX;
			// The first byte of the path stays zero, which marks a Linux abstract name, so no file
			// is left behind. The length given to bind must end exactly at the name, since further
			// zeros would count as part of it.
			std::memcpy(Address.sun_path + 1, Name.data(), Name.size());
			::bind(Listen, reinterpret_cast<sockaddr*>(&Address), static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + Name.size()));
			::listen(Listen, 8);
			Acceptor = std::thread([this] {
				while (true)
				{
					const int Fd = ::accept4(Listen, nullptr, nullptr, SOCK_CLOEXEC);
					// The way out of the loop: the destructor shuts the listening socket down,
					// which makes the waiting accept4 fail.
					if (Fd < 0)
					{
						return;
					}
					Echoes.emplace_back([Fd] {
						char Buffer[65536];
						ssize_t Got;
						while ((Got = ::recv(Fd, Buffer, sizeof(Buffer), 0)) > 0)
						{
							::send(Fd, Buffer, static_cast<size_t>(Got), MSG_NOSIGNAL);
						}
						::close(Fd);
					});
				}
			});
		}
		// The acceptor is joined first because it appends to Echoes. Each echo thread ends only
		// when its client's connection closes or fails, so clients must be gone before the peer is
		// destroyed, or the join waits on them.
		~FEchoPeer()
		{
			::shutdown(Listen, SHUT_RDWR);
			::close(Listen);
			Acceptor.join();
			for (std::thread& Echo : Echoes)
			{
				Echo.join();
			}
		}
		int ConnectPlain() const
		{
			const int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
			sockaddr_un Address{};
			Address.sun_family = AF_UNIX;
			std::memcpy(Address.sun_path + 1, Name.data(), Name.size());
			::connect(Fd, reinterpret_cast<sockaddr*>(&Address), static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + Name.size()));
			return Fd;
		}
		std::string Name;
		int Listen = -1;
		std::thread Acceptor;
		std::vector<std::thread> Echoes;
	};

	void Console(benchmark::State& State)
	{
		FEchoPeer Peer;
		const std::string Body(1000, 'x');
		const std::string Text = "{\"data\":\"" + Body + "\"}";
		const FString Json = FString::FromUTF8(Text);
		constexpr int Messages = 2000;
		double Ours = 0.0;
		double Plain = 0.0;
		double GameThreadCpu = 0.0;
		for (auto _ : State)
		{
			UKelvorCommSubsystem* Link = NewObject<UKelvorCommSubsystem>();
			UBenchListener* Listener = NewObject<UBenchListener>();
			Link->OnConnected.AddDynamic(Listener, &UBenchListener::Connected);
			Link->OnJsonReceived.AddDynamic(Listener, &UBenchListener::Json);
			Link->Connect(FString::FromUTF8(Peer.Name));
			// Connecting is finished before the clock starts, so the handshake is not part of the
			// time.
			FGameThreadQueue::DrainUntil([&] { return Listener->bConnected; }, 10.0);
			// One message in flight at a time: the round trip as content sees it.
			const double CpuBefore = ThreadCpuSeconds();
			auto Start = Clock::now();
			for (int I = 0; I < Messages; ++I)
			{
				Link->SendJson(Json);
				// After message 0 the count must reach 1 before message 1 is sent.
				FGameThreadQueue::DrainUntil([&] { return Listener->Received > I; }, 10.0);
			}
			Ours += std::chrono::duration<double>(Clock::now() - Start).count();
			GameThreadCpu += ThreadCpuSeconds() - CpuBefore;
			Link->Deinitialize();
			Link->MarkAsGarbage();
			Listener->MarkAsGarbage();
			CollectGarbage();

			const int Fd = Peer.ConnectPlain();
			const std::string Line = Text + "\n";
			std::vector<char> Buffer(Line.size());
			Start = Clock::now();
			for (int I = 0; I < Messages; ++I)
			{
				::send(Fd, Line.data(), Line.size(), MSG_NOSIGNAL);
				size_t Got = 0;
				// A stream may hand back the echo in pieces, so reading goes on until the whole
				// line of 1012 bytes is there: 1011 of JSON and the newline.
				while (Got < Line.size())
				{
					const ssize_t N = ::recv(Fd, Buffer.data() + Got, Line.size() - Got, 0);
					if (N <= 0)
					{
						break;
					}
					Got += static_cast<size_t>(N);
				}
			}
			Plain += std::chrono::duration<double>(Clock::now() - Start).count();
			::close(Fd);
		}
		const double Iterations = static_cast<double>(State.iterations());
		State.counters["ours_messages_per_s"] = Messages * Iterations / Ours;
		State.counters["plain_messages_per_s"] = Messages * Iterations / Plain;
		// The message counts cancel out, leaving the times turned over: 0.2 s for ours against 0.1
		// s plain gives 0.5, half the plain rate.
		State.counters["ours_vs_plain_rate"] = Plain / Ours;
		// Over 3 iterations of 2000 messages, 0.06 s of CPU time comes to 10 microseconds each.
		State.counters["game_thread_cpu_us_per_message"] = GameThreadCpu / (Messages * Iterations) * 1e6;
	}
	BENCHMARK(Console)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

KESTO_IMPLEMENT_CLASS(UBenchListener, "/Script/DeviceLinkBenchmarks", CLASS_None)
{
	B.Function<&UBenchListener::Connected>("Connected", FUNC_None, {});
	B.Function<&UBenchListener::Json>("Json", FUNC_None, {"Json"});
}
