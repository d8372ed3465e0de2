#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

// Around an update: temporary files, free space, and the programs that run.
// Content calls these through reflection (where they carry the Private flag).
class UUpdaterGenericFunctions : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UUpdaterGenericFunctions, UBlueprintFunctionLibrary)

public:
	// Deletes the "*.temp" files of rootDir (and, when recursive, of every directory
	// below it; directory symbolic links are not followed). Stops at the first file
	// that cannot be deleted and answers false. An empty rootDir answers true. A root
	// that means the whole file system ("/", a path that normalises to "", ".", "..",
	// or any spelling of "/") is refused with false.
	static bool ClearAllTempFiles(const FString& rootDir, bool recursive);

	// Free mebibytes on the volume that holds InstallDir (what a program can still
	// write there); 0 for an empty path or one that names nothing.
	static float GetAvailableDiskSpace(const FString& InstallDir);

	// Program names are Windows names: ".exe" is added unless present, and a Linux
	// program without the suffix matches too (FProcessLookup). An empty name answers false.
	static bool IsProgramRunningByName(const FString& ProcName);

	// Ends every running program of that name (the caller too, last); true when at
	// least one was ended. Does not wait for them to disappear.
	static bool KillProcessByName(const FString& Name);
};
