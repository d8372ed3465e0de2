/*
 * Converts time spans between 64-bit tick counts, floating-point units and text. The From
 * functions share one conversion that rounds and clamps to the representable range. ToString
 * expands a format string from the span's components, and Parse reads the default output back,
 * along with an optional day part and up to seven fraction digits. Parse writes its result only
 * when the whole string is valid.
 */
#include "Misc/Timespan.h"

#include <cmath>

#include "Containers/UnrealString.h"
#include "Math/UnrealMathUtility.h"

namespace
{
	FTimespan FromUnits(double Value, double TicksPerUnit)
	{
		// Halves round away from zero: FromTicks(2.5) gives 3 and FromTicks(-2.5) gives -3.
		const double Ticks = std::round(Value * TicksPerUnit);
		// NaN fails each comparison below and would reach the integer cast, which is undefined for
		// it, as it is for values out of range.
		if (std::isnan(Ticks))
		{
			return FTimespan::Zero();
		}
		// 2^63 is exact in double; anything at or beyond it is out of range.
		if (Ticks >= 9223372036854775808.0)
		{
			return FTimespan::MaxValue();
		}
		if (Ticks <= -9223372036854775808.0)
		{
			return FTimespan::MinValue();
		}
		return FTimespan(static_cast<int64>(Ticks));
	}

	int64 AbsTicksComponent(int64 Value)
	{
		// Used for day counts, which are far from the int64 minimum, so the negation cannot
		// overflow.
		return Value < 0 ? -Value : Value;
	}
}

FTimespan FTimespan::FromDays(double Days) { return FromUnits(Days, static_cast<double>(ETimespan::TicksPerDay)); }
FTimespan FTimespan::FromHours(double Hours) { return FromUnits(Hours, static_cast<double>(ETimespan::TicksPerHour)); }
FTimespan FTimespan::FromMinutes(double Minutes) { return FromUnits(Minutes, static_cast<double>(ETimespan::TicksPerMinute)); }
FTimespan FTimespan::FromSeconds(double Seconds) { return FromUnits(Seconds, static_cast<double>(ETimespan::TicksPerSecond)); }
FTimespan FTimespan::FromMilliseconds(double Milliseconds) { return FromUnits(Milliseconds, static_cast<double>(ETimespan::TicksPerMillisecond)); }
FTimespan FTimespan::FromMicroseconds(double Microseconds) { return FromUnits(Microseconds, static_cast<double>(ETimespan::TicksPerMicrosecond)); }
FTimespan FTimespan::FromTicks(double InTicks) { return FromUnits(InTicks, 1.0); }

FString FTimespan::ToString() const
{
	// The day part is left out when it is zero: "+01:02:03.004" against "+1.01:02:03.004".
	if (GetDays() == 0)
	{
		return ToString(TEXT("%N%h:%m:%s.%f"));
	}
	return ToString(TEXT("%N%d.%h:%m:%s.%f"));
}

FString FTimespan::ToString(const TCHAR* Format) const
{
	FString Result;
	if (!Format)
	{
		return Result;
	}
	while (*Format != TEXT('\0'))
	{
		// A '%' as the last character has nothing to expand and is dropped by the branch below.
		if (*Format == TEXT('%') && *(Format + 1) != TEXT('\0'))
		{
			++Format;
			switch (*Format)
			{
				case TEXT('n'):
					// The sign comes from the ticks, since minus one hour has zero days and a
					// component alone could lose it. The components are printed as absolute
					// values.
					if (Ticks < 0)
					{
						Result += TEXT('-');
					}
					break;
				case TEXT('N'): Result += (Ticks < 0) ? TEXT('-') : TEXT('+'); break;
				case TEXT('d'): Result += FString::Printf(TEXT("%lld"), static_cast<long long>(AbsTicksComponent(GetDays()))); break;
				case TEXT('D'): Result += FString::Printf(TEXT("%08lld"), static_cast<long long>(AbsTicksComponent(GetDays()))); break;
				case TEXT('h'): Result += FString::Printf(TEXT("%02d"), FMath::Abs(GetHours())); break;
				case TEXT('m'): Result += FString::Printf(TEXT("%02d"), FMath::Abs(GetMinutes())); break;
				case TEXT('s'): Result += FString::Printf(TEXT("%02d"), FMath::Abs(GetSeconds())); break;
				case TEXT('f'): Result += FString::Printf(TEXT("%03d"), FMath::Abs(GetFractionMilli())); break;
				case TEXT('u'): Result += FString::Printf(TEXT("%06d"), FMath::Abs(GetFractionMicro())); break;
				case TEXT('t'): Result += FString::Printf(TEXT("%07d"), FMath::Abs(GetFractionTicks())); break;
				case TEXT('F'): Result += FString::Printf(TEXT("%09d"), FMath::Abs(GetFractionNano())); break;
				// An unknown letter is printed without its '%', which also makes "%%" print one
				// '%'.
				default: Result += *Format; break;
			}
		}
		else if (*Format != TEXT('%'))
		{
			Result += *Format;
		}
		++Format;
	}
	return Result;
}

