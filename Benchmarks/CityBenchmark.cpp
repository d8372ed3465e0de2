// The Solarpunk city grows once per ride, on the first tick of its map. With the
// default settings (no outer city, so that only the inner cities count) a world of
// 2 and one of 8 inner cities are grown from the same seed: BM_City times each,
// per city. Every tower tries its place against the towers already there; a scan
// over every collider makes that quadratic in the number of cities, the uniform
// grid keeps it linear. BM_CityRatio grows both worlds in each iteration, with the
// grid and with the scan (the baseline), and reports the ratio of their times
// (4 when the cost per city stays the same) and of their times per city.
// BM_CityDressed adds the default vegetation.

#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "CPP_Additional_HISMOptimizer.h"
#include "Components/BoxComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Solarpunk_CityCreator.h"

namespace
{
	// Cities anchors 200000 apart on a line, each the centre of one inner city.
	struct FCityWorld
	{
		UWorld* World = nullptr;
		TArray<AActor*> Anchors;
		int32 Cities = 0;

		explicit FCityWorld(int32 InCities) : Cities(InCities)
		{
			World = UWorld::CreateWorld(*FString::Printf(TEXT("CityBenchmark%d"), Cities));
			for (int32 K = 0; K < Cities; ++K)
			{
				AActor* Anchor = World->SpawnActor<AActor>();
				UBoxComponent* Box = NewObject<UBoxComponent>(Anchor, TEXT("Bounds"));
				Box->SetBoxExtent(FVector(1000.0));
				Anchor->SetRootComponent(Box);
				Box->SetWorldLocation(FVector(K * 200000.0, 0.0, 0.0));
				Box->RegisterComponent();
				Anchors.Add(Anchor);
			}
		}
		~FCityWorld()
		{
			World->DestroyWorld();
			CollectGarbage();
		}

		// One whole pass from the same seed; the towers placed. Dressed: with a
		// bush and a ground mesh handed to an optimiser.
		int64 Grow(bool bGrid, bool bDressed = false) const
		{
			ACPP_Additional_HISMOptimizer* Optimizer = bDressed ? World->SpawnActor<ACPP_Additional_HISMOptimizer>() : nullptr;
			auto* City = World->SpawnActor<ASolarpunk_CityCreator>();
			if (bDressed)
			{
				City->BushMeshes = {Mesh(TEXT("BenchBush"))};
				City->GroundMeshes = {Mesh(TEXT("BenchTile"))};
			}
			City->WorldBoundsActors = Anchors;
			City->bUseRandomSeed = true;
			City->RandomSeed = 20261219;
			City->MinOuterCityCount = City->MaxOuterCityCount = 0;
			City->TowerColliderCleanupDelay = -1.0f;
			City->bUseTowerGrid = bGrid;
			City->GenerateCity();
			const int64 Towers = City->TowerColliders.Num();
			if (City->InnerCityLocations.Num() != Cities)
			{
				std::abort(); // the world must hold exactly the cities asked for
			}
			City->Destroy();
			if (Optimizer != nullptr)
			{
				Optimizer->Destroy();
			}
			return Towers;
		}

		UStaticMesh* Mesh(const TCHAR* Name) const
		{
			UStaticMesh* Found = FindObject<UStaticMesh>(World, Name);
			if (Found == nullptr)
			{
				Found = NewObject<UStaticMesh>(World, Name);
				Found->SetBoundingBox(FBox(FVector(-100.0), FVector(100.0)));
			}
			return Found;
		}
	};

	void BM_City(benchmark::State& State)
	{
		const FCityWorld World(static_cast<int32>(State.range(0)));
		int64 Towers = 0;
		for (auto _ : State)
		{
			Towers += World.Grow(true);
		}
		State.SetItemsProcessed(Towers);
		State.counters["cities"] = World.Cities;
		State.counters["ms_per_city"] = benchmark::Counter(static_cast<double>(World.Cities) * static_cast<double>(State.iterations()) * 1e-3,
			benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	}
	BENCHMARK(BM_City)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

	// The same with vegetation at its defaults: rings of 7569 cells a tower.
	void BM_CityDressed(benchmark::State& State)
	{
		const FCityWorld World(static_cast<int32>(State.range(0)));
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(World.Grow(true, true));
		}
		State.counters["cities"] = World.Cities;
		State.counters["ms_per_city"] = benchmark::Counter(static_cast<double>(World.Cities) * static_cast<double>(State.iterations()) * 1e-3,
			benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	}
	BENCHMARK(BM_CityDressed)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

	void BM_CityRatio(benchmark::State& State)
	{
		const FCityWorld Two(2);
		const FCityWorld Eight(8);
		double Seconds[2][2] = {{0.0, 0.0}, {0.0, 0.0}}; // [grid, scan][2, 8 cities]
		for (auto _ : State)
		{
			for (const int32 Way : {0, 1})
			{
				Seconds[Way][0] += BenchmarkSupport::SecondsOf([&] { benchmark::DoNotOptimize(Two.Grow(Way == 0)); });
				Seconds[Way][1] += BenchmarkSupport::SecondsOf([&] { benchmark::DoNotOptimize(Eight.Grow(Way == 0)); });
			}
		}
		const double Iterations = static_cast<double>(State.iterations());
		State.counters["grid_ms_per_city_2"] = Seconds[0][0] / Iterations / 2.0 * 1e3;
		State.counters["grid_ms_per_city_8"] = Seconds[0][1] / Iterations / 8.0 * 1e3;
		State.counters["grid_8_over_2"] = Seconds[0][1] / Seconds[0][0];
		State.counters["scan_ms_per_city_2"] = Seconds[1][0] / Iterations / 2.0 * 1e3;
		State.counters["scan_ms_per_city_8"] = Seconds[1][1] / Iterations / 8.0 * 1e3;
		State.counters["scan_8_over_2"] = Seconds[1][1] / Seconds[1][0];
	}
	BENCHMARK(BM_CityRatio)->MinTime(5.0)->Unit(benchmark::kMillisecond);
}
