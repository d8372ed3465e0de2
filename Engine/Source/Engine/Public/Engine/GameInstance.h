#pragma once

#include "CoreMinimal.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "Subsystems/SubsystemCollection.h"
#include "UObject/Object.h"

class APlayerController;
class ULocalPlayer;
class UWorld;

// The running game's instance: owns the game world and its game-instance subsystems
// for as long as the game runs. Several may live at once; each has its own subsystems.
class UGameInstance : public UObject
{
	KESTO_DECLARE_CLASS(UGameInstance, UObject)

public:
	// Creates the game world and the subsystems, then calls Init. No player yet: the
	// engine loop adds the first with CreateLocalPlayer.
	void InitializeStandalone(FName WorldName = NAME_None);

	// For subclasses: after the world exists.
	virtual void Init() {}

	// Removes the local players (their subsystems go first), deinitialises the
	// subsystems, then destroys the world.
	virtual void Shutdown();

	// ---- local players ----
	// A new local player for the controller id, added with its subsystems; with
	// bSpawnPlayerController its PlayerControllerClass controller is spawned in the
	// game world too (when there is one). None, with the reason in OutError, for an id
	// that a player already has.
	ULocalPlayer* CreateLocalPlayer(int32 ControllerId, FString& OutError, bool bSpawnPlayerController);
	// Takes the player out (its subsystems deinitialised, its controller destroyed).
	// False when it is not one of this game instance's.
	bool RemoveLocalPlayer(ULocalPlayer* ExistingPlayer);
	const TArray<ULocalPlayer*>& GetLocalPlayers() const { return LocalPlayers; }
	int32 GetNumLocalPlayers() const { return LocalPlayers.Num(); }
	// None for an index out of range.
	ULocalPlayer* GetLocalPlayerByIndex(int32 Index) const;
	ULocalPlayer* GetFirstGamePlayer() const { return GetLocalPlayerByIndex(0); }
	// The first local player's controller in the world (the game world when none is given).
	APlayerController* GetFirstLocalPlayerController(const UWorld* InWorld = nullptr) const;

	// The class CreateLocalPlayer spawns (APlayerController unless the game sets another).
	UClass* PlayerControllerClass = nullptr;

	UGameInstanceSubsystem* GetSubsystemBase(TSubclassOf<UGameInstanceSubsystem> SubsystemClass) const
	{
		return SubsystemCollection.GetSubsystem<UGameInstanceSubsystem>(SubsystemClass);
	}
	template <typename TSubsystemClass>
	TSubsystemClass* GetSubsystem() const
	{
		return SubsystemCollection.GetSubsystem<TSubsystemClass>();
	}
	template <typename TSubsystemClass>
	static TSubsystemClass* GetSubsystem(const UGameInstance* GameInstance)
	{
		return GameInstance != nullptr ? GameInstance->GetSubsystem<TSubsystemClass>() : nullptr;
	}
	template <typename TSubsystemClass>
	TArray<TSubsystemClass*> GetSubsystemArray() const
	{
		return SubsystemCollection.GetSubsystemArray<TSubsystemClass>(TSubsystemClass::StaticClass());
	}

	UWorld* GetWorld() const override { return World; }

private:
	UWorld* World = nullptr;
	TArray<ULocalPlayer*> LocalPlayers;
	FObjectSubsystemCollection<UGameInstanceSubsystem> SubsystemCollection;
};
