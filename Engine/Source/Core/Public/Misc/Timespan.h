/*
 * Stores a time span as one signed 64-bit integer and derives everything else from it.
 * Constructors and factories turn calendar-like components or floating-point totals into ticks;
 * arithmetic, comparison and hashing then work on that count alone. Component getters split it by
 * integer division and remainder, while the total getters express the whole span in one unit as a
 * double. Integer operations do not check for overflow.
 */
#pragma once

// FTimespan: a signed count of 100-nanosecond ticks.

#include "CoreTypes.h"
#include "Templates/TypeHash.h"

// A forward declaration is enough, as FString appears below only in function declarations.
class FString;

namespace ETimespan
{
	inline constexpr int64 MaxTicks = MAX_int64;
	inline constexpr int64 MinTicks = MIN_int64;
	inline constexpr int64 NanosecondsPerTick = 100;
	inline constexpr int64 TicksPerMicrosecond = 10;
	inline constexpr int64 TicksPerMillisecond = 10000;
	inline constexpr int64 TicksPerSecond = 10000000;
	inline constexpr int64 TicksPerMinute = 600000000;
	inline constexpr int64 TicksPerHour = 36000000000;
	inline constexpr int64 TicksPerDay = 864000000000;
	inline constexpr int64 TicksPerWeek = 6048000000000;
	// A fixed 365 days, with no leap days.
	inline constexpr int64 TicksPerYear = 365 * TicksPerDay;
}

struct FTimespan
{
	int64 Ticks = 0;

	constexpr FTimespan() = default;
	// Not explicit, so a bare integer converts to a span and counts as ticks: FTimespan(5) is 500
	// nanoseconds, not 5 seconds.
	constexpr FTimespan(int64 InTicks) : Ticks(InTicks) {}
	// The number of arguments decides the leading unit: (1, 2, 3) is 1 hour 2 minutes 3 seconds,
	// while (1, 2, 3, 4) starts with 1 day.
	constexpr FTimespan(int32 Hours, int32 Minutes, int32 Seconds) { Assign(0, Hours, Minutes, Seconds, 0); }
	constexpr FTimespan(int32 Days, int32 Hours, int32 Minutes, int32 Seconds) { Assign(Days, Hours, Minutes, Seconds, 0); }
	constexpr FTimespan(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 FractionNano)
	{
		Assign(Days, Hours, Minutes, Seconds, FractionNano);
	}

	constexpr FTimespan operator+(const FTimespan& Other) const { return FTimespan(Ticks + Other.Ticks); }
	constexpr FTimespan operator-(const FTimespan& Other) const { return FTimespan(Ticks - Other.Ticks); }
	// The span must not be MinTicks, whose positive counterpart does not fit in int64.
	constexpr FTimespan operator-() const { return FTimespan(-Ticks); }
	// Goes through double, so counts beyond 2^53 ticks (about 28.5 years) may lose low digits. The
	// cast drops the fraction toward zero: 3 ticks times 0.5 gives 1 tick.
	FTimespan operator*(double Scalar) const { return FTimespan(static_cast<int64>(static_cast<double>(Ticks) * Scalar)); }
	FTimespan operator/(double Scalar) const { return FTimespan(static_cast<int64>(static_cast<double>(Ticks) / Scalar)); }
	// The remainder takes the sign of the left span, and Other must not be zero.
	constexpr FTimespan operator%(const FTimespan& Other) const { return FTimespan(Ticks % Other.Ticks); }
	FTimespan& operator+=(const FTimespan& Other) { Ticks += Other.Ticks; return *this; }
	FTimespan& operator-=(const FTimespan& Other) { Ticks -= Other.Ticks; return *this; }
	FTimespan& operator*=(double Scalar) { *this = *this * Scalar; return *this; }
	FTimespan& operator/=(double Scalar) { *this = *this / Scalar; return *this; }
	FTimespan& operator%=(const FTimespan& Other) { Ticks %= Other.Ticks; return *this; }
	constexpr bool operator==(const FTimespan& Other) const { return Ticks == Other.Ticks; }
	constexpr bool operator!=(const FTimespan& Other) const { return Ticks != Other.Ticks; }
	constexpr bool operator<(const FTimespan& Other) const { return Ticks < Other.Ticks; }
	constexpr bool operator<=(const FTimespan& Other) const { return Ticks <= Other.Ticks; }
	constexpr bool operator>(const FTimespan& Other) const { return Ticks > Other.Ticks; }
	constexpr bool operator>=(const FTimespan& Other) const { return Ticks >= Other.Ticks; }

