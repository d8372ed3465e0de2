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

	// The point gets no rotation and unit scale, and fields not set here, such as its name, keep
	// their defaults. In these tests an active point with bDetail false takes a branch or end
	// piece, and bDetail true makes it a place for a detail mesh.
	FSpaceStationSpawnPoint Point(const FVector& At, bool bActive, bool bDetail = false)
	{
		FSpaceStationSpawnPoint P;
		P.SpawnPointTransform = FTransform(At);
		P.isActive = bActive;
		P.UseForDetails = bDetail;
		return P;
	}

	// A quaternion and its negation are the same rotation, so both signs are accepted. Comparing
	// one sign alone could fail on a correct yaw after several turns are multiplied together.
	bool SameYaw(const FQuat& Actual, double Yaw)
	{
		const FQuat Expected(FRotator(0.0, Yaw, 0.0));
		return Actual.Equals(Expected, 1e-6) || Actual.Equals(-Expected, 1e-6);
	}

	// Moves each face outward by By, so a side of 100 grown by 20 becomes 140.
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
			// The cube reaches 50 from its centre; the probe test relies on this in its expected
			// extent of 50 * Scale + 200.
			Cube = MakeMesh(TEXT("StationCube"), 50.0);
			Small = MakeMesh(TEXT("StationDetail"), 20.0);
			Pillar = MakeMesh(TEXT("StationPreview"), 10.0);
		}

		// A content class of the piece with its defaults set by Setup.
		UClass* PieceClass(const TCHAR* Name, const std::function<void(FPiece&)>& Setup)
		{
			// The counter outlives a single test, so two tests that both ask for "Hub" get
			// different class names.
			static int32 Serial = 0;
			UClass* Class = UClass::CreateRuntimeClass(FName(*FString::Printf(TEXT("%s_%d"), Name, ++Serial)), FPiece::StaticClass());
			auto* Defaults = Cast<FPiece>(Class->GetDefaultObject());
			// These values are set before Setup runs, so a test can still override them, as the
			// one without an optimiser does with SubmitToHISM.
			Defaults->SubmitToHISM = false;
			Defaults->BranchMesh->SetStaticMesh(Cube);
			Setup(*Defaults);
			return Class;
		}

		// Edits a class after it exists. A class that lists itself needs this, because its pointer
		// is not yet known while its own Setup runs.
		static FPiece& Defaults(UClass* Class) { return *Cast<FPiece>(Class->GetDefaultObject()); }

		// Play has to begin before the spawn, and the guard lets a test spawn several roots in one
		// world. The budget is already drawn when this returns, but the tree grows in later ticks.
		FPiece* SpawnRoot(UClass* Class, const FTransform& At)
		{
			if (!World->HasBegunPlay())
			{
				World->BeginPlay();
			}
			return World->SpawnActor<FPiece>(Class, At);
		}

		// Growth is counted in frames, so the number of ticks matters to the tests rather than the
		// time they add up to.
		void Ticks(int32 Count)
		{
			for (int32 I = 0; I < Count; ++I)
			{
				World->Tick(0.016f);
			}
		}

		// Keeps the world's actor order. The golden and seed tests read it as pre-order: a piece,
		// then its first subtree, then the next.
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

	// Well away from the origin, where a piece would wait one tick more and skip the track test,
	// as the last test shows.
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
	// These are found by name through reflection, so renaming one of the properties fails here at
	// run time and not when compiling.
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
	// Two instances of one class show that each owns its components, rather than sharing those of
	// the class defaults.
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
	// The corridor continues itself, so a chain can be as long as its budget allows; with budget 1
	// nothing is left for another corridor and its point gets a cap.
	Defaults(Corridor).BranchPieces = {Corridor};
	UClass* Hub = PieceClass(TEXT("Hub"), [&](FPiece& D) {
		// Equal limits fix the budget at 8. The hub uses one unit itself and shares the other 7
		// among its three active points.
		D.MinBranchPieces = 8;
		D.MaxBranchPieces = 8;
		D.SpawnPointsArray = {Point(FVector(1000.0, 0.0, 0.0), true), Point(FVector(0.0, 1000.0, 0.0), true),
			Point(FVector(-1000.0, 0.0, 0.0), true), Point(FVector(0.0, 0.0, 500.0), false, true)};
		D.BranchPieces = {Corridor};
		D.EndPieces = {Cap};
		D.DetailMeshes = {Small};
	});

	// Taken before the spawn, because the budget draw happens there and counts towards the 28.
	const uint64 Before = FCRand::GetDrawCount();
	// A piece takes two draws, its yaw and then its class. The yaw draw picks a quarter turn: 8192
	// / 32767 is about 0.25, giving 90 degrees. Each class list here has one entry, so values such
	// as 5, 7 or 9 all pick index 0. The main point's share is 0.7 + 0.2 * 0.500015, and the cap
	// of 5 leaves one unit for each of the other two points.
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
	// With the default of one start frame, a single tick grows the whole tree.
	Ticks(1);
	// The two checks work together: nothing left over means no draw was skipped, and a count of 28
	// means none was made beyond the script.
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
	// Yaw and place are in the world, so turns add up along a branch. The first corridor is turned
	// by 90, which points its local X along world Y and puts its cap at 21000, 500; the cap's own
	// 270 brings the sum to 360, or 0. The direct children's budgets 1, 5 and 1 add up to 7, the
	// hub's 8 less itself.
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
	// Must stop the test on a mismatch, since the loop below indexes Grown by the expected rows.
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

