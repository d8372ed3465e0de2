// The application's entry point: runs the engine loop with the game module, the content
// and every plug-in module linked into the program.

#include "ContentScene.h"
#include "Launch.h"

int main(int ArgC, char* ArgV[])
{
	FMainSettings Settings;
	Settings.Loop.ProjectName = TEXT("Zephyrun");
	Settings.DefaultTicks = 3;
	Settings.bReportStartAndExit = true;
	// A scene chosen on the command line ("--scene", "--ride") runs after start-up.
	Settings.OnInit = &FContentScenes::StartSelected;
	Settings.OnExit = &FContentScenes::FinishSelected;
	return GuardedMain(ArgC, ArgV, Settings);
}
