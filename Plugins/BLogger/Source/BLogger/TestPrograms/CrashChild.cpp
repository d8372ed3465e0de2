// Starts the engine loop in the project folder given as the first argument (so the
// logger runs as the game instance's subsystem), logs two entries, writes "ready" in that
// folder and waits to be killed. The tests send it fatal signals.

#include "BLoggerSystem.h"
#include "LaunchEngineLoop.h"

#include <fstream>
#include <string>

#include <unistd.h>

int main(int ArgC, char** ArgV)
{
	if (ArgC < 2)
	{
		return 2;
	}
	FEngineLoopSettings Settings;
	Settings.ProjectName = TEXT("CrashChild");
	Settings.ProjectDir = FString::FromUTF8(ArgV[1]);
	FEngineLoop Loop;
	if (Loop.PreInit(Settings) != 0 || Loop.Init() != 0)
	{
		return 3;
	}
	UBLoggerSystem::Log(TEXT("Child"), EVerbosity::Info, TEXT("before the crash"), false, false);
	UBLoggerSystem::Log(TEXT("Child"), EVerbosity::Warning, FString(u8"second \u00FC"), false, false);
	UBLoggerSystem::SetContextString(TEXT("child context"));
	std::ofstream(std::string(ArgV[1]) + "/ready") << "ready";
	for (;;)
	{
		::pause();
	}
}
