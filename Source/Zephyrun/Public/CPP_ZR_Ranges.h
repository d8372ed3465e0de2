/*
 * Reflected float and integer bounds, each starting as 0 to 1, stored without ordering checks.
 */
#pragma once

#include "CoreMinimal.h"
#include "UObject/Reflection.h"

struct FCPP_ZR_FloatRange
{
	KESTO_DECLARE_STRUCT(FCPP_ZR_FloatRange)

	float From = 0.0f;
	float To = 1.0f;
};

struct FCPP_ZR_IntRange
{
	KESTO_DECLARE_STRUCT(FCPP_ZR_IntRange)

	int32 From = 0;
	int32 To = 1;
};
