/*
 * Holds a world's actors and drives them through spawning, begin play, ticking and teardown. Actor
 * code run from these walks may spawn or destroy other actors, so begin play, tick and end play
 * each walk a copy of Actors, defer garbage collection and test each actor just before using it.
 * Once bIsTearingDown is set, spawning, begin play and ticking do nothing.
 */
#include "Engine/World.h"

#include "Components/ActorComponent.h"
#include "Engine/GameInstance.h"
#include "GameFramework/Controller.h"
#include "GameFramework/WorldSettings.h"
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
		World->WorldSettings = NewObject<AWorldSettings>(World, AWorldSettings::StaticClass(), FName(TEXT("WorldSettings")));
	}
	return World;
}

void UWorld::DestroyWorld()
{
	if (bIsTearingDown)
	{
		return;
	}
	// Set before any actor is told, so an EndPlay handler cannot spawn into the dying world or
	// start a second teardown.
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
	// Walks the live list, as actors removed during end play need no further work and no new ones
	// can have been spawned.
	for (AActor* Actor : Actors)
	{
		if (Actor != nullptr)
		{
			Actor->bActorIsBeingDestroyed = true;
			for (UActorComponent* Component : Actor->GetComponents())
			{
				if (Component != nullptr)
				{
					Component->UnregisterComponent();
					Component->MarkAsGarbage();
				}
			}
			Actor->MarkAsGarbage();
		}
	}
	Actors.Empty();
	Controllers.Empty();
	bBegunPlay = false;
	ReleaseName();
	MarkAsGarbage();
}

AActor* UWorld::SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation, const FActorSpawnParameters& SpawnParameters)
{
	FTransform Transform;
	if (Location != nullptr)
	{
		Transform.SetLocation(*Location);
	}
	if (Rotation != nullptr)
	{
		Transform.SetRotation(Rotation->Quaternion());
	}
	return SpawnActor(Class, &Transform, SpawnParameters);
}

AActor* UWorld::SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters)
{
	if (Class == nullptr || bIsTearingDown || IsGarbage() || !Class->IsChildOf(AActor::StaticClass()))
	{
		return nullptr;
	}
	AActor* Actor = Cast<AActor>(NewObject<UObject>(this, Class, SpawnParameters.Name, SpawnParameters.ObjectFlags));
	if (Actor == nullptr)
	{
		return nullptr;
	}
	// Listed before it is initialized, so code run by PostSpawnInitialize already finds the actor
	// in the world.
	Actors.Add(Actor);
	Actor->bDeferredSpawn = SpawnParameters.bDeferConstruction;
	const FTransform SpawnTransform = Transform != nullptr ? *Transform : FTransform::Identity;
	Actor->PostSpawnInitialize(SpawnTransform, SpawnParameters.Owner, SpawnParameters.TransformScaleMethod);
	// A deferred actor is returned initialized but not constructed, with bDeferredSpawn set to
	// tell so.
	if (!SpawnParameters.bDeferConstruction)
	{
		Actor->ExecuteConstruction(Actor->GetActorTransform());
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
	// Real time takes the undilated step. With a step of 0.1 and a dilation of 0.5,
	// RealTimeSeconds grows by 0.1, while TimeSeconds, actors, components and timers get 0.05.
	RealTimeSeconds += DeltaSeconds;
	if (WorldSettings != nullptr)
	{
		DeltaSeconds *= WorldSettings->GetEffectiveTimeDilation();
	}
	DeltaTimeSeconds = DeltaSeconds;
	TimeSeconds += DeltaSeconds;
	++FrameCounter;

	// An actor's tick may destroy others and collect: nothing in the copy is
	// freed before the walk ends.
	FCollectGarbageDeferral Deferral;
	const TArray<AActor*> Ticking = Actors;
	for (AActor* Actor : Ticking)
	{
		if (!IsValid(Actor) || !Actor->HasActorBegunPlay())
		{
			continue;
		}
		if (Actor->PrimaryActorTick.bCanEverTick && Actor->PrimaryActorTick.bTickEnabled)
		{
			Actor->Tick(DeltaSeconds);
		}
		// Copied because a component's tick may add or remove components; the tests below are made
		// afresh for each one.
		const TArray<UActorComponent*> Components = Actor->GetComponents();
		for (UActorComponent* Component : Components)
		{
			if (IsValid(Component) && Component->IsRegistered() && Component->HasBegunPlay() &&
				Component->PrimaryComponentTick.bCanEverTick && Component->PrimaryComponentTick.bTickEnabled &&
				!Actor->IsActorBeingDestroyed())
			{
				Component->TickComponent(DeltaSeconds);
			}
		}
	}
	// A tick above may have destroyed the world, and then no timer may run.
	if (!bIsTearingDown)
	{
		TimerManager->Tick(DeltaSeconds);
	}
}

void UWorld::RemoveActor(AActor* Actor)
{
	Actors.RemoveSingle(Actor);
	Controllers.RemoveAll([Actor](const AController* Controller) { return static_cast<const AActor*>(Controller) == Actor; });
}
