// The updater program: the engine loop with the engine's default game module. What
// the updater does (fetch, compare, start the application) is its content's; the
// program's own code only starts and ends the engine.

#include <cstdio>

#include "Launch.h"
#include "Misc/App.h"
#include "Modules/ModuleManager.h"
#include "UObject/Package.h"
#include "UObject/UObjectIterator.h"

IMPLEMENT_PRIMARY_GAME_MODULE(FDefaultGameModuleImpl, ZR_Updater, "ZR_Updater")

namespace
{
	void Print(const TCHAR* Label, const FString& Value)
	{
		std::printf("%s%s\n", FString(Label).ToUTF8().c_str(), Value.ToUTF8().c_str());
	}

	int32 ReportStart(FEngineLoop& /*EngineLoop*/)
	{
		Print(TEXT("Game name: "), FApp::GetGameName());
		Print(TEXT("Project name: "), FApp::GetProjectName());
		TArray<FString> Packages;
		for (TObjectIterator<UPackage> It; It; ++It)
		{
			if (It->GetName().StartsWith(TEXT("/Script/")))
			{
				Packages.Add(It->GetName());
			}
		}
		Packages.Sort();
		for (const FString& Package : Packages)
		{
			Print(TEXT("Package: "), Package);
		}
		std::fflush(stdout);
		return 0;
	}
}

int main(int ArgC, char* ArgV[])
{
	FMainSettings Settings;
	Settings.Loop.ProjectName = TEXT("ZR_Updater");
	Settings.DefaultTicks = 3;
	Settings.OnInit = ReportStart;
	Settings.OnExit = [](FEngineLoop& EngineLoop) {
		std::printf("Ticks: %llu\n", static_cast<unsigned long long>(EngineLoop.GetTickCount()));
		std::fflush(stdout);
	};
	return GuardedMain(ArgC, ArgV, Settings);
}
