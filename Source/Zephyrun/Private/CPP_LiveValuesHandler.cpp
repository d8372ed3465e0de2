/*
 * Turns samples of heart rate, cadence, power and speed into the live figures of a workout:
 * current, maximum and mean values, distance, energy, elevation, training load, best efforts and
 * lap times. UpdateLiveValues is the main entry and expects one call per second, since distance,
 * energy and training load count each sample as one second. It runs the per-signal updates in a
 * fixed order, because later ones read what earlier ones stored. Two further methods average
 * several handlers into a team handler and seed a handler from such a team.
 */
#include "CPP_LiveValuesHandler.h"

#include <cmath>

#include "CPP_FL_Formulas.h"
#include "HAL/PlatformTime.h"
#include "UObject/Reflection.h"
#include "Zephyrun.h"
#include "ZiziVozuBPLibrary.h"

KESTO_IMPLEMENT_CLASS(UCPP_LiveValuesHandler, ZEPHYRUN_PACKAGE, CLASS_None)
{
	using H = UCPP_LiveValuesHandler;
	const EFunctionFlags Call = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_Final);
	// Pure functions have no execution pin in Blueprint and may be evaluated again for each node
	// that reads them, so a function with side effects belongs under Call.
	const EFunctionFlags Pure = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Final);

	// The strings are the names Blueprint content uses, so changing one breaks existing graphs
	// even if the C++ name stays. Parameter names follow the C++ order but may differ in spelling:
	// InGender appears as Gender.
	B.Function<&H::Initialize>("Initialize", Call, {"Gender", "BirthDate", "WeightInGrams", "InIsOpenGoal"});
	B.Function<&H::Reset>("Reset", Call);
	B.Function<&H::UpdateHR>("UpdateHR", Call, {"HRRaw"});
	B.Function<&H::UpdateRPM>("UpdateRPM", Call, {"CadenceTimeSmoothed"});
	B.Function<&H::UpdateWatt>("UpdateWatt", Call, {"Watt"});
	B.Function<&H::UpdateVelocity_Cycling>("UpdateVelocity_Cycling", Call,
		{"PowerTimeSmoothed", "CadenceTimeSmoothed", "Intensity", "Position", "Steepness"});
	B.Function<&H::UpdateElevationGainLoss>("UpdateElevationGainLoss", Call, {"SpeedKmh", "Inclination"});

	B.Function<&H::UpdateLiveValues>("UpdateLiveValues", Call,
		{"CadenceTimeSmoothed", "HRRaw", "PowerTimeSmoothed", "SpeedKmh", "Pace", "Inclination", "CyclingTrainingPosition", "FTP", "HRmax",
			"rFTP", "Zone", "ActivityType"});
	B.Function<&H::UpdateKcal_Cycling>("UpdateKcal_Cycling", Call, {"PowerTimeSmoothed", "HRRaw"});
	B.Function<&H::UpdateKcal_Running>("UpdateKcal_Running", Call, {"Watt", "HRRaw"});
	B.Function<&H::UpdateNP>("UpdateNP", Call);
	B.Function<&H::UpdateIF_Cycling>("UpdateIF_Cycling", Call, {"FTP"});
	B.Function<&H::UpdateTSS_Cycling>("UpdateTSS_Cycling", Call, {"FTP"});
	B.Function<&H::UpdateBestAverageWatts>("UpdateBestAverageWatts", Call);
	B.Function<&H::UpdateBestTimes>("UpdateBestTimes", Call);
	B.Function<&H::UpdateNormalizedGradedPace>("UpdateNormalizedGradedPace", Call);
	B.Function<&H::AverageWattInTimeframe>("AverageWattInTimeframe", Call, {"TimeframeInSeconds", "Ok"});
	B.Function<&H::TimeForLastDistance>("TimeForLastDistance", Call, {"DistanceMeters", "Ok"});

	B.Function<&H::GetCurrentHR>("GetCurrentHR", Pure);
	B.Function<&H::GetMaxHR>("GetMaxHR", Pure);
	B.Function<&H::GetAverageHR>("GetAverageHR", Pure);
	B.Function<&H::GetCurrentRPM>("GetCurrentRPM", Pure);
	B.Function<&H::GetMaxRPM>("GetMaxRPM", Pure);
	B.Function<&H::GetAverageRPM>("GetAverageRPM", Pure);
	B.Function<&H::GetCurrentWatt>("GetCurrentWatt", Pure);
	B.Function<&H::GetMaxWatt>("GetMaxWatt", Pure);
	B.Function<&H::GetAverageWatt>("GetAverageWatt", Pure);
	B.Function<&H::GetWattPerKilo>("GetWattPerKilo", Pure);
	B.Function<&H::GetAverageWattPerKilo>("GetAverageWattPerKilo", Pure);
	B.Function<&H::GetCurrentVelocityKmh>("GetCurrentVelocityKmh", Pure);
	B.Function<&H::GetMaxVelocityKmh>("GetMaxVelocityKmh", Pure);
	B.Function<&H::GetAverageVelocityKmh>("GetAverageVelocityKmh", Pure);
	B.Function<&H::GetTotalDistanceKm>("GetTotalDistanceKm", Pure);
	B.Function<&H::GetCurrentInclination>("GetCurrentInclination", Pure);
	B.Function<&H::GetCurrentElevationChange>("GetCurrentElevationChange", Pure);
	B.Function<&H::GetTotalElevationGainMeters>("GetTotalElevationGainMeters", Pure);
	B.Function<&H::GetTotalElevationLossMeters>("GetTotalElevationLossMeters", Pure);
	B.Function<&H::GetHRValues>("GetHRValues", Pure);
	B.Function<&H::GetWattValues>("GetWattValues", Pure);
	B.Function<&H::GetVelocityKmhValues>("GetVelocityKmhValues", Pure);
	B.Function<&H::GetInclinationValues>("GetInclinationValues", Pure);
	B.Function<&H::GetElevationChangeValues>("GetElevationChangeValues", Pure);

	B.Function<&H::GetCurrentKcal>("GetCurrentKcal", Pure);
	B.Function<&H::GetAverageKcal>("GetAverageKcal", Pure);
	B.Function<&H::GetTotalKcal>("GetTotalKcal", Pure);
	B.Function<&H::GetNP>("GetNP", Pure);
	B.Function<&H::GetIF>("GetIF", Pure);
	B.Function<&H::GetTSS>("GetTSS", Pure);
	B.Function<&H::GetBestAverage5SecWatt>("GetBestAverage5SecWatt", Pure);
	B.Function<&H::GetBestAverage1MinWatt>("GetBestAverage1MinWatt", Pure);
	B.Function<&H::GetBestAverage5MinWatt>("GetBestAverage5MinWatt", Pure);
	B.Function<&H::GetBestAverage20MinWatt>("GetBestAverage20MinWatt", Pure);
	B.Function<&H::GetBestAverage60MinWatt>("GetBestAverage60MinWatt", Pure);
	B.Function<&H::GetBest400mTimeSeconds>("GetBest400mTimeSeconds", Pure);
	B.Function<&H::GetBest1000mTimeSeconds>("GetBest1000mTimeSeconds", Pure);
	B.Function<&H::GetBest5000mTimeSeconds>("GetBest5000mTimeSeconds", Pure);
	B.Function<&H::GetBest10000mTimeSeconds>("GetBest10000mTimeSeconds", Pure);

	B.Function<&H::UpdateValuesForTeam>("UpdateValuesForTeam", Call, {"TeamMemberLiveValueHandlers"});
	B.Function<&H::SetValuesToCurrentTeamAverage>("SetValuesToCurrentTeamAverage", Call, {"TeamLiveValueHandler", "SecondsSinceGameStarted"});
	B.Function<&H::GetNumberofCompliantTeamMembers>("GetNumberofCompliantTeamMembers", Call,
		{"TeamMemberLiveValueHandlers", "IsTeamMemberCompliant"});
	B.Function<&H::UpdateLiveCompetitionValues>("UpdateLiveCompetitionValues", Call,
		{"Rank", "TargetValue", "SecondaryTargetValue", "Points", "CurrentLap"});
	B.Function<&H::GetRank>("GetRank", Pure);
	B.Function<&H::GetCurrentLap>("GetCurrentLap", Pure);
	B.Function<&H::GetTargetValue>("GetTargetValue", Pure);
	B.Function<&H::GetSecondaryTargetValue>("GetSecondaryTargetValue", Pure);
	B.Function<&H::GetTargetPoints>("GetTargetPoints", Pure);
	B.Function<&H::GetBestLapTime>("GetBestLapTime", Pure);
	B.Function<&H::GetLast10TargetValues>("GetLast10TargetValues", Pure);
	B.Function<&H::GetLast10PointValues>("GetLast10PointValues", Pure);
	B.Function<&H::GetIsFinished>("GetIsFinished", Pure);
}

