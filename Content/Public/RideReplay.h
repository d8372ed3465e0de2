#pragma once

// The replay of a recorded ride: a rider's profile, one live-values handler fed once
// per second of the ride by content (the "RideReplay" class, which calls the handler by
// function name), and the summary read back from it.

#include "ActivityType.h"
#include "CoreMinimal.h"
#include "Misc/DateTime.h"
#include "RideCsv.h"
#include "TrainingTypes.h"

struct FRiderProfile
{
	CPP_Gender Gender = CPP_Gender::Unset;
	FDateTime BirthDate = FDateTime(1990, 1, 1);
	int32 WeightGrams = 75000;
	int32 FTP = 250;
	int32 MaxHR = 190;
	// Running threshold pace, minutes per kilometre.
	float ThresholdPace = 5.f;
	ActivityType Activity = ActivityType::Cycling;
};

// One profile value by its key: Gender (Unset, Nonbinary, Male, Female), BirthDate
// (YYYY-MM-DD), WeightKg, FTP (W), MaxHR (bpm), ThresholdPace (M:SS or minutes per km)
// and Activity (Cycling or Running); keys ignore case. False with a message for an
// unknown key or a value out of range; the profile is then unchanged.
bool SetRiderValue(FRiderProfile& Profile, const FString& Key, const FString& Value, FString& Error);

// Reads and parses a ride file; the message names the file (and line and column).
bool LoadRideFile(const FString& RideFile, FRideCsv& Ride, FString& Error);

// The keys above from section [Rider] of an ini file; a key the file lacks keeps its value.
bool ReadRiderProfile(const FString& IniFile, FRiderProfile& Profile, FString& Error);

struct FRideSummary
{
	ActivityType Activity = ActivityType::Cycling;
	int32 DurationSeconds = 0;
	float DistanceKm = 0.f;
	float AverageWatt = 0.f;
	int32 MaxWatt = 0;
	float NP = 0.f;
	float IF = 0.f;
	float TSS = 0.f;
	float AverageHR = 0.f;
	int32 MaxHR = 0;
	float AverageRPM = 0.f;
	int32 MaxRPM = 0;
	float AverageSpeedKmh = 0.f;
	float MaxSpeedKmh = 0.f;
	float TotalKcal = 0.f;
	float ElevationGainMeters = 0.f;
	float ElevationLossMeters = 0.f;
	// 5 s, 1 min, 5 min, 20 min, 60 min.
	int32 BestAverageWatts[5] = {};
	// 400 m, 1 km, 5 km, 10 km; 0 for a distance not covered.
	int32 BestTimesSeconds[4] = {};
	// The handler's power series, one value per second (for the chart; not in the JSON).
	TArray<int32> PowerSeries;
};

// One UpdateLiveValues call per second from the first sample's whole second to the
// last's. A second without a sample of its own takes the values of the newest sample
// before it (recorders store a sample only when something changes). The rider has no set
// goal, so the ride's grade is the slope the speed is found on; in cycling the content
// also records the elevation from the handler's speed and the grade.
bool ReplayRide(const FRideCsv& Ride, const FRiderProfile& Profile, FRideSummary& Summary, FString& Error);

// The summary as lines of text for a terminal.
FString FormatRideSummary(const FRideSummary& Summary);

// The summary as a JSON document.
FString RideSummaryToJson(const FRideSummary& Summary);
