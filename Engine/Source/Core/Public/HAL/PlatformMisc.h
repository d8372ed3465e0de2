#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

struct FPlatformMisc
{
	// Size and free space of the volume that holds InPath (relative paths are taken
	// from the base directory, as every file path is). The free count is what an
	// ordinary program can still write there (statvfs f_bavail): blocks that the file
	// system keeps back for the administrator are not counted, because a program
	// planning a download cannot use them. False for an empty path or one that names
	// nothing.
	static bool GetDiskTotalAndFreeSpace(const FString& InPath, uint64& TotalNumberOfBytes, uint64& NumberOfFreeBytes);

	// Broadcasts FCoreDelegates::OnHandleSystemError, the first time only (a fault in a
	// callback, or the abort after a failed check, does not run them again). Safe in a
	// signal handler.
	static void HandleSystemError();
	// Reports SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL through HandleSystemError, then
	// lets the signal take its earlier course (the default action, or the handler that
	// was there before, such as a sanitizer's). Once per process; later calls do nothing.
	static void SetCrashHandler();
};
