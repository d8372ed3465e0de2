/*
 * Checks that queued commands run in order on one separate render thread, which can be held back,
 * stopped and started again by a later command. The tests queue lambdas that write to local
 * variables by reference, so each must flush or stop the thread before it reads the results or
 * lets those variables go.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RenderingThread.h"
#include "ThreadTestSupport.h"

TEST(RenderingThread, RunsCommandsInQueueOrderOnItsOwnThread)
{
	// A plain vector is enough, since only the render thread touches it until the flush returns.
	std::vector<int> Order;
	std::atomic<bool> bOnRenderThread{true};
	for (int i = 0; i < 100; ++i)
	{
		ENQUEUE_RENDER_COMMAND(Append)([&Order, &bOnRenderThread, i](FRHICommandListImmediate&) {
			if (!IsInRenderingThread())
			{
				bOnRenderThread = false;
			}
			Order.push_back(i);
		});
	}
	EXPECT_FALSE(IsInRenderingThread());
	FlushRenderingCommands();
	ASSERT_EQ(Order.size(), 100u);
	for (int i = 0; i < 100; ++i)
	{
		EXPECT_EQ(Order[i], i);
	}
	EXPECT_TRUE(bOnRenderThread);
	EXPECT_EQ(KestoThreadTest::CountThreadsNamed("RenderThread"), 1);
}

TEST(RenderingThread, GateHoldsLaterCommandsUntilOpened)
{
	std::atomic<int> Ran{0};
	{
		FRenderCommandGate Gate;
		ASSERT_TRUE(Gate.WaitUntilHeld());
		for (int i = 0; i < 3; ++i)
		{
			ENQUEUE_RENDER_COMMAND(Count)([&Ran]() { ++Ran; });
		}
		// Nothing behind a held gate runs, however long we look.
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		EXPECT_EQ(Ran.load(), 0);
		Gate.Open();
		FlushRenderingCommands();
		EXPECT_EQ(Ran.load(), 3);
	}
}

TEST(RenderingThread, CapturesAreReleasedOnTheRenderThread)
{
	struct FProbe
	{
		std::atomic<bool>* bReleasedOnRenderThread;
		~FProbe() { *bReleasedOnRenderThread = IsInRenderingThread(); }
	};
	std::atomic<bool> bReleasedOnRenderThread{false};
	{
		FRenderCommandGate Gate;
		// The temporary FProbe dies on this thread and stores false; the shared copy's release
		// comes later and decides the result.
		TSharedPtr<FProbe> Probe = MakeShared<FProbe>(FProbe{&bReleasedOnRenderThread});
		// Queued behind the gate, so the command cannot finish before Probe is reset below.
		ENQUEUE_RENDER_COMMAND(Hold)([Probe]() {});
		Probe.Reset(); // the command holds the last reference now
	}
	FlushRenderingCommands();
	EXPECT_TRUE(bReleasedOnRenderThread);
}

TEST(RenderingThread, StopRunsWhatIsQueuedAndALaterCommandStartsItAgain)
{
	std::atomic<int> Ran{0};
	for (int i = 0; i < 10; ++i)
	{
		ENQUEUE_RENDER_COMMAND(Count)([&Ran]() { ++Ran; });
	}
	StopRenderingThread();
	EXPECT_EQ(Ran.load(), 10);
	EXPECT_TRUE(KestoThreadTest::WaitForThreadCount("RenderThread", 0));
	ENQUEUE_RENDER_COMMAND(Count)([&Ran]() { ++Ran; });
	FlushRenderingCommands();
	EXPECT_EQ(Ran.load(), 11);
	StopRenderingThread();
}

TEST(RenderingThread, CommandsFromManyThreadsAllRun)
{
	std::atomic<int> Ran{0};
	std::vector<std::thread> Threads;
	for (int t = 0; t < 4; ++t)
	{
		Threads.emplace_back([&Ran] {
			for (int i = 0; i < 250; ++i)
			{
				ENQUEUE_RENDER_COMMAND(Count)([&Ran]() { ++Ran; });
			}
		});
	}
	for (std::thread& T : Threads)
	{
		T.join();
	}
	// All threads are joined first, so all 4 * 250 commands are queued before the flush.
	FlushRenderingCommands();
	EXPECT_EQ(Ran.load(), 1000);
}
