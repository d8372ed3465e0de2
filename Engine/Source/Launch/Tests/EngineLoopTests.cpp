/*
 * These tests drive the engine loop both directly through FEngineLoop and through GuardedMain with
 * made-up command lines. Each test gets a temporary project folder whose ini files set the frame
 * rate, so the expected step lengths follow from the text written there. A test module, a ticking
 * actor and posted tasks append to one shared log, and the order of its entries shows the order in
 * which the loop ran them. Runs through GuardedMain report back through the OnInit and OnExit
 * hooks, since the loop object lives inside that call.
 */
#include "Async/Async.h"
#include "Engine/Engine.h"
#include "Engine/World.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "GameFramework/Actor.h"
#include "GameFramework/PlayerController.h"
#include "Launch.h"
#include "LaunchEngineLoop.h"
#include "Misc/App.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/FrameWait.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
	int32 GRegisteredSpeed = 0;
	// Built during static initialisation, so the option is registered before any test calls
	// GuardedMain.
	const FRegisterProgramOption GSpeedOption({"--speed", "X", "replay speed", [](const std::string& Value) {
		// The empty check is needed because find_first_not_of also answers npos for an empty
		// string. The non-empty answer below makes GuardedMain exit with 2.
		if (Value.empty() || Value.find_first_not_of("0123456789") != std::string::npos)
		{
			return std::string("--speed needs a whole number");
		}
		GRegisteredSpeed = std::stoi(Value);
		return std::string();
	}});

	std::vector<std::string>& Events()
	{
		// A function-local static exists from its first use, so it does not depend on the order in
		// which static objects are built.
		static std::vector<std::string> Log;
		return Log;
	}

	class FLoopTestModule : public FDefaultModuleImpl
	{
	public:
		void StartupModule() override { Events().push_back("module start"); }
		void ShutdownModule() override { Events().push_back("module stop"); }
	};

	// A project folder of its own with the given engine ini text.
	class EngineLoopTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// The log outlives each test, so entries left by an earlier one would break the exact
			// comparisons.
			Events().clear();
			// mkdtemp replaces the X's in place, so this must be a writable array and not a
			// pointer to a literal.
			char Template[] = "/tmp/kesto-loop-XXXXXX";
			ASSERT_NE(mkdtemp(Template), nullptr);
			Dir = Template;
			std::system(("mkdir -p '" + Dir + "/Config'").c_str());
			WriteEngineIni("[/Script/Engine.Engine]\nFixedFrameRate=50\n");
			std::ofstream(Dir + "/Config/DefaultGame.ini") << "[/Script/EngineSettings.GeneralProjectSettings]\nProjectVersion=9.8.7\n";
		}
		void TearDown() override { std::system(("rm -rf '" + Dir + "'").c_str()); }

		// Opening the stream truncates the file, so a second call replaces the text. The temporary
		// stream closes at the end of the statement, so the file is complete before PreInit reads
		// it.
		void WriteEngineIni(const std::string& Text) { std::ofstream(Dir + "/Config/DefaultEngine.ini") << Text; }

		// The folder is passed without a trailing slash, while the loop reports it with one.
		FEngineLoopSettings Settings() const
		{
			FEngineLoopSettings Out;
			Out.ProjectName = TEXT("LoopProject");
			Out.ProjectDir = FString::FromUTF8(Dir);
			return Out;
		}

		std::string Dir;
	};
}

// Notes in each tick whether the task posted before it has run.
class ATickProbe : public AActor
{
	KESTO_DECLARE_CLASS(ATickProbe, AActor)

public:
	ATickProbe() { PrimaryActorTick.bCanEverTick = true; }
	void Tick(float DeltaSeconds) override { Events().push_back("tick " + std::to_string(DeltaSeconds)); }

protected:
	// Logged so that a test can see actors end their play before the modules stop.
	void EndPlay(EEndPlayReason::Type) override { Events().push_back("end play"); }
};

// Registers the module at static initialisation, so each PreInit in this program starts it and
// each Exit stops it.
IMPLEMENT_MODULE(FLoopTestModule, LoopTestModule)

KESTO_IMPLEMENT_CLASS(ATickProbe, "/Script/LaunchTests", CLASS_None)
{
}

