#pragma once

#include <atomic>
#include <memory>

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "HAL/PlatformAffinity.h"

class FRunnable;

// A thread running one FRunnable. Deleting the thread object stops the runnable (Stop)
// and waits, without a time limit, until its Run has returned.
class FRunnableThread
{
public:
	// Starts a thread named ThreadName (the system keeps the first 15 bytes) with the
	// stack size (0 = platform default), priority and affinity given. Null when the
	// thread cannot be started; the runnable is then untouched.
	static FRunnableThread* Create(FRunnable* InRunnable, const TCHAR* ThreadName, uint32 InStackSize = 0,
		EThreadPriority InThreadPri = TPri_Normal, uint64 InThreadAffinityMask = FPlatformAffinity::GetNoAffinityMask(),
		EThreadCreateFlags InCreateFlags = EThreadCreateFlags::None);

	virtual ~FRunnableThread();

	FRunnableThread(const FRunnableThread&) = delete;
	FRunnableThread& operator=(const FRunnableThread&) = delete;

	virtual void SetThreadPriority(EThreadPriority NewPriority);
	// Asks the runnable to stop; with bShouldWait waits until the thread has ended.
	virtual bool Kill(bool bShouldWait = true);
	// Waits until the thread has ended.
	virtual void WaitForCompletion();

	// The system's id of the thread (its tid); 0 before it runs.
	uint32 GetThreadID() const { return ThreadID.load(std::memory_order_acquire); }
	const FString& GetThreadName() const { return ThreadName; }
	EThreadPriority GetThreadPriority() const { return ThreadPriority.load(std::memory_order_acquire); }
	uint64 GetThreadAffinityMask() const { return AffinityMask; }

	// The nice value a priority maps to, relative to the process's own.
	static int32 GetNiceOffset(EThreadPriority Priority);

private:
	struct FImpl;
	FRunnableThread();
	void ThreadMain();

	FRunnable* Runnable = nullptr;
	FString ThreadName;
	std::atomic<EThreadPriority> ThreadPriority{TPri_Normal};
	uint64 AffinityMask = FPlatformAffinity::GetNoAffinityMask();
	std::atomic<uint32> ThreadID{0};
	std::unique_ptr<FImpl> Impl;
};