	// Components carry the sign of the span; days are whole days.
	constexpr int32 GetDays() const { return static_cast<int32>(Ticks / ETimespan::TicksPerDay); }
	// Divides down to whole hours first, then removes whole days. For -90 minutes this gives -1
	// and GetMinutes gives -30, so the components add up to the span again.
	constexpr int32 GetHours() const { return static_cast<int32>((Ticks / ETimespan::TicksPerHour) % 24); }
	constexpr int32 GetMinutes() const { return static_cast<int32>((Ticks / ETimespan::TicksPerMinute) % 60); }
	constexpr int32 GetSeconds() const { return static_cast<int32>((Ticks / ETimespan::TicksPerSecond) % 60); }
	constexpr int32 GetFractionMilli() const
	{
		// The fraction getters each return the entire part below one second in their own unit, not
		// what is left after the coarser one. For 1.2345678 seconds they give 234 milliseconds,
		// 234567 microseconds, 2345678 ticks and 234567800 nanoseconds, so their results must not
		// be added together.
		return static_cast<int32>((Ticks % ETimespan::TicksPerSecond) / ETimespan::TicksPerMillisecond);
	}
	constexpr int32 GetFractionMicro() const
	{
		return static_cast<int32>((Ticks % ETimespan::TicksPerSecond) / ETimespan::TicksPerMicrosecond);
	}
	constexpr int32 GetFractionTicks() const { return static_cast<int32>(Ticks % ETimespan::TicksPerSecond); }
	constexpr int32 GetFractionNano() const
	{
		return static_cast<int32>((Ticks % ETimespan::TicksPerSecond) * ETimespan::NanosecondsPerTick);
	}
	constexpr int64 GetTicks() const { return Ticks; }
	constexpr double GetTotalDays() const { return static_cast<double>(Ticks) / ETimespan::TicksPerDay; }
	constexpr double GetTotalHours() const { return static_cast<double>(Ticks) / ETimespan::TicksPerHour; }
	constexpr double GetTotalMinutes() const { return static_cast<double>(Ticks) / ETimespan::TicksPerMinute; }
	// Unlike the component getters, this keeps the whole span: 90 seconds gives 90.0 here and 1.5
	// from GetTotalMinutes, but 30 from GetSeconds.
	constexpr double GetTotalSeconds() const { return static_cast<double>(Ticks) / ETimespan::TicksPerSecond; }
	constexpr double GetTotalMilliseconds() const { return static_cast<double>(Ticks) / ETimespan::TicksPerMillisecond; }
	constexpr double GetTotalMicroseconds() const { return static_cast<double>(Ticks) / ETimespan::TicksPerMicrosecond; }
	// The absolute span (the most negative span gives the largest one).
	constexpr FTimespan GetDuration() const
	{
		return Ticks >= 0 ? FTimespan(Ticks) : (Ticks == ETimespan::MinTicks ? FTimespan(ETimespan::MaxTicks) : FTimespan(-Ticks));
	}
	constexpr bool IsZero() const { return Ticks == 0; }

	// "+hh:mm:ss.fff", with "d." after the sign when the span has a whole day;
	// a negative span starts with '-'.
	FString ToString() const;
	// %n '-' when negative, %N '-' or '+', %d days, %D days (8 digits), %h %m %s
	// two-digit hours, minutes, seconds, %f milliseconds, %u microseconds, %t
	// ticks, %F nanoseconds; all components without sign.
	FString ToString(const TCHAR* Format) const;
	// Reads what ToString writes: [+|-][d.]h:m:s[.fraction] (up to 7 fraction digits).
	static bool Parse(const FString& TimespanString, FTimespan& OutTimespan);

	static constexpr FTimespan MaxValue() { return FTimespan(ETimespan::MaxTicks); }
	static constexpr FTimespan MinValue() { return FTimespan(ETimespan::MinTicks); }
	static constexpr FTimespan Zero() { return FTimespan(0); }
	// Rounded to the nearest tick (halves away from zero); NaN gives zero and
	// values beyond the range the nearest end.
	static FTimespan FromDays(double Days);
	static FTimespan FromHours(double Hours);
	static FTimespan FromMinutes(double Minutes);
	static FTimespan FromSeconds(double Seconds);
	static FTimespan FromMilliseconds(double Milliseconds);
	static FTimespan FromMicroseconds(double Microseconds);
	static FTimespan FromTicks(double Ticks);
	// Exact, with no trip through double. The argument should be typed int64 or double, since a
	// plain int converts equally well to either overload and the call is ambiguous.
	static FTimespan FromTicks(int64 Ticks) { return FTimespan(Ticks); }

private:
	// Components are summed without range checks, so they may be negative or exceed their usual
	// limits: 90 minutes equals 1 hour 30. The int64 constants make each product 64-bit, yet about
	// 10.6 million days is the most that fits. Nanoseconds below a full tick are dropped, so 250
	// becomes 2 ticks.
	constexpr void Assign(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 FractionNano)
	{
		Ticks = Days * ETimespan::TicksPerDay + Hours * ETimespan::TicksPerHour + Minutes * ETimespan::TicksPerMinute
			+ Seconds * ETimespan::TicksPerSecond + FractionNano / ETimespan::NanosecondsPerTick;
	}
};

// Lets the scalar stand on the left; it is widened to double and follows the truncation of the
// member operator.
inline FTimespan operator*(float Scalar, const FTimespan& Timespan) { return Timespan * Scalar; }

inline uint32 GetTypeHash(const FTimespan& Timespan)
{
	// Hashes the same field that operator== compares, so equal spans get equal hashes however they
	// were built.
	return GetTypeHash(Timespan.Ticks);
}
