// A large download from a loopback HTTP server through DownloadPak (streamed into a
// temporary file and renamed into place) against `curl -o` from the same server, as a
// ratio of throughputs measured in the same run. CPU seconds per second of download, for
// the game thread that waits, the HTTP worker and the curl process, show that nothing
// spins while waiting (a spinning thread would use a whole second per second).
#include "AsyncPakDownloader.h"
#include "Async/Async.h"
#include "HttpTestServer.h"
#include "UObject/UObjectGlobals.h"

#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace
{
	using namespace BenchmarkSupport;

	constexpr size_t DownloadSize = 256u << 20;

	std::filesystem::path MemoryFileSystem()
	{
		std::error_code Error;
		if (!std::filesystem::is_directory("/dev/shm", Error))
		{
			std::fprintf(stderr, "HttpBenchmark: needs /dev/shm (a memory file system)\n");
			std::abort();
		}
		return "/dev/shm";
	}

	struct FFixture
	{
		// On a memory file system: on a disk the ratio follows the disk's write-back, not the code.
		FScratchDir Scratch{"httpbench", MemoryFileSystem()};
		std::filesystem::path Dir = Scratch.Path;
		std::filesystem::path Source = Dir / "Served.pak";
		FHttpTestServer Server;

		FFixture()
		{
			WritePseudoRandomFile(Source, DownloadSize, 7);
			FHttpTestServer::FAnswer Answer;
			Answer.FilePath = Source.string();
			Server.SetAnswer("/Served.pak", Answer);
			if (!Server.Start())
			{
				std::abort();
			}
		}

		~FFixture() { Server.Stop(); }
	};

	FFixture& Fixture()
	{
		static FFixture F;
		return F;
	}

	double CurrentThreadCpuSeconds()
	{
		timespec Now{};
		::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
		return static_cast<double>(Now.tv_sec) + static_cast<double>(Now.tv_nsec) / 1e9;
	}

	double ChildrenCpuSeconds()
	{
		rusage Usage{};
		::getrusage(RUSAGE_CHILDREN, &Usage);
		return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec)
			+ static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
	}

	void BM_DownloadPakVsCurl(benchmark::State& State)
	{
		FFixture& F = Fixture();
		const std::string Url = F.Server.Url("/Served.pak");
		const std::filesystem::path Ours = F.Dir / "Ours.pak";
		const std::filesystem::path Theirs = F.Dir / "Curl.pak";
		const std::string Curl = "curl -s -f -o '" + Theirs.string() + "' '" + Url + "'";

		auto Download = [&]
		{
			UAsyncPakDownloader* Downloader = UAsyncPakDownloader::DownloadPak(FString::FromUTF8(Url), FString::FromUTF8(Ours.string()));
			// The downloader leaves the root set when its request has completed.
			if (!FGameThreadQueue::DrainUntil([Downloader] { return !Downloader->IsRooted(); }, 120.0)
				|| std::filesystem::file_size(Ours) != DownloadSize)
			{
				std::abort();
			}
			Downloader->MarkAsGarbage();
			CollectGarbage();
		};
		auto CurlDownload = [&]
		{
			RunOrAbort(Curl);
			if (std::filesystem::file_size(Theirs) != DownloadSize)
			{
				std::abort();
			}
		};
		// Warm the page cache and both paths once, outside the measurement.
		Download();
		CurlDownload();

		double OurSeconds = 0, CurlSeconds = 0, GameCpu = 0, WorkerCpu = 0, CurlCpu = 0;
		for (auto _ : State)
		{
			// Freeing the last run's pages is the file system's work, not the download's:
			// both files go before the clocks start.
			std::filesystem::remove(Ours);
			std::filesystem::remove(Theirs);
			const double GameBefore = CurrentThreadCpuSeconds();
			const double WorkerBefore = NamedThreadCpuSeconds("HttpManager");
			const double Mine = SecondsOf(Download);
			GameCpu += CurrentThreadCpuSeconds() - GameBefore;
			WorkerCpu += NamedThreadCpuSeconds("HttpManager") - WorkerBefore;
			const double CurlBefore = ChildrenCpuSeconds();
			const double Reference = SecondsOf(CurlDownload);
			CurlCpu += ChildrenCpuSeconds() - CurlBefore;
			State.SetIterationTime(Mine);
			OurSeconds += Mine;
			CurlSeconds += Reference;
		}
		const double MiB = static_cast<double>(DownloadSize) / (1 << 20) * static_cast<double>(State.iterations());
		State.counters["ours_MiB_per_s"] = MiB / OurSeconds;
		State.counters["curl_MiB_per_s"] = MiB / CurlSeconds;
		// Our throughput as a share of curl's (the goal is 0.8 or more; curl also pays for
		// starting a process, a few milliseconds against a quarter of a gigabyte).
		State.counters["ours_vs_curl"] = CurlSeconds / OurSeconds;
		State.counters["game_cpu_s_per_s"] = GameCpu / OurSeconds;
		State.counters["worker_cpu_s_per_s"] = WorkerCpu / OurSeconds;
		State.counters["curl_cpu_s_per_s"] = CurlCpu / CurlSeconds;
		State.SetBytesProcessed(static_cast<int64_t>(DownloadSize) * State.iterations());
	}

	BENCHMARK(BM_DownloadPakVsCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
}
