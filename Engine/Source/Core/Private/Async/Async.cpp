/*
 * Runs tasks in two places: a queue that the game thread empties itself, and a small pool of
 * worker threads that starts with the first background post. AsyncTask picks between them by the
 * thread asked for. Each queue has its own mutex, and tasks run with it released, so a task may
 * post further ones. The game queue moves only when the game thread calls Drain or DrainUntil; the
 * pool runs by itself and can be waited for or shut down, after which a new post starts it again.
 */
#include "Async/Async.h"
#include "Async/TaskForNextTick.h"

#include "Misc/App.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
	using FClock = std::chrono::steady_clock;

	FClock::time_point DeadlineAfter(double TimeoutSeconds)
	{
		// Negative timeouts become zero, and the upper bound of 1.0e7 seconds keeps the conversion
		// in range: in nanoseconds it is 1.0e16, well below the 64-bit limit of about 9.2e18.
		const double Clamped = std::clamp(TimeoutSeconds, 0.0, 1.0e7);
		return FClock::now() + std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(Clamped));
	}

	// The library is loaded by the main thread, which is the game thread until the
	// engine loop says otherwise.
	std::atomic<std::thread::id> GGameThreadId{std::this_thread::get_id()};

	struct FGameQueueState
	{
		std::mutex Mutex;
		std::condition_variable Posted;
		std::deque<TUniqueFunction<void()>> Tasks;
		// A task that wants a waiter now was posted since the last drain.
		bool bWake = false;
	};

	FGameQueueState& GameQueue()
	{
		// Never destroyed: workers may still post while the process exits.
		static FGameQueueState* State = new FGameQueueState();
		return *State;
	}

	class FPool
	{
	public:
		void Post(TUniqueFunction<void()> Task)
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			Tasks.push_back(std::move(Task));
			// While stopping, the post waits for Shutdown to start fresh threads.
			if (Threads.empty() && !bStopping)
			{
				Start();
			}
			WorkAvailable.notify_one();
		}

		bool WaitForIdle(double TimeoutSeconds)
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			return Idle.wait_until(Lock, DeadlineAfter(TimeoutSeconds), [this] { return Tasks.empty() && Running == 0; });
		}

		void Shutdown()
		{
			std::vector<std::thread> ToJoin;
			{
				// The lock has to be given up before joining, as the workers need it to finish
				// their tasks and leave Work.
				std::unique_lock<std::mutex> Lock(Mutex);
				bStopping = true;
				WorkAvailable.notify_all();
				ToJoin.swap(Threads);
			}
			for (std::thread& Thread : ToJoin)
			{
				if (Thread.get_id() == std::this_thread::get_id())
				{
					Thread.detach();
				}
				else
				{
					Thread.join();
				}
			}
			std::unique_lock<std::mutex> Lock(Mutex);
			bStopping = false;
			// A post made while stopping starts no threads; if its task is still queued, new
			// workers are started for it here.
			if (!Tasks.empty())
			{
				Start();
			}
		}

		int32 NumThreads()
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			return static_cast<int32>(Threads.size());
		}

		~FPool() { Shutdown(); }

	private:
		void Start()
		{
			const unsigned Cores = std::max(1u, std::thread::hardware_concurrency());
			// Between two and four workers: 1 core, or an unknown count reported as 0, gives 2; 3
			// cores give 3; 16 give 4.
			const unsigned Count = std::clamp(Cores, 2u, 4u);
			for (unsigned Index = 0; Index < Count; ++Index)
			{
				Threads.emplace_back([this] { Work(); });
			}
		}

		void Work()
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			for (;;)
			{
				WorkAvailable.wait(Lock, [this] { return bStopping || !Tasks.empty(); });
				if (Tasks.empty())
				{
					// Stopping, and the queue has been run dry.
					return;
				}
				TUniqueFunction<void()> Task = std::move(Tasks.front());
				Tasks.pop_front();
				++Running;
				Lock.unlock();
				Task();
				// Destroys the task's captures outside the lock and before Running drops, so
				// WaitForIdle can't report idle while they are still alive.
				Task = nullptr;
				Lock.lock();
				--Running;
				if (Tasks.empty() && Running == 0)
				{
					Idle.notify_all();
				}
			}
		}

		std::mutex Mutex;
		std::condition_variable WorkAvailable;
		std::condition_variable Idle;
		std::deque<TUniqueFunction<void()>> Tasks;
		std::vector<std::thread> Threads;
		int32 Running = 0;
		bool bStopping = false;
	};

	FPool& Pool()
	{
		// Destroyed at exit, which lets queued work finish and joins the threads.
		static FPool Instance;
		return Instance;
	}
}

