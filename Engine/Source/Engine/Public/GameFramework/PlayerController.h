#pragma once

// The controller of a human player. In a running game the game instance makes one for
// its first local player (ULocalPlayer), in the game world, before play begins; tests
// spawn their own with World->SpawnActor<APlayerController>(). UWorld keeps the world's
// player controllers in the order they were constructed
// (UWorld::GetFirstPlayerController, UGameplayStatics::GetPlayerController).

#include "CoreMinimal.h"
#include "GameFramework/Controller.h"

class UPlayer;
class ULocalPlayer;

class APlayerController : public AController
{
	KESTO_DECLARE_CLASS(APlayerController, AController)

public:
	// Whether the mouse cursor is shown while this controller plays (content sets it; the
	// game window reads it).
	bool bShowMouseCursor = false;

	bool IsPlayerController() const override { return true; }
	// A player controller of this machine: a player controller that is local.
	bool IsLocalPlayerController() const { return IsPlayerController() && IsLocalController(); }
	bool IsLocalController() const override;

	// The player this controller is for (none for a controller no player took yet).
	UPlayer* Player = nullptr;
	ULocalPlayer* GetLocalPlayer() const;
	// Links both ways: the player's controller becomes this one.
	virtual void SetPlayer(UPlayer* InPlayer);

	// The view point: the controller's own location and control rotation (there are no
	// cameras or pawns here). Content moves it with SetActorLocation and
	// SetControlRotation.
	void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const override;
	bool ShouldShowMouseCursor() const { return bShowMouseCursor; }

protected:
	void EndPlay(EEndPlayReason::Type Reason) override;
};
