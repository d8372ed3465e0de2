#pragma once

// A recorded ride as CSV: a header line, then one line per sample. Columns are found by
// header name, in any order, ignoring case; both our own names and those of common
// ride-analysis tools' exports are understood:
//   time         "seconds" or "secs" (required; seconds from the start, never going back)
//   power        "power" or "watts" (W)
//   cadence      "cadence" or "cad" (rpm)
//   heart rate   "heart_rate" or "hr" (bpm)
//   speed        "speed_kmh" or "kph" (km/h)
//   grade        "grade_percent" or "slope" (percent)
// Any other column ("km", "nm", "alt", "lon", "lat", "headwind", "temp", ...) is ignored.
// An empty cell is no value (0). Fields may be quoted ("..." with "" inside).

#include "CoreMinimal.h"

struct FRideSample
{
	double Seconds = 0.0;
	int32 Power = 0;
	int32 Cadence = 0;
	int32 HeartRate = 0;
	float SpeedKmh = 0.f;
	float GradePercent = 0.f;
};

struct FRideCsv
{
	TArray<FRideSample> Samples;
	bool bHasPower = false;
	bool bHasCadence = false;
	bool bHasHeartRate = false;
	bool bHasSpeed = false;
	bool bHasGrade = false;
};

// Where a file went wrong: 1-based line and column (the column is the field's position,
// 0 when the whole line is at fault).
struct FRideCsvError
{
	int32 Line = 0;
	int32 Column = 0;
	FString Message;

	// "File:Line:Column: Message".
	FString ToString(const FString& File) const;
};

// Longest ride the reader accepts, in seconds (one week): the replay makes one call per
// second, so a time stamp far in the future must not become a billion calls.
constexpr double MaxRideSeconds = 7.0 * 24.0 * 3600.0;

// A decimal number that is the whole text (optional sign, fraction and exponent; no
// white space), finite; the "C" locale's form whatever the process's locale.
bool ParseDecimalNumber(const char* Begin, const char* End, double& Value);

// Reads a ride from the bytes of a file (UTF-8, with or without a byte-order mark; lines
// end with LF, CR LF or CR). False with the first fault in Error; Out is then untouched.
bool ReadRideCsv(const uint8* Data, int64 Size, FRideCsv& Out, FRideCsvError& Error);
