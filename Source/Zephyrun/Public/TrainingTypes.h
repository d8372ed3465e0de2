#pragma once

#include "CoreMinimal.h"
#include "UObject/Reflection.h"

// The participant's gender, as the energy formulas and the live values take it.
enum class CPP_Gender : uint8
{
	Unset,
	Nonbinary,
	Male,
	Female,
};
KESTO_DECLARE_ENUM(CPP_Gender)

// The rider's position on the bike.
enum class CPP_ZR_TrainingPosition : uint8
{
	Seated,
	Standing,
};
KESTO_DECLARE_ENUM(CPP_ZR_TrainingPosition)
