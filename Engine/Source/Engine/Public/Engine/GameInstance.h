#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

class UWorld;

// The running game's instance: owns the game world for as long as the game runs.
class UGameInstance : public UObject
{
	KESTO_DECLARE_CLASS(UGameInstance, UObject)

public:
	// Creates the game world, then calls Init.
	void InitializeStandalone(FName WorldName = NAME_None);

	// For subclasses: after the world exists.
	virtual void Init() {}

	// Destroys the world.
	virtual void Shutdown();

	UWorld* GetWorld() const override { return World; }

private:
	UWorld* World = nullptr;
};
