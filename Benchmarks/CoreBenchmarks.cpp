// Lookups the rest of the system leans on: names that already exist, maps
// keyed by strings and by names, and reading configuration files.

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Containers/Map.h"
#include "Containers/UnrealString.h"
#include "Misc/ConfigCacheIni.h"
#include "UObject/NameTypes.h"

namespace
{
	constexpr int32 NumKeys = 1000;

	TArray<FString> MakeKeys()
	{
		TArray<FString> Keys;
		for (int32 i = 0; i < NumKeys; ++i)
		{
			Keys.Add(FString::Printf(TEXT("Property_%d_Value"), i * 7919 % 100003));
		}
		return Keys;
	}

	void BM_FNameFindExisting(benchmark::State& State)
	{
		const TArray<FString> Keys = MakeKeys();
		for (const FString& Key : Keys)
		{
			const FName Registered(*Key);
			benchmark::DoNotOptimize(Registered);
		}
		int32 i = 0;
		for (auto _ : State)
		{
			FName Found(*Keys[i], FNAME_Find);
			benchmark::DoNotOptimize(Found);
			i = (i + 1) % NumKeys;
		}
	}
	BENCHMARK(BM_FNameFindExisting);

	void BM_MapStringLookup(benchmark::State& State)
	{
		const TArray<FString> Keys = MakeKeys();
		TMap<FString, int32> Map;
		for (int32 i = 0; i < NumKeys; ++i)
		{
			Map.Add(Keys[i], i);
		}
		int32 i = 0;
		for (auto _ : State)
		{
			const int32* Value = Map.Find(Keys[i]);
			benchmark::DoNotOptimize(Value);
			i = (i + 1) % NumKeys;
		}
	}
	BENCHMARK(BM_MapStringLookup);

	void BM_MapNameLookup(benchmark::State& State)
	{
		const TArray<FString> Keys = MakeKeys();
		TArray<FName> Names;
		TMap<FName, int32> Map;
		for (int32 i = 0; i < NumKeys; ++i)
		{
			Names.Add(FName(*Keys[i]));
			Map.Add(Names[i], i);
		}
		int32 i = 0;
		for (auto _ : State)
		{
			const int32* Value = Map.Find(Names[i]);
			benchmark::DoNotOptimize(Value);
			i = (i + 1) % NumKeys;
		}
	}
	BENCHMARK(BM_MapNameLookup);

	// An ini text of N distinct keys, or of N "+Arr=" values of one key.
	FString MakeIni(int64 N, bool bArray)
	{
		FString Text(TEXT("[Section]\n"));
		for (int64 i = 0; i < N; ++i)
		{
			Text += bArray ? FString::Printf(TEXT("+Arr=Value%lld\n"), i) : FString::Printf(TEXT("Key%lld=Value%lld\n"), i, i);
		}
		return Text;
	}

	// Reading grows in proportion to the file: the time per line should track
	// the plain baseline below (a hash map filled with the same keys, whose
	// time per key grows only as the table outgrows the caches), never grow
	// with N itself as a scan of the section per line would.
	void ReadIni(benchmark::State& State, bool bArray)
	{
		const FString Text = MakeIni(State.range(0), bArray);
		for (auto _ : State)
		{
			FConfigFile File;
			File.ProcessInputFileContents(Text);
			benchmark::DoNotOptimize(File.FindSection(TEXT("Section")));
		}
		State.SetComplexityN(State.range(0));
	}

	void BM_ConfigReadDistinctKeys(benchmark::State& State)
	{
		ReadIni(State, false);
	}
	BENCHMARK(BM_ConfigReadDistinctKeys)->RangeMultiplier(2)->Range(5000, 80000)->Unit(benchmark::kMillisecond)->Complexity();

	void BM_ConfigReadArrayValues(benchmark::State& State)
	{
		ReadIni(State, true);
	}
	BENCHMARK(BM_ConfigReadArrayValues)->RangeMultiplier(2)->Range(5000, 80000)->Unit(benchmark::kMillisecond)->Complexity();

	void BM_ConfigBaselineHashMapFill(benchmark::State& State)
	{
		std::vector<std::pair<std::u16string, std::u16string>> Lines;
		for (int64 i = 0; i < State.range(0); ++i)
		{
			Lines.emplace_back(*FString::Printf(TEXT("key%lld"), i), *FString::Printf(TEXT("Value%lld"), i));
		}
		for (auto _ : State)
		{
			std::unordered_map<std::u16string, std::u16string> Map;
			for (const auto& Line : Lines)
			{
				Map.emplace(Line.first, Line.second);
			}
			benchmark::DoNotOptimize(Map.size());
		}
		State.SetComplexityN(State.range(0));
	}
	BENCHMARK(BM_ConfigBaselineHashMapFill)->RangeMultiplier(2)->Range(5000, 80000)->Unit(benchmark::kMillisecond)->Complexity();
}
