#pragma once

#include "CoreTypes.h"

class FString;

namespace ELogVerbosity
{
	enum Type : uint8
	{
		NoLogging = 0,
		Fatal,
		Error,
		Warning,
		Display,
		Log,
		Verbose,
		VeryVerbose,
		All = VeryVerbose,
		NumVerbosity,
		VerbosityMask = 0xf,
		SetColor = 0x40,
		BreakOnLog = 0x80
	};
}

// "Fatal", "Error", ... "VeryVerbose"; "NoLogging" for 0, "UnknownVerbosity" otherwise.
const TCHAR* ToString(ELogVerbosity::Type Verbosity);
// The name as ToString writes it, without regard to case; NoLogging otherwise.
ELogVerbosity::Type ParseLogVerbosityFromString(const FString& VerbosityString);