namespace
{
	// Every reciprocal is the float nearest the fraction.
	constexpr float OneThirtieth = 1.0f / 30.0f;
	constexpr float OneHour = 3600.f;
	constexpr float OneOverHour = 1.0f / 3600.0f;

	// The mean of the samples so far in float: (N * mean + sample) / (N + 1).
	template <typename SampleT>
	void AddToMean(float& Mean, int32& Count, SampleT Sample)
	{
		// A mean of 100 over 2 samples and a new 130 give (2 x 100 + 130) / 3 = 110. Mean and
		// Count have to be reset or seeded together, or the next sample gets the wrong weight.
		Mean = (static_cast<float>(Count) * Mean + static_cast<float>(Sample)) / static_cast<float>(Count + 1);
		++Count;
	}

	float ChainringTeeth(CPP_ZR_TrainingPosition Position)
	{
		switch (Position)
		{
			case CPP_ZR_TrainingPosition::Seated: return 53.f;
			case CPP_ZR_TrainingPosition::Standing: return 42.f;
			// Any other position has 0 teeth, which makes the cadence-based speed 0.
			default: return 0.f;
		}
	}

	// Metres per crank turn per chainring tooth: a 2.098584 m wheel over the rear cog
	// of each intensity (28, 24, 21, 18, 15, 13, 12 teeth).
	float MetresPerTooth(int32 Intensity)
	{
		switch (Intensity)
		{
			case 2: return 0.087441f;
			case 3: return 0.09993257f;
			case 4: return 0.116588f;
			case 5: return 0.1399056f;
			case 6: return 0.16142954f;
			case 7: return 0.174882f;
			// Intensity 1 and anything outside 2 to 7 use the largest cog: 2.098584 / 28 =
			// 0.07494943.
			default: return 0.07494943f;
		}
	}

