// Socket throughput against command-line tools on the same loopback server in the same run:
// 256 MiB over TLS from `openssl s_server -WWW` through a TcpSocket ticked back to back, as a
// ratio to `openssl s_client -quiet -ign_eof` (goal >= 0.8), and the rate at a paced 60 Hz
// tick; plain TCP likewise from a socat file server against a socat client. UDP: 512-byte
// datagrams at fixed rates, delivered/sent beside a plain recvfrom loop, the game thread's
// cost per datagram, and the receiver's CPU use while idle.
#include "Async/Async.h"
#include "Ssl.h"
#include "SslTestPki.h"
#include "TcpSocket.h"
#include "Tickable.h"
#include "UObject/UObjectGlobals.h"
#include "UdpSocket.h"

#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program. Spawn passes it on so that the shell and the tools
// it starts inherit this process's environment, PATH included.
extern char** environ;

// Counts what a socket delivers.
class UBenchSink : public UObject
{
	KESTO_DECLARE_CLASS(UBenchSink, UObject)

public:
	void OnTcp(const TArray<uint8>& Data) { Bytes += Data.Num(); }
	void OnUdp(const FString&, int32, const TArray<uint8>&) { ++Datagrams; }
	// Bound to both the close and the connection error, so one flag ends a waiting loop whichever
	// comes.
	void OnEnd() { bEnded = true; }
	void OnUpgraded() { bUpgraded = true; }
	// Sets the same flag as a close, so the wait for the upgrade ends on failure too; bUpgraded
	// then tells the two outcomes apart.
	void OnUpgradeFailed(const FString&) { bEnded = true; }
	// Plain fields, not atomics: the loops below read them between calls to Frame, which relies on
	// the handlers running on that same thread.
	int64 Bytes = 0;
	int64 Datagrams = 0;
	bool bEnded = false;
	bool bUpgraded = false;
};

KESTO_IMPLEMENT_CLASS(UBenchSink, "/Script/SocketBenchmark", CLASS_None)
{
	// Every handler that AddDynamic binds below is registered here, its parameter names in the
	// order of its signature.
	const EFunctionFlags F = EFunctionFlags(FUNC_Native | FUNC_Public);
	B.Function<&UBenchSink::OnTcp>("OnTcp", F, {"Data"});
	B.Function<&UBenchSink::OnUdp>("OnUdp", F, {"Host", "Port", "Data"});
	B.Function<&UBenchSink::OnEnd>("OnEnd", F, {});
	B.Function<&UBenchSink::OnUpgraded>("OnUpgraded", F, {});
	B.Function<&UBenchSink::OnUpgradeFailed>("OnUpgradeFailed", F, {"Error"});
}

namespace
{
	using namespace BenchmarkSupport;

	constexpr int64 FileSize = int64(256) << 20;
	// The paced fetch stops early because its rate hangs on the tick: at 64 KiB a tick, 32 MiB
	// takes 512 ticks or about 8.5 s, where the whole file would take 68 s.
	constexpr int64 PacedBytes = int64(32) << 20;
	// s_server -WWW's answer before the file; it then waits for a close_notify (the socket sends
	// none), so a fetch ends at the last byte rather than at the close.
	constexpr int64 HttpHeaderBytes = 45;

	// Binding to port 0 makes the kernel choose a free port, and getsockname reads the choice
	// back. The probe socket is closed before returning so that a server can bind the number.
	int FreePort()
	{
		const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Addr{};
		Addr.sin_family = AF_INET;
		Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		::bind(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof(Addr));
		socklen_t Length = sizeof(Addr);
		::getsockname(Fd, reinterpret_cast<sockaddr*>(&Addr), &Length);
		::close(Fd);
		return ntohs(Addr.sin_port);
	}

	// Returns the pid of the shell. The server commands start with exec, or reach it after a cd,
	// so the server replaces the shell and this pid is the one to kill.
	pid_t Spawn(const std::string& Command)
	{
		const char* Argv[] = {"sh", "-c", Command.c_str(), nullptr};
		pid_t Pid = -1;
		if (posix_spawnp(&Pid, "sh", nullptr, nullptr, const_cast<char**>(Argv), environ) != 0)
		{
			std::abort();
		}
		// Gives the server time to open its listening port before the first fetch connects.
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
		return Pid;
	}

