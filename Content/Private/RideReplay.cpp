/*
 * Replays a recorded ride second by second through the live-values handler and reports the totals
 * that the handler gives back. SetRiderValue and ReadRiderProfile fill the rider's settings,
 * LoadRideFile brings the samples, and ReplayRide needs both. The handler carries its state from
 * call to call, so it is initialized first, fed in time order, and asked for its results last.
 * These land in an FRideSummary, which FormatRideSummary turns into text and RideSummaryToJson
 * into JSON. The public functions that can fail return false, put the reason in Error and leave
 * their result argument as it was.
 */
#include "RideReplay.h"

#include <cctype>
#include <cmath>
#include <string>

#include "ContentScene.h"
#include "CPP_FL_Formulas.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/FileHelper.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonWriter.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	// Must agree with the package and class name that GReplayClass creates below, or ReplayRide
	// does not find the class.
	const TCHAR* const ReplayClassPath = TEXT("/Game/Replay.RideReplay");
	const TCHAR* const HandlerClassPath = TEXT("/Script/Zephyrun.CPP_LiveValuesHandler");

	// The content class: one second of the ride goes to the handler by name, as a
	// content graph calls it. Cycling records the elevation itself, from the speed the
	// handler found and the ride's grade.
	FRegisterContentClasses GReplayClass([] {
		UClass* Class = UClass::CreateRuntimeClass(FName("RideReplay"), UObject::StaticClass(), CreatePackage(TEXT("/Game/Replay")));
		// The names stand for the lambda's parameters after the first UObject*, in the same order.
		// ReplayRide passes its arguments by position, so a change here has to be made in all
		// three places.
		AddScriptFunction(Class, FName("ReplaySecond"), FUNC_BlueprintCallable,
			{"Handler", "Cadence", "HeartRate", "Power", "SpeedKmh", "Grade", "FTP", "HRmax", "rFTP", "Activity"},
			[](UObject*, UObject* Handler, int32 Cadence, int32 HeartRate, int32 Power, float SpeedKmh, float Grade, int32 FTP, int32 HRmax,
				float rFTP, ActivityType Activity) {
				RaiseEvent(Handler, FName("UpdateLiveValues"), Cadence, HeartRate, Power, SpeedKmh, 0.f, Grade, CPP_ZR_TrainingPosition::Seated,
					FTP, HRmax, rFTP, 0, Activity);
				if (Activity == ActivityType::Cycling)
				{
					// Read after UpdateLiveValues, so that the elevation step uses this second's
					// speed and not the one before.
					const float Speed = RaiseEventWithResult<float>(Handler, FName("GetCurrentVelocityKmh"));
					RaiseEvent(Handler, FName("UpdateElevationGainLoss"), Speed, Grade);
				}
			});
	});

	// Follows the number rules of the CSV reader, but allows blanks around the number. Utf8 is a
	// named string because the parser gets pointers into it.
	bool ParseNumber(const FString& Text, double& Value)
	{
		const std::string Utf8 = Text.TrimStartAndEnd().ToUTF8();
		return ParseDecimalNumber(Utf8.data(), Utf8.data() + Utf8.size(), Value);
	}

	// Both limits are allowed values. After a failure Value may already hold the number that was
	// out of range, so callers use it only when this returns true.
	bool ParseInRange(const FString& Key, const FString& Text, double Min, double Max, double& Value, FString& Error)
	{
		if (!ParseNumber(Text, Value) || Value < Min || Value > Max)
		{
			Error = FString::Printf(TEXT("%s needs a number from %s to %s, not '%s'"), *Key, *FString::SanitizeFloat(Min),
				*FString::SanitizeFloat(Max), *Text);
			return false;
		}
		return true;
	}

	// Takes year, month and day as whole numbers, with or without leading zeros, and writes Date
	// only when they form a real calendar day: 2023-02-29 is refused.
	bool ParseDate(const FString& Text, FDateTime& Date)
	{
		TArray<FString> Parts;
		// The false keeps empty parts, so "2000-01--05" gives four parts and fails instead of
		// passing as three.
		Text.TrimStartAndEnd().ParseIntoArray(Parts, TEXT("-"), false);
		double Year = 0, Month = 0, Day = 0;
		if (Parts.Num() != 3 || !ParseNumber(Parts[0], Year) || !ParseNumber(Parts[1], Month) || !ParseNumber(Parts[2], Day) ||
			Year != std::floor(Year) || Month != std::floor(Month) || Day != std::floor(Day) ||
			!FDateTime::Validate(static_cast<int32>(Year), static_cast<int32>(Month), static_cast<int32>(Day), 0, 0, 0, 0))
		{
			return false;
		}
		Date = FDateTime(static_cast<int32>(Year), static_cast<int32>(Month), static_cast<int32>(Day));
		return true;
	}

	// Hours are not padded and do not wrap into days: 3725 seconds give "1:02:05" and 90000 give
	// "25:00:00".
	FString Clock(int32 Seconds)
	{
		return FString::Printf(TEXT("%d:%02d:%02d"), Seconds / 3600, Seconds / 60 % 60, Seconds % 60);
	}

	// Zero and below print as a dash, for a best value that the ride did not produce.
	FString OrDash(int32 Value, const TCHAR* Unit)
	{
		return Value > 0 ? FString::Printf(TEXT("%d %s"), Value, Unit) : FString(TEXT("-"));
	}

	// Every value other than Running is named Cycling. The JSON output uses the same words.
	const TCHAR* ActivityName(ActivityType Activity)
	{
		return Activity == ActivityType::Running ? TEXT("Running") : TEXT("Cycling");
	}

	// The order is shared with BestWatts in ReplayRide and with BestAverageWatts in the summary.
	// The labels also serve as JSON keys, so rewording one changes that output too.
	const TCHAR* const PowerWindowNames[5] = {TEXT("5s"), TEXT("1min"), TEXT("5min"), TEXT("20min"), TEXT("60min")};
	// Pairs by index with BestTimes in ReplayRide and BestTimesSeconds in the summary, and also
	// supplies JSON keys.
	const TCHAR* const DistanceNames[4] = {TEXT("400m"), TEXT("1000m"), TEXT("5000m"), TEXT("10000m")};
}

