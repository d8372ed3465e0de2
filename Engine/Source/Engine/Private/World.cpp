#include "Engine/World.h"

#include "Engine/GameInstance.h"
#include "UObject/Reflection.h"

KESTO_IMPLEMENT_CLASS(UWorld, "/Script/Engine", CLASS_None)
{
}

UWorld* UWorld::CreateWorld(FName WorldName, UGameInstance* OwningGameInstance)
{
	UWorld* World = NewObject<UWorld>(GetTransientPackage(), UWorld::StaticClass(), WorldName);
	if (World != nullptr)
	{
		World->OwningGameInstance = OwningGameInstance;
	}
	return World;
}

void UWorld::DestroyWorld()
{
	if (bIsTearingDown)
	{
		return;
	}
	bIsTearingDown = true;
	// Copy: ending play may destroy or spawn other actors (and a collection
	// asked for meanwhile waits until the copy is walked).
	FCollectGarbageDeferral Deferral;
	const TArray<AActor*> Leaving = Actors;
	for (AActor* Actor : Leaving)
	{
		if (IsValid(Actor))
		{
			Actor->DispatchEndPlay(EEndPlayReason::Quit);
		}
	}
	for (AActor* Actor : Actors)
	{
		if (Actor != nullptr)
		{
			Actor->bActorIsBeingDestroyed = true;
			Actor->MarkAsGarbage();
		}
	}
	Actors.Empty();
	bBegunPlay = false;
	MarkAsGarbage();
}

AActor* UWorld::SpawnActor(UClass* Class, const FActorSpawnParameters& SpawnParameters)
{
	if (Class == nullptr || bIsTearingDown || IsGarbage() || !Class->IsChildOf(AActor::StaticClass()))
	{
		return nullptr;
	}
	AActor* Actor = Cast<AActor>(NewObject<UObject>(this, Class, SpawnParameters.Name));
	if (Actor == nullptr)
	{
		return nullptr;
	}
	Actor->Owner = SpawnParameters.Owner;
	Actors.Add(Actor);
	if (bBegunPlay)
	{
		Actor->DispatchBeginPlay();
	}
	return Actor;
}

void UWorld::BeginPlay()
{
	if (bBegunPlay || bIsTearingDown)
	{
		return;
	}
	bBegunPlay = true;
	FCollectGarbageDeferral Deferral;
	const TArray<AActor*> Starting = Actors;
	for (AActor* Actor : Starting)
	{
		if (IsValid(Actor))
		{
			Actor->DispatchBeginPlay();
		}
	}
}

void UWorld::Tick(float DeltaSeconds)
{
	if (bIsTearingDown)
	{
		return;
	}
	DeltaTimeSeconds = DeltaSeconds;
	TimeSeconds += DeltaSeconds;
	RealTimeSeconds += DeltaSeconds;
	++FrameCounter;

	// An actor's tick may destroy others and collect: nothing in the copy is
	// freed before the walk ends.
	FCollectGarbageDeferral Deferral;
	const TArray<AActor*> Ticking = Actors;
	for (AActor* Actor : Ticking)
	{
		if (IsValid(Actor) && Actor->HasActorBegunPlay() && Actor->PrimaryActorTick.bCanEverTick && Actor->PrimaryActorTick.bTickEnabled)
		{
			Actor->Tick(DeltaSeconds);
		}
	}
}

void UWorld::RemoveActor(AActor* Actor)
{
	Actors.RemoveSingle(Actor);
}
