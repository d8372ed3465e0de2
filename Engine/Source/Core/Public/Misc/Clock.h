#pragma once

// The process clock: wall time (UTC and the local offset) and a monotonic
// seconds counter. FDateTime::Now/UtcNow and FPlatformTime::Seconds read it.
// Tests put an FScopedTestClock in place and move time by hand, so that no test
// waits for real time to pass.

#include <atomic>

#include "CoreTypes.h"
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"

class IClockSource
{
public:
	virtual ~IClockSource() = default;
	// Ticks since 0001-01-01 UTC.
	virtual int64 GetUtcTicks() const = 0;
	// Local time minus UTC at the given moment.
	virtual int64 GetLocalOffsetTicks(int64 UtcTicks) const = 0;
	// Seconds of a clock that never goes back; its origin is arbitrary.
	virtual double GetMonotonicSeconds() const = 0;
};

class FClock
{
public:
	static FDateTime UtcNow();
	static FDateTime LocalNow();
	static double Seconds();

	// The source in use; the system clock unless a test replaced it.
	static const IClockSource& Get();
	// nullptr restores the system clock. The caller keeps the source alive.
	static void SetSource(const IClockSource* Source);
};

// Replaces the process clock while alive, and restores the previous one after.
// Time stands still until the test moves it; Advance moves the wall clock and
// the monotonic clock together.
class FScopedTestClock : public IClockSource
{
public:
	explicit FScopedTestClock(FDateTime UtcStart = FDateTime(2024, 1, 1), FTimespan LocalOffset = FTimespan::Zero(),
		double MonotonicStart = 1000.0);
	~FScopedTestClock() override;
	FScopedTestClock(const FScopedTestClock&) = delete;
	FScopedTestClock& operator=(const FScopedTestClock&) = delete;

	void SetUtcNow(FDateTime UtcNow) { UtcTicks.store(UtcNow.GetTicks()); }
	// Sets the wall clock so that local time reads LocalNow.
	void SetLocalNow(FDateTime LocalNow) { UtcTicks.store(LocalNow.GetTicks() - OffsetTicks.load()); }
	void SetLocalOffset(FTimespan Offset) { OffsetTicks.store(Offset.GetTicks()); }
	void Advance(FTimespan Delta);
	void AdvanceSeconds(double Seconds) { Advance(FTimespan::FromSeconds(Seconds)); }

	int64 GetUtcTicks() const override { return UtcTicks.load(); }
	int64 GetLocalOffsetTicks(int64) const override { return OffsetTicks.load(); }
	double GetMonotonicSeconds() const override { return MonotonicSeconds.load(); }

private:
	std::atomic<int64> UtcTicks;
	std::atomic<int64> OffsetTicks;
	std::atomic<double> MonotonicSeconds;
	const IClockSource* Previous;
};
