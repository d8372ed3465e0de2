#pragma once

#include "CoreTypes.h"

// The process's command line as the engine keeps it: one text, set by the program at
// start-up (and by tests), read with FParse.
struct FCommandLine
{
	// The command line; empty until set. Valid until the next Set or Append.
	static const TCHAR* Get();
	static void Set(const TCHAR* NewCommandLine);
	// Adds text at the end (callers include the separating space).
	static void Append(const TCHAR* AppendString);
};
