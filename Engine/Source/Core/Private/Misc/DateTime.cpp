/*
 * Turns calendar fields into a count of ticks since 0001-01-01 and back, and reads and writes that
 * count as text. The constructor packs checked fields into Ticks, and the getters and ToString
 * unpack it again through DaysToDate. Both parsers collect their fields first, run Validate, and
 * write the output only on success. Nothing here records a time zone, so whether a value is local
 * or UTC is for the caller to track.
 */
#include "Misc/DateTime.h"

#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Misc/CString.h"
#include "Misc/Clock.h"

namespace
{
	// Days before each month in a common year. The thirteenth entry lets DaysInMonth subtract
	// neighbours for December too: 365 - 334 = 31.
	constexpr int32 DaysToMonth[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
	constexpr int64 UnixEpochTicks = 621355968000000000;

	// Days since 0001-01-01 to a calendar date (Fliegel and van Flandern).
	void DaysToDate(int64 Days, int32& OutYear, int32& OutMonth, int32& OutDay)
	{
		// Shifts the count to a Julian day number, 1721426 being that of 0001-01-01, plus the
		// algorithm's own offset. The divisions must stay integer and in this order. Days = 0
		// gives L = 1789995, N = 49, then L = 306, I = 0, L = 337, J = 11, K = 1, and ends as year
		// 1, month 1, day 1.
		int64 L = Days + 1721426 + 68569;
		const int64 N = 4 * L / 146097;
		L = L - (146097 * N + 3) / 4;
		int64 I = 4000 * (L + 1) / 1461001;
		L = L - 1461 * I / 4 + 31;
		int64 J = 80 * L / 2447;
		const int64 K = L - 2447 * J / 80;
		L = J / 11;
		// J counts months from March, so 11 and 12 are January and February of the next year: L is
		// 1 for them, which wraps the month here and adds the year below.
		J = J + 2 - 12 * L;
		I = 100 * (N - 49) + I + L;
		OutYear = static_cast<int32>(I);
		OutMonth = static_cast<int32>(J);
		OutDay = static_cast<int32>(K);
	}
}

FDateTime::FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	if (!Validate(Year, Month, Day, Hour, Minute, Second, Millisecond))
	{
		// Invalid fields give tick 0, the same value as 0001-01-01, so callers that must tell the
		// two apart need to call Validate first.
		Ticks = 0;
		return;
	}
	int64 TotalDays = 0;
	// The month table is for common years, so from March on a leap year needs one more day.
	if (Month > 2 && IsLeapYear(Year))
	{
		++TotalDays;
	}
	// Y is the number of full years already past. For 1970-01-01 it is 1969: 718685 + 492 - 19 + 4
	// = 719162 days, which matches UnixEpochTicks.
	const int64 Y = Year - 1;
	TotalDays += Y * 365 + Y / 4 - Y / 100 + Y / 400 + DaysToMonth[Month - 1] + Day - 1;
	Ticks = TotalDays * ETimespan::TicksPerDay + Hour * ETimespan::TicksPerHour + Minute * ETimespan::TicksPerMinute
		+ Second * ETimespan::TicksPerSecond + Millisecond * ETimespan::TicksPerMillisecond;
}

void FDateTime::GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const
{
	DaysToDate(Ticks / ETimespan::TicksPerDay, OutYear, OutMonth, OutDay);
}

int32 FDateTime::GetYear() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return Year;
}

int32 FDateTime::GetMonth() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return Month;
}

int32 FDateTime::GetDay() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return Day;
}

EDayOfWeek FDateTime::GetDayOfWeek() const
{
	// 0001-01-01 was a Monday.
	return static_cast<EDayOfWeek>((Ticks / ETimespan::TicksPerDay) % 7);
}

int32 FDateTime::GetDayOfYear() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	for (int32 CurrentMonth = 1; CurrentMonth < Month; ++CurrentMonth)
	{
		Day += DaysInMonth(Year, CurrentMonth);
	}
	return Day;
}

int64 FDateTime::ToUnixTimestamp() const
{
	// One tick before 1970 gives Delta = -1 and a result of -1, where plain division would round
	// towards zero and give 0.
	const int64 Delta = Ticks - UnixEpochTicks;
	// Floor, so that moments before 1970 map to the second they fall in.
	return Delta >= 0 ? Delta / ETimespan::TicksPerSecond : -((-Delta + ETimespan::TicksPerSecond - 1) / ETimespan::TicksPerSecond);
}

double FDateTime::ToUnixTimestampDecimal() const
{
	return static_cast<double>(Ticks - UnixEpochTicks) / ETimespan::TicksPerSecond;
}

