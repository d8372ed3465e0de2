// Actors and components: construction order, deferred spawning, names of
// destroyed objects, attachment and transforms, instances, life spans.
#include "Components/BoxComponent.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// Records the callbacks the engine makes on a test actor and its component, in call order, and
	// compares that record with expected sequences. AStepActor and its root UStepComponent append
	// a string to the log returned by Steps() from their overridden callbacks, and the ActorTest
	// fixture clears the log and makes a new world for each test. A test that goes on to check a
	// later phase, such as a tick, clears the log again first. Other tests ignore the log and read
	// names, transforms, bounds and weak pointers directly.
	std::vector<std::string>& Steps()
	{
		// One log for the whole process: it outlives the test that filled it, which is why SetUp
		// has to clear it.
		static std::vector<std::string> Log;
		return Log;
	}
}

class UStepComponent : public USceneComponent
{
	KESTO_DECLARE_CLASS(UStepComponent, USceneComponent)

public:
	// Without this flag the component is not ticked, and "component tick" would be missing from
	// the log.
	UStepComponent() { PrimaryComponentTick.bCanEverTick = true; }
	void InitializeComponent() override { Steps().push_back("component initialize"); }
	void TickComponent(float) override { Steps().push_back("component tick"); }

protected:
	void OnRegister() override
	{
		Super::OnRegister();
		Steps().push_back("component register");
	}
	void BeginPlay() override { Steps().push_back("component begin"); }
};

class AStepActor : public AActor
{
	KESTO_DECLARE_CLASS(AStepActor, AActor)

public:
	AStepActor()
	{
		PrimaryActorTick.bCanEverTick = true;
		Root = CreateDefaultSubobject<UStepComponent>(TEXT("Root"));
		RootComponent = Root;
	}
	void OnConstruction(const FTransform& Transform) override
	{
		// The X coordinate is cut to a whole number and put in the step's text, so a location of
		// (7, 0, 0) gives "construction 7". The log thus also shows which transform construction
		// was given.
		Steps().push_back("construction " + std::to_string(static_cast<int>(Transform.GetLocation().X)));
	}
	void PreInitializeComponents() override { Steps().push_back("pre-initialize"); }
	void PostInitializeComponents() override { Steps().push_back("post-initialize"); }
	void Tick(float) override { Steps().push_back("actor tick"); }

	UStepComponent* Root = nullptr;

protected:
	void BeginPlay() override
	{
		// Logged before the base call, so that "begin" comes ahead of the "component begin" that
		// follows from beginning play.
		Steps().push_back("begin");
		Super::BeginPlay();
	}
};

// Its root has a scale of its own.
class AScaledActor : public AActor
{
	KESTO_DECLARE_CLASS(AScaledActor, AActor)

public:
	AScaledActor()
	{
		RootComponent = CreateDefaultSubobject<USceneComponent>(TEXT("Root"));
		// Any scale other than 1 would do: it lets a test tell a spawn scale that multiplies the
		// root's own from one that replaces it.
		RootComponent->SetRelativeScale3D(FVector(2.0, 2.0, 2.0));
	}
};

KESTO_IMPLEMENT_CLASS(AScaledActor, "/Script/EngineTests", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(UStepComponent, "/Script/EngineTests", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(AStepActor, "/Script/EngineTests", CLASS_None)
{
	// Makes Root a reflected property, which a run-time class copies from the default object; the
	// content class test depends on that.
	B.Property(&AStepActor::Root, "Root", UP::VisibleAnywhere | UP::BlueprintReadOnly);
}

namespace
{
	class ActorTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// Cleared before the world is made, so the log holds nothing but this test's steps.
			Steps().clear();
			World = UWorld::CreateWorld(TEXT("ActorWorld"));
			ASSERT_NE(World, nullptr);
		}
		void TearDown() override
		{
			World->DestroyWorld();
			// Collected after the world is destroyed, so its objects do not linger into the next
			// test, which makes a world of the same name.
			CollectGarbage();
		}

		// With NAME_None the world picks a name. The result is null when a living actor already
		// has the name asked for, so callers that use the actor check it.
		AStepActor* Spawn(const FVector& Location, FName Name = NAME_None)
		{
			FActorSpawnParameters Parameters;
			Parameters.Name = Name;
			return World->SpawnActor<AStepActor>(AStepActor::StaticClass(), FTransform(Location), Parameters);
		}

		UWorld* World = nullptr;
	};

	// The full sequence of an ordinary spawn in a playing world. "construction 7" ties it to
	// actors placed at X = 7; the tests that compare against it must spawn there.
	const std::vector<std::string> ConstructionSteps = {"component register", "construction 7", "pre-initialize",
		"component initialize", "post-initialize", "begin", "component begin"};
}

