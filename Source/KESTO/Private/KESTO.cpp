// The application's entry point: runs the engine loop with the game module and every
// plug-in module linked into the program.

#include "Launch.h"
#include "Misc/App.h"
#include "UObject/Package.h"
#include "UObject/UObjectIterator.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
	int32 ReportIdentity(FEngineLoop& /*EngineLoop*/)
	{
		std::printf("Game name: %s\n", FString(FApp::GetGameName()).ToUTF8().c_str());
		std::printf("Project name: %s\n", FString(FApp::GetProjectName()).ToUTF8().c_str());

		std::vector<std::string> Packages;
		for (TObjectIterator<UPackage> It; It; ++It)
		{
			const FString Name = It->GetName();
			if (Name.StartsWith(TEXT("/Script/")))
			{
				Packages.push_back(Name.ToUTF8());
			}
		}
		std::sort(Packages.begin(), Packages.end());
		std::printf("Registered packages:\n");
		for (const std::string& Package : Packages)
		{
			std::printf("  %s\n", Package.c_str());
		}
		std::fflush(stdout);
		return 0;
	}
}

int main(int ArgC, char* ArgV[])
{
	FMainSettings Settings;
	Settings.Loop.ProjectName = TEXT("Zephyrun");
	Settings.DefaultTicks = 3;
	Settings.OnInit = ReportIdentity;
	Settings.OnExit = [](FEngineLoop& EngineLoop) {
		std::printf("Ticks: %llu\n", static_cast<unsigned long long>(EngineLoop.GetTickCount()));
		std::fflush(stdout);
	};
	return GuardedMain(ArgC, ArgV, Settings);
}
