// "RideReplay": replays a recorded ride through a live-values handler, prints the
// summary and writes it as JSON. "--ride FILE" selects it; without one it replays the
// sample ride under Content/Rides.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ContentScene.h"
#include "HAL/FileManager.h"
#include "Launch.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "PowerChart.h"
#include "RideReplay.h"

namespace
{
	// Replays one ride with a rider's profile and writes the summary as JSON and its power series
	// as a picture. Option handlers fill a shared settings object first; the start function then
	// builds the profile in layers, from defaults through the rider file to the command-line
	// values. Load, replay, save and chart follow in that order, each needing the result of the
	// one before or its path. A failing step prints its message and ends the run with code 1,
	// leaving earlier output in place.
	struct FReplaySettings
	{
		FString RideFile;
		FString RiderFile;
		FString SummaryFile;
		// Profile values from the command line, applied after the rider file.
		std::vector<std::pair<FString, FString>> Overrides;
	};

	// The handlers and the start function share this one object. It is made on first use and never
	// deleted, so static setup and teardown order does not matter.
	FReplaySettings& Settings()
	{
		static FReplaySettings* Instance = new FReplaySettings();
		return *Instance;
	}

	void PrintError(const FString& Message)
	{
		std::fprintf(stderr, "KESTO: %s\n", Message.ToUTF8().c_str());
		std::fflush(stderr);
	}

	int32 StartReplay(FEngineLoop&)
	{
		FReplaySettings& S = Settings();
		FRiderProfile Profile;
		FString Error;
		// Without a rider file the profile keeps its defaults; a named file that cannot be read is
		// an error, not a fallback.
		if (!S.RiderFile.IsEmpty() && !ReadRiderProfile(S.RiderFile, Profile, Error))
		{
			PrintError(Error);
			return 1;
		}
		// Values are applied in the order they were given. Each was already tried on a default
		// profile, but this one may hold values from the rider file, so the result is tested
		// again.
		for (const auto& [Key, Value] : S.Overrides)
		{
			if (!SetRiderValue(Profile, Key, Value, Error))
			{
				PrintError(Error);
				return 1;
			}
		}
		const FString RideFile = S.RideFile.IsEmpty() ? FPaths::ProjectContentDir() + TEXT("Rides/SampleRide.csv") : S.RideFile;
		FRideCsv Ride;
		if (!LoadRideFile(RideFile, Ride, Error))
		{
			PrintError(Error);
			return 1;
		}
		FRideSummary Summary;
		if (!ReplayRide(Ride, Profile, Summary, Error))
		{
			PrintError(Error);
			return 1;
		}
		const FString SummaryFile = S.SummaryFile.IsEmpty() ? FPaths::ProjectSavedDir() + TEXT("RideSummary.json") : S.SummaryFile;
		// Written whole beside the target and renamed over it: never half a file.
		if (!FFileHelper::SaveStringToFile(RideSummaryToJson(Summary), *SummaryFile, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
		{
			PrintError(FString::Printf(TEXT("cannot write the summary '%s'"), *SummaryFile));
			return 1;
		}
		// The power graph of the summary screen, as a picture beside the summary.
		const FString ChartFile = PowerChartPathFor(SummaryFile);
		FPowerChart Chart;
		// The || stops at the first failure, so a chart that could not be drawn is never written
		// and Error keeps the reason. The JSON is already saved at this point and stays if the
		// chart fails.
		if (!DrawPowerChart(Summary.PowerSeries, 960, 270, Chart, Error) || !WritePowerChartPng(Chart, ChartFile, Error))
		{
			PrintError(Error);
			return 1;
		}
		std::printf("Replayed %s\n%sSummary written to %s\nPower chart (axis %d to %d W, step %d) written to %s\n", RideFile.ToUTF8().c_str(),
			FormatRideSummary(Summary).ToUTF8().c_str(), SummaryFile.ToUTF8().c_str(), Chart.AxisMin, Chart.AxisMax, Chart.AxisStep,
			ChartFile.ToUTF8().c_str());
		std::fflush(stdout);
		return 0;
	}

	FRegisterContentScene GScene({TEXT("RideReplay"), TEXT("replays a recorded ride (--ride FILE) and prints its summary"), &StartReplay, {}});

	// Builds an option that stores a file name in the settings member Field points to, so one
	// handler serves --ride, --rider and --summary. The lambda keeps the Name pointer, not a copy
	// of the text, so Name must outlive the option, as a string literal does. bSelects makes the
	// option choose this scene too.
	FProgramOption FileOption(const char* Name, const char* Help, FString FReplaySettings::*Field, bool bSelects)
	{
		return {Name, "FILE", Help, [Name, Field, bSelects](const std::string& Value) {
					if (Value.empty())
					{
						return std::string(Name) + " needs a file";
					}
					Settings().*Field = FString::FromUTF8(Value.c_str());
					if (bSelects)
					{
						FContentScenes::Select(TEXT("RideReplay"));
					}
					return std::string();
				}};
	}

	// A profile value: checked at once (a bad one is a usage error), applied at the start.
	FProgramOption ProfileOption(const char* Name, const char* ValueName, const TCHAR* Key, const char* Help)
	{
		return {Name, ValueName, Help, [Key](const std::string& Value) {
					// The real profile can't be filled yet, because the rider file has to be read
					// first. The value is tried on a throwaway profile and only its text is kept
					// for the start.
					FRiderProfile Scratch;
					FString Error;
					const FString Text = FString::FromUTF8(Value.c_str());
					if (!SetRiderValue(Scratch, Key, Text, Error))
					{
						// The message from SetRiderValue becomes the option's error, and nothing
						// is stored.
						return Error.ToUTF8();
					}
					Settings().Overrides.emplace_back(Key, Text);
					return std::string();
				}};
	}

	// Of the options here only --ride selects the scene; the others just store values for it.
	FRegisterProgramOption GRide(FileOption("--ride", "replay the ride in FILE (CSV) and print its summary", &FReplaySettings::RideFile, true));
	FRegisterProgramOption GRider(FileOption("--rider", "the rider's profile: section [Rider] of an ini FILE", &FReplaySettings::RiderFile, false));
	FRegisterProgramOption GSummary(
		FileOption("--summary", "where the replay writes its JSON summary (default Saved/RideSummary.json)", &FReplaySettings::SummaryFile, false));
	// The TEXT argument is the key passed unchanged to SetRiderValue, at the check and again at
	// the start, so it must be a key that function accepts.
	FRegisterProgramOption GActivity(ProfileOption("--activity", "KIND", TEXT("Activity"), "Cycling (default) or Running"));
	FRegisterProgramOption GGender(ProfileOption("--gender", "G", TEXT("Gender"), "Unset (default), Nonbinary, Male or Female"));
	FRegisterProgramOption GBirth(ProfileOption("--birth-date", "YYYY-MM-DD", TEXT("BirthDate"), "the rider's birth date (default 1990-01-01)"));
	FRegisterProgramOption GWeight(ProfileOption("--weight", "KG", TEXT("WeightKg"), "the rider's weight (default 75)"));
	FRegisterProgramOption GFtp(ProfileOption("--ftp", "W", TEXT("FTP"), "functional threshold power (default 250)"));
	FRegisterProgramOption GMaxHr(ProfileOption("--max-hr", "BPM", TEXT("MaxHR"), "maximum heart rate (default 190)"));
	FRegisterProgramOption GPace(ProfileOption("--threshold-pace", "M:SS", TEXT("ThresholdPace"), "running threshold pace per km (default 5:00)"));
}
