// Runnables on their threads, as the system reports them in /proc, and the locks,
// events and counters that threads share.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "HAL/CriticalSection.h"
#include "HAL/Event.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "HAL/ThreadSafeBool.h"
#include "HAL/ThreadSafeCounter.h"

using namespace KestoTest;

namespace
{
	// An upper bound for every blocking wait here, so a thread that never answers fails its test
	// instead of hanging the run.
	constexpr uint32 WaitLimitMs = 10000;

	// Records its calls and runs until released or stopped.
	class FRecordingRunnable final : public FRunnable
	{
	public:
		explicit FRecordingRunnable(bool bInInitResult = true) : bInitResult(bInInitResult) {}

		bool Init() override
		{
			Record("Init");
			return bInitResult;
		}
		// Triggers Running only after recording the call, so a test that has waited on Running
		// knows that "Run" is in the log. It then blocks until the test or Stop triggers Release.
		uint32 Run() override
		{
			Record("Run");
			Running.Trigger();
			Release.Wait(WaitLimitMs);
			// Set as the last step, which lets a test tell whether Kill or a deletion really
			// waited for Run to finish.
			bRunReturned = true;
			return 0;
		}
		// Triggering Release is what lets a blocked Run return; without it Kill(true) would wait
		// until the time limit.
		void Stop() override
		{
			Record("Stop");
			Release.Trigger();
		}
		void Exit() override { Record("Exit"); }

		// Returns a copy taken under the lock, because the runnable's thread may still be
		// appending.
		std::vector<std::string> Calls()
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			return CallLog;
		}

		FEvent Running{true};
		FEvent Release{true};
		std::atomic<bool> bRunReturned{false};

	private:
		void Record(const char* Name)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			CallLog.push_back(Name);
		}

		bool bInitResult;
		// Guards CallLog, which several threads append to and the test reads.
		std::mutex Mutex;
		std::vector<std::string> CallLog;
	};

	std::string TaskComm(uint32 Tid)
	{
		// The kernel ends the name with a newline, which is removed before comparing.
		std::string Comm = ReadFile("/proc/self/task/" + std::to_string(Tid) + "/comm");
		if (!Comm.empty() && Comm.back() == '\n')
		{
			Comm.pop_back();
		}
		return Comm;
	}

	// Field 19 of /proc/.../stat, counted after the parenthesised name.
	int TaskNice(uint32 Tid)
	{
		const std::string Stat = ReadFile("/proc/self/task/" + std::to_string(Tid) + "/stat");
		// The name may itself contain spaces or brackets, so the search goes for the last ')'. Two
		// characters further on, past the bracket and a space, field 3 begins.
		std::string Rest = Stat.substr(Stat.rfind(')') + 2);
		// Each pass drops one field. Sixteen passes remove fields 3 to 18 and leave field 19 in
		// front, where stoi stops at the next space.
		for (int Field = 3; Field < 19; ++Field)
		{
			Rest = Rest.substr(Rest.find(' ') + 1);
		}
		return std::stoi(Rest);
	}

	// The base that thread priorities are measured from; the tests add offsets to it because the
	// run may itself have been started with a changed nice value.
	int ProcessNice()
	{
		return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
	}
}

TEST(ThreadTest, RunsInitRunExitOnANamedThread)
{
	// Declared before the thread, so it is destroyed after it: the thread object goes first at the
	// end of the scope and joins the thread that still uses the runnable.
	FRecordingRunnable Runnable;
	std::unique_ptr<FRunnableThread> Thread(FRunnableThread::Create(&Runnable, TEXT("KelvorCommSocketWorker"), 0, TPri_BelowNormal));
	ASSERT_TRUE(Thread);
	EXPECT_EQ(Runnable.Calls().front(), "Init") << "Create returns once Init has run";
	ASSERT_TRUE(Runnable.Running.Wait(WaitLimitMs));

	EXPECT_NE(Thread->GetThreadID(), static_cast<uint32>(::gettid()));
	EXPECT_EQ(TaskComm(Thread->GetThreadID()), "KelvorCommSocke") << "the system keeps 15 bytes";
	// Only the system's copy of the name is cut; the thread object keeps all of it.
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Thread->GetThreadName())), "KelvorCommSocketWorker");
	EXPECT_EQ(Thread->GetThreadPriority(), TPri_BelowNormal);
	// Below normal adds 5, capped at the highest nice value: a process at 0 gives 5, one at 16
	// gives 19.
	EXPECT_EQ(TaskNice(Thread->GetThreadID()), std::min(ProcessNice() + 5, 19));

	Runnable.Release.Trigger();
	Thread->WaitForCompletion();
	EXPECT_TRUE(Runnable.bRunReturned);
	// No "Stop" here, since Run ended by itself through Release.
	EXPECT_EQ(Runnable.Calls(), (std::vector<std::string>{"Init", "Run", "Exit"}));
	// Waiting again for a finished thread must simply return.
	Thread->WaitForCompletion();
}