FDateTime FDateTime::FromUnixTimestamp(int64 UnixTime)
{
	return FDateTime(UnixEpochTicks + UnixTime * ETimespan::TicksPerSecond);
}

int32 FDateTime::DaysInMonth(int32 Year, int32 Month)
{
	if (Month < 1 || Month > 12)
	{
		return 0;
	}
	if (Month == 2 && IsLeapYear(Year))
	{
		return 29;
	}
	return DaysToMonth[Month] - DaysToMonth[Month - 1];
}

bool FDateTime::Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= DaysInMonth(Year, Month) && Hour >= 0
		&& Hour <= 23 && Minute >= 0 && Minute <= 59 && Second >= 0 && Second <= 59 && Millisecond >= 0 && Millisecond <= 999;
}

FDateTime FDateTime::Now()
{
	return FClock::LocalNow();
}

FDateTime FDateTime::UtcNow()
{
	return FClock::UtcNow();
}

FString FDateTime::ToString() const
{
	return ToString(TEXT("%Y.%m.%d-%H.%M.%S"));
}

FString FDateTime::ToIso8601() const
{
	// The Z is literal text and nothing is converted, so the value should already be UTC. Ticks
	// below a millisecond are not written.
	return ToString(TEXT("%Y-%m-%dT%H:%M:%S.%sZ"));
}

