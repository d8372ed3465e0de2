/*
 * Grows a branching station from spawned piece actors and hands their meshes to an instancing
 * actor. The first piece waits some frames, then Grow works through a stack of pending pieces;
 * children normally join that stack from their own BeginPlay. BranchPiecesToGenerate is a budget:
 * a piece takes one unit and splits the rest among its spawn points, and points left with none get
 * end pieces. Box probes against track actors cut a branch short or drop a detail mesh. A finished
 * piece submits its meshes and may destroy itself, so it must not be touched afterwards.
 */
#include "SpaceStationBranchPiece.h"

#include "CPP_Additional_HISMOptimizer.h"
#include "Components/BoxComponent.h"
#include "Components/SceneComponent.h"
#include "Components/SplineMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "SceneryOverlap.h"
#include "UObject/Reflection.h"
#include "Zephyrun.h"
#include "ZephyrunNames.h"

#include <cmath>

// UseForDetails decides the role of a point: with it set, the point can take a detail mesh and
// isActive is not consulted; without it, the point takes a child piece if isActive is set.
KESTO_IMPLEMENT_STRUCT(FSpaceStationSpawnPoint, ZEPHYRUN_PACKAGE)
{
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&FSpaceStationSpawnPoint::Name, "Name", Edit);
	B.Property(&FSpaceStationSpawnPoint::SpawnPointTransform, "SpawnPointTransform", Edit);
	B.Property(&FSpaceStationSpawnPoint::isActive, "isActive", Edit);
	B.Property(&FSpaceStationSpawnPoint::UseForDetails, "UseForDetails", Edit);
}

KESTO_IMPLEMENT_STRUCT(FZR_SplineMesh, ZEPHYRUN_PACKAGE)
{
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&FZR_SplineMesh::SplineMeshComponent, "SplineMeshComponent", Edit);
	B.Property(&FZR_SplineMesh::StartTimeInSplineTile, "StartTimeInSplineTile", Edit);
	B.Property(&FZR_SplineMesh::EndTimeInSplineTile, "EndTimeInSplineTile", Edit);
}

KESTO_IMPLEMENT_CLASS(ASpaceStationBranchPiece, ZEPHYRUN_PACKAGE, CLASS_None)
{
	using T = ASpaceStationBranchPiece;
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	// SpawnChildPiece sets these between SpawnActorDeferred and FinishSpawning, because the
	// child's BeginPlay already reads them.
	const EPropertyFlags OnSpawn = Edit | UP::ExposeOnSpawn;
	const EPropertyFlags Part = UP::VisibleAnywhere | UP::NoClear;
	B.Property(&T::GenerationStartFrames, "GenerationStartFrames", Edit);
	B.Property(&T::IsFirstBranchPiece, "IsFirstBranchPiece", OnSpawn);
	B.Property(&T::BranchPiecesToGenerate, "BranchPiecesToGenerate", OnSpawn);
	B.Property(&T::MinBranchPieces, "MinBranchPieces", Edit);
	B.Property(&T::MaxBranchPieces, "MaxBranchPieces", Edit);
	B.Property(&T::BranchPieces, "BranchPieces", Edit);
	B.Property(&T::EndPieces, "EndPieces", Edit);
	B.Property(&T::SpawnPriority, "SpawnPriority", Edit);
	B.Property(&T::FirstBranchPiecesPercentageMin, "FirstBranchPiecesPercentageMin", Edit);
	B.Property(&T::FirstBranchPiecesPercentageMax, "FirstBranchPiecesPercentageMax", Edit);
	B.Property(&T::PassedWorldTransform, "PassedWorldTransform", OnSpawn);
	B.Property(&T::SubmitToHISM, "SubmitToHISM", Edit);
	B.Property(&T::CollisionCheckFromGeneration, "CollisionCheckFromGeneration", Edit);
	B.Property(&T::GenerationIndex, "GenerationIndex", OnSpawn);
	B.Property(&T::CollisionAdditionalExtend, "CollisionAdditionalExtend", Edit);
	B.Property(&T::DetailCollisionAdditionalExtend, "DetailCollisionAdditionalExtend", Edit);
	B.Property(&T::CollisionMesh, "CollisionMesh", Edit);
	B.Property(&T::DetailMeshes, "DetailMeshes", Edit);
	B.Property(&T::DetailMeshProbability, "DetailMeshProbability", Edit);
	B.Property(&T::SpawnPointsArray, "SpawnPointsArray", Edit);
	B.Property(&T::ShowPreviewMeshes, "ShowPreviewMeshes", Edit);
	B.Property(&T::ShowCollisionDebugBoxes, "ShowCollisionDebugBoxes", Edit);
	B.Property(&T::PreviewMesh, "PreviewMesh", Edit);
	B.Property(&T::DefaultSceneRoot, "DefaultSceneRoot", Part);
	B.Property(&T::BranchMesh, "BranchMesh", Part);
	B.Property(&T::PreviewMeshComponents, "PreviewMeshComponents", UP::None);
	B.Property(&T::StaticMeshComponents, "StaticMeshComponents", UP::None);
	B.Property(&T::DetailMeshComponents, "DetailMeshComponents", UP::None);
}

