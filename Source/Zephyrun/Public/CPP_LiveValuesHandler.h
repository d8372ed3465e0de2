#pragma once

// One participant's (or one team's) workout values: the profile, the current,
// highest and mean value of each signal, the per-second series, distance,
// elevation, energy, training load and best values. Content creates one per
// participant, initialises it, feeds it once per second and reads it back. One
// call of the live update is one second; nothing here keeps time of its own.

#include <span>

#include "ActivityType.h"
#include "CoreMinimal.h"
#include "Misc/DateTime.h"
#include "TrainingTypes.h"
#include "UObject/Object.h"
#include "ZephyrunDelegates.h"

class UCPP_LiveValuesHandler : public UObject
{
	KESTO_DECLARE_CLASS(UCPP_LiveValuesHandler, UObject)

public:
	// ---- Profile and workout

	// Age is the difference of calendar years between today (local) and the birth
	// date; weight is whole kilograms, truncated.
	void Initialize(CPP_Gender InGender, FDateTime BirthDate, int32 WeightInGrams, bool InIsOpenGoal);
	// A new workout: every workout value back to 0 and every series emptied; the
	// profile and the competition values stay.
	void Reset();

	// ---- Per-signal updates

	// A heart rate or cadence of 0 or less is no sample and changes nothing.
	void UpdateHR(int32 HRRaw);
	void UpdateRPM(int32 CadenceTimeSmoothed);
	// Every power is a sample, 0 and negative included.
	void UpdateWatt(int32 Watt);
	// Speed from power (when at least 1 W), else from cadence and the virtual gear.
	void UpdateVelocity_Cycling(int32 PowerTimeSmoothed, int32 CadenceTimeSmoothed, int32 Intensity, CPP_ZR_TrainingPosition Position,
		float Steepness);
	void UpdateElevationGainLoss(float SpeedKmh, float Inclination);

	// ---- The once-per-second feed and derived values

	// Pace is accepted and not used; Rowing changes nothing.
	void UpdateLiveValues(int32 CadenceTimeSmoothed, int32 HRRaw, int32 PowerTimeSmoothed, float SpeedKmh, float Pace, float Inclination,
		CPP_ZR_TrainingPosition CyclingTrainingPosition, int32 FTP, int32 HRmax, float rFTP, int32 Zone, ActivityType Activity);
	void UpdateKcal_Cycling(int32 PowerTimeSmoothed, int32 HRRaw);
	void UpdateKcal_Running(int32 Watt, int32 HRRaw);
	void UpdateNP();
	// IF and TSS are 0 for an FTP of 0 or less.
	void UpdateIF_Cycling(int32 FTP);
	void UpdateTSS_Cycling(int32 FTP);
	void UpdateBestAverageWatts();
	// A distance whose time cannot be found keeps the best time found before.
	void UpdateBestTimes();
	void UpdateNormalizedGradedPace();
	// Mean of the newest TimeframeInSeconds power samples; Ok false and 0 for a time
	// frame of 0 or less or longer than the series.
	float AverageWattInTimeframe(int32 TimeframeInSeconds, bool& Ok);
	// Seconds needed for the newest DistanceMeters metres of the speed series.
	int32 TimeForLastDistance(float DistanceMeters, bool& Ok);

	// ---- Getters

	int32 GetCurrentHR() const { return CurrentHR; }
	int32 GetMaxHR() const { return MaxHR; }
	float GetAverageHR() const { return AverageHR; }
	int32 GetCurrentRPM() const { return CurrentRPM; }
	int32 GetMaxRPM() const { return MaxRPM; }
	float GetAverageRPM() const { return AverageRPM; }
	int32 GetCurrentWatt() const { return CurrentWatt; }
	int32 GetMaxWatt() const { return MaxWatt; }
	float GetAverageWatt() const { return AverageWatt; }
	float GetWattPerKilo() const { return WattPerKilo; }
	float GetAverageWattPerKilo() const { return AverageWattPerKilo; }
	float GetCurrentVelocityKmh() const { return CurrentVelocityKmh; }
	float GetMaxVelocityKmh() const { return MaxVelocityKmh; }
	float GetAverageVelocityKmh() const { return AverageVelocityKmh; }
	float GetTotalDistanceKm() const { return TotalDistanceKm; }
	float GetCurrentInclination() const { return CurrentInclination; }
	float GetCurrentElevationChange() const { return CurrentElevationChange; }
	float GetTotalElevationGainMeters() const { return TotalElevationGainMeters; }
	float GetTotalElevationLossMeters() const { return TotalElevationLossMeters; }
	TArray<int32> GetHRValues() const { return HRValues; }
	TArray<int32> GetWattValues() const { return WattValues; }
	TArray<float> GetVelocityKmhValues() const { return VelocityKmhValues; }
	TArray<float> GetInclinationValues() const { return InclinationValues; }
	TArray<float> GetElevationChangeValues() const { return ElevationChangeValues; }