TEST_F(FSpaceStationTest, AnEndPieceListingItselfCapsItsPointsOnceAndEnds)
{
	// The cap has an active point of its own and, from the next line, lists itself as end piece.
	// Without a stop, each cap would call for another forever.
	UClass* Cap = PieceClass(TEXT("SelfCap"), [](FPiece& D) { D.SpawnPointsArray = {Point(FVector(300.0, 0.0, 0.0), true)}; });
	Defaults(Cap).EndPieces = {Cap};
	UClass* Hub = PieceClass(TEXT("LoneHub"), [&](FPiece& D) {
		D.MinBranchPieces = 1;
		// A budget of 1 is used up by the hub itself, so its point gets an end piece straight
		// away.
		D.MaxBranchPieces = 1;
		D.SpawnPointsArray = {Point(FVector(1000.0, 0.0, 0.0), true)};
		D.EndPieces = {Cap};
	});
	SpawnRoot(Hub, FTransform(Far));
	// The second tick would show a cap that kept growing after the first.
	Ticks(2);
	const TArray<FPiece*> Grown = Pieces();
	ASSERT_EQ(Grown.Num(), 3);
	EXPECT_EQ(Grown[1]->GetClass(), Cap);
	EXPECT_EQ(Grown[2]->GetClass(), Cap);
	EXPECT_EQ(Grown[2]->GenerationIndex, 2);
}

TEST_F(FSpaceStationTest, ADeepChainGrowsWithoutDeepRecursion)
{
	constexpr int32 Depth = 20000;
	UClass* Corridor = PieceClass(TEXT("DeepCorridor"), [](FPiece& D) {
		D.SpawnPointsArray = {Point(FVector(500.0, 0.0, 0.0), true)};
		// No piece reaches this depth, so the track test is off for the whole chain.
		D.CollisionCheckFromGeneration = std::numeric_limits<int32>::max();
	});
	Defaults(Corridor).BranchPieces = {Corridor};
	// Corridors use one unit each and there is no end piece to add, so the chain has exactly Depth
	// pieces.
	Defaults(Corridor).MinBranchPieces = Depth;
	Defaults(Corridor).MaxBranchPieces = Depth;
	// Far enough that the chain's random walk never comes near the origin.
	SpawnRoot(Corridor, FTransform(FVector(2.0e6, 0.0, 0.0)));
	Ticks(1);
	const TArray<FPiece*> Grown = Pieces();
	ASSERT_EQ(Grown.Num(), Depth);
	for (int32 I = 0; I < Depth; ++I)
	{
		// Depth rises as budget falls: piece 0 has 20000 and the last has 1. Asserting stops at
		// the first break instead of printing thousands of failures.
		ASSERT_EQ(Grown[I]->GenerationIndex, I);
		ASSERT_EQ(Grown[I]->BranchPiecesToGenerate, Depth - I);
	}
}