	// The speed in m/s at which the rider's power meets the resistance: bisection in
	// [-1000, 1000] to within 0.001 W, at most 100 halvings.
	float SpeedForPower(int32 Power, int32 WeightKg, float Steepness)
	{
		// Steepness is a percent grade: 5 means an angle of atan(0.05), about 2.9 degrees.
		const float Theta = atanf(Steepness * 0.01f);
		// The rider plus 7.711 kg of bicycle, in newtons.
		const float W = static_cast<float>(WeightKg) * 9.8067f + 75.61946f;
		// Slope force plus rolling resistance with a coefficient of 0.005. For 75 kg on level
		// ground W is about 811 N and this about 4.06 N; downhill it can turn negative.
		const float Resisting = W * sinf(Theta) + W * cosf(Theta) * 0.005f;
		const float Target = static_cast<float>(Power);
		// The first Mid is 0 and needs 0 W, so a positive Target moves Low to 0 and the search
		// goes on among forward speeds. With 200 W, 75 kg and no slope it ends near 9.3 m/s.
		float Low = -1000.f;
		float High = 1000.f;
		for (int32 Halvings = 0;;)
		{
			const float Mid = (Low + High) / 2.f;
			// 0.509 m² of frontal area times the drag factor; 1 / 0.98 for the drive train.
			const float Needed = (Resisting + 0.1965723f * (Mid * Mid)) * Mid * 1.0204082f;
			if (std::fabs(Target - Needed) < 0.001f)
			{
				return Mid;
			}
			if (Needed > Target)
			{
				High = Mid;
			}
			else
			{
				Low = Mid;
			}
			// Bounds the loop in case float steps around the root are too coarse to come within
			// 0.001 W; the middle of the remaining interval is then the answer.
			if (++Halvings == 100)
			{
				return (Low + High) / 2.f;
			}
		}
	}

	float KmhToMetresPerSecond(float SpeedKmh)
	{
		return static_cast<float>(UZiziVozuBPLibrary::ConvertSpeed(SpeedKmh, EUnitSpeed::KilometerPerHour, EUnitSpeed::MeterPerSecond));
	}

	// One window for a best average. Reciprocal must be 1 / Seconds, and Best points to the member
	// that receives the result, so a single loop can serve all window lengths.
	struct FPowerWindow
	{
		int32 Seconds;
		float Reciprocal;
		int32 UCPP_LiveValuesHandler::*Best;
	};
}

// ---- Profile and workout ------------------------------------------------------------

void UCPP_LiveValuesHandler::Initialize(CPP_Gender InGender, FDateTime BirthDate, int32 WeightInGrams, bool InIsOpenGoal)
{
	Gender = InGender;
	// Calendar years only: the month and day of birth are not used.
	AgeYears = FDateTime::Now().GetYear() - BirthDate.GetYear();
	// Whole kilograms, rounded down: 72500 g becomes 72. Below 1000 g this is 0, which
	// InverseWeight handles.
	WeightKg = WeightInGrams / 1000;
	IsOpenGoal = InIsOpenGoal;
}

// Clears the sample series and the figures drawn from them, but keeps the profile from Initialize
// and the rank, lap and target values. Means go together with their counts, WattValues with
// WattPrefixSums, and NP with NPFourthPowerMean; clearing one without the other would distort the
// next update.
void UCPP_LiveValuesHandler::Reset()
{
	CurrentHR = MaxHR = HRSampleCount = 0;
	AverageHR = 0.f;
	HRValues.Empty();

	CurrentVelocityKmh = AverageVelocityKmh = MaxVelocityKmh = TotalDistanceKm = 0.f;
	VelocitySampleCount = 0;
	VelocityKmhValues.Empty();

	CurrentWatt = MaxWatt = WattSampleCount = 0;
	WattPerKilo = AverageWatt = AverageWattPerKilo = 0.f;
	WattValues.Empty();
	WattPrefixSums.Empty();

	CurrentKcal = AverageKcal = TotalKcal = 0.f;
	KcalSampleCount = 0;

	CurrentInclination = CurrentElevationChange = TotalElevationGainMeters = TotalElevationLossMeters = 0.f;
	InclinationValues.Empty();
	ElevationChangeValues.Empty();

	CurrentRPM = MaxRPM = RPMSampleCount = 0;
	AverageRPM = 0.f;

	NP = NPFourthPowerMean = IF = TSS = NormalizedGradedPace = 0.f;
	NPSampleCount = 0;
	BestAverage5SecWatt = BestAverage1MinWatt = BestAverage5MinWatt = BestAverage20MinWatt = BestAverage60MinWatt = 0;
	Best400mTimeSeconds = Best1000mTimeSeconds = Best5000mTimeSeconds = Best10000mTimeSeconds = 0;
}

// ---- Per-signal updates -----------------------------------------------------------------