TEST_F(ActorTest, SpawnRunsTheEngineOrderAndTicksComponentsAfterTheirActor)
{
	World->BeginPlay();
	AStepActor* Actor = Spawn(FVector(7.0, 0.0, 0.0));
	ASSERT_NE(Actor, nullptr);
	EXPECT_EQ(Steps(), ConstructionSteps);
	EXPECT_EQ(Actor->GetActorLocation(), FVector(7.0, 0.0, 0.0));
	EXPECT_TRUE(Actor->Root->IsRegistered());
	EXPECT_EQ(Actor->GetComponents().Num(), 1);

	Steps().clear();
	World->Tick(0.1f);
	// One tick gives exactly one step each, the actor's before its component's.
	EXPECT_EQ(Steps(), (std::vector<std::string>{"actor tick", "component tick"}));
}

TEST_F(ActorTest, DeferredSpawnWaitsForFinishSpawningThenConstructsAndBeginsAtOnce)
{
	World->BeginPlay();
	AStepActor* Actor = World->SpawnActorDeferred<AStepActor>(AStepActor::StaticClass(), FTransform(FVector(3.0, 0.0, 0.0)));
	ASSERT_NE(Actor, nullptr);
	// The root is registered by the deferred spawn itself; construction and everything after it
	// wait for FinishSpawning.
	EXPECT_EQ(Steps(), (std::vector<std::string>{"component register"}));
	EXPECT_FALSE(Actor->HasActorBegunPlay());
	EXPECT_TRUE(Actor->IsSpawnDeferred());
	// Not playing yet: no ticks.
	World->Tick(0.1f);
	EXPECT_EQ(Steps().size(), 1u);

	Steps().clear();
	Actor->FinishSpawning(FTransform(FVector(7.0, 0.0, 0.0)));
	// Drops "component register", which was logged at the deferred spawn and must not happen a
	// second time.
	std::vector<std::string> Expected(ConstructionSteps.begin() + 1, ConstructionSteps.end());
	EXPECT_EQ(Steps(), Expected);
	EXPECT_TRUE(Actor->HasActorBegunPlay());
	EXPECT_EQ(Actor->GetActorLocation(), FVector(7.0, 0.0, 0.0));
	// A second finish has no effect: the actor stays at X = 7 and does not move to 9.
	Actor->FinishSpawning(FTransform(FVector(9.0, 0.0, 0.0)));
	EXPECT_EQ(Actor->GetActorLocation(), FVector(7.0, 0.0, 0.0));
}

TEST_F(ActorTest, SpawnScaleMultipliesTheRootsOwnScale)
{
	const FTransform Spawned(FQuat::Identity, FVector(1.0, 2.0, 3.0), FVector(3.0, 1.0, 1.0));
	AScaledActor* Actor = World->SpawnActor<AScaledActor>(AScaledActor::StaticClass(), Spawned);
	ASSERT_NE(Actor, nullptr);
	// Per axis, root scale 2 times spawn scale (3, 1, 1) gives (6, 2, 2).
	EXPECT_EQ(Actor->GetActorScale3D(), FVector(6.0, 2.0, 2.0));
	EXPECT_EQ(Actor->GetActorLocation(), FVector(1.0, 2.0, 3.0));

	AScaledActor* Deferred = World->SpawnActorDeferred<AScaledActor>(AScaledActor::StaticClass(), Spawned);
	Deferred->FinishSpawning(FTransform(FQuat::Identity, FVector::ZeroVector, FVector(0.5, 0.5, 0.5)));
	// The scale given to FinishSpawning takes the place of the one from the deferred spawn: 2 ×
	// 0.5 = 1 on each axis. Had the earlier (3, 1, 1) been kept as well, X would be 3.
	EXPECT_EQ(Deferred->GetActorScale3D(), FVector(1.0, 1.0, 1.0));
}

