#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Texture2D.h"
#include "Engine/TextureRenderTarget2D.h"
#include "GrabberTestSupport.h"
#include "Rendering/DrawElements.h"
#include "Rendering/SlateRenderer.h"

namespace
{
	// A source whose every pixel names its own column and row.
	TArray<uint8> CoordinatePicture(int32 W, int32 H)
	{
		TArray<uint8> Bytes;
		Bytes.SetNumUninitialized(W * H * 3);
		for (int32 y = 0; y < H; ++y)
		{
			for (int32 x = 0; x < W; ++x)
			{
				uint8* P = &Bytes[(y * W + x) * 3];
				P[0] = uint8(x & 0xFF);
				P[1] = uint8(y & 0xFF);
				P[2] = uint8((x >> 8) | ((y >> 8) << 4));
			}
		}
		return Bytes;
	}

	int32 ColumnOf(const uint8* Rgba) { return Rgba[0] | ((Rgba[2] & 0x0F) << 8); }
	int32 RowOf(const uint8* Rgba) { return Rgba[1] | ((Rgba[2] >> 4) << 8); }
}

TEST(CameraConversion, SamplesTheNearestPixelRowByRow)
{
	struct FCase
	{
		FIntPoint Source;
		FIntPoint Out;
	};
	const FCase Cases[] = {
		{{64, 48}, {64, 48}},     // exact: a copy
		{{1280, 720}, {640, 480}}, // columns 0, 2, 4 ..., rows 0, 1, 3, 4, 6 ...
		{{320, 240}, {640, 480}},  // up-scaling repeats pixels
		{{1920, 1080}, {1280, 720}},
		{{7, 5}, {3, 11}},
		{{1, 1}, {4, 4}},
	};
	for (const FCase& Case : Cases)
	{
		const TArray<uint8> Source = CoordinatePicture(Case.Source.X, Case.Source.Y);
		TArray<uint8> Out;
		Out.SetNumUninitialized(Case.Out.X * Case.Out.Y * 4);
		ConvertCameraFrame(Source.GetData(), Case.Source.X, Case.Source.Y, Out.GetData(), Case.Out.X, Case.Out.Y);
		int32 Wrong = 0;
		for (int32 y = 0; y < Case.Out.Y; ++y)
		{
			for (int32 x = 0; x < Case.Out.X; ++x)
			{
				// Worked out another way: in double precision, from the ratio of the sides.
				const int32 ExpectX = int32(std::floor(double(x) * Case.Source.X / Case.Out.X));
				const int32 ExpectY = int32(std::floor(double(y) * Case.Source.Y / Case.Out.Y));
				const uint8* P = &Out[(y * Case.Out.X + x) * 4];
				Wrong += ColumnOf(P) != ExpectX || RowOf(P) != ExpectY || P[3] != 255;
			}
		}
		EXPECT_EQ(Wrong, 0) << Case.Source.X << "x" << Case.Source.Y << " at " << Case.Out.X << "x" << Case.Out.Y;
	}
	// The stated example: 1280 x 720 at 640 x 480 takes rows 0, 1, 3, 4, 6.
	const TArray<uint8> Source = CoordinatePicture(1280, 720);
	TArray<uint8> Out;
	Out.SetNumUninitialized(640 * 480 * 4);
	ConvertCameraFrame(Source.GetData(), 1280, 720, Out.GetData(), 640, 480);
	const int32 Rows[] = {0, 1, 3, 4, 6};
	for (int32 y = 0; y < 5; ++y)
	{
		EXPECT_EQ(RowOf(&Out[y * 640 * 4]), Rows[y]);
		EXPECT_EQ(ColumnOf(&Out[(y * 640 + 3) * 4]), 6);
	}
}

TEST_F(FCameraTest, DeviceIndexIsClampedForTheKitAndKeptForThePool)
{
	struct FCase
	{
		int32 Cameras;
		int32 Requested;
		int32 Opened; // -1: no grabber
	};
	const FCase Cases[] = {{3, 5, 2}, {3, -1, 0}, {3, 1, 1}, {0, 0, -1}, {0, 3, -1}, {1, 20, 0}};
	for (const FCase& Case : Cases)
	{
		Driver = MakeShared<FScriptedV4L2Driver>();
		V4L2Device::SetCurrent(Driver);
		for (int32 i = 0; i < Case.Cameras; ++i)
		{
			AddCamera("rgb", {FIntPoint(8, 8)});
		}
		TSharedPtr<FVideoGrabber> Grabber = FVideoGrabberPool::Get().Acquire(Case.Requested, 8, 8, false);
		if (Case.Opened < 0)
		{
			EXPECT_FALSE(Grabber.IsValid()) << Case.Requested;
			continue;
		}
		ASSERT_TRUE(Grabber.IsValid()) << Case.Requested;
		EXPECT_EQ(Grabber->GetDeviceIndex(), Case.Requested);
		EXPECT_EQ(static_cast<FVideoGrabberLinux&>(*Grabber).GetKitDeviceIndex(), Case.Opened);
		EXPECT_EQ(FVideoGrabberPool::Get().GetUseCount(Case.Requested), 1);
		FVideoGrabberPool::Get().Release(Grabber);
	}
}