// Sets one value from its text form. The work is done on a copy that replaces Profile only at the
// end, so a refused value or an unknown key changes nothing.
bool SetRiderValue(FRiderProfile& Profile, const FString& Key, const FString& Value, FString& Error)
{
	FRiderProfile Changed = Profile;
	double Number = 0.0;
	if (Key == TEXT("Gender"))
	{
		const int64 Gender = StaticEnum<CPP_Gender>()->GetValueByName(FName(*Value.TrimStartAndEnd()));
		// A negative value means that the name is not in the enum, and the upper limit refuses
		// entries beyond Female.
		if (Gender < 0 || Gender > static_cast<int64>(CPP_Gender::Female))
		{
			Error = FString::Printf(TEXT("Gender is Unset, Nonbinary, Male or Female, not '%s'"), *Value);
			return false;
		}
		Changed.Gender = static_cast<CPP_Gender>(Gender);
	}
	else if (Key == TEXT("BirthDate"))
	{
		if (!ParseDate(Value, Changed.BirthDate))
		{
			Error = FString::Printf(TEXT("BirthDate needs a date YYYY-MM-DD, not '%s'"), *Value);
			return false;
		}
	}
	else if (Key == TEXT("WeightKg"))
	{
		if (!ParseInRange(Key, Value, 1.0, 500.0, Number, Error))
		{
			return false;
		}
		// Stored in whole grams: 72.5 kg becomes 72500. Rounding keeps a product that lands just
		// under a whole number from losing a gram.
		Changed.WeightGrams = static_cast<int32>(std::lround(Number * 1000.0));
	}
	else if (Key == TEXT("FTP") || Key == TEXT("MaxHR"))
	{
		// A fraction fails here even when it is in range: "250.5" is refused, while "250.0" is
		// taken as 250. The message below replaces the one from ParseInRange so that it asks for a
		// whole number.
		if (!ParseInRange(Key, Value, 0.0, Key == TEXT("FTP") ? 5000.0 : 300.0, Number, Error) || Number != std::floor(Number))
		{
			Error = FString::Printf(TEXT("%s needs a whole number from 0 to %d, not '%s'"), *Key, Key == TEXT("FTP") ? 5000 : 300, *Value);
			return false;
		}
		(Key == TEXT("FTP") ? Changed.FTP : Changed.MaxHR) = static_cast<int32>(Number);
	}
	else if (Key == TEXT("ThresholdPace"))
	{
		// A colon selects the M:SS form; otherwise the text is decimal minutes, so "4.5" means
		// four and a half. Text that is no number becomes 0, which the range check below refuses.
		const float Pace = Value.Contains(TEXT(":")) ? UCPP_FL_Formulas::PaceFromDisplayString(Value.TrimStartAndEnd())
													 : (ParseNumber(Value, Number) ? static_cast<float>(Number) : 0.f);
		// "M:SS" takes seconds below 60 ("5:99" is no pace).
		const std::string Text = Value.TrimStartAndEnd().ToUTF8();
		const size_t Colon = Text.find(':');
		const std::string Seconds = Colon == std::string::npos ? std::string() : Text.substr(Colon + 1);
		// Exactly two digits must follow the first colon, so "4:5" and "4:30:10" fail as well. The
		// casts matter because std::isdigit is undefined for negative char values.
		const bool bSecondsOk = Colon == std::string::npos ||
			(Seconds.size() == 2 && std::isdigit(static_cast<unsigned char>(Seconds[0])) && Seconds[0] < '6' &&
				std::isdigit(static_cast<unsigned char>(Seconds[1])));
		// Zero is excluded and 60 is included. Written as a negated condition, the test also
		// refuses NaN.
		if (!bSecondsOk || !(Pace > 0.f && Pace <= 60.f))
		{
			Error = FString::Printf(TEXT("ThresholdPace needs minutes per km as M:SS or a number up to 60, not '%s'"), *Value);
			return false;
		}
		Changed.ThresholdPace = Pace;
	}
	else if (Key == TEXT("Activity"))
	{
		const FString Name = Value.TrimStartAndEnd();
		if (Name != TEXT("Cycling") && Name != TEXT("Running"))
		{
			Error = FString::Printf(TEXT("Activity is Cycling or Running, not '%s'"), *Value);
			return false;
		}
		Changed.Activity = Name == TEXT("Running") ? ActivityType::Running : ActivityType::Cycling;
	}
	else
	{
		Error = FString::Printf(TEXT("no rider setting '%s'"), *Key);
		return false;
	}
	Profile = Changed;
	return true;
}