void UCPP_LiveValuesHandler::UpdateHR(int32 HRRaw)
{
	// A reading of 0 or less counts as no signal: CurrentHR keeps its last value and the mean is
	// not pulled down.
	if (HRRaw <= 0)
	{
		return;
	}
	CurrentHR = HRRaw;
	HRValues.Add(HRRaw);
	MaxHR = FMath::Max(MaxHR, HRRaw);
	AddToMean(AverageHR, HRSampleCount, HRRaw);
}

void UCPP_LiveValuesHandler::UpdateRPM(int32 CadenceTimeSmoothed)
{
	// Seconds without pedalling are left out, so AverageRPM is the mean cadence while pedalling
	// and CurrentRPM stays at the last positive value.
	if (CadenceTimeSmoothed <= 0)
	{
		return;
	}
	CurrentRPM = CadenceTimeSmoothed;
	MaxRPM = FMath::Max(MaxRPM, CadenceTimeSmoothed);
	AddToMean(AverageRPM, RPMSampleCount, CadenceTimeSmoothed);
}

float UCPP_LiveValuesHandler::InverseWeight() const
{
	// Below 1 kg there is no weight to divide by: power per kilogram is then 0.
	return WeightKg > 0 ? 1.f / static_cast<float>(WeightKg) : 0.f;
}

// Keeps WattPrefixSums one entry longer than WattValues, entry i being the sum of the first i
// samples: 100, 200, 300 give 0, 100, 300, 600. Every watt sample has to come through here, or
// SumOfNewestWatts would read wrong sums.
void UCPP_LiveValuesHandler::AppendWattSample(int32 Watt)
{
	if (WattPrefixSums.IsEmpty())
	{
		WattPrefixSums.Add(0);
	}
	WattValues.Add(Watt);
	WattPrefixSums.Add(WattPrefixSums.Last() + Watt);
}

// Needs only two prefix sums, however long the window: for samples 100, 200, 300 and a Count of 2
// the result is 600 - 100 = 500. Callers make sure beforehand that Count samples exist.
int64 UCPP_LiveValuesHandler::SumOfNewestWatts(int32 Count) const
{
	const int32 Num = WattValues.Num();
	check(Count >= 0 && Count <= Num);
	// Before the first sample WattPrefixSums may not even hold its leading 0, so it must not be
	// indexed.
	return Num == 0 ? 0 : WattPrefixSums[Num] - WattPrefixSums[Num - Count];
}

// Unlike UpdateHR and UpdateRPM, this also records a value of 0.
void UCPP_LiveValuesHandler::UpdateWatt(int32 Watt)
{
	CurrentWatt = Watt;
	AppendWattSample(Watt);
	MaxWatt = FMath::Max(MaxWatt, Watt);
	AddToMean(AverageWatt, WattSampleCount, Watt);
	const float PerKilo = InverseWeight();
	WattPerKilo = static_cast<float>(Watt) * PerKilo;
	// Uses the mean just updated above, so it has to come after AddToMean. An average of 250 W at
	// 72 kg is about 3.47 W per kilogram.
	AverageWattPerKilo = AverageWatt * PerKilo;
}

// Shared by cycling and running. Each call adds one entry, and TimeForLastDistance later counts
// these entries as seconds.
void UCPP_LiveValuesHandler::RecordVelocity(float VelocityKmh)
{
	CurrentVelocityKmh = VelocityKmh;
	VelocityKmhValues.Add(VelocityKmh);
	MaxVelocityKmh = FMath::Max(MaxVelocityKmh, VelocityKmh);
	AddToMean(AverageVelocityKmh, VelocitySampleCount, VelocityKmh);
}

void UCPP_LiveValuesHandler::UpdateVelocity_Cycling(int32 PowerTimeSmoothed, int32 CadenceTimeSmoothed, int32 Intensity,
	CPP_ZR_TrainingPosition Position, float Steepness)
{
	float VelocityKmh;
	// Power decides the speed whenever there is any; cadence only counts without it.
	if (PowerTimeSmoothed >= 1)
	{
		VelocityKmh = SpeedForPower(PowerTimeSmoothed, WeightKg, Steepness) * 3.6f;
	}
	else if (IsOpenGoal)
	{
		// A fixed gear of 0.10298607 m/s per rpm.
		VelocityKmh = static_cast<float>(CadenceTimeSmoothed) * 0.37074983f;
	}
	else
	{
		// Teeth x metres per tooth x rpm is metres per minute, and 0.06 turns that into km/h.
		// Seated at intensity 4 and 90 rpm: 53 x 0.116588 x 90 x 0.06, about 33.4 km/h.
		VelocityKmh = ChainringTeeth(Position) * MetresPerTooth(Intensity) * static_cast<float>(CadenceTimeSmoothed) * 0.06f;
	}
	RecordVelocity(VelocityKmh);
}

void UCPP_LiveValuesHandler::UpdateElevationGainLoss(float SpeedKmh, float Inclination)
{
	const float Speed = KmhToMetresPerSecond(SpeedKmh);
	CurrentInclination = Inclination;
	InclinationValues.Add(Inclination);
	// Metres climbed in one second: 10.8 km/h is 3 m/s, which at 5 percent gives 0.15 m.
	const float Change = Speed * (Inclination * 0.01f);
	CurrentElevationChange = Change;
	if (Inclination > 0.f)
	{
		TotalElevationGainMeters += Change;
	}
	else if (Inclination < 0.f)
	{
		// Change is negative for a forward speed downhill, so this total runs below zero.
		TotalElevationLossMeters += Change;
	}
	ElevationChangeValues.Add(Change);
}

