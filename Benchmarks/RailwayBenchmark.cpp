// The railway network is generated once per ride while the level loads, and its
// trains move every frame. Generation is timed per track point on rings of 32 and
// 64 stations with legs of one length (so the longer ring has twice the points)
// over a staged city of 2,000 tower colliders and a tagged track;
// BM_RailwayGenerationRatio builds both rings in each iteration and reports the
// ratio of their times (2 when the cost is linear in the points). MoveTrains is
// timed for 3 × 8 trains of 5 pieces, all placed and all culled, on splines of 100
// and 10,000 points 1,500 apart; BM_MoveTrainsPointRatio reports the 10,000-point
// time over the 100-point time (the distance lookups are binary searches, so near 1).

#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/SplineComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Solarpunk_CityCreator.h"
#include "Solarpunk_Railway.h"
#include "ZephyrunNames.h"

#include <cmath>
#include <memory>

namespace
{
	constexpr double LegLength = 15000.0;
	constexpr int32 TowerCount = 2000;

	UStaticMesh* BoxMesh(UWorld* World, const TCHAR* Name, double HalfLength)
	{
		UStaticMesh* Mesh = NewObject<UStaticMesh>(World, Name);
		Mesh->SetBoundingBox(FBox(FVector(-HalfLength, -150.0, 0.0), FVector(HalfLength, 150.0, 250.0)));
		return Mesh;
	}

	// A city that reports the ring's stations as its inner cities, with 2,000 tower
	// colliders scattered over a disk that covers both rings, and a tagged track
	// crossing the rings at their height.
	struct FStagedCity
	{
		UWorld* World = nullptr;
		ASolarpunk_CityCreator* City = nullptr;

		explicit FStagedCity(int32 Stations)
		{
			World = UWorld::CreateWorld(*FString::Printf(TEXT("RailwayBenchmark%d"), Stations));
			World->BeginPlay();
			City = World->SpawnActorDeferred<ASolarpunk_CityCreator>(ASolarpunk_CityCreator::StaticClass(), FTransform::Identity);
			const double Radius = Stations * LegLength / (2.0 * UE_DOUBLE_PI);
			for (int32 I = 0; I < Stations; ++I)
			{
				const double A = 2.0 * UE_DOUBLE_PI * I / Stations;
				City->InnerCityLocations.Add(FVector(std::cos(A) * Radius, std::sin(A) * Radius, 0.0));
			}
			City->bGenerationComplete = true;
			FRandomStream Scatter(4711);
			const double Disk = 64 * LegLength / (2.0 * UE_DOUBLE_PI) + 5000.0;
			for (int32 I = 0; I < TowerCount; ++I)
			{
				const double R = Disk * std::sqrt(Scatter.GetFraction());
				const double A = 2.0 * UE_DOUBLE_PI * Scatter.GetFraction();
				UCapsuleComponent* Tower = NewObject<UCapsuleComponent>(City);
				Tower->SetCapsuleSize(300.0f, 20000.0f);
				Tower->SetWorldLocation(FVector(std::cos(A) * R, std::sin(A) * R, 0.0));
				Tower->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
				Tower->RegisterComponent();
				City->TowerColliders.Add(Tower);
			}
			AActor* Track = World->SpawnActor<AActor>();
			Track->Tags.Add(NAME_Trackmesh);
			UBoxComponent* Box = NewObject<UBoxComponent>(Track, TEXT("Track"));
			Box->SetBoxExtent(FVector(400.0, Disk, 150.0));
			Track->SetRootComponent(Box);
			Box->RegisterComponent();
		}
		~FStagedCity()
		{
			World->DestroyWorld();
			CollectGarbage();
		}

		// One generation by a fresh railway (made and dropped outside the clock when
		// State is given); answers the track points made.
		int64 Generate(benchmark::State* State = nullptr) const
		{
			if (State != nullptr)
			{
				State->PauseTiming();
			}
			ASolarpunk_Railway* Railway = World->SpawnActorDeferred<ASolarpunk_Railway>(ASolarpunk_Railway::StaticClass(), FTransform::Identity);
			Railway->bUseRandomSeed = true;
			Railway->RailwayPatterns = {ERailwayTourPattern::Ring};
			Railway->InnerStationOffset = 0.0f;
			Railway->InnerStationCountMin = Railway->InnerStationCountMax = City->InnerCityLocations.Num();
			Railway->InitializationDelay = 1.0e6f;
			Railway->FinishSpawning(FTransform::Identity);
			if (State != nullptr)
			{
				State->ResumeTiming();
			}
			Railway->StartGeneration();
			int64 Points = 0;
			for (const USplineComponent* Spline : Railway->SplineComponents)
			{
				Points += Spline->GetNumberOfSplinePoints();
			}
			if (State != nullptr)
			{
				State->PauseTiming();
			}
			Railway->Destroy();
			if (State != nullptr)
			{
				State->ResumeTiming();
			}
			return Points;
		}
	};

