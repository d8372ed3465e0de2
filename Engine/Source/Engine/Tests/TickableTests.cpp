/*
 * Runs two ticking passes over three recorders that append to one shared log, so the log's order
 * shows who was ticked. Recorders register when constructed and unregister when destroyed, which
 * the counts at both ends check. The first pass changes the set of objects while it is being
 * walked, and the second shows the outcome.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Tickable.h"

namespace
{
	struct FRecorder : FTickableGameObject
	{
		FRecorder(std::vector<std::string>& InLog, std::string InName) : Log(InLog), Name(std::move(InName)) {}
		void Tick(float DeltaTime) override
		{
			Log.push_back(Name + ":" + std::to_string(static_cast<int>(DeltaTime * 1000)));
			if (OnTick)
			{
				OnTick();
			}
		}
		bool IsTickable() const override { return bTickable; }
		std::vector<std::string>& Log;
		std::string Name;
		bool bTickable = true;
		std::function<void()> OnTick;
	};
}

TEST(TickableGameObject, PassesSkipAndTolerateChanges)
{
	std::vector<std::string> Log;
	const int32 Before = FTickableGameObject::NumRegistered();
	auto A = std::make_unique<FRecorder>(Log, "A");
	auto B = std::make_unique<FRecorder>(Log, "B");
	auto C = std::make_unique<FRecorder>(Log, "C");
	EXPECT_EQ(FTickableGameObject::NumRegistered(), Before + 3);
	B->bTickable = false;
	std::unique_ptr<FRecorder> Late;
	// A destroys C and makes a new object during the pass: C is not ticked, the new one
	// waits for the next pass.
	A->OnTick = [&] {
		C.reset();
		// A runs this again in the second pass. Without the guard a new Late would replace and
		// destroy the first one before its turn.
		if (!Late)
		{
			Late = std::make_unique<FRecorder>(Log, "Late");
		}
	};
	FTickableGameObject::TickObjects(nullptr, 0.016f);
	EXPECT_EQ(Log, (std::vector<std::string>{"A:16"}));
	Log.clear();
	B->bTickable = true;
	FTickableGameObject::TickObjects(nullptr, 0.033f);
	EXPECT_EQ(Log, (std::vector<std::string>{"A:33", "B:33", "Late:33"}));
	A.reset();
	B.reset();
	Late.reset();
	EXPECT_EQ(FTickableGameObject::NumRegistered(), Before);
}