TEST_F(FSpaceStationTest, WithoutAnOptimiserTheStationStays)
{
	UClass* Cap = PieceClass(TEXT("KeptCap"), [](FPiece& D) { D.SubmitToHISM = true; });
	UClass* Hub = PieceClass(TEXT("KeptHub"), [&](FPiece& D) {
		// Handing over is asked for, but no optimiser is spawned in this world, so meshes and
		// actors must stay.
		D.SubmitToHISM = true;
		D.SpawnPointsArray = {Point(FVector(1000.0, 0.0, 0.0), true), Point(FVector(0.0, 0.0, 300.0), false, true)};
		D.EndPieces = {Cap};
		D.DetailMeshes = {Small};
		// At 1.0 the detail is certain to be placed, so the count of one below does not depend on
		// the random sequence.
		D.DetailMeshProbability = 1.0f;
		D.MinBranchPieces = 1;
		D.MaxBranchPieces = 1;
	});
	SpawnRoot(Hub, FTransform(Far));
	Ticks(2);
	const TArray<FPiece*> Grown = Pieces();
	ASSERT_EQ(Grown.Num(), 2);
	EXPECT_EQ(Grown[0]->BranchMesh->GetStaticMesh(), Cube);
	EXPECT_EQ(Grown[0]->DetailMeshComponents.Num(), 1);
	EXPECT_EQ(Grown[1]->BranchMesh->GetStaticMesh(), Cube);
}

TEST_F(FSpaceStationTest, ARootDestroyedDuringItsCountdownNeverGrows)
{
	UClass* Cap = PieceClass(TEXT("NeverCap"), [](FPiece&) {});
	UClass* Hub = PieceClass(TEXT("NeverHub"), [&](FPiece& D) {
		D.GenerationStartFrames = 3;
		D.SpawnPointsArray = {Point(FVector(1000.0, 0.0, 0.0), true)};
		D.EndPieces = {Cap};
	});
	FPiece* Root = SpawnRoot(Hub, FTransform(Far));
	Ticks(1);
	// One of three frames has passed. The root is destroyed here, while two are still to go.
	EXPECT_EQ(Root->GetGenerationFramesLeft(), 2);
	Root->Destroy();
	// Read after the spawn and the destruction, so the root's own budget draw is not counted.
	const uint64 Before = FCRand::GetDrawCount();
	// More ticks than the two that were left, so a countdown still running would have fired.
	Ticks(5);
	EXPECT_EQ(FCRand::GetDrawCount(), Before);
	EXPECT_EQ(Pieces().Num(), 0);
}

