#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

class AActor;
class UWorld;

// A part of an actor. A component lives in its actor (its outer) and is listed in
// the actor's components from construction on; it takes part in the world
// (ticks, bounds, overlap queries) only while it is registered.
class UActorComponent : public UObject
{
	KESTO_DECLARE_CLASS(UActorComponent, UObject)

public:
	// Names content finds components by.
	TArray<FName> ComponentTags;
	FActorComponentTickFunction PrimaryComponentTick;
	EComponentCreationMethod CreationMethod = EComponentCreationMethod::Native;
	// Whether navigation building would take the component into account (recorded only).
	bool bCanEverAffectNavigation = true;
	void SetCanEverAffectNavigation(bool bRelevant) { bCanEverAffectNavigation = bRelevant; }

	// The actor this component is inside (none for a component made elsewhere).
	AActor* GetOwner() const;
	UWorld* GetWorld() const override;

	bool ComponentHasTag(FName Tag) const;

	// Enters the world of its owner (attaching a scene component to the parent
	// SetupAttachment gave it). Nothing happens without a world, twice, or for a
	// destroyed component.
	void RegisterComponent();
	void UnregisterComponent();
	bool IsRegistered() const { return bRegistered; }

	// Unregisters, leaves the owner's lists, ends play and marks the component as
	// garbage; its name is free at once. A scene component's children are detached
	// in place, or with bPromoteChildren attached to this component's parent (the
	// first child becomes the root when this was the root).
	virtual void DestroyComponent(bool bPromoteChildren = false);
	bool IsBeingDestroyed() const { return bIsBeingDestroyed; }

	bool HasBegunPlay() const { return bHasBegunPlay; }
	void SetComponentTickEnabled(bool bEnabled) { PrimaryComponentTick.bTickEnabled = bEnabled; }
	bool IsComponentTickEnabled() const { return PrimaryComponentTick.bTickEnabled; }

	// Raises content's tick event (a native class has none).
	virtual void TickComponent(float DeltaTime);

	// Content's events, raised by the base's BeginPlay, TickComponent and EndPlay for
	// components of content classes.
	void ReceiveBeginPlay();
	void ReceiveTick(float DeltaSeconds);
	void ReceiveEndPlay(uint8 EndPlayReason);

	void PostInitProperties() override;

	// For the owner and the world.
	void DispatchBeginPlay();
	void DispatchEndPlay(EEndPlayReason::Type Reason);
	virtual void InitializeComponent() {}

protected:
	virtual void OnRegister() {}
	virtual void OnUnregister() {}
	virtual void OnComponentDestroyed(bool /*bDestroyingHierarchy*/) {}
	// Raise content's begin-play and end-play events.
	virtual void BeginPlay();
	virtual void EndPlay(EEndPlayReason::Type Reason);

private:
	bool bRegistered = false;
	bool bIsBeingDestroyed = false;
	bool bHasBegunPlay = false;
};
