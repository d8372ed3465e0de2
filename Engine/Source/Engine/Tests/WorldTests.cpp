/*
 * Follows actors and worlds from spawning through play and ticks to destruction and collection.
 * Recording actors write their begin, tick and end to one shared log, which the fixture empties
 * before each test and the tests compare whole, so a missing, doubled or misplaced event shows.
 * Destroying and freeing are separate steps: a destroyed object can still be queried until
 * CollectGarbage runs, and weak pointers then show that it is gone. The last test does without the
 * fixture and checks that a game instance gives up its world on shutdown.
 */
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// The world constructs the actors, so they cannot be handed a log; they reach this static one
	// instead. It outlives the single test, hence the clearing in SetUp.
	std::vector<std::string>& Events()
	{
		static std::vector<std::string> Log;
		return Log;
	}
}

// Records its life; spawns a child in its first tick.
class ARecordingActor : public AActor
{
	KESTO_DECLARE_CLASS(ARecordingActor, AActor)

public:
	ARecordingActor() { PrimaryActorTick.bCanEverTick = true; }

	void Tick(float DeltaSeconds) override
	{
		Events().push_back(GetName().ToUTF8() + " tick " + std::to_string(DeltaSeconds));
		if (bSpawnChildOnTick)
		{
			// Cleared before spawning so that the parent makes one child and not another on its
			// next tick. The child starts with the flag off.
			bSpawnChildOnTick = false;
			GetWorld()->SpawnActor<ARecordingActor>(FActorSpawnParameters{FName(TEXT("Child")), this});
		}
	}

	bool bSpawnChildOnTick = false;

protected:
	// Neither override calls Super, yet HasActorBegunPlay is expected to be true after a spawn
	// during play, so that state does not depend on this function.
	void BeginPlay() override { Events().push_back(GetName().ToUTF8() + " begin"); }
	void EndPlay(EEndPlayReason::Type Reason) override
	{
		Events().push_back(GetName().ToUTF8() + " end " + std::to_string(static_cast<int>(Reason)));
	}
};

// Exists to be refused: it is registered with CLASS_Abstract, and SpawnActor must return null for
// it.
class AAbstractActor : public AActor
{
	KESTO_DECLARE_CLASS(AAbstractActor, AActor)
};

KESTO_IMPLEMENT_CLASS(ARecordingActor, "/Script/EngineTests", CLASS_None)
{
}

KESTO_IMPLEMENT_CLASS(AAbstractActor, "/Script/EngineTests", CLASS_Abstract)
{
}

namespace
{
	class WorldTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			Events().clear();
			World = UWorld::CreateWorld(TEXT("TestWorld"));
			ASSERT_NE(World, nullptr);
		}
		void TearDown() override
		{
			World->DestroyWorld();
			CollectGarbage();
		}
		UWorld* World = nullptr;
	};
}

TEST_F(WorldTest, SpawnedActorsKnowTheirWorldAndTags)
{
	AActor* Actor = World->SpawnActor<AActor>();
	ASSERT_NE(Actor, nullptr);
	EXPECT_EQ(Actor->GetWorld(), World);
	EXPECT_EQ(World->GetWorld(), World);
	EXPECT_EQ(World->GetActors().Num(), 1);

	Actor->Tags.Add(TEXT("Trackmesh"));
	// Tags compare without regard to case, and NAME_None matches no tag.
	EXPECT_TRUE(Actor->ActorHasTag(TEXT("trackmesh")));
	EXPECT_FALSE(Actor->ActorHasTag(TEXT("City")));
	EXPECT_FALSE(Actor->ActorHasTag(NAME_None));

	FProperty* Tags = AActor::StaticClass()->FindPropertyByName(TEXT("Tags"));
	ASSERT_NE(Tags, nullptr);
	EXPECT_TRUE(Tags->HasAllPropertyFlags(CPF_Edit | CPF_BlueprintVisible));
	// The reflected property must resolve to the address of the actor's own member, so edits
	// through reflection and through C++ reach the same array.
	EXPECT_EQ(Tags->ContainerPtrToValuePtr<TArray<FName>>(Actor), &Actor->Tags);

	// Not an actor class, an abstract one, none.
	EXPECT_EQ(World->SpawnActor(UObject::StaticClass()), nullptr);
	EXPECT_EQ(World->SpawnActor(AAbstractActor::StaticClass()), nullptr);
	EXPECT_EQ(World->SpawnActor(nullptr), nullptr);
	// The refused spawns must leave nothing behind in the actor list.
	EXPECT_EQ(World->GetActors().Num(), 1);
}

TEST_F(WorldTest, PlayBeginsOnceAndReachesActorsSpawnedLater)
{
	ARecordingActor* First = World->SpawnActor<ARecordingActor>(FActorSpawnParameters{FName(TEXT("First"))});
	EXPECT_FALSE(First->HasActorBegunPlay());
	World->BeginPlay();
	// The second call must not begin play again; the log below holds one "First begin".
	World->BeginPlay();
	ARecordingActor* Second = World->SpawnActor<ARecordingActor>(FActorSpawnParameters{FName(TEXT("Second"))});
	// Play has already begun, so the actor's BeginPlay runs inside SpawnActor, before it returns.
	EXPECT_TRUE(Second->HasActorBegunPlay());
	EXPECT_EQ(Events(), (std::vector<std::string>{"First begin", "Second begin"}));
}

