#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "TimerManager.h"
#include "UObject/Object.h"

class UActorComponent;
class UGameInstance;
class USceneComponent;
class UWorld;

// Something placed in or spawned into a world. Actors are created only by
// UWorld::SpawnActor (or SpawnActorDeferred and FinishSpawning), which runs the
// engine's order: components registered, OnConstruction, PreInitializeComponents,
// each component's InitializeComponent, PostInitializeComponents, then BeginPlay
// when the world has begun play. Destroy ends play at once, destroys the
// components, leaves the world's actor list, marks the actor as garbage and
// frees its name.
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
	FTimerManager& GetWorldTimerManager() const;
	// The world's net mode (standalone without a world).
	ENetMode GetNetMode() const;

	bool ActorHasTag(FName Tag) const;

	// A second call does nothing. Answers true when the actor is being destroyed
	// afterwards.
	bool Destroy();
	bool IsActorBeingDestroyed() const { return bActorIsBeingDestroyed; }
	bool IsPendingKillPending() const { return bActorIsBeingDestroyed || !IsValid(this); }

	bool HasActorBegunPlay() const { return bActorHasBegunPlay; }
	// Construction (OnConstruction and the initialisation steps) has run.
	bool IsActorInitialized() const { return bActorInitialized; }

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

	// ---- components ----
	USceneComponent* GetRootComponent() const { return RootComponent; }
	bool SetRootComponent(USceneComponent* NewRootComponent);
	// Every component inside the actor, in the order they were made.
	const TArray<UActorComponent*>& GetComponents() const { return OwnedComponents; }
	template <typename T>
	void GetComponents(TArray<T*>& OutComponents) const
	{
		OutComponents.Reset();
		for (UActorComponent* Component : OwnedComponents)
		{
			if (T* Typed = Cast<T>(Component))
			{
				OutComponents.Add(Typed);
			}
		}
	}
	UActorComponent* FindComponentByClass(const UClass* ComponentClass) const;
	template <typename T>
	T* FindComponentByClass() const
	{
		return static_cast<T*>(FindComponentByClass(T::StaticClass()));
	}
	UActorComponent* GetComponentByClass(const UClass* ComponentClass) const { return FindComponentByClass(ComponentClass); }
	TArray<UActorComponent*> GetComponentsByTag(const UClass* ComponentClass, FName Tag) const;

	// Components made at run time that content should treat as the actor's own.
	void AddInstanceComponent(UActorComponent* Component);
	void RemoveInstanceComponent(UActorComponent* Component);
	const TArray<UActorComponent*>& GetInstanceComponents() const { return InstanceComponents; }
	void ClearInstanceComponents(bool bDestroyComponents);

	// For components: enter and leave OwnedComponents.
	void AddOwnedComponent(UActorComponent* Component);
	void RemoveOwnedComponent(UActorComponent* Component);
	void RegisterAllComponents();

	// The union of the registered primitives' world boxes (only those with
	// collision unless bNonColliding); empty when there is none.
	FBox GetComponentsBoundingBox(bool bNonColliding = false, bool bIncludeFromChildActors = false) const;
	void GetActorBounds(bool bOnlyCollidingComponents, FVector& Origin, FVector& BoxExtent, bool bIncludeFromChildActors = false) const;

	// ---- placement (of the root component; none without one) ----
	FTransform GetActorTransform() const;
	FVector GetActorLocation() const;
	// Between the two root-component locations, in single precision; 0 for a none actor.
	float GetDistanceTo(const AActor* OtherActor) const;
	FRotator GetActorRotation() const;
	FQuat GetActorQuat() const;
	FVector GetActorScale3D() const;
	FVector GetActorForwardVector() const;
	FVector GetActorRightVector() const;
	FVector GetActorUpVector() const;
	// No sweep: the actor is moved where asked. False without a root component.
	bool SetActorLocation(const FVector& NewLocation, bool bSweep = false);
	bool SetActorRotation(const FRotator& NewRotation);
	bool SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false);
	bool SetActorTransform(const FTransform& NewTransform, bool bSweep = false);
	void SetActorScale3D(const FVector& NewScale3D);
	void SetActorRelativeScale3D(const FVector& NewRelativeScale);
	void SetActorHiddenInGame(bool bNewHidden);
	bool IsHidden() const { return bHidden; }
	void SetActorEnableCollision(bool bNewActorEnableCollision) { bActorEnableCollision = bNewActorEnableCollision; }
	bool GetActorEnableCollision() const { return bActorEnableCollision; }

	// ---- life span ----
	// The actor destroys itself InLifespan seconds of world time from now; 0 or
	// less cancels.
	virtual void SetLifeSpan(float InLifespan);
	// The time left (0 when none is set).
	float GetLifeSpan() const;
	float InitialLifeSpan = 0.0f;

	// ---- construction (run by the world) ----
	void PostSpawnInitialize(const FTransform& SpawnTransform, AActor* InOwner, ESpawnActorScaleMethod ScaleMethod);
	// Runs construction and begin-play for an actor spawned deferred.
	void FinishSpawning(const FTransform& Transform, bool bIsDefaultTransform = false);
	bool IsSpawnDeferred() const { return bDeferredSpawn; }

	virtual void OnConstruction(const FTransform& /*Transform*/) {}
	virtual void PreInitializeComponents() {}
	virtual void PostInitializeComponents() {}

protected:
	virtual void BeginPlay();
	virtual void EndPlay(EEndPlayReason::Type Reason);
	virtual void LifeSpanExpired();

	USceneComponent* RootComponent = nullptr;

private:
	friend class UWorld;

	void ExecuteConstruction(const FTransform& Transform);

	AActor* Owner = nullptr;
	TArray<UActorComponent*> OwnedComponents;
	TArray<UActorComponent*> InstanceComponents;
	FTimerHandle LifeSpanTimerHandle;
	FVector RootTemplateScale = FVector::OneVector;
	ESpawnActorScaleMethod SpawnScaleMethod = ESpawnActorScaleMethod::MultiplyWithRoot;
	bool bActorHasBegunPlay = false;
	bool bActorIsBeingDestroyed = false;
	bool bActorInitialized = false;
	bool bDeferredSpawn = false;
	bool bHidden = false;
	bool bActorEnableCollision = true;
};
