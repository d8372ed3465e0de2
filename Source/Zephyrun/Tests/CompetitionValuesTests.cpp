#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "CPP_LiveValuesHandler.h"
#include "Misc/Clock.h"
#include "UObject/Class.h"
#include "UObject/Reflection.h"

using H = UCPP_LiveValuesHandler;

namespace
{
	class CompetitionValuesTest : public ::testing::Test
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

		H* Make()
		{
			H* Handler = NewObject<H>();
			Handler->Initialize(CPP_Gender::Female, FDateTime(1990, 3, 1), 60000, false);
			Made.Add(Handler);
			return Handler;
		}

		H* WithWatts(std::initializer_list<int32> Watts, int32 HR = 0)
		{
			H* Handler = Make();
			for (int32 Watt : Watts)
			{
				Handler->UpdateWatt(Watt);
			}
			if (HR > 0)
			{
				Handler->UpdateHR(HR);
			}
			return Handler;
		}

		TArray<UObject*> Made;
	};
}

TEST_F(CompetitionValuesTest, TeamAveragesAreTheMembersSumOverTheirNumber)
{
	H* A = WithWatts({200, 300}, 120);
	H* B = WithWatts({101}, 131);
	H* Team = Make();
	Team->UpdateValuesForTeam({A, nullptr, B});
	EXPECT_EQ(Team->GetCurrentHR(), 125);  // 251 / 2, truncated
	EXPECT_EQ(Team->GetMaxHR(), 125);
	EXPECT_FLOAT_EQ(Team->GetAverageHR(), 125.5f);
	EXPECT_EQ(Team->GetCurrentWatt(), 200);  // 401 / 2
	EXPECT_EQ(Team->GetMaxWatt(), 200);
	EXPECT_EQ(Team->GetAverageWatt(), (250.f + 101.f) * 0.5f);
	// Series and counts are not the team's to average.
	EXPECT_TRUE(Team->GetWattValues().IsEmpty());

	// Integer averages truncate toward zero, not down.
	H* Negative = Make();
	Negative->UpdateValuesForTeam({WithWatts({-3}), WithWatts({0})});
	EXPECT_EQ(Negative->GetCurrentWatt(), -1);

	// Three members: the float reciprocal of 3, as one multiplication.
	H* Trio = Make();
	Trio->UpdateValuesForTeam({WithWatts({100}), WithWatts({101}), WithWatts({103})});
	EXPECT_EQ(Trio->GetAverageWatt(), 304.f * (1.f / 3.f));
	EXPECT_EQ(Trio->GetCurrentWatt(), 101);

	// No member, or only none: nothing changes.
	Team->UpdateValuesForTeam({});
	Team->UpdateValuesForTeam({nullptr, nullptr});
	EXPECT_EQ(Team->GetCurrentHR(), 125);
	EXPECT_FLOAT_EQ(Team->GetAverageHR(), 125.5f);
}

TEST_F(CompetitionValuesTest, CompliantMembersAreCountedByTheContentPredicateInOrder)
{
	UClass* Rule = UClass::CreateRuntimeClass(FName("HeartRateRule"), UObject::StaticClass());
	std::vector<H*> Asked;
	AddScriptFunction(Rule, FName("IsCompliant"), FUNC_BlueprintCallable, {"Member"},
		[&Asked](UObject*, H* Member) -> bool
		{
			Asked.push_back(Member);
			return Member->GetCurrentHR() > 125;
		});
	UObject* Judge = NewObject<UObject>(nullptr, Rule);
	Made.Add(Judge);
	FIsTeamMemberCompliant Predicate;
	Predicate.BindUFunction(Judge, FName("IsCompliant"));

	H* A = WithWatts({}, 120);
	H* B = WithWatts({}, 131);
	H* C = WithWatts({}, 140);
	H* Counter = Make();
	EXPECT_EQ(Counter->GetNumberofCompliantTeamMembers({A, nullptr, B, C}, Predicate), 2);
	EXPECT_EQ(Asked, (std::vector<H*>{A, B, C}));
	// Reached through reflection as content would.
	EXPECT_EQ(RaiseEventWithResult<int32>(Counter, FName("GetNumberofCompliantTeamMembers"), TArray<H*>{C, C}, Predicate), 2);

	Asked.clear();
	EXPECT_EQ(Counter->GetNumberofCompliantTeamMembers({}, Predicate), 0);
	EXPECT_TRUE(Asked.empty());
	EXPECT_EQ(Counter->GetNumberofCompliantTeamMembers({A, B, C}, FIsTeamMemberCompliant()), 0);
	Judge->MarkAsGarbage();
	EXPECT_EQ(Counter->GetNumberofCompliantTeamMembers({A, B, C}, Predicate), 0);
	EXPECT_TRUE(Asked.empty());
}