namespace
{
	const FColor ProbeHit(255, 0, 0);
	const FColor ProbeClear(0, 255, 0);
	const FColor DetailProbe(255, 255, 0);
	// Shared by the placed details, their probe boxes and their previews, so that what is tested
	// and previewed has the size of what is placed.
	constexpr double DetailScale = 2.5;

	// An inclusive range; b < a gives a without a draw (also where b − a + 1
	// would not fit an int32).
	int32 RangeDraw(int32 Min, int32 Max)
	{
		if (Max < Min)
		{
			return Min;
		}
		// Computed in 64 bits because a range from 0 to the largest int32 has one value more than
		// an int32 can hold. For 3 to 5 the size is 3, the draw is 0 to 2 and the result 3 to 5.
		const int64 Size = static_cast<int64>(Max) - Min + 1;
		return static_cast<int32>(Min + FMath::RandHelper64(Size));
	}

	// The left factor applies first: the piece is turned about the spawn point's own Z axis, then
	// placed at the point, then carried into the world by the parent. The turn therefore does not
	// move the point.
	FTransform YawAt(double Yaw, const FTransform& Point, const FTransform& Piece)
	{
		return FTransform(FRotator(0.0, Yaw, 0.0)) * Point * Piece;
	}

	// Content fills the class lists, so an entry can be empty; this test comes before an entry
	// enters the pool or is spawned.
	bool IsPieceClass(UClass* Class)
	{
		return Class != nullptr && Class->IsChildOf(ASpaceStationBranchPiece::StaticClass());
	}
}

// The pieces still to grow, deepest last. A piece's children are handed out one
// spawn point at a time; a child spawned meanwhile pushes its own entry, so the
// tree grows depth-first in the recursive order while depth costs heap, not stack.
struct ASpaceStationBranchPiece::FGrowth
{
	// One piece with its unfinished share of the work. Points holds indices into the piece's
	// SpawnPointsArray, Budgets runs parallel to it, and Next is the first slot not yet handed
	// out. The piece is held weakly because it can be destroyed while its entry waits.
	struct FEntry
	{
		TWeakObjectPtr<ASpaceStationBranchPiece> Piece;
		FTransform WorldTransform;
		TArray<int32> Points;
		TArray<int32> Budgets;
		int32 Next = 0;
	};
	TArray<FEntry> Stack;

	// Found once per growth, not once per piece: the track actors every probe asks about
	// (only a "Trackmesh" actor can stop a piece, and growth spawns none) and the
	// optimiser the pieces hand over to.
	bool bTracksFound = false;
	// Collected on the first probe made inside a growth; an actor that gains the tag later in the
	// same growth is not added.
	TArray<AActor*> Tracks;
	bool bOptimizerFound = false;
	// Null together with bOptimizerFound means the search came up empty, which is different from
	// an optimiser that was found and has since gone.
	TWeakObjectPtr<ACPP_Additional_HISMOptimizer> Optimizer;

	// The growth now running on this thread, or null outside one. It returns a reference so that
	// Grow can set and clear the slot; the probes and the hand-over read it to find the shared
	// lists.
	static FGrowth*& Active()
	{
		static thread_local FGrowth* Current = nullptr;
		return Current;
	}
};

