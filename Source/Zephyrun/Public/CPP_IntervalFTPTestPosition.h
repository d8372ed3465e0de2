#pragma once

#include "CoreMinimal.h"
#include "UObject/Reflection.h"

// Where a threshold test sits in a workout; identifier -1: none chosen.
struct FCPP_IntervalFTPTestPosition
{
	KESTO_DECLARE_STRUCT(FCPP_IntervalFTPTestPosition)

	int32 Segment = 0;
	int32 Interval = 0;
	int32 FTPTestID = -1;
};
