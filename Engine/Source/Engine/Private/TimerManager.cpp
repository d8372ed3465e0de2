/*
 * Keeps timers in one array and runs the due ones from Tick against a clock, InternalTime, which
 * Tick advances. Setting a timer gives out a fresh handle, and the other calls look the timer up
 * by it, so a stale handle simply finds nothing. Callbacks may set, clear or pause timers, because
 * Tick works from copies and searches the array anew after each timer. Timers set during a tick
 * are marked pending and wait for the next one.
 */
#include "TimerManager.h"

#include <atomic>

#include "UObject/Class.h"
#include "UObject/Object.h"

FString FTimerHandle::ToString() const
{
	return FString::Printf(TEXT("%llu"), static_cast<unsigned long long>(Handle));
}

void FTimerDelegate::BindUFunction(UObject* Object, FName FunctionName)
{
	// The name is looked up at each call, so a function that cannot be found makes the timer do
	// nothing instead of failing at binding.
	BindWeakLambda(Object, [Object, FunctionName]() {
		// Only a function without parameters can be called with nothing.
		UFunction* Function = Object->FindFunction(FunctionName);
		if (Function != nullptr && Function->GetParameters().Num() == 0)
		{
			Object->ProcessEvent(Function, nullptr);
		}
	});
}

FTimerHandle FTimerManager::NewHandle()
{
	// One counter for every world, so that handles never repeat.
	static std::atomic<uint64> Counter{0};
	FTimerHandle Handle;
	Handle.Handle = ++Counter;
	return Handle;
}

FTimerManager::FTimerData* FTimerManager::Find(FTimerHandle Handle)
{
	if (!Handle.IsValid())
	{
		return nullptr;
	}
	for (FTimerData& Timer : Timers)
	{
		if (Timer.Handle == Handle)
		{
			return &Timer;
		}
	}
	return nullptr;
}

const FTimerManager::FTimerData* FTimerManager::Find(FTimerHandle Handle) const
{
	return const_cast<FTimerManager*>(this)->Find(Handle);
}

void FTimerManager::Remove(FTimerHandle Handle)
{
	for (int32 i = 0; i < Timers.Num(); ++i)
	{
		if (Timers[i].Handle == Handle)
		{
			Timers.RemoveAt(i);
			return;
		}
	}
}

void FTimerManager::SetTimer(FTimerHandle& InOutHandle, const FTimerDelegate& Delegate, float Rate, bool bLoop, float FirstDelay)
{
	// The old timer goes even when the new request is refused below, so a Rate of zero acts as a
	// clear.
	if (Find(InOutHandle) != nullptr)
	{
		Remove(InOutHandle);
	}
	if (Rate <= 0.0f || !Delegate.IsBound())
	{
		InOutHandle.Invalidate();
		return;
	}
	FTimerData Timer;
	Timer.Handle = NewHandle();
	Timer.Delegate = Delegate;
	Timer.Rate = Rate;
	Timer.bLoop = bLoop;
	// A negative FirstDelay means one full Rate. At time 10 with Rate 2, a FirstDelay of -1
	// expires at 12 and one of 0.5 at 10.5.
	Timer.ExpireTime = InternalTime + (FirstDelay >= 0.0f ? FirstDelay : Rate);
	// Without this, a callback that sets a next-tick timer again would keep the loop in Tick from
	// ending.
	Timer.bPending = bTicking;
	Timer.Sequence = NextSequence++;
	InOutHandle = Timer.Handle;
	Timers.Add(MoveTemp(Timer));
}

FTimerHandle FTimerManager::SetTimerForNextTick(const FTimerDelegate& Delegate)
{
	if (!Delegate.IsBound())
	{
		return FTimerHandle();
	}
	FTimerData Timer;
	Timer.Handle = NewHandle();
	Timer.Delegate = Delegate;
	Timer.bNextTick = true;
	Timer.ExpireTime = InternalTime;
	Timer.bPending = bTicking;
	Timer.Sequence = NextSequence++;
	const FTimerHandle Handle = Timer.Handle;
	Timers.Add(MoveTemp(Timer));
	return Handle;
}

void FTimerManager::ClearTimer(FTimerHandle& InOutHandle)
{
	Remove(InOutHandle);
	InOutHandle.Invalidate();
}

void FTimerManager::ClearAllTimersForObject(const UObject* Object)
{
	if (Object == nullptr)
	{
		return;
	}
	// Backwards, so that a removal does not shift an unvisited timer into a place already passed.
	for (int32 i = Timers.Num() - 1; i >= 0; --i)
	{
		if (Timers[i].Delegate.IsBoundToObject(Object))
		{
			Timers.RemoveAt(i);
		}
	}
}

