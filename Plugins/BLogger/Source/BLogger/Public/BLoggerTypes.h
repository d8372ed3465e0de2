#pragma once

#include "CoreMinimal.h"
#include "Misc/Timespan.h"
#include "UObject/Reflection.h"

// Single bits, so that a set of verbosities fits in a mask.
enum class EVerbosity : uint8
{
	NoVerbosity = 0,
	VeryVerbose = 1,
	Verbose = 2,
	Debug = 4,
	Info = 8,
	Warning = 16,
	Error = 32,
	Fatal = 64,
};
KESTO_DECLARE_ENUM(EVerbosity)

// One log entry; TimeStamp is the time since the logger's start.
struct FLogEntry
{
	KESTO_DECLARE_STRUCT(FLogEntry)

	FTimespan TimeStamp;
	FString LogCategory;
	EVerbosity Verbosity = EVerbosity::Debug;
	FString Content;
	FString Origin;
};
