#pragma once

#include "CoreMinimal.h"
#include "UObject/Reflection.h"

// One interval game on offer; identifier -1: none chosen.
struct FCPP_IntervalGame
{
	KESTO_DECLARE_STRUCT(FCPP_IntervalGame)

	int32 IntervalGameID = -1;
	FString IntervalGameName;
	// The game uses heart rate.
	bool HR = false;
	// The game uses power.
	bool Power = false;
	bool Disabled = false;
};