TEST_F(FSpaceStationTest, TheBranchProbeHasThePiecesWorldSize)
{
	// The mesh's box sits 300 below a tagged box 20 high: at scale 1 the probe
	// reaches 250, at scale 3 it reaches 350.
	struct FCase
	{
		double Scale;
		bool bStub;
	};
	for (const FCase& Case : {FCase{1.0, false}, FCase{3.0, true}})
	{
		SCOPED_TRACE(Case.Scale);
		UClass* Cap = PieceClass(TEXT("ProbeCap"), [](FPiece&) {});
		UClass* Hub = PieceClass(TEXT("ProbeHub"), [&](FPiece& D) {
			// The default starts at generation 2; 0 makes the root itself subject to the test.
			D.CollisionCheckFromGeneration = 0;
			// The debug box stays on the piece as a component, which lets the test read the
			// probe's size and result.
			D.ShowCollisionDebugBoxes = true;
			D.SpawnPointsArray = {Point(FVector(1000.0, 0.0, 0.0), true)};
			D.EndPieces = {Cap};
			D.MinBranchPieces = 1;
			D.MaxBranchPieces = 1;
			D.CollisionMesh = Pillar;
		});
		const FVector At = Far * Case.Scale;
		FPiece* Root = SpawnRoot(Hub, FTransform(FQuat::Identity, At, FVector(Case.Scale)));
		// The tagged box spans 320 to 340 above the mesh. A probe of 50 * 1 + 200 = 250 misses it,
		// and one of 50 * 3 + 200 = 350 reaches it. The place comes from the mesh component
		// because its offset from the root grows with the scale. Placing the box after the spawn
		// is early enough, as the probe runs in the tick.
		AActor* Track = PlaceTaggedBox(Root->BranchMesh->GetComponentLocation() + FVector(0.0, 0.0, 330.0), 10.0, NAME_Trackmesh);
		Ticks(1);
		EXPECT_EQ(Root->IsCollisionStub(), Case.bStub);
		// A stub swaps its mesh for CollisionMesh and grows nothing, so it stands alone; otherwise
		// the hub keeps the cube and gets its cap.
		EXPECT_EQ(Root->BranchMesh->GetStaticMesh(), Case.bStub ? Pillar : Cube);
		EXPECT_EQ(Pieces().Num(), Case.bStub ? 1 : 2);
		TArray<UBoxComponent*> Boxes;
		Root->GetComponents(Boxes);
		ASSERT_EQ(Boxes.Num(), 1);
		// The component's unscaled extent already holds the world size, so the actor's scale must
		// not be applied to it again.
		EXPECT_TRUE(Boxes[0]->GetUnscaledBoxExtent().Equals(FVector(50.0 * Case.Scale + 200.0)));
		EXPECT_EQ(Boxes[0]->ShapeColor, Case.bStub ? FColor(255, 0, 0) : FColor(0, 255, 0));
		// Both cases share one world, so the pieces and the track have to go before the next case
		// counts pieces.
		for (FPiece* Piece : Pieces())
		{
			Piece->Destroy();
		}
		Track->Destroy();
	}
}

TEST_F(FSpaceStationTest, PreviewsFollowTheSettingAtConstruction)
{
	UClass* Hub = PieceClass(TEXT("PreviewHub"), [&](FPiece& D) {
		D.ShowPreviewMeshes = true;
		D.PreviewMesh = Pillar;
		D.DetailMeshes = {Small};
		D.DetailMeshProbability = 1.0f;
		D.SpawnPointsArray = {Point(FVector(1000.0, 0.0, 0.0), true), Point(FVector(0.0, 0.0, 300.0), false, true),
			Point(FVector(0.0, 1000.0, 0.0), false)};
	});
	World->BeginPlay();
	const uint64 Before = FCRand::GetDrawCount();
	FPiece* Piece = World->SpawnActorDeferred<FPiece>(Hub, FTransform(Far));
	// The spawn is deferred so that these are set before construction and play read them. A piece
	// that is not the first draws no budget and waits for no countdown: its details are there as
	// soon as spawning finishes.
	Piece->IsFirstBranchPiece = false;
	Piece->SubmitToHISM = false;
	Piece->PassedWorldTransform = FTransform(Far);
	Piece->FinishSpawning(FTransform(Far));
	// The detail preview's mesh; the detail's probability, mesh and yaw; the
	// empty end point's yaw.
	EXPECT_EQ(FCRand::GetDrawCount() - Before, 5u);
	EXPECT_EQ(Piece->DetailMeshComponents.Num(), 1);
	// Three points give two previews: the active one and the detail one. The point that is neither
	// gets none.
	ASSERT_EQ(Piece->PreviewMeshComponents.Num(), 2);
	EXPECT_EQ(Piece->PreviewMeshComponents[0]->GetStaticMesh(), Pillar);
	EXPECT_TRUE(Piece->PreviewMeshComponents[0]->GetComponentLocation().Equals(Far + FVector(1000.0, 0.0, 0.0)));
	EXPECT_TRUE(Piece->PreviewMeshComponents[1]->GetComponentScale().Equals(FVector(2.5)));
	// A copy, because the construction below empties the piece's own array.
	const TArray<UStaticMeshComponent*> Previews = Piece->PreviewMeshComponents;

	Piece->ShowPreviewMeshes = false;
	Piece->OnConstruction(Piece->GetActorTransform());
	EXPECT_EQ(Piece->PreviewMeshComponents.Num(), 0);
	TArray<UStaticMeshComponent*> Left;
	Piece->GetComponents(Left);
	for (UStaticMeshComponent* Preview : Previews)
	{
		// Emptying the array is not enough; the old preview components must also have left the
		// actor.
		EXPECT_FALSE(Left.Contains(Preview));
	}
}

