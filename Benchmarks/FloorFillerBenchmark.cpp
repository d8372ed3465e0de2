// Filling the floor beside a whole track happens once per ride while the level
// loads. Items are instances placed; the cost must grow with the number of
// triangles and no faster: BM_FloorFill times two lengths, BM_FloorFillPerTriangle
// fills a short and a four times longer floor in each iteration and reports the
// ratio of their times per triangle (1 when the cost is linear).

#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "CPP_BaseSplineFloor.h"
#include "CPP_BaseSplineManager.h"
#include "CPP_BaseSplineTile.h"
#include "CPP_BaseStaticFloorFiller.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Components/SplineComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"

namespace
{
	// A straight track of Kilometres in tiles of 1 km, its floor (six columns, rows
	// every 15 m) and a filler of two assets: trees in a band, grass thinned by noise.
	struct FFilledFloor
	{
		UWorld* World = nullptr;
		ACPP_BaseStaticFloorFiller* Filler = nullptr;
		int32 Triangles = 0;

		explicit FFilledFloor(int32 Kilometres)
		{
			World = UWorld::CreateWorld(*FString::Printf(TEXT("FloorFillerBenchmark%d"), Kilometres));
			AActor* Holder = World->SpawnActor<AActor>();
			UCPP_BaseSplineManager* Manager = NewObject<UCPP_BaseSplineManager>(Holder, TEXT("SplineManager"));
			Manager->RegisterComponent();
			ACPP_BaseSplineTile* Previous = nullptr;
			for (int32 K = 0; K < Kilometres; ++K)
			{
				auto* Tile = World->SpawnActor<ACPP_BaseSplineTile>(ACPP_BaseSplineTile::StaticClass(), FTransform(FVector(K * 100000.0, 0.0, 0.0)));
				Tile->SplineComponent->SetSplinePoints({FVector::ZeroVector, FVector(100000.0, 0.0, 0.0)}, ESplineCoordinateSpace::Local);
				Tile->StartDistance = static_cast<float>(K) * 100000.0f;
				if (Previous != nullptr)
				{
					Previous->NextBaseSplineTile = Tile;
				}
				Previous = Tile;
				Manager->SplineTiles.Add(Tile);
			}
			Manager->TotalSplineLength = static_cast<float>(Kilometres) * 100000.0f;
			auto* Floor = World->SpawnActor<ACPP_BaseSplineFloor>();
			Floor->SplineManager = Manager;
			Floor->VertexDistancesFromSpline = {-30000.0f, -5000.0f, -500.0f, 500.0f, 5000.0f, 30000.0f};
			Floor->ProximalLeftVertexRowIndex = 2;
			Floor->ProximalRightVertexRowIndex = 3;
			Floor->CreateTriangleDistBuffer = true;
			Floor->CalcBasicFloorMeshVertexLocations();
			const int32 N = Floor->VerticesPerRow;
			for (int32 R = 0; R + 1 < Floor->Vertices.Num() / N; ++R)
			{
				for (int32 C = 0; C + 1 < N; ++C)
				{
					const int32 A = R * N + C;
					Floor->Triangles.Append({A, A + N, A + 1, A + 1, A + N, A + N + 1});
				}
			}
			Floor->CreateTriDistBuffer();
			Triangles = Floor->Triangles.Num() / 3;

			Filler = World->SpawnActor<ACPP_BaseStaticFloorFiller>();
			Filler->SplineManager = Manager;
			Filler->SplineFloor = Floor;
			Filler->SetGFXQuality(3);
			UStaticMesh* Tree = NewObject<UStaticMesh>(World, TEXT("Tree"));
			Tree->SetBoundingBox(FBox(FVector(-150.0, -150.0, 0.0), FVector(150.0, 150.0, 900.0)));
			FStaticFloorFillerAsset Trees;
			Trees.Mesh = Tree;
			Trees.Density = 3000.0f;
			Trees.DistanceToTrack = FVector2D(1000.0, 20000.0);
			Trees.DistanceMode = EDistanceMode::BoundingBox;
			Trees.RandomizeUpVector = 5.0f;
			Trees.AlignToSurface = true;
			FStaticFloorFillerAsset Grass;
			Grass.Density = 5000.0f;
			Grass.UseNoise = true;
			Grass.NoiseScale = 0.3f;
			Filler->FloorAssets = {Trees, Grass};
			Filler->CreatePool();
		}
		~FFilledFloor()
		{
			World->DestroyWorld();
			CollectGarbage();
		}

		// One fill from the same seed; the instances placed.
		int64 Fill() const
		{
			for (UHierarchicalInstancedStaticMeshComponent* Component : Filler->HISMCs)
			{
				Component->ClearInstances();
			}
			Filler->SetRandomStream(19);
			Filler->FillFloor();
			int64 Placed = 0;
			for (const UHierarchicalInstancedStaticMeshComponent* Component : Filler->HISMCs)
			{
				Placed += Component->GetInstanceCount();
			}
			return Placed;
		}
	};

	void BM_FloorFill(benchmark::State& State)
	{
		const FFilledFloor Floor(static_cast<int32>(State.range(0)));
		int64 Instances = 0;
		for (auto _ : State)
		{
			Instances += Floor.Fill();
		}
		State.SetItemsProcessed(Instances);
		State.counters["triangles"] = Floor.Triangles;
		State.counters["us_per_triangle"] =
			benchmark::Counter(static_cast<double>(Floor.Triangles) * static_cast<double>(State.iterations()) * 1e-6,
				benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
		State.SetComplexityN(Floor.Triangles);
	}
	BENCHMARK(BM_FloorFill)->Arg(4)->Arg(16)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

	void BM_FloorFillPerTriangle(benchmark::State& State)
	{
		const FFilledFloor Short(4);
		const FFilledFloor Long(16);
		double ShortSeconds = 0.0;
		double LongSeconds = 0.0;
		int64 Instances = 0;
		for (auto _ : State)
		{
			ShortSeconds += BenchmarkSupport::SecondsOf([&] { Instances += Short.Fill(); });
			LongSeconds += BenchmarkSupport::SecondsOf([&] { Instances += Long.Fill(); });
		}
		State.SetItemsProcessed(Instances);
		State.counters["long_over_short_per_triangle"] = (LongSeconds / Long.Triangles) / (ShortSeconds / Short.Triangles);
	}
	BENCHMARK(BM_FloorFillPerTriangle)->MinTime(3.0)->Unit(benchmark::kMillisecond);
}
