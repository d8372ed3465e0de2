/*
 * Computes cycling forces and speeds, running paces and zones, training load and energy use from
 * plain numbers, with no state between calls. Running paces are minutes per kilometre, so a
 * smaller number is faster, and rFTP is the threshold pace against which percentages and zones are
 * measured. The public functions share the helpers of the unnamed namespace, so a change to the
 * grade term or the zone table reaches several of them. Unusable input is often answered with 0,
 * which the pace functions also treat as "no pace".
 */
#include "CPP_FL_Formulas.h"

#include <cmath>

#include "Zephyrun.h"

KESTO_IMPLEMENT_CLASS(UCPP_FL_Formulas, ZEPHYRUN_PACKAGE, CLASS_None)
{
	using F = UCPP_FL_Formulas;
	// Pure nodes have no execution pins. EstimateMaximumHeartRate is the one function here
	// registered without this flag.
	const EFunctionFlags Pure = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure);

	B.Function<&F::AerodynamicDrag>("AerodynamicDrag", Pure, {"Velocity", "FrontalArea"});
	B.Function<&F::GravitationalForce>("GravitationalForce", Pure, {"Weight", "Steepness"});
	B.Function<&F::RollingResistance>("RollingResistance", Pure, {"Weight", "Steepness"});
	B.Function<&F::PowerNeededForVelocity>("PowerNeededForVelocity", Pure,
		{"bKmh", "VelocityMS", "VelocityKmH", "Weight", "Steepness", "FrontalArea"});
	B.Function<&F::VelocityFromPower>("VelocityFromPower", Pure, {"VelocityMS", "VelocityKmH", "Power", "Weight", "Steepness", "FrontalArea"});
	B.Function<&F::VelocityFromCadence>("VelocityFromCadence", Pure, {"RPM", "VelocityMS", "VelocityKmH"});
	B.Function<&F::VelocityFromCadenceAndIntensity>("VelocityFromCadenceAndIntensity", Pure,
		{"RPM", "Intensity", "Position", "VelocityMS", "VelocityKmH"});
	B.Function<&F::SteepnessFromIntensity>("SteepnessFromIntensity", Pure, {"Intensity", "Position"});

	B.Function<&F::Calculate_rFTP>("Calculate_rFTP", Pure, {"TimeSecondsForKnownDistance", "KnownDistanceKm"});
	B.Function<&F::EstimateTimeForDistance>("EstimateTimeForDistance", Pure,
		{"UnknownDistanceKM", "TimeInSecondsForKnowDistance", "KnownDistanceKm"});
	B.Function<&F::GetGradePaceAdjustment>("GetGradePaceAdjustment", Pure, {"GradePercent"});
	B.Function<&F::PaceToGradeAdjustedPace>("PaceToGradeAdjustedPace", Pure, {"FlatPace", "GradePercent"});
	B.Function<&F::GradeAdjustedPaceToPace>("GradeAdjustedPaceToPace", Pure, {"GradeAdjustedPace", "GradePercent"});
	B.Function<&F::MakePace>("MakePace", Pure, {"Minutes", "Seconds"});
	B.Function<&F::PaceMillisecondsToPace>("PaceMillisecondsToPace", Pure, {"PaceMS"});
	B.Function<&F::PaceToPaceMilliseconds>("PaceToPaceMilliseconds", Pure, {"Pace"});
	B.Function<&F::PaceToDisplayString>("PaceToDisplayString", Pure, {"Pace"});
	B.Function<&F::PaceFromDisplayString>("PaceFromDisplayString", Pure, {"DisplayString"});
	B.Function<&F::PaceToPercent_rFTP>("PaceToPercent_rFTP", Pure, {"Pace", "rFTP", "InclinationPercent"});
	B.Function<&F::Percent_rFTP_ToPace>("Percent_rFTP_ToPace", Pure, {"Percent_rFTP", "rFTP", "InclinationPercent"});
	B.Function<&F::ZoneFromPace>("ZoneFromPace", Pure, {"Pace", "rFTP", "InclinationPercent"});
	B.Function<&F::ZoneFromPercent_rFTP>("ZoneFromPercent_rFTP", Pure, {"Percent_rFTP"});
	B.Function<&F::Percent_rFTP_ZoneBoundaries>("Percent_rFTP_ZoneBoundaries", Pure, {"Zone", "LowerFloat", "UpperFloat", "Lower", "Upper"});
	B.Function<&F::PaceZoneBoundariesFor_rFTP>("PaceZoneBoundariesFor_rFTP", Pure,
		{"rFTP", "Zone", "InclinationPercent", "Lower", "Upper", "AsString", "AsStringWithWhitespaces"});
	B.Function<&F::PowerFromRunningSpeed>("PowerFromRunningSpeed", Pure, {"VelocityMS", "WeightKG", "InclinationPercent"});

	B.Function<&F::NormalizedPower>("NormalizedPower", Pure, {"Array"});
	B.Function<&F::NormalizedGradedPace>("NormalizedGradedPace", Pure, {"Array"});
	B.Function<&F::IF>("IF", Pure, {"NP", "FTP"});
	B.Function<&F::TSS>("TSS", Pure, {"Sec", "NP", "IF", "FTP"});
	B.Function<&F::RollingAverage>("RollingAverage", Pure, {"arrayIn", "averageCount"});
	B.Function<&F::EstimateMaximumHeartRate>("EstimateMaximumHeartRate", FUNC_BlueprintCallable, {"AgeInYears"});
	B.Function<&F::WattsFromHeartRate>("WattsFromHeartRate", Pure, {"HeartRate", "FTP", "MaxHR"});
	B.Function<&F::PaceFromHeartRate>("PaceFromHeartRate", Pure, {"HeartRate", "rFTP", "MaxHR"});
	B.Function<&F::Kcal_FTP>("Kcal_FTP", Pure, {"AveragePower", "WorkoutInSeconds", "KcalInt", "KcalFloat"});
	B.Function<&F::Kcal_HR>("Kcal_HR", Pure, {"Gender", "AverageHeartrate", "WeightInKg", "Age", "WorkoutInSeconds", "KcalInt", "KcalFloat"});
	B.Function<&F::Kcal_RPE>("Kcal_RPE", Pure, {"Gender", "WorkoutInSeconds", "KcalInt", "KcalFloat"});
}