namespace
{
	// One grown piece as the tests compare it.
	struct FGrownPiece
	{
		FPiece* Piece;
		// Index into the list that holds this entry, or -1 for the root.
		int32 Parent;
	};
}

TEST_F(FSpaceStationTest, TreesOverManySeedsKeepTheirInvariantsAndHandOverInPlace)
{
	UClass* Cap = PieceClass(TEXT("SeedCap"), [](FPiece&) {});
	auto Branching = [&](const TCHAR* Name, const TArray<FSpaceStationSpawnPoint>& Points, int32 Priority) {
		return PieceClass(Name, [&](FPiece& D) {
			D.SpawnPointsArray = Points;
			D.SpawnPriority = Priority;
			D.EndPieces = {Cap};
			// The null entry lets a pick come out without a mesh. The mesh list gathered further
			// down skips such components.
			D.DetailMeshes = {Small, nullptr};
		});
	};
	// The last point is both active and for details. The detail flag wins: the parent check below
	// accepts no piece on such a point.
	UClass* Corridor = Branching(TEXT("SeedCorridor"), {Point(FVector(600.0, 0.0, 0.0), true),
		Point(FVector(200.0, 0.0, 150.0), false, true), Point(FVector(400.0, 0.0, -150.0), true, true)}, 2);
	UClass* Junction = Branching(TEXT("SeedJunction"), {Point(FVector(600.0, 0.0, 0.0), true), Point(FVector(0.0, 600.0, 0.0), true),
		Point(FVector(0.0, 0.0, 200.0), false, true)}, 1);
	UClass* Hub = Branching(TEXT("SeedHub"), {Point(FVector(800.0, 0.0, 0.0), true), Point(FVector(0.0, 800.0, 0.0), true),
		Point(FVector(-800.0, 0.0, 0.0), true), Point(FVector(0.0, 0.0, 300.0), false, true)}, 1);
	for (UClass* Class : {Corridor, Junction, Hub})
	{
		// Done once all three classes exist, since corridor and junction refer to each other. The
		// hub is in no list, so it appears as root alone.
		Defaults(Class).BranchPieces = {Corridor, Junction};
	}
	Defaults(Hub).MinBranchPieces = 4;
	Defaults(Hub).MaxBranchPieces = 30;
	const FVector Root(30000.0, -20000.0, 500.0);
	// Close enough to the root for some trees to run into it and for others to miss it.
	const FVector TrackAt = Root + FVector(1500.0, 0.0, 0.0);
	const double TrackExtent = 100.0;
	const FBox TrackBox(TrackAt - FVector(TrackExtent), TrackAt + FVector(TrackExtent));

	// Each call replaces the world, so piece pointers from the previous one must not be used
	// afterwards. The defaults are set before the spawn because new pieces take their values from
	// them, and the seed is set just before it because the spawn already draws the budget.
	auto Grow = [&](int32 Seed, bool bSubmit) {
		World->DestroyWorld();
		World = UWorld::CreateWorld(TEXT("StationWorld"));
		for (UClass* Class : {Cap, Corridor, Junction, Hub})
		{
			Defaults(Class).SubmitToHISM = bSubmit;
		}
		PlaceTaggedBox(TrackAt, TrackExtent, NAME_Trackmesh);
		FMath::RandInit(Seed);
		return SpawnRoot(Hub, FTransform(Root));
	};

	int32 SeedsWithStubs = 0;
	for (int32 Seed = 1; Seed <= 40; ++Seed)
	{
		SCOPED_TRACE(Seed);
		FPiece* RootPiece = Grow(Seed, false);
		// Read before the tick, as the number of branch pieces the whole tree may use.
		const int32 Budget = RootPiece->BranchPiecesToGenerate;
		Ticks(1);
		TArray<FGrownPiece> Tree;
		for (FPiece* Piece : Pieces())
		{
			// Pre-order: the parent is the last earlier piece one level up.
			int32 Parent = Tree.Num() - 1;
			// With depths 0, 1, 2, 2, the fourth piece passes index 2, which has its own depth,
			// and stops at index 1. The root starts at -1 and skips the loop.
			while (Parent >= 0 && Tree[Parent].Piece->GenerationIndex != Piece->GenerationIndex - 1)
			{
				--Parent;
			}
			// In pre-order the depth rises by at most one from a piece to the next, though it may
			// fall by several. A larger jump would mean a missing parent.
			ASSERT_TRUE(Tree.Num() == 0 ? Piece->GenerationIndex == 0 : Parent >= 0 &&
				Piece->GenerationIndex <= Tree.Last().Piece->GenerationIndex + 1);
			Tree.Add({Piece, Parent});
		}
		int32 BranchCount = 0;
		bool bAnyStub = false;
		for (int32 I = 0; I < Tree.Num(); ++I)
		{
			FPiece* Piece = Tree[I].Piece;
			// End pieces have budget 0 and are not counted. A stub with a budget counts as one,
			// though the units meant for its subtree are lost.
			BranchCount += Piece->BranchPiecesToGenerate >= 1 ? 1 : 0;
			bAnyStub |= Piece->IsCollisionStub();
			int32 ChildBudgets = 0;
			int32 Children = 0;
			for (const FGrownPiece& Other : Tree)
			{
				if (Other.Parent == I)
				{
					ChildBudgets += Other.Piece->BranchPiecesToGenerate;
					++Children;
				}
			}
			if (Piece->IsCollisionStub())
			{
				EXPECT_EQ(Children, 0);
				EXPECT_TRUE(Piece->DetailMeshComponents.IsEmpty());
				continue;
			}
			if (!Piece->IsEndPiece())
			{
				// The piece takes one unit and passes on the rest; caps among the children add 0.
				EXPECT_EQ(ChildBudgets, Piece->BranchPiecesToGenerate - 1);
			}
			if (Tree[I].Parent >= 0)
			{
				// On one of the parent's active points, turned by a quarter turn.
				const FPiece* Parent = Tree[Tree[I].Parent].Piece;
				const FTransform ParentAt = Parent->GetActorTransform();
				bool bOnPoint = false;
				for (const FSpaceStationSpawnPoint& P : Parent->SpawnPointsArray)
				{
					for (const double Yaw : {0.0, 90.0, 180.0, 270.0})
					{
						// Transforms apply from left to right: the quarter turn in the piece's own
						// frame, then the point, then the parent. Turning last would swing the
						// piece around the parent instead of on its point.
						const FTransform Expected = FTransform(FRotator(0.0, Yaw, 0.0)) * P.SpawnPointTransform * ParentAt;
						bOnPoint |= P.isActive && !P.UseForDetails && Piece->GetActorLocation().Equals(Expected.GetLocation(), 1e-6) &&
							(Piece->GetActorQuat().Equals(Expected.GetRotation(), 1e-6) || Piece->GetActorQuat().Equals(-Expected.GetRotation(), 1e-6));
					}
				}
				EXPECT_TRUE(bOnPoint) << I;
			}
			for (const UStaticMeshComponent* Detail : Piece->DetailMeshComponents)
			{
				EXPECT_FALSE(Grown(Detail->Bounds.GetBox(), Piece->DetailCollisionAdditionalExtend).Intersect(TrackBox));
			}
			// The default check starts at generation 2, so the root and its direct children may
			// overlap the track. Stubs have already left the loop above.
			if (Piece->GenerationIndex >= 2)
			{
				EXPECT_FALSE(Grown(Piece->BranchMesh->Bounds.GetBox(), Piece->CollisionAdditionalExtend).Intersect(TrackBox)) << I;
			}
		}
		// A stub cuts off its subtree's share, so the count can fall short of the budget but not
		// pass it. Without stubs it must match exactly.
		EXPECT_LE(BranchCount, Budget);
		SeedsWithStubs += bAnyStub ? 1 : 0;
		if (!bAnyStub)
		{
			EXPECT_EQ(BranchCount, Budget);
		}

		// The same seed again, handed over to an optimiser that stands elsewhere.
		TArray<TPair<UStaticMesh*, FTransform>> Meshes;
		// Meshes and world transforms are copied out now, because the next Grow destroys this
		// world and its pieces.
		for (const FGrownPiece& Entry : Tree)
		{
			TArray<UStaticMeshComponent*> Components;
			Entry.Piece->GetComponents(Components);
			for (const UStaticMeshComponent* Component : Components)
			{
				if (Component->GetStaticMesh() != nullptr)
				{
					Meshes.Add({Component->GetStaticMesh(), Component->GetComponentTransform()});
				}
			}
		}
		Grow(Seed, true);
		// Turned and moved on purpose: instances must keep their world places whatever the
		// optimiser's own transform is.
		ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer(FTransform(FRotator(10.0, 35.0, 0.0), FVector(-500.0, 900.0, 40.0)));
		Ticks(1);
		// Pieces remove themselves once their meshes are handed over.
		EXPECT_EQ(Pieces().Num(), 0);
		int32 Instances = 0;
		for (UStaticMesh* Mesh : {Cube, Small})
		{
			Instances += InstanceCount(Optimizer, Mesh);
		}
		// Equal totals, together with removing each match below, make the pairing one to one: no
		// instance is missing or left over.
		ASSERT_EQ(Instances, Meshes.Num());
		// Pieces hand over after their subtrees: match places regardless of order.
		TMap<UStaticMesh*, TArray<FTransform>> Placed;
		for (UStaticMesh* Mesh : {Cube, Small})
		{
			for (int32 I = 0; I < InstanceCount(Optimizer, Mesh); ++I)
			{
				Placed.FindOrAdd(Mesh).Add(WorldInstance(Optimizer, Mesh, I));
			}
		}
		for (const TPair<UStaticMesh*, FTransform>& Mesh : Meshes)
		{
			TArray<FTransform>& Left = Placed.FindOrAdd(Mesh.Key);
			const int32 Found = Left.IndexOfByPredicate([&](const FTransform& T) {
				return T.GetLocation().Equals(Mesh.Value.GetLocation(), 1e-6) && T.GetScale3D().Equals(Mesh.Value.GetScale3D(), 1e-6) &&
					(T.GetRotation().Equals(Mesh.Value.GetRotation(), 1e-6) || T.GetRotation().Equals(-Mesh.Value.GetRotation(), 1e-6));
			});
			ASSERT_NE(Found, INDEX_NONE) << TCHAR_TO_UTF8(*Mesh.Value.GetLocation().ToString());
			// Removed so that two meshes at the same place cannot both match one instance.
			Left.RemoveAt(Found);
		}
	}
	// The track is in reach for some trees and not for others.
	EXPECT_GT(SeedsWithStubs, 0);
	// The limit is the number of seeds in the loop above, so the two have to change together.
	EXPECT_LT(SeedsWithStubs, 40);
}

