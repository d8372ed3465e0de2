#pragma once

// Finding running processes by the name of their executable, over /proc.
//
// A process's name is the base name of its executable (the target of
// /proc/<pid>/exe), with a trailing " (deleted)" ignored so that an instance whose
// binary was just replaced is still found; when the link cannot be read, the base
// name of argv[0]. Ended processes (zombies) are not found.
//
// The ".exe" rule. Callers ask for Windows program names ("kesto.exe"), while the
// Linux build of a program is named without the suffix ("kesto"). A query matches an
// executable whose name equals it, and a query that ends in ".exe" also matches the
// executable named like the query without that suffix. Letters compare without
// regard to case (ASCII letters only, every other character exactly). So "kesto",
// "kesto.exe" and "KESTO.EXE" all find a program named kesto; "kesto" does not find
// one named kesto.exe.

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

struct FProcessLookup
{
	static bool ExecutableNameMatches(const FString& ExecutableName, const FString& Query);

	// Ids of the running processes that match, in /proc order.
	static TArray<uint32> FindProcessIds(const FString& Query);

	static bool IsRunning(const FString& Query);

	// Ends (SIGKILL) every running process that matches, including the caller's own
	// process, which goes last so that every other match is ended first. Each match is
	// opened as a pidfd, its name is read again, and it is signalled only when the
	// pidfd's process was still alive after that read: the name read was then its own,
	// even if a process id was reused meanwhile. Processes that cannot be opened or
	// signalled are passed over. Answers how many were signalled; it does not wait for
	// them to disappear.
	static int32 TerminateAll(const FString& Query);
};
