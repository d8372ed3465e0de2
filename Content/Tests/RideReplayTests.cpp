/*
 * Rides written as CSV text are parsed, replayed with ReplayRide and judged by their summary. The
 * central test feeds the same seconds by hand to a UCPP_LiveValuesHandler and demands equal
 * totals; others use steady rides whose results can be worked out on paper. The rest covers the
 * registered class and scene, the text and JSON forms, and rider settings given by key or read
 * from a file.
 */
#include <gtest/gtest.h>

#include <string>

#include "ContentScene.h"
#include "CPP_LiveValuesHandler.h"
#include "Dom/JsonObject.h"
#include "FileTestSupport.h"
#include "Misc/FileHelper.h"
#include "Misc/Clock.h"
#include "RideReplay.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	FRideCsv Parse(const std::string& Text)
	{
		FRideCsv Ride;
		FRideCsvError Error;
		EXPECT_TRUE(ReadRideCsv(reinterpret_cast<const uint8*>(Text.data()), static_cast<int64>(Text.size()), Ride, Error))
			<< Error.ToString(TEXT("ride")).ToUTF8();
		return Ride;
	}

	std::string SteadyRide(int32 Seconds, int32 Power)
	{
		std::string Text = "secs,watts,cad,hr\n";
		for (int32 i = 0; i < Seconds; ++i)
		{
			Text += std::to_string(i) + "," + std::to_string(Power) + ",90,150\n";
		}
		return Text;
	}
}

TEST(RideReplayTest, ContentClassesAndTheSceneAreRegistered)
{
	FContentClasses::MakeAll();
	// Registering a second time must leave the class and the scene to be found just as after one
	// call.
	FContentClasses::MakeAll();
	UClass* Replay = StaticLoadClass(UObject::StaticClass(), nullptr, TEXT("/Game/Replay.RideReplay"));
	ASSERT_NE(Replay, nullptr);
	EXPECT_NE(Replay->FindFunctionByName(FName("ReplaySecond")), nullptr);
	EXPECT_TRUE(FContentScenes::GetNames().Contains(TEXT("RideReplay")));
	// The scene is listed as "RideReplay", so finding it in lower case shows that the lookup
	// ignores case.
	EXPECT_NE(FContentScenes::Find(TEXT("ridereplay")), nullptr);
	EXPECT_FALSE(FContentScenes::Select(TEXT("NoSuchScene")));
}

// The replay feeds the handler exactly as a native caller feeding the same seconds would.
TEST(RideReplayTest, ReplayMatchesFeedingTheHandlerDirectly)
{
	FScopedTestClock Clock(FDateTime(2025, 3, 1));
	// One gap (second 3 takes second 2's values) and a grade that changes the speed.
	const FRideCsv Ride = Parse("seconds,power,cadence,heart_rate,grade_percent\n"
								"0,200,90,140,1\n1,0,85,150,2\n2,250,95,155,-3\n4,230,92,0,0\n4.5,240,93,158,0.5\n5,0,0,0,0\n");
	FRiderProfile Profile;
	Profile.Gender = CPP_Gender::Female;
	Profile.BirthDate = FDateTime(1980, 5, 5);
	Profile.WeightGrams = 61500;
	Profile.FTP = 230;
	Profile.MaxHR = 182;
	FRideSummary Summary;
	FString Error;
	ASSERT_TRUE(ReplayRide(Ride, Profile, Summary, Error)) << Error.ToUTF8();

	UCPP_LiveValuesHandler* Direct = NewObject<UCPP_LiveValuesHandler>();
	Direct->Initialize(CPP_Gender::Female, FDateTime(1980, 5, 5), 61500, true);
	// What the handler should get in each second. Second 3 has no row and repeats second 2. Second
	// 4 has two rows, at 4 and 4.5, and the later one counts: 240 W, 93 rpm and 158 bpm, not 230,
	// 92 and 0.
	const int32 Seconds[][4] = {{200, 90, 140, 1}, {0, 85, 150, 2}, {250, 95, 155, -3}, {250, 95, 155, -3}, {240, 93, 158, 0}, {0, 0, 0, 0}};
	// The grades as floats, since the 0.5 of second 4 would not fit the integer table.
	const float Grades[] = {1.f, 2.f, -3.f, -3.f, 0.5f, 0.f};
	for (int32 i = 0; i < 6; ++i)
	{
		Direct->UpdateLiveValues(Seconds[i][1], Seconds[i][2], Seconds[i][0], 0.f, 0.f, Grades[i], CPP_ZR_TrainingPosition::Seated, 230, 182,
			5.f, 0, ActivityType::Cycling);
		// Must follow UpdateLiveValues, because it takes the speed which that call has just set.
		// The other way round, the climb would be reckoned with the speed of the second before.
		Direct->UpdateElevationGainLoss(Direct->GetCurrentVelocityKmh(), Grades[i]);
	}
	EXPECT_EQ(Summary.DurationSeconds, 6);
	// Exact equality is right even for floats: both sides should do the same sums in the same
	// order, so any difference means the replay fed something else.
	EXPECT_EQ(Summary.DistanceKm, Direct->GetTotalDistanceKm());
	EXPECT_EQ(Summary.AverageWatt, Direct->GetAverageWatt());
	EXPECT_EQ(Summary.MaxWatt, 250);
	EXPECT_EQ(Summary.AverageHR, Direct->GetAverageHR());
	EXPECT_EQ(Summary.TotalKcal, Direct->GetTotalKcal());
	EXPECT_EQ(Summary.ElevationGainMeters, Direct->GetTotalElevationGainMeters());
	EXPECT_EQ(Summary.ElevationLossMeters, Direct->GetTotalElevationLossMeters());
	// Keeps the comparisons above from passing merely because both sides stayed at zero.
	EXPECT_GT(Summary.ElevationGainMeters, 0.f);
	EXPECT_EQ(Summary.BestAverageWatts[0], Direct->GetBestAverage5SecWatt());
	// The test made this handler itself, so it marks it for the collection that follows.
	Direct->MarkAsGarbage();
	CollectGarbage();
}