FString FDateTime::ToString(const TCHAR* Format) const
{
	FString Result;
	if (!Format)
	{
		return Result;
	}
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	while (*Format != TEXT('\0'))
	{
		// A % as the very last character fails this test and the next, so it is dropped and Format
		// never steps past the terminator.
		if (*Format == TEXT('%') && *(Format + 1) != TEXT('\0'))
		{
			++Format;
			switch (*Format)
			{
				case TEXT('a'): Result += IsMorning() ? TEXT("am") : TEXT("pm"); break;
				case TEXT('A'): Result += IsMorning() ? TEXT("AM") : TEXT("PM"); break;
				case TEXT('d'): Result += FString::Printf(TEXT("%02d"), Day); break;
				case TEXT('D'): Result += FString::Printf(TEXT("%03d"), GetDayOfYear()); break;
				case TEXT('m'): Result += FString::Printf(TEXT("%02d"), Month); break;
				case TEXT('y'): Result += FString::Printf(TEXT("%02d"), Year % 100); break;
				case TEXT('Y'): Result += FString::Printf(TEXT("%04d"), Year); break;
				case TEXT('h'): Result += FString::Printf(TEXT("%02d"), GetHour12()); break;
				case TEXT('H'): Result += FString::Printf(TEXT("%02d"), GetHour()); break;
				case TEXT('M'): Result += FString::Printf(TEXT("%02d"), GetMinute()); break;
				case TEXT('S'): Result += FString::Printf(TEXT("%02d"), GetSecond()); break;
				case TEXT('s'): Result += FString::Printf(TEXT("%03d"), GetMillisecond()); break;
				// An unknown letter stands for itself, which is also how %% prints a single
				// percent sign.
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

bool FDateTime::Parse(const FString& DateTimeString, FDateTime& OutDateTime)
{
	// All three separators become spaces and empty pieces are dropped, so "2024.03.01-09.05.07"
	// gives six tokens; a seventh is taken as whole milliseconds.
	FString FixedString = DateTimeString.Replace(TEXT("-"), TEXT(" "), ESearchCase::CaseSensitive);
	FixedString = FixedString.Replace(TEXT(":"), TEXT(" "), ESearchCase::CaseSensitive);
	FixedString = FixedString.Replace(TEXT("."), TEXT(" "), ESearchCase::CaseSensitive);

	TArray<FString> Tokens;
	FixedString.ParseIntoArray(Tokens, TEXT(" "), true);
	if (Tokens.Num() < 6 || Tokens.Num() > 7)
	{
		return false;
	}
	for (const FString& Token : Tokens)
	{
		for (int32 i = 0; i < Token.Len(); ++i)
		{
			if (Token[i] < TEXT('0') || Token[i] > TEXT('9'))
			{
				return false;
			}
		}
		// Nine digits always fit an int32, so Atoi cannot overflow below.
		if (Token.Len() > 9)
		{
			return false;
		}
	}
	const int32 Year = FCString::Atoi(*Tokens[0]);
	const int32 Month = FCString::Atoi(*Tokens[1]);
	const int32 Day = FCString::Atoi(*Tokens[2]);
	const int32 Hour = FCString::Atoi(*Tokens[3]);
	const int32 Minute = FCString::Atoi(*Tokens[4]);
	const int32 Second = FCString::Atoi(*Tokens[5]);
	const int32 Millisecond = Tokens.Num() > 6 ? FCString::Atoi(*Tokens[6]) : 0;
	if (!Validate(Year, Month, Day, Hour, Minute, Second, Millisecond))
	{
		return false;
	}
	OutDateTime = FDateTime(Year, Month, Day, Hour, Minute, Second, Millisecond);
	return true;
}

namespace
{
	// Exactly Count digits.
	bool ReadFixed(const TCHAR*& Ptr, int32 Count, int32& OutValue)
	{
		OutValue = 0;
		for (int32 i = 0; i < Count; ++i)
		{
			// The terminator is not a digit, so the loop stops there and never reads past the end.
			// Ptr moves only when all the digits match.
			if (Ptr[i] < TEXT('0') || Ptr[i] > TEXT('9'))
			{
				return false;
			}
			OutValue = OutValue * 10 + (Ptr[i] - TEXT('0'));
		}
		Ptr += Count;
		return true;
	}

	bool Expect(const TCHAR*& Ptr, TCHAR Char)
	{
		if (*Ptr != Char)
		{
			return false;
		}
		++Ptr;
		return true;
	}
}

bool FDateTime::ParseIso8601(const TCHAR* DateTimeString, FDateTime& OutDateTime)
{
	if (!DateTimeString)
	{
		return false;
	}
	const TCHAR* Ptr = DateTimeString;
	int32 Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
	int64 FractionTicks = 0;
	int64 OffsetMinutes = 0;
	if (!ReadFixed(Ptr, 4, Year) || !Expect(Ptr, TEXT('-')) || !ReadFixed(Ptr, 2, Month) || !Expect(Ptr, TEXT('-'))
		|| !ReadFixed(Ptr, 2, Day))
	{
		return false;
	}
	if (*Ptr == TEXT('T'))
	{
		++Ptr;
		if (!ReadFixed(Ptr, 2, Hour) || !Expect(Ptr, TEXT(':')) || !ReadFixed(Ptr, 2, Minute) || !Expect(Ptr, TEXT(':'))
			|| !ReadFixed(Ptr, 2, Second))
		{
			return false;
		}
		if (*Ptr == TEXT('.'))
		{
			++Ptr;
			int32 Digits = 0;
			while (*Ptr >= TEXT('0') && *Ptr <= TEXT('9'))
			{
				// Finer than a tick is dropped.
				if (Digits < 7)
				{
					FractionTicks = FractionTicks * 10 + (*Ptr - TEXT('0'));
				}
				++Digits;
				++Ptr;
			}
			if (Digits == 0)
			{
				return false;
			}
			// The fraction must end up in ticks: ".5" holds 5 after one digit and is multiplied by
			// ten six times, giving 5000000, half a second.
			for (int32 i = Digits; i < 7; ++i)
			{
				FractionTicks *= 10;
			}
		}
		if (*Ptr == TEXT('+') || *Ptr == TEXT('-'))
		{
			const bool bNegative = (*Ptr == TEXT('-'));
			++Ptr;
			int32 TzHour = 0, TzMinute = 0;
			if (!ReadFixed(Ptr, 2, TzHour))
			{
				return false;
			}
			if (*Ptr == TEXT(':'))
			{
				++Ptr;
			}
			if (!ReadFixed(Ptr, 2, TzMinute) || TzHour > 23 || TzMinute > 59)
			{
				return false;
			}
			OffsetMinutes = (TzHour * 60 + TzMinute) * (bNegative ? -1 : 1);
		}
		else if (*Ptr == TEXT('Z'))
		{
			++Ptr;
		}
	}
	// Anything left over is refused. A text without a zone is taken as UTC, and a date alone as
	// midnight UTC.
	if (*Ptr != TEXT('\0') || !Validate(Year, Month, Day, Hour, Minute, Second, 0))
	{
		return false;
	}
	// Local time minus the offset is UTC.
	const FDateTime Local = FDateTime(Year, Month, Day, Hour, Minute, Second) + FTimespan(FractionTicks);
	const int64 Result = Local.GetTicks() - OffsetMinutes * ETimespan::TicksPerMinute;
	// The offset can carry a valid local time beyond either end: 0001-01-01T00:00:00+01:00 would
	// be an hour before the first date.
	if (Result < MinValue().GetTicks() || Result > MaxValue().GetTicks())
	{
		return false;
	}
	OutDateTime = FDateTime(Result);
	return true;
}