	float GetCurrentKcal() const { return CurrentKcal; }
	float GetAverageKcal() const { return AverageKcal; }
	float GetTotalKcal() const { return TotalKcal; }
	float GetNP() const { return NP; }
	float GetIF() const { return IF; }
	float GetTSS() const { return TSS; }
	int32 GetBestAverage5SecWatt() const { return BestAverage5SecWatt; }
	int32 GetBestAverage1MinWatt() const { return BestAverage1MinWatt; }
	int32 GetBestAverage5MinWatt() const { return BestAverage5MinWatt; }
	int32 GetBestAverage20MinWatt() const { return BestAverage20MinWatt; }
	int32 GetBestAverage60MinWatt() const { return BestAverage60MinWatt; }
	int32 GetBest400mTimeSeconds() const { return Best400mTimeSeconds; }
	int32 GetBest1000mTimeSeconds() const { return Best1000mTimeSeconds; }
	int32 GetBest5000mTimeSeconds() const { return Best5000mTimeSeconds; }
	int32 GetBest10000mTimeSeconds() const { return Best10000mTimeSeconds; }

	// ---- Team, competition and laps

	// Called on a team's handler: the members' sum of each value over their number
	// (integers truncated, floats times the reciprocal). Members that are none are left
	// out of sum and count; without a member nothing changes.
	void UpdateValuesForTeam(TArray<UCPP_LiveValuesHandler*> TeamMemberLiveValueHandlers);
	// Called on a late member's handler: the team's averages, weighed like
	// SecondsSinceGameStarted earlier samples (clamped to 0 .. a week), with that many
	// samples of the team's mean power appended and NP's fourth-power mean carried, so
	// the member's values continue from the team's. A team that is none changes nothing.
	void SetValuesToCurrentTeamAverage(UCPP_LiveValuesHandler* TeamLiveValueHandler, int32 SecondsSinceGameStarted);
	// How many members the predicate accepts, asked in array order; members that are
	// none are not asked, and an unbound predicate accepts nobody.
	int32 GetNumberofCompliantTeamMembers(TArray<UCPP_LiveValuesHandler*> TeamMemberLiveValueHandlers,
		const FIsTeamMemberCompliant& IsTeamMemberCompliant);
	// Stores the values; a new lap number above 0 ends the lap under way (timed on the
	// monotonic clock, so a change of the local offset cannot bend it) and starts the next.
	void UpdateLiveCompetitionValues(int32 InRank, float InTargetValue, float InSecondaryTargetValue, float Points, int32 InCurrentLap);

	int32 GetRank() const { return Rank; }
	int32 GetCurrentLap() const { return CurrentLap; }
	float GetTargetValue() const { return TargetValue; }
	float GetSecondaryTargetValue() const { return SecondaryTargetValue; }
	float GetTargetPoints() const { return TargetPoints; }
	// Milliseconds; 10^8 until a lap has been timed.
	float GetBestLapTime() const { return BestLapTime; }
	TArray<float> GetLast10TargetValues() const { return Last10TargetValues; }
	TArray<float> GetLast10PointValues() const { return Last10PointValues; }
	bool GetIsFinished() const { return IsFinished; }

	// The longest history a late member is seeded with.
	static constexpr int32 MaxSeededSeconds = 7 * 24 * 3600;