TEST(RideReplayTest, SummaryAsTextAndJson)
{
	FRiderProfile Profile;
	FRideSummary Summary;
	FString Error;
	ASSERT_TRUE(ReplayRide(Parse(SteadyRide(3600, 250)), Profile, Summary, Error));
	// 250 W held against the default FTP of 250 gives an intensity of 1, and one hour at that
	// intensity gives a TSS of 1 × 1² × 100 = 100.
	EXPECT_NEAR(Summary.IF, 1.f, 1e-5f);
	EXPECT_NEAR(Summary.TSS, 100.f, 0.01f);
	// Index 4 is the 60-minute window, which these 3600 samples just fill.
	EXPECT_EQ(Summary.BestAverageWatts[4], 250);

	const FString Text = FormatRideSummary(Summary);
	EXPECT_TRUE(Text.Contains(TEXT("Duration       1:00:00"))) << Text.ToUTF8();
	// The default activity is cycling, which gets no 400 m time: a dash in the text, 0 in the
	// JSON.
	EXPECT_TRUE(Text.Contains(TEXT("400m -"))) << Text.ToUTF8();

	TSharedPtr<FJsonObject> Json;
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(RideSummaryToJson(Summary)), Json));
	EXPECT_EQ(Json->GetStringField(TEXT("activity")), TEXT("Cycling"));
	EXPECT_EQ(Json->GetNumberField(TEXT("durationSeconds")), 3600.0);
	// JSON numbers are read as double. Narrowed to float, the value must be the very one that was
	// written.
	EXPECT_EQ(static_cast<float>(Json->GetNumberField(TEXT("tss"))), Summary.TSS);
	EXPECT_EQ(Json->GetObjectField(TEXT("bestAverageWatts"))->GetNumberField(TEXT("60min")), Summary.BestAverageWatts[4]);
	EXPECT_EQ(Json->GetObjectField(TEXT("bestTimesSeconds"))->GetNumberField(TEXT("400m")), 0.0);
}

