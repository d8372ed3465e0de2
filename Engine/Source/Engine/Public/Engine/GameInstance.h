#pragma once

#include "CoreMinimal.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "Subsystems/SubsystemCollection.h"
#include "UObject/Object.h"

class UWorld;

// The running game's instance: owns the game world and its game-instance subsystems
// for as long as the game runs. Several may live at once; each has its own subsystems.
class UGameInstance : public UObject
{
	KESTO_DECLARE_CLASS(UGameInstance, UObject)

public:
	// Creates the game world and the subsystems, then calls Init.
	void InitializeStandalone(FName WorldName = NAME_None);

	// For subclasses: after the world exists.
	virtual void Init() {}

	// Deinitialises the subsystems, then destroys the world.
	virtual void Shutdown();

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
	FObjectSubsystemCollection<UGameInstanceSubsystem> SubsystemCollection;
};
