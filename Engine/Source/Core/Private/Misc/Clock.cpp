/*
 * Supplies wall-clock and monotonic time through one replaceable source. FClock and FPlatformTime
 * read whichever source is installed, or the system clock when there is none. A scoped test clock
 * installs itself for its lifetime, so code that reads time through these classes follows the
 * test's time.
 */
#include "Misc/Clock.h"

#include <ctime>

#include "HAL/PlatformTime.h"

namespace
{
	constexpr int64 UnixEpochTicks = 621355968000000000;

	class FSystemClock final : public IClockSource
	{
	public:
		int64 GetUtcTicks() const override
		{
			timespec Now{};
			clock_gettime(CLOCK_REALTIME, &Now);
			return UnixEpochTicks + static_cast<int64>(Now.tv_sec) * ETimespan::TicksPerSecond + Now.tv_nsec / ETimespan::NanosecondsPerTick;
		}
		int64 GetLocalOffsetTicks(int64 UtcTicks) const override
		{
			// Goes back to Unix seconds so that localtime_r can give the offset in force at that
			// moment, daylight saving included.
			const time_t Seconds = static_cast<time_t>((UtcTicks - UnixEpochTicks) / ETimespan::TicksPerSecond);
			tm Local{};
			if (!localtime_r(&Seconds, &Local))
			{
				return 0;
			}
			return static_cast<int64>(Local.tm_gmtoff) * ETimespan::TicksPerSecond;
		}
		double GetMonotonicSeconds() const override
		{
			timespec Now{};
			clock_gettime(CLOCK_MONOTONIC, &Now);
			return static_cast<double>(Now.tv_sec) + static_cast<double>(Now.tv_nsec) * 1e-9;
		}
	};

	const IClockSource& SystemClock()
	{
		// Never destroyed: the clock may be read during static destruction.
		static const FSystemClock* Clock = new FSystemClock();
		return *Clock;
	}

	// Null means that the system clock is used.
	std::atomic<const IClockSource*> GSource{nullptr};

	// Splits a time into its parts. The weekday is rotated by one: Monday goes from 0 to 1 and
	// Sunday from 6 to 0.
	void CalendarParts(FDateTime Time, int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec)
	{
		Time.GetDate(Year, Month, Day);
		// EDayOfWeek starts on Monday; these parts start on Sunday.
		DayOfWeek = (static_cast<int32>(Time.GetDayOfWeek()) + 1) % 7;
		Hour = Time.GetHour();
		Min = Time.GetMinute();
		Sec = Time.GetSecond();
		MSec = Time.GetMillisecond();
	}
}

const IClockSource& FClock::Get()
{
	// Pairs with the release store in SetSource, so a reader that sees a new pointer also sees the
	// object behind it fully set up.
	const IClockSource* Source = GSource.load(std::memory_order_acquire);
	return Source ? *Source : SystemClock();
}

void FClock::SetSource(const IClockSource* Source)
{
	// The source is not owned; it must outlive its use here.
	GSource.store(Source, std::memory_order_release);
}

FDateTime FClock::UtcNow()
{
	return FDateTime(Get().GetUtcTicks());
}

FDateTime FClock::LocalNow()
{
	// Fetched once, so that the time and its offset come from the same clock even if the source is
	// swapped meanwhile.
	const IClockSource& Source = Get();
	const int64 Utc = Source.GetUtcTicks();
	return FDateTime(Utc + Source.GetLocalOffsetTicks(Utc));
}

double FClock::Seconds()
{
	return Get().GetMonotonicSeconds();
}

// Remembers the source it replaces, so nested test clocks must end in reverse order of creation.
FScopedTestClock::FScopedTestClock(FDateTime UtcStart, FTimespan LocalOffset, double MonotonicStart)
	: UtcTicks(UtcStart.GetTicks()), OffsetTicks(LocalOffset.GetTicks()), MonotonicSeconds(MonotonicStart),
	  Previous(GSource.load(std::memory_order_acquire))
{
	FClock::SetSource(this);
}

FScopedTestClock::~FScopedTestClock()
{
	FClock::SetSource(Previous);
}

void FScopedTestClock::Advance(FTimespan Delta)
{
	UtcTicks.fetch_add(Delta.GetTicks());
	double Seconds = MonotonicSeconds.load();
	// A failed exchange reloads Seconds, so the sum is redone from the latest value and concurrent
	// advances add up.
	while (!MonotonicSeconds.compare_exchange_weak(Seconds, Seconds + Delta.GetTotalSeconds()))
	{
	}
}

double FPlatformTime::Seconds()
{
	return FClock::Seconds();
}

uint64 FPlatformTime::Cycles64()
{
	// Counts in units of 100 ns: 0.5 seconds gives 5000000.
	return static_cast<uint64>(FClock::Seconds() * 1e7);
}

void FPlatformTime::SystemTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec)
{
	CalendarParts(FClock::LocalNow(), Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec);
}

void FPlatformTime::UtcTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec)
{
	CalendarParts(FClock::UtcNow(), Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec);
}