TEST_F(WorldTest, TickAdvancesTimeAndActorsSpawnedDuringATickWaitForTheNext)
{
	ARecordingActor* Parent = World->SpawnActor<ARecordingActor>(FActorSpawnParameters{FName(TEXT("Parent"))});
	AActor* Still = World->SpawnActor<AActor>();
	(void)Still;
	Parent->bSpawnChildOnTick = true;
	World->BeginPlay();
	// Drops "Parent begin", so the comparison below starts with the first tick.
	Events().clear();

	World->Tick(0.25f);
	ASSERT_EQ(World->GetActors().Num(), 3);
	// Actors are listed in the order they were spawned: Parent, Still, then the child.
	AActor* Child = World->GetActors()[2];
	EXPECT_EQ(Child->GetName(), FString(TEXT("Child")));
	EXPECT_EQ(Child->GetOwner(), Parent);
	World->Tick(0.5f);
	// The child begins play during the parent's first tick, but its own first tick comes with the
	// second frame. World time is then 0.25 + 0.5 = 0.75.
	EXPECT_EQ(Events(), (std::vector<std::string>{"Parent tick 0.250000", "Child begin", "Parent tick 0.500000", "Child tick 0.500000"}));
	EXPECT_DOUBLE_EQ(World->GetTimeSeconds(), 0.75);
	EXPECT_FLOAT_EQ(World->GetDeltaSeconds(), 0.5f);
	EXPECT_EQ(World->GetFrameCounter(), 2u);

	// A disabled tick is skipped.
	Parent->SetActorTickEnabled(false);
	Events().clear();
	World->Tick(0.5f);
	EXPECT_EQ(Events(), (std::vector<std::string>{"Child tick 0.500000"}));
}

TEST_F(WorldTest, DestroyEndsPlayOnceAndTheActorIsGoneAfterCollection)
{
	World->BeginPlay();
	ARecordingActor* Actor = World->SpawnActor<ARecordingActor>(FActorSpawnParameters{FName(TEXT("Doomed"))});
	TWeakObjectPtr<ARecordingActor> Weak(Actor);
	EXPECT_TRUE(Actor->Destroy());
	// Destroying again still returns true but ends play no second time.
	EXPECT_TRUE(Actor->Destroy());
	EXPECT_TRUE(Actor->IsActorBeingDestroyed());
	EXPECT_FALSE(IsValid(Actor));
	// The actor leaves the world's list at once, while its memory stays until the collection
	// below.
	EXPECT_EQ(World->GetActors().Num(), 0);
	EXPECT_EQ(Events(), (std::vector<std::string>{"Doomed begin", "Doomed end " + std::to_string(EEndPlayReason::Destroyed)}));
	CollectGarbage();
	EXPECT_EQ(Weak.Get(), nullptr);
	// The name is free again.
	EXPECT_NE(World->SpawnActor<ARecordingActor>(FActorSpawnParameters{FName(TEXT("Doomed"))}), nullptr);
}

TEST_F(WorldTest, DestroyingTheWorldEndsPlayForEveryActorAndRefusesNewOnes)
{
	World->BeginPlay();
	// Held weakly so that the test does not keep the actors alive and can see them go.
	TWeakObjectPtr<AActor> A(World->SpawnActor<ARecordingActor>(FActorSpawnParameters{FName(TEXT("A"))}));
	TWeakObjectPtr<AActor> B(World->SpawnActor<ARecordingActor>(FActorSpawnParameters{FName(TEXT("B"))}));
	Events().clear();
	World->DestroyWorld();
	const std::string Quit = std::to_string(EEndPlayReason::Quit);
	EXPECT_EQ(Events(), (std::vector<std::string>{"A end " + Quit, "B end " + Quit}));
	// The world can still be asked here because nothing has been collected since DestroyWorld.
	EXPECT_TRUE(World->IsTearingDown());
	EXPECT_FALSE(IsValid(World));
	EXPECT_EQ(World->SpawnActor<AActor>(), nullptr);
	CollectGarbage();
	EXPECT_EQ(A.Get(), nullptr);
	EXPECT_EQ(B.Get(), nullptr);
	// TearDown's DestroyWorld would touch freed memory: make a fresh world for it.
	World = UWorld::CreateWorld();
}

TEST(GameInstance, OwnsItsWorldUntilShutdown)
{
	UGameInstance* Game = NewObject<UGameInstance>();
	Game->InitializeStandalone(TEXT("GameWorld"));
	UWorld* World = Game->GetWorld();
	ASSERT_NE(World, nullptr);
	EXPECT_EQ(World->GetGameInstance(), Game);
	AActor* Actor = World->SpawnActor<AActor>();
	EXPECT_EQ(Actor->GetGameInstance(), Game);
	TWeakObjectPtr<UWorld> Weak(World);
	Game->Shutdown();
	EXPECT_EQ(Game->GetWorld(), nullptr);
	// Shutdown already let go of the world; marking the instance lets the collection take it as
	// well, so the test leaves neither behind.
	Game->MarkAsGarbage();
	CollectGarbage();
	EXPECT_EQ(Weak.Get(), nullptr);
}
