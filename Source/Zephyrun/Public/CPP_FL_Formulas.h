#pragma once

// The training formulas: cycling physics, running pace and zones, training load,
// heart-rate estimates and energy. Stateless; single precision unless a step
// says otherwise, with the literal constants the product has always used.

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "TrainingTypes.h"
#include "UObject/Reflection.h"

class UCPP_FL_Formulas : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UCPP_FL_Formulas, UBlueprintFunctionLibrary)

public:
	// ---- Cycling physics (velocities in m/s or km/h, weight in kg, steepness in percent)

	static float AerodynamicDrag(float Velocity, float FrontalArea);
	static float GravitationalForce(float Weight, float Steepness);
	static float RollingResistance(float Weight, float Steepness);
	// Power at the pedals for a speed; bKmh picks which velocity argument is used.
	static float PowerNeededForVelocity(bool bKmh, float VelocityMS, float VelocityKmH, float Weight, float Steepness, float FrontalArea);
	// The speed that needs Power, by bisection in [-1000, 1000] m/s (at most 100 steps,
	// 0.001 W tolerance). An undefined power gives 0.
	static void VelocityFromPower(float& VelocityMS, float& VelocityKmH, float Power, float Weight, float Steepness, float FrontalArea);
	static void VelocityFromCadence(int32 RPM, float& VelocityMS, float& VelocityKmH);
	static void VelocityFromCadenceAndIntensity(int32 RPM, int32 Intensity, CPP_ZR_TrainingPosition Position, float& VelocityMS,
		float& VelocityKmH);
	static float SteepnessFromIntensity(int32 Intensity, CPP_ZR_TrainingPosition Position);

	// ---- Running (paces in minutes per km as decimals, grades in percent)

	// 0 for a time or distance that is not positive.
	static float Calculate_rFTP(float TimeSecondsForKnownDistance, float KnownDistanceKm);
	// 0 for a known distance that is not positive.
	static float EstimateTimeForDistance(float UnknownDistanceKM, float TimeInSecondsForKnowDistance, float KnownDistanceKm);
	static float GetGradePaceAdjustment(float GradePercent);
	static float PaceToGradeAdjustedPace(float FlatPace, float GradePercent);
	static float GradeAdjustedPaceToPace(float GradeAdjustedPace, float GradePercent);
	static float MakePace(int32 Minutes, int32 Seconds);
	static float PaceMillisecondsToPace(int32 PaceMS);
	static int32 PaceToPaceMilliseconds(float Pace);
	// "mm:ss", or "-" for no pace.
	static FString PaceToDisplayString(float Pace);
	static float PaceFromDisplayString(const FString& DisplayString);
	// A pace that is not positive gives 0.
	static float PaceToPercent_rFTP(float Pace, float rFTP, float InclinationPercent);
	static float Percent_rFTP_ToPace(float Percent_rFTP, float rFTP, float InclinationPercent);
	// A pace that is not positive gives zone 1.
	static int32 ZoneFromPace(float Pace, float rFTP, float InclinationPercent);
	static int32 ZoneFromPercent_rFTP(float Percent_rFTP);
	static void Percent_rFTP_ZoneBoundaries(int32 Zone, float& LowerFloat, float& UpperFloat, FString& Lower, FString& Upper);
	// Upper is the fast end of the zone, Lower the slow end; the texts name the faster first.
	static void PaceZoneBoundariesFor_rFTP(float rFTP, int32 Zone, float InclinationPercent, float& Lower, float& Upper,
		FString& AsString, FString& AsStringWithWhitespaces);
	// The energy cost of running on a gradient (Minetti et al., 2002) times speed and weight.
	static float PowerFromRunningSpeed(float VelocityMS, float WeightKG, float InclinationPercent);

	// ---- Training load, heart rate and energy

	static float NormalizedPower(const TArray<int32>& Array);
	static float NormalizedGradedPace(const TArray<float>& Array);
	// 0 when FTP is not positive.
	static float IF(float NP, float FTP);
	// 0 when FTP is not positive.
	static float TSS(float Sec, float NP, float IF, float FTP);
	// Mean of each value and up to averageCount values before it (a negative count is taken as 0).
	static TArray<float> RollingAverage(const TArray<float>& arrayIn, int32 averageCount);
	static int32 EstimateMaximumHeartRate(int32 AgeInYears);
	static float WattsFromHeartRate(int32 HeartRate, int32 FTP, int32 MaxHR);
	static float PaceFromHeartRate(int32 HeartRate, float rFTP, int32 MaxHR);
	static void Kcal_FTP(float AveragePower, int32 WorkoutInSeconds, int32& KcalInt, float& KcalFloat);
	// Never below 0: the heart-rate equations turn negative at low heart rates.
	static void Kcal_HR(CPP_Gender Gender, int32 AverageHeartrate, int32 WeightInKg, int32 Age, int32 WorkoutInSeconds, int32& KcalInt,
		float& KcalFloat);
	static void Kcal_RPE(CPP_Gender Gender, int32 WorkoutInSeconds, int32& KcalInt, float& KcalFloat);
};
