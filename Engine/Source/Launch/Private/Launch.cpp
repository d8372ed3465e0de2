#include "Launch.h"

#include "Misc/App.h"
#include "UObject/Package.h"
#include "UObject/UObjectIterator.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
	// "--name value" or "--name=value". Advances Index past what it used.
	bool TakeOption(const char* Name, int32 ArgC, const char* const* ArgV, int32& Index, std::string& OutValue, bool& bOutMissing)
	{
		const char* Arg = ArgV[Index];
		const size_t NameLen = std::strlen(Name);
		if (std::strncmp(Arg, Name, NameLen) != 0)
		{
			return false;
		}
		if (Arg[NameLen] == '=')
		{
			OutValue = Arg + NameLen + 1;
			return true;
		}
		if (Arg[NameLen] != '\0')
		{
			return false;
		}
		if (Index + 1 >= ArgC)
		{
			bOutMissing = true;
			return true;
		}
		OutValue = ArgV[++Index];
		return true;
	}

	void PrintLine(const char* Label, const FString& Value)
	{
		std::printf("%s%s\n", Label, Value.ToUTF8().c_str());
	}

	void ReportStart()
	{
		PrintLine("Game name: ", FApp::GetGameName());
		PrintLine("Project name: ", FApp::GetProjectName());
		TArray<FString> Packages;
		for (TObjectIterator<UPackage> It; It; ++It)
		{
			if (It->GetName().StartsWith(TEXT("/Script/")))
			{
				Packages.Add(It->GetName());
			}
		}
		Packages.Sort();
		std::printf("Registered packages:\n");
		for (const FString& Package : Packages)
		{
			PrintLine("  ", Package);
		}
		std::fflush(stdout);
	}

	bool ParseTicks(const std::string& Text, int32& OutTicks)
	{
		if (Text.empty() || Text[0] < '0' || Text[0] > '9')
		{
			return false;
		}
		errno = 0;
		char* End = nullptr;
		const long long Value = std::strtoll(Text.c_str(), &End, 10);
		if (errno != 0 || *End != '\0' || Value > 1000000000LL)
		{
			return false;
		}
		OutTicks = static_cast<int32>(Value);
		return true;
	}
}

int32 GuardedMain(int32 ArgC, const char* const* ArgV, const FMainSettings& Settings)
{
	FEngineLoopSettings LoopSettings = Settings.Loop;
	int32 Ticks = Settings.DefaultTicks;
	const char* Program = ArgC > 0 && ArgV[0] != nullptr ? ArgV[0] : "program";

	for (int32 Index = 1; Index < ArgC; ++Index)
	{
		std::string Value;
		bool bMissing = false;
		if (TakeOption("--ticks", ArgC, ArgV, Index, Value, bMissing))
		{
			if (bMissing || !ParseTicks(Value, Ticks))
			{
				std::fprintf(stderr, "%s: --ticks needs a whole number from 0 to 1000000000\n", Program);
				return 2;
			}
		}
		else if (TakeOption("--project", ArgC, ArgV, Index, Value, bMissing))
		{
			if (bMissing || Value.empty())
			{
				std::fprintf(stderr, "%s: --project needs a folder\n", Program);
				return 2;
			}
			LoopSettings.ProjectDir = FString::FromUTF8(Value);
		}
	}

	FEngineLoop EngineLoop;
	int32 Result = EngineLoop.PreInit(LoopSettings);
	if (Result == 0)
	{
		Result = EngineLoop.Init();
	}
	if (Result == 0 && Settings.bReportStartAndExit)
	{
		ReportStart();
	}
	if (Result == 0 && Settings.OnInit)
	{
		Result = Settings.OnInit(EngineLoop);
	}
	if (Result == 0)
	{
		for (int32 Tick = 0; (Ticks == 0 || Tick < Ticks) && !IsEngineExitRequested(); ++Tick)
		{
			EngineLoop.Tick();
		}
	}
	if (Settings.OnExit)
	{
		Settings.OnExit(EngineLoop);
	}
	if (Settings.bReportStartAndExit)
	{
		std::printf("Ticks: %llu\n", static_cast<unsigned long long>(EngineLoop.GetTickCount()));
		std::fflush(stdout);
	}
	EngineLoop.Exit();
	return Result;
}