// Reads the [Rider] section on top of the values already in Profile: a key that the file leaves
// out keeps its value. The first bad value rejects the file as a whole, with none of the earlier
// keys applied.
bool ReadRiderProfile(const FString& IniFile, FRiderProfile& Profile, FString& Error)
{
	FConfigCacheIni Config;
	if (!Config.LoadFile(IniFile))
	{
		Error = FString::Printf(TEXT("cannot read the rider settings '%s'"), *IniFile);
		return false;
	}
	FRiderProfile Changed = Profile;
	// A key has to be listed here to be read from the file; support in SetRiderValue alone is not
	// enough.
	for (const TCHAR* Key : {TEXT("Gender"), TEXT("BirthDate"), TEXT("WeightKg"), TEXT("FTP"), TEXT("MaxHR"), TEXT("ThresholdPace"), TEXT("Activity")})
	{
		FString Value;
		if (Config.GetString(TEXT("Rider"), Key, Value, IniFile) && !SetRiderValue(Changed, Key, Value, Error))
		{
			Error = FString::Printf(TEXT("%s: [Rider] %s"), *IniFile, *Error);
			return false;
		}
	}
	Profile = Changed;
	return true;
}

// A file that cannot be opened is reported by name alone, and a parse error also carries its line
// and column.
bool LoadRideFile(const FString& RideFile, FRideCsv& Ride, FString& Error)
{
	TArray<uint8> Bytes;
	if (!FFileHelper::LoadFileToArray(Bytes, *RideFile))
	{
		Error = FString::Printf(TEXT("cannot read the ride '%s'"), *RideFile);
		return false;
	}
	FRideCsvError CsvError;
	if (!ReadRideCsv(Bytes.GetData(), Bytes.Num(), Ride, CsvError))
	{
		Error = CsvError.ToString(RideFile);
		return false;
	}
	return true;
}

