/*
 * A waitable flag: Trigger sets it under the mutex before notifying, so a Wait that starts later
 * still sees it.
 */
#include "HAL/Event.h"

#include <chrono>

void FEvent::Trigger()
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		bTriggered = true;
	}
	if (bManualReset)
	{
		Condition.notify_all();
	}
	else
	{
		Condition.notify_one();
	}
}

void FEvent::Reset()
{
	std::lock_guard<std::mutex> Lock(Mutex);
	bTriggered = false;
}

bool FEvent::Wait(uint32 WaitTime, const bool /*bIgnoreThreadIdleStats*/)
{
	std::unique_lock<std::mutex> Lock(Mutex);
	auto IsTriggered = [this] { return bTriggered; };
	if (WaitTime == MAX_uint32)
	{
		Condition.wait(Lock, IsTriggered);
	}
	else if (!Condition.wait_for(Lock, std::chrono::milliseconds(WaitTime), IsTriggered))
	{
		return false;
	}
	// Without manual reset, the one waiter that gets through takes the signal with it.
	if (!bManualReset)
	{
		bTriggered = false;
	}
	return true;
}
