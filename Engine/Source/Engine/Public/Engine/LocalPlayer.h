#pragma once

// The players of a game instance. A local player is someone at this machine: it owns
// its local-player subsystems (one object of every ULocalPlayerSubsystem class, made
// when the player is added to its game instance, deinitialised when it leaves) and the
// player controller that plays for it in the game world.

#include "CoreMinimal.h"
#include "Subsystems/LocalPlayerSubsystem.h"
#include "Subsystems/SubsystemCollection.h"
#include "UObject/Object.h"

class APlayerController;
class UGameInstance;
class UWorld;

class UPlayer : public UObject
{
	KESTO_DECLARE_CLASS(UPlayer, UObject)

public:
	// The controller playing for this player (none until one is spawned or set).
	APlayerController* PlayerController = nullptr;

	APlayerController* GetPlayerController(const UWorld* InWorld) const;
};

class ULocalPlayer : public UPlayer
{
	KESTO_DECLARE_CLASS(ULocalPlayer, UPlayer)

public:
	// The game instance this player belongs to (its outer).
	UGameInstance* GetGameInstance() const;
	UWorld* GetWorld() const override;

	int32 GetControllerId() const { return ControllerId; }
	void SetControllerId(int32 NewControllerId) { ControllerId = NewControllerId; }

	// Spawns the player's controller (ControllerClass, or APlayerController) in the world
	// and links it to this player. False without a world, for a class that is not a
	// player controller class, or when the spawn fails.
	bool SpawnPlayActor(UWorld* InWorld, UClass* ControllerClass = nullptr);

	// Called by the game instance when the player joins and leaves.
	virtual void PlayerAdded(UGameInstance* InGameInstance, int32 InControllerId);
	virtual void PlayerRemoved();

	template <typename TSubsystemClass>
	TSubsystemClass* GetSubsystem() const
	{
		return SubsystemCollection.GetSubsystem<TSubsystemClass>();
	}
	ULocalPlayerSubsystem* GetSubsystemBase(TSubclassOf<ULocalPlayerSubsystem> SubsystemClass) const
	{
		return SubsystemCollection.GetSubsystem<ULocalPlayerSubsystem>(SubsystemClass);
	}
	template <typename TSubsystemClass>
	static TSubsystemClass* GetSubsystem(const ULocalPlayer* LocalPlayer)
	{
		return LocalPlayer != nullptr ? LocalPlayer->GetSubsystem<TSubsystemClass>() : nullptr;
	}

private:
	int32 ControllerId = 0;
	FObjectSubsystemCollection<ULocalPlayerSubsystem> SubsystemCollection;
};