TEST_F(ActorTest, AContentClassOfANativeActorGetsItsOwnComponents)
{
	UClass* Content = UClass::CreateRuntimeClass(TEXT("ContentStepActor"), AStepActor::StaticClass());
	World->BeginPlay();
	AStepActor* First = World->SpawnActor<AStepActor>(Content, FTransform(FVector(7.0, 0.0, 0.0)));
	// Checked before the second spawn, whose own steps would be appended to the same log.
	EXPECT_EQ(Steps(), ConstructionSteps);
	AStepActor* Second = World->SpawnActor<AStepActor>(Content, FTransform(FVector(9.0, 0.0, 0.0)));
	ASSERT_TRUE(First && Second);
	for (AStepActor* Actor : {First, Second})
	{
		// Not the default object's parts, though the run-time class copies its properties.
		EXPECT_EQ(Actor->Root->GetOuter(), Actor);
		EXPECT_EQ(Actor->GetRootComponent(), Actor->Root);
		// Exactly one component: the copied Root property must neither add a second one nor leave
		// the actor pointing at another object's.
		EXPECT_EQ(Actor->GetComponents(), (TArray<UActorComponent*>{Actor->Root}));
		EXPECT_TRUE(Actor->Root->IsRegistered());
	}
	EXPECT_EQ(Second->GetActorLocation(), FVector(9.0, 0.0, 0.0));
	EXPECT_EQ(First->GetActorLocation(), FVector(7.0, 0.0, 0.0));
}

TEST_F(ActorTest, IterationSkipsDestroyedActorsAndKeepsSpawnOrder)
{
	AStepActor* A = Spawn(FVector::ZeroVector, TEXT("A"));
	AActor* Plain = World->SpawnActor<AActor>();
	AStepActor* B = Spawn(FVector::ZeroVector, TEXT("B"));
	AStepActor* C = Spawn(FVector::ZeroVector, TEXT("C"));
	ASSERT_TRUE(A && Plain && B && C);
	B->Destroy();

	std::vector<AStepActor*> Seen;
	// Plain is passed over because it is not an AStepActor, B because it was destroyed before the
	// loop, and C because the loop body destroys it while standing on A.
	for (TActorIterator<AStepActor> It(World); It; ++It)
	{
		Seen.push_back(*It);
		// Destroyed during the iteration: skipped when reached.
		if (*It == A)
		{
			C->Destroy();
		}
	}
	EXPECT_EQ(Seen, (std::vector<AStepActor*>{A}));
	int32 All = 0;
	// Iterating by the base class takes in Plain too, so two actors are left: A and Plain.
	for (AActor* Actor : TActorRange<AActor>(World))
	{
		EXPECT_TRUE(Actor == A || Actor == Plain);
		++All;
	}
	EXPECT_EQ(All, 2);
}