namespace
{
	// Reads one run of decimal digits; false when there is none or it is too long.
	bool ReadDigits(const TCHAR*& Ptr, int64& OutValue, int32& OutCount, int32 MaxDigits = 18)
	{
		OutValue = 0;
		OutCount = 0;
		while (*Ptr >= TEXT('0') && *Ptr <= TEXT('9'))
		{
			// The default of 18 digits always fits in an int64, so the multiplication below cannot
			// overflow.
			if (OutCount == MaxDigits)
			{
				return false;
			}
			OutValue = OutValue * 10 + (*Ptr - TEXT('0'));
			++OutCount;
			++Ptr;
		}
		return OutCount > 0;
	}
}

bool FTimespan::Parse(const FString& TimespanString, FTimespan& OutTimespan)
{
	const TCHAR* Ptr = *TimespanString;
	bool bNegative = false;
	if (*Ptr == TEXT('+') || *Ptr == TEXT('-'))
	{
		bNegative = (*Ptr == TEXT('-'));
		++Ptr;
	}
	int64 Values[4] = {0, 0, 0, 0};
	int32 Count = 0;
	int32 NumDigits = 0;
	int64 First = 0;
	if (!ReadDigits(Ptr, First, NumDigits))
	{
		return false;
	}
	int64 Days = 0;
	// The first number is days if a dot follows, otherwise hours: "1.02:03:04" has 1 day,
	// "02:03:04" has none.
	if (*Ptr == TEXT('.'))
	{
		// "d." before the clock part.
		Days = First;
		++Ptr;
		if (!ReadDigits(Ptr, Values[0], NumDigits))
		{
			return false;
		}
	}
	else
	{
		Values[0] = First;
	}
	Count = 1;
	// Hours, minutes and seconds are all required, so "1:30" fails. Width is free: "1:2:3" is
	// accepted.
	while (Count < 3)
	{
		if (*Ptr != TEXT(':'))
		{
			return false;
		}
		++Ptr;
		if (!ReadDigits(Ptr, Values[Count], NumDigits))
		{
			return false;
		}
		++Count;
	}
	int64 FractionTicks = 0;
	if (*Ptr == TEXT('.'))
	{
		++Ptr;
		int64 Fraction = 0;
		// An eighth digit is refused, not rounded away.
		if (!ReadDigits(Ptr, Fraction, NumDigits, 7))
		{
			return false;
		}
		FractionTicks = Fraction;
		// Scales to seven places: "5" is multiplied by ten six times and gives 5000000 ticks,
		// "004" gives 40000.
		for (int32 Digit = NumDigits; Digit < 7; ++Digit)
		{
			FractionTicks *= 10;
		}
	}
	// Stopping one day short of the largest whole-day count leaves room for the clock part, which
	// is under a day, so Total and its negation cannot overflow.
	if (*Ptr != TEXT('\0') || Values[0] > 23 || Values[1] > 59 || Values[2] > 59 || Days > ETimespan::MaxTicks / ETimespan::TicksPerDay - 1)
	{
		return false;
	}
	const int64 Total = Days * ETimespan::TicksPerDay + Values[0] * ETimespan::TicksPerHour + Values[1] * ETimespan::TicksPerMinute
		+ Values[2] * ETimespan::TicksPerSecond + FractionTicks;
	OutTimespan = FTimespan(bNegative ? -Total : Total);
	return true;
}