namespace
{
	// ---- Cycling model ----------------------------------------------------------

	// Gravity 9.8067 on the rider's weight plus 7.711 kg of bicycle.
	float WeightForce(float Weight)
	{
		return Weight * 9.8067f + 75.61946f;
	}

	// The force that does not depend on speed: rolling resistance plus gravity along the slope.
	float SpeedIndependentForce(float Weight, float Steepness)
	{
		// Steepness is a percentage, so 5 means a slope of 0.05 and a negative value a descent.
		const float Theta = atanf(Steepness * 0.01f);
		const float S = sinf(Theta);
		const float C = cosf(Theta);
		const float M = WeightForce(Weight);
		// At 75 kg and 5 % the weight force is about 811 N, giving 4.05 N of rolling resistance
		// and 40.5 N of slope. On a descent the slope part is negative and can outweigh the
		// rolling part.
		return C * M * 0.005f + S * M;
	}

	// An unlisted position has no teeth, which brings the speed in VelocityFromCadenceAndIntensity
	// to 0.
	float ChainringTeeth(CPP_ZR_TrainingPosition Position)
	{
		switch (Position)
		{
			case CPP_ZR_TrainingPosition::Seated: return 53.f;
			case CPP_ZR_TrainingPosition::Standing: return 42.f;
			default: return 0.f;
		}
	}

	// Wheel circumference over the sprocket of each intensity.
	float SprocketFactor(int32 Intensity)
	{
		switch (Intensity)
		{
			case 2: return 0.087440997f;
			case 3: return 0.099932574f;
			case 4: return 0.11658800f;
			case 5: return 0.13990560f;
			case 6: return 0.16142954f;
			case 7: return 0.17488199f;
			// Intensity 1 and everything outside 2 to 7 get the smallest factor, hence the lowest
			// speed.
			default: return 0.074949428f;
		}
	}

	// ---- Running ----------------------------------------------------------------

	constexpr float OneSixtieth = 0.016666668f;

	// Minutes per km added per grade: 8 s per percent uphill, 5 s less per percent
	// downhill, the grade limited to [-6, 8].
	float GradeAdjustment(float GradePercent)
	{
		// The result carries the sign of the grade: 5 % gives 40 s or 0.667, while -10 % is held
		// at -6 % and gives -30 s or -0.5.
		float Grade = FMath::Min(GradePercent, 8.f);
		Grade = FMath::Max(Grade, -6.f);
		if (Grade > 0.f)
		{
			return Grade * 8.f * OneSixtieth;
		}
		if (Grade < 0.f)
		{
			return Grade * 5.f * OneSixtieth;
		}
		return 0.f;
	}

