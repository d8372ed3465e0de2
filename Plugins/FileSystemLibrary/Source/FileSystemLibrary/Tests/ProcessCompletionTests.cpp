// The process-completion action in a world the test ticks, with programs whose end the
// test decides (the process helper paused until killed, or exiting at once).

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "CreateProcessWithCallback.h"
#include "Engine/World.h"
#include "ProcessTestSupport.h"
#include "UObject/UObjectGlobals.h"

class UCompletionCounter : public UObject
{
	KESTO_DECLARE_CLASS(UCompletionCounter, UObject)

public:
	void OnDone() { ++Calls; }
	int32 Calls = 0;
};

KESTO_IMPLEMENT_CLASS(UCompletionCounter, "/Script/FileSystemLibraryTests", CLASS_None)
{
	B.Function<&UCompletionCounter::OnDone>("OnDone", FUNC_None, {});
}

namespace
{
	struct FWorldFixture
	{
		FWorldFixture() : World(UWorld::CreateWorld()), Counter(NewObject<UCompletionCounter>()) {}
		~FWorldFixture() { World->DestroyWorld(); }

		UCreateProcessWithCallback* Start(UObject* Context, const std::string& Program, const TCHAR* Arguments)
		{
			UCreateProcessWithCallback* Action = UCreateProcessWithCallback::CreateProcessWithCallback(Context,
				FString::FromUTF8(Program), Arguments, false, false, false, 0, false, TEXT(""));
			Action->Completed.AddDynamic(Counter, &UCompletionCounter::OnDone);
			Action->Activate();
			return Action;
		}
		void Tick(int Times = 1)
		{
			for (int I = 0; I < Times; ++I)
			{
				World->Tick(1.0f / 30.0f);
			}
		}

		UWorld* World;
		UCompletionCounter* Counter;
	};

	// The process state letter from /proc ('Z' for an ended, unreaped child), 0 when gone.
	char State(int32 Pid)
	{
		std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
		std::string Line;
		std::getline(Stat, Line);
		const size_t Paren = Line.rfind(')');
		return Paren == std::string::npos || Paren + 2 >= Line.size() ? 0 : Line[Paren + 2];
	}
}

TEST(ProcessCompletion, FiresOnceOnTheFirstTickAfterTheEnd)
{
	FWorldFixture Fixture;
	UCreateProcessWithCallback* Action = Fixture.Start(Fixture.World, ProcessTest::HelperExe, TEXT("pause"));
	const int32 Pid = Action->GetProcessId();
	ASSERT_GT(Pid, 0);
	Fixture.Tick(5);
	EXPECT_EQ(Fixture.Counter->Calls, 0);

	::kill(Pid, SIGKILL);
	// Ended, and still ours: the action holds the program, so its id cannot pass to another.
	for (int I = 0; I < 1000 && State(Pid) != 'Z'; ++I)
	{
		usleep(1000);
	}
	EXPECT_EQ(State(Pid), 'Z');
	Fixture.Tick();
	EXPECT_EQ(Fixture.Counter->Calls, 1);
	Fixture.Tick(5);
	EXPECT_EQ(Fixture.Counter->Calls, 1);
	// Once it has reported, the program is let go and reaped.
	EXPECT_EQ(State(Pid), 0);
}

TEST(ProcessCompletion, ImmediateEndsAndFailedStarts)
{
	FWorldFixture Fixture;
	UCreateProcessWithCallback* Quick = Fixture.Start(Fixture.World, ProcessTest::HelperExe, TEXT("exit 0"));
	ASSERT_TRUE(ProcessTest::WaitForEnd(static_cast<pid_t>(Quick->GetProcessId())));
	Fixture.Tick();
	EXPECT_EQ(Fixture.Counter->Calls, 1);

	UCreateProcessWithCallback* Missing = Fixture.Start(Fixture.World, "/nonexistent/program", TEXT(""));
	EXPECT_EQ(Missing->GetProcessId(), -1);
	Fixture.Tick();
	EXPECT_EQ(Fixture.Counter->Calls, 2);
	Fixture.Tick(3);
	EXPECT_EQ(Fixture.Counter->Calls, 2);
}

TEST(ProcessCompletion, WithoutAContextOrOnceCollectedNothingFires)
{
	FWorldFixture Fixture;
	UCreateProcessWithCallback* NoContext = Fixture.Start(nullptr, ProcessTest::HelperExe, TEXT("exit 0"));
	ASSERT_GT(NoContext->GetProcessId(), 0);
	ASSERT_TRUE(ProcessTest::WaitForEnd(static_cast<pid_t>(NoContext->GetProcessId())));

	UCreateProcessWithCallback* Collected = Fixture.Start(Fixture.World, ProcessTest::HelperExe, TEXT("exit 0"));
	ASSERT_TRUE(ProcessTest::WaitForEnd(static_cast<pid_t>(Collected->GetProcessId())));
	Collected->MarkAsGarbage();
	CollectGarbage();
	Fixture.Tick(5);
	EXPECT_EQ(Fixture.Counter->Calls, 0);
}
