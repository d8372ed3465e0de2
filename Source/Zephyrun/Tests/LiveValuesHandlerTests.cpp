/*
 * Feeds the live values handler one second at a time and compares its running results with values
 * worked out another way: closed formulas, sums recomputed from the recorded series and
 * brute-force scans. Make creates a handler with a profile and records it in Made for TearDown to
 * release. Ride and Run push a whole second through UpdateLiveValues, while other tests call a
 * single update method to isolate one step. Random series use fixed seeds, so a failure can be
 * repeated. The last test makes its calls by name through reflection.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "CPP_FL_Formulas.h"
#include "CPP_LiveValuesHandler.h"
#include "Math/RandomStream.h"
#include "Misc/Clock.h"
#include "UObject/Class.h"
#include "UObject/Reflection.h"
#include "UObject/UObjectIterator.h"

using H = UCPP_LiveValuesHandler;
using LD = long double;

namespace
{
	constexpr CPP_ZR_TrainingPosition Seated = CPP_ZR_TrainingPosition::Seated;
	constexpr CPP_ZR_TrainingPosition Standing = CPP_ZR_TrainingPosition::Standing;

	class LiveValuesTest : public ::testing::Test
	{
	protected:
		void TearDown() override
		{
			for (UObject* Object : Made)
			{
				Object->MarkAsGarbage();
			}
			CollectGarbage();
		}

		// The birth date is fixed but the age depends on the clock, so a test that needs an exact
		// age installs a test clock and calls Initialize again.
		H* Make(int32 WeightInGrams = 75000, bool bOpenGoal = false, CPP_Gender Gender = CPP_Gender::Male)
		{
			H* Handler = NewObject<H>();
			Handler->Initialize(Gender, FDateTime(1985, 6, 1), WeightInGrams, bOpenGoal);
			Made.Add(Handler);
			return Handler;
		}

		// Power comes first here, while UpdateLiveValues takes cadence, heart rate and then power.
		// A Power and HR of 0 mean that neither was measured, which sends the handler down its
		// fallback paths.
		static void Ride(H* Handler, int32 Power, int32 HR = 0, int32 Cadence = 90, int32 FTP = 250, int32 HRmax = 190, int32 Zone = 1,
			CPP_ZR_TrainingPosition Position = Seated)
		{
			Handler->UpdateLiveValues(Cadence, HR, Power, 0.f, 0.f, 0.f, Position, FTP, HRmax, 0.f, Zone, ActivityType::Cycling);
		}

		// Cadence and power are passed as 0, so the running power has to come from speed, weight
		// and slope. The threshold is given by rFTP, and the cycling FTP stays 0.
		static void Run(H* Handler, float SpeedKmh, int32 HR = 0, float Inclination = 0.f, float rFTP = 4.5f, int32 HRmax = 190)
		{
			Handler->UpdateLiveValues(0, HR, 0, SpeedKmh, 0.f, Inclination, Seated, 0, HRmax, rFTP, 0, ActivityType::Running);
		}

		TArray<UObject*> Made;
	};

	// Published definition: the 30-second rolling average, its fourth powers averaged
	// over every window, the fourth root of that mean.
	LD ReferenceNP(const TArray<int32>& Power)
	{
		LD Total = 0.L;
		// The first full window ends at index 29, so N samples hold N - 29 windows: 31 samples
		// give two. Power needs at least 30 entries, or the final division has no windows to
		// average over.
		for (int32 End = 29; End < Power.Num(); ++End)
		{
			LD Window = 0.L;
			for (int32 i = End - 29; i <= End; ++i)
			{
				Window += Power[i];
			}
			Total += std::pow(Window / 30.L, 4.L);
		}
		return std::pow(Total / (Power.Num() - 29), 0.25L);
	}

	void ExpectRelative(LD Actual, LD Expected, LD Tolerance)
	{
		// The tolerance is a share of the expected value: 1e-4 around 200 allows 0.02 either way.
		// The tiny constant keeps the band open when the expected value is 0.
		EXPECT_NEAR(static_cast<double>(Actual), static_cast<double>(Expected), static_cast<double>(std::fabs(Expected) * Tolerance + 1e-9L));
	}
}

// Pins the reflected interface, since content binds to functions and parameters by name. Renaming,
// adding or removing a reflected function or parameter of the handler has to be matched in the
// tables below.
TEST_F(LiveValuesTest, EveryFunctionIsReflectedFinalNativeAndPublic)
{
	struct FCase
	{
		const char* Name;
		const char* Params;
		bool bPure;
	};
	// Params lists the names in declaration order with single spaces, output parameters and the
	// return value included.
	const FCase Cases[] = {
		{"Initialize", "Gender BirthDate WeightInGrams InIsOpenGoal", false},
		{"Reset", "", false},
		{"UpdateHR", "HRRaw", false},
		{"UpdateRPM", "CadenceTimeSmoothed", false},
		{"UpdateWatt", "Watt", false},
		{"UpdateVelocity_Cycling", "PowerTimeSmoothed CadenceTimeSmoothed Intensity Position Steepness", false},
		{"UpdateElevationGainLoss", "SpeedKmh Inclination", false},
		{"UpdateLiveValues",
			"CadenceTimeSmoothed HRRaw PowerTimeSmoothed SpeedKmh Pace Inclination CyclingTrainingPosition FTP HRmax rFTP Zone ActivityType",
			false},
		{"UpdateKcal_Cycling", "PowerTimeSmoothed HRRaw", false},
		{"UpdateKcal_Running", "Watt HRRaw", false},
		{"UpdateNP", "", false},
		{"UpdateIF_Cycling", "FTP", false},
		{"UpdateTSS_Cycling", "FTP", false},
		{"UpdateBestAverageWatts", "", false},
		{"UpdateBestTimes", "", false},
		{"UpdateNormalizedGradedPace", "", false},
		{"AverageWattInTimeframe", "TimeframeInSeconds Ok ReturnValue", false},
		{"TimeForLastDistance", "DistanceMeters Ok ReturnValue", false},
		{"UpdateValuesForTeam", "TeamMemberLiveValueHandlers", false},
		{"SetValuesToCurrentTeamAverage", "TeamLiveValueHandler SecondsSinceGameStarted", false},
		{"GetNumberofCompliantTeamMembers", "TeamMemberLiveValueHandlers IsTeamMemberCompliant ReturnValue", false},
		{"UpdateLiveCompetitionValues", "Rank TargetValue SecondaryTargetValue Points CurrentLap", false},
	};
	const char* Getters[] = {"GetCurrentHR", "GetMaxHR", "GetAverageHR", "GetCurrentRPM", "GetMaxRPM", "GetAverageRPM", "GetCurrentWatt",
		"GetMaxWatt", "GetAverageWatt", "GetWattPerKilo", "GetAverageWattPerKilo", "GetCurrentVelocityKmh", "GetMaxVelocityKmh",
		"GetAverageVelocityKmh", "GetTotalDistanceKm", "GetCurrentInclination", "GetCurrentElevationChange", "GetTotalElevationGainMeters",
		"GetTotalElevationLossMeters", "GetHRValues", "GetWattValues", "GetVelocityKmhValues", "GetInclinationValues",
		"GetElevationChangeValues", "GetCurrentKcal", "GetAverageKcal", "GetTotalKcal", "GetNP", "GetIF", "GetTSS", "GetBestAverage5SecWatt",
		"GetBestAverage1MinWatt", "GetBestAverage5MinWatt", "GetBestAverage20MinWatt", "GetBestAverage60MinWatt", "GetBest400mTimeSeconds",
		"GetBest1000mTimeSeconds", "GetBest5000mTimeSeconds", "GetBest10000mTimeSeconds", "GetRank", "GetCurrentLap", "GetTargetValue",
		"GetSecondaryTargetValue", "GetTargetPoints", "GetBestLapTime", "GetLast10TargetValues", "GetLast10PointValues", "GetIsFinished"};

	TArray<FCase> All(Cases, static_cast<int32>(UE_ARRAY_COUNT(Cases)));
	for (const char* Getter : Getters)
	{
		// The getters share one shape: no inputs, one return value, and both pure and const.
		All.Add({Getter, "ReturnValue", true});
	}
	UClass* Class = H::StaticClass();
	EXPECT_EQ(Class->GetName(), TEXT("CPP_LiveValuesHandler"));
	EXPECT_EQ(Class->GetSuperClass(), UObject::StaticClass());
	int32 Reflected = 0;
	// Functions inherited from UObject are left out of the count, so the total can be compared
	// with the tables. A new function missing from them fails here even though the loop below
	// would not notice it.
	for (TFieldIterator<UFunction> It(Class, EIncludeSuperFlag::ExcludeSuper); It; ++It)
	{
		++Reflected;
	}
	EXPECT_EQ(Reflected, All.Num()) << "only the functions listed here";
	for (const FCase& Case : All)
	{
		SCOPED_TRACE(Case.Name);
		UFunction* Function = Class->FindFunctionByName(FName(Case.Name));
		ASSERT_NE(Function, nullptr);
		EXPECT_TRUE(Function->HasAllFunctionFlags(FUNC_Final | FUNC_Native | FUNC_Public | FUNC_BlueprintCallable));
		EXPECT_FALSE(Function->HasAnyFunctionFlags(FUNC_Static));
		EXPECT_EQ(Function->HasAnyFunctionFlags(FUNC_BlueprintPure), Case.bPure);
		EXPECT_EQ(Function->HasAnyFunctionFlags(FUNC_Const), Case.bPure);
		FString Names;
		for (FProperty* Param : Function->GetParameters())
		{
			Names += (Names.IsEmpty() ? TEXT("") : TEXT(" ")) + Param->GetName();
		}
		EXPECT_EQ(Names, FString(Case.Params));
	}
}

TEST_F(LiveValuesTest, ProfileFromInitializeAndTheClock)
{
	FScopedTestClock Clock(FDateTime(2025, 1, 1, 0, 30), FTimespan::FromHours(2.0));
	H* Handler = Make();
	// Calendar years only: born on New Year's Eve, one year old the next morning.
	Handler->Initialize(CPP_Gender::Female, FDateTime(2024, 12, 31), 74999, true);
	EXPECT_EQ(Handler->GetAgeYears(), 1);
	// Weight is cut down to whole kilograms: 74999 g becomes 74, and 1999 g below becomes 1.
	EXPECT_EQ(Handler->GetWeightKg(), 74);
	EXPECT_EQ(Handler->GetGender(), CPP_Gender::Female);
	EXPECT_TRUE(Handler->GetIsOpenGoal());
	// A second Initialize replaces the whole profile: gender, age, weight and open goal. The age
	// is 2025 - 1990 = 35.
	Handler->Initialize(CPP_Gender::Male, FDateTime(1990, 1, 1), 1999, false);
	EXPECT_EQ(Handler->GetAgeYears(), 35);
	EXPECT_EQ(Handler->GetWeightKg(), 1);
	EXPECT_FALSE(Handler->GetIsOpenGoal());
}

TEST_F(LiveValuesTest, HeartRateAndCadenceRejectNonPositiveSamplesAndKeepARunningMean)
{
	H* Handler = Make();
	Handler->UpdateHR(150);
	// Rejected samples leave no trace: the current value stays 150, the series keeps one entry and
	// the mean is not pulled down.
	Handler->UpdateHR(0);
	Handler->UpdateHR(-3);
	EXPECT_EQ(Handler->GetCurrentHR(), 150);
	EXPECT_EQ(Handler->GetHRValues().Num(), 1);
	EXPECT_EQ(Handler->GetAverageHR(), 150.f);
	Handler->Reset();
	Handler->UpdateHR(100);
	Handler->UpdateHR(151);
	// (100 + 151) / 2 keeps its half, so the mean is not cut to a whole number.
	EXPECT_EQ(Handler->GetAverageHR(), 125.5f);
	EXPECT_EQ(Handler->GetMaxHR(), 151);

	// Long series against a mean computed in long double.
	Handler->Reset();
	FRandomStream Stream(7);
	LD Sum = 0.L, RpmSum = 0.L;
	int32 Max = 0, Accepted = 0, RpmAccepted = 0;
	for (int32 i = 0; i < 5000; ++i)
	{
		// The range reaches below zero so that rejected samples are scattered through the series.
		// The reference therefore divides by its own count of accepted values, not by 5000.
		const int32 HR = Stream.RandRange(-20, 200);
		const int32 Rpm = Stream.RandRange(-10, 120);
		Handler->UpdateHR(HR);
		Handler->UpdateRPM(Rpm);
		if (HR > 0)
		{
			Sum += HR;
			Max = FMath::Max(Max, HR);
			++Accepted;
		}
		if (Rpm > 0)
		{
			RpmSum += Rpm;
			++RpmAccepted;
		}
	}
	EXPECT_EQ(Handler->GetHRValues().Num(), Accepted);
	EXPECT_EQ(Handler->GetMaxHR(), Max);
	ExpectRelative(Handler->GetAverageHR(), Sum / Accepted, 1e-4L);
	ExpectRelative(Handler->GetAverageRPM(), RpmSum / RpmAccepted, 1e-4L);
}

TEST_F(LiveValuesTest, PowerSamplesIncludeZeroAndNegativeAndDivideByTheWeight)
{
	H* Handler = Make(80000);
	Handler->UpdateWatt(300);
	// Unlike heart rate, a power of 0 is a real sample, because a rider may coast. It halves the
	// mean here, and -30 then brings it to 270 / 3 = 90.
	Handler->UpdateWatt(0);
	EXPECT_EQ(Handler->GetWattValues().Num(), 2);
	EXPECT_EQ(Handler->GetCurrentWatt(), 0);
	EXPECT_EQ(Handler->GetAverageWatt(), 150.f);
	EXPECT_EQ(Handler->GetMaxWatt(), 300);
	Handler->UpdateWatt(-30);
	EXPECT_EQ(Handler->GetAverageWatt(), 90.f);
	EXPECT_FLOAT_EQ(Handler->GetWattPerKilo(), -30.f / 80.f);
	EXPECT_FLOAT_EQ(Handler->GetAverageWattPerKilo(), 90.f / 80.f);

	// Under a kilogram there is nothing to divide by: 0, not infinite or undefined.
	for (int32 Grams : {999, 0, -500})
	{
		H* Light = Make(Grams);
		// The zero sample comes first on purpose: 0 / 0 would give NaN, while the 200 after it
		// would give infinity.
		Light->UpdateWatt(0);
		Light->UpdateWatt(200);
		EXPECT_EQ(Light->GetWattPerKilo(), 0.f) << Grams;
		EXPECT_EQ(Light->GetAverageWattPerKilo(), 0.f) << Grams;
	}
}

TEST_F(LiveValuesTest, CyclingSpeedFromTheGearTableAndFromPower)
{
	struct FCase
	{
		int32 Intensity;
		CPP_ZR_TrainingPosition Position;
		LD CogTeeth;
		LD ChainringTeeth;
	};
	// Intensities -3, 0 and 9 get the same 28-tooth cog as intensity 1. Seated selects the
	// 53-tooth chainring and standing the 42; a position that is neither gives 0 teeth and so a
	// speed of 0.
	const FCase Cases[] = {
		{-3, Seated, 28, 53},
		{0, Seated, 28, 53},
		{1, Standing, 28, 42},
		{2, Seated, 24, 53},
		{3, Seated, 21, 53},
		{4, Seated, 18, 53},
		{4, Standing, 18, 42},
		{5, Seated, 15, 53},
		{6, Seated, 13, 53},
		{7, Standing, 12, 42},
		{9, Seated, 28, 53},
		{4, static_cast<CPP_ZR_TrainingPosition>(2), 18, 0},
	};
	for (const FCase& Case : Cases)
	{
		H* Handler = Make();
		// With a power of 0 the speed comes from cadence and gear. The reference below gives
		// metres per minute, and x 60 / 1000 turns that into km/h.
		Handler->UpdateVelocity_Cycling(0, 90, Case.Intensity, Case.Position, 0.f);
		// A 2.098584 m wheel: per crank turn it rolls chainring / cog turns.
		const LD Expected = 2.098584L / Case.CogTeeth * Case.ChainringTeeth * 90.L * 60.L / 1000.L;
		ExpectRelative(Handler->GetCurrentVelocityKmh(), Expected, 2e-6L);
	}
	// Intensity 4, seated: 53 x 0.116588 x 90 x 0.06.
	H* Geared = Make();
	Geared->UpdateVelocity_Cycling(0, 90, 4, Seated, 0.f);
	EXPECT_NEAR(Geared->GetCurrentVelocityKmh(), 33.37f, 0.01f);

	// Open goal: one fixed gear whatever the intensity and position.
	H* Open = Make(75000, true);
	// Intensity 7 standing would give about 39.7 km/h from the gear table, so this result shows
	// that both arguments are ignored. The fixed gear matches intensity 4 seated.
	Open->UpdateVelocity_Cycling(0, 90, 7, Standing, 3.f);
	EXPECT_FLOAT_EQ(Open->GetCurrentVelocityKmh(), 33.367485f);

	// From power: the speed at which the physics needs that power.
	for (float Steepness : {-4.f, 0.f, 6.f})
	{
		H* Powered = Make();
		Powered->UpdateVelocity_Cycling(200, 0, 1, Seated, Steepness);
		// The check runs backwards: the speed goes into the force balance, and the power it needs
		// must come out as 200 W. On the flat about 9.30 m/s meets roughly 4.06 N of rolling and
		// 17.0 N of air resistance, which is 196 W, or 200 W after dividing by 0.98.
		const LD V = Powered->GetCurrentVelocityKmh() / 3.6L;
		const LD Theta = std::atan(Steepness / 100.L);
		const LD W = (75.L + 7.711L) * 9.8067L;
		const LD Needed = (W * std::sin(Theta) + W * std::cos(Theta) * 0.005L + 0.509L * 0.38619313L * V * V) * V / 0.98L;
		EXPECT_NEAR(static_cast<double>(Needed), 200.0, 0.01) << Steepness;
	}
	H* Flat = Make();
	Flat->UpdateVelocity_Cycling(200, 0, 1, Seated, 0.f);
	EXPECT_NEAR(Flat->GetCurrentVelocityKmh(), 33.49f, 0.01f);
	H* Down = Make();
	Down->UpdateVelocity_Cycling(200, 0, 1, Seated, -4.f);
	EXPECT_GT(Down->GetCurrentVelocityKmh(), Flat->GetCurrentVelocityKmh());
	// Every call is a sample, zero speeds included.
	Flat->UpdateVelocity_Cycling(0, 0, 1, Seated, 0.f);
	EXPECT_EQ(Flat->GetVelocityKmhValues().Num(), 2);
	EXPECT_EQ(Flat->GetCurrentVelocityKmh(), 0.f);
	// The samples are one speed and one zero, so the mean is half the maximum only if the zero was
	// counted.
	EXPECT_FLOAT_EQ(Flat->GetAverageVelocityKmh(), Flat->GetMaxVelocityKmh() / 2.f);
	// This method records speed alone. Distance grows when a whole second goes through
	// UpdateLiveValues.
	EXPECT_EQ(Flat->GetTotalDistanceKm(), 0.f);
}

TEST_F(LiveValuesTest, ElevationGainAndLoss)
{
	H* Handler = Make();
	// 36 km/h is 10 m in one second, and 5 percent of that is a climb of 0.5 m.
	Handler->UpdateElevationGainLoss(36.f, 5.f);
	EXPECT_FLOAT_EQ(Handler->GetCurrentElevationChange(), 0.5f);
	Handler->UpdateElevationGainLoss(36.f, -5.f);
	Handler->UpdateElevationGainLoss(36.f, 0.f);
	EXPECT_FLOAT_EQ(Handler->GetTotalElevationGainMeters(), 0.5f);
	// Losses add up as a negative total, and a level second changes neither the gain nor the loss.
	EXPECT_FLOAT_EQ(Handler->GetTotalElevationLossMeters(), -0.5f);
	EXPECT_EQ(Handler->GetCurrentElevationChange(), 0.f);
	EXPECT_EQ(Handler->GetCurrentInclination(), 0.f);
	EXPECT_EQ(Handler->GetInclinationValues(), (TArray<float>{5.f, -5.f, 0.f}));
	EXPECT_EQ(Handler->GetElevationChangeValues().Num(), 3);
}

TEST_F(LiveValuesTest, CyclingSecondWithoutPowerOrHeartRate)
{
	H* Handler = Make();
	Ride(Handler, 0, 0, 90, 250, 190, 4);
	// With neither power nor heart rate no power sample is recorded, so such seconds do not lower
	// the average power. Speed still comes from cadence, with the zone as the intensity.
	EXPECT_TRUE(Handler->GetWattValues().IsEmpty());
	EXPECT_NEAR(Handler->GetCurrentVelocityKmh(), 33.37f, 0.01f);
	EXPECT_FLOAT_EQ(Handler->GetTotalDistanceKm(), Handler->GetCurrentVelocityKmh() / 3600.f);
	EXPECT_FLOAT_EQ(Handler->GetCurrentKcal(), 750.f / 3600.f);
	// The average is a rate per hour: one second at 750 / 3600 kcal reads as 750.
	EXPECT_FLOAT_EQ(Handler->GetAverageKcal(), 750.f);
	EXPECT_EQ(Handler->GetCurrentRPM(), 90);

	// Power from heart rate: 152 of 190 is 0.8, (0.8 - 0.25) x 1.667 of FTP 200, rounded down.
	Ride(Handler, 0, 152, 90, 200, 190);
	EXPECT_EQ(Handler->GetCurrentWatt(), 183);
	// The estimated 183 W counts like measured power, at one thousandth of a kilocalorie for each
	// watt in a second.
	EXPECT_FLOAT_EQ(Handler->GetCurrentKcal(), 0.183f);
	EXPECT_EQ(Handler->GetWattValues().Num(), 1);
	EXPECT_EQ(Handler->GetCurrentHR(), 152);

	// Standing takes the zone as the slope: the same power is slower uphill.
	H* Climber = Make();
	Ride(Climber, 250, 0, 80, 250, 190, 6, Standing);
	H* Flat = Make();
	Ride(Flat, 250, 0, 80, 250, 190, 6, Seated);
	EXPECT_LT(Climber->GetCurrentVelocityKmh(), Flat->GetCurrentVelocityKmh());
}

TEST_F(LiveValuesTest, EnergyNeverFalls)
{
	struct FCase
	{
		CPP_Gender Gender;
		int32 Power;
		int32 HR;
		float ExpectedKcal;
	};
	// Heart rate 40 is below a quarter of 190: no estimated power, and the heart-rate
	// equations would give a negative energy.
	const FCase Cases[] = {
		{CPP_Gender::Male, 300, 150, 0.3f},
		{CPP_Gender::Male, 0, 0, 750.f / 3600.f},
		{CPP_Gender::Female, 0, 0, 700.f / 3600.f},
		{CPP_Gender::Nonbinary, -50, 0, 700.f / 3600.f},
		{CPP_Gender::Male, 0, 40, 0.f},
		{CPP_Gender::Female, 0, 40, 0.f},
	};
	for (const FCase& Case : Cases)
	{
		H* Handler = Make(75000, false, Case.Gender);
		// A first second at 100 W makes the total positive, so that a later fall would be visible.
		Ride(Handler, 100);
		const float Before = Handler->GetTotalKcal();
		Ride(Handler, Case.Power, Case.HR);
		EXPECT_FLOAT_EQ(Handler->GetCurrentKcal(), Case.ExpectedKcal) << Case.Power << " W " << Case.HR << " bpm";
		EXPECT_GE(Handler->GetTotalKcal(), Before);
		Handler->UpdateKcal_Running(-10, Case.HR);
		Handler->UpdateKcal_Cycling(Case.Power, Case.HR);
		EXPECT_GE(Handler->GetCurrentKcal(), 0.f);
		EXPECT_GE(Handler->GetTotalKcal(), Before);
	}
	// The running form takes its own power, whatever the last sample was.
	H* Runner = Make();
	Runner->UpdateWatt(120);
	Runner->UpdateKcal_Running(300, 0);
	EXPECT_FLOAT_EQ(Runner->GetCurrentKcal(), 0.3f);
	// A heart rate with the energy equations: Keytel et al. for a man of 75 kg, 40 years.
	FScopedTestClock Clock(FDateTime(2025, 6, 1));
	H* Male = Make();
	// The clock has to be in place before Initialize, which makes the age 40. The reference below
	// then comes to about 62.5 kJ a minute, or 0.249 kcal for one second.
	Male->Initialize(CPP_Gender::Male, FDateTime(1985, 1, 1), 75000, false);
	Male->UpdateKcal_Cycling(0, 150);
	const LD Reference = (-55.0969L + 0.6309L * 150 + 0.1988L * 75 + 0.2017L * 40) / 4.184L / 60.L;
	ExpectRelative(Male->GetCurrentKcal(), Reference, 1e-4L);
}

TEST_F(LiveValuesTest, NormalizedPowerIFAndTSS)
{
	// The 29th sample leaves NP at 0, the 30th sets it, the 31st adds a second window.
	H* Handler = Make();
	for (int32 i = 0; i < 29; ++i)
	{
		Ride(Handler, 200, 0, 90, 250);
	}
	EXPECT_EQ(Handler->GetNP(), 0.f);
	EXPECT_EQ(Handler->GetIF(), 0.f);
	Ride(Handler, 200, 0, 90, 250);
	EXPECT_FLOAT_EQ(Handler->GetNP(), 200.f);
	// The newest window holds 29 x 200 + 260 = 6060, a mean of 202. The fourth root of the mean of
	// 200^4 and 202^4 is about 201.0075, slightly above the plain mean of 201.
	Ride(Handler, 260, 0, 90, 250);
	EXPECT_FLOAT_EQ(Handler->GetNP(), 201.007477f);
	EXPECT_FLOAT_EQ(Handler->GetIF(), Handler->GetNP() / 250.f);

	// One hour at FTP: IF 1 and TSS 100; a constant power is its own NP (to the few
	// millionths that an hour of float running means drifts by).
	H* Hour = Make();
	for (int32 i = 0; i < 3600; ++i)
	{
		Ride(Hour, 250, 0, 90, 250);
	}
	EXPECT_NEAR(Hour->GetNP(), 250.f, 250e-5f);
	EXPECT_NEAR(Hour->GetIF(), 1.f, 1e-5f);
	EXPECT_NEAR(Hour->GetTSS(), 100.f, 1e-3f);

	// Random rides against the library on the same series and the published
	// definition (seconds x NP x IF / (FTP x 3600) x 100).
	for (int32 Seed : {1, 2, 3})
	{
		FRandomStream Stream(Seed);
		H* Rider = Make();
		const int32 Seconds = Stream.RandRange(31, 2500);
		const int32 FTP = Stream.RandRange(150, 350);
		for (int32 i = 0; i < Seconds; ++i)
		{
			// Power starts at 1 because a second with 0 W and no heart rate records no sample, and
			// the series would then be shorter than Seconds.
			Ride(Rider, Stream.RandRange(1, 900), 0, 90, FTP);
		}
		SCOPED_TRACE(Seed);
		const TArray<int32> Power = Rider->GetWattValues();
		ASSERT_EQ(Power.Num(), Seconds);
		const LD NP = ReferenceNP(Power);
		ExpectRelative(Rider->GetNP(), NP, 1e-4L);
		// The handler builds NP one sample at a time while the library takes the finished series;
		// both have to arrive at the same value.
		ExpectRelative(Rider->GetNP(), UCPP_FL_Formulas::NormalizedPower(Power), 1e-5L);
		ExpectRelative(Rider->GetIF(), NP / FTP, 1e-4L);
		ExpectRelative(Rider->GetTSS(), Seconds * NP * (NP / FTP) / (FTP * 3600.L) * 100.L, 1e-4L);
	}
}

TEST_F(LiveValuesTest, NoThresholdGivesNoIntensityOrStress)
{
	H* Cyclist = Make();
	for (int32 i = 0; i < 40; ++i)
	{
		Ride(Cyclist, 200, 0, 90, i % 2 == 0 ? 0 : -100);
	}
	// NP needs no threshold, so it still builds up. This shows that the zeros below come from the
	// missing threshold and not from missing power.
	EXPECT_GT(Cyclist->GetNP(), 0.f);
	EXPECT_EQ(Cyclist->GetIF(), 0.f);
	EXPECT_EQ(Cyclist->GetTSS(), 0.f);
	Cyclist->UpdateIF_Cycling(0);
	Cyclist->UpdateTSS_Cycling(0);
	EXPECT_EQ(Cyclist->GetIF(), 0.f);
	EXPECT_EQ(Cyclist->GetTSS(), 0.f);

	// Running: no threshold pace, or no weight, gives a threshold power of 0.
	for (int32 Grams : {70000, 500})
	{
		H* Runner = Make(Grams);
		for (int32 i = 0; i < 40; ++i)
		{
			// Each runner lacks one thing: the 70 kg runner has no threshold pace, and the 500 g
			// runner has a pace but no whole kilogram. Forty seconds exceed the 30-sample window,
			// so a zero is not due to a short series.
			Run(Runner, 12.f, 0, 1.f, Grams == 500 ? 4.5f : 0.f);
		}
		EXPECT_EQ(Runner->GetIF(), 0.f) << Grams;
		EXPECT_EQ(Runner->GetTSS(), 0.f) << Grams;
	}
}

TEST_F(LiveValuesTest, RunningSecond)
{
	H* Runner = Make(70000);
	Run(Runner, 36.f);
	// 36 km/h is 10 m a second, so each call adds 0.01 km.
	EXPECT_FLOAT_EQ(Runner->GetTotalDistanceKm(), 0.01f);
	EXPECT_FLOAT_EQ(Runner->GetCurrentElevationChange(), 0.f);
	// Power from the running cost model at 10 m/s, 70 kg, flat, truncated.
	EXPECT_EQ(Runner->GetCurrentWatt(), FMath::TruncToInt32(UCPP_FL_Formulas::PowerFromRunningSpeed(10.f, 70.f, 0.f)));
	EXPECT_FLOAT_EQ(Runner->GetCurrentKcal(), Runner->GetCurrentWatt() * 0.001f);
	EXPECT_EQ(Runner->GetCurrentRPM(), 0);

	// 400 m at a steady 36 km/h: the lookup finds 40 s once 40 samples exist, the best
	// time is set once the float distance has reached 0.4 km, at the 41st second.
	for (int32 Second = 2; Second <= 41; ++Second)
	{
		Run(Runner, 36.f);
		bool bOk = false;
		const int32 Time = Runner->TimeForLastDistance(400.f, bOk);
		// The lookup adds up the recorded speeds, while the best time waits for the accumulated
		// distance. That is why the two may become available one second apart.
		EXPECT_EQ(bOk, Second >= 40) << Second;
		EXPECT_EQ(Time, Second >= 40 ? 40 : 0) << Second;
		EXPECT_EQ(Runner->GetBest400mTimeSeconds(), Second == 41 ? 40 : 0) << Second;
	}
	// The flag starts as true, so reading false afterwards proves that the call wrote it.
	bool bOk = true;
	EXPECT_EQ(Runner->TimeForLastDistance(0.f, bOk), 0);
	EXPECT_FALSE(bOk);

	// No speed: a heart rate too low for a pace estimate records only the heart rate.
	H* Standing = Make();
	Run(Standing, 0.f, 40);
	EXPECT_EQ(Standing->GetCurrentHR(), 40);
	EXPECT_TRUE(Standing->GetVelocityKmhValues().IsEmpty());
	EXPECT_EQ(Standing->GetTotalKcal(), 0.f);
	// A heart rate that gives a pace: the speed is estimated from it.
	Run(Standing, 0.f, 170, 0.f, 5.f, 200);
	// 12 km/h is 5 minutes per kilometre, the same as the threshold pace passed in.
	EXPECT_FLOAT_EQ(Standing->GetCurrentVelocityKmh(), 12.f);
	// Rowing changes nothing, not even the heart rate.
	Standing->UpdateLiveValues(80, 150, 300, 10.f, 0.f, 0.f, Seated, 250, 190, 4.5f, 3, ActivityType::Rowing);
	EXPECT_EQ(Standing->GetCurrentHR(), 170);
	// The two entries are 40 and 170 from the running seconds; the 150 of the rowing call is not
	// among them.
	EXPECT_EQ(Standing->GetHRValues().Num(), 2);
}

TEST_F(LiveValuesTest, AFailedTimeLookupKeepsTheBestTime)
{
	H* Runner = Make(70000, true);
	for (int32 i = 0; i < 41; ++i)
	{
		Run(Runner, 36.f);
	}
	ASSERT_EQ(Runner->GetBest400mTimeSeconds(), 40);
	// A backwards sample (open goal, negative cadence) leaves the series short of the
	// distance already counted: the lookup fails and the best time stays.
	Runner->UpdateVelocity_Cycling(0, -100, 1, Seated, 0.f);
	bool bOk = true;
	EXPECT_EQ(Runner->TimeForLastDistance(400.f, bOk), 0);
	ASSERT_FALSE(bOk);
	// The counted distance still allows an update, so the lookup is tried and fails. Its 0 must
	// not be taken for a record time.
	Runner->UpdateBestTimes();
	EXPECT_EQ(Runner->GetBest400mTimeSeconds(), 40);
}

TEST_F(LiveValuesTest, AverageInATimeFrame)
{
	H* Handler = Make();
	for (int32 Watt : {100, 200, 300, 400, 500, 600, 700, 800, 900})
	{
		Handler->UpdateWatt(Watt);
	}
	struct FCase
	{
		int32 Frame;
		bool bOk;
		float Average;
	};
	// Nine samples sum to 4500, so a frame of 9 gives 500, and a frame of 2 gives (800 + 900) / 2
	// = 850. A frame of 10 is longer than the series and fails. The smallest int32 is listed
	// because subtracting it from the sample count would overflow.
	const FCase Cases[] = {{10, false, 0.f}, {9, true, 500.f}, {2, true, 850.f}, {1, true, 900.f}, {0, false, 0.f}, {-3, false, 0.f},
		{std::numeric_limits<int32>::min(), false, 0.f}};
	for (const FCase& Case : Cases)
	{
		// The flag starts as the opposite of what is expected, so a call that forgets to set it
		// fails.
		bool bOk = !Case.bOk;
		EXPECT_EQ(Handler->AverageWattInTimeframe(Case.Frame, bOk), Case.Average) << Case.Frame;
		EXPECT_EQ(bOk, Case.bOk) << Case.Frame;
	}
	H* Empty = Make();
	bool bOk = true;
	EXPECT_EQ(Empty->AverageWattInTimeframe(1, bOk), 0.f);
	EXPECT_FALSE(bOk);
}

// The running sums against the sums recomputed from the series at every call, as the
// handler's own definition does: bit for bit, over a long ride with negative samples.
TEST_F(LiveValuesTest, RunningSumsMatchRecomputedSums)
{
	FRandomStream Stream(11);
	H* Handler = Make();
	TArray<int32> Power;
	const int32 Windows[] = {5, 60, 300, 1200, 3600};
	// The reference multiplies by a rounded reciprocal instead of dividing, because the two can
	// differ in the last bit and the comparison is exact.
	const float Reciprocals[] = {1.0f / 5.0f, 1.0f / 60.0f, 1.0f / 300.0f, 1.0f / 1200.0f, 1.0f / 3600.0f};
	int32 Best[5] = {};
	float FourthPowerMean = 0.f;
	int32 NPCount = 0;
	for (int32 Second = 0; Second < 4000; ++Second)
	{
		// Every 97th second, the first included, is zero or negative; the others reach 2000 W.
		const int32 Watt = Second % 97 == 0 ? -Stream.RandRange(0, 50) : Stream.RandRange(0, 2000);
		Power.Add(Watt);
		Handler->UpdateWatt(Watt);
		Handler->UpdateNP();
		Handler->UpdateBestAverageWatts();
		if (Power.Num() >= 30)
		{
			float Sum = 0.f;
			for (int32 i = Power.Num() - 30; i < Power.Num(); ++i)
			{
				Sum += static_cast<float>(Power[i]);
			}
			// The order of operations and the switches between float and double are part of the
			// expected result. Regrouping them, or keeping the mean in double, could change the
			// last bits and break the equality checks below.
			const float A = Sum * (1.0f / 30.0f);
			const double A2 = static_cast<double>(A) * A;
			FourthPowerMean = (static_cast<float>(NPCount) * FourthPowerMean + static_cast<float>(A2 * A2)) / static_cast<float>(NPCount + 1);
			++NPCount;
		}
		for (int32 w = 0; w < 5; ++w)
		{
			if (Power.Num() >= Windows[w])
			{
				int32 Sum = 0;
				for (int32 i = Power.Num() - Windows[w]; i < Power.Num(); ++i)
				{
					Sum += Power[i];
				}
				// The best value is cut to a whole number at every step, so the next comparison
				// starts from the truncated one. It begins at 0, so a negative mean cannot become
				// the best.
				Best[w] = FMath::TruncToInt32(FMath::Max(static_cast<float>(Best[w]), static_cast<float>(Sum) * Reciprocals[w]));
			}
		}
		// Recomputing every window is slow, so most of the ride is sampled every 50 seconds. From
		// second 3591 on each one is checked, because the hour window first fills at second 3599.
		if (Second % 50 == 0 || Second > 3590)
		{
			SCOPED_TRACE(Second);
			for (int32 Frame : {1, 7, 30, 599, 3600, Power.Num()})
			{
				if (Frame > Power.Num())
				{
					continue;
				}
				int32 Sum = 0;
				for (int32 i = Power.Num() - Frame; i < Power.Num(); ++i)
				{
					Sum += Power[i];
				}
				bool bOk = false;
				EXPECT_EQ(Handler->AverageWattInTimeframe(Frame, bOk), static_cast<float>(Sum) / static_cast<float>(Frame));
			}
			// Before the 30th sample no window exists and NP has to be exactly 0.
			EXPECT_EQ(Handler->GetNP(), NPCount ? static_cast<float>(std::pow(static_cast<double>(FourthPowerMean), 0.25)) : 0.f);
			EXPECT_EQ(Handler->GetBestAverage5SecWatt(), Best[0]);
			EXPECT_EQ(Handler->GetBestAverage1MinWatt(), Best[1]);
			EXPECT_EQ(Handler->GetBestAverage5MinWatt(), Best[2]);
			EXPECT_EQ(Handler->GetBestAverage20MinWatt(), Best[3]);
			EXPECT_EQ(Handler->GetBestAverage60MinWatt(), Best[4]);
		}
	}
	// Beyond 32 bits the window sum stays exact (a 32-bit sum would overflow).
	H* Huge = Make();
	for (int32 i = 0; i < 5; ++i)
	{
		// Five of these samples add up to 10,737,418,235, far above the int32 limit of
		// 2,147,483,647.
		Huge->UpdateWatt(std::numeric_limits<int32>::max());
	}
	bool bOk = false;
	EXPECT_FLOAT_EQ(Huge->AverageWattInTimeframe(5, bOk), static_cast<float>(std::numeric_limits<int32>::max()));
}

// Best values against a scan of every window that ended at a call: random series of
// several lengths, with few distinct values so that ties occur.
TEST_F(LiveValuesTest, BestValuesAgainstABruteForceScan)
{
	for (int32 Seed : {3, 4, 5})
	{
		FRandomStream Stream(Seed);
		SCOPED_TRACE(Seed);
		H* Cyclist = Make();
		// The length varies from just under a minute to over an hour. A window longer than the
		// ride leaves both the handler's value and BestSum at 0.
		const int32 Seconds = Stream.RandRange(59, 4000);
		for (int32 i = 0; i < Seconds; ++i)
		{
			Ride(Cyclist, 100 * Stream.RandRange(1, 4));
		}
		const TArray<int32> Power = Cyclist->GetWattValues();
		const int32 Expected[5] = {Cyclist->GetBestAverage5SecWatt(), Cyclist->GetBestAverage1MinWatt(), Cyclist->GetBestAverage5MinWatt(),
			Cyclist->GetBestAverage20MinWatt(), Cyclist->GetBestAverage60MinWatt()};
		const int32 Windows[] = {5, 60, 300, 1200, 3600};
		for (int32 w = 0; w < 5; ++w)
		{
			int64 BestSum = 0;
			for (int32 End = Windows[w]; End <= Power.Num(); ++End)
			{
				int64 Sum = 0;
				for (int32 i = End - Windows[w]; i < End; ++i)
				{
					Sum += Power[i];
				}
				BestSum = std::max(BestSum, Sum);
			}
			// The truncated mean; float rounding may land one below an exact integer.
			const int64 Mean = BestSum / Windows[w];
			EXPECT_TRUE(Expected[w] == Mean || (BestSum % Windows[w] == 0 && Expected[w] == Mean - 1))
				<< Windows[w] << " s: " << Expected[w] << " vs " << Mean;
		}
	}

	// Best times: whole metres per second, so every distance sum is exact.
	for (int32 Seed : {6, 7})
	{
		FRandomStream Stream(Seed);
		SCOPED_TRACE(Seed);
		H* Runner = Make(70000);
		TArray<int32> Speeds;
		int32 Best[4] = {};
		const int32 Thresholds[] = {400, 1000, 5000, 10000};
		for (int32 Second = 0; Second < 3000; ++Second)
		{
			// The speed is at least 1 m/s, since a speed of 0 would make the handler look to the
			// heart rate for a pace.
			const int32 MetresPerSecond = Stream.RandRange(1, 6);
			Speeds.Add(MetresPerSecond);
			Run(Runner, static_cast<float>(MetresPerSecond) * 3.6f);
			for (int32 d = 0; d < 4; ++d)
			{
				// The scan waits for the handler's own float distance, so that both start looking
				// at the same second even when rounding delays the threshold.
				if (Runner->GetTotalDistanceKm() < Thresholds[d] / 1000.f)
				{
					continue;
				}
				int32 Metres = 0;
				// Walking back from the newest second, the first point where the sum reaches the
				// distance gives the shortest stretch ending now. At a steady 5 m/s, 400 m would
				// take 80 samples.
				for (int32 i = Speeds.Num() - 1; i >= 0; --i)
				{
					Metres += Speeds[i];
					if (Metres >= Thresholds[d])
					{
						const int32 Time = Speeds.Num() - i;
						// A stored 0 means that no time is set yet, so the first result is taken
						// as it is; a plain minimum would keep the 0.
						Best[d] = Best[d] == 0 ? Time : std::min(Best[d], Time);
						break;
					}
				}
			}
		}
		EXPECT_EQ(Runner->GetBest400mTimeSeconds(), Best[0]);
		EXPECT_EQ(Runner->GetBest1000mTimeSeconds(), Best[1]);
		EXPECT_EQ(Runner->GetBest5000mTimeSeconds(), Best[2]);
		EXPECT_EQ(Runner->GetBest10000mTimeSeconds(), Best[3]);
		// Makes sure that the ride covered 10 km, so the comparisons above are not merely 0
		// against 0. At a mean of 3.5 m/s, 3000 s give about 10.5 km.
		EXPECT_GT(Best[3], 0);
	}
}

TEST_F(LiveValuesTest, ResetKeepsTheProfileAndCompetitionValues)
{
	H* Handler = Make(70000);
	for (int32 i = 0; i < 100; ++i)
	{
		// Cycling and running seconds alternate, so that the values of both kinds are filled
		// before the reset.
		Ride(Handler, 200 + i, 140, 85);
		Run(Handler, 15.f, 150, 2.f);
	}
	Handler->UpdateElevationGainLoss(20.f, -3.f);
	Handler->Reset();
	EXPECT_TRUE(Handler->GetHRValues().IsEmpty());
	EXPECT_TRUE(Handler->GetWattValues().IsEmpty());
	EXPECT_TRUE(Handler->GetVelocityKmhValues().IsEmpty());
	EXPECT_TRUE(Handler->GetInclinationValues().IsEmpty());
	EXPECT_TRUE(Handler->GetElevationChangeValues().IsEmpty());
	const float Zeros[] = {Handler->GetAverageHR(), Handler->GetAverageRPM(), Handler->GetAverageWatt(), Handler->GetAverageWattPerKilo(),
		Handler->GetWattPerKilo(), Handler->GetTotalDistanceKm(), Handler->GetMaxVelocityKmh(), Handler->GetTotalKcal(),
		Handler->GetAverageKcal(), Handler->GetNP(), Handler->GetIF(), Handler->GetTSS(), Handler->GetTotalElevationGainMeters(),
		Handler->GetTotalElevationLossMeters(), Handler->GetCurrentInclination()};
	for (float Zero : Zeros)
	{
		EXPECT_EQ(Zero, 0.f);
	}
	EXPECT_EQ(Handler->GetMaxHR() + Handler->GetMaxRPM() + Handler->GetMaxWatt() + Handler->GetBestAverage5SecWatt() +
				  Handler->GetBestAverage1MinWatt() + Handler->GetBest400mTimeSeconds() + Handler->GetBest1000mTimeSeconds(),
		0);
	EXPECT_EQ(Handler->GetWeightKg(), 70);
	// After the reset the means start again from the first sample.
	Ride(Handler, 300, 120, 95);
	EXPECT_EQ(Handler->GetAverageWatt(), 300.f);
	EXPECT_EQ(Handler->GetAverageHR(), 120.f);
	// With the second above these make 30 samples, just enough for one NP window. The result is
	// 300 only if nothing from before the reset is left in the running sums.
	for (int32 i = 0; i < 29; ++i)
	{
		Ride(Handler, 300);
	}
	EXPECT_FLOAT_EQ(Handler->GetNP(), 300.f);
	EXPECT_EQ(Handler->GetBestAverage5SecWatt(), 300);
}

// Content reaches the handler by function name through reflection.
TEST_F(LiveValuesTest, CalledByNameThroughReflection)
{
	H* Handler = Make();
	for (int32 i = 0; i < 30; ++i)
	{
		// The arguments have to follow the parameter order and types of UpdateLiveValues, as they
		// are passed by position.
		ASSERT_TRUE(RaiseEvent(Handler, FName("UpdateLiveValues"), 90, 140, 220, 0.f, 0.f, 0.f, Seated, 250, 190, 4.5f, 2,
			ActivityType::Cycling));
	}
	// Thirty equal seconds fill one window, so NP equals the constant 220 W.
	EXPECT_FLOAT_EQ(RaiseEventWithResult<float>(Handler, FName("GetNP")), 220.f);
	EXPECT_EQ(RaiseEventWithResult<int32>(Handler, FName("GetMaxHR")), 140);
	bool bOk = false;
	// The flag is an output parameter: the value written inside the reflected call has to come
	// back into the local variable.
	EXPECT_FLOAT_EQ(RaiseEventWithResult<float>(Handler, FName("AverageWattInTimeframe"), 10, bOk), 220.f);
	EXPECT_TRUE(bOk);
	EXPECT_EQ(RaiseEventWithResult<TArray<int32>>(Handler, FName("GetWattValues")).Num(), 30);
}
