#pragma once

// A race of recorded rides: every ride is one rider of one competition, replayed side
// by side second by second, optionally in teams. Content runs it as a game would: a
// competition event manager with its members and rules, a live-values handler per
// rider and per team, ranks, points and laps by distance, and a log of the events the
// rules fire.

#include "CoreMinimal.h"
#include "RideCsv.h"
#include "RideReplay.h"

struct FRaceRider
{
	FString Name;
	FRideCsv Ride;
	// 0: no team.
	int32 TeamID = 0;
};

struct FRaceRiderResult
{
	FString Name;
	int32 BikeNumber = 0;
	int32 TeamID = 0;
	int32 Rank = 0;
	float Points = 0.f;
	// Laps begun, the one under way included.
	int32 Laps = 0;
	// Milliseconds; 0 when no lap was completed.
	float BestLapMs = 0.f;
	float DistanceKm = 0.f;
	float AverageWatt = 0.f;
	float NP = 0.f;
	int32 DurationSeconds = 0;
};

struct FRaceTeamResult
{
	int32 TeamID = 0;
	int32 Members = 0;
	// Members whose mean power reached the compliance share of the FTP.
	int32 CompliantMembers = 0;
	float AverageWatt = 0.f;
	float NP = 0.f;
	float AverageHR = 0.f;
	float DistanceKm = 0.f;
};

struct FRaceSummary
{
	float LapKm = 0.f;
	int32 DurationSeconds = 0;
	// In rank order.
	TArray<FRaceRiderResult> Riders;
	TArray<FRaceTeamResult> Teams;
	// What the rules fired, in the order the listener heard it.
	TArray<FString> Events;
};

// Every rider starts at second 0 of the race (their ride's first whole second) and
// stops when their ride ends. Each second the riders are ranked by distance (ties by
// bike number), the ranked i-th of n scores n - i points, and the lap is the distance
// over LapKm plus one. Laps are timed on the race's own clock, one second per second.
bool ReplayRace(const TArray<FRaceRider>& Riders, const FRiderProfile& Profile, float LapKm, FRaceSummary& Summary, FString& Error);

FString FormatRaceSummary(const FRaceSummary& Summary);
FString RaceSummaryToJson(const FRaceSummary& Summary);