// ---- The once-per-second feed -------------------------------------------------------------

void UCPP_LiveValuesHandler::UpdateLiveValues(int32 CadenceTimeSmoothed, int32 HRRaw, int32 PowerTimeSmoothed, float SpeedKmh,
	float /*Pace*/, float Inclination, CPP_ZR_TrainingPosition CyclingTrainingPosition, int32 FTP, int32 HRmax, float rFTP, int32 Zone,
	ActivityType Activity)
{
	if (Activity == ActivityType::Cycling)
	{
		int32 Power = PowerTimeSmoothed;
		// Without a power reading, power is estimated from heart rate, and the estimate then feeds
		// speed, energy and the watt statistics alike.
		if (Power == 0 && HRRaw > 0)
		{
			Power = FMath::FloorToInt32(UCPP_FL_Formulas::WattsFromHeartRate(HRRaw, FTP, HRmax));
		}
		// With an open goal the caller's Inclination sets the slope; otherwise the slope follows
		// from zone and riding position.
		const float Steepness = IsOpenGoal ? Inclination : UCPP_FL_Formulas::SteepnessFromIntensity(Zone, CyclingTrainingPosition);
		if (CadenceTimeSmoothed > 0)
		{
			UpdateRPM(CadenceTimeSmoothed);
		}
		UpdateHR(HRRaw);
		UpdateVelocity_Cycling(Power, CadenceTimeSmoothed, Zone, CyclingTrainingPosition, Steepness);
		// Has to follow UpdateVelocity_Cycling, which sets CurrentVelocityKmh. One second at 36
		// km/h adds 0.01 km.
		TotalDistanceKm += CurrentVelocityKmh * OneOverHour;
		UpdateKcal(Power, HRRaw);
		// Seconds without power leave no watt sample, so average power, NP and TSS cover only the
		// seconds with power. The order matters: NP reads the new sample, IF reads NP, and TSS
		// reads both.
		if (Power > 0)
		{
			UpdateWatt(Power);
			UpdateNP();
			UpdateIF_Cycling(FTP);
			UpdateTSS_Cycling(FTP);
			UpdateBestAverageWatts();
		}
	}
	else if (Activity == ActivityType::Running)
	{
		float Speed = SpeedKmh;
		// A speed of 0 with a pulse present is replaced by a pace estimated from heart rate,
		// converted from minutes per kilometre to km/h: 5 min/km is 12 km/h.
		if (Speed == 0.f && HRRaw > 0)
		{
			const float EstimatedPace = UCPP_FL_Formulas::PaceFromHeartRate(HRRaw, rFTP, HRmax);
			Speed = static_cast<float>(
				UZiziVozuBPLibrary::ConvertPaceToSpeed(EstimatedPace, EUnitPace::MinutesPerKilometer, EUnitSpeed::KilometerPerHour));
		}
		// Recorded ahead of the speed check, so heart rate counts even in a second that has no
		// usable speed.
		UpdateHR(HRRaw);
		// Not a speed (NaN included): nothing else this second.
		if (!(Speed > 0.f))
		{
			return;
		}
		RecordVelocity(Speed);
		TotalDistanceKm += Speed * OneOverHour;
		UpdateElevationGainLoss(Speed, Inclination);
		const float RunningPower =
			UCPP_FL_Formulas::PowerFromRunningSpeed(KmhToMetresPerSecond(Speed), static_cast<float>(WeightKg), Inclination);
		// Running power is calculated from speed, weight and slope and cut to whole watts.
		// UpdateKcal reads it back through CurrentWatt, so it has to run after this.
		UpdateWatt(FMath::TruncToInt32(RunningPower));
		UpdateKcal(CurrentWatt, HRRaw);
		NormalizedGradedPace = 0.f;
		UpdateNP();
		// Turns the threshold pace into a threshold power: rFTP in minutes per kilometre becomes
		// m/s (5 is about 3.33), then the power at that speed on level ground. It plays the part
		// that FTP has in cycling.
		const float ThresholdSpeed =
			static_cast<float>(UZiziVozuBPLibrary::ConvertPaceToSpeed(rFTP, EUnitPace::MinutesPerKilometer, EUnitSpeed::MeterPerSecond));
		const int32 ThresholdPower =
			FMath::TruncToInt32(UCPP_FL_Formulas::PowerFromRunningSpeed(ThresholdSpeed, static_cast<float>(WeightKg), 0.f));
		UpdateIFAndTSS(static_cast<float>(ThresholdPower));
		// Comes after the speed and distance updates because it reads both.
		UpdateBestTimes();
	}
}

// ---- Energy and training load ----------------------------------------------------------------

