// HashBigFile over a large file in the page cache against md5sum of the same file, as a
// ratio of throughputs measured in the same run (each iteration times both, one after the
// other). Goals, with the chunks hashed on every core: at least 4 times md5sum's
// throughput with 64 KiB and 1 MiB chunks, 2 times with 4 KiB chunks.

#include <algorithm>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "HashBigFiles.h"

namespace
{
	using namespace BenchmarkSupport;

	constexpr int64_t FileBytes = 512LL << 20;

	struct FFixture
	{
		FScratchDir Dir{"hashbench"};
		std::string Path = (Dir.Path / "Big.bin").string();

		FFixture() { WritePseudoRandomFile(Path, FileBytes, 0x9E3779B97F4A7C15ULL); }
	};

	FFixture& Fixture()
	{
		static FFixture F;
		return F;
	}

	void HashBigFileVsMd5sum(benchmark::State& State)
	{
		FFixture& F = Fixture();
		const int32 ChunkSize = static_cast<int32>(State.range(0));
		const std::string Md5sum = "md5sum '" + F.Path + "' > /dev/null";
		RunOrAbort("cat '" + F.Path + "' > /dev/null"); // warm the page cache
		const FString File(F.Path.c_str());
		double HashSeconds = 0;
		double Md5sumSeconds = 0;
		for (auto _ : State)
		{
			FString Result;
			const double Hashed = SecondsOf([&] { Result = UHashBigFiles::HashBigFile(File, ChunkSize); });
			const double Summed = SecondsOf([&] { RunOrAbort(Md5sum); });
			if (Result.Len() != 32)
			{
				std::abort();
			}
			State.SetIterationTime(Hashed);
			HashSeconds += Hashed;
			Md5sumSeconds += Summed;
		}
		const double MiB = static_cast<double>(FileBytes) / (1 << 20) * static_cast<double>(State.iterations());
		State.counters["hash_MiB_per_s"] = MiB / HashSeconds;
		State.counters["md5sum_MiB_per_s"] = MiB / Md5sumSeconds;
		// Throughput of HashBigFile over md5sum's for the same bytes, and the threads it used.
		State.counters["speed_vs_md5sum"] = Md5sumSeconds / HashSeconds;
		State.counters["threads"] = static_cast<double>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
		State.SetBytesProcessed(FileBytes * State.iterations());
	}

	BENCHMARK(HashBigFileVsMd5sum)->Arg(64 * 1024)->Arg(1024 * 1024)->Arg(4 * 1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
}