	// Percent of rFTP of a positive pace, from its flat-equivalent pace.
	float PercentOfThreshold(float Pace, float rFTP, float InclinationPercent)
	{
		// The floor of 0.01 keeps the divisor positive when the grade term is as large as the
		// pace. With rFTP 5.0, a pace of 5.667 at 5 % is worth 5.0 on the flat, hence 100 %.
		return rFTP / FMath::Max(Pace - GradeAdjustment(InclinationPercent), 0.01f) * 100.f;
	}

	// Keeps table lookups in bounds: ZoneRows is indexed by zone minus one, so 0 becomes 1 and 9
	// becomes 7.
	int32 ClampZone(int32 Zone)
	{
		return FMath::Clamp(Zone, 1, 7);
	}

	// Text and number are stored separately because the open-ended last zone shows "n/a" but still
	// needs a number.
	struct FZoneRow
	{
		const TCHAR* LowerText;
		float LowerNumber;
		const TCHAR* UpperText;
		float UpperNumber;
	};

	// The upper numbers are repeated as limits in ZoneFromPercent_rFTP and as ratios in
	// FastEndRatios and FastEnd, so all of them must change together. The whole-number gaps
	// between rows are for display only: 78.5 already counts as zone 2.
	constexpr FZoneRow ZoneRows[7] = {
		{TEXT("0"), 0.f, TEXT("78"), 78.f},
		{TEXT("79"), 79.f, TEXT("88"), 88.f},
		{TEXT("89"), 89.f, TEXT("94"), 94.f},
		{TEXT("95"), 95.f, TEXT("103"), 103.f},
		{TEXT("104"), 104.f, TEXT("111"), 111.f},
		{TEXT("112"), 112.f, TEXT("125"), 125.f},
		{TEXT("126"), 126.f, TEXT("n/a"), 150.f},
	};

	// Pace at the fast end of zones 1 to 5 as a multiple of rFTP (100 / upper percent).
	constexpr double FastEndRatios[5] = {1.282051282051282, 1.1363636363636365, 1.0638297872340425, 0.970873786407767, 0.9009009009009008};

	// The fast end of zone Z (1 to 7) before the grade term, at the precision each zone uses.
	double FastEnd(float rFTP, int32 Zone)
	{
		if (Zone <= 5)
		{
			return static_cast<double>(rFTP) * FastEndRatios[Zone - 1];
		}
		// 0.8 is 100 / 125 and 0.6666667 is 100 / 150, matching the upper numbers of the last two
		// rows.
		return Zone == 6 ? rFTP * 0.8f : rFTP * 0.6666667f;
	}

	FString PaceText(float Pace)
	{
		// The negated test sends NaN to the dash as well as zero.
		if (!(FMath::Abs(Pace) > 1e-8f))
		{
			return FString(TEXT("-"));
		}
		// Rounding to whole seconds comes before the split into minutes, so 4.9999 becomes 300 s
		// and prints as 05:00, never as 04:60.
		const int64 Seconds = FMath::RoundToInt64(static_cast<double>(Pace * 60.f));
		return FString::Printf(TEXT("%02lld:%02lld"), static_cast<long long>(Seconds / 60), static_cast<long long>(Seconds % 60));
	}

	// ---- Training load ----------------------------------------------------------

	// Fourth-power mean of the 30-sample rolling averages, then its fourth root.
	template <typename SampleType>
	float NormalizedMean(const TArray<SampleType>& Samples)
	{
		const int32 Num = Samples.Num();
		// Without one full window there is no average to take.
		if (Num < 30)
		{
			return 0.f;
		}
		constexpr float OneThirtieth = 0.033333335f;
		float Sum = 0.f;
		for (int32 i = 0; i < 30; ++i)
		{
			Sum += static_cast<float>(Samples[i]);
		}
		float Total = static_cast<float>(std::pow(static_cast<double>(Sum * OneThirtieth), 4.0));
		for (int32 j = 30; j < Num; ++j)
		{
			// The window slides by dropping the oldest sample and adding the newest, which avoids
			// summing 30 samples again at each step.
			Sum = Sum - static_cast<float>(Samples[j - 30]) + static_cast<float>(Samples[j]);
			Total = static_cast<float>(static_cast<double>(Total) + std::pow(static_cast<double>(Sum * OneThirtieth), 4.0));
		}
		// Num samples hold Num - 29 full windows, so 60 samples give 31. The fourth power lets
		// hard stretches count for more than a plain mean would; a constant 200 still comes out at
		// about 200.
		const float Mean = Total / static_cast<float>(Num - 29);
		return static_cast<float>(std::pow(static_cast<double>(Mean), 0.25));
	}

