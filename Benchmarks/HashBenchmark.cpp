// HashBigFile over a large file in the page cache against md5sum of the same file, as a
// ratio of times measured in the same run (each iteration times both, one after the
// other). The goal with 64 KiB chunks is a ratio of at most 1.2.

#include <string>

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
		// Time of HashBigFile over time of md5sum for the same bytes.
		State.counters["ratio_vs_md5sum"] = HashSeconds / Md5sumSeconds;
		State.SetBytesProcessed(FileBytes * State.iterations());
	}

	BENCHMARK(HashBigFileVsMd5sum)->Arg(64 * 1024)->Arg(4 * 1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
}
