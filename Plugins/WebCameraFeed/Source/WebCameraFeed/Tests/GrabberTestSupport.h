#pragma once

// A scripted driver installed as the process's V4L2 device for one test, and helpers to
// wait for the worker's frames and the game thread's tasks.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "Async/Async.h"
#include "CameraTestSupport.h"
#include "RenderingThread.h"
#include "ThreadTestSupport.h"
#include "UObject/UObjectGlobals.h"
#include "V4L2Device.h"
#include "VideoGrabber.h"

class FCameraTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Driver = MakeShared<FScriptedV4L2Driver>();
		V4L2Device::SetCurrent(Driver);
	}

	void TearDown() override
	{
		FVideoGrabberPool::Destroy();
		FlushRenderingCommands();
		FGameThreadQueue::Drain();
		CollectGarbage();
		V4L2Device::SetCurrent(nullptr);
		EXPECT_TRUE(KestoThreadTest::WaitForThreadCount("VideoGrabberThread", 0));
	}

	int32 AddCamera(const std::string& Format, TArray<FIntPoint> Sizes, const FString& Card = TEXT("Scripted Camera"))
	{
		return Driver->AddCamera(CameraTest::Camera(Format, MoveTemp(Sizes), Card));
	}

	// A frame of one colour (R, G, B bytes) for an RGB24 camera.
	static TArray<uint8> Solid(int32 W, int32 H, uint8 R, uint8 G, uint8 B)
	{
		TArray<uint8> Bytes;
		Bytes.SetNumUninitialized(W * H * 3);
		for (int32 i = 0; i < W * H; ++i)
		{
			Bytes[i * 3] = R;
			Bytes[i * 3 + 1] = G;
			Bytes[i * 3 + 2] = B;
		}
		return Bytes;
	}

	// Runs the game thread's tasks until Done answers true (polled: the worker's progress
	// posts nothing), at most Seconds.
	static bool DrainWhileWaiting(const TFunction<bool()>& Done, double Seconds)
	{
		const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
		for (;;)
		{
			FGameThreadQueue::Drain();
			if (Done())
			{
				return true;
			}
			if (std::chrono::steady_clock::now() > End)
			{
				return false;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}

	// Waits until the grabber has queued Count frames in all for the render thread (the game
	// thread's tasks run meanwhile, as the engine loop runs them), then until they have run.
	static bool WaitForFrames(const TSharedPtr<FVideoGrabber>& Grabber, int32 Count, double Seconds = 20.0)
	{
		const bool bDone = DrainWhileWaiting([&] { return Grabber->GetQueuedFrames() >= Count; }, Seconds);
		FlushRenderingCommands();
		return bDone;
	}

	TSharedPtr<FScriptedV4L2Driver> Driver;
};