	// Threshold fraction of a heart rate: 85 % of the maximum is threshold (1),
	// 25 % and below nothing, the maximum 2.5 times threshold.
	float ThresholdFraction(int32 HeartRate, int32 MaxHR)
	{
		// The callers reject a MaxHR of zero or less before this division. A heart rate above the
		// maximum counts as the maximum.
		const float Ratio = FMath::Min(static_cast<float>(HeartRate) / static_cast<float>(MaxHR), 1.f);
		if (Ratio >= 0.85f)
		{
			// 171 of 190 is 0.9 and gives 1.5.
			return (Ratio - 0.85f) * 10.f + 1.f;
		}
		// The factor lets this line meet the upper one: at 0.85 it reaches 0.6 * 1.667, about 1.
		// For 152 of 190 the ratio is 0.8 and the result about 0.917.
		return FMath::Max(Ratio - 0.25f, 0.f) * 1.667f;
	}

	// The integer drops the fraction instead of rounding, so 896.5 is reported as 896.
	void SetKcal(float Kcal, int32& KcalInt, float& KcalFloat)
	{
		KcalFloat = Kcal;
		KcalInt = FMath::TruncToInt32(Kcal);
	}
}

// ---- Cycling ----------------------------------------------------------------------

float UCPP_FL_Formulas::AerodynamicDrag(float Velocity, float FrontalArea)
{
	// At 10 m/s and an area of 0.4 this is about 15.4 N. PowerNeededForVelocity repeats the factor
	// and VelocityFromPower holds a quarter of it, so the three belong together.
	return Velocity * Velocity * (FrontalArea * 0.38619313f);
}

float UCPP_FL_Formulas::GravitationalForce(float Weight, float Steepness)
{
	return sinf(atanf(Steepness * 0.01f)) * WeightForce(Weight);
}

float UCPP_FL_Formulas::RollingResistance(float Weight, float Steepness)
{
	// This is WeightForce times 0.005 multiplied out: 9.8067 * 0.005 per kilogram and 75.61946 *
	// 0.005 for the bicycle.
	return cosf(atanf(Steepness * 0.01f)) * (Weight * 0.049033497f + 0.3780973f);
}

float UCPP_FL_Formulas::PowerNeededForVelocity(bool bKmh, float VelocityMS, float VelocityKmH, float Weight, float Steepness, float FrontalArea)
{
	// The flag picks which speed counts; the other argument is ignored.
	const float V = bKmh ? VelocityKmH * 0.2777778f : VelocityMS;
	const float Theta = atanf(Steepness * 0.01f);
	const float S = sinf(Theta);
	const float C = cosf(Theta);
	const float M = WeightForce(Weight);
	// Power is total force times speed, raised by 1 / 0.98. For 75 kg on the flat with an area of
	// 0.4 at 10 m/s, the forces are 4.06 N and 15.45 N, which makes about 199 W.
	return (C * M * 0.005f + S * M + V * V * 0.38619313f * FrontalArea) * V * 1.0204082f;
}

void UCPP_FL_Formulas::VelocityFromPower(float& VelocityMS, float& VelocityKmH, float Power, float Weight, float Steepness, float FrontalArea)
{
	// Every comparison with NaN fails, so the search would climb to the upper bound.
	if (FMath::IsNaN(Power))
	{
		VelocityMS = 0.f;
		VelocityKmH = 0.f;
		return;
	}
	// The slope and weight do not change during the search, so this part of the force is worked
	// out once.
	const float K = SpeedIndependentForce(Weight, Steepness);
	// A quarter of the drag factor, because the loop squares Hi + Lo, which is twice the speed.
	// The 0.5102041 below is half of 1.0204082 for the same reason.
	const float DragFactor = FrontalArea * 0.09654828f;
	float Lo = -1000.f;
	float Hi = 1000.f;
	float V = (Hi + Lo) * 0.5f;
	// Halves the interval until the power at its midpoint matches, which relies on power rising
	// with speed. For 199 W the first midpoint 0 gives 0 W, so Lo becomes 0 and the next try is
	// 500 m/s. The limit of 100 passes ends the search when float precision cannot bring P within
	// 0.001 of the target.
	for (int32 Iteration = 0; Iteration < 100;)
	{
		const float Sum = Hi + Lo;
		const float P = (Sum * Sum * DragFactor + K) * Sum * 0.5102041f;
		if (FMath::Abs(Power - P) < 0.001f)
		{
			break;
		}
		if (P > Power)
		{
			Hi = V;
		}
		else
		{
			Lo = V;
		}
		++Iteration;
		// V has to follow every change of the bounds, so that on leaving the loop it is half of
		// the Sum just tested.
		V = (Hi + Lo) * 0.5f;
	}
	VelocityMS = V;
	VelocityKmH = V * 3.6f;
}

