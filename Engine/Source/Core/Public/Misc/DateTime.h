#pragma once

// FDateTime: 100-nanosecond ticks since 0001-01-01 00:00:00 on the proleptic
// Gregorian calendar; 0 ticks is the zero date-time. Now() and UtcNow() read the
// process clock (Misc/Clock.h), which tests can set.

#include "CoreTypes.h"
#include "Misc/Timespan.h"
#include "Templates/TypeHash.h"

class FString;

enum class EDayOfWeek : uint8
{
	Monday = 0,
	Tuesday,
	Wednesday,
	Thursday,
	Friday,
	Saturday,
	Sunday
};

enum class EMonthOfYear : uint8
{
	January = 1,
	February,
	March,
	April,
	May,
	June,
	July,
	August,
	September,
	October,
	November,
	December
};

struct FDateTime
{
	int64 Ticks = 0;

	constexpr FDateTime() = default;
	constexpr FDateTime(int64 InTicks) : Ticks(InTicks) {}
	// Out-of-range components (see Validate) give the zero date-time.
	FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour = 0, int32 Minute = 0, int32 Second = 0, int32 Millisecond = 0);

	constexpr FDateTime operator+(const FTimespan& Other) const { return FDateTime(Ticks + Other.GetTicks()); }
	constexpr FDateTime operator-(const FTimespan& Other) const { return FDateTime(Ticks - Other.GetTicks()); }
	constexpr FTimespan operator-(const FDateTime& Other) const { return FTimespan(Ticks - Other.Ticks); }
	FDateTime& operator+=(const FTimespan& Other) { Ticks += Other.GetTicks(); return *this; }
	FDateTime& operator-=(const FTimespan& Other) { Ticks -= Other.GetTicks(); return *this; }
	constexpr bool operator==(const FDateTime& Other) const { return Ticks == Other.Ticks; }
	constexpr bool operator!=(const FDateTime& Other) const { return Ticks != Other.Ticks; }
	constexpr bool operator<(const FDateTime& Other) const { return Ticks < Other.Ticks; }
	constexpr bool operator<=(const FDateTime& Other) const { return Ticks <= Other.Ticks; }
	constexpr bool operator>(const FDateTime& Other) const { return Ticks > Other.Ticks; }
	constexpr bool operator>=(const FDateTime& Other) const { return Ticks >= Other.Ticks; }

	constexpr int64 GetTicks() const { return Ticks; }
	// Midnight of the same day.
	constexpr FDateTime GetDate() const { return FDateTime(Ticks - (Ticks % ETimespan::TicksPerDay)); }
	void GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const;
	int32 GetYear() const;
	int32 GetMonth() const;
	EMonthOfYear GetMonthOfYear() const { return static_cast<EMonthOfYear>(GetMonth()); }
	int32 GetDay() const;
	EDayOfWeek GetDayOfWeek() const;
	int32 GetDayOfYear() const;
	constexpr int32 GetHour() const { return static_cast<int32>((Ticks / ETimespan::TicksPerHour) % 24); }
	int32 GetHour12() const
	{
		const int32 Hour = GetHour();
		return Hour < 1 ? 12 : (Hour > 12 ? Hour - 12 : Hour);
	}
	constexpr int32 GetMinute() const { return static_cast<int32>((Ticks / ETimespan::TicksPerMinute) % 60); }
	constexpr int32 GetSecond() const { return static_cast<int32>((Ticks / ETimespan::TicksPerSecond) % 60); }
	constexpr int32 GetMillisecond() const { return static_cast<int32>((Ticks / ETimespan::TicksPerMillisecond) % 1000); }
	constexpr FTimespan GetTimeOfDay() const { return FTimespan(Ticks % ETimespan::TicksPerDay); }
	bool IsAfternoon() const { return GetHour() >= 12; }
	bool IsMorning() const { return GetHour() < 12; }
	double GetJulianDay() const { return 1721425.5 + static_cast<double>(Ticks / ETimespan::TicksPerDay) + GetTimeOfDay().GetTotalDays(); }
	double GetModifiedJulianDay() const { return GetJulianDay() - 2400000.5; }
	int64 ToUnixTimestamp() const;
	double ToUnixTimestampDecimal() const;

	// "%Y.%m.%d-%H.%M.%S"
	FString ToString() const;
	// %a am/pm, %A AM/PM, %d day, %D day of year, %m month, %y two-digit year,
	// %Y four-digit year, %h 12-hour, %H 24-hour, %M minute, %S second,
	// %s millisecond; any other character after % is copied as it is.
	FString ToString(const TCHAR* Format) const;
	// "%Y-%m-%dT%H:%M:%S.%sZ"
	FString ToIso8601() const;

	static FDateTime Now();
	static FDateTime UtcNow();
	static FDateTime Today() { return Now().GetDate(); }
	static constexpr FDateTime MinValue() { return FDateTime(0); }
	static constexpr FDateTime MaxValue() { return FDateTime(3155378975999999999); }
	static FDateTime FromUnixTimestamp(int64 UnixTime);

	static int32 DaysInMonth(int32 Year, int32 Month);
	static int32 DaysInYear(int32 Year) { return IsLeapYear(Year) ? 366 : 365; }
	static constexpr bool IsLeapYear(int32 Year)
	{
		return (Year % 4 == 0) && ((Year % 100 != 0) || (Year % 400 == 0));
	}
	static bool Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond);

	// "YYYY.MM.DD-HH.MM.SS" with an optional ":MS" (the separators -, : and . are
	// interchangeable, as the engine's reader treats them).
	static bool Parse(const FString& DateTimeString, FDateTime& OutDateTime);
	// YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS[.fraction][Z|+hh:mm|-hh:mm], brought to UTC.
	// Up to seven fraction digits are kept (100 ns).
	static bool ParseIso8601(const TCHAR* DateTimeString, FDateTime& OutDateTime);
};

inline uint32 GetTypeHash(const FDateTime& DateTime)
{
	return GetTypeHash(DateTime.Ticks);
}