TEST_F(FCameraTest, SizesOutsideATextureAreRefusedBeforeAnyBuffer)
{
	AddCamera("rgb", {FIntPoint(8, 8)});
	const FIntPoint Refused[] = {{0, 480}, {640, 0}, {-1, 480}, {640, -480}, {16385, 1}, {1, 16385}, {INT32_MAX, INT32_MAX}, {INT32_MIN, 2}};
	for (const FIntPoint& Size : Refused)
	{
		EXPECT_FALSE(FVideoGrabberPool::Get().Acquire(0, Size.X, Size.Y, true).IsValid()) << Size.X << "x" << Size.Y;
		EXPECT_EQ(Driver->GetOpenHandles(), 0) << "the camera was not even opened";
	}
	TSharedPtr<FVideoGrabber> Smallest = FVideoGrabberPool::Get().Acquire(0, 1, 1, true);
	ASSERT_TRUE(Smallest.IsValid());
	EXPECT_EQ(Smallest->GetWidth(), 1);
	FVideoGrabberPool::Get().Release(Smallest);
}

TEST_F(FCameraTest, OneGrabberAndOneWorkerPerIndexStoppedByTheLastRelease)
{
	AddCamera("rgb", {FIntPoint(16, 8)});
	AddCamera("rgb", {FIntPoint(16, 8)});
	FVideoGrabberPool& Pool = FVideoGrabberPool::Get();
	TSharedPtr<FVideoGrabber> A = Pool.Acquire(0, 16, 8, false);
	TSharedPtr<FVideoGrabber> B = Pool.Acquire(0, 320, 240, true); // size and mirroring of a later user are not applied
	TSharedPtr<FVideoGrabber> C = Pool.Acquire(1, 16, 8, true);
	ASSERT_TRUE(A.IsValid() && C.IsValid());
	EXPECT_EQ(A, B);
	EXPECT_EQ(B->GetWidth(), 16);
	EXPECT_EQ(B->GetTexture(), A->GetTexture());
	EXPECT_TRUE(B->GetTexture()->IsA<UTexture2D>());
	EXPECT_TRUE(C->GetTexture()->IsA<UTextureRenderTarget2D>());
	EXPECT_EQ(Pool.GetUseCount(0), 2);
	EXPECT_EQ(KestoThreadTest::CountThreadsNamed("VideoGrabberThread"), 2);

	Pool.Release(A);
	EXPECT_TRUE(A->IsRunning());
	Pool.Release(B);
	EXPECT_FALSE(A->IsRunning());
	EXPECT_EQ(Pool.GetUseCount(0), 0);
	EXPECT_TRUE(KestoThreadTest::WaitForThreadCount("VideoGrabberThread", 1));
	// Still answers from the reference kept.
	EXPECT_EQ(A->GetWidth(), 16);
	EXPECT_NE(A->GetTexture(), nullptr);

	// Module shut-down stops what holders still hold.
	FVideoGrabberPool::Destroy();
	EXPECT_FALSE(C->IsRunning());
	EXPECT_TRUE(KestoThreadTest::WaitForThreadCount("VideoGrabberThread", 0));
	EXPECT_EQ(Driver->GetOpenHandles(), 0);
}

TEST_F(FCameraTest, AStaleGrabberNeverStopsItsSuccessor)
{
	AddCamera("rgb", {FIntPoint(8, 8)});
	FVideoGrabberPool& Pool = FVideoGrabberPool::Get();
	TSharedPtr<FVideoGrabber> Old = Pool.Acquire(0, 8, 8, false);
	Pool.Release(Old); // stopped, out of the pool
	TSharedPtr<FVideoGrabber> New = Pool.Acquire(0, 8, 8, false);
	ASSERT_TRUE(New.IsValid());
	EXPECT_NE(Old, New);
	Pool.Release(Old); // a second give-back of a use no longer held
	EXPECT_TRUE(New->IsRunning());
	EXPECT_EQ(Pool.GetUseCount(0), 1);
	Pool.Release(New);
}