ASpaceStationBranchPiece::ASpaceStationBranchPiece()
{
	PrimaryActorTick.bCanEverTick = false;
	DefaultSceneRoot = CreateDefaultSubobject<USceneComponent>(TEXT("DefaultSceneRoot"));
	SetRootComponent(DefaultSceneRoot);
	BranchMesh = CreateDefaultSubobject<UStaticMeshComponent>(TEXT("BranchPiece"));
	BranchMesh->SetupAttachment(DefaultSceneRoot);
	// A starting placement only: PostInitProperties replaces it on instances with the one from
	// their class's default object.
	BranchMesh->SetRelativeLocationAndRotation(FVector(100.0, 0.0, 0.0), FRotator(90.0, 0.0, 0.0));
}

void ASpaceStationBranchPiece::PostInitProperties()
{
	Super::PostInitProperties();
	// A default object has nothing to take over (and asking for it while it is
	// being made would make a second one).
	if (HasAnyFlags(RF_ClassDefaultObject))
	{
		return;
	}
	// A content class sets its mesh and its placement on its default object's
	// part; every piece has a part of its own and takes them over.
	const auto* Defaults = Cast<ASpaceStationBranchPiece>(GetClass()->GetDefaultObject());
	// Sharing the same mesh component with the default object also ends here, since there would be
	// nothing to copy.
	if (Defaults == nullptr || Defaults == this || Defaults->BranchMesh == nullptr || BranchMesh == nullptr ||
		BranchMesh == Defaults->BranchMesh)
	{
		return;
	}
	BranchMesh->SetStaticMesh(Defaults->BranchMesh->GetStaticMesh());
	BranchMesh->SetRelativeTransform(Defaults->BranchMesh->GetRelativeTransform());
}

// The class pool comes first because a child can be drawn from it as soon as the piece grows. A
// child generates at once, inside its parent's FinishSpawning call, while the first piece draws
// the budget for the whole tree and waits for its frames.
void ASpaceStationBranchPiece::BeginPlay()
{
	Super::BeginPlay();
	BuildBranchClassPool();
	if (!IsFirstBranchPiece)
	{
		GeneratePiece(PassedWorldTransform);
		return;
	}
	const bool bHasChildPoint = SpawnPointsArray.ContainsByPredicate(
		[](const FSpaceStationSpawnPoint& Point) { return Point.isActive && !Point.UseForDetails; });
	// Without an active child point there is nothing to spend a budget on, so none is drawn and
	// the set value stays.
	if (bHasChildPoint)
	{
		BranchPiecesToGenerate = RangeDraw(MinBranchPieces, MaxBranchPieces);
	}
	// At least one tick passes. With 3 start frames the callback counts 2, 1, 0 and generates on
	// its third run.
	GenerationFramesLeft = FMath::Max(GenerationStartFrames, 1);
	GenerationTimer = GetWorldTimerManager().SetTimerForNextTick(this, &ASpaceStationBranchPiece::OnGenerationFrame);
}

void ASpaceStationBranchPiece::EndPlay(EEndPlayReason::Type Reason)
{
	// A piece that goes before it grows never grows.
	GetWorldTimerManager().ClearAllTimersForObject(this);
	Super::EndPlay(Reason);
}

// Builds a weighted draw by repetition: classes with priorities 3 and 1 fill four slots, so they
// come up in 75 and 25 percent of draws. The priority is read from the class default, a value
// below 1 counts as 1, and a class listed twice adds its slots twice.
void ASpaceStationBranchPiece::BuildBranchClassPool()
{
	BranchClassPool.Reset();
	for (const TSubclassOf<ASpaceStationBranchPiece>& Entry : BranchPieces)
	{
		UClass* Class = Entry.Get();
		if (!IsPieceClass(Class))
		{
			continue;
		}
		const auto* Defaults = Cast<ASpaceStationBranchPiece>(Class->GetDefaultObject());
		const int32 Slots = FMath::Max(Defaults != nullptr ? Defaults->SpawnPriority : 1, 1);
		for (int32 Slot = 0; Slot < Slots; ++Slot)
		{
			BranchClassPool.Add(Class);
		}
	}
}

