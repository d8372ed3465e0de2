#include "BLoggerTestSupport.h"
#include "Misc/CoreDelegates.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
	bool WaitFor(const std::function<bool()>& Done, double Seconds)
	{
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
		while (!Done())
		{
			if (std::chrono::steady_clock::now() > Deadline)
			{
				return false;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}
}

// A real program running the engine loop, killed by each fatal signal: the crash log holds
// every entry, whole, then the context.
TEST(BLoggerCrash, AProcessKilledByAFatalSignalLeavesItsCrashLog)
{
	for (const int Signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
	{
		SCOPED_TRACE(strsignal(Signal));
		KestoTest::FScopedTempDir Project;
		std::filesystem::create_directories(Project.Native("Config"));
		KestoTest::WriteFile(Project.Native("Config/DefaultEngine.ini"), "[/Script/BLogger.BLoggerSettings]\nbIncludeOrigin=False\n");
		const std::string Dir = Project.Native().substr(0, Project.Native().size() - 1);
		char* Args[] = {const_cast<char*>(BLOGGER_CRASH_CHILD), const_cast<char*>(Dir.c_str()), nullptr};
		pid_t Child = 0;
		ASSERT_EQ(::posix_spawn(&Child, BLOGGER_CRASH_CHILD, nullptr, nullptr, Args, environ), 0);
		const bool bReady = WaitFor([&] { return std::filesystem::exists(Project.Native("ready")); }, 60.0);
		EXPECT_TRUE(bReady);
		::kill(Child, bReady ? Signal : SIGKILL);
		int Status = 0;
		ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
		// Killed by the signal, or stopped by the sanitizer that handles it after us.
		EXPECT_TRUE(WIFSIGNALED(Status) || (WIFEXITED(Status) && WEXITSTATUS(Status) != 0)) << Status;

		const std::string Crash = KestoTest::ReadFile(Project.Native("Saved/Logs/CrashLog.log"));
		const std::vector<std::string> Expected = {" | Child | Info | before the crash\n", " | Child | Warning | second ?\n"};
		size_t Pos = 0;
		for (const std::string& Tail : Expected)
		{
			// "+hh:mm:ss.mmm" of the real clock, then the fields.
			ASSERT_GT(Crash.size(), Pos + 13) << Crash;
			EXPECT_EQ(Crash[Pos], '+');
			EXPECT_EQ(Crash.compare(Pos + 13, Tail.size(), Tail), 0) << Crash;
			Pos += 13 + Tail.size();
		}
		EXPECT_EQ(Crash.substr(Pos), "child context");
		size_t Files = 0;
		for (const auto& Entry : std::filesystem::directory_iterator(Project.Native("Saved/Logs")))
		{
			Files += Entry.is_regular_file();
		}
		EXPECT_EQ(Files, 1u);
	}
}

// The system error comes from another thread while the game thread keeps logging: the
// crash log is a whole-line prefix of the full log, followed by the context.
TEST_F(BLoggerTest, ASystemErrorWhileTheGameThreadLogs)
{
	UBLoggerSystem::SetContextString(TEXT("[end]"));
	std::atomic<int32> Logged{0};
	std::thread Reporter([&Logged]
	{
		while (Logged.load() < 200)
		{
			std::this_thread::yield();
		}
		FCoreDelegates::OnHandleSystemError.Broadcast();
	});
	for (int32 Index = 0; Index < 5000; ++Index)
	{
		Clock.AdvanceSeconds(0.001);
		UBLoggerSystem::Log(TEXT("Load"), EVerbosity::Info, FString::Printf(TEXT("entry %d of a long run"), Index), false, false);
		Logged.store(Index + 1);
	}
	Reporter.join();
	ASSERT_TRUE(UBLoggerSystem::SaveLog(TEXT("full")));
	const std::string Full = ReadLog("full.log");
	const std::string Crash = ReadLog("CrashLog.log");
	ASSERT_GE(Crash.size(), 5u);
	ASSERT_EQ(Crash.substr(Crash.size() - 5), "[end]");
	const std::string Lines = Crash.substr(0, Crash.size() - 5);
	EXPECT_GE(std::count(Lines.begin(), Lines.end(), '\n'), 200);
	EXPECT_TRUE(Lines.empty() || Lines.back() == '\n');
	EXPECT_EQ(Full.compare(0, Lines.size(), Lines), 0);
}
