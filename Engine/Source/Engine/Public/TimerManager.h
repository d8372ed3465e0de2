#pragma once

#include <cstdint>

#include "CoreMinimal.h"
#include "UObject/WeakObjectPtr.h"

// A timer's identity. Handles are unique in the process (across worlds), so a
// handle kept from a cleared timer never names a later one.
struct FTimerHandle
{
	bool IsValid() const { return Handle != 0; }
	void Invalidate() { Handle = 0; }
	bool operator==(const FTimerHandle& Other) const { return Handle == Other.Handle; }
	bool operator!=(const FTimerHandle& Other) const { return Handle != Other.Handle; }
	FString ToString() const;

	uint64 Handle = 0;
};

// What a timer calls. Bound to an object it holds the object weakly: once the
// object is destroyed the call is skipped and the timer removed.
class FTimerDelegate
{
public:
	FTimerDelegate() = default;

	template <typename UserClass>
	static FTimerDelegate CreateUObject(UserClass* Object, void (UserClass::*Method)())
	{
		FTimerDelegate D;
		D.BindUObject(Object, Method);
		return D;
	}
	static FTimerDelegate CreateLambda(TFunction<void()> Function)
	{
		FTimerDelegate D;
		D.BindLambda(MoveTemp(Function));
		return D;
	}
	static FTimerDelegate CreateWeakLambda(const UObject* Object, TFunction<void()> Function)
	{
		FTimerDelegate D;
		D.BindWeakLambda(Object, MoveTemp(Function));
		return D;
	}

	template <typename UserClass>
	void BindUObject(UserClass* Object, void (UserClass::*Method)())
	{
		BindWeakLambda(Object, [Object, Method]() { (Object->*Method)(); });
	}
	void BindLambda(TFunction<void()> Function)
	{
		Callable = MoveTemp(Function);
		Target.Reset();
		bHasTarget = false;
	}
	void BindWeakLambda(const UObject* Object, TFunction<void()> Function)
	{
		Callable = MoveTemp(Function);
		Target = const_cast<UObject*>(Object);
		bHasTarget = true;
	}
	// Calls the object's reflected function of that name (no parameters).
	void BindUFunction(UObject* Object, FName FunctionName);

	bool IsBound() const { return Callable && (!bHasTarget || Target.IsValid()); }
	void Unbind() { Callable = nullptr; Target.Reset(); bHasTarget = false; }
	// The bound object (none for a plain lambda, or once it is gone).
	UObject* GetUObject() const { return Target.Get(); }
	bool IsBoundToObject(const UObject* Object) const { return bHasTarget && Target.Get() == Object; }
	bool ExecuteIfBound() const
	{
		if (!IsBound())
		{
			return false;
		}
		Callable();
		return true;
	}

private:
	TFunction<void()> Callable;
	FWeakObjectPtr Target;
	bool bHasTarget = false;
};

// A world's timers. The world ticks it once per frame after the actors. Timers
// fire in the order of their expiry times, equal times in the order they were
// set; timers set while the timers tick first fire in a later tick. A looping
// timer that fell behind (a long frame) fires once for every period it missed.
class FTimerManager
{
public:
	FTimerManager() = default;
	FTimerManager(const FTimerManager&) = delete;
	FTimerManager& operator=(const FTimerManager&) = delete;

	// Sets the timer of InOutHandle (replacing it when it is still active) to fire
	// after FirstDelay seconds (Rate when FirstDelay is negative) and, looping,
	// every Rate seconds after. A Rate of 0 or less clears the timer instead.
	void SetTimer(FTimerHandle& InOutHandle, const FTimerDelegate& Delegate, float Rate, bool bLoop, float FirstDelay = -1.0f);
	void SetTimer(FTimerHandle& InOutHandle, TFunction<void()>&& Callback, float Rate, bool bLoop, float FirstDelay = -1.0f)
	{
		SetTimer(InOutHandle, FTimerDelegate::CreateLambda(MoveTemp(Callback)), Rate, bLoop, FirstDelay);
	}
	template <typename UserClass>
	void SetTimer(FTimerHandle& InOutHandle, UserClass* Object, void (UserClass::*Method)(), float Rate, bool bLoop = false,
		float FirstDelay = -1.0f)
	{
		SetTimer(InOutHandle, FTimerDelegate::CreateUObject(Object, Method), Rate, bLoop, FirstDelay);
	}

	// Fires once in the next tick; next-tick timers fire in the order they were set.
	FTimerHandle SetTimerForNextTick(const FTimerDelegate& Delegate);
	FTimerHandle SetTimerForNextTick(TFunction<void()>&& Callback)
	{
		return SetTimerForNextTick(FTimerDelegate::CreateLambda(MoveTemp(Callback)));
	}
	template <typename UserClass>
	FTimerHandle SetTimerForNextTick(UserClass* Object, void (UserClass::*Method)())
	{
		return SetTimerForNextTick(FTimerDelegate::CreateUObject(Object, Method));
	}

	// Removes the timer and invalidates the handle.
	void ClearTimer(FTimerHandle& InOutHandle);
	void ClearAllTimersForObject(const UObject* Object);
	void PauseTimer(FTimerHandle Handle);
	void UnPauseTimer(FTimerHandle Handle);

	bool TimerExists(FTimerHandle Handle) const;
	bool IsTimerActive(FTimerHandle Handle) const;
	bool IsTimerPaused(FTimerHandle Handle) const;
	bool IsTimerPending(FTimerHandle Handle) const;
	// -1 for a timer that does not exist.
	float GetTimerRate(FTimerHandle Handle) const;
	float GetTimerElapsed(FTimerHandle Handle) const;
	float GetTimerRemaining(FTimerHandle Handle) const;

	void Tick(float DeltaTime);
	double GetTime() const { return InternalTime; }
	int32 GetNumTimers() const { return Timers.Num(); }

private:
	struct FTimerData
	{
		FTimerHandle Handle;
		FTimerDelegate Delegate;
		double ExpireTime = 0.0;
		float Rate = 0.0f;
		bool bLoop = false;
		bool bPaused = false;
		bool bNextTick = false;
		// Set while the timers tick: not due before the next tick.
		bool bPending = false;
		// Remaining time while paused.
		double PausedRemaining = 0.0;
		uint64 Sequence = 0;
	};

	FTimerData* Find(FTimerHandle Handle);
	const FTimerData* Find(FTimerHandle Handle) const;
	void Remove(FTimerHandle Handle);
	static FTimerHandle NewHandle();

	TArray<FTimerData> Timers;
	double InternalTime = 0.0;
	uint64 NextSequence = 1;
	bool bTicking = false;
	uint64 ExecutingHandle = 0;
};