// Feeds the handler once for each whole second from the first sample to the last, then copies its
// results. Samples must be in time order, as ReadRideCsv leaves them.
bool ReplayRide(const FRideCsv& Ride, const FRiderProfile& Profile, FRideSummary& Summary, FString& Error)
{
	// Comes before the lookups, because the replay class is built at run time and is not there to
	// be found until then.
	FContentClasses::MakeAll();
	UClass* ReplayClass = StaticLoadClass(UObject::StaticClass(), nullptr, ReplayClassPath);
	UClass* HandlerClass = StaticLoadClass(UObject::StaticClass(), nullptr, HandlerClassPath);
	// Checked before any object is made, and before Samples[0] and Last() are used, which need at
	// least one sample.
	if (!ReplayClass || !HandlerClass || Ride.Samples.IsEmpty())
	{
		Error = Ride.Samples.IsEmpty() ? FString(TEXT("the ride has no samples")) : FString(TEXT("the replay's content classes are missing"));
		return false;
	}
	UObject* Replay = NewObject<UObject>(GetTransientPackage(), ReplayClass);
	UObject* Handler = NewObject<UObject>(GetTransientPackage(), HandlerClass);
	// bOk carries the outcome of the calls from here on: once one fails, the loop stops and no
	// results are read.
	bool bOk = RaiseEvent(Handler, FName("Initialize"), Profile.Gender, Profile.BirthDate, Profile.WeightGrams, true);

	// The replay starts at the ride's own first second, so a recording that begins at 100 s does
	// not get 100 empty seconds in front.
	const int64 First = static_cast<int64>(std::floor(Ride.Samples[0].Seconds));
	const int64 Last = static_cast<int64>(std::floor(Ride.Samples.Last().Seconds));
	int32 Next = 0;
	const FRideSample* Sample = &Ride.Samples[0];
	for (int64 Second = First; bOk && Second <= Last; ++Second)
	{
		// Moves on to the newest sample whose whole second has been reached. With samples at 0.0,
		// 0.4 and 3.2, second 0 uses the one at 0.4, seconds 1 and 2 repeat it, and second 3 uses
		// the last. A gap is thus filled with the values before it, and of several samples in one
		// second the last wins.
		while (Next < Ride.Samples.Num() && std::floor(Ride.Samples[Next].Seconds) <= static_cast<double>(Second))
		{
			Sample = &Ride.Samples[Next++];
		}
		bOk = RaiseEvent(Replay, FName("ReplaySecond"), Handler, Sample->Cadence, Sample->HeartRate, Sample->Power, Sample->SpeedKmh,
			Sample->GradePercent, Profile.FTP, Profile.MaxHR, Profile.ThresholdPace, Profile.Activity);
	}

	if (bOk)
	{
		// The getters are called by name, so the type chosen here has to be the one that the
		// getter returns.
		auto Float = [Handler](const char* Getter) { return RaiseEventWithResult<float>(Handler, FName(Getter)); };
		auto Int = [Handler](const char* Getter) { return RaiseEventWithResult<int32>(Handler, FName(Getter)); };
		FRideSummary Result;
		Result.Activity = Profile.Activity;
		// Both end seconds were replayed, so a ride from 0 to 3 lasts 4 seconds.
		Result.DurationSeconds = static_cast<int32>(Last - First + 1);
		Result.DistanceKm = Float("GetTotalDistanceKm");
		Result.AverageWatt = Float("GetAverageWatt");
		Result.MaxWatt = Int("GetMaxWatt");
		Result.NP = Float("GetNP");
		Result.IF = Float("GetIF");
		Result.TSS = Float("GetTSS");
		Result.AverageHR = Float("GetAverageHR");
		Result.MaxHR = Int("GetMaxHR");
		Result.AverageRPM = Float("GetAverageRPM");
		Result.MaxRPM = Int("GetMaxRPM");
		Result.AverageSpeedKmh = Float("GetAverageVelocityKmh");
		Result.MaxSpeedKmh = Float("GetMaxVelocityKmh");
		Result.TotalKcal = Float("GetTotalKcal");
		Result.ElevationGainMeters = Float("GetTotalElevationGainMeters");
		Result.ElevationLossMeters = Float("GetTotalElevationLossMeters");
		// Each getter's place must match its label in PowerWindowNames, and likewise for BestTimes
		// and DistanceNames, because both formatters pair them by index alone.
		const char* const BestWatts[5] = {"GetBestAverage5SecWatt", "GetBestAverage1MinWatt", "GetBestAverage5MinWatt",
			"GetBestAverage20MinWatt", "GetBestAverage60MinWatt"};
		const char* const BestTimes[4] = {"GetBest400mTimeSeconds", "GetBest1000mTimeSeconds", "GetBest5000mTimeSeconds",
			"GetBest10000mTimeSeconds"};
		for (int32 i = 0; i < 5; ++i)
		{
			Result.BestAverageWatts[i] = Int(BestWatts[i]);
		}
		for (int32 i = 0; i < 4; ++i)
		{
			Result.BestTimesSeconds[i] = Int(BestTimes[i]);
		}
		Result.PowerSeries = RaiseEventWithResult<TArray<int32>>(Handler, FName("GetWattValues"));
		Summary = Result;
	}
	else
	{
		Error = TEXT("the replay could not call the live-values handler");
	}
	// Reached after success and failure alike, so both objects are given up to garbage collection
	// either way.
	Replay->MarkAsGarbage();
	Handler->MarkAsGarbage();
	return bOk;
}

