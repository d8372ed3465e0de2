/*
 * Checks the queue of tasks for the game thread and the pool of background workers behind it.
 * Tasks are posted from test threads or pool workers, and the thread that runs the test then
 * drains the queue, so that thread has to count as the game thread. Queue and pool are shared by
 * the whole process, so each test that posts to the queue here first empties both; otherwise
 * leftovers would spoil its counts.
 */
#include "Async/Async.h"
#include "Async/TaskForNextTick.h"
#include "Misc/App.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
	constexpr double TimeoutSeconds = 30.0;

	// The pool goes first because a background task may post to the game thread; draining first
	// could leave that post for the test to trip over.
	void DrainEverything()
	{
		FBackgroundTasks::WaitForIdle(TimeoutSeconds);
		FGameThreadQueue::Drain();
	}
}

TEST(GameThreadQueue, RunsPostsFromManyThreadsInOrderOnTheGameThread)
{
	DrainEverything();
	constexpr int Producers = 4;
	constexpr int PerProducer = 250;
	std::vector<std::vector<int>> Seen(Producers);
	std::atomic<int> OffGameThread{0};

	std::vector<std::thread> Threads;
	for (int P = 0; P < Producers; ++P)
	{
		// P is captured by value because the loop changes it while the threads run.
		Threads.emplace_back([P, &Seen, &OffGameThread] {
			if (!IsInGameThread())
			{
				++OffGameThread;
			}
			for (int I = 0; I < PerProducer; ++I)
			{
				AsyncTask(ENamedThreads::GameThread, [P, I, &Seen] {
					EXPECT_TRUE(IsInGameThread());
					// No lock is needed: these tasks run only inside Drain, on this one thread.
					Seen[P].push_back(I);
				});
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	EXPECT_EQ(OffGameThread.load(), Producers);
	// Nothing runs before the drain.
	for (const std::vector<int>& Values : Seen)
	{
		EXPECT_TRUE(Values.empty());
	}
	// The joins above make this count exact: 4 * 250 = 1000 posts.
	EXPECT_EQ(FGameThreadQueue::Num(), Producers * PerProducer);
	EXPECT_EQ(FGameThreadQueue::Drain(), Producers * PerProducer);
	for (const std::vector<int>& Values : Seen)
	{
		ASSERT_EQ(static_cast<int>(Values.size()), PerProducer);
		for (int I = 0; I < PerProducer; ++I)
		{
			// Order is checked for each producer alone; how the four interleave is left open.
			EXPECT_EQ(Values[I], I);
		}
	}
}

TEST(GameThreadQueue, TaskPostedWhileDrainingWaitsForTheNextDrain)
{
	DrainEverything();
	int Runs = 0;
	std::function<void()> Repost;
	// Runs 1 and 2 post again and run 3 does not, so three drains run one task each and a fourth
	// finds nothing.
	Repost = [&Runs, &Repost] {
		if (++Runs < 3)
		{
			FGameThreadQueue::Post(Repost);
		}
	};
	FGameThreadQueue::Post(Repost);
	EXPECT_EQ(FGameThreadQueue::Drain(), 1);
	EXPECT_EQ(Runs, 1);
	EXPECT_EQ(FGameThreadQueue::Num(), 1);
	EXPECT_EQ(FGameThreadQueue::Drain(), 1);
	EXPECT_EQ(FGameThreadQueue::Drain(), 1);
	EXPECT_EQ(Runs, 3);
	EXPECT_EQ(FGameThreadQueue::Drain(), 0);
}

TEST(GameThreadQueue, BackgroundWorkHandsItsResultToTheGameThread)
{
	DrainEverything();
	const std::thread::id GameThread = std::this_thread::get_id();
	std::thread::id WorkerThread;
	std::unique_ptr<int> Result;
	// A move-only capture: the queue takes tasks that cannot be copied.
	auto Payload = std::make_unique<int>(42);
	AsyncTask(ENamedThreads::AnyBackgroundThreadNormalTask, [&WorkerThread, &Result, Payload = std::move(Payload)]() mutable {
		WorkerThread = std::this_thread::get_id();
		EXPECT_FALSE(IsInGameThread());
		AsyncTask(ENamedThreads::GameThread, [&Result, Payload = std::move(Payload)]() mutable { Result = std::move(Payload); });
	});
	// Result is written and read on this thread only, since DrainUntil runs the inner task here.
	EXPECT_TRUE(FGameThreadQueue::DrainUntil([&Result] { return Result != nullptr; }, TimeoutSeconds));
	ASSERT_NE(Result, nullptr);
	EXPECT_EQ(*Result, 42);
	EXPECT_NE(WorkerThread, GameThread);
}

// A task for the next tick does not wake a waiter: a waiting DrainUntil runs it one fixed step
// after its last drain, and a plain post still wakes it at once.
TEST(GameThreadQueue, TasksForTheNextTickRunAtTheNextStep)
{
	DrainEverything();
	std::atomic<int> Progress{0};
	bool bDone = false;
	std::thread Worker([&] { AsyncTaskForNextTick([&] { ++Progress; }); });
	EXPECT_TRUE(FGameThreadQueue::DrainUntil([&] { return Progress.load() == 1; }, TimeoutSeconds));
	Worker.join();
	// Posted after the waiter's first drain, with nothing else posted: it runs a step later.
	std::atomic<bool> bDrained{false};
	// The condition below sets bDrained when DrainUntil evaluates it, which holds this post back
	// until the waiter is under way.
	std::thread Later([&] {
		while (!bDrained.load())
		{
			std::this_thread::yield();
		}
		AsyncTaskForNextTick([&] { ++Progress; });
	});
	const auto Start = std::chrono::steady_clock::now();
	EXPECT_TRUE(FGameThreadQueue::DrainUntil([&] { bDrained = true; return Progress.load() == 2; }, TimeoutSeconds));
	EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(), FApp::GetFixedDeltaTime() * 0.99);
	Later.join();

	std::thread Poster([&] {
		AsyncTaskForNextTick([&] { ++Progress; });
		// bDone can be a plain bool because the draining thread both sets and tests it.
		AsyncTask(ENamedThreads::GameThread, [&] { bDone = true; });
	});
	EXPECT_TRUE(FGameThreadQueue::DrainUntil([&] { return bDone; }, TimeoutSeconds));
	Poster.join();
	EXPECT_EQ(Progress.load(), 3) << "drained with the plain task posted after it";
}

TEST(GameThreadQueue, DrainUntilAnswersFalseWhenNothingArrives)
{
	DrainEverything();
	int Runs = 0;
	FGameThreadQueue::Post([&Runs] { ++Runs; });
	// False means the condition was not met in time; the queued task has still run.
	EXPECT_FALSE(FGameThreadQueue::DrainUntil([] { return false; }, 0.01));
	EXPECT_EQ(Runs, 1);
}

TEST(GameThreadQueue, DrainingOffTheGameThreadStops)
{
	// The statement runs in a child process, so its abort leaves this one alive; the text is
	// matched against the child's error output.
	EXPECT_DEATH(
		{
			std::thread Other([] { FGameThreadQueue::Drain(); });
			Other.join();
		},
		"IsInGameThread");
}

TEST(BackgroundTasks, ShutdownFinishesQueuedWorkAndTheNextPostRestartsThePool)
{
	std::atomic<int> Done{0};
	std::mutex ThreadsMutex;
	std::set<std::thread::id> Workers;
	constexpr int Tasks = 64;
	for (int I = 0; I < Tasks; ++I)
	{
		AsyncTask(ENamedThreads::AnyThread, [&] {
			{
				std::lock_guard<std::mutex> Lock(ThreadsMutex);
				Workers.insert(std::this_thread::get_id());
			}
			++Done;
		});
	}
	// Done must already be 64 when this returns, and with no workers left Workers can be read
	// without the mutex.
	FBackgroundTasks::Shutdown();
	EXPECT_EQ(Done.load(), Tasks);
	EXPECT_EQ(FBackgroundTasks::NumThreads(), 0);
	EXPECT_FALSE(Workers.count(std::this_thread::get_id()));

	AsyncTask(ENamedThreads::AnyThread, [&Done] { ++Done; });
	EXPECT_TRUE(FBackgroundTasks::WaitForIdle(TimeoutSeconds));
	EXPECT_EQ(Done.load(), Tasks + 1);
	EXPECT_GE(FBackgroundTasks::NumThreads(), 2);
}