// Uses one fixed distance per crank turn: 90 RPM gives about 9.27 m/s or 33.4 km/h.
void UCPP_FL_Formulas::VelocityFromCadence(int32 RPM, float& VelocityMS, float& VelocityKmH)
{
	VelocityMS = static_cast<float>(RPM) * 0.10298607f;
	VelocityKmH = VelocityMS * 3.6f;
}

void UCPP_FL_Formulas::VelocityFromCadenceAndIntensity(int32 RPM, int32 Intensity, CPP_ZR_TrainingPosition Position, float& VelocityMS,
	float& VelocityKmH)
{
	// Teeth times sprocket factor is the distance per crank turn, and RPM / 60 the turns per
	// second. Seated at intensity 1 and 90 RPM, that is 3.97 m * 1.5, about 5.96 m/s.
	VelocityMS = (ChainringTeeth(Position) * SprocketFactor(Intensity)) * (static_cast<float>(RPM) * OneSixtieth);
	VelocityKmH = VelocityMS * 3.6f;
}

float UCPP_FL_Formulas::SteepnessFromIntensity(int32 Intensity, CPP_ZR_TrainingPosition Position)
{
	// Intensity becomes the grade in percent only when standing, so 4 gives 4; other positions
	// ride on the flat.
	return Position == CPP_ZR_TrainingPosition::Standing ? static_cast<float>(Intensity) : 0.f;
}

// ---- Running ----------------------------------------------------------------------

float UCPP_FL_Formulas::Calculate_rFTP(float TimeSecondsForKnownDistance, float KnownDistanceKm)
{
	// Written as negated comparisons so that NaN is turned away together with zero and negative
	// values.
	if (!(TimeSecondsForKnownDistance > 0.f) || !(KnownDistanceKm > 0.f))
	{
		return 0.f;
	}
	// Distance coverable in an hour: d * (3600 / t)^(1/1.07); an hour over it.
	const float Result = 60.000004f / (powf(3600.f / TimeSecondsForKnownDistance, 0.93457937f) * KnownDistanceKm);
	// 10 km in 3000 s scales to about 11.86 km in an hour, a threshold pace of about 5.06 min per
	// km. Extreme input that overflows ends as 0.
	return FMath::IsFinite(Result) ? Result : 0.f;
}

float UCPP_FL_Formulas::EstimateTimeForDistance(float UnknownDistanceKM, float TimeInSecondsForKnowDistance, float KnownDistanceKm)
{
	if (!(KnownDistanceKm > 0.f))
	{
		return 0.f;
	}
	const float Ratio = UnknownDistanceKM / KnownDistanceKm;
	// Time grows slightly faster than distance: 5 km in 1500 s predicts 1500 * 2^1.07, about 3149
	// s, for 10 km.
	const float Result = static_cast<float>(static_cast<double>(TimeInSecondsForKnowDistance) * std::pow(static_cast<double>(Ratio), 1.07));
	// A negative distance makes the power NaN, which is returned as 0.
	return FMath::IsFinite(Result) ? Result : 0.f;
}

float UCPP_FL_Formulas::GetGradePaceAdjustment(float GradePercent)
{
	return GradeAdjustment(GradePercent);
}

float UCPP_FL_Formulas::PaceToGradeAdjustedPace(float FlatPace, float GradePercent)
{
	if (!(FlatPace > 0.f))
	{
		return 0.f;
	}
	// Uphill raises the number, so 5.0 at 5 % becomes 5.667. The floor keeps a steep descent from
	// turning a very fast pace into zero or less, which other functions read as no pace.
	return FMath::Max(FlatPace + GradeAdjustment(GradePercent), 0.01f);
}

