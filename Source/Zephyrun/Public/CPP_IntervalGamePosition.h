#pragma once

#include "CoreMinimal.h"
#include "UObject/Reflection.h"

// Where an interval game sits in a workout; identifier -1: none chosen.
struct FCPP_IntervalGamePosition
{
	KESTO_DECLARE_STRUCT(FCPP_IntervalGamePosition)

	int32 Segment = 0;
	int32 Interval = 0;
	int32 IntervalGameID = -1;
};
