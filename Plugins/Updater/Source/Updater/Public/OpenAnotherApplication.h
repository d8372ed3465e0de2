#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

// An elevated start as content asked for it: the show command is the Windows one
// (0 hidden, 7 minimised without activation, 1 normal).
struct FElevatedStart
{
	FString File;
	// Empty when content gave no arguments: then the program gets none at all.
	FString Parameters;
	int32 ShowCommand = 1;
};

// Starts programs with administrator rights. The system one starts the program
// directly when we already are root, else through /usr/bin/pkexec when that is
// installed (it asks the user), else not at all; tests put a recording one in its place.
class IElevatedLauncher
{
public:
	virtual ~IElevatedLauncher() = default;
	virtual void Launch(const FElevatedStart& Start) = 0;

	static IElevatedLauncher& Get();
	// Replaces the launcher (the caller keeps ownership); null restores the system one.
	static void Set(IElevatedLauncher* Launcher);
};

class UOpenAnotherApplication : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UOpenAnotherApplication, UBlueprintFunctionLibrary)

public:
	// Starts filename with the argument string; the handle is released at once and
	// nothing waits for the program or reports whether it started.
	static void OpenProgram(const FText& filename, const FText& arguments, bool launchDetached, bool launchHidden,
		bool launchReallyHidden);

	// Starts filename elevated, through IElevatedLauncher. Only an absolute path to an
	// existing regular file is started (never one looked up in PATH, never a relative
	// one: the file to elevate must be the one content named). launchDetached has no
	// effect: the elevated program always runs on its own.
	static void OpenProgramAsAdmin(const FText& filename, const FText& arguments, bool launchDetached, bool launchHidden,
		bool launchReallyHidden);
};