	// Members are built before the constructor body, which needs the directory, keys and ports for
	// its commands. They are destroyed after the destructor body, so the files outlast the servers
	// that read them.
	struct FServers
	{
		FScratchDir Scratch{"socketbench"};
		FSslTestPki Pki;
		int TlsPort = FreePort();
		int PlainPort = FreePort();
		pid_t TlsServer = -1;
		pid_t PlainServer = -1;

		FServers()
		{
			WritePseudoRandomFile(Scratch.Path / "big.bin", FileSize, 3);
			const std::string Dir = Scratch.Path.string();
			// s_server -WWW looks files up relative to its working directory, hence the cd; the
			// request then names just /big.bin.
			TlsServer = Spawn("cd '" + Dir + "' && exec openssl s_server -quiet -WWW -accept 127.0.0.1:" + std::to_string(TlsPort) + " -cert "
				+ Pki.Cert("server") + " -key " + Pki.Key("server") + " >/dev/null 2>&1");
			// With fork, socat keeps listening and serves each connection from a child, so one
			// server answers every fetch. -U copies from the file to the connection only.
			PlainServer = Spawn("exec socat -U TCP-LISTEN:" + std::to_string(PlainPort) + ",bind=127.0.0.1,reuseaddr,fork OPEN:'" + Dir
				+ "/big.bin',rdonly 2>/dev/null");
			FSslModule::Get().GetCertificateManager().SetTrustedRootsFromFile(FString::FromUTF8(Pki.CaFile()));
		}
		~FServers()
		{
			for (pid_t Pid : {TlsServer, PlainServer})
			{
				::kill(Pid, SIGKILL);
				::waitpid(Pid, nullptr, 0);
			}
		}
	};

	FServers& Servers()
	{
		// Built on the first call and shared by both TCP benchmarks, so a run of the UDP ones
		// alone writes no big file and starts no server.
		static FServers S;
		return S;
	}

	// One frame; DeltaTime is the real time since the last one, as in a paced loop.
	void Frame()
	{
		// Shared by all callers: the very first frame gets a delta near zero, and the first frame
		// of a later fetch covers the whole pause since the last one.
		static auto Last = std::chrono::steady_clock::now();
		const auto Now = std::chrono::steady_clock::now();
		FGameThreadQueue::Drain();
		FTickableGameObject::TickObjects(nullptr, std::chrono::duration<float>(Now - Last).count());
		Last = Now;
	}

	// Bytes received by a TcpSocket until the server closes (or Limit), ticking back to back
	// or at 60 Hz. Seconds from the request to the last byte.
	double TcpSocketFetch(int Port, bool bTls, bool bPaced, int64 Limit, int64& OutBytes)
	{
		UTcpSocket* Socket = UTcpSocket::CreateTcpSocket(ETcpSocketProtocol::IPv4);
		UBenchSink* Sink = NewObject<UBenchSink>();
		// Handlers are bound before Connect so that no early event is lost.
		Socket->OnMessage.AddDynamic(Sink, &UBenchSink::OnTcp);
		Socket->OnClosed.AddDynamic(Sink, &UBenchSink::OnEnd);
		Socket->OnConnectionError.AddDynamic(Sink, &UBenchSink::OnEnd);
		Socket->OnUpgradeSuccess.AddDynamic(Sink, &UBenchSink::OnUpgraded);
		Socket->OnUpgradeFailed.AddDynamic(Sink, &UBenchSink::OnUpgradeFailed);
		Socket->Connect(TEXT("127.0.0.1"), Port);
		// A failed connection also ends this loop. A plain fetch then returns with too few bytes,
		// which CompareFetch turns into an abort.
		while (!Socket->IsConnected() && !Sink->bEnded)
		{
			Frame();
		}
		if (bTls)
		{
			// Starts as Failed, so only an explicit Success lets the fetch go on.
			EGeneralSuccessFailBranchingPath Branch = EGeneralSuccessFailBranchingPath::Failed;
			Socket->Blueprints_UpgradeToSsl(Branch);
			if (Branch != EGeneralSuccessFailBranchingPath::Success)
			{
				std::fprintf(stderr, "upgrade refused: state %d\n", int(Socket->GetConnectionState()));
				std::abort();
			}
			while (!Sink->bUpgraded && !Sink->bEnded)
			{
				Frame();
			}
			if (!Sink->bUpgraded)
			{
				std::abort();
			}
			Socket->Send(TEXT("GET /big.bin HTTP/1.0\r\n\r\n"), true);
		}
		// The clock starts after connecting and upgrading, so neither is part of the returned
		// time.
		const auto Start = std::chrono::steady_clock::now();
		auto Next = Start;
		// Limit is checked between frames, so the last frame may overshoot it; OutBytes reports
		// what really came.
		while (!Sink->bEnded && Sink->Bytes < Limit)
		{
			Frame();
			if (bPaced)
			{
				// The deadline moves by a fixed step, not from the current time, so a late frame
				// is made up for and the average stays at 60 Hz.
				Next += std::chrono::microseconds(16667);
				std::this_thread::sleep_until(Next);
			}
		}
		const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		OutBytes = Sink->Bytes;
		Socket->CloseConnection();
		Socket->MarkAsGarbage();
		Sink->MarkAsGarbage();
		CollectGarbage();
		return Seconds;
	}

