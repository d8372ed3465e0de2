/*
 * Checks date-times, timespans and the clock behind them. A date-time is a count of 100-nanosecond
 * ticks from 0001-01-01, and zero ticks is also what invalid parts produce. Calendar results are
 * compared with std::chrono, and text forms are driven from tables that include input which must
 * be refused. The last test swaps the clock for a settable one and checks that the real clock
 * returns when its scope ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "Containers/UnrealString.h"
#include "HAL/PlatformTime.h"
#include "Misc/Clock.h"
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"

namespace
{
	// The ticks from 0001-01-01 to 1970-01-01: 719162 days of 864000000000 ticks each.
	constexpr int64 UnixEpochTicks = 621355968000000000;

	// Days since 1970-01-01 from the standard library's civil calendar.
	int64 ReferenceUnixDays(int32 Year, int32 Month, int32 Day)
	{
		using namespace std::chrono;
		// The result is negative for dates before 1970, which the range test relies on.
		const sys_days Days = year(Year) / month(static_cast<unsigned>(Month)) / day(static_cast<unsigned>(Day));
		return Days.time_since_epoch().count();
	}

	// Wraps a literal so that comparisons look at the text and not at pointers.
	FString S(const TCHAR* Text) { return FString(Text); }
}

TEST(FDateTimeTest, CalendarAgreesWithTheStandardLibraryAcrossTheRange)
{
	// Every 37th day from 0001-01-01 to the end of 9999, back and forth.
	const int64 LastDay = FDateTime::MaxValue().GetTicks() / ETimespan::TicksPerDay;
	// A step of 37 shares no factor with 7, so the roughly 98,700 sampled dates pass through every
	// weekday.
	for (int64 DayIndex = 0; DayIndex <= LastDay; DayIndex += 37)
	{
		const FDateTime Date(DayIndex * ETimespan::TicksPerDay);
		int32 Year, Month, Day;
		Date.GetDate(Year, Month, Day);
		// Subtracting 719162 days turns the index into Unix days, so index 719162 must be day 0.
		ASSERT_EQ(ReferenceUnixDays(Year, Month, Day), DayIndex - UnixEpochTicks / ETimespan::TicksPerDay) << DayIndex;
		ASSERT_EQ(FDateTime(Year, Month, Day), Date) << DayIndex;
		const std::chrono::weekday Weekday{std::chrono::sys_days{std::chrono::days{DayIndex - UnixEpochTicks / ETimespan::TicksPerDay}}};
		// The standard library counts Sunday as 0, while this enum starts at Monday. Adding 6
		// modulo 7 maps Sunday from 0 to 6 and Monday from 1 to 0.
		ASSERT_EQ(static_cast<uint32>(Date.GetDayOfWeek()), (Weekday.c_encoding() + 6) % 7) << DayIndex;
	}
	EXPECT_EQ(FDateTime(1970, 1, 1).GetTicks(), UnixEpochTicks);
	// 31 days of January plus 29 of February.
	EXPECT_EQ(FDateTime(2000, 2, 29).GetDayOfYear(), 60);
	EXPECT_EQ(FDateTime(2023, 12, 31).GetDayOfYear(), 365);
	EXPECT_TRUE(FDateTime::IsLeapYear(2000));
	EXPECT_FALSE(FDateTime::IsLeapYear(1900));
	EXPECT_EQ(FDateTime::DaysInMonth(2024, 2), 29);
}

TEST(FDateTimeTest, ComponentsEndsAndInvalidInput)
{
	const FDateTime T(2024, 3, 5, 17, 8, 9, 123);
	EXPECT_EQ(T.GetYear(), 2024);
	EXPECT_EQ(T.GetMonth(), 3);
	EXPECT_EQ(T.GetDay(), 5);
	EXPECT_EQ(T.GetHour(), 17);
	EXPECT_EQ(T.GetHour12(), 5);
	EXPECT_EQ(T.GetMinute(), 8);
	EXPECT_EQ(T.GetSecond(), 9);
	EXPECT_EQ(T.GetMillisecond(), 123);
	EXPECT_EQ(T.GetDayOfWeek(), EDayOfWeek::Tuesday);
	EXPECT_EQ(T.GetDate(), FDateTime(2024, 3, 5));
	// The last timespan argument is in nanoseconds, so 123 milliseconds is written as 123000000.
	EXPECT_EQ(T.GetTimeOfDay(), FTimespan(0, 17, 8, 9, 123000000));
	EXPECT_EQ(T.ToUnixTimestamp(), 1709658489);
	EXPECT_EQ(FDateTime::FromUnixTimestamp(1709658489), FDateTime(2024, 3, 5, 17, 8, 9));

	// In a date-time format %s stands for milliseconds, whereas in a timespan format it stands for
	// seconds.
	EXPECT_EQ(FDateTime::MaxValue().ToString(TEXT("%Y-%m-%d %H:%M:%S.%s")), S(TEXT("9999-12-31 23:59:59.999")));
	EXPECT_EQ(FDateTime::MinValue().ToString(), S(TEXT("0001.01.01-00.00.00")));
	EXPECT_EQ(FDateTime().GetTicks(), 0);
	// Out-of-range parts give the zero date-time rather than a wrong one.
	EXPECT_EQ(FDateTime(2023, 2, 29).GetTicks(), 0);
	// Hours run from 0 to 23, so 24 is not taken as midnight of the next day.
	EXPECT_EQ(FDateTime(2024, 1, 1, 24).GetTicks(), 0);
	EXPECT_EQ(FDateTime(10000, 1, 1).GetTicks(), 0);

	// The difference of two date-times is a timespan.
	EXPECT_EQ((FDateTime(2024, 1, 2) - FDateTime(2024, 1, 1)).GetTotalMilliseconds(), 86400000.0);
}

TEST(FDateTimeTest, TextForms)
{
	const FDateTime T(2024, 3, 5, 7, 8, 9, 45);
	EXPECT_EQ(T.ToString(), S(TEXT("2024.03.05-07.08.09")));
	EXPECT_EQ(T.ToIso8601(), S(TEXT("2024-03-05T07:08:09.045Z")));
	// %h is the 12-hour clock and %D the day of the year, 31 + 29 + 5 = 65 padded to three digits.
	// An unknown letter such as %q is printed without its percent sign.
	EXPECT_EQ(T.ToString(TEXT("%a %A %h %D %y %% %q")), S(TEXT("am AM 07 065 24 % q")));
	EXPECT_EQ(FDateTime(2024, 3, 5, 0, 1).ToString(TEXT("%h%a")), S(TEXT("12am")));

	FDateTime Parsed;
	ASSERT_TRUE(FDateTime::Parse(T.ToString(), Parsed));
	// The default text form has no milliseconds, so the 45 are lost in this round trip; the form
	// with a fraction below keeps them.
	EXPECT_EQ(Parsed, FDateTime(2024, 3, 5, 7, 8, 9));
	ASSERT_TRUE(FDateTime::Parse(S(TEXT("2024.03.05-07.08.09.045")), Parsed));
	EXPECT_EQ(Parsed, T);
	EXPECT_FALSE(FDateTime::Parse(S(TEXT("2024.02.30-07.08.09")), Parsed));
	EXPECT_FALSE(FDateTime::Parse(S(TEXT("2024.03.05")), Parsed));
	EXPECT_FALSE(FDateTime::Parse(S(TEXT("2024.03.05-07.08.x9")), Parsed));
}

TEST(FDateTimeTest, Iso8601)
{
	struct FCase
	{
		const TCHAR* Text;
		bool bOk;
		FDateTime Expected;
	};
	// Fractions keep seven digits, one per tick, and further digits are cut off: .123456789 gives
	// 1234567 ticks. An offset is subtracted, so 23:00 at -01:30 becomes 00:30 the next day. The
	// row for year 1 fails because its UTC time would fall before the earliest date.
	const FCase Cases[] = {
		{TEXT("2024-03-05"), true, FDateTime(2024, 3, 5)},
		{TEXT("2024-03-05T07:08:09"), true, FDateTime(2024, 3, 5, 7, 8, 9)},
		{TEXT("2024-03-05T07:08:09Z"), true, FDateTime(2024, 3, 5, 7, 8, 9)},
		{TEXT("2024-03-05T07:08:09.045Z"), true, FDateTime(2024, 3, 5, 7, 8, 9, 45)},
		{TEXT("2024-03-05T07:08:09.5"), true, FDateTime(2024, 3, 5, 7, 8, 9, 500)},
		{TEXT("2024-03-05T07:08:09.1234567Z"), true, FDateTime(2024, 3, 5, 7, 8, 9) + FTimespan(1234567)},
		{TEXT("2024-03-05T07:08:09.123456789Z"), true, FDateTime(2024, 3, 5, 7, 8, 9) + FTimespan(1234567)},
		// Offsets bring the time to UTC; a negative offset below one hour keeps its sign.
		{TEXT("2024-03-05T07:08:09+02:00"), true, FDateTime(2024, 3, 5, 5, 8, 9)},
		{TEXT("2024-03-05T00:30:00-00:30"), true, FDateTime(2024, 3, 5, 1, 0, 0)},
		{TEXT("2024-03-05T23:00:00-0130"), true, FDateTime(2024, 3, 6, 0, 30, 0)},
		{TEXT("0001-01-01T00:00:00+00:01"), false, FDateTime()},
		{TEXT("2024-13-05"), false, FDateTime()},
		{TEXT("2024-3-5"), false, FDateTime()},
		{TEXT("2024-03-05T24:00:00Z"), false, FDateTime()},
		{TEXT("2024-03-05T07:08"), false, FDateTime()},
		{TEXT("2024-03-05T07:08:09."), false, FDateTime()},
		{TEXT("2024-03-05T07:08:09Zjunk"), false, FDateTime()},
		{TEXT(""), false, FDateTime()},
	};
	for (const FCase& C : Cases)
	{
		// Starting from 42 ticks shows that a failed parse leaves the output untouched.
		FDateTime Out(42);
		EXPECT_EQ(FDateTime::ParseIso8601(C.Text, Out), C.bOk) << FString(C.Text).ToUTF8();
		EXPECT_EQ(Out, C.bOk ? C.Expected : FDateTime(42)) << FString(C.Text).ToUTF8();
	}
	FDateTime Out;
	EXPECT_FALSE(FDateTime::ParseIso8601(nullptr, Out));
	const FDateTime Sample(2031, 7, 9, 13, 14, 15, 999);
	ASSERT_TRUE(FDateTime::ParseIso8601(*Sample.ToIso8601(), Out));
	EXPECT_EQ(Out, Sample);
}

TEST(FTimespanTest, TextFormsAndParsing)
{
	struct FCase
	{
		FTimespan Span;
		const TCHAR* Text;
	};
	// Days are printed only when there are any, and one leading sign covers the whole span.
	const FCase Cases[] = {
		{FTimespan(0, 0, 1, 7, 250000000), TEXT("+00:01:07.250")},
		{FTimespan(1, 2, 0, 0), TEXT("+1.02:00:00.000")},
		{-FTimespan(0, 0, 0, 1, 500000000), TEXT("-00:00:01.500")},
		{-FTimespan(3, 4, 5, 6), TEXT("-3.04:05:06.000")},
		{FTimespan::Zero(), TEXT("+00:00:00.000")},
	};
	for (const FCase& C : Cases)
	{
		EXPECT_EQ(C.Span.ToString(), S(C.Text));
		// A nonzero start makes sure that the zero row is really written by the parser.
		FTimespan Parsed(99);
		ASSERT_TRUE(FTimespan::Parse(S(C.Text), Parsed)) << FString(C.Text).ToUTF8();
		EXPECT_EQ(Parsed, C.Span);
	}
	FTimespan Parsed;
	ASSERT_TRUE(FTimespan::Parse(S(TEXT("01:02:03.0000004")), Parsed));
	EXPECT_EQ(Parsed.GetTicks(), FTimespan(1, 2, 3).GetTicks() + 4);
	EXPECT_FALSE(FTimespan::Parse(S(TEXT("01:02")), Parsed));
	EXPECT_FALSE(FTimespan::Parse(S(TEXT("01:72:03")), Parsed));
	// Eight fraction digits are refused here, unlike in the ISO 8601 parser, which cuts them to
	// seven.
	EXPECT_FALSE(FTimespan::Parse(S(TEXT("01:02:03.12345678")), Parsed));
	EXPECT_FALSE(FTimespan::Parse(S(TEXT("a1:02:03")), Parsed));
	// The 5006000 nanoseconds appear in four units: 5 milliseconds, 5006 microseconds, 50060 ticks
	// and the full count, each padded to a fixed width.
	EXPECT_EQ(FTimespan(1, 2, 3, 4, 5006000).ToString(TEXT("%D|%d|%h|%m|%s|%f|%u|%t|%F")),
		S(TEXT("00000001|1|02|03|04|005|005006|0050060|005006000")));
}

TEST(FTimespanTest, FromUnitsRoundsAndClamps)
{
	EXPECT_EQ(FTimespan::FromSeconds(1.5).GetTicks(), 15000000);
	// This is 50 nanoseconds, half a tick. Halves round away from zero, giving 1 here and -1 for
	// the negative value.
	EXPECT_EQ(FTimespan::FromMilliseconds(0.00005).GetTicks(), 1);
	EXPECT_EQ(FTimespan::FromMilliseconds(-0.00005).GetTicks(), -1);
	EXPECT_EQ(FTimespan::FromDays(1.0), FTimespan(1, 0, 0, 0));
	EXPECT_EQ(FTimespan::FromSeconds(std::numeric_limits<double>::quiet_NaN()), FTimespan::Zero());
	EXPECT_EQ(FTimespan::FromDays(1e300), FTimespan::MaxValue());
	EXPECT_EQ(FTimespan::FromDays(-1e300), FTimespan::MinValue());
	// The smallest tick count has no positive counterpart in 64 bits, so its duration is clamped
	// to the maximum.
	EXPECT_EQ(FTimespan::MinValue().GetDuration(), FTimespan::MaxValue());
	const FTimespan Span(-FTimespan(1, 2, 3, 4, 5000000));
	// Every component of a negative span carries the sign, not just the largest.
	EXPECT_EQ(Span.GetDays(), -1);
	EXPECT_EQ(Span.GetHours(), -2);
	EXPECT_EQ(Span.GetFractionMilli(), -5);
	EXPECT_DOUBLE_EQ(FTimespan(0, 0, 0, 2).GetTotalMilliseconds(), 2000.0);
}

TEST(FClockTest, TestClockDrivesNowUtcNowAndSeconds)
{
	const double RealBefore = FPlatformTime::Seconds();
	{
		// Sets UTC to noon, local time two hours ahead and the seconds counter to 50.
		FScopedTestClock Clock(FDateTime(2024, 1, 1, 12, 0, 0), FTimespan(2, 0, 0), 50.0);
		EXPECT_EQ(FDateTime::UtcNow(), FDateTime(2024, 1, 1, 12, 0, 0));
		EXPECT_EQ(FDateTime::Now(), FDateTime(2024, 1, 1, 14, 0, 0));
		EXPECT_EQ(FDateTime::Today(), FDateTime(2024, 1, 1));
		EXPECT_EQ(FPlatformTime::Seconds(), 50.0);
		Clock.Advance(FTimespan::FromSeconds(5.25));
		EXPECT_EQ(FDateTime::Now() - FDateTime(2024, 1, 1, 14, 0, 0), FTimespan::FromSeconds(5.25));
		// Advance moves the calendar time and the seconds counter together. Both 50 and 5.25 are
		// exact in binary, so plain equality works.
		EXPECT_EQ(FPlatformTime::Seconds(), 55.25);
		Clock.SetLocalNow(FDateTime(2025, 6, 1));
		EXPECT_EQ(FDateTime::Now(), FDateTime(2025, 6, 1));
		// Setting the local time keeps the two-hour offset, so UTC falls on the evening before.
		EXPECT_EQ(FDateTime::UtcNow(), FDateTime(2025, 5, 31, 22, 0, 0));
		int32 Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec;
		FPlatformTime::SystemTime(Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec);
		EXPECT_EQ(Year, 2025);
		// Local time is meant, as it is still Saturday in UTC. Sunday is 0 here, unlike in
		// GetDayOfWeek.
		EXPECT_EQ(DayOfWeek, 0); // a Sunday
		{
			// Clocks nest: the inner one hides the outer, which comes back unchanged when the
			// block ends.
			FScopedTestClock Inner(FDateTime(1999, 12, 31));
			EXPECT_EQ(FDateTime::UtcNow(), FDateTime(1999, 12, 31));
		}
		EXPECT_EQ(FDateTime::UtcNow(), FDateTime(2025, 5, 31, 22, 0, 0));
	}
	// Back on the system clock.
	const int64 SystemUnix = FDateTime::UtcNow().ToUnixTimestamp();
	// Two separate clock readings are compared, so a few seconds of difference are allowed.
	EXPECT_LE(std::llabs(SystemUnix - static_cast<int64>(std::time(nullptr))), 5);
	EXPECT_GE(FPlatformTime::Seconds(), RealBefore);
}
