// The space station: a hand-made golden tree from a scripted sequence, the
// tree's invariants over many seeds, and the mended failure modes.
#include "Components/BoxComponent.h"
#include "Components/StaticMeshComponent.h"
#include "InstancedMeshTestWorld.h"
#include "Math/CRand.h"
#include "SpaceStationBranchPiece.h"
#include "ZephyrunNames.h"

#include <functional>
#include <limits>

namespace
{
	using FPiece = ASpaceStationBranchPiece;

	FSpaceStationSpawnPoint Point(const FVector& At, bool bActive, bool bDetail = false)
	{
		FSpaceStationSpawnPoint P;
		P.SpawnPointTransform = FTransform(At);
		P.isActive = bActive;
		P.UseForDetails = bDetail;
		return P;
	}

	bool SameYaw(const FQuat& Actual, double Yaw)
	{
		const FQuat Expected(FRotator(0.0, Yaw, 0.0));
		return Actual.Equals(Expected, 1e-6) || Actual.Equals(-Expected, 1e-6);
	}

	FBox Grown(const FBox& Box, double By)
	{
		return FBox(Box.Min - FVector(By), Box.Max + FVector(By));
	}

	class FSpaceStationTest : public FInstancedMeshWorldTest
	{
	protected:
		void SetUp() override
		{
			FInstancedMeshWorldTest::SetUp();
			Cube = MakeMesh(TEXT("StationCube"), 50.0);
			Small = MakeMesh(TEXT("StationDetail"), 20.0);
			Pillar = MakeMesh(TEXT("StationPreview"), 10.0);
		}

		// A content class of the piece with its defaults set by Setup.
		UClass* PieceClass(const TCHAR* Name, const std::function<void(FPiece&)>& Setup)
		{
			static int32 Serial = 0;
			UClass* Class = UClass::CreateRuntimeClass(FName(*FString::Printf(TEXT("%s_%d"), Name, ++Serial)), FPiece::StaticClass());
			auto* Defaults = Cast<FPiece>(Class->GetDefaultObject());
			Defaults->SubmitToHISM = false;
			Defaults->BranchMesh->SetStaticMesh(Cube);
			Setup(*Defaults);
			return Class;
		}

		static FPiece& Defaults(UClass* Class) { return *Cast<FPiece>(Class->GetDefaultObject()); }

		FPiece* SpawnRoot(UClass* Class, const FTransform& At)
		{
			if (!World->HasBegunPlay())
			{
				World->BeginPlay();
			}
			return World->SpawnActor<FPiece>(Class, At);
		}

		void Ticks(int32 Count)
		{
			for (int32 I = 0; I < Count; ++I)
			{
				World->Tick(0.016f);
			}
		}

		TArray<FPiece*> Pieces() const
		{
			TArray<FPiece*> Result;
			for (AActor* Actor : World->GetActors())
			{
				if (auto* Piece = Cast<FPiece>(Actor))
				{
					Result.Add(Piece);
				}
			}
			return Result;
		}

		UStaticMesh* Cube = nullptr;
		UStaticMesh* Small = nullptr;
		UStaticMesh* Pillar = nullptr;
	};

	const FVector Far(20000.0, 0.0, 0.0);
}

TEST_F(FSpaceStationTest, PiecesHaveTheirDefaultsAndTheirOwnParts)
{
	const FPiece& D = *GetDefault<FPiece>();
	EXPECT_EQ(D.GenerationStartFrames, 1);
	EXPECT_TRUE(D.IsFirstBranchPiece);
	EXPECT_EQ(D.MinBranchPieces, 3);
	EXPECT_EQ(D.MaxBranchPieces, 8);
	EXPECT_FLOAT_EQ(D.FirstBranchPiecesPercentageMin, 0.7f);
	EXPECT_FLOAT_EQ(D.FirstBranchPiecesPercentageMax, 0.9f);
	EXPECT_TRUE(D.SubmitToHISM);
	EXPECT_EQ(D.CollisionCheckFromGeneration, 2);
	EXPECT_FLOAT_EQ(D.DetailMeshProbability, 0.5f);
	EXPECT_EQ(FSpaceStationSpawnPoint().Name, FString(TEXT("SpawnPoint")));
	EXPECT_FLOAT_EQ(FZR_SplineMesh().EndTimeInSplineTile, 1.0f);
	for (const char* Name : {"IsFirstBranchPiece", "BranchPiecesToGenerate", "PassedWorldTransform", "GenerationIndex"})
	{
		const FProperty* Property = FPiece::StaticClass()->FindPropertyByName(FName(Name));
		ASSERT_NE(Property, nullptr) << Name;
		EXPECT_TRUE(Property->HasAnyPropertyFlags(CPF_ExposeOnSpawn)) << Name;
	}
	EXPECT_EQ(D.BranchMesh->GetFName(), FName(TEXT("BranchPiece")));
	EXPECT_TRUE(D.BranchMesh->GetRelativeLocation().Equals(FVector(100.0, 0.0, 0.0)));

	UClass* Content = PieceClass(TEXT("Hub"), [](FPiece&) {});
	FPiece* A = SpawnRoot(Content, FTransform(Far));
	FPiece* B = SpawnRoot(Content, FTransform(Far * 2.0));
	for (FPiece* Piece : {A, B})
	{
		EXPECT_EQ(Piece->BranchMesh->GetOuter(), Piece);
		EXPECT_EQ(Piece->DefaultSceneRoot->GetOuter(), Piece);
		EXPECT_EQ(Piece->BranchMesh->GetStaticMesh(), Cube);
	}
}