void ASpaceStationBranchPiece::OnGenerationFrame()
{
	if (IsPendingKillPending())
	{
		return;
	}
	if (--GenerationFramesLeft < 1)
	{
		// The place is read now rather than in BeginPlay, so a move during the waiting frames is
		// taken into account.
		GeneratePiece(RootComponent != nullptr ? RootComponent->GetComponentTransform() : FTransform::Identity);
		return;
	}
	GenerationTimer = GetWorldTimerManager().SetTimerForNextTick(this, &ASpaceStationBranchPiece::OnGenerationFrame);
}

// Runs at most once past the bGenerated guard. A piece either becomes a stub, which shows
// CollisionMesh if one is set and gets no children or details, or goes on to Grow.
void ASpaceStationBranchPiece::GeneratePiece(const FTransform& WorldTransform)
{
	if (bGenerated)
	{
		return;
	}
	// The limit is on the squared distance, so it is 10000 units from the world origin: (6000,
	// 8000, 0) gives exactly 1e8 and passes. A nearer piece waits one tick with bGenerated still
	// false, then grows through OnDeferredGeneration, which makes no branch probe. By then the
	// parent's loop has ended, so the piece drives a growth of its own.
	if (WorldTransform.GetTranslation().SizeSquared() < 1e8)
	{
		GenerationTimer = GetWorldTimerManager().SetTimerForNextTick(this, &ASpaceStationBranchPiece::OnDeferredGeneration);
		return;
	}
	bGenerated = true;
	// With a threshold of 2 and a first piece at index 0, its children are not probed and its
	// grandchildren are.
	if (GenerationIndex >= CollisionCheckFromGeneration && CheckBranchCollision())
	{
		bCollisionStub = true;
		if (CollisionMesh != nullptr)
		{
			BranchMesh->SetStaticMesh(CollisionMesh);
		}
		SubmitMeshesToOptimizer();
		return;
	}
	Grow(WorldTransform);
}

void ASpaceStationBranchPiece::OnDeferredGeneration()
{
	if (bGenerated || IsPendingKillPending())
	{
		return;
	}
	bGenerated = true;
	// The first piece was never handed a transform by a parent, so it uses its own current place.
	const FTransform Here = IsFirstBranchPiece
		? (RootComponent != nullptr ? RootComponent->GetComponentTransform() : FTransform::Identity)
		: PassedWorldTransform;
	Grow(Here);
}

// Details are made before the entry is queued, so they are ready when the piece is submitted. The
// outermost call owns the stack and runs the loop; a call made from within that loop just adds an
// entry and returns, and its children follow once the stack is back in the driver's hands.
void ASpaceStationBranchPiece::Grow(const FTransform& WorldTransform)
{
	SpawnDetailMeshes(WorldTransform);
	FGrowth::FEntry Entry;
	Entry.Piece = this;
	Entry.WorldTransform = WorldTransform;
	DrawChildBudgets(Entry.Points, Entry.Budgets);

	FGrowth*& Active = FGrowth::Active();
	if (Active != nullptr)
	{
		// Inside a parent's growth: the driver below it takes this piece next.
		Active->Stack.Add(MoveTemp(Entry));
		return;
	}
	FGrowth Growth;
	Growth.Stack.Add(MoveTemp(Entry));
	Active = &Growth;
	// Growth is a local, so the slot must not outlive it. Reset is declared later and is therefore
	// destroyed first, on whichever path the function is left.
	struct FReset
	{
		FGrowth*& Slot;
		~FReset() { Slot = nullptr; }
	} Reset{Active};

	while (Growth.Stack.Num() > 0)
	{
		FGrowth::FEntry& Top = Growth.Stack.Last();
		ASpaceStationBranchPiece* Piece = Top.Piece.Get();
		// A piece that was destroyed while waiting takes its remaining spawn points with it.
		if (Piece == nullptr || Piece->IsPendingKillPending())
		{
			Growth.Stack.Pop();
			continue;
		}
		// Children's entries sat above this one, so they have been worked off by now. The entry is
		// popped before the hand-over because that may destroy the piece.
		if (Top.Next >= Top.Points.Num())
		{
			Growth.Stack.Pop();
			Piece->SubmitMeshesToOptimizer();
			continue;
		}
		// Advanced before the spawn: Top is a reference into the stack and may dangle once a child
		// has pushed its own entry, so it must not be used after SpawnChildPiece.
		const int32 Slot = Top.Next++;
		const int32 Budget = Top.Budgets[Slot];
		const FTransform PieceTransform = Top.WorldTransform;
		// Copied: the spawn may push onto the stack and run content.
		const FSpaceStationSpawnPoint Point = Piece->SpawnPointsArray.IsValidIndex(Top.Points[Slot])
			? Piece->SpawnPointsArray[Top.Points[Slot]]
			: FSpaceStationSpawnPoint();
		Piece->SpawnChildPiece(Point, Budget, PieceTransform);
	}
}