TEST_F(EngineLoopTest, RunsPreInitInitTicksAndExitInOrder)
{
	{
		FEngineLoop Loop;
		ASSERT_EQ(Loop.PreInit(Settings()), 0);
		EXPECT_TRUE(IsInGameThread());
		EXPECT_EQ(Events(), (std::vector<std::string>{"module start"}));
		EXPECT_TRUE(FString(FApp::GetProjectName()).Equals(TEXT("LoopProject"), ESearchCase::CaseSensitive));
		EXPECT_EQ(Loop.GetProjectDir(), FString::FromUTF8(Dir + "/"));
		EXPECT_EQ(FPaths::ProjectDir(), Loop.GetProjectDir());
		// The ini asks for 50 Hz, and 1 / 50 is 0.02 s.
		EXPECT_DOUBLE_EQ(Loop.GetFixedDeltaSeconds(), 0.02);
		FString Version;
		EXPECT_TRUE(GConfig->GetString(TEXT("/Script/EngineSettings.GeneralProjectSettings"), TEXT("ProjectVersion"), Version, GGameIni));
		EXPECT_EQ(Version, FString(TEXT("9.8.7")));

		// The loop makes an engine only when none exists, and only then does Exit clear it. A
		// leftover engine here would make the last check of this test fail.
		EXPECT_EQ(GEngine, nullptr);
		ASSERT_EQ(Loop.Init(), 0);
		ASSERT_NE(GEngine, nullptr);
		EXPECT_TRUE(GEngine->IsA<UGameEngine>());
		UWorld* World = Loop.GetWorld();
		ASSERT_NE(World, nullptr);
		EXPECT_TRUE(World->HasBegunPlay());
		EXPECT_EQ(World->GetGameInstance(), Loop.GetGameInstance());
		// The player at this machine has its controller in the game world.
		APlayerController* Controller = World->GetFirstPlayerController();
		ASSERT_NE(Controller, nullptr);
		EXPECT_EQ(Controller->GetLocalPlayer(), Loop.GetGameInstance()->GetFirstGamePlayer());
		EXPECT_TRUE(Controller->IsLocalPlayerController());
		World->SpawnActor<ATickProbe>();

		// A worker's result posted before the tick is there when the world ticks.
		AsyncTask(ENamedThreads::AnyBackgroundThreadNormalTask,
			[] { AsyncTask(ENamedThreads::GameThread, [] { Events().push_back("task"); }); });
		// The worker must have posted its game-thread task before the first tick, or "task" could
		// land after a "tick" entry.
		ASSERT_TRUE(FBackgroundTasks::WaitForIdle(30.0));
		const uint64 FramesBefore = GFrameCounter;
		Loop.Tick();
		Loop.Tick();
		EXPECT_EQ(Loop.GetTickCount(), 2u);
		EXPECT_EQ(GFrameCounter, FramesBefore + 2);
		// Two steps of 0.02 s; the tolerance allows for the float step handed to the world.
		EXPECT_NEAR(World->GetTimeSeconds(), 0.04, 1e-6);
		EXPECT_DOUBLE_EQ(FApp::GetDeltaTime(), 0.02);
		// Leaving the scope exits the loop.
	}
	// The actor receives a float, so the expected text is built from 0.02f too.
	const std::string Tick = "tick " + std::to_string(0.02f);
	// The task precedes both ticks because Tick drains the queue before it advances the world.
	// "end play" precedes "module stop" because Exit shuts the game instance down before it
	// unloads modules.
	EXPECT_EQ(Events(), (std::vector<std::string>{"module start", "task", Tick, Tick, "end play", "module stop"}));
	EXPECT_EQ(GEngine, nullptr);
}

TEST_F(EngineLoopTest, FallsBackToThirtyHertzWithoutAUsableFrameRate)
{
	// A missing, zero or negative rate leaves the 1/30 s default, and rejecting zero also avoids a
	// division by it. The 60 Hz text shows that a usable rate still applies.
	for (const char* Ini : {"[/Script/Engine.Engine]\n", "[/Script/Engine.Engine]\nFixedFrameRate=0\n", "[/Script/Engine.Engine]\nFixedFrameRate=-5\n",
			 "[/Script/Engine.Engine]\nFixedFrameRate=60\n"})
	{
		WriteEngineIni(Ini);
		FEngineLoopSettings LoopSettings = Settings();
		// With no game world, GetWorld stays null and Tick skips the world step but still runs the
		// rest.
		LoopSettings.bCreateGameWorld = false;
		FEngineLoop Loop;
		ASSERT_EQ(Loop.PreInit(LoopSettings), 0);
		ASSERT_EQ(Loop.Init(), 0);
		EXPECT_EQ(Loop.GetWorld(), nullptr);
		Loop.Tick();
		const bool bSixty = std::string(Ini).find("60") != std::string::npos;
		EXPECT_DOUBLE_EQ(Loop.GetFixedDeltaSeconds(), bSixty ? 1.0 / 60.0 : 1.0 / 30.0) << Ini;
		// Exit clears the engine this loop made, so the next pass starts without one. The
		// destructor then finds the exit already done.
		Loop.Exit();
	}
}