TEST_F(FSpaceStationTest, NearTheOriginAPieceGrowsATickLaterWithoutTheTrackTest)
{
	UClass* Cap = PieceClass(TEXT("OriginCap"), [](FPiece&) {});
	UClass* Hub = PieceClass(TEXT("OriginHub"), [&](FPiece& D) {
		D.CollisionCheckFromGeneration = 0;
		D.MinBranchPieces = 1;
		D.MaxBranchPieces = 1;
		D.SpawnPointsArray = {Point(FVector(1000.0, 0.0, 0.0), true)};
		D.EndPieces = {Cap};
	});
	FPiece* Root = SpawnRoot(Hub, FTransform(FVector(3000.0, 0.0, 0.0)));
	// The box sits right on the mesh and the check starts at generation 0, so a track test would
	// certainly make the root a stub.
	PlaceTaggedBox(Root->BranchMesh->GetComponentLocation(), 100.0, NAME_Trackmesh);
	Ticks(1);
	// The tick that grows a far root leaves this one alone; the second tick grows it.
	EXPECT_EQ(Pieces().Num(), 1);
	Ticks(1);
	EXPECT_FALSE(Root->IsCollisionStub());
	ASSERT_EQ(Pieces().Num(), 2);
	EXPECT_TRUE(Pieces()[1]->GetActorLocation().Equals(FVector(4000.0, 0.0, 0.0)));
}