// Fills two lists of equal length. This piece counts as one, so a budget of 10 leaves 9 for its
// points. With three points and a share of 0.6 the main one gets round(5.4) = 5, and the other 4
// units are dealt out one by one, perhaps 3 and 1 or 4 and 0. The parts add up to the rest.
void ASpaceStationBranchPiece::DrawChildBudgets(TArray<int32>& OutPoints, TArray<int32>& OutBudgets) const
{
	OutPoints.Reset();
	OutBudgets.Reset();
	// This ends the recursion: end pieces have no budget and place further end pieces at their own
	// points, but those caps get no points at all.
	if (GetWorld() == nullptr || bCapOfEndPiece)
	{
		return;
	}
	for (int32 Index = 0; Index < SpawnPointsArray.Num(); ++Index)
	{
		if (SpawnPointsArray[Index].isActive && !SpawnPointsArray[Index].UseForDetails)
		{
			OutPoints.Add(Index);
		}
	}
	const int32 N = OutPoints.Num();
	if (N == 0)
	{
		return;
	}
	// If nothing is left to share, the zeros stay, and SpawnChildPiece puts an end piece at each
	// of these points.
	OutBudgets.Init(0, N);
	const int32 Rest = BranchPiecesToGenerate - 1;
	if (Rest <= 0)
	{
		return;
	}
	if (N == 1)
	{
		OutBudgets[0] = Rest;
		return;
	}
	const int32 Main = FMath::RandHelper(N);
	const float Share = FirstBranchPiecesPercentageMin + FMath::FRand() * (FirstBranchPiecesPercentageMax - FirstBranchPiecesPercentageMin);
	// The upper limit holds back one unit per other point, though the random deal may still leave
	// one of them without. If the rest is too small for that, as with 1 unit for 3 points, the
	// main point still gets 1 and the others 0.
	const int32 MainBudget = FMath::Max(FMath::Min(FMath::RoundToInt(Share * static_cast<float>(Rest)), Rest - N + 1), 1);
	TArray<int32> Others;
	Others.Init(0, N - 1);
	for (int32 Unit = 0; Unit < Rest - MainBudget; ++Unit)
	{
		++Others[FMath::RandHelper(N - 1)];
	}
	int32 Other = 0;
	for (int32 Index = 0; Index < N; ++Index)
	{
		// Others has no slot for the main point, so its counter moves on only at the other points.
		OutBudgets[Index] = Index == Main ? MainBudget : Others[Other++];
	}
}

void ASpaceStationBranchPiece::SpawnChildPiece(const FSpaceStationSpawnPoint& Point, int32 Budget, const FTransform& WorldTransform)
{
	static const double Yaws[] = {0.0, 90.0, 180.0, 270.0};
	// One of four quarter turns at random. The child receives the result both as its spawn
	// transform and as PassedWorldTransform.
	const FTransform ChildTransform = YawAt(Yaws[FMath::RandHelper(4)], Point.SpawnPointTransform, WorldTransform);
	UClass* Class = nullptr;
	// A positive budget draws from the weighted pool, none draws evenly from EndPieces. If the
	// list in question is empty or the entry unusable, nothing is spawned and the point's budget
	// is lost.
	if (Budget >= 1)
	{
		if (BranchClassPool.Num() > 0)
		{
			Class = BranchClassPool[FMath::RandHelper(BranchClassPool.Num())];
		}
	}
	else if (EndPieces.Num() > 0)
	{
		Class = EndPieces[FMath::RandHelper(EndPieces.Num())].Get();
	}
	UWorld* World = GetWorld();
	if (!IsPieceClass(Class) || World == nullptr)
	{
		return;
	}
	// Deferred, so that the fields below are in place before the child's BeginPlay runs.
	auto* Child = World->SpawnActorDeferred<ASpaceStationBranchPiece>(Class, ChildTransform, nullptr, nullptr,
		ESpawnActorCollisionHandlingMethod::Undefined);
	if (Child == nullptr)
	{
		return;
	}
	Child->BranchPiecesToGenerate = Budget >= 1 ? Budget : 0;
	Child->IsFirstBranchPiece = false;
	Child->PassedWorldTransform = ChildTransform;
	Child->GenerationIndex = GenerationIndex + 1;
	Child->bEndPiece = Budget < 1;
	// Takes the parent's flag, not the child's: an end piece spawned by an end piece is a cap.
	Child->bCapOfEndPiece = bEndPiece;
	// The child may hand itself over and go inside this call: not touched after.
	Child->FinishSpawning(ChildTransform);
}

