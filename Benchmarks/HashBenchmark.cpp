// HashBigFile over a large file in the page cache against md5sum of the same file, as a
// ratio of times measured in the same run (each iteration times both, one after the
// other). The goal with 64 KiB chunks is a ratio of at most 1.2.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "HashBigFiles.h"

namespace
{
	constexpr int64_t FileBytes = 512LL << 20;

	struct FFixture
	{
		std::filesystem::path Dir;
		std::string Path;

		FFixture()
		{
			Dir = std::filesystem::temp_directory_path() / ("hashbench-" + std::to_string(::getpid()));
			std::filesystem::create_directories(Dir);
			Path = (Dir / "Big.bin").string();
			std::ofstream Out(Path, std::ios::binary);
			std::vector<char> Block(1 << 20);
			uint64_t State = 0x9E3779B97F4A7C15ULL;
			for (int64_t Written = 0; Written < FileBytes; Written += static_cast<int64_t>(Block.size()))
			{
				for (size_t Index = 0; Index + 8 <= Block.size(); Index += 8)
				{
					State = State * 6364136223846793005ULL + 1442695040888963407ULL;
					std::memcpy(Block.data() + Index, &State, 8);
				}
				Out.write(Block.data(), static_cast<std::streamsize>(Block.size()));
			}
		}
		~FFixture() { std::filesystem::remove_all(Dir); }
	};

	FFixture& Fixture()
	{
		static FFixture F;
		return F;
	}

	double SecondsOf(const std::function<void()>& Work)
	{
		const auto Start = std::chrono::steady_clock::now();
		Work();
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
	}

	void HashBigFileVsMd5sum(benchmark::State& State)
	{
		FFixture& F = Fixture();
		const int32 ChunkSize = static_cast<int32>(State.range(0));
		const std::string Md5sum = "md5sum '" + F.Path + "' > /dev/null";
		if (std::system(("cat '" + F.Path + "' > /dev/null").c_str()) != 0)
		{
			std::abort();
		}
		const FString File(F.Path.c_str());
		double HashSeconds = 0;
		double Md5sumSeconds = 0;
		for (auto _ : State)
		{
			FString Result;
			const double Hashed = SecondsOf([&] { Result = UHashBigFiles::HashBigFile(File, ChunkSize); });
			const double Summed = SecondsOf([&] {
				if (std::system(Md5sum.c_str()) != 0)
				{
					std::abort();
				}
			});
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
