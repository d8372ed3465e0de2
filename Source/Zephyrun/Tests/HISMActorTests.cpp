// The instanced-mesh actor: hand-over in world space, the track and marker
// collision tests, the order of two actors converting in one tick, markers that
// expire, and a world without an optimiser.
#include "Components/BoxComponent.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/SplineMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "HISMActor.h"
#include "InstancedMeshTestWorld.h"
#include "ZephyrunNames.h"

namespace
{
	// Builds on the world fixture with one shared cube mesh and a builder for actors. Each SetUp
	// makes Cube anew, so tests that loop over cases call TearDown and SetUp by hand after each
	// pass and must not carry object pointers into the next.
	class FHISMActorTest : public FInstancedMeshWorldTest
	{
	protected:
		void SetUp() override
		{
			FInstancedMeshWorldTest::SetUp();
			Cube = MakeMesh(TEXT("Cube"));
		}

		// An actor whose root is a cube at Location, with further cubes at the
		// relative places given and one component without a mesh.
		AHISMActor* Place(const FVector& Location, const TArray<FTransform>& MoreCubes = {},
			const std::function<void(AHISMActor*)>& Setup = nullptr, bool bFinish = true)
		{
			const FTransform At(Location);
			// Spawning is deferred so that the root, the parts and whatever Setup changes are in
			// place before FinishSpawning. In a world that has already begun play, finishing also
			// starts the actor's own begin-play, which may read those flags.
			AHISMActor* Actor = World->SpawnActorDeferred<AHISMActor>(AHISMActor::StaticClass(), At);
			UStaticMeshComponent* Root = NewObject<UStaticMeshComponent>(Actor, TEXT("Root"));
			Root->SetStaticMesh(Cube);
			Actor->SetRootComponent(Root);
			Root->SetWorldTransform(At);
			Root->RegisterComponent();
			int32 Index = 0;
			for (const FTransform& Relative : MoreCubes)
			{
				UStaticMeshComponent* Part = NewObject<UStaticMeshComponent>(Actor, FName(TEXT("Part"), ++Index));
				Part->SetStaticMesh(Cube);
				Part->SetupAttachment(Root);
				Part->SetRelativeTransform(Relative);
				Part->RegisterComponent();
			}
			// Added last of the components made here, so with one extra cube GetComponents is
			// expected to give root, part, no-mesh as entries 0, 1 and 2.
			UStaticMeshComponent* Empty = NewObject<UStaticMeshComponent>(Actor, TEXT("NoMesh"));
			Empty->SetupAttachment(Root);
			Empty->RegisterComponent();
			if (Setup)
			{
				Setup(Actor);
			}
			// With bFinish false the caller must call FinishSpawning itself, with the same
			// transform; this lets a test choose the order in which actors begin play.
			if (bFinish)
			{
				Actor->FinishSpawning(At);
			}
			return Actor;
		}

		// Takes each box component for a marker, which holds as long as Place and the Setup
		// callbacks add no boxes of their own.
		static TArray<UBoxComponent*> MarkersOf(const AActor* Actor)
		{
			TArray<UBoxComponent*> Markers;
			Actor->GetComponents(Markers);
			return Markers;
		}

		UStaticMesh* Cube = nullptr;
	};

	// About 7071 from the origin, beyond the reach of the cubes and markers placed there.
	const FVector Away(5000.0, 5000.0, 0.0);
}