// Tests a box that is turned with the mesh and uses the mesh's own bounds, since world bounds are
// axis-aligned and would swell as the piece turns.
bool ASpaceStationBranchPiece::CheckBranchCollision()
{
	FVector Size = FVector::ZeroVector;
	FVector LocalCentre = FVector::ZeroVector;
	const FTransform MeshWorld = BranchMesh->GetComponentTransform();
	if (const UStaticMesh* Mesh = BranchMesh->GetStaticMesh())
	{
		// Mesh space is scaled by the component's world scale.
		const FBox Box = Mesh->GetBoundingBox();
		// The size needs the absolute scale, but the centre keeps the sign so that it follows a
		// mirrored mesh: bounds from 0 to 100 at a scale of -2 give a size of 200 and a centre at
		// -100.
		const FVector Scale = MeshWorld.GetScale3D().GetAbs();
		Size = (Box.Max - Box.Min) * Scale;
		LocalCentre = (Box.Min + Box.Max) * 0.5 * MeshWorld.GetScale3D();
	}
	else
	{
		// BoxExtent is half the size; it is doubled here because the next step halves it again.
		// The local centre stays zero, so this box sits at the component's location.
		Size = BranchMesh->Bounds.BoxExtent * 2.0;
	}
	// The margin is added to the half size, so a value of 50 makes the box 100 units wider on each
	// axis.
	const FVector HalfExtents = Size * 0.5 + FVector(CollisionAdditionalExtend);
	const FQuat Rotation = MeshWorld.GetRotation();
	const FVector Centre = MeshWorld.GetLocation() + Rotation.RotateVector(LocalCentre);
	UBoxComponent* Box = ShowCollisionDebugBoxes ? CreateDebugBox() : nullptr;
	if (Box != nullptr)
	{
		ShowDebugBox(Box, Centre, Rotation, HalfExtents);
	}
	const bool bHit = BoxTouchesTrack(Centre, Rotation, HalfExtents);
	if (Box != nullptr)
	{
		Box->ShapeColor = bHit ? ProbeHit : ProbeClear;
	}
	return bHit;
}

UBoxComponent* ASpaceStationBranchPiece::CreateDebugBox()
{
	return NewObject<UBoxComponent>(this);
}

void ASpaceStationBranchPiece::ShowDebugBox(UBoxComponent* Box, const FVector& Centre, const FQuat& Rotation, const FVector& Extent) const
{
	Box->SetupAttachment(DefaultSceneRoot);
	Box->RegisterComponent();
	// Adding an instance component changes the actor, which this const method otherwise does not
	// allow.
	const_cast<ASpaceStationBranchPiece*>(this)->AddInstanceComponent(Box);
	Box->SetWorldLocation(Centre);
	Box->SetWorldRotation(Rotation);
	// The extent is in world units: a scaled piece must not scale the box again.
	Box->SetWorldScale3D(FVector::OneVector);
	Box->SetBoxExtent(Extent, true);
	Box->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Box->SetVisibility(true);
	Box->SetHiddenInGame(false);
}