TEST_F(EngineLoopTest, GuardedMainReadsTheCommandLine)
{
	const std::string Project = Dir;
	struct FCase
	{
		std::vector<std::string> Args;
		int32 ExpectedResult;
		int64 ExpectedTicks;
	};
	// Each row gives the extra arguments, the expected result and the ticks seen at exit. -1 marks
	// runs that end before the loop starts, and the empty row gets its 4 from DefaultTicks.
	const FCase Cases[] = {
		{{}, 0, 4},
		{{"--ticks", "3"}, 0, 3},
		{{"--ticks=5"}, 0, 5},
		{{"--ticks", "1", "-Benchmark"}, 0, 1},
		{{"--help"}, 0, -1},
		{{"--unrelated", "--ticks", "1"}, 2, -1},
		{{"--ticks", "1", "extra"}, 2, -1},
		{{"--ticks"}, 2, -1},
		{{"--ticks", "abc"}, 2, -1},
		{{"--ticks", "-1"}, 2, -1},
		{{"--ticks", "2x"}, 2, -1},
		{{"--project"}, 2, -1},
		{{"--project", "/nonexistent/kesto-project"}, 2, -1},
		{{"--ticks=1", "--replay", "a.csv", "--speed=3"}, 0, 1},
		{{"--replay"}, 2, -1},
		{{"--speed", "fast"}, 2, -1},
	};
	for (const FCase& Case : Cases)
	{
		// ArgV points into these strings, so the vector must be complete before the pointers are
		// taken; growing it later could move them.
		std::vector<std::string> Storage = {"program", "--project", Project};
		Storage.insert(Storage.end(), Case.Args.begin(), Case.Args.end());
		std::vector<const char*> ArgV;
		for (const std::string& Arg : Storage)
		{
			ArgV.push_back(Arg.c_str());
		}
		int64 Ticks = -1;
		FMainSettings Main;
		Main.Loop = Settings();
		// Emptied so that the folder comes from "--project" on the command line.
		Main.Loop.ProjectDir.Empty();
		Main.DefaultTicks = 4;
		// A program's own option, beside one registered by code linked into it.
		std::string Replay;
		Main.Options.push_back({"--replay", "FILE", "a ride to replay", [&Replay](const std::string& Value) {
			Replay = Value;
			return std::string();
		}});
		Main.OnExit = [&Ticks](FEngineLoop& Loop) { Ticks = static_cast<int64>(Loop.GetTickCount()); };
		EXPECT_EQ(GuardedMain(static_cast<int32>(ArgV.size()), ArgV.data(), Main), Case.ExpectedResult) << Storage.back();
		EXPECT_EQ(Ticks, Case.ExpectedTicks) << Storage.back();
		// Only the replay row has both one expected tick and four arguments; the "-Benchmark" row
		// has three.
		EXPECT_EQ(Replay, Case.ExpectedTicks == 1 && Case.Args.size() == 4 ? "a.csv" : "") << Storage.back();
	}
	// The one accepted value was 3; "fast" was refused before the assignment, so it left 3 in
	// place.
	EXPECT_EQ(GRegisteredSpeed, 3);
}

// The loop keeps to its fixed step on the wall clock unless benchmarking, and counts every
// step in engine time either way.
TEST_F(EngineLoopTest, PacesTicksToTheStepUnlessBenchmarking)
{
	WriteEngineIni("[/Script/Engine.Engine]\nFixedFrameRate=10\n");
	for (const bool bBenchmark : {false, true})
	{
		// At 0.1 s a step, 200 ticks make 20 s of engine time and 4 ticks make 0.4 s.
		const std::string Ticks = bBenchmark ? "200" : "4";
		std::vector<const char*> ArgV = {"program", "--ticks", Ticks.c_str()};
		if (bBenchmark)
		{
			ArgV.push_back("-benchmark");
		}
		FMainSettings Main;
		Main.Loop = Settings();
		double EngineSeconds = 0.0;
		Main.OnExit = [&EngineSeconds](FEngineLoop& Loop) { EngineSeconds = Loop.GetWorld()->GetTimeSeconds(); };
		const auto Start = std::chrono::steady_clock::now();
		EXPECT_EQ(GuardedMain(static_cast<int32>(ArgV.size()), ArgV.data(), Main), 0);
		const double Elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		EXPECT_EQ(FApp::IsBenchmarking(), bBenchmark);
		if (bBenchmark)
		{
			// Paced, 200 steps of 0.1 s would take 19.9 s.
			EXPECT_NEAR(EngineSeconds, 20.0, 1e-3);
			EXPECT_LT(Elapsed, 19.9);
		}
		else
		{
			EXPECT_NEAR(EngineSeconds, 0.4, 1e-4);
			// Four ticks have three gaps of 0.1 s between them, so the paced run takes at least
			// 0.3 s.
			EXPECT_GE(Elapsed, 0.3);
		}
	}
}