float UCPP_FL_Formulas::GradeAdjustedPaceToPace(float GradeAdjustedPace, float GradePercent)
{
	if (!(GradeAdjustedPace > 0.f))
	{
		return 0.f;
	}
	// Reverses PaceToGradeAdjustedPace for the same grade, 5.667 at 5 % giving 5.0, unless the
	// floor took effect in either direction.
	return FMath::Max(GradeAdjustedPace - GradeAdjustment(GradePercent), 0.01f);
}

// Seconds may exceed 59: 4 minutes and 90 seconds give 5.5, the same as 5 minutes and 30 seconds.
float UCPP_FL_Formulas::MakePace(int32 Minutes, int32 Seconds)
{
	return static_cast<float>(Seconds) * OneSixtieth + static_cast<float>(Minutes);
}

float UCPP_FL_Formulas::PaceMillisecondsToPace(int32 PaceMS)
{
	// The factor is 1 / 60000, so 330000 ms per km gives 5.5.
	return static_cast<float>(PaceMS) * 1.6666667e-5f;
}

int32 UCPP_FL_Formulas::PaceToPaceMilliseconds(float Pace)
{
	// The fraction is cut off, not rounded, so a product of 329999.97 would give 329999.
	return FMath::TruncToInt32(Pace * 60000.f);
}

FString UCPP_FL_Formulas::PaceToDisplayString(float Pace)
{
	return PaceText(Pace);
}

float UCPP_FL_Formulas::PaceFromDisplayString(const FString& DisplayString)
{
	// The dash is what PaceText writes for no pace, so it reads back as 0.
	if (DisplayString.Equals(TEXT("-"), ESearchCase::IgnoreCase))
	{
		return 0.f;
	}
	TArray<FString> Parts;
	// Empty parts are dropped, so ":30" leaves a single part and yields 0.
	DisplayString.ParseIntoArray(Parts, TEXT(":"), true);
	if (Parts.Num() < 2)
	{
		return 0.f;
	}
	const float Minutes = FCString::Atof(*Parts[0]);
	const float Seconds = FCString::Atof(*Parts[1]);
	// "05:30" gives 5.5. Parts after the second are ignored.
	return Seconds * OneSixtieth + Minutes;
}

float UCPP_FL_Formulas::PaceToPercent_rFTP(float Pace, float rFTP, float InclinationPercent)
{
	// Zero, undefined and (having no flat-equivalent) negative paces.
	if (!(Pace > 0.f))
	{
		return 0.f;
	}
	return PercentOfThreshold(Pace, rFTP, InclinationPercent);
}

float UCPP_FL_Formulas::Percent_rFTP_ToPace(float Percent_rFTP, float rFTP, float InclinationPercent)
{
	// Zero would divide below, and NaN would spread into the result.
	if (Percent_rFTP == 0.f || FMath::IsNaN(Percent_rFTP))
	{
		return 0.f;
	}
	const float FlatPace = 100.f / Percent_rFTP * rFTP;
	if (!(FlatPace > 0.f))
	{
		return 0.f;
	}
	// The reverse of PaceToPercent_rFTP: 80 % of an rFTP of 5.0 is 6.25 on the flat, and 3 %
	// uphill adds 0.4 for 6.65.
	return FMath::Max(FlatPace + GradeAdjustment(InclinationPercent), 0.01f);
}

int32 UCPP_FL_Formulas::ZoneFromPace(float Pace, float rFTP, float InclinationPercent)
{
	// No usable pace counts as the easiest zone.
	if (!(Pace > 0.f))
	{
		return 1;
	}
	return ZoneFromPercent_rFTP(PercentOfThreshold(Pace, rFTP, InclinationPercent));
}

int32 UCPP_FL_Formulas::ZoneFromPercent_rFTP(float Percent_rFTP)
{
	// The test is negated so that NaN lands in zone 1. Each upper limit belongs to its own zone:
	// 88 is zone 2, anything just above it zone 3.
	if (!(Percent_rFTP > 78.f))
	{
		return 1;
	}
	if (Percent_rFTP <= 88.f)
	{
		return 2;
	}
	if (Percent_rFTP <= 94.f)
	{
		return 3;
	}
	if (Percent_rFTP <= 103.f)
	{
		return 4;
	}
	if (Percent_rFTP <= 111.f)
	{
		return 5;
	}
	if (Percent_rFTP <= 125.f)
	{
		return 6;
	}
	return 7;
}