void FTimerManager::PauseTimer(FTimerHandle Handle)
{
	FTimerData* Timer = Find(Handle);
	if (Timer != nullptr && !Timer->bPaused)
	{
		Timer->bPaused = true;
		// Stored as time left, since the clock runs on during the pause: paused at 10 with expiry
		// 12 keeps 2, and resuming at 50 expires at 52.
		Timer->PausedRemaining = Timer->ExpireTime - InternalTime;
	}
}

void FTimerManager::UnPauseTimer(FTimerHandle Handle)
{
	FTimerData* Timer = Find(Handle);
	if (Timer != nullptr && Timer->bPaused)
	{
		Timer->bPaused = false;
		Timer->ExpireTime = InternalTime + Timer->PausedRemaining;
	}
}

bool FTimerManager::TimerExists(FTimerHandle Handle) const
{
	return Find(Handle) != nullptr;
}

bool FTimerManager::IsTimerActive(FTimerHandle Handle) const
{
	const FTimerData* Timer = Find(Handle);
	return Timer != nullptr && !Timer->bPaused;
}

bool FTimerManager::IsTimerPaused(FTimerHandle Handle) const
{
	const FTimerData* Timer = Find(Handle);
	return Timer != nullptr && Timer->bPaused;
}

bool FTimerManager::IsTimerPending(FTimerHandle Handle) const
{
	const FTimerData* Timer = Find(Handle);
	return Timer != nullptr && Timer->bPending;
}

float FTimerManager::GetTimerRate(FTimerHandle Handle) const
{
	const FTimerData* Timer = Find(Handle);
	return Timer != nullptr ? Timer->Rate : -1.0f;
}

float FTimerManager::GetTimerRemaining(FTimerHandle Handle) const
{
	const FTimerData* Timer = Find(Handle);
	if (Timer == nullptr)
	{
		return -1.0f;
	}
	return static_cast<float>(Timer->bPaused ? Timer->PausedRemaining : Timer->ExpireTime - InternalTime);
}

float FTimerManager::GetTimerElapsed(FTimerHandle Handle) const
{
	const FTimerData* Timer = Find(Handle);
	if (Timer == nullptr)
	{
		return -1.0f;
	}
	return Timer->Rate - GetTimerRemaining(Handle);
}

void FTimerManager::Tick(float DeltaTime)
{
	// A callback that calls Tick again returns here, before the clock is advanced a second time.
	if (bTicking)
	{
		return;
	}
	bTicking = true;
	InternalTime += DeltaTime;
	// Next-tick timers first, in the order they were set; then the others by
	// expiry time and order of setting. Each round picks the earliest due timer
	// again, because a call may set, clear or change any timer.
	for (;;)
	{
		int32 Best = INDEX_NONE;
		for (int32 i = 0; i < Timers.Num(); ++i)
		{
			const FTimerData& T = Timers[i];
			if (T.bPending || T.bPaused || (!T.bNextTick && T.ExpireTime > InternalTime))
			{
				continue;
			}
			if (Best == INDEX_NONE)
			{
				Best = i;
				continue;
			}
			const FTimerData& B = Timers[Best];
			const bool bBefore = T.bNextTick != B.bNextTick ? T.bNextTick
				: (T.bNextTick || T.ExpireTime == B.ExpireTime ? T.Sequence < B.Sequence : T.ExpireTime < B.ExpireTime);
			if (bBefore)
			{
				Best = i;
			}
		}
		if (Best == INDEX_NONE)
		{
			break;
		}
		FTimerData& Due = Timers[Best];
		const FTimerHandle Handle = Due.Handle;
		// Copied because a callback may add or remove timers, after which the Due reference could
		// dangle. Due is not touched once the calls begin.
		const FTimerDelegate Delegate = Due.Delegate;
		if (!Delegate.IsBound())
		{
			Remove(Handle);
			continue;
		}
		int32 CallCount = 1;
		if (Due.bLoop)
		{
			// Every period missed by a long frame is called for.
			CallCount = static_cast<int32>(FMath::Min((InternalTime - Due.ExpireTime) / Due.Rate, 1.0e6)) + 1;
			// With the clock at 10, expiry 7 and Rate 2, 3 / 2 is cut to 1, so there are 2 calls
			// and the next expiry is 11. The cap keeps the conversion to int32 in range.
			Due.ExpireTime += static_cast<double>(CallCount) * Due.Rate;
			// Not due again in this tick.
			Due.bPending = true;
		}
		else
		{
			// A one-shot timer leaves before its call, so inside the callback its handle finds
			// nothing and can be set afresh.
			Remove(Handle);
		}
		for (int32 Call = 0; Call < CallCount; ++Call)
		{
			if (!Delegate.ExecuteIfBound())
			{
				break;
			}
			// The call cleared or replaced this timer: stop calling it.
			if (CallCount > 1 && Find(Handle) == nullptr)
			{
				break;
			}
		}
	}
	for (FTimerData& T : Timers)
	{
		T.bPending = false;
	}
	bTicking = false;
}
