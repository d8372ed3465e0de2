// Reading every entry of a large stored (uncompressed) package through the pak layer,
// against `cat` of the same package file, as a ratio of throughputs measured in the same run.
#include "IPlatformFilePak.h"
#include "PakWriter.h"

#include "HAL/PlatformFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace
{
	constexpr int NumEntries = 256;
	constexpr size_t EntrySize = 1 << 20; // 256 MiB in all

	struct FFixture
	{
		std::filesystem::path Dir;
		std::string PakPath;
		std::string MountPoint;
		int64_t Bytes = 0;

		FFixture()
		{
			Dir = std::filesystem::temp_directory_path() / ("pakbench-" + std::to_string(::getpid()));
			std::filesystem::create_directories(Dir);
			PakPath = (Dir / "Bench.pak").string();
			MountPoint = (Dir / "Mount").string() + "/";
			FPakWriterOptions Options;
			Options.MountPoint = MountPoint;
			FPakWriter Writer(Options);
			std::mt19937_64 Rng(42);
			for (int I = 0; I < NumEntries; ++I)
			{
				std::vector<uint8_t> Data(EntrySize);
				for (size_t K = 0; K + 8 <= Data.size(); K += 8)
				{
					const uint64_t V = Rng();
					std::memcpy(Data.data() + K, &V, 8);
				}
				Writer.AddFile("Content/Entry" + std::to_string(I) + ".bin", std::move(Data));
			}
			if (!Writer.Write(PakPath)) std::abort();
			Bytes = int64_t(std::filesystem::file_size(PakPath));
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

	// bFirstRead: every iteration mounts the package afresh, so each entry's SHA-1 is checked
	// as it is read; otherwise the package stays mounted and entries once checked are not
	// hashed again.
	void ReadEveryEntryVsCat(benchmark::State& State, bool bFirstRead)
	{
		FFixture& F = Fixture();
		std::vector<FString> Names;
		for (int I = 0; I < NumEntries; ++I) Names.emplace_back((F.MountPoint + "Content/Entry" + std::to_string(I) + ".bin").c_str());
		std::vector<uint8> Buffer(EntrySize);
		const std::string Cat = "cat '" + F.PakPath + "' > /dev/null";
		if (std::system(Cat.c_str()) != 0) std::abort(); // warm the page cache
		const FString PakName(F.PakPath.c_str());

		auto Layer = std::make_unique<FPakPlatformFile>();
		Layer->Initialize(&IPlatformFile::GetPlatformPhysical(), TEXT(""));
		auto ReadAll = [&]
		{
			if (!Layer->IsMounted(*PakName) && !Layer->Mount(*PakName, 0)) std::abort();
			for (const FString& Name : Names)
			{
				std::unique_ptr<IFileHandle> Handle(Layer->OpenRead(*Name));
				if (!Handle || !Handle->Read(Buffer.data(), Handle->Size())) std::abort();
				benchmark::DoNotOptimize(Buffer.data());
			}
		};
		if (!bFirstRead) ReadAll(); // the checking pass, outside the measurement

		double LayerSeconds = 0, CatSeconds = 0;
		for (auto _ : State)
		{
			if (bFirstRead)
			{
				Layer = std::make_unique<FPakPlatformFile>();
				Layer->Initialize(&IPlatformFile::GetPlatformPhysical(), TEXT(""));
			}
			const double Layered = SecondsOf(ReadAll);
			const double Catted = SecondsOf([&] { if (std::system(Cat.c_str()) != 0) std::abort(); });
			State.SetIterationTime(Layered);
			LayerSeconds += Layered;
			CatSeconds += Catted;
		}
		const double MiB = double(F.Bytes) / (1 << 20) * double(State.iterations());
		State.counters["layer_MiB_per_s"] = MiB / LayerSeconds;
		State.counters["cat_MiB_per_s"] = MiB / CatSeconds;
		// Throughput of the layer as a share of cat's (cat also pays for starting a process).
		State.counters["layer_vs_cat"] = CatSeconds / LayerSeconds;
		State.SetBytesProcessed(int64_t(F.Bytes) * State.iterations());
	}

	void BM_FirstReadOfEveryEntryVsCat(benchmark::State& State) { ReadEveryEntryVsCat(State, true); }
	void BM_RereadOfEveryEntryVsCat(benchmark::State& State) { ReadEveryEntryVsCat(State, false); }
	BENCHMARK(BM_FirstReadOfEveryEntryVsCat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
	BENCHMARK(BM_RereadOfEveryEntryVsCat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
}