	void BM_RailwayGeneration(benchmark::State& State)
	{
		const FStagedCity City(static_cast<int32>(State.range(0)));
		int64 Points = 0;
		for (auto _ : State)
		{
			Points += City.Generate(&State);
		}
		State.SetItemsProcessed(Points);
		State.counters["points"] = static_cast<double>(Points) / static_cast<double>(State.iterations());
		State.counters["us_per_point"] =
			benchmark::Counter(static_cast<double>(Points) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	}
	BENCHMARK(BM_RailwayGeneration)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

	void BM_RailwayGenerationRatio(benchmark::State& State)
	{
		const FStagedCity Short(32);
		const FStagedCity Long(64);
		double ShortSeconds = 0.0;
		double LongSeconds = 0.0;
		int64 Points = 0;
		for (auto _ : State)
		{
			ShortSeconds += BenchmarkSupport::SecondsOf([&] { Points += Short.Generate(); });
			LongSeconds += BenchmarkSupport::SecondsOf([&] { Points += Long.Generate(); });
		}
		State.SetItemsProcessed(Points);
		State.counters["ratio_64_over_32"] = LongSeconds / ShortSeconds;
	}
	BENCHMARK(BM_RailwayGenerationRatio)->MinTime(3.0)->Unit(benchmark::kMillisecond);

	// Three circular splines of Points points each with 8 trains of 5 pieces.
	struct FTrainYard
	{
		UWorld* World = nullptr;
		ASolarpunk_Railway* Railway = nullptr;

		explicit FTrainYard(int32 Points)
		{
			World = UWorld::CreateWorld(*FString::Printf(TEXT("TrainBenchmark%d"), Points));
			World->BeginPlay();
			Railway = World->SpawnActorDeferred<ASolarpunk_Railway>(ASolarpunk_Railway::StaticClass(), FTransform::Identity);
			Railway->bUseRandomSeed = true;
			Railway->InitializationDelay = 1.0e6f;
			Railway->TrainCountMinMax = FVector2D(8.0, 8.0);
			Railway->TrainMiddleCountMin = Railway->TrainMiddleCountMax = 3;
			Railway->TrainStartEndMesh = BoxMesh(World, TEXT("TrainEnd"), 400.0);
			Railway->TrainMiddleMesh = BoxMesh(World, TEXT("TrainMiddle"), 600.0);
			Railway->FinishSpawning(FTransform::Identity);
			for (int32 S = 0; S < 3; ++S)
			{
				USplineComponent* Spline = NewObject<USplineComponent>(Railway, *FString::Printf(TEXT("RailwaySpline_%d"), S));
				Spline->AttachToComponent(Railway->GetRootComponent(), FAttachmentTransformRules::KeepRelativeTransform);
				Spline->RegisterComponent();
				Spline->ClearSplinePoints(false);
				// Points 1,500 apart, as a generated track's are: the trains cross a
				// segment in the same time on both lengths.
				const double Radius = Points * 1500.0 / (2.0 * UE_DOUBLE_PI) + 20000.0 * S;
				for (int32 I = 0; I < Points; ++I)
				{
					const double A = 2.0 * UE_DOUBLE_PI * I / Points;
					Spline->AddSplinePoint(FVector(std::cos(A) * Radius, std::sin(A) * Radius, 1000.0 * S), ESplineCoordinateSpace::World, false);
				}
				Spline->SetClosedLoop(true, false);
				Spline->UpdateSpline();
				Railway->SplineComponents.Add(Spline);
			}
			Railway->SetupTrains();
		}
		~FTrainYard()
		{
			World->DestroyWorld();
			CollectGarbage();
		}

		// Placed (0: no culling) or culled (every train farther than 1 unit from the centre).
		void SetCulled(bool bCulled) const { Railway->TrainVisibilityDistance = bCulled ? 1.0f : 0.0f; }
		int32 Trains() const { return Railway->GetTrainStates().Num(); }
	};

	void BM_MoveTrains(benchmark::State& State)
	{
		const FTrainYard Yard(static_cast<int32>(State.range(0)));
		Yard.SetCulled(State.range(1) != 0);
		for (auto _ : State)
		{
			Yard.Railway->MoveTrains(1.0f / 60.0f);
		}
		State.SetItemsProcessed(static_cast<int64>(State.iterations()) * Yard.Trains());
		State.SetLabel(State.range(1) != 0 ? "culled" : "placed");
		State.counters["ns_per_train"] = benchmark::Counter(static_cast<double>(Yard.Trains()) * 1e-9,
			benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	}
	BENCHMARK(BM_MoveTrains)->Args({100, 0})->Args({10000, 0})->Args({100, 1})->Args({10000, 1});

	void BM_MoveTrainsPointRatio(benchmark::State& State)
	{
		const FTrainYard Few(100);
		const FTrainYard Many(10000);
		Few.SetCulled(State.range(0) != 0);
		Many.SetCulled(State.range(0) != 0);
		double FewSeconds = 0.0;
		double ManySeconds = 0.0;
		for (auto _ : State)
		{
			FewSeconds += BenchmarkSupport::SecondsOf([&] {
				for (int32 I = 0; I < 100; ++I)
				{
					Few.Railway->MoveTrains(1.0f / 60.0f);
				}
			});
			ManySeconds += BenchmarkSupport::SecondsOf([&] {
				for (int32 I = 0; I < 100; ++I)
				{
					Many.Railway->MoveTrains(1.0f / 60.0f);
				}
			});
		}
		State.SetLabel(State.range(0) != 0 ? "culled" : "placed");
		State.counters["ratio_10000_over_100_points"] = ManySeconds / FewSeconds;
	}
	BENCHMARK(BM_MoveTrainsPointRatio)->Arg(0)->Arg(1)->MinTime(2.0)->Unit(benchmark::kMillisecond);
}