FString FormatRideSummary(const FRideSummary& S)
{
	FString Text = FString::Printf(TEXT("Ride summary (%s)\n"), ActivityName(S.Activity));
	// Pads the label to 14 characters so that the values line up; a longer label would push its
	// value out of the column.
	auto Line = [&Text](const TCHAR* Label, const FString& Value) { Text += FString::Printf(TEXT("  %-14s %s\n"), Label, *Value); };
	Line(TEXT("Duration"), Clock(S.DurationSeconds));
	Line(TEXT("Distance"), FString::Printf(TEXT("%.2f km"), S.DistanceKm));
	Line(TEXT("Power"), FString::Printf(TEXT("avg %.1f W, max %d W"), S.AverageWatt, S.MaxWatt));
	Line(TEXT("NP, IF, TSS"), FString::Printf(TEXT("%.1f W, %.3f, %.1f"), S.NP, S.IF, S.TSS));
	Line(TEXT("Heart rate"), FString::Printf(TEXT("avg %.1f bpm, max %d bpm"), S.AverageHR, S.MaxHR));
	Line(TEXT("Cadence"), FString::Printf(TEXT("avg %.1f rpm, max %d rpm"), S.AverageRPM, S.MaxRPM));
	Line(TEXT("Speed"), FString::Printf(TEXT("avg %.1f km/h, max %.1f km/h"), S.AverageSpeedKmh, S.MaxSpeedKmh));
	Line(TEXT("Energy"), FString::Printf(TEXT("%.1f kcal"), S.TotalKcal));
	// The plus is fixed text for the gain, while the loss prints with whatever sign its value has.
	Line(TEXT("Elevation"), FString::Printf(TEXT("+%.1f m, %.1f m"), S.ElevationGainMeters, S.ElevationLossMeters));
	FString Powers, Times;
	for (int32 i = 0; i < 5; ++i)
	{
		Powers += FString::Printf(TEXT("%s%s %s"), i ? TEXT(", ") : TEXT(""), PowerWindowNames[i], *OrDash(S.BestAverageWatts[i], TEXT("W")));
	}
	for (int32 i = 0; i < 4; ++i)
	{
		// The string from Clock is a temporary that lives until the end of this statement, long
		// enough for Printf to read it.
		Times += FString::Printf(TEXT("%s%s %s"), i ? TEXT(", ") : TEXT(""), DistanceNames[i],
			S.BestTimesSeconds[i] > 0 ? *Clock(S.BestTimesSeconds[i]) : TEXT("-"));
	}
	Line(TEXT("Best powers"), Powers);
	Line(TEXT("Best times"), Times);
	return Text;
}

