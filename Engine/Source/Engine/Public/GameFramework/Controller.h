#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"

class USceneComponent;

// Something that steers on behalf of a player or the game. A controller has a scene
// root of its own ("TransformComponent0"), so it has a place in the world, and a
// control rotation: where it looks. A controller registers with its world when it is
// constructed and leaves its world's list when destroyed.
class AController : public AActor
{
	KESTO_DECLARE_CLASS(AController, AActor)

public:
	AController();

	virtual FRotator GetControlRotation() const { return ControlRotation; }
	virtual void SetControlRotation(const FRotator& NewRotation) { ControlRotation = NewRotation; }

	// Where the controller sees from: its location and its control rotation.
	virtual void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const;

	virtual bool IsPlayerController() const { return false; }
	// Whether this machine steers it: always in a standalone game or on a client, never
	// on a dedicated server; on a listen server only a player controller of a local
	// player (the others are the clients' controllers).
	virtual bool IsLocalController() const;

	void PostInitializeComponents() override;

protected:
	FRotator ControlRotation = FRotator::ZeroRotator;
	USceneComponent* TransformComponent = nullptr;
};
