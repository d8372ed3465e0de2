#pragma once

#include <condition_variable>
#include <mutex>

#include "CoreTypes.h"

// A signal one thread waits for and another gives. An auto-reset event lets one waiter
// through per Trigger and closes again; a manual-reset event stays open until Reset.
class FEvent
{
public:
	explicit FEvent(bool bInIsManualReset = false) : bManualReset(bInIsManualReset) {}
	FEvent(const FEvent&) = delete;
	FEvent& operator=(const FEvent&) = delete;
	virtual ~FEvent() = default;

	void Trigger();
	void Reset();
	// Waits at most WaitTime milliseconds (MAX_uint32: without a limit). True when the
	// event was triggered, false on time-out.
	bool Wait(uint32 WaitTime = MAX_uint32, const bool bIgnoreThreadIdleStats = false);
	bool IsManualReset() const { return bManualReset; }

private:
	const bool bManualReset;
	bool bTriggered = false;
	std::mutex Mutex;
	std::condition_variable Condition;
};

enum class EEventMode
{
	AutoReset,
	ManualReset,
};

// Creates events for code that holds them by pointer (delete to free).
class FPlatformEvent
{
public:
	static FEvent* Create(bool bIsManualReset = false) { return new FEvent(bIsManualReset); }
};

// An event owned by its scope.
class FEventRef
{
public:
	explicit FEventRef(EEventMode Mode = EEventMode::AutoReset) : Event(Mode == EEventMode::ManualReset) {}
	FEvent* operator->() { return &Event; }
	FEvent& operator*() { return Event; }
	FEvent* Get() { return &Event; }

private:
	FEvent Event;
};