// Inside a growth the tagged actors are collected once and reused, and the flag is set even when
// none are found, so an empty result does not cause another walk through the world. The first
// piece probes before its growth is active and passes no list.
bool ASpaceStationBranchPiece::BoxTouchesTrack(const FVector& Centre, const FQuat& Rotation, const FVector& HalfExtents) const
{
	const TArray<AActor*>* Tracks = nullptr;
	FGrowth* Growth = FGrowth::Active();
	const UWorld* World = GetWorld();
	if (Growth != nullptr && World != nullptr)
	{
		if (!Growth->bTracksFound)
		{
			Growth->bTracksFound = true;
			for (AActor* Actor : World->GetActors())
			{
				if (IsValid(Actor) && Actor->ActorHasTag(NAME_Trackmesh))
				{
					Growth->Tracks.Add(Actor);
				}
			}
		}
		Tracks = &Growth->Tracks;
	}
	return OverlapsBlockingActor(this, Centre, FCollisionShape::MakeBox(HalfExtents),
		[](const AActor& Other) { return Other.ActorHasTag(NAME_Trackmesh); }, Rotation, Tracks);
}

// Callers pass the bare half size; the margin is added here.
bool ASpaceStationBranchPiece::DetailOverlapsTrackmesh(const FVector& Centre, const FQuat& Rotation, const FVector& HalfExtents) const
{
	return BoxTouchesTrack(Centre, Rotation, HalfExtents + FVector(DetailCollisionAdditionalExtend));
}

void ASpaceStationBranchPiece::SpawnDetailMeshes(const FTransform& WorldTransform)
{
	if (DetailMeshes.Num() == 0)
	{
		return;
	}
	// Copied: content may change the list while components are made.
	const TArray<FSpaceStationSpawnPoint> Points = SpawnPointsArray;
	for (const FSpaceStationSpawnPoint& Point : Points)
	{
		// The point is kept when the draw does not exceed the probability, so 0.25 keeps about a
		// quarter of the points and 1 keeps them all.
		if (!Point.UseForDetails || FMath::FRand() > DetailMeshProbability)
		{
			continue;
		}
		UStaticMesh* Mesh = DetailMeshes[FMath::RandHelper(DetailMeshes.Num())];
		if (Mesh == nullptr)
		{
			continue;
		}
		const FTransform W = YawAt(FMath::RandHelper(2) == 0 ? 0.0 : 180.0, Point.SpawnPointTransform, WorldTransform);
		UStaticMeshComponent* Detail = NewObject<UStaticMeshComponent>(this);
		Detail->SetStaticMesh(Mesh);
		Detail->SetMobility(EComponentMobility::Movable);
		Detail->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Detail->SetupAttachment(DefaultSceneRoot);
		Detail->RegisterComponent();
		AddInstanceComponent(Detail);
		Detail->SetWorldTransform(W);
		// Replaces the scale that came from the spawn point and the piece, which is why the box
		// below uses DetailScale alone.
		Detail->SetWorldScale3D(FVector(DetailScale));

		const FBox Box = Mesh->GetBoundingBox();
		// A mesh 200 units wide gives 200 * 1.25 = 250, half of the 500 units it covers at a scale
		// of 2.5.
		const FVector HalfExtents = (Box.Max - Box.Min) * (DetailScale * 0.5);
		const FQuat Rotation = W.GetRotation();
		// The bounds need not be centred on the mesh's pivot, so their middle is scaled and turned
		// before it is added to the location.
		const FVector Centre = W.GetLocation() + Rotation.RotateVector((Box.Min + Box.Max) * (DetailScale * 0.5));
		UBoxComponent* DebugBox = ShowCollisionDebugBoxes ? CreateDebugBox() : nullptr;
		if (DebugBox != nullptr)
		{
			// The margin is added by hand so that the drawn box matches the one
			// DetailOverlapsTrackmesh tests.
			ShowDebugBox(DebugBox, Centre, Rotation, HalfExtents + FVector(DetailCollisionAdditionalExtend));
			DebugBox->ShapeColor = DetailProbe;
		}
		const bool bHit = DetailOverlapsTrackmesh(Centre, Rotation, HalfExtents);
		if (DebugBox != nullptr)
		{
			DebugBox->ShapeColor = bHit ? ProbeHit : ProbeClear;
		}
		if (bHit)
		{
			// Taken off the instance list before it is destroyed, so the actor keeps no entry for
			// it.
			RemoveInstanceComponent(Detail);
			Detail->DestroyComponent();
		}
		else
		{
			DetailMeshComponents.Add(Detail);
		}
	}
}

