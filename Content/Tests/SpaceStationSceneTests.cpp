// The space station scene: the station grows and hands over to the turned optimiser
// (every piece an instance, stubs and dropped details shown), the same seed writes the
// same bytes, and the generator moves by exactly the draws the grown tree implies.
#include "CPP_Additional_HISMOptimizer.h"
#include "Components/BoxComponent.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "FileTestSupport.h"
#include "Math/CRand.h"
#include "Misc/FileHelper.h"
#include "SpaceStationBranchPiece.h"
#include "SpaceStationScene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace
{
	using FPiece = ASpaceStationBranchPiece;

	class SpaceStationSceneTest : public ::testing::Test
	{
	protected:
		void TearDown() override
		{
			for (UWorld* World : Worlds)
			{
				World->DestroyWorld();
			}
			CollectGarbage();
		}

		UWorld* NewWorld()
		{
			Worlds.Add(UWorld::CreateWorld(*FString::Printf(TEXT("SpaceStationSceneWorld_%d"), Worlds.Num())));
			return Worlds.Last();
		}

		// The pieces of a world in spawn order (pre-order of the tree).
		static TArray<FPiece*> Pieces(UWorld* World)
		{
			TArray<FPiece*> Found;
			for (AActor* Actor : World->GetActors())
			{
				if (FPiece* Piece = Cast<FPiece>(Actor); Piece && !Piece->IsActorBeingDestroyed())
				{
					Found.Add(Piece);
				}
			}
			return Found;
		}

		TArray<UWorld*> Worlds;
	};

	std::map<FString, int32> InstancesByMesh(const ACPP_Additional_HISMOptimizer* Optimizer)
	{
		std::map<FString, int32> Counts;
		for (const UHierarchicalInstancedStaticMeshComponent* Component : Optimizer->GetCreatedComponents())
		{
			Counts[Component->GetStaticMesh()->GetName()] += Component->GetInstanceCount();
		}
		return Counts;
	}

	int32 RedProbes(const FPiece* Piece)
	{
		TArray<UBoxComponent*> Boxes;
		Piece->GetComponents(Boxes);
		int32 Red = 0;
		for (const UBoxComponent* Box : Boxes)
		{
			Red += Box->ShapeColor == FColor(255, 0, 0);
		}
		return Red;
	}
}

TEST_F(SpaceStationSceneTest, TheStationHandsOverInPlaceWithStubsAndDroppedDetails)
{
	const FSpaceStationScene Scene = BuildSpaceStationScene(NewWorld());
	ASSERT_NE(Scene.Optimizer, nullptr);
	EXPECT_GE(Scene.Budget, 14);
	EXPECT_LE(Scene.Budget, 24);
	EXPECT_FALSE(Scene.Root.IsValid()); // handed over and gone
	EXPECT_TRUE(Pieces(Worlds[0]).IsEmpty());

	// The same growth with the pieces kept: one instance per mesh component, in place.
	FSpaceStationSceneOptions Kept;
	Kept.bSubmitToHISM = false;
	Kept.bDebugBoxes = true;
	BuildSpaceStationScene(NewWorld(), Kept);
	const TArray<FPiece*> Grown = Pieces(Worlds[1]);
	std::map<FString, int32> Meshes;
	std::map<FString, TArray<FTransform>> Places;
	int32 Stubs = 0;
	int32 Dropped = 0;
	for (const FPiece* Piece : Grown)
	{
		Stubs += Piece->IsCollisionStub();
		Dropped += Piece->IsCollisionStub() ? 0 : RedProbes(Piece);
		TArray<UStaticMeshComponent*> Components;
		Piece->GetComponents(Components);
		for (const UStaticMeshComponent* Component : Components)
		{
			++Meshes[Component->GetStaticMesh()->GetName()];
			Places[Component->GetStaticMesh()->GetName()].Add(Component->GetComponentTransform());
		}
	}
	EXPECT_EQ(InstancesByMesh(Scene.Optimizer), Meshes);
	// The scene is there to show both: pieces turned into stubs at the track and
	// details dropped there.
	EXPECT_GT(Stubs, 0);
	EXPECT_GT(Dropped, 0);
	EXPECT_EQ(Meshes[SpaceStationStubMesh()->GetName()], Stubs);
	// A piece hands over after its subtree, so instances come in post-order: matched
	// as a set.
	for (const UHierarchicalInstancedStaticMeshComponent* Component : Scene.Optimizer->GetCreatedComponents())
	{
		TArray<FTransform>& Expected = Places[Component->GetStaticMesh()->GetName()];
		for (int32 I = 0; I < Component->GetInstanceCount(); ++I)
		{
			FTransform Instance;
			Component->GetInstanceTransform(I, Instance, true);
			const int32 Match = Expected.IndexOfByPredicate([&](const FTransform& T) { return Instance.Equals(T, 1e-6); });
			ASSERT_NE(Match, INDEX_NONE) << Component->GetName().ToUTF8() << " " << I;
			Expected.RemoveAt(Match);
		}
	}
}