// A window's waiter spends the time between steps (the loop never sleeps past it), and its
// preferred step applies over the configuration's frame rate.
TEST_F(EngineLoopTest, AFrameWaiterSpendsTheTimeBetweenStepsAtItsStep)
{
	for (const bool bConfigured : {false, true})
	{
		// The configured 10 Hz would give 0.1 s, so a step of 0.05 s in both passes shows that the
		// waiter's step wins.
		WriteEngineIni(bConfigured ? "[/Script/Engine.Engine]\nFixedFrameRate=10\n" : "[/Script/Engine.Engine]\n");
		std::vector<double> Waits;
		FFrameWait::Set([&Waits](double Seconds) {
			Waits.push_back(Seconds);
			std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
		}, 0.05);
		const char* ArgV[] = {"program", "--ticks", "4"};
		FMainSettings Main;
		Main.Loop = Settings();
		double Step = 0.0;
		Main.OnExit = [&Step](FEngineLoop& Loop) { Step = Loop.GetFixedDeltaSeconds(); };
		EXPECT_EQ(GuardedMain(3, ArgV, Main), 0);
		// The waiter holds a reference to Waits, so it must be removed before that vector goes out
		// of scope.
		FFrameWait::Clear();
		EXPECT_DOUBLE_EQ(Step, 0.05);
		ASSERT_FALSE(Waits.empty());
		double Total = 0.0;
		for (const double Seconds : Waits)
		{
			EXPECT_GT(Seconds, 0.0);
			// Waits come in slices of about 10 ms, so filling a whole 50 ms gap takes at least
			// five calls.
			EXPECT_LE(Seconds, 0.0101);
			Total += Seconds;
		}
		// Never past the schedule: three steps follow the first tick.
		EXPECT_LE(Total, 3 * Step + 1e-6);
	}
	EXPECT_FALSE(FFrameWait::IsSet());
}

TEST_F(EngineLoopTest, RequestEngineExitEndsAnOpenEndedRun)
{
	const char* ArgV[] = {"program", "--ticks", "0"};
	FMainSettings Main;
	Main.Loop = Settings();
	uint64 Ticks = 0;
	// A task that asks to stop on the fifth tick.
	Main.OnInit = [](FEngineLoop& Loop) {
		UWorld* World = Loop.GetWorld();
		struct FStopper
		{
			static void Post(int32 Remaining)
			{
				// A task posted while the queue drains waits for the next drain, so each tick runs
				// one link of the chain: 5, 4, 3, 2, then 1, which asks for the exit during the
				// fifth tick.
				AsyncTask(ENamedThreads::GameThread, [Remaining] {
					if (Remaining <= 1)
					{
						RequestEngineExit(TEXT("test"));
					}
					else
					{
						Post(Remaining - 1);
					}
				});
			}
		};
		FStopper::Post(5);
		return World != nullptr ? 0 : 1;
	};
	Main.OnExit = [&Ticks](FEngineLoop& Loop) { Ticks = Loop.GetTickCount(); };
	EXPECT_EQ(GuardedMain(3, ArgV, Main), 0);
	EXPECT_EQ(Ticks, 5u);
	// The request stays set after the run; the next PreInit resets it.
	EXPECT_TRUE(IsEngineExitRequested());
}

TEST_F(EngineLoopTest, AFailureAtExitMakesTheRunFail)
{
	const char* ArgV[] = {"program", "--ticks", "1"};
	FMainSettings Main;
	Main.Loop = Settings();
	// The first code set holds; the next run starts clean.
	Main.OnExit = [](FEngineLoop&) {
		SetProgramExitCode(3);
		SetProgramExitCode(1);
	};
	EXPECT_EQ(GuardedMain(3, ArgV, Main), 3);
	Main.OnExit = nullptr;
	// The same command line now answers 0, so the 3 of the previous run did not carry over.
	EXPECT_EQ(GuardedMain(3, ArgV, Main), 0);
	// A failed start keeps its own code.
	Main.OnInit = [](FEngineLoop&) { return 4; };
	Main.OnExit = [](FEngineLoop&) { SetProgramExitCode(1); };
	// The exit hook would set 1, but the code answered by OnInit is kept.
	EXPECT_EQ(GuardedMain(3, ArgV, Main), 4);
}