	// Our fetch against the reference command on the same server, then our rate at 60 Hz.
	void CompareFetch(benchmark::State& State, int Port, bool bTls, int64 Limit, const std::string& Reference, const char* RatioName)
	{
		double Ours = 0, Theirs = 0, Paced = 0;
		int64 Bytes = 0, PacedGot = 0;
		for (auto _ : State)
		{
			const double Mine = TcpSocketFetch(Port, bTls, false, Limit, Bytes);
			// A fetch cut short would look fast, so it stops the run instead of entering the
			// average.
			if (Bytes < FileSize)
			{
				std::abort();
			}
			Ours += Mine;
			Theirs += SecondsOf([&] { RunOrAbort(Reference); });
			Paced += TcpSocketFetch(Port, bTls, true, PacedBytes, PacedGot);
			State.SetIterationTime(Mine);
		}
		const double N = double(State.iterations());
		State.counters["MiBps"] = double(FileSize) / (1 << 20) / (Ours / N);
		// Above 1 means our fetch was faster: 1.0 s for ours and 0.9 s for the reference give 0.9,
		// which meets the goal of 0.8.
		State.counters[RatioName] = Theirs / Ours;
		State.counters["MiBps_at_60Hz"] = double(PacedGot) / (1 << 20) / (Paced / N);
	}

	void BM_TlsTcpSocketVsSClient(benchmark::State& State)
	{
		FServers& S = Servers();
		CompareFetch(State, S.TlsPort, true, FileSize + HttpHeaderBytes,
			"printf 'GET /big.bin HTTP/1.0\\r\\n\\r\\n' | openssl s_client -quiet -ign_eof -connect 127.0.0.1:" + std::to_string(S.TlsPort)
				+ " 2>/dev/null > /dev/null",
			"ratio_vs_s_client");
	}
	BENCHMARK(BM_TlsTcpSocketVsSClient)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

	void BM_PlainTcpSocketVsSocat(benchmark::State& State)
	{
		FServers& S = Servers();
		// The plain server sends no header and closes after the file, so the fetch runs until the
		// close and needs no limit.
		CompareFetch(State, S.PlainPort, false, INT64_MAX, "socat -u TCP:127.0.0.1:" + std::to_string(S.PlainPort) + " OPEN:/dev/null,wronly",
			"ratio_vs_socat");
	}
	BENCHMARK(BM_PlainTcpSocketVsSocat)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

	// The caller owns the returned descriptor. It is already bound, so the kernel queues datagrams
	// even before a reader starts.
	int BindUdp(int& OutPort)
	{
		const int Fd = ::socket(AF_INET, SOCK_DGRAM, 0);
		sockaddr_in Addr{};
		Addr.sin_family = AF_INET;
		Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		::bind(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof(Addr));
		socklen_t Length = sizeof(Addr);
		::getsockname(Fd, reinterpret_cast<sockaddr*>(&Addr), &Length);
		OutPort = ntohs(Addr.sin_port);
		return Fd;
	}

	// Sends Count datagrams of 512 bytes at Rate per second, in 1 ms batches.
	void Blast(int Port, int Rate, int Count)
	{
		int Ignored = 0;
		const int Fd = BindUdp(Ignored);
		sockaddr_in To{};
		To.sin_family = AF_INET;
		To.sin_port = htons(static_cast<uint16_t>(Port));
		To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		char Payload[512] = {};
		const auto Start = std::chrono::steady_clock::now();
		for (int Sent = 0; Sent < Count;)
		{
			// The number due comes from the time elapsed, so an overlong sleep is made up: at
			// 50,000 per second, 2 ms after the start 100 are due, and if 40 are out the next
			// batch is 60. The Count test keeps the total exact.
			const int Due = static_cast<int>(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count() * Rate);
			for (; Sent < Due && Sent < Count; ++Sent)
			{
				::sendto(Fd, Payload, sizeof(Payload), 0, reinterpret_cast<sockaddr*>(&To), sizeof(To));
			}
			std::this_thread::sleep_for(std::chrono::microseconds(500));
		}
		::close(Fd);
	}

