// Building the ground beside a whole track (grid, height profiles, noise) happens
// once per ride while the level loads; the cost must grow with the track's length
// and no faster. Items are floor vertices.

#include <benchmark/benchmark.h>

#include "CPP_BaseSplineFloor.h"
#include "CPP_BaseSplineManager.h"
#include "CPP_BaseSplineTile.h"
#include "Components/SplineComponent.h"
#include "Curves/CurveFloat.h"
#include "Engine/World.h"

namespace
{
	// A straight track of Kilometres in tiles of 1 km, a floor with the usual
	// layout, two profiles and both noise layers.
	void BM_FloorGeneration(benchmark::State& State)
	{
		const int32 Kilometres = static_cast<int32>(State.range(0));
		UWorld* World = UWorld::CreateWorld(TEXT("FloorBenchmark"));
		AActor* Holder = World->SpawnActor<AActor>();
		UCPP_BaseSplineManager* Manager = NewObject<UCPP_BaseSplineManager>(Holder, TEXT("SplineManager"));
		Manager->RegisterComponent();
		for (int32 K = 0; K < Kilometres; ++K)
		{
			auto* Tile = World->SpawnActor<ACPP_BaseSplineTile>(ACPP_BaseSplineTile::StaticClass(), FTransform(FVector(K * 100000.0, 0.0, 0.0)));
			Tile->SplineComponent->SetSplinePoints({FVector::ZeroVector, FVector(100000.0, 0.0, 0.0)}, ESplineCoordinateSpace::Local);
			Tile->StartDistance = static_cast<float>(K) * 100000.0f;
			Manager->SplineTiles.Add(Tile);
		}
		Manager->TotalSplineLength = static_cast<float>(Kilometres) * 100000.0f;
		auto* Floor = World->SpawnActor<ACPP_BaseSplineFloor>();
		Floor->SplineManager = Manager;
		Floor->VertexDistancesFromSpline = {-30000.0f, -8000.0f, -500.0f, 500.0f, 8000.0f, 30000.0f};
		Floor->ProximalLeftVertexRowIndex = 2;
		Floor->ProximalRightVertexRowIndex = 3;
		for (float Top : {0.5f, -0.5f})
		{
			UCurveFloat* Profile = NewObject<UCurveFloat>();
			Profile->FloatCurve.AddKey(-1.0f, Top);
			Profile->FloatCurve.AddKey(1.0f, -Top);
			Floor->HeightProfiles.Add(Profile);
		}
		Floor->EnableSecondNoise = true;
		Floor->SetRandomStream(7);
		int64 Vertices = 0;
		for (auto _ : State)
		{
			Floor->FloorVertices.Reset();
			Floor->Vertices.Reset();
			Floor->UVs.Reset();
			Floor->CurrentHeightProfileSectionEnd = 0.0f;
			Floor->CurrentHeightProfileSectionIndex = 0;
			Floor->CalcBasicFloorMeshVertexLocations();
			Floor->ApplyHeightProfile();
			Floor->ApplyNoise();
			Vertices += Floor->Vertices.Num();
			benchmark::DoNotOptimize(Floor->Vertices.GetData());
		}
		State.SetItemsProcessed(Vertices);
		State.SetComplexityN(Kilometres);
		World->DestroyWorld();
		CollectGarbage();
	}
	BENCHMARK(BM_FloorGeneration)->RangeMultiplier(2)->Range(8, 64)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
}