TEST_F(ActorTest, DestroyedActorsAndComponentsGiveUpTheirNamesAtOnce)
{
	AStepActor* First = Spawn(FVector::ZeroVector, TEXT("Tower"));
	ASSERT_NE(First, nullptr);
	// A living name is refused.
	EXPECT_EQ(Spawn(FVector::ZeroVector, TEXT("Tower")), nullptr);
	UBoxComponent* Box = NewObject<UBoxComponent>(First, TEXT("HISM 0"));
	ASSERT_NE(Box, nullptr);
	EXPECT_EQ(NewObject<UBoxComponent>(First, TEXT("HISM 0")), nullptr);

	const TWeakObjectPtr<UBoxComponent> OldBox(Box);
	Box->DestroyComponent();
	// Invalid straight after DestroyComponent, with no garbage collection in between.
	EXPECT_FALSE(OldBox.IsValid());
	UBoxComponent* Again = NewObject<UBoxComponent>(First, TEXT("HISM 0"));
	ASSERT_NE(Again, nullptr);
	EXPECT_EQ(Again->GetName(), FString(TEXT("HISM 0")));
	EXPECT_EQ(FindObjectFast<UBoxComponent>(First, TEXT("HISM 0")), Again);
	// Box can still be read here because no collection has run since it was destroyed. Its old
	// name was freed by renaming it with a TRASH_ prefix.
	EXPECT_TRUE(Box->GetName().StartsWith(TEXT("TRASH_HISM 0")));

	const TWeakObjectPtr<AStepActor> OldActor(First);
	First->Destroy();
	// Spawned before the collection on purpose: the name must be free as soon as the first actor
	// is destroyed.
	AStepActor* Second = Spawn(FVector::ZeroVector, TEXT("Tower"));
	ASSERT_NE(Second, nullptr);
	EXPECT_FALSE(OldActor.IsValid());
	CollectGarbage();
	// Collecting the old actor must not remove the new owner's entry for the same name.
	EXPECT_EQ(FindObjectFast<AStepActor>(World, TEXT("Tower")), Second);
	// An unnamed spawn still counts on from the class's numbering.
	EXPECT_NE(Spawn(FVector::ZeroVector), nullptr);
}

TEST_F(ActorTest, AttachmentComposesTransformsAndSurvivesTheParentsDestruction)
{
	AStepActor* Actor = Spawn(FVector::ZeroVector);
	USceneComponent* Root = Actor->Root;
	Root->SetWorldTransform(FTransform(FRotator(0.0, 90.0, 0.0), FVector(100.0, 0.0, 0.0), FVector(2.0, 2.0, 2.0)));
	USceneComponent* Middle = NewObject<USceneComponent>(Actor, TEXT("Middle"));
	Middle->SetupAttachment(Root);
	Middle->SetRelativeLocation(FVector(10.0, 0.0, 0.0));
	Middle->RegisterComponent();
	USceneComponent* Leaf = NewObject<USceneComponent>(Actor, TEXT("Leaf"));
	Leaf->SetupAttachment(Middle);
	Leaf->SetRelativeLocation(FVector(0.0, 5.0, 0.0));
	Leaf->RegisterComponent();

	// Yaw 90 turns +X to +Y; scale 2 doubles offsets.
	EXPECT_TRUE(Middle->GetComponentLocation().Equals(FVector(100.0, 20.0, 0.0), 1e-9));
	// Leaf's offset (0, 5, 0) doubles to (0, 10, 0), and yaw 90 turns +Y to -X, giving (-10, 0,
	// 0). Added to Middle's (100, 20, 0) that is (90, 20, 0).
	EXPECT_TRUE(Leaf->GetComponentLocation().Equals(FVector(90.0, 20.0, 0.0), 1e-9));
	EXPECT_TRUE(Leaf->GetForwardVector().Equals(FVector(0.0, 1.0, 0.0), 1e-9));

	Leaf->SetWorldLocation(FVector(0.0, 0.0, 50.0));
	EXPECT_TRUE(Leaf->GetComponentLocation().Equals(FVector(0.0, 0.0, 50.0), 1e-9));

	// A cycle is refused.
	EXPECT_FALSE(Root->AttachToComponent(Leaf, FAttachmentTransformRules::KeepWorldTransform));
	USceneComponent* Loose = NewObject<USceneComponent>(Actor, TEXT("Loose"));
	Loose->SetWorldLocation(FVector(1.0, 2.0, 3.0));
	ASSERT_TRUE(Loose->AttachToComponent(Leaf, FAttachmentTransformRules::KeepWorldTransform));
	EXPECT_TRUE(Loose->GetComponentLocation().Equals(FVector(1.0, 2.0, 3.0), 1e-9));

	// Children of a destroyed component stay where they were.
	Middle->DestroyComponent();
	EXPECT_EQ(Leaf->GetAttachParent(), nullptr);
	EXPECT_TRUE(Leaf->GetComponentLocation().Equals(FVector(0.0, 0.0, 50.0), 1e-9));
	EXPECT_EQ(Actor->GetComponents().Find(Middle), INDEX_NONE);

	// Promoted children take the destroyed root's place.
	Leaf->AttachToComponent(Root, FAttachmentTransformRules::KeepWorldTransform);
	// The argument asks for children to be promoted. Leaf is Root's one remaining child, as Middle
	// is gone, so it becomes the actor's root and its location becomes the actor's.
	Root->DestroyComponent(true);
	EXPECT_EQ(Actor->GetRootComponent(), Leaf);
	EXPECT_TRUE(Actor->GetActorLocation().Equals(FVector(0.0, 0.0, 50.0), 1e-9));
}