void UCPP_FL_Formulas::Percent_rFTP_ZoneBoundaries(int32 Zone, float& LowerFloat, float& UpperFloat, FString& Lower, FString& Upper)
{
	// Zones outside 1 to 7 get the nearest row. For zone 7 the number is 150 while the text says
	// "n/a".
	const FZoneRow& Row = ZoneRows[ClampZone(Zone) - 1];
	LowerFloat = Row.LowerNumber;
	UpperFloat = Row.UpperNumber;
	Lower = Row.LowerText;
	Upper = Row.UpperText;
}

void UCPP_FL_Formulas::PaceZoneBoundariesFor_rFTP(float rFTP, int32 Zone, float InclinationPercent, float& Lower, float& Upper,
	FString& AsString, FString& AsStringWithWhitespaces)
{
	const int32 Z = ClampZone(Zone);
	const float A = GradeAdjustment(InclinationPercent);

	// Upper is the fast end of the zone and therefore the smaller number. For rFTP 5.0 on the
	// flat, zone 4 runs from 4.854 to 5.336, shown as 04:51-05:20.
	Upper = static_cast<float>(FastEnd(rFTP, Z) + A);
	if (Z == 1)
	{
		// The pace at 50 % of rFTP.
		Lower = 2.f * rFTP + A;
	}
	else if (Z == 7)
	{
		// Zone 6 ends at 0.8 of rFTP, so zone 7 begins one second per km slower than that.
		Lower = rFTP * 0.8f + OneSixtieth + A;
	}
	else
	{
		// One second per km slower than the fast end of the next slower zone.
		Lower = static_cast<float>(FastEnd(rFTP, Z - 1) + 1.0 / 60.0 + A);
	}
	const FString UpperText = PaceText(Upper);
	const FString LowerText = PaceText(Lower);
	AsString = UpperText + TEXT("-") + LowerText;
	AsStringWithWhitespaces = UpperText + TEXT(" - ") + LowerText;
}

// Energy cost per kilogram and metre, times weight and speed, scaled by 0.289. On the flat the
// cost is 3.6, so 70 kg at 3 m/s gives about 218 W. Unlike in GradeAdjustment, the grade is not
// limited here.
float UCPP_FL_Formulas::PowerFromRunningSpeed(float VelocityMS, float WeightKG, float InclinationPercent)
{
	const float I = InclinationPercent * 0.01f;
	const float Square = InclinationPercent * InclinationPercent;
	// The factors 1e-4 and 1e-8 turn the second and fourth power of a percentage into those of a
	// fraction.
	const float I2 = Square * 9.9999997e-5f;
	const float I4 = (Square * Square) * 9.9999991e-9f;
	// Minetti et al.: 155.4 i^5 - 30.4 i^4 - 43.3 i^3 + 46.3 i^2 + 19.5 i + 3.6 J/(kg m).
	const float I5 = I * I4;
	const float I3 = I * I2;
	const float Linear = 19.5f * I;
	const float Cost = static_cast<float>(155.4 * I5 - 30.4 * I4 - 43.3 * I3 + 46.3 * I2 + (Linear + 3.6));
	const float SpeedTimesWeight = VelocityMS * WeightKG;
	return static_cast<float>(Cost * 0.289 * SpeedTimesWeight);
}

// ---- Training load, heart rate and energy -----------------------------------------

float UCPP_FL_Formulas::NormalizedPower(const TArray<int32>& Array)
{
	return NormalizedMean(Array);
}

float UCPP_FL_Formulas::NormalizedGradedPace(const TArray<float>& Array)
{
	return NormalizedMean(Array);
}

float UCPP_FL_Formulas::IF(float NP, float FTP)
{
	// Covers zero, negative and NaN thresholds, so the division always has a positive divisor.
	if (!(FTP > 0.f))
	{
		return 0.f;
	}
	return NP / FTP;
}

float UCPP_FL_Formulas::TSS(float Sec, float NP, float IF, float FTP)
{
	if (!(FTP > 0.f))
	{
		return 0.f;
	}
	// The constant is 100 / 3600, so one hour at threshold scores 100: with NP and FTP both 250
	// and IF 1, 3600 s give 100.
	return (0.027777778f / FTP) * IF * (Sec * NP);
}

// averageCount is the number of earlier samples joined to the current one, so a full window holds
// one more than that. With 2, the input 3, 6, 9, 12 gives 3, 4.5, 6, 9. A negative count acts as 0
// and returns the input values.
TArray<float> UCPP_FL_Formulas::RollingAverage(const TArray<float>& arrayIn, int32 averageCount)
{
	const int32 Count = FMath::Max(averageCount, 0);
	TArray<float> Result;
	Result.Reserve(arrayIn.Num());
	for (int32 i = 0; i < arrayIn.Num(); ++i)
	{
		const int32 First = FMath::Max(0, i - Count);
		float Sum = 0.f;
		for (int32 j = First; j <= i; ++j)
		{
			Sum += arrayIn[j];
		}
		// Divides by the samples really in the window, which is shorter at the start of the array.
		Result.Add(Sum / static_cast<float>(i - First + 1));
	}
	return Result;
}