TEST_F(CompetitionValuesTest, LateMemberContinuesFromTheTeamAverages)
{
	// A rider at a steady 200 W for ten minutes; a late joiner seeded from the team.
	H* Rider = Make();
	for (int32 Second = 0; Second < 600; ++Second)
	{
		Rider->UpdateWatt(200);
		Rider->UpdateNP();
	}
	H* Team = Make();
	Team->UpdateValuesForTeam({Rider});
	ASSERT_NEAR(Team->GetNP(), 200.f, 0.01f);
	H* Late = Make();
	Late->SetValuesToCurrentTeamAverage(Team, 600);
	EXPECT_EQ(Late->GetWattValues().Num(), 600);
	Late->UpdateWatt(200);
	Late->UpdateNP();
	Rider->UpdateWatt(200);
	Rider->UpdateNP();
	EXPECT_NEAR(Late->GetNP(), Rider->GetNP(), 0.01f);
	bool bOk = false;
	EXPECT_FLOAT_EQ(Late->AverageWattInTimeframe(601, bOk), 200.f);
	EXPECT_TRUE(bOk);

	// A team mean of 210.5 W over 300 s: 300 samples of 210, weighed as 300 samples.
	H* Uneven = Make();
	Uneven->UpdateValuesForTeam({WithWatts({210, 211})});
	ASSERT_EQ(Uneven->GetAverageWatt(), 210.5f);
	H* Seeded = Make();
	Seeded->UpdateHR(90);
	Seeded->SetValuesToCurrentTeamAverage(Uneven, 300);
	const TArray<int32> Series = Seeded->GetWattValues();
	ASSERT_EQ(Series.Num(), 300);
	EXPECT_EQ(Series[0], 210);
	EXPECT_EQ(Series[299], 210);
	EXPECT_EQ(Seeded->AverageWattInTimeframe(300, bOk), 210.f);
	Seeded->UpdateWatt(300);
	EXPECT_EQ(Seeded->GetAverageWatt(), (300.f * 210.5f + 300.f) / 301.f);
	// The current values are the member's own.
	EXPECT_EQ(Seeded->GetCurrentHR(), 90);

	// Counts clamp: no negative weight (a division by zero at -1), no unbounded series.
	struct FCase
	{
		int32 Seconds;
		int32 Samples;
	};
	for (const FCase& Case : {FCase{0, 0}, FCase{-1, 0}, FCase{std::numeric_limits<int32>::min(), 0},
			 FCase{std::numeric_limits<int32>::max(), H::MaxSeededSeconds}})
	{
		H* Joiner = Make();
		Joiner->SetValuesToCurrentTeamAverage(Uneven, Case.Seconds);
		EXPECT_EQ(Joiner->GetWattValues().Num(), Case.Samples) << Case.Seconds;
		EXPECT_EQ(Joiner->GetAverageWatt(), 210.5f);
		if (Case.Samples == 0)
		{
			Joiner->UpdateWatt(300);
			EXPECT_EQ(Joiner->GetAverageWatt(), 300.f) << Case.Seconds;
		}
	}
	H* Untouched = WithWatts({150});
	Untouched->SetValuesToCurrentTeamAverage(nullptr, 300);
	EXPECT_EQ(Untouched->GetWattValues().Num(), 1);
	EXPECT_EQ(Untouched->GetAverageWatt(), 150.f);
}

