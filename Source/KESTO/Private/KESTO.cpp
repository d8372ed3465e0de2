// The application's entry point: runs the engine loop with the game module and every
// plug-in module linked into the program.

#include "Launch.h"

int main(int ArgC, char* ArgV[])
{
	FMainSettings Settings;
	Settings.Loop.ProjectName = TEXT("Zephyrun");
	Settings.DefaultTicks = 3;
	Settings.bReportStartAndExit = true;
	return GuardedMain(ArgC, ArgV, Settings);
}
