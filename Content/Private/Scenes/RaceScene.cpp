// "Race": replays several recorded rides at once as the riders of one competition
// ("--race FILE" once per rider), optionally in teams, prints the ranking with points,
// laps, best laps, the team averages and the events, and writes it all as JSON.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ContentScene.h"
#include "Launch.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "RaceReplay.h"

namespace
{
	// Runs a race from command-line options. The option handlers check their values and store them
	// in one shared settings object, and --race also selects this scene. When the scene starts, it
	// reads those settings, loads the ride files one by one, replays all riders together, saves
	// the JSON and only then prints the ranking. The options therefore have to be handled before
	// the start, and the first failure ends the run with code 1.
	struct FRaceSettings
	{
		TArray<FString> RideFiles;
		int32 Teams = 0;
		float LapKm = 1.f;
		FString SummaryFile;
	};

	// Created on the first call and never deleted, so it can be used whatever the order in which
	// static objects are set up or torn down.
	FRaceSettings& Settings()
	{
		static FRaceSettings* Instance = new FRaceSettings();
		return *Instance;
	}

	void PrintError(const FString& Message)
	{
		std::fprintf(stderr, "KESTO: %s\n", Message.ToUTF8().c_str());
		std::fflush(stderr);
	}

	int32 StartRace(FEngineLoop&)
	{
		const FRaceSettings& S = Settings();
		TArray<FRaceRider> Riders;
		FString Error;
		for (int32 Index = 0; Index < S.RideFiles.Num(); ++Index)
		{
			FRaceRider Rider;
			// The rider is named after the file without folder and extension: "rides/mara.csv"
			// races as "mara".
			Rider.Name = FPaths::GetBaseFilename(S.RideFiles[Index]);
			// Teams are dealt in turn: rider 1 to team 1, rider 2 to team 2, ...
			Rider.TeamID = S.Teams > 0 ? Index % S.Teams + 1 : 0;
			// One ride that fails to load cancels the whole race rather than leaving that rider
			// out.
			if (!LoadRideFile(S.RideFiles[Index], Rider.Ride, Error))
			{
				PrintError(Error);
				return 1;
			}
			Riders.Add(MoveTemp(Rider));
		}
		// Every ride has loaded by now, so this compares teams with rides given. Dealing 2 riders
		// into 3 teams would leave team 3 empty, while 3 riders give each team one. With teams off
		// (0) the test never holds.
		if (S.Teams > Riders.Num())
		{
			PrintError(FString::Printf(TEXT("%d teams need at least as many rides, not %d"), S.Teams, Riders.Num()));
			return 1;
		}
		FRaceSummary Summary;
		// All riders share one default profile, as no option here changes it.
		if (!ReplayRace(Riders, FRiderProfile(), S.LapKm, Summary, Error))
		{
			PrintError(Error);
			return 1;
		}
		const FString SummaryFile = S.SummaryFile.IsEmpty() ? FPaths::ProjectSavedDir() + TEXT("RaceSummary.json") : S.SummaryFile;
		if (!FFileHelper::SaveStringToFile(RaceSummaryToJson(Summary), *SummaryFile, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
		{
			PrintError(FString::Printf(TEXT("cannot write the summary '%s'"), *SummaryFile));
			return 1;
		}
		std::printf("%sSummary written to %s\n", FormatRaceSummary(Summary).ToUTF8().c_str(), SummaryFile.ToUTF8().c_str());
		std::fflush(stdout);
		return 0;
	}

	FRegisterContentScene GScene({TEXT("Race"), TEXT("races recorded rides against each other (--race FILE, once per rider)"), &StartRace, {}});

	// True only if the whole text is one decimal number within Min and Max. strtol stops at the
	// first character it can't use, so "4x" leaves End short of the end and is refused. Number is
	// written even when the result is false.
	bool ParseWhole(const std::string& Value, long Min, long Max, long& Number)
	{
		char* End = nullptr;
		// strtol sets errno on overflow but never clears it, so an old error would make a good
		// number fail.
		errno = 0;
		Number = std::strtol(Value.c_str(), &End, 10);
		return !Value.empty() && End == Value.c_str() + Value.size() && errno == 0 && Number >= Min && Number <= Max;
	}

	// A handler returns an error message, or an empty string when it took the value. Each --race
	// adds a rider, and the order given decides the teams.
	FRegisterProgramOption GRace({"--race", "FILE", "a rider of the race: the ride in FILE (CSV); give one per rider", [](const std::string& Value) {
		if (Value.empty())
		{
			return std::string("--race needs a file");
		}
		Settings().RideFiles.Add(FString::FromUTF8(Value.c_str()));
		FContentScenes::Select(TEXT("Race"));
		return std::string();
	}});
	FRegisterProgramOption GTeams({"--teams", "N", "deal the race's riders in turn into N teams (default 0: no teams)", [](const std::string& Value) {
		long Number = 0;
		if (!ParseWhole(Value, 0, 64, Number))
		{
			return std::string("--teams needs a whole number from 0 to 64");
		}
		Settings().Teams = static_cast<int32>(Number);
		return std::string();
	}});
	FRegisterProgramOption GLap({"--lap-km", "KM", "the race's lap length (default 1)", [](const std::string& Value) {
		char* End = nullptr;
		const double Km = std::strtod(Value.c_str(), &End);
		// Written as !(Km > 0.0) so that "nan" is refused too, since every comparison with NaN is
		// false. "inf" fails the upper limit.
		if (Value.empty() || End != Value.c_str() + Value.size() || !(Km > 0.0) || Km > 1000.0)
		{
			return std::string("--lap-km needs a length above 0 and at most 1000");
		}
		Settings().LapKm = static_cast<float>(Km);
		return std::string();
	}});
	FRegisterProgramOption GSummary({"--race-summary", "FILE", "where the race writes its JSON summary (default Saved/RaceSummary.json)",
		[](const std::string& Value) {
			if (Value.empty())
			{
				return std::string("--race-summary needs a file");
			}
			Settings().SummaryFile = FString::FromUTF8(Value.c_str());
			return std::string();
		}});
}