	// Not reflected: the profile as Initialize left it (for native readers and tests).
	CPP_Gender GetGender() const { return Gender; }
	int32 GetWeightKg() const { return WeightKg; }
	int32 GetAgeYears() const { return AgeYears; }
	bool GetIsOpenGoal() const { return IsOpenGoal; }

private:
	// Appends a power sample to the series and to its prefix sums; every writer of
	// WattValues goes through here so that the window sums stay right.
	void AppendWattSample(int32 Watt);
	// Sum of the newest Count power samples (Count at most the series' length), exact.
	int64 SumOfNewestWatts(int32 Count) const;
	void RecordVelocity(float VelocityKmh);
	void UpdateKcal(int32 Power, int32 HeartRate);
	// IF and TSS from NP over a threshold power; both 0 when the threshold is not positive.
	void UpdateIFAndTSS(float ThresholdPower);
	float InverseWeight() const;
	// The float values a team averages over its members and a late member copies.
	static std::span<float UCPP_LiveValuesHandler::* const> TeamFloatFields();

	// Profile
	CPP_Gender Gender = CPP_Gender::Unset;
	int32 WeightKg = 0;
	int32 AgeYears = 0;
	bool IsOpenGoal = false;

	// Heart rate
	int32 CurrentHR = 0;
	int32 MaxHR = 0;
	float AverageHR = 0.f;
	TArray<int32> HRValues;
	int32 HRSampleCount = 0;

	// Speed and distance
	float CurrentVelocityKmh = 0.f;
	float MaxVelocityKmh = 0.f;
	float AverageVelocityKmh = 0.f;
	TArray<float> VelocityKmhValues;
	int32 VelocitySampleCount = 0;
	float TotalDistanceKm = 0.f;

	// Power. WattPrefixSums[i] is the exact sum of the first i samples, so any window
	// sum is one subtraction whatever the series' length.
	int32 CurrentWatt = 0;
	int32 MaxWatt = 0;
	float AverageWatt = 0.f;
	float WattPerKilo = 0.f;
	float AverageWattPerKilo = 0.f;
	TArray<int32> WattValues;
	TArray<int64> WattPrefixSums;
	int32 WattSampleCount = 0;

	// Cadence
	int32 CurrentRPM = 0;
	int32 MaxRPM = 0;
	float AverageRPM = 0.f;
	int32 RPMSampleCount = 0;

	// Inclination and elevation
	float CurrentInclination = 0.f;
	TArray<float> InclinationValues;
	float CurrentElevationChange = 0.f;
	float TotalElevationGainMeters = 0.f;
	float TotalElevationLossMeters = 0.f;
	TArray<float> ElevationChangeValues;

	// Energy and training load
	float CurrentKcal = 0.f;
	float AverageKcal = 0.f;
	float TotalKcal = 0.f;
	int32 KcalSampleCount = 0;
	float NP = 0.f;
	float NPFourthPowerMean = 0.f;
	int32 NPSampleCount = 0;
	float IF = 0.f;
	float TSS = 0.f;
	int32 BestAverage5SecWatt = 0;
	int32 BestAverage1MinWatt = 0;
	int32 BestAverage5MinWatt = 0;
	int32 BestAverage20MinWatt = 0;
	int32 BestAverage60MinWatt = 0;
	int32 Best400mTimeSeconds = 0;
	int32 Best1000mTimeSeconds = 0;
	int32 Best5000mTimeSeconds = 0;
	int32 Best10000mTimeSeconds = 0;
	float NormalizedGradedPace = 0.f;

	// Competition and laps (kept by Reset)
	int32 Rank = 0;
	float TargetValue = 0.f;
	float SecondaryTargetValue = 0.f;
	float TargetPoints = 0.f;
	bool IsFinished = false;
	int32 CurrentLap = 0;
	// Local date-time the current lap number was first seen; the lap is timed from
	// LapStartSeconds (monotonic, negative until a lap has started).
	FDateTime LapStartTime;
	double LapStartSeconds = -1.0;
	// Milliseconds; 10^8 means no lap timed yet.
	float BestLapTime = 100000000.f;
	TArray<float> Last10TargetValues;
	TArray<float> Last10PointValues;
};
