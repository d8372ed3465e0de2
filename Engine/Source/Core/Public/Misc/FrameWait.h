#pragma once

// How the engine loop spends the time between its fixed steps. Without a waiter it
// sleeps. A window sets one that sleeps on the window system's connection and hands on
// the events that arrive, so input is seen while the loop waits, together with the step
// it wants, which applies over the configuration's frame rate (a window runs at about 60 Hz).

#include "CoreTypes.h"
#include "Templates/Function.h"

class FFrameWait
{
public:
	// Waiter(Seconds) returns after at most about Seconds, or sooner. Game thread only.
	static void Set(TFunction<void(double Seconds)> Waiter, double PreferredStepSeconds);
	static void Clear();
	static bool IsSet();
	// 0 without a waiter.
	static double GetPreferredStepSeconds();
	// Calls the waiter, or sleeps without one.
	static void Wait(double Seconds);
};
