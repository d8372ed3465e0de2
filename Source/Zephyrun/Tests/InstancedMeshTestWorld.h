/*
 * Gives each test a world of its own, cube meshes with known bounds and ways to place actors, then
 * reads back the instanced components that the optimiser built. SetUp creates the world before the
 * test body runs; the helpers then fill it, and the static readers find a component by the mesh it
 * draws. Packages and meshes made here are gathered in Assets, because they live outside the world
 * and need their own release in TearDown.
 */
#pragma once

// A playing world with cube meshes and the level's optimiser, for the tests of
// instanced scenery.

#include "CPP_Additional_HISMOptimizer.h"
#include "Components/BoxComponent.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Containers/StringConv.h"

#include <gtest/gtest.h>

#include <functional>

class FInstancedMeshWorldTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		World = UWorld::CreateWorld(TEXT("InstancedMeshWorld"));
		ASSERT_NE(World, nullptr);
	}

	void TearDown() override
	{
		// The world goes first, so that its actors and components are torn down before the meshes
		// they draw are marked and collected.
		World->DestroyWorld();
		for (UObject* Object : Assets)
		{
			Object->MarkAsGarbage();
		}
		Assets.Reset();
		CollectGarbage();
	}

	// A cube mesh of half size Extent, named Name inside Outer (none: a package of its own).
	UStaticMesh* MakeMesh(const TCHAR* Name, double Extent = 50.0, UObject* Outer = nullptr)
	{
		if (Outer == nullptr)
		{
			Outer = CreatePackage(*FString::Printf(TEXT("/Game/Test/%s"), Name));
			// A package made here is recorded for TearDown. An Outer passed in by the test is not,
			// so its release stays with the caller.
			Assets.Add(Outer);
		}
		UStaticMesh* Mesh = NewObject<UStaticMesh>(Outer, Name);
		// The box is centred on the origin: the default Extent of 50 gives a cube 100 units wide.
		Mesh->SetBoundingBox(FBox(FVector(-Extent), FVector(Extent)));
		Assets.Add(Mesh);
		return Mesh;
	}

	// An optimiser placed by Transform, set up before its components are initialised
	// (as one placed in a level with edited presets).
	ACPP_Additional_HISMOptimizer* SpawnOptimizer(const FTransform& Transform = FTransform::Identity,
		const std::function<void(ACPP_Additional_HISMOptimizer*)>& Setup = nullptr)
	{
		auto* Optimizer = World->SpawnActorDeferred<ACPP_Additional_HISMOptimizer>(
			ACPP_Additional_HISMOptimizer::StaticClass(), Transform);
		if (Setup)
		{
			Setup(Optimizer);
		}
		Optimizer->FinishSpawning(Transform);
		return Optimizer;
	}

	// A tagged query-only box (a shape, like the track's colliders).
	AActor* PlaceTaggedBox(const FVector& Location, double Extent, FName Tag)
	{
		AActor* Blocker = World->SpawnActor<AActor>();
		UBoxComponent* Box = NewObject<UBoxComponent>(Blocker, TEXT("Box"));
		Box->SetBoxExtent(FVector(Extent));
		// The box becomes the root before it is moved, so setting its world location places the
		// whole actor.
		Blocker->SetRootComponent(Box);
		Box->SetWorldLocation(Location);
		Box->RegisterComponent();
		Blocker->Tags.Add(Tag);
		return Blocker;
	}

	// Returns the first created component that draws Mesh, or null if none does. A second
	// component with the same mesh would go unnoticed here.
	static UHierarchicalInstancedStaticMeshComponent* ComponentOf(const ACPP_Additional_HISMOptimizer* Optimizer, const UStaticMesh* Mesh)
	{
		for (UHierarchicalInstancedStaticMeshComponent* Component : Optimizer->GetCreatedComponents())
		{
			if (Component->GetStaticMesh() == Mesh)
			{
				return Component;
			}
		}
		return nullptr;
	}

	// A result of 0 covers both a mesh without a component and a component without instances.
	static int32 InstanceCount(const ACPP_Additional_HISMOptimizer* Optimizer, const UStaticMesh* Mesh)
	{
		const UHierarchicalInstancedStaticMeshComponent* Component = ComponentOf(Optimizer, Mesh);
		return Component != nullptr ? Component->GetInstanceCount() : 0;
	}

	// A failed lookup records a test failure but does not stop the test; with no component the
	// result stays the identity transform.
	static FTransform WorldInstance(const ACPP_Additional_HISMOptimizer* Optimizer, const UStaticMesh* Mesh, int32 Index)
	{
		FTransform Result;
		const UHierarchicalInstancedStaticMeshComponent* Component = ComponentOf(Optimizer, Mesh);
		EXPECT_TRUE(Component != nullptr && Component->GetInstanceTransform(Index, Result, /*bWorldSpace*/ true));
		return Result;
	}

	static void ExpectSamePlace(const FTransform& Actual, const FTransform& Expected, const char* What)
	{
		SCOPED_TRACE(What);
		EXPECT_TRUE(Actual.GetLocation().Equals(Expected.GetLocation(), 1e-6))
			<< TCHAR_TO_UTF8(*Actual.GetLocation().ToString()) << " vs " << TCHAR_TO_UTF8(*Expected.GetLocation().ToString());
		// A quaternion and its negation describe the same rotation, so either sign is accepted.
		EXPECT_TRUE(Actual.GetRotation().Equals(Expected.GetRotation(), 1e-6) ||
			Actual.GetRotation().Equals(-Expected.GetRotation(), 1e-6));
		EXPECT_TRUE(Actual.GetScale3D().Equals(Expected.GetScale3D(), 1e-6));
	}

	UWorld* World = nullptr;
	TArray<UObject*> Assets;
};
