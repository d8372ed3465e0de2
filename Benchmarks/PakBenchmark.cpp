// Reading every entry of a large stored (uncompressed) package through the pak layer,
// against `dd bs=1M` of the same package file, as a ratio of throughputs measured in the same
// run. Goals: at least 0.5 for the first read (every entry checked, on the checking threads
// ahead of the reader) and 0.9 for a re-read.
#include "IPlatformFilePak.h"
#include "PakWriter.h"

#include "BenchmarkSupport.h"

#include "HAL/PlatformFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
	using namespace BenchmarkSupport;

	constexpr int NumEntries = 256;
	constexpr size_t EntrySize = 1 << 20; // 256 MiB in all

	struct FFixture
	{
		FScratchDir Dir{"pakbench"};
		std::string PakPath = (Dir.Path / "Bench.pak").string();
		std::string MountPoint = (Dir.Path / "Mount").string() + "/";
		int64_t Bytes = 0;

		FFixture()
		{
			FPakWriterOptions Options;
			Options.MountPoint = MountPoint;
			FPakWriter Writer(Options);
			for (int I = 0; I < NumEntries; ++I)
			{
				Writer.AddFile("Content/Entry" + std::to_string(I) + ".bin", PseudoRandomBytes(EntrySize, 42 + I));
			}
			if (!Writer.Write(PakPath)) std::abort();
			Bytes = int64_t(std::filesystem::file_size(PakPath));
		}
	};

	FFixture& Fixture()
	{
		static FFixture F;
		return F;
	}

	// bFirstRead: every iteration mounts the package afresh, so each entry's SHA-1 is checked
	// as it is read; otherwise the package stays mounted and entries once checked are not
	// hashed again.
	void ReadEveryEntryVsDd(benchmark::State& State, bool bFirstRead)
	{
		FFixture& F = Fixture();
		std::vector<FString> Names;
		for (int I = 0; I < NumEntries; ++I) Names.emplace_back((F.MountPoint + "Content/Entry" + std::to_string(I) + ".bin").c_str());
		std::vector<uint8> Buffer(EntrySize);
		const std::string Dd = "dd if='" + F.PakPath + "' of=/dev/null bs=1M status=none";
		RunOrAbort(Dd); // warm the page cache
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

		double LayerSeconds = 0, DdSeconds = 0;
		for (auto _ : State)
		{
			if (bFirstRead)
			{
				Layer = std::make_unique<FPakPlatformFile>();
				Layer->Initialize(&IPlatformFile::GetPlatformPhysical(), TEXT(""));
			}
			const double Layered = SecondsOf(ReadAll);
			const double Copied = SecondsOf([&] { RunOrAbort(Dd); });
			State.SetIterationTime(Layered);
			LayerSeconds += Layered;
			DdSeconds += Copied;
		}
		const double MiB = double(F.Bytes) / (1 << 20) * double(State.iterations());
		State.counters["layer_MiB_per_s"] = MiB / LayerSeconds;
		State.counters["dd_MiB_per_s"] = MiB / DdSeconds;
		// Throughput of the layer as a share of dd's (dd also pays for starting a process).
		State.counters["layer_vs_dd"] = DdSeconds / LayerSeconds;
		State.SetBytesProcessed(int64_t(F.Bytes) * State.iterations());
	}

	void BM_FirstReadOfEveryEntryVsDd(benchmark::State& State) { ReadEveryEntryVsDd(State, true); }
	void BM_RereadOfEveryEntryVsDd(benchmark::State& State) { ReadEveryEntryVsDd(State, false); }
	BENCHMARK(BM_FirstReadOfEveryEntryVsDd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
	BENCHMARK(BM_RereadOfEveryEntryVsDd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
}