void UCPP_LiveValuesHandler::UpdateKcal(int32 Power, int32 HeartRate)
{
	// Energy for one second, from the best source at hand: power, then heart rate, then a fixed
	// hourly rate.
	float Kcal;
	if (Power > 0)
	{
		// One second of work in kilojoules, taken as kilocalories.
		Kcal = static_cast<float>(Power) * 0.001f;
	}
	else if (HeartRate > 0)
	{
		int32 KcalInt = 0;
		Kcal = 0.f;
		// Only the fractional result in Kcal is used below; KcalInt merely fills the argument.
		UCPP_FL_Formulas::Kcal_HR(Gender, HeartRate, WeightKg, AgeYears, 1, KcalInt, Kcal);
	}
	else
	{
		// 750 kcal per hour for Male and 700 otherwise; 750 / 3600 is about 0.21 kcal for this
		// second.
		Kcal = (Gender == CPP_Gender::Male ? 750.f : 700.f) * OneOverHour;
	}
	// Spent energy never falls.
	CurrentKcal = FMath::Max(Kcal, 0.f);
	TotalKcal += CurrentKcal;
	// AverageKcal is an hourly rate, while CurrentKcal and TotalKcal are amounts: 250 W gives 0.25
	// kcal for this second and enters the mean as 900 kcal per hour.
	AddToMean(AverageKcal, KcalSampleCount, CurrentKcal * OneHour);
}

void UCPP_LiveValuesHandler::UpdateKcal_Cycling(int32 PowerTimeSmoothed, int32 HRRaw)
{
	UpdateKcal(PowerTimeSmoothed, HRRaw);
}

void UCPP_LiveValuesHandler::UpdateKcal_Running(int32 Watt, int32 HRRaw)
{
	UpdateKcal(Watt, HRRaw);
}

// Normalized power is the fourth root of the mean fourth power of the 30-sample rolling averages.
// Rolling averages of 100 and 200 W give (1e8 + 1.6e9) / 2 = 8.5e8, whose fourth root is about
// 171, above their plain mean of 150. Call it once per new watt sample, since each call adds the
// current rolling average to the mean again.
void UCPP_LiveValuesHandler::UpdateNP()
{
	// Until 30 samples exist NP keeps its value, which is 0 after Reset.
	if (WattValues.Num() < 30)
	{
		return;
	}
	// The exact sum as float is the float sum of the 30 samples whenever every partial
	// sum stays below 2^24 in magnitude, as any real power does.
	const float Average = static_cast<float>(SumOfNewestWatts(30)) * OneThirtieth;
	const double Square = static_cast<double>(Average) * static_cast<double>(Average);
	AddToMean(NPFourthPowerMean, NPSampleCount, static_cast<float>(Square * Square));
	NP = static_cast<float>(std::pow(static_cast<double>(NPFourthPowerMean), 0.25));
}

// IF is stored first because the TSS call takes it as input. The number of watt samples stands for
// the elapsed seconds.
void UCPP_LiveValuesHandler::UpdateIFAndTSS(float ThresholdPower)
{
	IF = UCPP_FL_Formulas::IF(NP, ThresholdPower);
	TSS = UCPP_FL_Formulas::TSS(static_cast<float>(WattValues.Num()), NP, IF, ThresholdPower);
}

void UCPP_LiveValuesHandler::UpdateIF_Cycling(int32 FTP)
{
	IF = UCPP_FL_Formulas::IF(NP, static_cast<float>(FTP));
}

// Call UpdateIF_Cycling first, or the result rests on an older IF. With 3600 samples, NP 200, IF
// 0.8 and FTP 250 it is 3600 x 200 x 0.8 / (250 x 3600) x 100 = 64.
void UCPP_LiveValuesHandler::UpdateTSS_Cycling(int32 FTP)
{
	// Seconds x NP x IF / (FTP x 3600) x 100, with the IF as stored.
	TSS = UCPP_FL_Formulas::TSS(static_cast<float>(WattValues.Num()), NP, IF, static_cast<float>(FTP));
}

void UCPP_LiveValuesHandler::UpdateBestAverageWatts()
{
	static constexpr FPowerWindow Windows[] = {
		{5, 1.0f / 5.0f, &UCPP_LiveValuesHandler::BestAverage5SecWatt},
		{60, 1.0f / 60.0f, &UCPP_LiveValuesHandler::BestAverage1MinWatt},
		{300, 1.0f / 300.0f, &UCPP_LiveValuesHandler::BestAverage5MinWatt},
		{1200, 1.0f / 1200.0f, &UCPP_LiveValuesHandler::BestAverage20MinWatt},
		{3600, 1.0f / 3600.0f, &UCPP_LiveValuesHandler::BestAverage60MinWatt},
	};
	for (const FPowerWindow& Window : Windows)
	{
		// A window without enough samples keeps its best: the 60-minute one first changes at
		// sample 3600.
		if (WattValues.Num() < Window.Seconds)
		{
			continue;
		}
		// Exact in 64 bits: the same value as a 32-bit sum wherever that sum does not
		// overflow, and the true sum where it would.
		const float Average = static_cast<float>(SumOfNewestWatts(Window.Seconds)) * Window.Reciprocal;
		int32& Best = this->*Window.Best;
		// Compared in float, then cut to whole watts: a best of 250 stays 250 for an average of
		// 250.9 and rises to 251 only when the average reaches 251.
		Best = FMath::TruncToInt32(FMath::Max(static_cast<float>(Best), Average));
	}
}

