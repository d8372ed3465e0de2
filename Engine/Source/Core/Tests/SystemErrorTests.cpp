#include "HAL/PlatformMisc.h"
#include "Logging/LogMacros.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CoreDelegates.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
	// Written with write(2): the callback runs where allocation is not allowed.
	void SayHandled()
	{
		static const char Text[] = "system error handled!\n";
		(void)!::write(STDERR_FILENO, Text, sizeof(Text) - 1);
	}

	void Prepare()
	{
		FCoreDelegates::OnHandleSystemError.AddStatic(&SayHandled);
		FPlatformMisc::SetCrashHandler();
	}

	volatile int Zero = 0;
}

// Every fatal path reaches the system-error callbacks exactly once, and the process
// still dies the way it would have.
TEST(SystemErrorDeathTest, EveryFatalPathBroadcastsOnce)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// One "!" in the whole output: the callbacks ran once.
	const char* const Once = "^[^!]*system error handled![^!]*$";
	EXPECT_EXIT({ Prepare(); check(Zero == 1); }, ::testing::KilledBySignal(SIGABRT), Once);
	EXPECT_EXIT({ Prepare(); checkf(Zero == 1, TEXT("value %d"), Zero); }, ::testing::KilledBySignal(SIGABRT), Once);
	EXPECT_EXIT({ Prepare(); UE_LOG(LogTemp, Fatal, TEXT("cannot go on")); }, ::testing::KilledBySignal(SIGABRT), Once);
	EXPECT_EXIT({ Prepare(); std::abort(); }, ::testing::KilledBySignal(SIGABRT), Once);
	EXPECT_EXIT({ Prepare(); ::raise(SIGILL); }, ::testing::KilledBySignal(SIGILL), Once);
	// The sanitizer's own handler may take these over after ours, so any death will do.
	EXPECT_DEATH({ Prepare(); ::raise(SIGSEGV); }, Once);
	EXPECT_DEATH({ Prepare(); ::raise(SIGFPE); }, Once);
	EXPECT_DEATH({ Prepare(); ::raise(SIGBUS); }, Once);
	// A real fault: the handler returns, the store runs again and faults again.
	EXPECT_DEATH(
		{
			Prepare();
			void* Page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
			*static_cast<volatile int*>(Page) = Zero;
		},
		Once);
}

TEST(SystemErrorDeathTest, AFaultInsideACallbackDoesNotRunThemAgain)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(
		{
			Prepare();
			FCoreDelegates::OnHandleSystemError.AddLambda([] { ::raise(SIGSEGV); });
			check(Zero == 1);
		},
		"^[^!]*system error handled![^!]*$");
}

TEST(SystemError, BroadcastOnFatalPathRefusesAHeldLock)
{
	int Calls = 0;
	TCoreMulticastDelegate<> Delegate;
	Delegate.AddLambda([&Calls] { ++Calls; });
	EXPECT_TRUE(Delegate.BroadcastOnFatalPath());
	Delegate.AddLambda([&Delegate, &Calls] { Calls += Delegate.BroadcastOnFatalPath() ? 100 : 10; });
	// The second callback runs while the list's lock is held: the inner try fails.
	EXPECT_TRUE(Delegate.BroadcastOnFatalPath());
	EXPECT_EQ(Calls, 12);
}