void AsyncTask(ENamedThreads::Type Thread, TUniqueFunction<void()> Function)
{
	if (!Function)
	{
		return;
	}
	if (Thread == ENamedThreads::GameThread)
	{
		FGameThreadQueue::Post(std::move(Function));
	}
	else
	{
		FBackgroundTasks::Post(std::move(Function));
	}
}

bool IsInGameThread()
{
	return std::this_thread::get_id() == GGameThreadId.load();
}

void FGameThreadQueue::Post(TUniqueFunction<void()> Task)
{
	if (!Task)
	{
		return;
	}
	FGameQueueState& State = GameQueue();
	{
		std::lock_guard<std::mutex> Lock(State.Mutex);
		State.Tasks.push_back(std::move(Task));
		State.bWake = true;
	}
	State.Posted.notify_all();
}

void AsyncTaskForNextTick(TUniqueFunction<void()> Task)
{
	if (!Task)
	{
		return;
	}
	FGameQueueState& State = GameQueue();
	bool bFirst = false;
	{
		std::lock_guard<std::mutex> Lock(State.Mutex);
		bFirst = State.Tasks.empty();
		State.Tasks.push_back(std::move(Task));
	}
	// Only so that a waiter sleeping without a tick to come learns that one is due.
	if (bFirst)
	{
		State.Posted.notify_all();
	}
}

int32 FGameThreadQueue::Drain()
{
	check(IsInGameThread());
	FGameQueueState& State = GameQueue();
	std::deque<TUniqueFunction<void()>> Batch;
	{
		std::lock_guard<std::mutex> Lock(State.Mutex);
		// Taking the whole batch at once lets tasks run without the lock and leaves anything they
		// post for a later drain, so a task that reposts itself can't keep this call going.
		Batch.swap(State.Tasks);
		State.bWake = false;
	}
	int32 Count = 0;
	for (TUniqueFunction<void()>& Task : Batch)
	{
		Task();
		Task = nullptr;
		++Count;
	}
	return Count;
}

// Drains and tests Done in turns, on the game thread as Drain demands. A task from Post ends the
// sleep at once, while tasks from AsyncTaskForNextTick wait out a step. With a step of 0.02 s and
// a drain ending at 1.00 s, one posted at 1.005 s runs at about 1.02 s, unless a Post or the
// deadline brings the drain forward.
bool FGameThreadQueue::DrainUntil(TFunction<bool()> Done, double TimeoutSeconds)
{
	const FClock::time_point Deadline = DeadlineAfter(TimeoutSeconds);
	FGameQueueState& State = GameQueue();
	const FClock::duration Step = std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(FApp::GetFixedDeltaTime()));
	for (;;)
	{
		Drain();
		const FClock::time_point NextTick = FClock::now() + Step;
		if (Done())
		{
			return true;
		}
		std::unique_lock<std::mutex> Lock(State.Mutex);
		for (;;)
		{
			if (State.bWake)
			{
				break;
			}
			const FClock::time_point Now = FClock::now();
			if (Now >= Deadline)
			{
				Lock.unlock();
				// A last drain and test, so that work queued just before the deadline still
				// counts. The lock is released first because Drain takes the same mutex.
				Drain();
				return Done();
			}
			// Tasks waiting for the next tick run one step after the last drain.
			if (!State.Tasks.empty() && Now >= NextTick)
			{
				break;
			}
			State.Posted.wait_until(Lock, State.Tasks.empty() ? Deadline : std::min(Deadline, NextTick));
		}
	}
}

int32 FGameThreadQueue::Num()
{
	FGameQueueState& State = GameQueue();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	return static_cast<int32>(State.Tasks.size());
}

void FGameThreadQueue::SetGameThreadToCurrent()
{
	GGameThreadId.store(std::this_thread::get_id());
}

void FBackgroundTasks::Post(TUniqueFunction<void()> Task)
{
	if (Task)
	{
		Pool().Post(std::move(Task));
	}
}

bool FBackgroundTasks::WaitForIdle(double TimeoutSeconds)
{
	return Pool().WaitForIdle(TimeoutSeconds);
}

void FBackgroundTasks::Shutdown()
{
	Pool().Shutdown();
}

int32 FBackgroundTasks::NumThreads()
{
	return Pool().NumThreads();
}