void UCPP_LiveValuesHandler::UpdateBestTimes()
{
	struct FDistance
	{
		float ThresholdKm;
		float Meters;
		int32 UCPP_LiveValuesHandler::*Best;
	};
	static constexpr FDistance Distances[] = {
		{0.4f, 400.f, &UCPP_LiveValuesHandler::Best400mTimeSeconds},
		{1.0f, 1000.f, &UCPP_LiveValuesHandler::Best1000mTimeSeconds},
		{5.0f, 5000.f, &UCPP_LiveValuesHandler::Best5000mTimeSeconds},
		{10.0f, 10000.f, &UCPP_LiveValuesHandler::Best10000mTimeSeconds},
	};
	for (const FDistance& Distance : Distances)
	{
		// Avoids walking the speed series while the workout is still too short. The negated
		// comparison also skips a NaN distance.
		if (!(TotalDistanceKm >= Distance.ThresholdKm))
		{
			continue;
		}
		bool bOk = false;
		// The total can pass the threshold while the speed series falls short, because
		// SetValuesToCurrentTeamAverage copies TotalDistanceKm without adding speed samples.
		const int32 Seconds = TimeForLastDistance(Distance.Meters, bOk);
		// A distance the speed series does not cover has no time: keep the best so far.
		if (!bOk)
		{
			continue;
		}
		int32& Best = this->*Distance.Best;
		// 0 means no time yet and has to stay out of the minimum, or it would win every time.
		Best = Best == 0 ? Seconds : FMath::Min(Best, Seconds);
	}
}

void UCPP_LiveValuesHandler::UpdateNormalizedGradedPace()
{
	NormalizedGradedPace = 0.f;
}

float UCPP_LiveValuesHandler::AverageWattInTimeframe(int32 TimeframeInSeconds, bool& Ok)
{
	// Keeps the divisor above zero and meets the condition that SumOfNewestWatts checks. Ok tells
	// a missing result from a true average of 0.
	if (TimeframeInSeconds <= 0 || WattValues.Num() < TimeframeInSeconds)
	{
		Ok = false;
		return 0.f;
	}
	Ok = true;
	return static_cast<float>(SumOfNewestWatts(TimeframeInSeconds)) / static_cast<float>(TimeframeInSeconds);
}

// Adds up one second of travel per sample, going back from the latest, until the distance is
// covered. At 10.8 km/h each sample adds 3 m, so 400 m is passed at sample 134 (402 m) and the
// result is 134 seconds.
int32 UCPP_LiveValuesHandler::TimeForLastDistance(float DistanceMeters, bool& Ok)
{
	Ok = false;
	if (DistanceMeters <= 0.f)
	{
		return 0;
	}
	// Newest first, in float: the result depends on this order.
	float Meters = 0.f;
	int32 Seconds = 0;
	for (int32 i = VelocityKmhValues.Num() - 1; i >= 0; --i)
	{
		Meters += UZiziVozuBPLibrary::ConvertSpeed(VelocityKmhValues[i], EUnitSpeed::KilometerPerHour, EUnitSpeed::MeterPerSecond);
		++Seconds;
		if (Meters >= DistanceMeters)
		{
			Ok = true;
			return Seconds;
		}
	}
	// Ok is still false here: the whole series is shorter than the distance, and the 0 is not a
	// time.
	return 0;
}

namespace
{
	using H = UCPP_LiveValuesHandler;

	// Appends to a list that keeps its newest ten values.
	void PushLastTen(TArray<float>& Values, float Value)
	{
		Values.Add(Value);
		if (Values.Num() > 10)
		{
			// Values stand in order of arrival, so index 0 is the oldest.
			Values.RemoveAt(0);
		}
	}
}

std::span<float UCPP_LiveValuesHandler::* const> UCPP_LiveValuesHandler::TeamFloatFields()
{
	// Both team methods use this list, so averaging and copying cover the same float fields. It is
	// static, which keeps the returned span valid after the call.
	static constexpr float H::*Fields[] = {&H::AverageRPM, &H::AverageHR, &H::CurrentVelocityKmh, &H::AverageVelocityKmh, &H::TotalDistanceKm,
		&H::CurrentKcal, &H::AverageKcal, &H::TotalKcal, &H::AverageWatt, &H::WattPerKilo, &H::AverageWattPerKilo, &H::NP, &H::IF, &H::TSS};
	return Fields;
}

void UCPP_LiveValuesHandler::UpdateValuesForTeam(TArray<UCPP_LiveValuesHandler*> TeamMemberLiveValueHandlers)
{
	// Null entries are dropped so that they do not count in the divisor. With no member left, this
	// handler keeps its values and the division by zero is avoided.
	TArray<const H*> Members;
	for (const H* Member : TeamMemberLiveValueHandlers)
	{
		if (Member != nullptr)
		{
			Members.Add(Member);
		}
	}
	if (Members.IsEmpty())
	{
		return;
	}
	const int64 Count = Members.Num();
	const float Reciprocal = 1.f / static_cast<float>(Count);
	auto IntAverage = [&](int32 H::*Field)
	{
		int64 Sum = 0;
		for (const H* Member : Members)
		{
			Sum += Member->*Field;
		}
		// Whole-number division of a 64-bit sum: 150, 151 and 151 give 452 / 3 = 150. The field is
		// written only after all members were read, so the result holds even if this handler is
		// one of them.
		this->*Field = static_cast<int32>(Sum / Count);
	};
	auto FloatAverage = [&](float H::*Field)
	{
		float Sum = 0.f;
		for (const H* Member : Members)
		{
			Sum += Member->*Field;
		}
		this->*Field = Sum * Reciprocal;
	};
	for (int32 H::*Field : {&H::CurrentRPM, &H::MaxRPM, &H::CurrentHR, &H::MaxHR, &H::CurrentWatt, &H::MaxWatt, &H::BestAverage5SecWatt,
			 &H::BestAverage1MinWatt, &H::BestAverage5MinWatt, &H::BestAverage20MinWatt, &H::BestAverage60MinWatt})
	{
		IntAverage(Field);
	}
	for (float H::*Field : TeamFloatFields())
	{
		FloatAverage(Field);
	}
}