TEST(RideReplayTest, RunningRideAndRiderSettings)
{
	FRiderProfile Profile;
	FString Error;
	struct FCase
	{
		const TCHAR* Key;
		const TCHAR* Value;
		bool bOk;
	};
	// The cases run in order on one profile, so a later accepted value replaces an earlier one:
	// 4:59 gives way to 4:30. Lower-case "gender" shows that the case of a key does not matter,
	// and 1985-02-29 fails because 1985 is no leap year.
	const FCase Cases[] = {
		{TEXT("gender"), TEXT("male"), true},
		{TEXT("Gender"), TEXT("CPP_Gender_MAX"), false},
		{TEXT("BirthDate"), TEXT("1984-02-29"), true},
		{TEXT("BirthDate"), TEXT("1985-02-29"), false},
		{TEXT("WeightKg"), TEXT("68.5"), true},
		{TEXT("WeightKg"), TEXT("0.5"), false},
		{TEXT("FTP"), TEXT("280"), true},
		{TEXT("FTP"), TEXT("280.5"), false},
		{TEXT("MaxHR"), TEXT("abc"), false},
		{TEXT("ThresholdPace"), TEXT("4:59"), true},
		{TEXT("ThresholdPace"), TEXT("4:30"), true},
		{TEXT("ThresholdPace"), TEXT("0:00"), false},
		{TEXT("ThresholdPace"), TEXT("5:99"), false},
		{TEXT("ThresholdPace"), TEXT("5:7"), false},
		{TEXT("Activity"), TEXT("Rowing"), false},
		{TEXT("Activity"), TEXT("Running"), true},
		{TEXT("Shoes"), TEXT("red"), false},
	};
	for (const FCase& Case : Cases)
	{
		// A copy from before the call, to show that a refused value leaves the profile's weight
		// and activity alone.
		const FRiderProfile Before = Profile;
		EXPECT_EQ(SetRiderValue(Profile, Case.Key, Case.Value, Error), Case.bOk) << FString(Case.Key).ToUTF8() << " " << FString(Case.Value).ToUTF8();
		if (!Case.bOk)
		{
			EXPECT_EQ(Profile.WeightGrams, Before.WeightGrams);
			EXPECT_EQ(Profile.Activity, Before.Activity);
		}
	}
	EXPECT_EQ(Profile.Gender, CPP_Gender::Male);
	EXPECT_EQ(Profile.BirthDate, FDateTime(1984, 2, 29));
	EXPECT_EQ(Profile.WeightGrams, 68500);
	EXPECT_EQ(Profile.FTP, 280);
	// Minutes and seconds become decimal minutes: 4:30 is 4 + 30 / 60 = 4.5.
	EXPECT_FLOAT_EQ(Profile.ThresholdPace, 4.5f);

	// A steady 12 km/h run of 130 s: 400 m take 120 s.
	std::string Text = "secs,kph,hr\n";
	for (int32 i = 0; i < 130; ++i)
	{
		Text += std::to_string(i) + ",12,150\n";
	}
	FRideSummary Summary;
	ASSERT_TRUE(ReplayRide(Parse(Text), Profile, Summary, Error));
	EXPECT_EQ(Summary.Activity, ActivityType::Running);
	// 130 samples of one second at 12 km/h: 130 × 12 / 3600 = 0.433 km.
	EXPECT_NEAR(Summary.DistanceKm, 130.f * 12.f / 3600.f, 1e-4f);
	EXPECT_EQ(Summary.BestTimesSeconds[0], 120);
	// The ride has no power column, so these watts can only come from the replay's own reckoning
	// for a run. Cadence is not made up in the same way and stays 0.
	EXPECT_GT(Summary.MaxWatt, 0);
	EXPECT_EQ(Summary.MaxRPM, 0);
}

TEST(RideReplayTest, RiderSettingsFile)
{
	KestoTest::FScopedTempDir Dir;
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("[Rider]\nGender=Female\nWeightKg=58\nThresholdPace=4:15\n[Other]\nFTP=999\n"),
		*Dir.Path("rider.ini")));
	FRiderProfile Profile;
	FString Error;
	ASSERT_TRUE(ReadRiderProfile(Dir.Path("rider.ini"), Profile, Error)) << Error.ToUTF8();
	EXPECT_EQ(Profile.Gender, CPP_Gender::Female);
	EXPECT_EQ(Profile.WeightGrams, 58000);
	EXPECT_FLOAT_EQ(Profile.ThresholdPace, 4.25f);
	EXPECT_EQ(Profile.FTP, 250) << "only section [Rider] counts";

	// A bad value names the file and the key and changes nothing; so does a missing file.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("[Rider]\nWeightKg=70\nMaxHR=fast\n"), *Dir.Path("bad.ini")));
	// The good WeightKg stands before the bad MaxHR, so a reader that applied values as it went
	// would leave 70000 g here instead of 58000.
	EXPECT_FALSE(ReadRiderProfile(Dir.Path("bad.ini"), Profile, Error));
	EXPECT_TRUE(Error.Contains(TEXT("bad.ini: [Rider] MaxHR"))) << Error.ToUTF8();
	EXPECT_EQ(Profile.WeightGrams, 58000);
	EXPECT_FALSE(ReadRiderProfile(Dir.Path("missing.ini"), Profile, Error));
	EXPECT_EQ(Profile.Gender, CPP_Gender::Female);
}
