#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

// Process-wide facts about the running application.
//
// The project name and the game name are two settings. The project name belongs to the
// build (it selects the project's configuration and content folders) and is set by the
// program before the engine starts; the game name is written by the registration of the
// program's primary game module (IMPLEMENT_PRIMARY_GAME_MODULE).
class FApp
{
public:
	static const TCHAR* GetProjectName();
	static void SetProjectName(const TCHAR* InProjectName);
	static bool HasProjectName();

	static const TCHAR* GetGameName();
	static void SetGameName(const TCHAR* InGameName);

	// The application's name: the game name.
	static FString GetName();

	// Engine time, advanced by the engine loop's fixed step.
	static double GetCurrentTime();
	static void SetCurrentTime(double Seconds);
	static double GetLastTime();
	static double GetDeltaTime();
	static void SetDeltaTime(double Seconds);
	static double GetFixedDeltaTime();
	static void SetFixedDeltaTime(double Seconds);
	static bool UseFixedTimeStep();
	static void SetUseFixedTimeStep(bool bVal);

	// Benchmarking (the "-benchmark" switch): the engine loop runs its fixed steps one after
	// another without waiting for the wall clock.
	static bool IsBenchmarking();
	static void SetBenchmarking(bool bVal);

	// This engine layer draws nothing on screen: there is no renderer to ask.
	static bool CanEverRender();

	static bool IsGame() { return true; }
};

// Asks the engine loop to stop after the current tick.
void RequestEngineExit(const TCHAR* ReasonString);

// Clears a pending exit request (the engine loop does this at pre-initialisation).
void ResetEngineExitRequested();

bool IsEngineExitRequested();

// Number of engine ticks run so far.
extern uint64 GFrameCounter;
