#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"

#include <gtest/gtest.h>

// Destroys its victim and collects, in its tick or when its play ends.
class ACollectingActor : public AActor
{
	KESTO_DECLARE_CLASS(ACollectingActor, AActor)

public:
	ACollectingActor() { PrimaryActorTick.bCanEverTick = true; }

	void Tick(float) override
	{
		++Ticks;
		DestroyVictimAndCollect();
	}

	AActor* Victim = nullptr;
	int32 Ticks = 0;

protected:
	void BeginPlay() override { DestroyVictimAndCollect(); }
	void EndPlay(EEndPlayReason::Type) override { DestroyVictimAndCollect(); }

private:
	void DestroyVictimAndCollect()
	{
		if (bArmed && Victim)
		{
			Victim->Destroy();
			Victim = nullptr;
			CollectGarbage();
		}
	}

public:
	bool bArmed = false;
};

KESTO_IMPLEMENT_CLASS(ACollectingActor, "/Script/EngineTests", CLASS_None)
{
}

// The world walks a copy of its actors in its tick, in BeginPlay and when it is
// destroyed; an actor that destroys a later one and collects must not leave
// the walk a freed actor.
TEST(WorldCollection, ACollectionAskedForByAnActorWaitsForTheWalk)
{
	enum class EWhen
	{
		Tick,
		BeginPlay,
		DestroyWorld
	};
	for (const EWhen When : {EWhen::Tick, EWhen::BeginPlay, EWhen::DestroyWorld})
	{
		UWorld* World = UWorld::CreateWorld();
		ASSERT_NE(World, nullptr);
		ACollectingActor* Killer = World->SpawnActor<ACollectingActor>();
		ACollectingActor* Victim = World->SpawnActor<ACollectingActor>();
		Killer->Victim = Victim;
		TWeakObjectPtr<AActor> WeakVictim(Victim);
		if (When != EWhen::BeginPlay)
		{
			World->BeginPlay();
		}
		Killer->bArmed = true;
		switch (When)
		{
		case EWhen::Tick:
			World->Tick(0.1f);
			EXPECT_EQ(Killer->Ticks, 1);
			break;
		case EWhen::BeginPlay:
			World->BeginPlay();
			EXPECT_TRUE(Killer->HasActorBegunPlay());
			break;
		case EWhen::DestroyWorld:
			World->DestroyWorld();
			break;
		}
		// Collected when the walk ended.
		EXPECT_TRUE(WeakVictim.IsStale()) << static_cast<int>(When);
		if (When != EWhen::DestroyWorld)
		{
			EXPECT_EQ(World->GetActors().Num(), 1);
			World->DestroyWorld();
		}
		CollectGarbage();
	}
}