// Turns the piece's static meshes into instances on the optimiser and then destroys the actor.
// With SubmitToHISM off or no optimiser in the world the piece remains as an ordinary actor.
void ASpaceStationBranchPiece::SubmitMeshesToOptimizer()
{
	if (!SubmitToHISM)
	{
		return;
	}
	ACPP_Additional_HISMOptimizer* Optimizer = nullptr;
	FGrowth* Growth = FGrowth::Active();
	// The one found earlier in this growth, unless it has gone since.
	const bool bKnown = Growth != nullptr && Growth->bOptimizerFound &&
		(Growth->Optimizer.IsExplicitlyNull() || (Growth->Optimizer.IsValid() && !Growth->Optimizer->IsActorBeingDestroyed()));
	if (bKnown)
	{
		Optimizer = Growth->Optimizer.Get();
	}
	else
	{
		// The first optimiser the iterator meets is used. Inside a growth the result is stored,
		// even an empty one, so that later pieces need no search.
		TActorIterator<ACPP_Additional_HISMOptimizer> It(GetWorld());
		Optimizer = It ? *It : nullptr;
		if (Growth != nullptr)
		{
			Growth->bOptimizerFound = true;
			Growth->Optimizer = Optimizer;
		}
	}
	if (Optimizer == nullptr)
	{
		// Nowhere to hand the meshes to: the piece stays as it is.
		return;
	}
	// Gathers the actor's static mesh components afresh, the branch mesh among them.
	GetComponents(StaticMeshComponents);
	TArray<UStaticMeshComponent*> Handed;
	// Detail meshes can turn up in both lists below, and Handed keeps a component from being
	// submitted twice. Components without a mesh are passed over.
	auto HandOver = [&](UStaticMeshComponent* Component)
	{
		if (Component != nullptr && Component->GetStaticMesh() != nullptr && !Handed.Contains(Component))
		{
			Handed.Add(Component);
			// The world-space adder: the instance stays in place wherever the optimiser stands.
			Optimizer->AddMeshArrayToHISM(Component->GetStaticMesh(), {Component->GetComponentTransform()});
		}
	};
	for (UStaticMeshComponent* Component : StaticMeshComponents)
	{
		HandOver(Component);
	}
	for (UStaticMeshComponent* Component : DetailMeshComponents)
	{
		if (IsValid(Component))
		{
			HandOver(Component);
		}
	}
	Destroy();
}

void ASpaceStationBranchPiece::OnConstruction(const FTransform& Transform)
{
	Super::OnConstruction(Transform);
	// Construction can run again on the same actor, so earlier previews are removed before new
	// ones are made.
	for (UStaticMeshComponent* Preview : PreviewMeshComponents)
	{
		if (IsValid(Preview))
		{
			Preview->DestroyComponent();
		}
	}
	PreviewMeshComponents.Reset();
	if (ShowPreviewMeshes)
	{
		BuildPreviewMeshes();
	}
}

// Shows roughly what the points will hold: a random mesh at a detail point, PreviewMesh at an
// active child point. The probability, the random turns and the track probe are left out, so the
// real result can differ.
void ASpaceStationBranchPiece::BuildPreviewMeshes()
{
	const FTransform Here = RootComponent != nullptr ? RootComponent->GetComponentTransform() : FTransform::Identity;
	const TArray<FSpaceStationSpawnPoint> Points = SpawnPointsArray;
	for (const FSpaceStationSpawnPoint& Point : Points)
	{
		const FTransform W = Point.SpawnPointTransform * Here;
		UStaticMesh* Mesh = nullptr;
		bool bDetail = false;
		if (Point.UseForDetails)
		{
			if (DetailMeshes.Num() == 0)
			{
				continue;
			}
			Mesh = DetailMeshes[FMath::RandHelper(DetailMeshes.Num())];
			bDetail = true;
		}
		else if (Point.isActive)
		{
			Mesh = PreviewMesh;
		}
		if (Mesh == nullptr)
		{
			continue;
		}
		UStaticMeshComponent* Preview = NewObject<UStaticMeshComponent>(this);
		Preview->SetStaticMesh(Mesh);
		Preview->SetMobility(EComponentMobility::Movable);
		Preview->SetWorldTransform(W);
		if (bDetail)
		{
			Preview->SetWorldScale3D(FVector(DetailScale));
		}
		Preview->RegisterComponent();
		// Remembered so that the next construction run can remove it.
		PreviewMeshComponents.Add(Preview);
	}
}