TEST_F(FHISMActorTest, MeshesBecomeInstancesWhereTheyStoodWhereverTheOptimiserIs)
{
	for (const bool bDeleteSelf : {true, false})
	{
		SCOPED_TRACE(bDeleteSelf ? "deleteSelf" : "stays");
		// Turned, moved and doubled in size, so an instance stored without converting from world
		// space to the optimiser's space would land visibly elsewhere.
		ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer(FTransform(FRotator(0.0, 90.0, 20.0), FVector(300.0, -700.0, 50.0), FVector(2.0)));
		AHISMActor* Actor = Place(FVector(100.0, 200.0, 0.0), {FTransform(FRotator(0.0, 30.0, 0.0), FVector(400.0, 0.0, 0.0), FVector(1.5))},
			[&](AHISMActor* A) { A->deleteSelf = bDeleteSelf; });
		TArray<UStaticMeshComponent*> Before;
		Actor->GetComponents(Before);
		ASSERT_EQ(Before.Num(), 3);
		// Copied as values, because the conversion destroys the components. The part stands at
		// (100, 200, 0) + (400, 0, 0) = (500, 200, 0), turned by 30 degrees and scaled by 1.5.
		const FTransform RootPlace = Before[0]->GetComponentTransform();
		const FTransform PartPlace = Before[1]->GetComponentTransform();
		TWeakObjectPtr<AHISMActor> Weak(Actor);

		World->BeginPlay();
		EXPECT_EQ(InstanceCount(Optimizer, Cube), 0) << "converts on the next tick, not at begin-play";
		World->Tick(0.1f);

		ASSERT_EQ(InstanceCount(Optimizer, Cube), 2);
		ExpectSamePlace(WorldInstance(Optimizer, Cube, 0), RootPlace, "root cube");
		ExpectSamePlace(WorldInstance(Optimizer, Cube, 1), PartPlace, "second cube");
		EXPECT_TRUE(Before[0]->IsBeingDestroyed());
		EXPECT_TRUE(Before[1]->IsBeingDestroyed());
		EXPECT_EQ(Weak.IsValid(), !bDeleteSelf);
		if (!bDeleteSelf)
		{
			// The component without a mesh is left alone; no test was asked for, so no marker.
			EXPECT_FALSE(Before[2]->IsBeingDestroyed());
			EXPECT_TRUE(Before[2]->IsRegistered());
			EXPECT_FALSE(Actor->ActorHasTag(NAME_HISMActor));
			EXPECT_EQ(MarkersOf(Actor).Num(), 0);
		}
		TearDown();
		SetUp();
	}
}

