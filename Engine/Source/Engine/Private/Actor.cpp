#include "GameFramework/Actor.h"

#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "UObject/Reflection.h"

KESTO_IMPLEMENT_CLASS(AActor, "/Script/Engine", CLASS_None)
{
	B.Property(&AActor::Tags, "Tags", UP::EditAnywhere | UP::BlueprintReadWrite | UP::AdvancedDisplay);
	B.Function<&AActor::ActorHasTag>("ActorHasTag", FUNC_BlueprintCallable | FUNC_BlueprintPure, {"Tag"});
}

UWorld* AActor::GetWorld() const
{
	return Cast<UWorld>(GetOuter());
}

UGameInstance* AActor::GetGameInstance() const
{
	UWorld* World = GetWorld();
	return World != nullptr ? World->GetGameInstance() : nullptr;
}

bool AActor::ActorHasTag(FName Tag) const
{
	return !Tag.IsNone() && Tags.Contains(Tag);
}

bool AActor::Destroy()
{
	if (bActorIsBeingDestroyed)
	{
		return true;
	}
	bActorIsBeingDestroyed = true;
	DispatchEndPlay(EEndPlayReason::Destroyed);
	if (UWorld* World = GetWorld())
	{
		World->RemoveActor(this);
	}
	MarkAsGarbage();
	return true;
}

void AActor::DispatchBeginPlay()
{
	if (bActorHasBegunPlay || bActorIsBeingDestroyed)
	{
		return;
	}
	bActorHasBegunPlay = true;
	PrimaryActorTick.bTickEnabled = PrimaryActorTick.bStartWithTickEnabled;
	BeginPlay();
}

void AActor::DispatchEndPlay(EEndPlayReason::Type Reason)
{
	if (!bActorHasBegunPlay)
	{
		return;
	}
	bActorHasBegunPlay = false;
	EndPlay(Reason);
}

void AActor::Tick(float /*DeltaSeconds*/)
{
}