TEST_F(SpaceStationSceneTest, TheSameSeedWritesTheSameBytes)
{
	auto Export = [&](int32 Seed, const KestoTest::FScopedTempDir& Dir) {
		FSpaceStationSceneOptions Options;
		Options.Seed = Seed;
		const FSpaceStationScene Scene = BuildSpaceStationScene(NewWorld(), Options);
		FString Error;
		EXPECT_TRUE(ExportSpaceStationScene(Scene, Dir.Path(), Error)) << Error.ToUTF8();
	};
	auto Read = [](const KestoTest::FScopedTempDir& Dir, const char* Name) {
		TArray<uint8> Bytes;
		EXPECT_TRUE(FFileHelper::LoadFileToArray(Bytes, *Dir.Path(Name))) << Name;
		return Bytes;
	};
	KestoTest::FScopedTempDir First;
	KestoTest::FScopedTempDir Second;
	KestoTest::FScopedTempDir Other;
	Export(7, First);
	Export(7, Second);
	Export(8, Other);
	for (const char* Name : {"SpaceStation.obj", "SpaceStationTop.png", "SpaceStationSide.png"})
	{
		const TArray<uint8> Bytes = Read(First, Name);
		EXPECT_GT(Bytes.Num(), 1000) << Name;
		EXPECT_EQ(Bytes, Read(Second, Name)) << Name;
	}
	EXPECT_NE(Read(First, "SpaceStation.obj"), Read(Other, "SpaceStation.obj"));

	// Every group the OBJ promises is there.
	std::ifstream Obj(First.Native("SpaceStation.obj"));
	std::string Line;
	TArray<std::string> Groups;
	while (std::getline(Obj, Line))
	{
		if (Line.rfind("g ", 0) == 0)
		{
			Groups.Add(Line.substr(2));
		}
	}
	for (const char* Group : {"StationHub", "Stubs", "RemovedDetails", "Track"})
	{
		EXPECT_TRUE(Groups.Contains(std::string(Group))) << Group;
	}
}

TEST_F(SpaceStationSceneTest, TheGeneratorMovesByTheDrawsTheTreeImplies)
{
	for (const int32 Seed : {1, 2024, 31337})
	{
		SCOPED_TRACE(Seed);
		FSpaceStationSceneOptions Kept;
		Kept.Seed = Seed;
		Kept.bSubmitToHISM = false;
		Kept.bOptimizer = false;
		Kept.bDebugBoxes = true;
		const uint64 Before = FCRand::GetDrawCount();
		BuildSpaceStationScene(NewWorld(), Kept);
		const uint64 Draws = FCRand::GetDrawCount() - Before;

		const TArray<FPiece*> Grown = Pieces(Worlds.Last());
		uint64 Implied = 1; // the root's budget
		for (int32 P = 0; P < Grown.Num(); ++P)
		{
			const FPiece* Piece = Grown[P];
			if (Piece->IsCollisionStub())
			{
				continue;
			}
			int32 DetailPoints = 0;
			int32 Active = 0;
			for (const FSpaceStationSpawnPoint& Point : Piece->SpawnPointsArray)
			{
				DetailPoints += Point.UseForDetails;
				Active += Point.isActive && !Point.UseForDetails;
			}
			// A detail point draws its chance; a detail that passed, its mesh and yaw
			// (kept or dropped at the track).
			const int32 Passed = Piece->DetailMeshComponents.Num() + RedProbes(Piece);
			Implied += DetailPoints + 2 * Passed;
			// Every active point draws a yaw and a class.
			Implied += 2 * Active;
			const int32 R = Piece->BranchPiecesToGenerate - 1;
			if (Active < 2 || R <= 0)
			{
				continue;
			}
			// The split draws the main point and the share, then one per unit beyond the
			// main point's budget. The share's least value fixes that budget or makes it
			// the largest of the children.
			int32 Main = 0;
			if (FMath::RoundToInt(Piece->FirstBranchPiecesPercentageMin * static_cast<float>(R)) >= R - Active + 1)
			{
				Main = FMath::Max(R - Active + 1, 1);
			}
			else
			{
				for (int32 C = P + 1; C < Grown.Num() && Grown[C]->GenerationIndex > Piece->GenerationIndex; ++C)
				{
					if (Grown[C]->GenerationIndex == Piece->GenerationIndex + 1)
					{
						Main = FMath::Max(Main, Grown[C]->BranchPiecesToGenerate);
					}
				}
			}
			Implied += 2 + (R - Main);
		}
		EXPECT_EQ(Draws, Implied);
	}
}
