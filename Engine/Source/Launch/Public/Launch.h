#pragma once

#include "CoreMinimal.h"
#include "LaunchEngineLoop.h"

#include <functional>

// How a program runs the engine loop.
struct FMainSettings
{
	FEngineLoopSettings Loop;

	// Ticks to run when the command line gives no "--ticks N"; 0 runs until
	// RequestEngineExit.
	int32 DefaultTicks = 0;

	// Called once after initialisation; a non-zero answer ends the program with it.
	std::function<int32(FEngineLoop&)> OnInit;

	// Called once before exit.
	std::function<void(FEngineLoop&)> OnExit;

	// Prints on standard output, after initialisation, "Game name: ...", "Project name:
	// ..." and the reflection packages ("/Script/..." one per line, sorted), and before
	// exit "Ticks: N".
	bool bReportStartAndExit = false;
};

// The programs' main: pre-initialise, initialise, tick until done, exit. Understands
// "--ticks N" (also "--ticks=N") and "--project DIR" (also "--project=DIR"), and leaves
// other arguments alone; a bad value for either is reported and ends the program with
// exit code 2.
int32 GuardedMain(int32 ArgC, const char* const* ArgV, const FMainSettings& Settings);