void UCPP_LiveValuesHandler::SetValuesToCurrentTeamAverage(UCPP_LiveValuesHandler* TeamLiveValueHandler, int32 SecondsSinceGameStarted)
{
	if (TeamLiveValueHandler == nullptr)
	{
		return;
	}
	const H& Team = *TeamLiveValueHandler;
	// Current cadence, heart rate and power are not copied: they stay the member's own.
	for (int32 H::*Field : {&H::MaxRPM, &H::MaxHR, &H::MaxWatt, &H::BestAverage5SecWatt, &H::BestAverage1MinWatt, &H::BestAverage5MinWatt,
			 &H::BestAverage20MinWatt, &H::BestAverage60MinWatt})
	{
		this->*Field = Team.*Field;
	}
	for (float H::*Field : TeamFloatFields())
	{
		this->*Field = Team.*Field;
	}
	// A negative count would divide the next mean by zero or weigh it negatively; a
	// huge one would append without bound.
	const int32 Seconds = FMath::Clamp(SecondsSinceGameStarted, 0, MaxSeededSeconds);
	// The copied means now weigh as many samples as seconds have passed: after 600 seconds at 200
	// W, a first sample of 260 W moves AverageWatt only to about 200.1.
	RPMSampleCount = HRSampleCount = VelocitySampleCount = KcalSampleCount = WattSampleCount = NPSampleCount = Seconds;
	// NP is the fourth root of this mean: carrying NP alone would restart the mean
	// from the member's own and drop NP to about a quarter at the next update.
	const double TeamNP = static_cast<double>(Team.NP);
	NPFourthPowerMean = static_cast<float>(TeamNP * TeamNP * TeamNP * TeamNP);
	const int32 TeamWatt = FMath::TruncToInt32(Team.AverageWatt);
	for (int32 Second = 0; Second < Seconds; ++Second)
	{
		// Gives the rolling windows a history to work on. UpdateWatt would be wrong here, as it
		// would advance the mean and count set above a second time.
		AppendWattSample(TeamWatt);
	}
}

int32 UCPP_LiveValuesHandler::GetNumberofCompliantTeamMembers(TArray<UCPP_LiveValuesHandler*> TeamMemberLiveValueHandlers,
	const FIsTeamMemberCompliant& IsTeamMemberCompliant)
{
	// An unbound delegate cannot be executed, so without a condition nobody counts as compliant.
	if (!IsTeamMemberCompliant.IsBound())
	{
		return 0;
	}
	int32 Compliant = 0;
	for (H* Member : TeamMemberLiveValueHandlers)
	{
		if (Member != nullptr && IsTeamMemberCompliant.Execute(Member))
		{
			++Compliant;
		}
	}
	return Compliant;
}

void UCPP_LiveValuesHandler::UpdateLiveCompetitionValues(
	int32 InRank, float InTargetValue, float InSecondaryTargetValue, float Points, int32 InCurrentLap)
{
	TargetPoints = Points;
	TargetValue = InTargetValue;
	SecondaryTargetValue = InSecondaryTargetValue;
	Rank = InRank;
	// Entered once per new lap number; repeated reports of the same lap, and numbers of 0 or less,
	// leave the clock alone.
	if (InCurrentLap > 0 && InCurrentLap != CurrentLap)
	{
		// Laps are measured with the platform timer, so a change of the system's date or time does
		// not distort them.
		const double NowSeconds = FPlatformTime::Seconds();
		// Lap 1 (or a first lap number seen later) only starts the clock.
		if (InCurrentLap > 1 && LapStartSeconds >= 0.0)
		{
			// BestLapTime is in milliseconds: a lap from 100.0 s to 162.5 s gives 62500.
			const double LapMilliseconds = (NowSeconds - LapStartSeconds) * 1000.0;
			if (LapMilliseconds >= 0.0 && LapMilliseconds < static_cast<double>(BestLapTime))
			{
				BestLapTime = static_cast<float>(LapMilliseconds);
			}
		}
		LapStartTime = FDateTime::Now();
		LapStartSeconds = NowSeconds;
		CurrentLap = InCurrentLap;
	}
	// Both lists grow on every call, whether or not the lap changed, so equal indexes belong to
	// the same update.
	PushLastTen(Last10TargetValues, InTargetValue);
	PushLastTen(Last10PointValues, Points);
}
