#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

// The base of objects that content keeps in a save slot: every reflected property that
// is not transient is written by name (UGameplayStatics::SaveGameToSlot).
class USaveGame : public UObject
{
	KESTO_DECLARE_CLASS(USaveGame, UObject)
};