// Age 35 gives 182.5 and returns 182.
int32 UCPP_FL_Formulas::EstimateMaximumHeartRate(int32 AgeInYears)
{
	// Gellish et al. (2007): 207 - 0.7 * age, rounded down.
	return FMath::FloorToInt32(207.0 - 0.7 * static_cast<double>(AgeInYears));
}

float UCPP_FL_Formulas::WattsFromHeartRate(int32 HeartRate, int32 FTP, int32 MaxHR)
{
	if (!(static_cast<float>(MaxHR) > 1e-5f))
	{
		return 0.f;
	}
	// With an FTP of 200, a heart rate of 171 out of 190 gives 1.5 * 200 = 300 W.
	return static_cast<float>(FTP) * ThresholdFraction(HeartRate, MaxHR);
}

float UCPP_FL_Formulas::PaceFromHeartRate(int32 HeartRate, float rFTP, int32 MaxHR)
{
	if (!(static_cast<float>(MaxHR) > 1e-5f))
	{
		return 0.f;
	}
	const float Fraction = ThresholdFraction(HeartRate, MaxHR);
	// Divides where the watts version multiplies, because a faster pace is a smaller number: rFTP
	// 5.0 at 1.5 gives 3.33. At a quarter of the maximum or less the fraction is 0, and the answer
	// is no pace.
	return Fraction > 1e-5f ? rFTP / Fraction : 0.f;
}

// 200 W for 3600 s is 720 kJ and is reported as 720.
void UCPP_FL_Formulas::Kcal_FTP(float AveragePower, int32 WorkoutInSeconds, int32& KcalInt, float& KcalFloat)
{
	// Work in kilojoules, taken as kilocalories.
	SetKcal((static_cast<float>(WorkoutInSeconds) * AveragePower) * 0.001f, KcalInt, KcalFloat);
}

void UCPP_FL_Formulas::Kcal_HR(CPP_Gender Gender, int32 AverageHeartrate, int32 WeightInKg, int32 Age, int32 WorkoutInSeconds,
	int32& KcalInt, float& KcalFloat)
{
	// Keytel et al. (2005), kJ/min divided by 4.184.
	const float HR = static_cast<float>(AverageHeartrate);
	const float W = static_cast<float>(WeightInKg);
	const float Years = static_cast<float>(Age);
	float PerMinute = 0.f;
	// Unset and nonbinary share the female equation. An unlisted value leaves the rate, and so the
	// result, at 0.
	switch (Gender)
	{
		case CPP_Gender::Male:
			// For 150 beats, 75 kg and age 40 this is about 14.94 per minute, or 896.5 over an
			// hour.
			PerMinute = ((W * 0.047514338f + HR * 0.15078872f) + Years * 0.048207454f) - 13.168475f;
			break;
		case CPP_Gender::Unset:
		case CPP_Gender::Nonbinary:
		case CPP_Gender::Female:
			PerMinute = ((HR * 0.10688336f - 4.8762426f) - W * 0.030186426f) + Years * 0.017686425f;
			break;
		default:
			break;
	}
	const float Kcal = PerMinute * (static_cast<float>(WorkoutInSeconds) * OneSixtieth);
	// The equations go below zero at low heart rates; spent energy never does.
	SetKcal(FMath::Max(Kcal, 0.f), KcalInt, KcalFloat);
}

// Uses a flat hourly rate, so only duration and gender matter: 1800 s give 375 for male and 350
// for the other listed values.
void UCPP_FL_Formulas::Kcal_RPE(CPP_Gender Gender, int32 WorkoutInSeconds, int32& KcalInt, float& KcalFloat)
{
	float PerHour = 0.f;
	switch (Gender)
	{
		case CPP_Gender::Male: PerHour = 750.f; break;
		case CPP_Gender::Unset:
		case CPP_Gender::Nonbinary:
		case CPP_Gender::Female: PerHour = 700.f; break;
		default: break;
	}
	SetKcal((static_cast<float>(WorkoutInSeconds) * PerHour) * 0.00027777778f, KcalInt, KcalFloat);
}
