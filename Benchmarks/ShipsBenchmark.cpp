// Ships and zeppelins move every frame: the cost of a tick must grow with the number
// of loops and no faster, and hardly with the points of a loop (the distance lookup
// searches a table instead of walking the loop). Items are ships (or zeppelins)
// moved; compare the time per item across the arguments.

#include <benchmark/benchmark.h>

#include "Engine/World.h"
#include "Solarpunk_Ships.h"
#include "Solarpunk_Zeppelin.h"

namespace
{
	// Waypoints 100 km apart on a line: loops of their own.
	void BM_MoveShips(benchmark::State& State)
	{
		const int32 Loops = static_cast<int32>(State.range(0));
		UWorld* World = UWorld::CreateWorld(TEXT("ShipsBenchmark"));
		auto* Ships = World->SpawnActorDeferred<ASolarpunk_Ships>(ASolarpunk_Ships::StaticClass(), FTransform::Identity);
		Ships->bAutoMove = false;
		Ships->SplineTiles = static_cast<int32>(State.range(1));
		Ships->FinishSpawning(FTransform::Identity);
		for (int32 I = 0; I < Loops; ++I)
		{
			Ships->ShipLocations.Add(FVector(I * 100000.0, 0.0, 0.0));
		}
		Ships->GenerateSplines();
		for (auto _ : State)
		{
			Ships->MoveShips(0.016f);
			benchmark::DoNotOptimize(Ships->CurrentDistances.GetData());
		}
		State.SetItemsProcessed(State.iterations() * Loops);
		World->DestroyWorld();
		CollectGarbage();
	}
	BENCHMARK(BM_MoveShips)->ArgNames({"loops", "points"})->Args({16, 16})->Args({256, 16})->Args({16, 1024});

	void BM_MoveZeppelins(benchmark::State& State)
	{
		const int32 Loops = static_cast<int32>(State.range(0));
		UWorld* World = UWorld::CreateWorld(TEXT("ZeppelinsBenchmark"));
		auto* Zeppelins = World->SpawnActorDeferred<ASolarpunk_Zeppelin>(ASolarpunk_Zeppelin::StaticClass(), FTransform::Identity);
		Zeppelins->ZeppelinCountMin = Zeppelins->ZeppelinCountMax = Loops;
		Zeppelins->SplineTiles = static_cast<int32>(State.range(1));
		Zeppelins->FinishSpawning(FTransform::Identity);
		World->Tick(0.016f); // the frame's delta the zeppelins step by
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(Zeppelins->MoveZeppelins());
		}
		State.SetItemsProcessed(State.iterations() * Loops);
		World->DestroyWorld();
		CollectGarbage();
	}
	BENCHMARK(BM_MoveZeppelins)->ArgNames({"loops", "points"})->Args({16, 16})->Args({256, 16})->Args({16, 1024});
}
