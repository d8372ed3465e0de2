#pragma once

#include "CoreMinimal.h"
#include "UObject/Reflection.h"

// The workout's activity.
enum class ActivityType : uint8
{
	Cycling,
	Running,
	Rowing,
};
KESTO_DECLARE_ENUM(ActivityType)

// The training target parameter (the enumerators are lower case).
enum class TrainingParameter : uint8
{
	rpe,
	hr,
	ftp,
	pace,
};
KESTO_DECLARE_ENUM(TrainingParameter)
