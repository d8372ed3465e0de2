// Lookups the rest of the system leans on: names that already exist, and maps
// keyed by strings and by names.

#include <benchmark/benchmark.h>

#include "Containers/Map.h"
#include "Containers/UnrealString.h"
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
}
