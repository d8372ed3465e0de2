/*
 * Pauses the calling thread for a given time, through a waiter function installed with Set or,
 * when there is none, through the standard sleep.
 */
#include "Misc/FrameWait.h"

#include <chrono>
#include <thread>

namespace
{
	struct FFrameWaitState
	{
		TFunction<void(double)> Waiter;
		double PreferredStepSeconds = 0.0;
	};

	FFrameWaitState& State()
	{
		static FFrameWaitState Instance;
		return Instance;
	}
}

void FFrameWait::Set(TFunction<void(double Seconds)> Waiter, double PreferredStepSeconds)
{
	State().Waiter = std::move(Waiter);
	// Tests the stored Waiter, since the parameter was moved from above; an empty one resets the
	// step to 0.
	State().PreferredStepSeconds = State().Waiter ? PreferredStepSeconds : 0.0;
}

void FFrameWait::Clear()
{
	State() = FFrameWaitState();
}

bool FFrameWait::IsSet()
{
	return static_cast<bool>(State().Waiter);
}

double FFrameWait::GetPreferredStepSeconds()
{
	return State().PreferredStepSeconds;
}

void FFrameWait::Wait(double Seconds)
{
	if (Seconds <= 0.0)
	{
		return;
	}
	if (State().Waiter)
	{
		State().Waiter(Seconds);
		return;
	}
	std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
}