TEST_F(ActorTest, InstancesAreStoredLocallyAndConvertedFromWorldSpace)
{
	AStepActor* Actor = Spawn(FVector::ZeroVector);
	UStaticMesh* Mesh = NewObject<UStaticMesh>(nullptr, TEXT("InstanceCube"));
	Mesh->SetBoundingBox(FBox(FVector(-1.0, -1.0, -1.0), FVector(1.0, 1.0, 1.0)));
	UInstancedStaticMeshComponent* Instances = NewObject<UInstancedStaticMeshComponent>(Actor, TEXT("Instances"));
	Instances->SetupAttachment(Actor->Root);
	Instances->RegisterComponent();
	Instances->SetStaticMesh(Mesh);
	Actor->AddInstanceComponent(Instances);
	// Yaw 90 and an offset of 1000 make local and world placement differ, so a mix-up between the
	// two spaces shows.
	Actor->Root->SetWorldTransform(FTransform(FRotator(0.0, 90.0, 0.0), FVector(1000.0, 0.0, 0.0)));

	const FTransform Placed(FVector(10.0, 0.0, 0.0));
	EXPECT_EQ(Instances->AddInstance(Placed, false), 0);
	// The first flag asks for the new indices, the second says the transforms are in world space.
	// The same numbers as instance 0 therefore end up in a different place.
	EXPECT_EQ(Instances->AddInstances({Placed}, true, true), (TArray<int32>{1}));
	FTransform Local;
	FTransform World0;
	FTransform World1;
	ASSERT_TRUE(Instances->GetInstanceTransform(0, Local));
	ASSERT_TRUE(Instances->GetInstanceTransform(0, World0, true));
	ASSERT_TRUE(Instances->GetInstanceTransform(1, World1, true));
	EXPECT_EQ(Local.GetLocation(), FVector(10.0, 0.0, 0.0));
	// Local (10, 0, 0) turns to (0, 10, 0) and moves by 1000 in X.
	EXPECT_TRUE(World0.GetLocation().Equals(FVector(1000.0, 10.0, 0.0), 1e-9));
	EXPECT_TRUE(World1.GetLocation().Equals(FVector(10.0, 0.0, 0.0), 1e-9));
	EXPECT_FALSE(Instances->GetInstanceTransform(2, Local));
	EXPECT_EQ(Actor->GetInstanceComponents(), (TArray<UActorComponent*>{Instances}));
	EXPECT_EQ(Instances->CreationMethod, EComponentCreationMethod::Instance);

	// Bounds: the union of both instance boxes.
	const FBox Box = Actor->GetComponentsBoundingBox(true);
	// Instance 0 covers X 999 to 1001 and Y 9 to 11; instance 1 covers X 9 to 11 and Y -1 to 1.
	// Their union runs from (9, -1, -1) to (1001, 11, 1).
	EXPECT_TRUE(Box.Min.Equals(FVector(9.0, -1.0, -1.0), 1e-9));
	EXPECT_TRUE(Box.Max.Equals(FVector(1001.0, 11.0, 1.0), 1e-9));
}