TEST(ThreadTest, AFailedInitSkipsRunAndExit)
{
	// Create still gives a thread object when Init fails, so the failure shows only in the call
	// log.
	FRecordingRunnable Runnable(false);
	std::unique_ptr<FRunnableThread> Thread(FRunnableThread::Create(&Runnable, TEXT("NoInit")));
	ASSERT_TRUE(Thread);
	Thread->WaitForCompletion();
	EXPECT_EQ(Runnable.Calls(), (std::vector<std::string>{"Init"}));
	EXPECT_EQ(FRunnableThread::Create(nullptr, TEXT("Nothing")), nullptr);
}

TEST(ThreadTest, KillAndDeleteStopTheRunnableAndWaitForIt)
{
	FRecordingRunnable Killed;
	std::unique_ptr<FRunnableThread> Thread(FRunnableThread::Create(&Killed, TEXT("Killed")));
	ASSERT_TRUE(Killed.Running.Wait(WaitLimitMs));
	EXPECT_TRUE(Thread->Kill(true));
	EXPECT_TRUE(Killed.bRunReturned) << "Kill(true) returns after Run";
	// Stop comes from the killing thread while Run is blocked, hence its place between Run and
	// Exit.
	EXPECT_EQ(Killed.Calls(), (std::vector<std::string>{"Init", "Run", "Stop", "Exit"}));

	FRecordingRunnable Deleted;
	FRunnableThread* Raw = FRunnableThread::Create(&Deleted, TEXT("Deleted"));
	ASSERT_TRUE(Deleted.Running.Wait(WaitLimitMs));
	delete Raw;
	EXPECT_TRUE(Deleted.bRunReturned) << "deleting the thread joins it";
	EXPECT_EQ(Deleted.Calls().back(), "Exit");
}

// A runnable that deletes its own thread object in Run (the thread detaches):
// nothing of the freed object is used after Run returns, and Exit still runs.
TEST(ThreadTest, DeletedFromItsOwnRunStillExits)
{
	class FSelfDeleting final : public FRunnable
	{
	public:
		uint32 Run() override
		{
			// The thread can reach this point before Create has returned and its result has been
			// stored. Ready is triggered only after the store, so the pointer loaded below is set.
			if (Ready.Wait(WaitLimitMs))
			{
				delete Thread.load();
			}
			return 0;
		}
		void Exit() override { Exited.Trigger(); }

		// Written by the test and read on the new thread.
		std::atomic<FRunnableThread*> Thread{nullptr};
		FEvent Ready{true};
		FEvent Exited{true};
	};
	// Never destroyed: the detached thread may still be leaving Exit when the
	// test (or the program) ends.
	static FSelfDeleting* const Runnable = new FSelfDeleting();
	Runnable->Thread = FRunnableThread::Create(Runnable, TEXT("SelfDeleting"));
	ASSERT_NE(Runnable->Thread.load(), nullptr);
	Runnable->Ready.Trigger();
	EXPECT_TRUE(Runnable->Exited.Wait(WaitLimitMs));
}

TEST(ThreadTest, PrioritiesBecomeNiceValuesRelativeToTheProcess)
{
	// Going below the process's own nice value normally needs privilege, which the test takes from
	// an effective user id of 0.
	const bool bMayRaise = ::geteuid() == 0;
	const EThreadPriority Priorities[] = {TPri_Normal, TPri_AboveNormal, TPri_BelowNormal, TPri_Highest, TPri_Lowest,
		TPri_SlightlyBelowNormal, TPri_TimeCritical};
	for (EThreadPriority Priority : Priorities)
	{
		SCOPED_TRACE(static_cast<int>(Priority));
		FRecordingRunnable Runnable;
		std::unique_ptr<FRunnableThread> Thread(FRunnableThread::Create(&Runnable, TEXT("Prio"), 0, Priority));
		ASSERT_TRUE(Runnable.Running.Wait(WaitLimitMs));
		const int Offset = FRunnableThread::GetNiceOffset(Priority);
		// Without that privilege a negative offset has no effect and the thread keeps the
		// process's value. Otherwise the sum is clamped to the system's range of -20 to 19.
		const int Expected = (Offset < 0 && !bMayRaise) ? ProcessNice() : std::clamp(ProcessNice() + Offset, -20, 19);
		EXPECT_EQ(TaskNice(Thread->GetThreadID()), Expected);
		Runnable.Release.Trigger();
	}
	// A smaller offset means a higher priority, so the order of the priorities appears reversed in
	// the numbers.
	EXPECT_LT(FRunnableThread::GetNiceOffset(TPri_Highest), FRunnableThread::GetNiceOffset(TPri_AboveNormal));
	EXPECT_LT(FRunnableThread::GetNiceOffset(TPri_SlightlyBelowNormal), FRunnableThread::GetNiceOffset(TPri_BelowNormal));
	EXPECT_LT(FRunnableThread::GetNiceOffset(TPri_BelowNormal), FRunnableThread::GetNiceOffset(TPri_Lowest));

	FRecordingRunnable Changed;
	std::unique_ptr<FRunnableThread> Thread(FRunnableThread::Create(&Changed, TEXT("Changed")));
	ASSERT_TRUE(Changed.Running.Wait(WaitLimitMs));
	// Changes a thread that is already running; the system must report the new value at once, 10
	// above the process's.
	Thread->SetThreadPriority(TPri_Lowest);
	EXPECT_EQ(Thread->GetThreadPriority(), TPri_Lowest);
	EXPECT_EQ(TaskNice(Thread->GetThreadID()), std::min(ProcessNice() + 10, 19));
	Changed.Release.Trigger();
}

