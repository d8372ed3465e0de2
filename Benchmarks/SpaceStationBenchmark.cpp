// A space station grows once while its level starts: the cost per piece must not grow
// with the station (no scan of every actor or primitive per piece), with the hand-over
// to the optimiser, without it, and with no optimiser at all. Items are pieces grown;
// the hand-over alone is measured in instances per second.

#include <benchmark/benchmark.h>

#include "CPP_Additional_HISMOptimizer.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "ContentScene.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "SpaceStationBranchPiece.h"
#include "SpaceStationScene.h"

namespace
{
	enum EHandOver : int64
	{
		Submit = 0,
		Keep = 1,
		NoOptimizer = 2,
	};

	int32 PiecesOf(UWorld* World)
	{
		int32 Count = 0;
		for (AActor* Actor : World->GetActors())
		{
			Count += Cast<ASpaceStationBranchPiece>(Actor) != nullptr && !Actor->IsActorBeingDestroyed();
		}
		return Count;
	}

	int32 InstancesOf(const ACPP_Additional_HISMOptimizer* Optimizer)
	{
		int32 Count = 0;
		for (const UHierarchicalInstancedStaticMeshComponent* Component : Optimizer->GetCreatedComponents())
		{
			Count += Component->GetInstanceCount();
		}
		return Count;
	}

	// Every piece hands over one branch (or stub) mesh; details come on top.
	int32 HandedOverPieces(const ACPP_Additional_HISMOptimizer* Optimizer)
	{
		const TArray<UStaticMesh*>& Details = Cast<ASpaceStationBranchPiece>(SpaceStationClass(TEXT("Hub"))->GetDefaultObject())->DetailMeshes;
		int32 Count = 0;
		for (const UHierarchicalInstancedStaticMeshComponent* Component : Optimizer->GetCreatedComponents())
		{
			Count += Details.Contains(Component->GetStaticMesh()) ? 0 : Component->GetInstanceCount();
		}
		return Count;
	}

	// The content's station with a budget of range(0) above its track, grown in a fresh
	// world each time (the world's making and clearing are not timed).
	void BM_StationGrowth(benchmark::State& State)
	{
		FContentClasses::MakeAll();
		FSpaceStationSceneOptions Options;
		Options.Budget = static_cast<int32>(State.range(0));
		// Without an optimiser the pieces offer their meshes and stay.
		Options.bSubmitToHISM = State.range(1) != Keep;
		Options.bOptimizer = State.range(1) != NoOptimizer;
		// Every piece from the second ring on still probes the track, but none is stopped.
		Options.TrackZ = -20000.0;
		int64 Pieces = 0;
		int32 Serial = 0;
		for (auto _ : State)
		{
			State.PauseTiming();
			UWorld* World = UWorld::CreateWorld(*FString::Printf(TEXT("StationBenchmark_%d"), Serial++));
			State.ResumeTiming();
			const FSpaceStationScene Scene = BuildSpaceStationScene(World, Options);
			State.PauseTiming();
			Pieces += State.range(1) == Submit ? HandedOverPieces(Scene.Optimizer) : PiecesOf(World);
			World->DestroyWorld();
			CollectGarbage();
			State.ResumeTiming();
		}
		State.SetItemsProcessed(Pieces);
		State.counters["pieces"] = benchmark::Counter(static_cast<double>(Pieces) / static_cast<double>(State.iterations()));
	}
	BENCHMARK(BM_StationGrowth)
		->ArgNames({"budget", "handover"})
		->ArgsProduct({{1000, 2000}, {Submit, Keep, NoOptimizer}})
		->Unit(benchmark::kMillisecond);

	// The hand-over alone: every mesh of a kept station of range(0) pieces into a fresh,
	// turned optimiser, one world-space add per component as a piece makes them.
	void BM_StationHandOver(benchmark::State& State)
	{
		FContentClasses::MakeAll();
		UWorld* World = UWorld::CreateWorld(TEXT("StationHandOverBenchmark"));
		FSpaceStationSceneOptions Options;
		Options.Budget = static_cast<int32>(State.range(0));
		Options.bSubmitToHISM = false;
		Options.bOptimizer = false;
		Options.TrackZ = -20000.0;
		BuildSpaceStationScene(World, Options);
		TArray<UStaticMeshComponent*> Meshes;
		for (AActor* Actor : World->GetActors())
		{
			if (Cast<ASpaceStationBranchPiece>(Actor) != nullptr)
			{
				TArray<UStaticMeshComponent*> Own;
				Actor->GetComponents(Own);
				Meshes.Append(Own);
			}
		}
		int64 Instances = 0;
		const FTransform Place(FRotator(0.0, 30.0, 0.0), FVector(350000.0, 200000.0, 0.0));
		for (auto _ : State)
		{
			State.PauseTiming();
			auto* Optimizer = World->SpawnActorDeferred<ACPP_Additional_HISMOptimizer>(ACPP_Additional_HISMOptimizer::StaticClass(), Place);
			Optimizer->FinishSpawning(Place);
			State.ResumeTiming();
			for (UStaticMeshComponent* Mesh : Meshes)
			{
				Optimizer->AddMeshArrayToHISM(Mesh->GetStaticMesh(), {Mesh->GetComponentTransform()});
			}
			State.PauseTiming();
			Instances += InstancesOf(Optimizer);
			Optimizer->Destroy();
			State.ResumeTiming();
		}
		State.SetItemsProcessed(Instances);
		World->DestroyWorld();
		CollectGarbage();
	}
	BENCHMARK(BM_StationHandOver)->ArgName("budget")->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
}