TEST_F(FCameraTest, TwoIndicesOnOneCameraAreTwoGrabbersAndTheSecondIsRefused)
{
	for (int i = 0; i < 3; ++i)
	{
		AddCamera("rgb", {FIntPoint(8, 8)});
	}
	FVideoGrabberPool& Pool = FVideoGrabberPool::Get();
	TSharedPtr<FVideoGrabber> Five = Pool.Acquire(5, 8, 8, false);
	ASSERT_TRUE(Five.IsValid());
	EXPECT_FALSE(Pool.Acquire(2, 8, 8, false).IsValid()) << "the camera streams for the first grabber (EBUSY)";
	EXPECT_EQ(Pool.Num(), 1);
	Pool.Release(Five);
	EXPECT_TRUE(Pool.Acquire(2, 8, 8, false).IsValid());
}

TEST_F(FCameraTest, UnpluggedCameraKeepsThePictureThePaceAndStopsAtOnce)
{
	AddCamera("rgb", {FIntPoint(4, 4)});
	TSharedPtr<FVideoGrabber> Grabber = FVideoGrabberPool::Get().Acquire(0, 4, 4, false);
	ASSERT_TRUE(Grabber.IsValid());
	Driver->PushFrame(0, Solid(4, 4, 10, 20, 30));
	ASSERT_TRUE(WaitForFrames(Grabber, 1));
	Driver->Unplug(0);
	Driver->PushFrame(0, Solid(4, 4, 90, 90, 90));
	// The worker goes on polling (the next poll clears the ready flag); no frame is ever ready again.
	ASSERT_TRUE(DrainWhileWaiting([&] { return !Grabber->IsFrameReady(); }, 20.0));
	EXPECT_FALSE(DrainWhileWaiting([&] { return Grabber->IsFrameReady(); }, 0.2));
	EXPECT_TRUE(Grabber->IsRunning());
	EXPECT_EQ(Grabber->GetQueuedFrames(), 1);
	UTexture2D* Texture = Cast<UTexture2D>(Grabber->GetTexture());
	ASSERT_NE(Texture, nullptr);
	FlushRenderingCommands();
	EXPECT_EQ(Texture->GetResource()->Pixels[5], FColor(10, 20, 30, 255));

	const auto Start = std::chrono::steady_clock::now();
	FVideoGrabberPool::Get().Release(Grabber);
	EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(), 5.0);
	EXPECT_FALSE(Grabber->IsRunning());
	EXPECT_EQ(Driver->GetOpenHandles(), 0);
}

TEST_F(FCameraTest, ACollectedTextureIsMadeAgainAtTheSameSizeBeforeTheNextFrame)
{
	AddCamera("rgb", {FIntPoint(6, 4)});
	TSharedPtr<FVideoGrabber> Grabber = FVideoGrabberPool::Get().Acquire(0, 6, 4, true);
	ASSERT_TRUE(Grabber.IsValid());
	Driver->PushFrame(0, Solid(6, 4, 1, 2, 3));
	ASSERT_TRUE(WaitForFrames(Grabber, 1));
	UTexture* Mirror = Grabber->GetTexture();
	ASSERT_NE(Mirror, nullptr);

	// Collected between frames, mid-stream; the mirror target and the camera texture both go.
	TArray<UObject*> Old;
	for (TObjectIterator<UTexture> It; It; ++It)
	{
		if (!It->HasAnyFlags(RF_ClassDefaultObject))
		{
			Old.Add(*It);
		}
	}
	for (UObject* Object : Old)
	{
		Object->MarkAsGarbage();
	}
	CollectGarbage();
	EXPECT_EQ(Grabber->GetTexture(), nullptr);

	Driver->PushFrame(0, Solid(6, 4, 7, 8, 9));
	ASSERT_TRUE(WaitForFrames(Grabber, 2));
	EXPECT_EQ(Grabber->GetRecreateRequests(), 1);
	UTextureRenderTarget2D* Target = Cast<UTextureRenderTarget2D>(Grabber->GetTexture());
	ASSERT_NE(Target, nullptr);
	EXPECT_EQ(Target->SizeX, 6);
	EXPECT_EQ(Target->SizeY, 4);
	EXPECT_EQ(Target->GameThread_GetRenderTargetResource()->Pixels[0], FColor(7, 8, 9, 255));
	FVideoGrabberPool::Get().Release(Grabber);
}

