#pragma once

// Process time: seconds and cycle counts from the process clock (Misc/Clock.h),
// so that a test clock moves them too. One cycle is 100 ns.

#include "CoreTypes.h"

struct FPlatformTime
{
	static double Seconds();
	static uint32 Cycles() { return static_cast<uint32>(Cycles64()); }
	static uint64 Cycles64();
	static double GetSecondsPerCycle() { return 1e-7; }
	static double GetSecondsPerCycle64() { return 1e-7; }
	static float ToMilliseconds(uint32 Cycles) { return static_cast<float>(static_cast<double>(Cycles) * 1e-4); }
	static float ToSeconds(uint32 Cycles) { return static_cast<float>(static_cast<double>(Cycles) * 1e-7); }
	static double ToMilliseconds64(uint64 Cycles) { return static_cast<double>(Cycles) * 1e-4; }
	static double ToSeconds64(uint64 Cycles) { return static_cast<double>(Cycles) * 1e-7; }
	// Calendar parts of the local (SystemTime) or UTC (UtcTime) clock; DayOfWeek 0 is Sunday.
	static void SystemTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec);
	static void UtcTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec);
};

using FGenericPlatformTime = FPlatformTime;
