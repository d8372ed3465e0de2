#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

class UGameInstance;
class UWorld;

// Something placed in or spawned into a world. Actors are created only by
// UWorld::SpawnActor; Destroy ends their play at once and marks them as garbage.
class AActor : public UObject
{
	KESTO_DECLARE_CLASS(AActor, UObject)

public:
	// Names that content and the game use to find actors ("Trackmesh", ...).
	TArray<FName> Tags;

	FActorTickFunction PrimaryActorTick;

	// The world the actor was spawned into (also while it is being destroyed).
	UWorld* GetWorld() const override;
	UGameInstance* GetGameInstance() const;

	bool ActorHasTag(FName Tag) const;

	// Ends play (reason Destroyed), leaves the world's actor list and marks the actor
	// as garbage. A second call does nothing. Answers true when the actor is being
	// destroyed afterwards.
	bool Destroy();
	bool IsActorBeingDestroyed() const { return bActorIsBeingDestroyed; }

	bool HasActorBegunPlay() const { return bActorHasBegunPlay; }

	// Calls BeginPlay once, when the world has begun play.
	void DispatchBeginPlay();
	// Calls EndPlay once, if play began.
	void DispatchEndPlay(EEndPlayReason::Type Reason);

	void SetActorTickEnabled(bool bEnabled) { PrimaryActorTick.bTickEnabled = bEnabled; }
	bool IsActorTickEnabled() const { return PrimaryActorTick.bTickEnabled; }

	AActor* GetOwner() const { return Owner; }
	void SetOwner(AActor* NewOwner) { Owner = NewOwner; }

	// Called each world tick for actors whose PrimaryActorTick allows it.
	virtual void Tick(float DeltaSeconds);

protected:
	virtual void BeginPlay() {}
	virtual void EndPlay(EEndPlayReason::Type /*Reason*/) {}

private:
	friend class UWorld;

	AActor* Owner = nullptr;
	bool bActorHasBegunPlay = false;
	bool bActorIsBeingDestroyed = false;
};