TEST_F(FCameraTest, AStopNeverWaitsForAWorkerThatWaitsForTheGameThread)
{
	AddCamera("rgb", {FIntPoint(4, 4)});
	TSharedPtr<FVideoGrabber> Grabber = FVideoGrabberPool::Get().Acquire(0, 4, 4, false);
	ASSERT_TRUE(Grabber.IsValid());
	Grabber->GetTexture()->MarkAsGarbage();
	CollectGarbage();
	Driver->PushFrame(0, Solid(4, 4, 1, 1, 1));
	// The worker asks the game thread for a texture; the game thread does not drain but stops.
	const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while (Grabber->GetRecreateRequests() == 0 && std::chrono::steady_clock::now() < End)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	ASSERT_EQ(Grabber->GetRecreateRequests(), 1);
	FVideoGrabberPool::Get().Release(Grabber);
	Grabber.Reset(); // the last reference: the posted task finds nothing
	EXPECT_TRUE(KestoThreadTest::WaitForThreadCount("VideoGrabberThread", 0));
	FGameThreadQueue::Drain();
}

TEST_F(FCameraTest, QueuedCommandsHoldWhatTheyReadWhenEverythingElseIsGone)
{
	AddCamera("rgb", {FIntPoint(8, 8)});
	TSharedPtr<FVideoGrabber> Grabber = FVideoGrabberPool::Get().Acquire(0, 8, 8, true);
	ASSERT_TRUE(Grabber.IsValid());
	{
		FRenderCommandGate Gate;
		ASSERT_TRUE(Gate.WaitUntilHeld());
		for (uint8 i = 0; i < 3; ++i)
		{
			Driver->PushFrame(0, Solid(8, 8, i, i, i));
			ASSERT_TRUE(DrainWhileWaiting([&] { return Grabber->GetQueuedFrames() > i; }, 20.0));
		}
		// Uploads and mirror passes wait behind the gate while the grabber, its buffer and
		// both textures go (under ASan a command reading any of them would be caught).
		FVideoGrabberPool::Get().Release(Grabber);
		Grabber.Reset();
		for (TObjectIterator<UTexture> It; It; ++It)
		{
			if (!It->HasAnyFlags(RF_ClassDefaultObject))
			{
				It->MarkAsGarbage();
			}
		}
		CollectGarbage();
	}
	FlushRenderingCommands();
}

TEST_F(FCameraTest, TheLastReferenceMayDropOnAnyThread)
{
	AddCamera("rgb", {FIntPoint(4, 4)});
	TSharedPtr<FVideoGrabber> Grabber = FVideoGrabberPool::Get().Acquire(0, 4, 4, true);
	ASSERT_TRUE(Grabber.IsValid());
	Driver->PushFrame(0, Solid(4, 4, 3, 3, 3));
	ASSERT_TRUE(WaitForFrames(Grabber, 1));
	FVideoGrabberPool::Get().Release(Grabber);
	// A thread of its own takes the last reference and drops it: the worker is stopped and
	// joined there, the kit closed, while the render thread may still hold the frame.
	std::thread Other([Last = MoveTemp(Grabber)]() mutable { Last.Reset(); });
	Other.join();
	EXPECT_TRUE(KestoThreadTest::WaitForThreadCount("VideoGrabberThread", 0));
	EXPECT_EQ(Driver->GetOpenHandles(), 0);
}

// Drawing reads the camera texture on the game thread while the render thread uploads frames
// into it (ThreadSanitizer sees any overlap the pixel lock lets through).
TEST_F(FCameraTest, DrawingTheFeedWhileFramesArriveReadsWholeFrames)
{
	AddCamera("rgb", {FIntPoint(16, 16)});
	TSharedPtr<FVideoGrabber> Grabber = FVideoGrabberPool::Get().Acquire(0, 16, 16, true);
	ASSERT_TRUE(Grabber.IsValid());
	FSlateBrush Brush;
	Brush.SetResourceObject(Grabber->GetTexture());
	Brush.SetImageSize(FVector2D(16.0, 16.0));
	for (uint8 i = 1; i <= 20; ++i)
	{
		Driver->PushFrame(0, Solid(16, 16, uint8(i * 10), uint8(i * 10), uint8(i * 10)));
		FSlateWindowElementList List;
		FSlateDrawElement::MakeBox(List, 0, FGeometry::MakeRoot(FVector2D(16.0, 16.0), 1.0f), &Brush);
		FSlateImage Image;
		FSlateCairoRenderer::Render(List, 16, 16, FLinearColor::Black, Image);
		// Every pixel of one drawing comes from one frame: the frame is one colour.
		const FColor First = Image.GetPixel(0, 0);
		int32 Other = 0;
		for (const FColor& Pixel : Image.Pixels)
		{
			Other += Pixel != First;
		}
		EXPECT_EQ(Other, 0);
		ASSERT_TRUE(WaitForFrames(Grabber, i));
	}
	FVideoGrabberPool::Get().Release(Grabber);
}