TEST(ThreadTest, EventsResetAutomaticallyOrStayOpen)
{
	FEvent Auto;
	// A limit of 0 polls the event without blocking.
	EXPECT_FALSE(Auto.Wait(0));
	Auto.Trigger();
	EXPECT_TRUE(Auto.Wait(0));
	EXPECT_FALSE(Auto.Wait(0)) << "one waiter per trigger";

	FEventRef Manual(EEventMode::ManualReset);
	Manual->Trigger();
	EXPECT_TRUE(Manual->Wait(0));
	EXPECT_TRUE(Manual->Wait(0));
	Manual->Reset();
	EXPECT_FALSE(Manual->Wait(1));

	std::unique_ptr<FEvent> Pooled(FPlatformEvent::Create(false));
	// The trigger may come before or after the wait begins. The event remembers it, so both orders
	// succeed.
	std::thread Other([&] { Pooled->Trigger(); });
	EXPECT_TRUE(Pooled->Wait(WaitLimitMs));
	Other.join();
}

TEST(ThreadTest, LocksExcludeAndCriticalSectionsNest)
{
	FCriticalSection Section;
	{
		FScopeLock Outer(&Section);
		FScopeLock Inner(&Section);
		EXPECT_TRUE(Section.TryLock()) << "the owner may take it again";
		// Balances the TryLock. A nested section is free for other threads only after as many
		// unlocks as locks.
		Section.Unlock();
	}
	int64 Total = 0;
	std::vector<std::thread> Workers;
	for (int Worker = 0; Worker < 4; ++Worker)
	{
		// Four workers add 20000 each. An update lost through a broken lock would leave the total
		// below 80000.
		Workers.emplace_back([&] {
			for (int Step = 0; Step < 20000; ++Step)
			{
				FScopeLock Lock(&Section);
				++Total;
			}
		});
	}
	for (std::thread& Worker : Workers)
	{
		Worker.join();
	}
	EXPECT_EQ(Total, 80000);

	// Two readers inside at once: each waits, holding its read lock, for the other.
	FRWLock RWLock;
	FEvent FirstIn(true);
	FEvent SecondIn(true);
	std::atomic<bool> bBothInside{false};
	// SecondIn is triggered only from inside the other read lock. If readers shut each other out,
	// this wait would time out and store false.
	std::thread Reader([&] {
		FReadScopeLock Lock(RWLock);
		FirstIn.Trigger();
		bBothInside = SecondIn.Wait(WaitLimitMs);
	});
	ASSERT_TRUE(FirstIn.Wait(WaitLimitMs));
	{
		FReadScopeLock Lock(RWLock);
		SecondIn.Trigger();
		EXPECT_FALSE(RWLock.TryWriteLock()) << "no writer while readers are inside";
	}
	// The reader must have given up its lock and stored its result before the flag is read and the
	// write lock taken.
	Reader.join();
	EXPECT_TRUE(bBothInside);
	{
		FWriteScopeLock Lock(RWLock);
		EXPECT_FALSE(RWLock.TryReadLock());
	}
}

TEST(ThreadTest, CountersAndFlagsAnswerAsTheEngineDoes)
{
	FThreadSafeCounter Counter(5);
	// Increment and Decrement return the new value, while Add, Subtract, Set and Reset return the
	// one before. The counter runs 5, 6, 5, 15, 12, 100, 0.
	EXPECT_EQ(Counter.Increment(), 6);
	EXPECT_EQ(Counter.Decrement(), 5);
	EXPECT_EQ(Counter.Add(10), 5);
	EXPECT_EQ(Counter.Subtract(3), 15);
	EXPECT_EQ(Counter.Set(100), 12);
	EXPECT_EQ(Counter.Reset(), 100);
	EXPECT_EQ(Counter.GetValue(), 0);

	FThreadSafeBool Flag;
	EXPECT_FALSE(Flag);
	// AtomicSet also answers with the previous value, so the first call sees false and the second
	// true.
	EXPECT_FALSE(Flag.AtomicSet(true));
	EXPECT_TRUE(Flag.AtomicSet(true));
	EXPECT_TRUE(Flag == true);
}
