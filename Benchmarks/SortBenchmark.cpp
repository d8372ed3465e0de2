// The library's numeric sorts (the engine's introsort) against std::sort of the
// same data: each iteration sorts one fresh copy with each and times both, and
// the counter ratio_vs_std_sort is library time over std::sort time in this run.
// The goal is a ratio of at most 1.5 on 100 000 random elements.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "BenchmarkSupport.h"
#include "SortPluginBPLibrary.h"

namespace
{
	template <typename T>
	TArray<T> RandomData(int32 Num)
	{
		std::mt19937_64 Engine(20);
		TArray<T> Data;
		Data.Reserve(Num);
		for (int32 I = 0; I < Num; ++I)
		{
			if constexpr (std::is_floating_point_v<T>)
			{
				Data.Add(std::uniform_real_distribution<T>(-1e6, 1e6)(Engine));
			}
			else
			{
				Data.Add(static_cast<T>(Engine()));
			}
		}
		return Data;
	}

	template <typename T, void (*LibrarySort)(TArray<T>&, bool)>
	void SortVsStdSort(benchmark::State& State)
	{
		const TArray<T> Input = RandomData<T>(static_cast<int32>(State.range(0)));
		double LibrarySeconds = 0, StdSeconds = 0;
		for (auto _ : State)
		{
			TArray<T> Ours = Input;
			TArray<T> Theirs = Input;
			const double Seconds = BenchmarkSupport::SecondsOf([&] { LibrarySort(Ours, true); });
			StdSeconds += BenchmarkSupport::SecondsOf([&] { std::sort(Theirs.GetData(), Theirs.GetData() + Theirs.Num()); });
			LibrarySeconds += Seconds;
			State.SetIterationTime(Seconds);
			if (!std::equal(Ours.GetData(), Ours.GetData() + Ours.Num(), Theirs.GetData()))
			{
				State.SkipWithError("the sorts disagree");
				break;
			}
		}
		State.counters["ratio_vs_std_sort"] = LibrarySeconds / StdSeconds;
		State.SetItemsProcessed(State.iterations() * State.range(0));
	}

	BENCHMARK_TEMPLATE(SortVsStdSort, uint8, &USortPluginBPLibrary::SortByteRef)->Arg(100000)->UseManualTime();
	BENCHMARK_TEMPLATE(SortVsStdSort, int32, &USortPluginBPLibrary::SortIntegerRef)->Arg(1000)->Arg(100000)->UseManualTime();
	BENCHMARK_TEMPLATE(SortVsStdSort, int64, &USortPluginBPLibrary::SortInteger64Ref)->Arg(100000)->UseManualTime();
	BENCHMARK_TEMPLATE(SortVsStdSort, float, &USortPluginBPLibrary::SortFloatRef)->Arg(1000)->Arg(100000)->UseManualTime();
}
