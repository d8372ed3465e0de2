/*
 * Sends known pictures through the camera path and compares the saved PNG files with their source.
 * A test adds a scripted camera, gets a grabber from the pool or through a component, pushes a
 * frame, waits until it is counted and only then saves. ImageMagick reads the saved files back, so
 * the decoding does not depend on the code under test. The use is given back at the end, which
 * leaves the device free for the next opening.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GrabberTestSupport.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "WebCameraComponent.h"

using namespace CameraTest;

namespace
{
	// Mirrors the picture left to right and returns the path of the result. The output name is
	// fixed, so a result must be read before the next call in the same folder overwrites it.
	std::string Flop(const std::string& Picture, const KestoTest::FScopedTempDir& Dir)
	{
		const std::string Out = Dir.Native("flopped.png");
		KestoTest::RunCommand("convert " + KestoTest::Quote(Picture) + " -flop " + KestoTest::Quote(Out));
		return Out;
	}
}

// ImageMagick's frames through the scripted driver, the kit, the worker, the texture upload,
// the mirror pass and SaveAsImage; ImageMagick's decode of the PNG is the source (mirrored or not).
TEST_F(FCameraTest, ImageMagickFramesComeBackFromThePngTheyWereSavedAs)
{
	KestoTest::FScopedTempDir Dir;
	const std::string Picture = SourcePicture(Dir, 64, 48);
	ASSERT_FALSE(Picture.empty());
	struct FCase
	{
		std::string Format;
		bool bMirrored;
		// Largest difference allowed in any one colour byte. It is 0 for rgb, which must come back
		// exactly, and higher for the formats that lose precision through YUV or JPEG.
		int Tolerance;
	};
	const FCase Cases[] = {
		{"rgb", false, 0}, {"rgb", true, 0}, {"uyvy", false, 20}, {"yuyv", true, 20}, {"jpeg", false, 24}, {"jpeg", true, 24},
	};
	int32 Node = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Format + (Case.bMirrored ? " mirrored" : ""));
		// A fresh driver per case makes the camera added below device 0 again, which the Acquire
		// call relies on. It has to be set as current before the grabber is acquired.
		Driver = MakeShared<FScriptedV4L2Driver>();
		V4L2Device::SetCurrent(Driver);
		Node = AddCamera(Case.Format, {FIntPoint(64, 48)});
		TSharedPtr<FVideoGrabber> Grabber = FVideoGrabberPool::Get().Acquire(0, 64, 48, Case.bMirrored);
		ASSERT_TRUE(Grabber.IsValid());
		Driver->PushFrame(Node, Frame(Picture, Case.Format));
		// The worker thread takes the frame in its own time, so a save made before this wait could
		// miss it.
		ASSERT_TRUE(WaitForFrames(Grabber, 1));
		const std::string Saved = Dir.Native("saved-" + Case.Format + (Case.bMirrored ? "-m" : "") + ".png");
		ASSERT_TRUE(Grabber->SaveToFile(FString::FromUTF8(Saved)));
		EXPECT_EQ(KestoTest::RunCommand("identify -format '%m %wx%h' " + KestoTest::Quote(Saved)).Output, "PNG 64x48");
		const TArray<uint8> Got = RgbOf(KestoTest::Quote(Saved));
		const TArray<uint8> Expected = RgbOf(KestoTest::Quote(Case.bMirrored ? Flop(Picture, Dir) : Picture));
		ASSERT_EQ(Got.Num(), Expected.Num());
		EXPECT_LE(MaxDifference(Got.GetData(), Expected.GetData(), Got.Num()), Case.Tolerance);
		// The use must go back before the next case swaps the driver, or Acquire would hand out
		// this grabber again, with the old format and mirroring.
		FVideoGrabberPool::Get().Release(Grabber);
	}
}

TEST_F(FCameraTest, ACameraOfAnotherSizeIsResampledToTheSizeAskedFor)
{
	KestoTest::FScopedTempDir Dir;
	const std::string Picture = SourcePicture(Dir, 1280, 720);
	const TArray<uint8> Source = RgbOf(KestoTest::Quote(Picture));
	ASSERT_EQ(Source.Num(), 1280 * 720 * 3);
	AddCamera("rgb", {FIntPoint(1280, 720)});
	TSharedPtr<FVideoGrabber> Grabber = FVideoGrabberPool::Get().Acquire(0, 640, 480, false);
	ASSERT_TRUE(Grabber.IsValid());
	EXPECT_EQ(Grabber->GetWidth(), 640);
	// An rgb frame is plain rows of three-byte pixels, so the decoded source can be pushed as it
	// is.
	Driver->PushFrame(0, Source);
	ASSERT_TRUE(WaitForFrames(Grabber, 1));
	const std::string Saved = Dir.Native("resampled.png");
	ASSERT_TRUE(Grabber->SaveToFile(FString::FromUTF8(Saved)));
	const TArray<uint8> Got = RgbOf(KestoTest::Quote(Saved));
	ASSERT_EQ(Got.Num(), 640 * 480 * 3);
	int32 Wrong = 0;
	for (int32 y = 0; y < 480; ++y)
	{
		for (int32 x = 0; x < 640; ++x)
		{
			// The expected pixel is the nearest source pixel at or before the scaled position,
			// with no blending. The factors are 1280 / 640 = 2 and 720 / 480 = 1.5, so output
			// pixel (3, 5) comes from (6, 7), as 7.5 is rounded down.
			const int32 SX = int32(std::floor(x * 2.0));
			const int32 SY = int32(std::floor(y * 1.5));
			// Differences are counted and checked once, so a wrong scale gives one number and not
			// a message for each of 307200 pixels.
			Wrong += std::memcmp(&Got[(y * 640 + x) * 3], &Source[(SY * 1280 + SX) * 3], 3) != 0;
		}
	}
	EXPECT_EQ(Wrong, 0);
	FVideoGrabberPool::Get().Release(Grabber);
}

TEST_F(FCameraTest, SaveAsImageNamesAFileAsContentGivesIt)
{
	KestoTest::FScopedTempDir Dir;
	AddCamera("rgb", {FIntPoint(4, 4)});
	// The base folder is shared by the whole process, so it is kept here and put back at the end.
	// Relative names given to SaveAsImage are resolved against it.
	const FString OldBase = FPaths::BaseDir();
	FPaths::SetBaseDir(Dir.Path());
	UWebCameraComponent* Component = NewObject<UWebCameraComponent>();
	Component->requestedWidth = 4;
	Component->requestedHeight = 4;
	EXPECT_FALSE(Component->SaveAsImage(TEXT("none.png"))) << "no camera yet";
	Component->BeginPlay();
	ASSERT_TRUE(Component->GetGrabber().IsValid());
	Driver->PushFrame(0, Solid(4, 4, 200, 100, 50));
	ASSERT_TRUE(WaitForFrames(Component->GetGrabber(), 1));
	struct FCase
	{
		FString Name;
		std::string Where;
		bool bSaved;
	};
	// An ordinary file stands where the last case needs a folder, which makes creating that folder
	// fail.
	KestoTest::WriteFile(Dir.Native("plainfile"), "x");
	const FCase Cases[] = {
		{TEXT("bare.png"), "bare.png", true},
		{TEXT("a/b/c/deep.png"), "a/b/c/deep.png", true},
		{TEXT("win\\style\\back.png"), "win/style/back.png", true},
		{TEXT("photo.jpg"), "photo.jpg", true}, // PNG inside whatever the name says
		{Dir.Path("absolute.png"), "absolute.png", true},
		{TEXT("plainfile/under.png"), "plainfile/under.png", false}, // a folder that cannot be made
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Component->SaveAsImage(Case.Name), Case.bSaved) << Case.Where;
		const std::string Bytes = KestoTest::ReadFile(Dir.Native(Case.Where));
		if (Case.bSaved)
		{
			// These eight bytes are the PNG signature, so the check also shows that photo.jpg
			// holds a PNG.
			EXPECT_EQ(Bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << Case.Where;
			EXPECT_EQ(RgbOf(KestoTest::Quote(Dir.Native(Case.Where))).Num(), 4 * 4 * 3) << Case.Where;
		}
		else
		{
			EXPECT_TRUE(Bytes.empty()) << Case.Where;
		}
	}
	// A file that cannot be written (a folder of that name): false, and nothing is left.
	KestoTest::RunCommand("mkdir " + KestoTest::Quote(Dir.Native("taken.png")));
	EXPECT_FALSE(Component->SaveAsImage(TEXT("taken.png")));
	// Looks for temporary files left by the failed save. With no match grep -c still prints a 0,
	// so the expected output is not empty.
	EXPECT_EQ(KestoTest::RunCommand("ls -A " + KestoTest::Quote(Dir.Native("")) + " | grep -c tmp").Output, "0\n");
	Component->EndPlay(EEndPlayReason::Destroyed);
	FPaths::SetBaseDir(OldBase);
}