// Writes the numbers unrounded and without units. A missing best value appears as the stored
// number, where the text summary shows a dash.
FString RideSummaryToJson(const FRideSummary& S)
{
	FString Json;
	// The writer appends to Json through this pointer, so Json has to outlive it and is returned
	// only after Close.
	const TSharedRef<TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::Create(&Json);
	Writer->WriteObjectStart();
	Writer->WriteValue(TEXT("activity"), ActivityName(S.Activity));
	Writer->WriteValue(TEXT("durationSeconds"), S.DurationSeconds);
	Writer->WriteValue(TEXT("distanceKm"), S.DistanceKm);
	Writer->WriteValue(TEXT("averageWatt"), S.AverageWatt);
	Writer->WriteValue(TEXT("maxWatt"), S.MaxWatt);
	Writer->WriteValue(TEXT("np"), S.NP);
	Writer->WriteValue(TEXT("if"), S.IF);
	Writer->WriteValue(TEXT("tss"), S.TSS);
	Writer->WriteValue(TEXT("averageHeartRate"), S.AverageHR);
	Writer->WriteValue(TEXT("maxHeartRate"), S.MaxHR);
	Writer->WriteValue(TEXT("averageCadence"), S.AverageRPM);
	Writer->WriteValue(TEXT("maxCadence"), S.MaxRPM);
	Writer->WriteValue(TEXT("averageSpeedKmh"), S.AverageSpeedKmh);
	Writer->WriteValue(TEXT("maxSpeedKmh"), S.MaxSpeedKmh);
	Writer->WriteValue(TEXT("kcal"), S.TotalKcal);
	Writer->WriteValue(TEXT("elevationGainMeters"), S.ElevationGainMeters);
	Writer->WriteValue(TEXT("elevationLossMeters"), S.ElevationLossMeters);
	// The two groups of best values are nested objects, and each must be ended before the next
	// starts, or the later keys would land inside it.
	Writer->WriteObjectStart(TEXT("bestAverageWatts"));
	for (int32 i = 0; i < 5; ++i)
	{
		Writer->WriteValue(PowerWindowNames[i], S.BestAverageWatts[i]);
	}
	Writer->WriteObjectEnd();
	Writer->WriteObjectStart(TEXT("bestTimesSeconds"));
	for (int32 i = 0; i < 4; ++i)
	{
		Writer->WriteValue(DistanceNames[i], S.BestTimesSeconds[i]);
	}
	Writer->WriteObjectEnd();
	Writer->WriteObjectEnd();
	Writer->Close();
	return Json;
}
