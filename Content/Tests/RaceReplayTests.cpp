/*
 * Races built from constant-speed runs go through ReplayRace, and the ranks, points, laps, team
 * averages, event lines and JSON are compared with values worked out by hand. SteadyRun writes its
 * samples as CSV text and parses them with ReadRideCsv, so the riders enter by way of the parser.
 * The first test follows one summary through its forms; the second feeds in races that must be
 * refused and checks that no riders come out.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "ContentScene.h"
#include "Dom/JsonObject.h"
#include "HAL/PlatformTime.h"
#include "Misc/Clock.h"
#include "RaceReplay.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

namespace
{
	// A run at a steady speed: distance grows by Kmh / 3600 every second.
	FRaceRider SteadyRun(const char* Name, int32 Seconds, float Kmh, int32 Team)
	{
		std::string Text = "seconds,power,cadence,heart_rate,speed_kmh,grade_percent\n";
		for (int32 i = 0; i < Seconds; ++i)
		{
			// Rows run from second 0 to Seconds - 1, one per second, so 400 rows make a ride that
			// the summary counts as 400 s.
			Text += std::to_string(i) + ",0,85,150," + std::to_string(Kmh) + ",0\n";
		}
		FRaceRider Rider;
		Rider.Name = Name;
		Rider.TeamID = Team;
		FRideCsvError Error;
		// EXPECT_ rather than ASSERT_, which needs a function returning void: a failed parse is
		// reported, and the rider is still returned.
		EXPECT_TRUE(ReadRideCsv(reinterpret_cast<const uint8*>(Text.data()), static_cast<int64>(Text.size()), Rider.Ride, Error));
		return Rider;
	}

	FRiderProfile Runner()
	{
		FRiderProfile Profile;
		Profile.Activity = ActivityType::Running;
		return Profile;
	}
}

TEST(RaceReplayTest, RanksPointsLapsAndTeamsOfASteadyRace)
{
	FContentClasses::MakeAll();
	// The host's clock must not matter, and must be back afterwards.
	FScopedTestClock Clock(FDateTime(2026, 3, 29, 0, 59, 0), FTimespan::FromHours(1));
	// Read once the test clock is in place, so that the exact comparison after the replay shows
	// the clock standing where it stood.
	const double MonotonicBefore = FPlatformTime::Seconds();
	// Laps of 350 m: 70 s at 18 km/h, 105 s at 12 km/h, 140 s at 9 km/h.
	const TArray<FRaceRider> Riders = {SteadyRun("Ada", 400, 18.f, 1), SteadyRun("Ben", 300, 12.f, 2), SteadyRun("Cyd", 360, 9.f, 1)};
	FRaceSummary Summary;
	FString Error;
	ASSERT_TRUE(ReplayRace(Riders, Runner(), 0.35f, Summary, Error)) << Error.ToUTF8();
	EXPECT_EQ(FPlatformTime::Seconds(), MonotonicBefore);

	EXPECT_EQ(Summary.DurationSeconds, 400);
	ASSERT_EQ(Summary.Riders.Num(), 3);
	struct FExpected
	{
		const TCHAR* Name;
		int32 Team;
		float Points;
		float Km;
		int32 Lap;
		float LapMs;
	};
	// Ada leads all 400 s (2 points a second); Ben is second throughout, also after he stops.
	const FExpected Expected[] = {
		{TEXT("Ada"), 1, 800.f, 2.0f, 6, 70000.f},
		{TEXT("Ben"), 2, 400.f, 1.0f, 3, 105000.f},
		{TEXT("Cyd"), 1, 0.f, 0.9f, 3, 140000.f},
	};
	for (int32 i = 0; i < 3; ++i)
	{
		const FRaceRiderResult& R = Summary.Riders[i];
		SCOPED_TRACE(R.Name.ToUTF8());
		EXPECT_EQ(R.Name, FString(Expected[i].Name));
		EXPECT_EQ(R.Rank, i + 1);
		EXPECT_EQ(R.TeamID, Expected[i].Team);
		EXPECT_EQ(R.Points, Expected[i].Points);
		EXPECT_NEAR(R.DistanceKm, Expected[i].Km, 1e-3);
		// The lap under way counts too: Ada's 2000 m hold five full laps of 350 m and part of a
		// sixth, hence 6.
		EXPECT_EQ(R.Laps, Expected[i].Lap);
		// The distance is summed in float, so a lap may end one second either way.
		EXPECT_NEAR(R.BestLapMs, Expected[i].LapMs, 1000.f);
	}

	ASSERT_EQ(Summary.Teams.Num(), 2);
	const FRaceTeamResult& One = Summary.Teams[0];
	EXPECT_EQ(One.TeamID, 1);
	EXPECT_EQ(One.Members, 2);
	// A team's distance is the mean of its members, not the sum: (2.0 + 0.9) / 2 = 1.45 km.
	EXPECT_NEAR(One.DistanceKm, (2.0f + 0.9f) / 2.f, 1e-3);
	EXPECT_FLOAT_EQ(One.AverageWatt, (Summary.Riders[0].AverageWatt + Summary.Riders[2].AverageWatt) * 0.5f);
	// Each comparison adds 0 or 1. Counting from the replayed watts keeps the check right whatever
	// power the running replay arrives at.
	const int32 Strong = (Summary.Riders[0].AverageWatt >= 150.f) + (Summary.Riders[2].AverageWatt >= 150.f);
	EXPECT_EQ(One.CompliantMembers, Strong);
	EXPECT_EQ(Summary.Teams[1].Members, 1);
	EXPECT_NEAR(Summary.Teams[1].DistanceKm, 1.0f, 1e-3);

	// One lead event, then one event per completed lap: Ada 5, Ben 2, Cyd 2.
	ASSERT_FALSE(Summary.Events.IsEmpty());
	EXPECT_EQ(Summary.Events[0], FString(TEXT("0:01 lead: #1 Ada takes the lead")));
	std::map<std::string, int32> Laps;
	for (const FString& Event : Summary.Events)
	{
		if (Event.Contains(TEXT(" lap: ")))
		{
			// Two characters from the '#' on, such as "#1", are the key. That is enough for start
			// numbers of one digit.
			++Laps[Event.Mid(Event.Find(TEXT("#")), 2).ToUTF8()];
		}
	}
	EXPECT_EQ(Laps, (std::map<std::string, int32>{{"#1", 5}, {"#2", 2}, {"#3", 2}}));
	// 1 lead + 5 + 2 + 2 laps = 10, so no other event may appear.
	EXPECT_EQ(Summary.Events.Num(), 10);

	// The JSON holds the same.
	TSharedPtr<FJsonObject> Json;
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(RaceSummaryToJson(Summary)), Json));
	const TArray<TSharedPtr<FJsonValue>>& Rows = Json->GetArrayField(TEXT("riders"));
	ASSERT_EQ(Rows.Num(), 3);
	EXPECT_EQ(Rows[0]->AsObject()->GetStringField(TEXT("name")), FString(TEXT("Ada")));
	EXPECT_EQ(Rows[0]->AsObject()->GetNumberField(TEXT("laps")), 6);
	EXPECT_EQ(Json->GetArrayField(TEXT("teams")).Num(), 2);
	EXPECT_EQ(Json->GetArrayField(TEXT("events")).Num(), 10);
	EXPECT_TRUE(FormatRaceSummary(Summary).Contains(TEXT("Team 1: 2 riders")));
}

TEST(RaceReplayTest, BadRacesAreRefused)
{
	FRaceSummary Summary;
	FString Error;
	EXPECT_FALSE(ReplayRace({SteadyRun("Solo", 10, 10.f, 0)}, Runner(), 1.f, Summary, Error));
	EXPECT_EQ(Error, FString(TEXT("a race needs at least two rides")));
	// NaN needs its own case: it compares false with everything, so a plain test for too small or
	// too large would let it pass.
	for (float Lap : {0.f, -1.f, 1001.f, std::numeric_limits<float>::quiet_NaN()})
	{
		// Both riders are valid here, so only the lap length can be the cause of the refusal.
		EXPECT_FALSE(ReplayRace({SteadyRun("A", 10, 10.f, 0), SteadyRun("B", 10, 10.f, 0)}, Runner(), Lap, Summary, Error)) << Lap;
	}
	FRaceRider Empty;
	Empty.Name = TEXT("Empty");
	EXPECT_FALSE(ReplayRace({SteadyRun("A", 10, 10.f, 0), Empty}, Runner(), 1.f, Summary, Error));
	EXPECT_EQ(Error, FString(TEXT("the ride of Empty has no samples")));
	EXPECT_TRUE(Summary.Riders.IsEmpty());
}