	void BM_UdpSocketAtRate(benchmark::State& State)
	{
		const int Rate = static_cast<int>(State.range(0));
		const int Count = Rate;  // one second
		double PlainRatio = 0, OurRatio = 0, DrainSeconds = 0;
		for (auto _ : State)
		{
			// Baseline: a thread that does nothing but recvfrom.
			int PlainPort = 0;
			const int Plain = BindUdp(PlainPort);
			// After 0.2 s of silence recv fails and the reader's loop ends; without the timeout
			// the join below would wait forever.
			const timeval Timeout{0, 200000};
			::setsockopt(Plain, SOL_SOCKET, SO_RCVTIMEO, &Timeout, sizeof(Timeout));
			std::atomic<int> PlainGot{0};
			std::thread Reader([&] {
				char Buffer[2048];
				while (::recv(Plain, Buffer, sizeof(Buffer), 0) > 0)
				{
					++PlainGot;
				}
			});
			Blast(PlainPort, Rate, Count);
			Reader.join();
			::close(Plain);

			UUdpSocket* Socket = UUdpSocket::CreateUdpSocket();
			UBenchSink* Sink = NewObject<UBenchSink>();
			Socket->OnMessage.AddDynamic(Sink, &UBenchSink::OnUdp);
			const int Port = FreePort();
			EGeneralSuccessFailBranchingPath Branch;
			Socket->Blueprints_SetListeningPort(Port, Branch);
			std::thread Sender([&] { Blast(Port, Rate, Count); });
			// One second of sending plus 0.3 s for the last datagrams to come through.
			const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(1300);
			auto Next = std::chrono::steady_clock::now();
			while (std::chrono::steady_clock::now() < End)
			{
				// Only the frame's work is timed, not the sleep that paces it.
				DrainSeconds += SecondsOf([] { Frame(); });
				Next += std::chrono::microseconds(16667);
				std::this_thread::sleep_until(Next);
			}
			Sender.join();
			// One last frame collects what arrived after the loop's final one.
			DrainSeconds += SecondsOf([] { Frame(); });
			PlainRatio += double(PlainGot.load()) / Count;
			OurRatio += double(Sink->Datagrams) / Count;
			State.counters["dropped"] = double(Socket->GetDroppedDatagrams());
			Socket->MarkAsGarbage();
			Sink->MarkAsGarbage();
			CollectGarbage();
		}
		const double N = double(State.iterations());
		State.counters["delivered_per_sent"] = OurRatio / N;
		State.counters["recvfrom_delivered_per_sent"] = PlainRatio / N;
		// Frame time per iteration over datagrams delivered per iteration: 0.1 s for 50,000
		// delivered gives 2 us. Frames that found nothing count as well.
		State.counters["game_thread_us_per_datagram"] = DrainSeconds / N / (OurRatio / N * Count) * 1e6;
	}
	BENCHMARK(BM_UdpSocketAtRate)->Arg(10000)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

	void BM_UdpSocketIdleCpu(benchmark::State& State)
	{
		for (auto _ : State)
		{
			UUdpSocket* Socket = UUdpSocket::CreateUdpSocket();
			// Linux keeps 15 characters of a thread name, which is the length of both names here.
			// CPU time adds up over a thread's life, so the reading before the sleep is
			// subtracted.
			const double Before = NamedThreadCpuSeconds("UDP_RECEIVER_TH") + NamedThreadCpuSeconds("UDP_SENDER_THRE");
			std::this_thread::sleep_for(std::chrono::seconds(10));
			State.counters["receiver_and_sender_cpu_ms_per_10s"] =
				(NamedThreadCpuSeconds("UDP_RECEIVER_TH") + NamedThreadCpuSeconds("UDP_SENDER_THRE") - Before) * 1000.0;
			Socket->MarkAsGarbage();
			CollectGarbage();
		}
	}
	BENCHMARK(BM_UdpSocketIdleCpu)->Iterations(1)->Unit(benchmark::kSecond);
}