TEST_F(CompetitionValuesTest, LapsAreTimedOnTheMonotonicClockAcrossOffsetChanges)
{
	FScopedTestClock Clock(FDateTime(2026, 10, 24, 23, 0, 0), FTimespan::FromHours(2));
	H* Rider = Make();
	struct FStep
	{
		double AfterSeconds;
		int32 Lap;
		float BestMs;
		int32 OffsetHours = -1;  // the local offset set before the call; -1 keeps it
	};
	const FStep Steps[] = {
		{0.0, 1, 1e8f},
		{10.0, 1, 1e8f},  // the same lap: no change
		{55.5, 2, 65500.f},  // timed from the first call with lap 1
		{70.0, 3, 65500.f},  // slower: kept
		{60.0, 4, 60000.f},  // faster
		{0.0, 0, 60000.f},  // no lap number
		{5.0, -2, 60000.f},
		{45.0, 5, 50000.f, 1},  // the local clock goes back an hour meanwhile
		{40.0, 6, 40000.f, 2},  // and forward again: the wall clock would say 3640 s
		{20.0, 2, 20000.f},  // a lap number that goes down is a new lap
	};
	for (const FStep& Step : Steps)
	{
		if (Step.OffsetHours >= 0)
		{
			Clock.SetLocalOffset(FTimespan::FromHours(Step.OffsetHours));
		}
		Clock.AdvanceSeconds(Step.AfterSeconds);
		Rider->UpdateLiveCompetitionValues(3, 1.f, 2.f, 4.f, Step.Lap);
		EXPECT_EQ(Rider->GetBestLapTime(), Step.BestMs) << Step.Lap;
	}
	EXPECT_EQ(Rider->GetCurrentLap(), 2);

	// A first lap number above 1 starts the clock and times nothing.
	H* Late = Make();
	Late->UpdateLiveCompetitionValues(1, 0.f, 0.f, 0.f, 3);
	EXPECT_EQ(Late->GetBestLapTime(), 1e8f);
	Clock.AdvanceSeconds(30.0);
	Late->UpdateLiveCompetitionValues(1, 0.f, 0.f, 0.f, 4);
	EXPECT_EQ(Late->GetBestLapTime(), 30000.f);
}

TEST_F(CompetitionValuesTest, CompetitionValuesAndTheLastTen)
{
	H* Rider = Make();
	EXPECT_FALSE(Rider->GetIsFinished());
	EXPECT_EQ(Rider->GetBestLapTime(), 1e8f);
	for (int32 Call = 1; Call <= 11; ++Call)
	{
		Rider->UpdateLiveCompetitionValues(Call, static_cast<float>(Call), -static_cast<float>(Call), 10.f * Call, 0);
	}
	TArray<float> Targets;
	TArray<float> Points;
	for (int32 Value = 2; Value <= 11; ++Value)
	{
		Targets.Add(static_cast<float>(Value));
		Points.Add(10.f * Value);
	}
	EXPECT_EQ(Rider->GetLast10TargetValues(), Targets);
	EXPECT_EQ(Rider->GetLast10PointValues(), Points);
	// Competition values outlive a new workout.
	Rider->Reset();
	EXPECT_EQ(Rider->GetRank(), 11);
	EXPECT_EQ(Rider->GetTargetValue(), 11.f);
	EXPECT_EQ(Rider->GetSecondaryTargetValue(), -11.f);
	EXPECT_EQ(RaiseEventWithResult<float>(Rider, FName("GetTargetPoints")), 110.f);
	EXPECT_EQ(Rider->GetCurrentLap(), 0);
	EXPECT_EQ(Rider->GetLast10TargetValues(), Targets);
}