TEST_F(FHISMActorTest, TaggedNeighboursWithinTheWidenedBoundsStopTheConversion)
{
	// The actor: a cube at the origin and one 1000 further along X; widened by 200
	// the actor's box reaches y = 250, each cube's box x = ±250 around it.
	struct FCase
	{
		const char* What;
		FVector BlockerAt;
		FName Tag;
		bool bPerComponent;
		bool bMarkers;
		bool bCollides;
	};
	const FName Track = NAME_Trackmesh;
	const FName Marker = NAME_HISMActor;
	// Blockers reach 10 each way. At y = 255 one starts at 245, inside 250; at y = 265 it starts
	// at 255 and misses. Per cube the boxes cover x from -250 to 250 and from 750 to 1250, so a
	// blocker at x = 500 falls in the gap that the single actor box spans.
	const FCase Cases[] = {
		{"track between the cubes, actor box", FVector(500.0, 255.0, 0.0), Track, false, false, true},
		{"track between the cubes, per cube", FVector(500.0, 255.0, 0.0), Track, true, false, false},
		{"track beside the first cube, per cube", FVector(0.0, 255.0, 0.0), Track, true, false, true},
		{"track beside the second cube, per cube", FVector(1000.0, 0.0, 255.0), Track, true, false, true},
		{"track just out of reach", FVector(500.0, 265.0, 0.0), Track, false, false, false},
		{"untagged", FVector(0.0, 0.0, 0.0), FName(TEXT("Scenery")), false, false, false},
		{"marker tag, markers off", FVector(0.0, 0.0, 0.0), Marker, false, false, false},
		{"marker tag, markers on", FVector(0.0, 0.0, 0.0), Marker, false, true, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer();
		PlaceTaggedBox(Case.BlockerAt, 10.0, Case.Tag);
		AHISMActor* Actor = Place(FVector::ZeroVector, {FTransform(FVector(1000.0, 0.0, 0.0))}, [&](AHISMActor* A) {
			A->collisionCheck = true;
			A->collisionCheckPerComponent = Case.bPerComponent;
			A->spawnHISMCollisionMarkers = Case.bMarkers;
		});
		// A refused actor is expected to be gone as well, not just a converted one, hence the weak
		// pointer.
		TWeakObjectPtr<AHISMActor> Weak(Actor);
		World->BeginPlay();
		World->Tick(0.1f);
		EXPECT_EQ(InstanceCount(Optimizer, Cube), Case.bCollides ? 0 : 2);
		// Markers keep the actor alive for their life span.
		EXPECT_EQ(Weak.IsValid(), !Case.bCollides && Case.bMarkers);
		TearDown();
		SetUp();
	}
}

TEST_F(FHISMActorTest, TheActorWhoseTimerWasSetFirstMarksItsPlaceAndTheOtherGives)
{
	ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer();
	// Play begins before the actors are placed, so each sets its timer when it finishes spawning,
	// and the order of finishing decides who converts first.
	World->BeginPlay();
	const auto Marking = [](AHISMActor* A) {
		A->collisionCheck = true;
		A->spawnHISMCollisionMarkers = true;
	};
	// Spawned first, but its timer is set second (it finishes spawning later).
	AHISMActor* Second = Place(FVector(30.0, 0.0, 0.0), {}, Marking, /*bFinish*/ false);
	AHISMActor* First = Place(FVector::ZeroVector, {}, Marking);
	Second->FinishSpawning(FTransform(FVector(30.0, 0.0, 0.0)));
	// Per cube, far away: one marker for each cube that has a mesh.
	AHISMActor* PerCube = Place(Away, {FTransform(FVector(0.0, 500.0, 0.0))}, [&](AHISMActor* A) {
		Marking(A);
		A->collisionCheckPerComponent = true;
	});
	TWeakObjectPtr<AHISMActor> WeakFirst(First);
	TWeakObjectPtr<AHISMActor> WeakSecond(Second);
	TWeakObjectPtr<AHISMActor> WeakPerCube(PerCube);

	// All three timers fire in this one tick. First leaves a marker reaching 50 around the origin;
	// the centre of Second's cube at x = 30 lies within it, so Second finds the marker and goes
	// without adding an instance.
	World->Tick(0.1f);
	ASSERT_TRUE(WeakFirst.IsValid());
	EXPECT_FALSE(WeakSecond.IsValid());
	EXPECT_TRUE(First->FoundCollision() == false);
	EXPECT_EQ(InstanceCount(Optimizer, Cube), 1 + 2);
	ExpectSamePlace(WorldInstance(Optimizer, Cube, 0), FTransform::Identity, "the first actor's cube");
	EXPECT_TRUE(First->ActorHasTag(NAME_HISMActor));
	EXPECT_NEAR(First->GetLifeSpan(), 5.0f, 1e-4f);

	const TArray<UBoxComponent*> Markers = MarkersOf(First);
	ASSERT_EQ(Markers.Num(), 1);
	EXPECT_TRUE(Markers[0]->GetComponentLocation().Equals(FVector::ZeroVector, 1e-9));
	// The marker has the cube's own half size of 50, without the 200 by which the search box is
	// widened.
	EXPECT_TRUE(Markers[0]->GetUnscaledBoxExtent().Equals(FVector(50.0), 1e-9));
	EXPECT_EQ(Markers[0]->GetCollisionEnabled(), ECollisionEnabled::QueryOnly);
	EXPECT_EQ(Markers[0]->GetCollisionResponseToChannel(ECC_WorldStatic), ECR_Overlap);
	EXPECT_TRUE(Markers[0]->bVisible);
	EXPECT_TRUE(Markers[0]->bHiddenInGame);
	EXPECT_TRUE(Markers[0]->IsRegistered());

	ASSERT_TRUE(WeakPerCube.IsValid());
	const TArray<UBoxComponent*> CubeMarkers = MarkersOf(PerCube);
	ASSERT_EQ(CubeMarkers.Num(), 2);
	EXPECT_TRUE(CubeMarkers[0]->GetComponentLocation().Equals(Away, 1e-9));
	EXPECT_TRUE(CubeMarkers[1]->GetComponentLocation().Equals(Away + FVector(0.0, 500.0, 0.0), 1e-9));

	// One long tick past the life span: the marking actors go with their markers,
	// and the place is free again.
	World->Tick(10.0f);
	EXPECT_FALSE(WeakFirst.IsValid());
	EXPECT_FALSE(WeakPerCube.IsValid());
	// Within 10 of the first actor's old place, this cube would be refused if that marker were
	// still there. It adds one to the three instances, which outlive the actors they came from.
	Place(FVector(10.0, 0.0, 0.0), {}, Marking);
	World->Tick(0.1f);
	EXPECT_EQ(InstanceCount(Optimizer, Cube), 4);
}

TEST_F(FHISMActorTest, WithoutAnOptimiserTheActorKeepsItsMeshesAndStays)
{
	AHISMActor* Actor = Place(FVector(100.0, 0.0, 0.0), {FTransform(FVector(200.0, 0.0, 0.0))});
	TWeakObjectPtr<AHISMActor> Weak(Actor);
	World->BeginPlay();
	World->Tick(0.1f);
	// The second, long tick shows that nothing is given up later either, as would happen if a life
	// span had been set.
	World->Tick(10.0f);
	ASSERT_TRUE(Weak.IsValid());
	TArray<UStaticMeshComponent*> Meshes;
	Actor->GetComponents(Meshes);
	ASSERT_EQ(Meshes.Num(), 3);
	for (UStaticMeshComponent* Mesh : Meshes)
	{
		EXPECT_TRUE(Mesh->IsRegistered());
		EXPECT_FALSE(Mesh->IsBeingDestroyed());
	}
	// The actor's own list counts the component without a mesh too: root, part and no-mesh.
	EXPECT_EQ(Actor->StaticMeshComponents.Num(), 3);
}

TEST_F(FHISMActorTest, InstancedAndSplineMeshesCountAsMeshesAndBecomeOneUndeformedInstanceEach)
{
	ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer();
	Place(FVector(100.0, 0.0, 0.0), {}, [&](AHISMActor* A) {
		UInstancedStaticMeshComponent* Many = NewObject<UInstancedStaticMeshComponent>(A, TEXT("Many"));
		Many->SetStaticMesh(Cube);
		Many->SetupAttachment(A->GetRootComponent());
		Many->SetRelativeLocation(FVector(0.0, 300.0, 0.0));
		Many->RegisterComponent();
		// Two inner instances at heights 100 and 200. Were they carried over in place of the
		// component, the count below would be 4 rather than 3.
		Many->AddInstances({FTransform(FVector(0.0, 0.0, 100.0)), FTransform(FVector(0.0, 0.0, 200.0))}, false);
		USplineMeshComponent* Bent = NewObject<USplineMeshComponent>(A, TEXT("Bent"));
		Bent->SetStaticMesh(Cube);
		Bent->SetupAttachment(A->GetRootComponent());
		Bent->SetRelativeLocation(FVector(0.0, -300.0, 0.0));
		Bent->RegisterComponent();
		Bent->SetStartAndEnd(FVector::ZeroVector, FVector(500.0, 0.0, 0.0), FVector(500.0, 500.0, 0.0), FVector(0.0, 500.0, 0.0));
	});
	World->BeginPlay();
	World->Tick(0.1f);
	// The root cube, the instanced component (its own instances not carried over)
	// and the spline mesh, each at its component's place.
	ASSERT_EQ(InstanceCount(Optimizer, Cube), 3);
	// Entry 0 is the root cube; the others follow in the order they were made. The actor stands at
	// x = 100 and the component 300 along Y from it, giving (100, 300, 0).
	ExpectSamePlace(WorldInstance(Optimizer, Cube, 1), FTransform(FVector(100.0, 300.0, 0.0)), "instanced component");
	ExpectSamePlace(WorldInstance(Optimizer, Cube, 2), FTransform(FVector(100.0, -300.0, 0.0)), "spline mesh");
}
