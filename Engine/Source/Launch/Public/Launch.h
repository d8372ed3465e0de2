#pragma once

#include "CoreMinimal.h"
#include "LaunchEngineLoop.h"

#include <functional>
#include <string>
#include <vector>

// One command-line option a program understands. An option with a ValueName takes a value
// ("--name value" or "--name=value"); one without is a switch. Names that start with a
// single '-' are engine switches ("-benchmark") and match without regard to ASCII case.
struct FProgramOption
{
	std::string Name;
	std::string ValueName;
	std::string Help;

	// Receives the value (empty for a switch), in command-line order. A non-empty answer
	// rejects it: the program prints that message and the usage and exits with 2.
	std::function<std::string(const std::string& Value)> Apply;
};

// Options that code linked into a program adds for itself (a content scene, a plug-in):
// a static FRegisterProgramOption object registers one before main runs, as modules do.
struct FProgramOptions
{
	static void Register(FProgramOption Option);
	static std::vector<FProgramOption> GetRegistered();
};

struct FRegisterProgramOption
{
	explicit FRegisterProgramOption(FProgramOption Option) { FProgramOptions::Register(std::move(Option)); }
};

// How a program runs the engine loop.
struct FMainSettings
{
	FEngineLoopSettings Loop;

	// Ticks to run when the command line gives no "--ticks N"; 0 runs until
	// RequestEngineExit.
	int32 DefaultTicks = 0;

	// The program's own options, after the engine loop's and before the registered ones.
	std::vector<FProgramOption> Options;

	// Called once after initialisation; a non-zero answer ends the program with it.
	std::function<int32(FEngineLoop&)> OnInit;

	// Called once before exit.
	std::function<void(FEngineLoop&)> OnExit;

	// Prints on standard output, after initialisation, "Game name: ...", "Project name:
	// ..." and the reflection packages ("/Script/..." one per line, sorted), and before
	// exit "Ticks: N".
	bool bReportStartAndExit = false;
};

// The programs' main: read the options, pre-initialise, initialise, tick until done, exit.
// The engine loop's own options are "--help", "--ticks N", "--project DIR", "-benchmark"
// (fixed steps without waiting for the wall clock) and "-nothreading". An unknown option,
// a bad value or a project folder that does not exist prints the usage on standard error
// and answers 2; "--help" prints it on standard output and answers 0. The loop waits for
// the wall clock between its fixed steps unless benchmarking. SIGINT and SIGTERM ask the
// loop to stop after the current tick; the program then shuts down as after its last tick.
int32 GuardedMain(int32 ArgC, const char* const* ArgV, const FMainSettings& Settings);

// Marks the running program as failed with Code (not 0): work that fails late (a scene's
// finish, a file written at shut-down) makes GuardedMain answer Code instead of 0. The
// first code set holds; GuardedMain clears it when it starts.
void SetProgramExitCode(int32 Code);