TEST_F(ActorTest, InstanceBoundsFollowEveryChangeAsAFreshSumWould)
{
	AStepActor* Actor = Spawn(FVector::ZeroVector);
	UStaticMesh* Mesh = NewObject<UStaticMesh>(nullptr, TEXT("BoundsCube"));
	Mesh->SetBoundingBox(FBox(FVector(-1.0), FVector(1.0)));
	auto Make = [&](const TCHAR* Name) {
		UInstancedStaticMeshComponent* Instances = NewObject<UInstancedStaticMeshComponent>(Actor, Name);
		Instances->SetupAttachment(Actor->Root);
		Instances->RegisterComponent();
		Instances->SetStaticMesh(Mesh);
		return Instances;
	};
	UInstancedStaticMeshComponent* OneByOne = Make(TEXT("OneByOne"));
	TArray<FTransform> Places;
	for (int32 I = 0; I < 50; ++I)
	{
		// Turn, place and scale all vary with I, so the instance boxes differ in size and no
		// simple pattern can hide an error in the sum.
		Places.Add(FTransform(FRotator(0.0, 7.0 * I, 3.0 * I), FVector(37.0 * I, -11.0 * I * I, 5.0 * (I % 7)), FVector(1.0 + 0.1 * I)));
		OneByOne->AddInstance(Places.Last());
	}
	// The same instances summed at once, after each kind of change.
	auto Fresh = [&](const TCHAR* Name) {
		// Each call needs a new name: the earlier components still live under the same actor, and
		// a living name is refused.
		UInstancedStaticMeshComponent* All = Make(Name);
		TArray<FTransform> Local;
		for (int32 I = 0; I < OneByOne->GetInstanceCount(); ++I)
		{
			OneByOne->GetInstanceTransform(I, Local.AddDefaulted_GetRef());
		}
		All->AddInstances(Local, false);
		return All->Bounds.GetBox();
	};
	EXPECT_EQ(OneByOne->Bounds.GetBox(), Fresh(TEXT("All0")));
	// Moves instance 3 from X = 111 far outside the others, so the bounds have to grow.
	OneByOne->UpdateInstanceTransform(3, FTransform(FVector(-5000.0, 0.0, 0.0)));
	EXPECT_EQ(OneByOne->Bounds.GetBox(), Fresh(TEXT("All1")));
	// The bounds must now shrink back. A box that is merely extended by each change would still
	// reach to X = -5000.
	OneByOne->RemoveInstance(3);
	EXPECT_EQ(OneByOne->Bounds.GetBox(), Fresh(TEXT("All2")));
	// Moves every instance in world space, so a box kept from before the move cannot just be
	// extended by the next instance.
	Actor->Root->SetWorldTransform(FTransform(FRotator(0.0, 30.0, 0.0), FVector(100.0, 200.0, 0.0)));
	OneByOne->AddInstance(FTransform(FVector(1.0, 2.0, 3.0)));
	EXPECT_EQ(OneByOne->Bounds.GetBox(), Fresh(TEXT("All3")));
	// The mesh's box changes under the existing instances. The comparison after the next add fails
	// if only the new instance uses the new box.
	Mesh->SetBoundingBox(FBox(FVector(-3.0), FVector(2.0)));
	OneByOne->AddInstance(FTransform(FVector(9.0, 2.0, 3.0)));
	EXPECT_EQ(OneByOne->Bounds.GetBox(), Fresh(TEXT("All4")));
}

TEST_F(ActorTest, LifeSpanDestroysTheActorAfterWorldTime)
{
	World->BeginPlay();
	AStepActor* Actor = Spawn(FVector::ZeroVector);
	AStepActor* Kept = Spawn(FVector::ZeroVector);
	Actor->SetLifeSpan(5.0f);
	Kept->SetLifeSpan(5.0f);
	// A life span of 0 cancels the one set before, so Kept outlives the ticks below.
	Kept->SetLifeSpan(0.0f);
	EXPECT_FLOAT_EQ(Actor->GetLifeSpan(), 5.0f);
	const TWeakObjectPtr<AStepActor> Weak(Actor);
	for (int i = 0; i < 4; ++i)
	{
		World->Tick(1.0f);
	}
	EXPECT_TRUE(Weak.IsValid());
	// Four ticks of one second leave 5 - 4 = 1; the fifth tick uses it up and destroys the actor.
	EXPECT_FLOAT_EQ(Actor->GetLifeSpan(), 1.0f);
	World->Tick(1.0f);
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_TRUE(IsValid(Kept));
	EXPECT_EQ(World->GetActors(), (TArray<AActor*>{Kept}));
}
