/*
 * Checks the static training formulas of UCPP_FL_Formulas: cycling physics, running pace and
 * zones, power averages, heart rate and energy. The helpers in the anonymous namespace recompute
 * some results in long double straight from the equations, and the tests compare the library's
 * float answers with them through a relative tolerance. Other tests pin hand-worked numbers, send
 * a value through a function and its inverse, or feed zero, negative, NaN and out-of-range input.
 * The last test looks the functions up by name through reflection and calls one of them that way.
 * The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CPP_FL_Formulas.h"
#include "Math/RandomStream.h"
#include "UObject/Class.h"
#include "UObject/Package.h"

using F = UCPP_FL_Formulas;
using LD = long double;

namespace
{
	// The allowed error is |Expected| * Tolerance plus 1e-9. The small absolute part matters when
	// Expected is 0, as for cycling power at speed 0, where a purely relative band would have no
	// width.
	void ExpectRelative(LD Actual, LD Expected, LD Tolerance)
	{
		EXPECT_NEAR(static_cast<double>(Actual), static_cast<double>(Expected), static_cast<double>(std::fabs(Expected) * Tolerance + 1e-9L))
			<< "expected " << static_cast<double>(Expected);
	}

	// Published definition: the 30-second rolling average, its fourth powers
	// averaged over every window, and the fourth root of that mean.
	LD ReferenceNP(const TArray<int32>& Power)
	{
		// Needs at least 30 samples: N samples hold N - 29 full windows, so 30 give one window and
		// 29 would divide by zero. Each window is summed afresh rather than updated from the one
		// before, which keeps rounding from building up across a long ride.
		const int32 N = Power.Num();
		LD Total = 0.L;
		for (int32 End = 29; End < N; ++End)
		{
			LD Window = 0.L;
			for (int32 i = End - 29; i <= End; ++i)
			{
				Window += Power[i];
			}
			Total += std::pow(Window / 30.L, 4.L);
		}
		return std::pow(Total / (N - 29), 0.25L);
	}

	// Keytel et al. (2005), kJ per minute, as published.
	LD ReferenceKeytelKcal(bool bMale, LD HR, LD Weight, LD Age, LD Seconds)
	{
		// The result is not held at zero: a low heart rate gives a negative rate, and the energy
		// test relies on that to show that the library does clamp.
		const LD KjPerMinute = bMale ? -55.0969L + 0.6309L * HR + 0.1988L * Weight + 0.2017L * Age
									 : -20.4022L + 0.4472L * HR - 0.1263L * Weight + 0.074L * Age;
		return KjPerMinute / 4.184L * (Seconds / 60.L);
	}

	// Minetti et al. (2002): cost of running in J/(kg m) on gradient I.
	LD ReferenceMinettiPower(LD Speed, LD Weight, LD GradePercent)
	{
		// The polynomial takes the gradient as a fraction, so 10 % enters as 0.1. On level ground
		// only the constant 3.6 is left.
		const LD I = GradePercent / 100.L;
		const LD Cost = 155.4L * std::pow(I, 5.L) - 30.4L * std::pow(I, 4.L) - 43.3L * std::pow(I, 3.L) + 46.3L * I * I + 19.5L * I + 3.6L;
		return Cost * 0.289L * Speed * Weight;
	}

	// Power for a speed from the physics, in long double: slope forces on the rider
	// plus 7.711 kg, rolling coefficient 0.005, drag 0.38619313 A v^2, 98 % drivetrain.
	LD ReferenceCyclingPower(LD V, LD Weight, LD Steepness, LD Area)
	{
		// Steepness is rise over run in percent, so the angle is its arctangent: 100 % is 45
		// degrees. Sine then gives the share of the weight along the slope and cosine the share
		// pressing on the road.
		const LD Theta = std::atan(Steepness / 100.L);
		const LD M = (Weight + 7.711L) * 9.8067L;
		return (std::sin(Theta) * M + std::cos(Theta) * M * 0.005L + 0.38619313L * Area * V * V) * V / 0.98L;
	}

	TArray<int32> SeriesOf(int32 Count, int32 Value)
	{
		TArray<int32> Result;
		for (int32 i = 0; i < Count; ++i)
		{
			Result.Add(Value);
		}
		return Result;
	}
}

TEST(FormulasCyclingTest, PhysicsAgainstAnIndependentModel)
{
	// On the -8 % slope each nonzero speed of the grid still needs negative power: at 15 m/s the
	// slope gives about -64.7 N against 4.0 N rolling and 43.4 N drag. A result clamped at zero
	// would fail here.
	for (float Steepness : {-8.f, 0.f, 4.f, 12.f})
	{
		for (float V : {0.f, 3.f, 8.5f, 15.f})
		{
			ExpectRelative(F::PowerNeededForVelocity(false, V, 999.f, 75.f, Steepness, 0.5f), ReferenceCyclingPower(V, 75, Steepness, 0.5L), 1e-5L);
		}
	}
	// The velocity argument not chosen is ignored.
	EXPECT_EQ(F::PowerNeededForVelocity(true, 123.f, 36.f, 80.f, 2.f, 0.4f), F::PowerNeededForVelocity(false, 36.f * 0.2777778f, -5.f, 80.f, 2.f, 0.4f));
	EXPECT_EQ(F::GravitationalForce(80.f, 0.f), 0.f);
	EXPECT_LT(F::GravitationalForce(80.f, -5.f), 0.f);
	// The constants follow from the reference model: 9.8067 * 0.005 = 0.0490335 N per kg of rider,
	// and the same factor times the fixed 7.711 kg gives 0.378097 N.
	EXPECT_FLOAT_EQ(F::RollingResistance(80.f, 0.f), 80.f * 0.049033497f + 0.3780973f);
	EXPECT_FLOAT_EQ(F::AerodynamicDrag(10.f, 0.5f), 100.f * 0.5f * 0.38619313f);
}

TEST(FormulasCyclingTest, SpeedFromPowerRoundTrips)
{
	// There is no closed formula to compare with, so the speed found is put back into the forward
	// function and must return the power asked for, within 0.01 W.
	for (float Weight : {50.f, 75.f, 120.f})
	{
		for (float Steepness : {-10.f, -3.f, 0.f, 5.f, 15.f})
		{
			for (float Power : {20.f, 150.f, 400.f, 1000.f})
			{
				float MS = 0.f, KmH = 0.f;
				F::VelocityFromPower(MS, KmH, Power, Weight, Steepness, 0.45f);
				SCOPED_TRACE(testing::Message() << Weight << " kg " << Steepness << " % " << Power << " W");
				EXPECT_NEAR(F::PowerNeededForVelocity(false, MS, 0.f, Weight, Steepness, 0.45f), Power, 0.01f);
				EXPECT_FLOAT_EQ(KmH, MS * 3.6f);
				// The round trip alone does not settle the sign. In the reference formula a
				// descent has negative speeds that also meet a small positive power, for instance
				// 20 W at -10 %, and those must not be returned.
				EXPECT_GT(MS, 0.f);
			}
		}
	}
	// Both outputs start at 1, so the zeros expected below must have been written by the call.
	float MS = 1.f, KmH = 1.f;
	// No power: the first midpoint (0) already meets the tolerance, on any slope.
	F::VelocityFromPower(MS, KmH, 0.f, 75.f, -12.f, 0.5f);
	EXPECT_EQ(MS, 0.f);
	EXPECT_EQ(KmH, 0.f);
	// An undefined power is no power, not the search's upper bound.
	F::VelocityFromPower(MS, KmH, std::nanf(""), 75.f, 3.f, 0.5f);
	EXPECT_EQ(MS, 0.f);
	EXPECT_EQ(KmH, 0.f);
	// Negative power on the flat is answered with a negative speed, so the search has to reach
	// below zero. By the reference formula -100 W here is about -7.1 m/s.
	F::VelocityFromPower(MS, KmH, -100.f, 75.f, 0.f, 0.5f);
	EXPECT_LT(MS, 0.f);
	EXPECT_NEAR(F::PowerNeededForVelocity(false, MS, 0.f, 75.f, 0.f, 0.5f), -100.f, 0.01f);
}

TEST(FormulasCyclingTest, CadenceGearsAndSteepness)
{
	float MS = 0.f, KmH = 0.f;
	F::VelocityFromCadence(90, MS, KmH);
	// 90 rpm gives 90 * 0.10298607 = 9.2687 m/s. The factor is 53 / 18 * 2.098584 / 60, which is
	// why the intensity 4 case below must reach the same speed.
	EXPECT_FLOAT_EQ(MS, 90 * 0.10298607f);
	EXPECT_FLOAT_EQ(KmH, MS * 3.6f);

	// Seated on intensity 4 is the fixed-cadence gear.
	F::VelocityFromCadenceAndIntensity(90, 4, CPP_ZR_TrainingPosition::Seated, MS, KmH);
	EXPECT_NEAR(MS, 90 * 53 * 2.098584 / 18 / 60, 1e-5);
	F::VelocityFromCadenceAndIntensity(60, 7, CPP_ZR_TrainingPosition::Standing, MS, KmH);
	// At 60 rpm the crank turns once a second, so the division by 60 drops out: 42 / 12 * 2.098584
	// = 7.345 m/s.
	EXPECT_NEAR(MS, 42 * 2.098584 / 12, 1e-5);

	float Expected = 0.f, Unused = 0.f;
	F::VelocityFromCadenceAndIntensity(75, 1, CPP_ZR_TrainingPosition::Seated, Expected, Unused);
	// An intensity outside 1 to 7 is treated as 1, on both sides: 8 falls back to the first gear
	// instead of stopping at the seventh.
	for (int32 Intensity : {0, 8, -3})
	{
		F::VelocityFromCadenceAndIntensity(75, Intensity, CPP_ZR_TrainingPosition::Seated, MS, KmH);
		EXPECT_EQ(MS, Expected) << Intensity;
	}
	// A position outside the enumeration must set both speeds to 0. The loop above left them
	// nonzero, so outputs that were not written would show.
	F::VelocityFromCadenceAndIntensity(75, 3, static_cast<CPP_ZR_TrainingPosition>(2), MS, KmH);
	EXPECT_EQ(MS, 0.f);
	EXPECT_EQ(KmH, 0.f);

	// Only standing turns intensity into a slope, with 5 becoming 5 %. Seated riding and an
	// unknown position stay level.
	EXPECT_EQ(F::SteepnessFromIntensity(5, CPP_ZR_TrainingPosition::Seated), 0.f);
	EXPECT_EQ(F::SteepnessFromIntensity(5, CPP_ZR_TrainingPosition::Standing), 5.f);
	EXPECT_EQ(F::SteepnessFromIntensity(5, static_cast<CPP_ZR_TrainingPosition>(9)), 0.f);
}

TEST(FormulasRunningTest, ThresholdPaceAndPrediction)
{
	// The distance covered in an hour grows as (3600 / time)^(1 / 1.07), and the threshold pace is
	// 60 minutes over that distance. For 5 in 1200 s that is 5 * 3^(1 / 1.07) = 13.96, or a pace
	// of about 4.298.
	ExpectRelative(F::Calculate_rFTP(1200.f, 5.f), 60.L / (5.L * std::pow(3.L, 1.L / 1.07L)), 1e-6L);
	// The same power law run forwards: twice the distance takes 2^1.07 = 2.0994 times as long, so
	// 1200 s become about 2519 s, more than double.
	ExpectRelative(F::EstimateTimeForDistance(10.f, 1200.f, 5.f), 1200.L * std::pow(2.L, 1.07L), 1e-6L);
	// Nothing to divide by: 0 instead of infinity or NaN.
	EXPECT_EQ(F::Calculate_rFTP(0.f, 5.f), 0.f);
	EXPECT_EQ(F::Calculate_rFTP(-60.f, 5.f), 0.f);
	EXPECT_EQ(F::Calculate_rFTP(1200.f, 0.f), 0.f);
	EXPECT_EQ(F::EstimateTimeForDistance(10.f, 1200.f, 0.f), 0.f);
	// A negative base with the exponent 1.07 has no real power and would give NaN, so a negative
	// distance has to be caught before the power is taken.
	EXPECT_EQ(F::EstimateTimeForDistance(-10.f, 1200.f, 5.f), 0.f);
}

TEST(FormulasRunningTest, GradeAdjustment)
{
	// Uphill adds 8 seconds per percent up to 8 %, downhill takes off 5 seconds per percent down
	// to -6 %. So 10 % counts as 8 and gives 64 s = 1.0667 min, while -10 % counts as -6 and gives
	// -30 s.
	EXPECT_FLOAT_EQ(F::GetGradePaceAdjustment(10.f), 8.f * 8.f / 60.f);
	EXPECT_FLOAT_EQ(F::GetGradePaceAdjustment(-10.f), -6.f * 5.f / 60.f);
	EXPECT_EQ(F::GetGradePaceAdjustment(0.f), 0.f);
	EXPECT_FLOAT_EQ(F::GetGradePaceAdjustment(3.f), 0.4f);
	for (float Pace : {3.5f, 5.f, 9.25f})
	{
		// The grades -7 and 9 lie beyond the caps. They still undo exactly because both directions
		// apply the same capped adjustment, and no pair comes near the 0.01 floor, where the way
		// back would be lost.
		for (float Grade : {-7.f, -2.f, 0.f, 4.f, 9.f})
		{
			EXPECT_NEAR(F::GradeAdjustedPaceToPace(F::PaceToGradeAdjustedPace(Pace, Grade), Grade), Pace, 1e-6f);
		}
	}
	EXPECT_EQ(F::PaceToGradeAdjustedPace(0.f, 5.f), 0.f);
	EXPECT_EQ(F::GradeAdjustedPaceToPace(-1.f, 5.f), 0.f);
	// The adjustment for 8 % is 64 / 60 = 1.0667 min, more than the pace itself, so subtracting it
	// would go below zero. The result stops at 0.01, which keeps it apart from the 0 that means no
	// pace.
	EXPECT_EQ(F::GradeAdjustedPaceToPace(0.3f, 8.f), 0.01f);
}

TEST(FormulasRunningTest, PaceNumbersAndTexts)
{
	// A pace is held in decimal minutes: 5 min 30 s is 5.5, and 5.5 * 60000 = 330000 ms.
	EXPECT_FLOAT_EQ(F::MakePace(5, 30), 5.5f);
	EXPECT_EQ(F::PaceToPaceMilliseconds(5.5f), 330000);
	EXPECT_FLOAT_EQ(F::PaceMillisecondsToPace(330000), 5.5f);

	struct FTextCase
	{
		float Pace;
		const TCHAR* Text;
	};
	// Rounding happens on the total seconds before they are split: 4.999 min is 299.94 s, becomes
	// 300 and prints 05:00, never 04:60. Minutes do not roll over into hours. A pace that rounds
	// to no seconds prints a dash, and a negative one carries its sign in both parts.
	const FTextCase Texts[] = {{5.5f, TEXT("05:30")}, {4.999f, TEXT("05:00")}, {12.25f, TEXT("12:15")}, {125.f, TEXT("125:00")},
		{0.f, TEXT("-")}, {1e-9f, TEXT("-")}, {std::nanf(""), TEXT("-")}, {-5.5f, TEXT("-5:-30")}};
	for (const FTextCase& T : Texts)
	{
		EXPECT_EQ(F::PaceToDisplayString(T.Pace), FString(T.Text)) << T.Pace;
	}

	struct FParse
	{
		const TCHAR* Text;
		float Pace;
	};
	// Without a colon, or with nothing before it, the answer is 0. Otherwise the first two fields
	// are read up to the first character that is no digit, so "5:3x" is 5 + 3 / 60 = 5.05 and
	// "x:30" is 0 + 30 / 60 = 0.5. A third field is ignored.
	const FParse Parses[] = {{TEXT("05:30"), 5.5f}, {TEXT("5:30:10"), 5.5f}, {TEXT(":30"), 0.f}, {TEXT("530"), 0.f}, {TEXT("-"), 0.f},
		{TEXT(""), 0.f}, {TEXT(" 5: 30"), 5.5f}, {TEXT("5:3x"), 5.05f}, {TEXT("x:30"), 0.5f}};
	for (const FParse& P : Parses)
	{
		EXPECT_NEAR(F::PaceFromDisplayString(FString(P.Text)), P.Pace, 1e-6f) << FString(P.Text).ToUTF8();
	}

	// Format then parse: whole seconds survive exactly, others to the nearest second.
	for (int32 Seconds = 1; Seconds < 3 * 3600; Seconds += 37)
	{
		// The step of 37 shares no factor with 60, so the loop meets each value of the seconds
		// field. It also runs past 99 minutes, where the text grows to three digits of minutes.
		const float Pace = F::MakePace(Seconds / 60, Seconds % 60);
		ASSERT_NEAR(F::PaceFromDisplayString(F::PaceToDisplayString(Pace)), Pace, 1e-5f) << Seconds;
		// An extra 0.3 s lies below the half second, so it must round back to the same whole
		// second.
		const float Between = Pace + 0.3f / 60.f;
		ASSERT_NEAR(F::PaceFromDisplayString(F::PaceToDisplayString(Between)), Pace, 1e-5f) << Seconds;
	}
}

TEST(FormulasRunningTest, PercentsAndZones)
{
	// A zone's upper limit belongs to the zone: 78 is still zone 1 and the smallest step above it
	// is zone 2. NaN must end in zone 1, not drop through the comparisons to zone 7.
	EXPECT_EQ(F::ZoneFromPercent_rFTP(78.f), 1);
	EXPECT_EQ(F::ZoneFromPercent_rFTP(78.01f), 2);
	EXPECT_EQ(F::ZoneFromPercent_rFTP(125.f), 6);
	EXPECT_EQ(F::ZoneFromPercent_rFTP(125.5f), 7);
	EXPECT_EQ(F::ZoneFromPercent_rFTP(std::nanf("")), 1);

	float LowerF = 0.f, UpperF = 0.f;
	FString Lower, Upper;
	// Zone numbers outside 1 to 7 are clamped, so 0 answers as zone 1 and 9 as zone 7. The top
	// zone has no real limit: its text says n/a, while the number is 150 so that callers still get
	// a finite range.
	F::Percent_rFTP_ZoneBoundaries(0, LowerF, UpperF, Lower, Upper);
	EXPECT_EQ(Lower, FString(TEXT("0")));
	EXPECT_EQ(Upper, FString(TEXT("78")));
	F::Percent_rFTP_ZoneBoundaries(9, LowerF, UpperF, Lower, Upper);
	EXPECT_EQ(Lower, FString(TEXT("126")));
	EXPECT_EQ(Upper, FString(TEXT("n/a")));
	EXPECT_EQ(UpperF, 150.f);

	// Each displayed range classifies as its zone in the middle.
	for (float rFTP : {3.8f, 5.f, 6.3f})
	{
		for (float Incline : {0.f, 4.f, -3.f})
		{
			for (int32 Zone = 1; Zone <= 7; ++Zone)
			{
				float Slow = 0.f, Fast = 0.f;
				FString Text, Spaced;
				F::PaceZoneBoundariesFor_rFTP(rFTP, Zone, Incline, Slow, Fast, Text, Spaced);
				// Pace is time per distance, so the fast end is the smaller number. The check
				// below uses the middle of the range because neighbouring zones overlap by a
				// second, which makes the slow edge ambiguous.
				EXPECT_LT(Fast, Slow);
				EXPECT_EQ(F::ZoneFromPace((Fast + Slow) * 0.5f, rFTP, Incline), Zone) << rFTP << " " << Incline << " " << Zone;
			}
		}
	}
	float Slow = 0.f, Fast = 0.f;
	FString Text, Spaced;
	F::PaceZoneBoundariesFor_rFTP(5.f, 2, 0.f, Slow, Fast, Text, Spaced);
	// The slow end comes from the 78 % limit: 5 / 0.78 = 6.410 min = 384.6 s, and the one-second
	// overlap makes it 385.6 s, shown as 06:26.
	EXPECT_EQ(Text, FString(TEXT("05:41-06:26")));
	EXPECT_EQ(Spaced, FString(TEXT("05:41 - 06:26")));
	F::PaceZoneBoundariesFor_rFTP(0.f, 1, 0.f, Slow, Fast, Text, Spaced);
	// Zone 1 has no overlap second, so both ends print as a dash with the separating dash between
	// them.
	EXPECT_EQ(Text, FString(TEXT("---")));
	// With no threshold only the one-second overlap is left, at the slow end of zones 2 to 7.
	for (int32 Zone = 2; Zone <= 7; ++Zone)
	{
		F::PaceZoneBoundariesFor_rFTP(0.f, Zone, 0.f, Slow, Fast, Text, Spaced);
		EXPECT_EQ(Text, FString(TEXT("--00:01"))) << Zone;
		EXPECT_EQ(Spaced, FString(TEXT("- - 00:01"))) << Zone;
	}

	// Percent and pace undo each other; no pace is no percentage and zone 1.
	for (float Pace : {4.f, 5.5f, 7.f})
	{
		EXPECT_NEAR(F::Percent_rFTP_ToPace(F::PaceToPercent_rFTP(Pace, 5.f, 2.f), 5.f, 2.f), Pace, 1e-5f);
	}
	// The ratio is threshold over pace, not the reverse, so running faster than threshold gives
	// more than 100: 5 / 4 = 125 %.
	EXPECT_FLOAT_EQ(F::PaceToPercent_rFTP(4.f, 5.f, 0.f), 125.f);
	EXPECT_EQ(F::PaceToPercent_rFTP(0.f, 5.f, 0.f), 0.f);
	EXPECT_EQ(F::PaceToPercent_rFTP(-4.f, 5.f, 0.f), 0.f);
	EXPECT_EQ(F::ZoneFromPace(-4.f, 5.f, 0.f), 1);
	// NaN makes each ordering comparison false, so a guard that only asks whether the pace is at
	// or below zero would let it through.
	EXPECT_EQ(F::PaceToPercent_rFTP(std::nanf(""), 5.f, 0.f), 0.f);
	EXPECT_EQ(F::ZoneFromPace(std::nanf(""), 5.f, 0.f), 1);
	EXPECT_EQ(F::Percent_rFTP_ToPace(0.f, 5.f, 0.f), 0.f);
	EXPECT_EQ(F::Percent_rFTP_ToPace(std::nanf(""), 5.f, 0.f), 0.f);
	EXPECT_EQ(F::Percent_rFTP_ToPace(-50.f, 5.f, 0.f), 0.f);
}

TEST(FormulasRunningTest, RunningPowerFollowsMinetti)
{
	// Traced at a gradient of 0.1: the polynomial gives 5.968214, times 0.289 is 1.724814, and
	// times 3 m/s * 70 kg = 210 gives 362.2109 W.
	EXPECT_NEAR(F::PowerFromRunningSpeed(3.f, 70.f, 10.f), 362.2109f, 1e-3f);
	for (float Grade : {-20.f, -5.f, 0.f, 7.5f, 25.f})
	{
		for (float Speed : {2.f, 4.5f})
		{
			ExpectRelative(F::PowerFromRunningSpeed(Speed, 68.f, Grade), ReferenceMinettiPower(Speed, 68, Grade), 1e-5L);
		}
	}
	EXPECT_FLOAT_EQ(F::PowerFromRunningSpeed(3.f, 70.f, 0.f), 3.6f * 0.289f * 210.f);
}

TEST(FormulasLoadTest, NormalizedPowerIntensityAndStress)
{
	EXPECT_EQ(F::NormalizedPower(SeriesOf(29, 300)), 0.f);
	EXPECT_NEAR(F::NormalizedPower(SeriesOf(30, 200)), 200.f, 1e-3f);
	// A second window appears with the 31st sample: (29 * 200 + 260) / 30 = 202. The fourth-power
	// mean of 200 and 202 is 201.0075, slightly above the plain mean of 201, which tells the two
	// ways of averaging apart.
	TArray<int32> Step = SeriesOf(30, 200);
	Step.Add(260);
	EXPECT_NEAR(F::NormalizedPower(Step), 201.007477f, 1e-4f);

	FRandomStream Stream(42);
	TArray<int32> Ride;
	for (int32 i = 0; i < 3600; ++i)
	{
		// A minute of extra 400 W in every five lifts whole windows, so the fourth powers differ
		// widely. Pure noise would average out within 30 samples and hardly test the weighting.
		Ride.Add(Stream.RandRange(0, 600) + (i % 300 < 60 ? 400 : 0));
	}
	const LD NP = ReferenceNP(Ride);
	ExpectRelative(F::NormalizedPower(Ride), NP, 1e-4L);
	TArray<float> Paces;
	for (int32 Watts : Ride)
	{
		Paces.Add(static_cast<float>(Watts));
	}
	// Exact equality is intended: watts up to 1000 are exact in float, so both functions must
	// carry out the same arithmetic on them.
	EXPECT_EQ(F::NormalizedGradedPace(Paces), F::NormalizedPower(Ride));

	const float Np = F::NormalizedPower(Ride);
	const float If = F::IF(Np, 250.f);
	ExpectRelative(If, static_cast<LD>(Np) / 250.L, 1e-6L);
	ExpectRelative(F::TSS(3600.f, Np, If, 250.f), 3600.L * Np * If / (250.L * 3600.L) * 100.L, 1e-5L);
	// One hour exactly at threshold is 100 by definition of the scale.
	EXPECT_NEAR(F::TSS(3600.f, 250.f, 1.f, 250.f), 100.f, 1e-4f);
	// No FTP: no intensity and no stress, rather than infinity.
	EXPECT_EQ(F::IF(200.f, 0.f), 0.f);
	EXPECT_EQ(F::IF(200.f, -10.f), 0.f);
	EXPECT_EQ(F::TSS(3600.f, 200.f, 0.8f, 0.f), 0.f);
}

TEST(FormulasLoadTest, RollingAverage)
{
	const TArray<float> In = {1.f, 2.f, 3.f, 4.f};
	// The window counts the values before the current one, so 1 averages two values: 1, (1 + 2) /
	// 2, (2 + 3) / 2, (3 + 4) / 2. At the start only the values present are averaged, and a window
	// longer than the input averages everything so far.
	EXPECT_EQ(F::RollingAverage(In, 1), TArray<float>({1.f, 1.5f, 2.5f, 3.5f}));
	EXPECT_EQ(F::RollingAverage(In, 0), In);
	EXPECT_EQ(F::RollingAverage(In, 2), TArray<float>({1.f, 1.5f, 2.f, 3.f}));
	EXPECT_EQ(F::RollingAverage(In, 10), TArray<float>({1.f, 1.5f, 2.f, 2.5f}));
	EXPECT_EQ(F::RollingAverage(TArray<float>(), 3).Num(), 0);
	// A negative window is no window: each value by itself, never 0/0.
	EXPECT_EQ(F::RollingAverage(In, -1), In);
	EXPECT_EQ(F::RollingAverage(In, -5), In);
}

TEST(FormulasLoadTest, HeartRateEstimates)
{
	// Gellish et al. (2007), with exact integer arithmetic: floor((2070 - 7 age) / 10).
	for (int32 Age = 0; Age <= 150; ++Age)
	{
		// Working in tenths keeps the floor exact. At age 10 the result is exactly 200, where a
		// float a hair too low would be floored to 199.
		const int32 Tenths = 2070 - 7 * Age;
		const int32 Expected = Tenths >= 0 ? Tenths / 10 : -((-Tenths + 9) / 10);
		ASSERT_EQ(F::EstimateMaximumHeartRate(Age), Expected) << Age;
	}
	EXPECT_EQ(F::EstimateMaximumHeartRate(35), 182);

	struct FCase
	{
		int32 HeartRate;
		float Watts;
		float Pace;
	};
	// With a maximum of 200, a rate of 170 is 85 % and gives the threshold itself. Half the
	// maximum gives the factor 0.41675, so 250 W become 104.1875 W and the pace is divided by it.
	// Rates above the maximum count as the maximum, with factor 2.5, and very low ones give 0 for
	// both.
	const FCase Cases[] = {{170, 250.f, 5.f}, {100, 104.1875f, 5.f / 0.41675f}, {50, 0.f, 0.f}, {250, 625.f, 2.f}, {200, 625.f, 2.f}, {-20, 0.f, 0.f}};
	for (const FCase& C : Cases)
	{
		EXPECT_NEAR(F::WattsFromHeartRate(C.HeartRate, 250, 200), C.Watts, 1e-3f) << C.HeartRate;
		EXPECT_NEAR(F::PaceFromHeartRate(C.HeartRate, 5.f, 200), C.Pace, 1e-4f) << C.HeartRate;
	}
	EXPECT_EQ(F::WattsFromHeartRate(150, 250, 0), 0.f);
	EXPECT_EQ(F::PaceFromHeartRate(150, 5.f, -3), 0.f);
}

TEST(FormulasLoadTest, Energy)
{
	// Starting at -1 exposes an output that the call leaves unwritten, since the expected values
	// here are not negative.
	int32 KcalInt = -1;
	float KcalFloat = -1.f;
	F::Kcal_FTP(200.f, 3600, KcalInt, KcalFloat);
	// 200 W for 3600 s is 720 kJ, and the work in kJ is taken one to one as kcal.
	EXPECT_FLOAT_EQ(KcalFloat, 720.f);
	EXPECT_EQ(KcalInt, 720);

	struct FRpe
	{
		CPP_Gender Gender;
		int32 Seconds;
		float Kcal;
	};
	// The hourly rate is 750 for male and 700 for the other three values, scaled by time: 1800 s
	// at 700 gives 350. A value outside the enumeration gives 0.
	const FRpe Rpes[] = {{CPP_Gender::Male, 3600, 750.f}, {CPP_Gender::Female, 1800, 350.f}, {CPP_Gender::Unset, 3600, 700.f},
		{CPP_Gender::Nonbinary, 900, 175.f}, {static_cast<CPP_Gender>(7), 3600, 0.f}};
	for (const FRpe& R : Rpes)
	{
		F::Kcal_RPE(R.Gender, R.Seconds, KcalInt, KcalFloat);
		EXPECT_NEAR(KcalFloat, R.Kcal, 1e-3f);
		EXPECT_EQ(KcalInt, static_cast<int32>(KcalFloat));
	}

	// Against the published equations over a grid.
	for (int32 HR : {110, 140, 175})
	{
		for (int32 Weight : {55, 80})
		{
			for (int32 Age : {25, 60})
			{
				F::Kcal_HR(CPP_Gender::Male, HR, Weight, Age, 2700, KcalInt, KcalFloat);
				ExpectRelative(KcalFloat, ReferenceKeytelKcal(true, HR, Weight, Age, 2700), 1e-5L);
				EXPECT_EQ(KcalInt, static_cast<int32>(KcalFloat));
				// Everyone not set to male is computed with the female equation. The grid stays
				// where both equations are positive, so the clamp at zero plays no part.
				for (CPP_Gender Gender : {CPP_Gender::Female, CPP_Gender::Unset, CPP_Gender::Nonbinary})
				{
					F::Kcal_HR(Gender, HR, Weight, Age, 2700, KcalInt, KcalFloat);
					ExpectRelative(KcalFloat, ReferenceKeytelKcal(false, HR, Weight, Age, 2700), 1e-5L);
				}
			}
		}
	}
	F::Kcal_HR(CPP_Gender::Male, 150, 75, 40, 3600, KcalInt, KcalFloat);
	// Traced: -55.0969 + 94.635 + 14.91 + 8.068 = 62.5161 kJ per minute, which over 4.184 and
	// times 60 minutes is 896.5.
	EXPECT_NEAR(KcalFloat, 896.5f, 0.01f);
	// At a low heart rate the equations go negative; spent energy does not.
	ASSERT_LT(ReferenceKeytelKcal(true, 40, 60, 20, 3600), 0.L);
	// The raw equation gives -13.8989 kJ per minute here, about -199 kcal for the hour.
	F::Kcal_HR(CPP_Gender::Male, 40, 60, 20, 3600, KcalInt, KcalFloat);
	EXPECT_EQ(KcalFloat, 0.f);
	EXPECT_EQ(KcalInt, 0);
	F::Kcal_HR(static_cast<CPP_Gender>(9), 150, 75, 40, 3600, KcalInt, KcalFloat);
	EXPECT_EQ(KcalFloat, 0.f);
}

TEST(FormulasReflectionTest, ContentCallsTheLibraryByName)
{
	UClass* Class = UCPP_FL_Formulas::StaticClass();
	EXPECT_EQ(Class->GetOutermost()->GetName(), FString(TEXT("/Script/Zephyrun")));
	// These names are looked up as text at run time, so renaming a function still compiles in C++
	// and only shows up here.
	const TCHAR* Names[] = {TEXT("AerodynamicDrag"), TEXT("GravitationalForce"), TEXT("RollingResistance"), TEXT("PowerNeededForVelocity"),
		TEXT("VelocityFromPower"), TEXT("VelocityFromCadence"), TEXT("VelocityFromCadenceAndIntensity"), TEXT("SteepnessFromIntensity"),
		TEXT("Calculate_rFTP"), TEXT("EstimateTimeForDistance"), TEXT("GetGradePaceAdjustment"), TEXT("PaceToGradeAdjustedPace"),
		TEXT("GradeAdjustedPaceToPace"), TEXT("MakePace"), TEXT("PaceMillisecondsToPace"), TEXT("PaceToPaceMilliseconds"),
		TEXT("PaceToDisplayString"), TEXT("PaceFromDisplayString"), TEXT("PaceToPercent_rFTP"), TEXT("Percent_rFTP_ToPace"),
		TEXT("ZoneFromPace"), TEXT("ZoneFromPercent_rFTP"), TEXT("Percent_rFTP_ZoneBoundaries"), TEXT("PaceZoneBoundariesFor_rFTP"),
		TEXT("PowerFromRunningSpeed"), TEXT("NormalizedPower"), TEXT("NormalizedGradedPace"), TEXT("IF"), TEXT("TSS"),
		TEXT("RollingAverage"), TEXT("EstimateMaximumHeartRate"), TEXT("WattsFromHeartRate"), TEXT("PaceFromHeartRate"),
		TEXT("Kcal_FTP"), TEXT("Kcal_HR"), TEXT("Kcal_RPE")};
	for (const TCHAR* Name : Names)
	{
		UFunction* Function = Class->FindFunctionByName(FName(Name));
		ASSERT_NE(Function, nullptr) << FString(Name).ToUTF8();
		// Only the heart-rate estimate has an execution pin.
		EXPECT_EQ(Function->HasAnyFunctionFlags(FUNC_BlueprintPure), FString(Name) != FString(TEXT("EstimateMaximumHeartRate")))
			<< FString(Name).ToUTF8();
	}

	// ProcessEvent treats this as raw parameter memory: the order and types of the fields must
	// match those of TSS, with the return value last. The field names do not matter.
	struct
	{
		float Sec = 3600.f;
		float NP = 250.f;
		float IF = 1.f;
		float FTP = 250.f;
		float ReturnValue = 0.f;
	} Parms;
	Class->GetDefaultObject()->ProcessEvent(Class->FindFunctionByName(FName(TEXT("TSS"))), &Parms);
	EXPECT_NEAR(Parms.ReturnValue, 100.f, 1e-4f);
}
