/*
 * Checks that one loop tick runs queued game-thread tasks before tickable objects, using a loop
 * without a game world and a recorder that logs both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Async/Async.h"
#include "LaunchEngineLoop.h"
#include "Tickable.h"

namespace
{
	struct FOrderRecorder : FTickableGameObject
	{
		void Tick(float) override { Events.push_back("tick"); }
		std::vector<std::string> Events;
	};
}

// Tickable objects see in their tick what workers posted before the frame.
TEST(EngineLoopTickables, TickAfterTheQueueDrains)
{
	std::string Template = (std::filesystem::temp_directory_path() / "kesto-tickable-XXXXXX").string();
	ASSERT_NE(::mkdtemp(Template.data()), nullptr);
	std::filesystem::create_directories(Template + "/Config");
	std::ofstream(Template + "/Config/DefaultEngine.ini") << "[/Script/Engine.Engine]\n";
	{
		FEngineLoopSettings Settings;
		Settings.ProjectDir = FString::FromUTF8(Template);
		Settings.bCreateGameWorld = false;
		FEngineLoop Loop;
		ASSERT_EQ(Loop.PreInit(Settings), 0);
		ASSERT_EQ(Loop.Init(), 0);
		FOrderRecorder Recorder;
		// Posted from the game thread itself, the task still waits in the queue until the first
		// Tick drains it. Two ticks therefore give one "task" followed by two "tick" entries.
		AsyncTask(ENamedThreads::GameThread, [&] { Recorder.Events.push_back("task"); });
		Loop.Tick();
		Loop.Tick();
		EXPECT_EQ(Recorder.Events, (std::vector<std::string>{"task", "tick", "tick"}));
		// Exits while the recorder is still alive.
		Loop.Exit();
	}
	std::filesystem::remove_all(Template);
}