TEST_F(FSpaceStationTest, GoldenTreeFromAScriptedSequence)
{
	UClass* Cap = PieceClass(TEXT("Cap"), [](FPiece&) {});
	UClass* Corridor = PieceClass(TEXT("Corridor"), [&](FPiece& D) {
		D.SpawnPointsArray = {Point(FVector(500.0, 0.0, 0.0), true)};
		D.EndPieces = {Cap};
	});
	Defaults(Corridor).BranchPieces = {Corridor};
	UClass* Hub = PieceClass(TEXT("Hub"), [&](FPiece& D) {
		D.MinBranchPieces = 8;
		D.MaxBranchPieces = 8;
		D.SpawnPointsArray = {Point(FVector(1000.0, 0.0, 0.0), true), Point(FVector(0.0, 1000.0, 0.0), true),
			Point(FVector(-1000.0, 0.0, 0.0), true), Point(FVector(0.0, 0.0, 500.0), false, true)};
		D.BranchPieces = {Corridor};
		D.EndPieces = {Cap};
		D.DetailMeshes = {Small};
	});

	const uint64 Before = FCRand::GetDrawCount();
	FCRand::FScopedScript Script({
		32767,              // budget 8 to 8: still one draw (1.0 gives index 0 of 1)
		0, 100, 32767,      // detail: passes, mesh 0, yaw 180
		16384, 16384,       // main point 1 of 3; share 0.80000305: min(round(5.6), 7 - 3 + 1) = 5
		0, 32767,           // the two other units: point 0, then point 2
		8192, 5,            // point 0: yaw 90, corridor (budget 1)
		24576, 7,           //   its cap: yaw 270
		0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, // point 1: a chain of corridors 5..1 and its cap, yaw 0
		16384, 9,           // point 2: yaw 180, corridor (budget 1)
		0, 11,              //   its cap: yaw 0
	});
	FPiece* Root = SpawnRoot(Hub, FTransform(Far));
	EXPECT_EQ(Root->BranchPiecesToGenerate, 8);
	Ticks(1);
	EXPECT_EQ(Script.Remaining(), 0);
	EXPECT_EQ(FCRand::GetDrawCount() - Before, 28u);

	struct FRow
	{
		UClass* Class;
		int32 Budget;
		int32 Depth;
		double Yaw;
		FVector Place;
	};
	const TArray<FRow> Expected = {
		{Hub, 8, 0, 0.0, Far},
		{Corridor, 1, 1, 90.0, FVector(21000.0, 0.0, 0.0)},
		{Cap, 0, 2, 0.0, FVector(21000.0, 500.0, 0.0)},
		{Corridor, 5, 1, 0.0, FVector(20000.0, 1000.0, 0.0)},
		{Corridor, 4, 2, 0.0, FVector(20500.0, 1000.0, 0.0)},
		{Corridor, 3, 3, 0.0, FVector(21000.0, 1000.0, 0.0)},
		{Corridor, 2, 4, 0.0, FVector(21500.0, 1000.0, 0.0)},
		{Corridor, 1, 5, 0.0, FVector(22000.0, 1000.0, 0.0)},
		{Cap, 0, 6, 0.0, FVector(22500.0, 1000.0, 0.0)},
		{Corridor, 1, 1, 180.0, FVector(19000.0, 0.0, 0.0)},
		{Cap, 0, 2, 180.0, FVector(18500.0, 0.0, 0.0)},
	};
	const TArray<FPiece*> Grown = Pieces();
	ASSERT_EQ(Grown.Num(), Expected.Num());
	for (int32 I = 0; I < Expected.Num(); ++I)
	{
		SCOPED_TRACE(I);
		EXPECT_EQ(Grown[I]->GetClass(), Expected[I].Class);
		EXPECT_EQ(Grown[I]->BranchPiecesToGenerate, Expected[I].Budget);
		EXPECT_EQ(Grown[I]->GenerationIndex, Expected[I].Depth);
		EXPECT_TRUE(SameYaw(Grown[I]->GetActorQuat(), Expected[I].Yaw));
		EXPECT_TRUE(Grown[I]->GetActorLocation().Equals(Expected[I].Place, 1e-6));
		EXPECT_EQ(Grown[I]->IsEndPiece(), Expected[I].Class == Cap);
	}
	ASSERT_EQ(Root->DetailMeshComponents.Num(), 1);
	const FTransform Detail = Root->DetailMeshComponents[0]->GetComponentTransform();
	EXPECT_TRUE(Detail.GetLocation().Equals(Far + FVector(0.0, 0.0, 500.0), 1e-6));
	EXPECT_TRUE(SameYaw(Detail.GetRotation(), 180.0));
	EXPECT_TRUE(Detail.GetScale3D().Equals(FVector(2.5)));
	EXPECT_TRUE(Root->GetInstanceComponents().Contains(Root->DetailMeshComponents[0]));
}
