#pragma once

#include "CoreTypes.h"
#include "Templates/Function.h"

// Where a task posted with AsyncTask runs.
namespace ENamedThreads
{
	enum Type : int32
	{
		UnusedAnchor = -1,
		RHIThread = 0,
		GameThread = 1,
		ActualRenderingThread = 2,
		AnyThread = 0xff,
		AnyHiPriThreadNormalTask,
		AnyHiPriThreadHiPriTask,
		AnyNormalThreadNormalTask,
		AnyNormalThreadHiPriTask,
		AnyBackgroundThreadNormalTask,
		AnyBackgroundHiPriTask,
	};
}

// Posts a task. GameThread tasks wait in the game-thread queue until the engine loop
// drains it (once per tick; tests drain it themselves). Every other target runs the
// task on a small pool of background threads; priorities are not told apart.
void AsyncTask(ENamedThreads::Type Thread, TUniqueFunction<void()> Function);

// True on the thread that runs the engine loop (in tests: the test's main thread).
bool IsInGameThread();

// The queue of tasks for the game thread. Posting is safe from any thread.
class FGameThreadQueue
{
public:
	static void Post(TUniqueFunction<void()> Task);

	// Runs, on the calling game thread, the tasks that were waiting when the call began,
	// in the order they were posted. Tasks they post run at the next drain, so a task
	// that re-posts itself cannot keep a tick from ending. Returns how many ran.
	static int32 Drain();

	// Drains repeatedly until Done() answers true or the time-out passes, waking when a
	// task is posted. Answers Done()'s last answer. For tests and for code that has to
	// wait for a worker's result.
	static bool DrainUntil(TFunction<bool()> Done, double TimeoutSeconds);

	// Number of waiting tasks.
	static int32 Num();

	// Makes the calling thread the game thread (the engine loop's pre-initialisation).
	static void SetGameThreadToCurrent();
};

// The pool behind AsyncTask to any thread other than the game thread.
class FBackgroundTasks
{
public:
	static void Post(TUniqueFunction<void()> Task);

	// Waits until no task is queued or running. False on time-out.
	static bool WaitForIdle(double TimeoutSeconds);

	// Lets the queued tasks finish and stops the threads. A later post starts them again.
	static void Shutdown();

	static int32 NumThreads();
};
