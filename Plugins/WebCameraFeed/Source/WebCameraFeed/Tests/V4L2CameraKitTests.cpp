/*
 * Tests the camera kit directly, with no pool, grabber or worker thread between, mostly on a
 * scripted driver. A kit is built on a driver, SetupDevice opens an index of its device list,
 * IsFrameNew takes in what the driver has ready, and GetPixels then gives the latest good picture.
 * Since the test itself does the polling, it decides exactly which frames are waiting at each
 * poll. The driver's count of open handles shows whether the kit closed what it opened.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "CameraTestSupport.h"
#include "V4L2CameraKit.h"

using namespace CameraTest;

namespace
{
	// Polls the kit until a frame is new (frames arrive as the driver is asked for them).
	bool WaitForFrame(ICameraKit& Kit, int32 Index, double Seconds = 10.0)
	{
		// A steady clock is used so that a change of the system time cannot shorten or stretch the
		// limit.
		const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
		while (!Kit.IsFrameNew(Index))
		{
			// The limit is looked at only after a failed poll, so at least one poll is made even
			// for 0 seconds. The poll that ends the loop has used up the frame: callers go
			// straight to GetPixels and do not ask IsFrameNew again.
			if (std::chrono::steady_clock::now() > End)
			{
				return false;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return true;
	}
}

TEST(V4L2CameraKit, SystemSeamWithoutCamerasListsNothingAndOpensNothing)
{
	// This machine has no video nodes; a kit on the real seam must say so, not fail oddly.
	FV4L2CameraKit Kit(V4L2Device::System());
	const bool bAnyNode = KestoTest::RunCommand("ls /dev/video* 2>/dev/null").Output.size() > 0;
	if (!bAnyNode)
	{
		EXPECT_EQ(Kit.GetDeviceList().Num(), 0);
	}
	// The length of the list is one past its last index, so this is refused on a machine with
	// cameras as well as on one without.
	EXPECT_FALSE(Kit.SetupDevice(Kit.GetDeviceList().Num(), 640, 480));
	EXPECT_EQ(Kit.GetWidth(0), bAnyNode ? Kit.GetWidth(0) : 0);
	// Index 7 was never set up. Asking about it gives false and a null pointer, not a failure.
	EXPECT_FALSE(Kit.IsFrameNew(7));
	EXPECT_EQ(Kit.GetPixels(7), nullptr);
}

TEST(V4L2CameraKit, ListsCaptureNodesInNodeOrderByCardAtMostTwenty)
{
	auto Driver = MakeShared<FScriptedV4L2Driver>();
	for (int i = 0; i < 24; ++i)
	{
		FScriptedCamera Cam = Camera("yuyv", {FIntPoint(64, 48)}, FString::Printf(TEXT("Cam %d äö"), i));
		Cam.bCapture = i % 2 == 0; // every camera's second node is its metadata node
		Driver->AddCamera(Cam);
	}
	FV4L2CameraKit Kit(Driver);
	const TArray<FString> Names = Kit.GetDeviceList();
	// Half of the 24 nodes can capture, and the list closes the gaps: entry 3 is node 6. The kit's
	// indices therefore count capture nodes and not node numbers.
	ASSERT_EQ(Names.Num(), 12);
	for (int32 i = 0; i < Names.Num(); ++i)
	{
		EXPECT_EQ(Names[i], FString::Printf(TEXT("Cam %d äö"), 2 * i));
	}
	// Listing has to close every node it looked at, the skipped ones included.
	EXPECT_EQ(Driver->GetOpenHandles(), 0);

	auto Many = MakeShared<FScriptedV4L2Driver>();
	for (int i = 0; i < 25; ++i)
	{
		Many->AddCamera(Camera("yuyv", {FIntPoint(64, 48)}));
	}
	FV4L2CameraKit ManyKit(Many);
	// The driver has 25 cameras, but the list stops at the limit. Index 19 is the last that opens,
	// and 20 is refused although the driver does have a camera there.
	EXPECT_EQ(ManyKit.GetDeviceList().Num(), ICameraKit::MaxDevices);
	EXPECT_FALSE(ManyKit.SetupDevice(20, 64, 48));
	EXPECT_TRUE(ManyKit.SetupDevice(19, 64, 48));
}

TEST(V4L2CameraKit, SetupTakesTheNearestOfferedSize)
{
	struct FCase
	{
		FIntPoint Asked;
		FIntPoint Delivered;
	};
	// A size on offer is taken as it is, one above the largest gets the largest, and one below the
	// smallest gets the smallest. 600 x 400 lies between two offers and goes up to 640 x 480, the
	// closer one.
	const FCase Cases[] = {
		{{640, 480}, {640, 480}},
		{{1280, 720}, {1280, 720}},
		{{1920, 1080}, {1280, 720}},
		{{600, 400}, {640, 480}},
		{{1, 1}, {320, 240}},
	};
	for (const FCase& Case : Cases)
	{
		auto Driver = MakeShared<FScriptedV4L2Driver>();
		Driver->AddCamera(Camera("yuyv", {FIntPoint(320, 240), FIntPoint(640, 480), FIntPoint(1280, 720)}));
		FV4L2CameraKit Kit(Driver);
		ASSERT_TRUE(Kit.SetupDevice(0, Case.Asked.X, Case.Asked.Y));
		// The kit reports the size the camera delivers, not the one asked for. Whoever reads
		// GetPixels must work with this size, or rows would be misplaced.
		EXPECT_EQ(Kit.GetWidth(0), Case.Delivered.X) << Case.Asked.X;
		EXPECT_EQ(Kit.GetHeight(0), Case.Delivered.Y) << Case.Asked.X;
		EXPECT_FALSE(Kit.SetupDevice(0, Case.Asked.X, Case.Asked.Y)) << "open once per kit";
	}
}

TEST(V4L2CameraKit, FramesOfEveryFormatConvertToImageMagicksRgb)
{
	KestoTest::FScopedTempDir Dir;
	const std::string Picture = SourcePicture(Dir, 64, 48);
	ASSERT_FALSE(Picture.empty());
	const TArray<uint8> Expected = RgbOf(Picture);
	ASSERT_EQ(Expected.Num(), 64 * 48 * 3);
	struct FCase
	{
		std::string Format;
		int Tolerance;
	};
	// The YUV formats round through ImageMagick's full-range and libv4lconvert's video-range
	// coefficients (up to 17 apart here); a swapped channel or byte order is off by 100 and more.
	const FCase Cases[] = {{"rgb", 0}, {"uyvy", 20}, {"yuyv", 20}, {"jpeg", 24}};
	for (const FCase& Case : Cases)
	{
		auto Driver = MakeShared<FScriptedV4L2Driver>();
		Driver->AddCamera(Camera(Case.Format, {FIntPoint(64, 48)}));
		FV4L2CameraKit Kit(Driver);
		ASSERT_TRUE(Kit.SetupDevice(0, 64, 48)) << Case.Format;
		// This first poll finds the stream running but empty. That must read as no new frame and
		// leave the device usable for the push that follows.
		EXPECT_FALSE(Kit.IsFrameNew(0)) << "no frame yet: EAGAIN";
		Driver->PushFrame(0, Frame(Picture, Case.Format));
		ASSERT_TRUE(Kit.IsFrameNew(0)) << Case.Format;
		EXPECT_LE(MaxDifference(Kit.GetPixels(0), Expected.GetData(), Expected.Num()), Case.Tolerance) << Case.Format;
		// A frame is new only once. The poll above consumed it, so the next one is false until
		// another frame is pushed.
		EXPECT_FALSE(Kit.IsFrameNew(0)) << Case.Format;
	}
}

TEST(V4L2CameraKit, DrainsToTheNewestFrame)
{
	auto Driver = MakeShared<FScriptedV4L2Driver>();
	Driver->AddCamera(Camera("rgb", {FIntPoint(8, 2)}));
	FV4L2CameraKit Kit(Driver);
	ASSERT_TRUE(Kit.SetupDevice(0, 8, 2));
	// More frames than buffers: the kit gives each superseded buffer back as it drains.
	for (uint8 Value = 1; Value <= 7; ++Value)
	{
		TArray<uint8> Bytes;
		// Every byte of a frame holds the frame's number, so a picture put together from two
		// frames would show. A frame has 8 * 2 * 3 = 48 bytes, which makes 47 the last index
		// checked below.
		Bytes.Init(Value, 8 * 2 * 3);
		Driver->PushFrame(0, Bytes);
	}
	ASSERT_TRUE(Kit.IsFrameNew(0));
	// All seven frames were taken in that single poll. A kit that took one frame per poll would
	// fall behind and show old pictures.
	EXPECT_EQ(Driver->GetDeliveredFrames(0), 7);
	EXPECT_EQ(Kit.GetPixels(0)[0], 7);
	EXPECT_EQ(Kit.GetPixels(0)[47], 7);
	EXPECT_FALSE(Kit.IsFrameNew(0));
}

TEST(V4L2CameraKit, CutAndDamagedFramesAreDroppedAndThePictureStays)
{
	KestoTest::FScopedTempDir Dir;
	const std::string Picture = SourcePicture(Dir, 32, 16);
	const TArray<uint8> Jpeg = Frame(Picture, "jpeg");
	const TArray<uint8> Rgb = Frame(Picture, "rgb");
	ASSERT_GT(Jpeg.Num(), 100);
	// Cutting 40 bytes off the end takes the end marker with it, while the start of the picture
	// stays valid.
	TArray<uint8> CutJpeg(Jpeg.GetData(), Jpeg.Num() - 40);
	TArray<uint8> PaddedJpeg = Jpeg;
	PaddedJpeg.AddZeroed(16); // cameras pad whole frames: still whole
	// Three bytes are one pixel, so this frame is short by the smallest whole step.
	TArray<uint8> ShortRgb(Rgb.GetData(), Rgb.Num() - 3);
	TArray<uint8> Other;
	// Bytes of 9 in the length of an rgb frame serve twice: as a valid picture that differs from
	// the first one, and as data that is no JPEG.
	Other.Init(9, Rgb.Num());
	struct FCase
	{
		const char* What;
		std::string Format;
		TArray<uint8> Bytes;
		uint32 Flags;
		// Whether the kit should show the frame. If not, the earlier picture must stay unchanged.
		bool bTaken;
	};
	const FCase Cases[] = {
		{"whole jpeg", "jpeg", Jpeg, 0, true},
		{"padded jpeg", "jpeg", PaddedJpeg, 0, true},
		{"jpeg without end marker", "jpeg", CutJpeg, 0, false},
		{"jpeg flagged as error", "jpeg", Jpeg, V4L2_BUF_FLAG_ERROR, false},
		{"empty jpeg", "jpeg", {}, 0, false},
		{"not a jpeg", "jpeg", Other, 0, false},
		{"whole rgb", "rgb", Other, 0, true},
		{"short rgb", "rgb", ShortRgb, 0, false},
		{"rgb flagged as error", "rgb", Other, V4L2_BUF_FLAG_ERROR, false},
		{"empty rgb", "rgb", {}, 0, false},
	};
	for (const FCase& Case : Cases)
	{
		auto Driver = MakeShared<FScriptedV4L2Driver>();
		Driver->AddCamera(Camera(Case.Format, {FIntPoint(32, 16)}));
		FV4L2CameraKit Kit(Driver);
		ASSERT_TRUE(Kit.SetupDevice(0, 32, 16));
		// A good frame goes first, so that each bad one has a picture it could spoil.
		Driver->PushFrame(0, Case.Format == "jpeg" ? Jpeg : Rgb);
		ASSERT_TRUE(Kit.IsFrameNew(0));
		// The pixels are copied, because the kit's own memory may change with the next poll and a
		// kept pointer would compare it with itself.
		const TArray<uint8> Before(Kit.GetPixels(0), 32 * 16 * 3);
		Driver->PushFrame(0, Case.Bytes, Case.Flags);
		EXPECT_EQ(Kit.IsFrameNew(0), Case.bTaken) << Case.What;
		if (!Case.bTaken)
		{
			EXPECT_EQ(TArray<uint8>(Kit.GetPixels(0), 32 * 16 * 3), Before) << Case.What;
		}
		// The buffer went back: the stream goes on.
		Driver->PushFrame(0, Case.Format == "jpeg" ? Jpeg : Rgb);
		EXPECT_TRUE(Kit.IsFrameNew(0)) << Case.What;
	}
}

TEST(V4L2CameraKit, ASecondStreamerIsRefusedAndGetsTheCameraOnceFreed)
{
	auto Driver = MakeShared<FScriptedV4L2Driver>();
	Driver->AddCamera(Camera("yuyv", {FIntPoint(64, 48)}));
	// The first kit is on the heap so that it can be destroyed in the middle of the test, while
	// the second one lives on.
	auto First = MakeUnique<FV4L2CameraKit>(Driver);
	FV4L2CameraKit Second(Driver);
	ASSERT_TRUE(First->SetupDevice(0, 64, 48));
	EXPECT_FALSE(Second.SetupDevice(0, 64, 48)) << "EBUSY";
	EXPECT_EQ(Driver->GetOpenHandles(), 1) << "the refused open is closed again";
	First.Reset(); // destroying a kit closes what it opened
	EXPECT_EQ(Driver->GetOpenHandles(), 0);
	// A refused setup leaves the kit's index free, so the same kit can try again as soon as the
	// camera is released.
	EXPECT_TRUE(Second.SetupDevice(0, 64, 48));
}

TEST(V4L2CameraKit, AnUnpluggedCameraKeepsItsLastPictureAndStopsAtOnce)
{
	auto Driver = MakeShared<FScriptedV4L2Driver>();
	Driver->AddCamera(Camera("rgb", {FIntPoint(4, 4)}));
	FV4L2CameraKit Kit(Driver);
	ASSERT_TRUE(Kit.SetupDevice(0, 4, 4));
	TArray<uint8> Bytes;
	Bytes.Init(200, 4 * 4 * 3);
	Driver->PushFrame(0, Bytes);
	ASSERT_TRUE(Kit.IsFrameNew(0));
	Driver->Unplug(0);
	Driver->PushFrame(0, Bytes);
	// Several polls are made because the loss must stay a quiet false, with neither an error nor
	// the frame pushed after the unplugging.
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_FALSE(Kit.IsFrameNew(0));
	}
	ASSERT_NE(Kit.GetPixels(0), nullptr);
	EXPECT_EQ(Kit.GetPixels(0)[0], 200);
	EXPECT_EQ(Kit.GetWidth(0), 4);
	// Losing the camera does not clear the picture, but stopping the device does. Pointers from
	// GetPixels must not be used after this call.
	Kit.StopDevice(0);
	EXPECT_EQ(Kit.GetPixels(0), nullptr);
	EXPECT_EQ(Driver->GetOpenHandles(), 0);
	EXPECT_EQ(Kit.GetDeviceList().Num(), 0);
}

TEST(V4L2CameraKit, FramesFromAFileLoopAndFromAFifoAsTheyAreWritten)
{
	KestoTest::FScopedTempDir Dir;
	const std::string Picture = SourcePicture(Dir, 16, 8);
	const TArray<uint8> Expected = RgbOf(Picture);
	const TArray<uint8> Rgb = Frame(Picture, "rgb");
	KestoTest::WriteFile(Dir.Native("frames.rgb"), std::string(reinterpret_cast<const char*>(Rgb.GetData()), Rgb.Num()));
	{
		auto Driver = MakeShared<FScriptedV4L2Driver>();
		FScriptedCamera Cam = Camera("rgb", {FIntPoint(16, 8)});
		Cam.FrameSource = Dir.Path("frames.rgb");
		// A high rate keeps the wait for each repeated frame short.
		Cam.FramesPerSecond = 1000;
		Driver->AddCamera(Cam);
		FV4L2CameraKit Kit(Driver);
		ASSERT_TRUE(Kit.SetupDevice(0, 16, 8));
		for (int i = 0; i < 3; ++i) // one frame in the file, read again and again
		{
			ASSERT_TRUE(WaitForFrame(Kit, 0));
			EXPECT_EQ(TArray<uint8>(Kit.GetPixels(0), Expected.Num()), Expected);
		}
	}
	{
		// A run of two JPEG frames, as the KESTO switch takes it: cut at each start marker.
		const TArray<uint8> Jpeg = Frame(Picture, "jpeg");
		std::string Run(reinterpret_cast<const char*>(Jpeg.GetData()), Jpeg.Num());
		KestoTest::WriteFile(Dir.Native("frames.jpg"), Run + Run);
		FScriptedCamera Cam;
		// DescribeFrameFile returns an error text, which is empty on success, and fills in the
		// camera from the file, its picture size included.
		ASSERT_TRUE(FScriptedV4L2Driver::DescribeFrameFile(Dir.Path("frames.jpg"), Cam).IsEmpty());
		EXPECT_EQ(Cam.Sizes, (TArray<FIntPoint>{FIntPoint(16, 8)}));
		Cam.FramesPerSecond = 1000;
		auto Driver = MakeShared<FScriptedV4L2Driver>();
		Driver->AddCamera(Cam);
		FV4L2CameraKit Kit(Driver);
		ASSERT_TRUE(Kit.SetupDevice(0, 16, 8));
		// The file holds two frames and three are read, so the reading has to wrap round to the
		// start.
		for (int i = 0; i < 3; ++i)
		{
			ASSERT_TRUE(WaitForFrame(Kit, 0));
			EXPECT_LE(MaxDifference(Kit.GetPixels(0), Expected.GetData(), Expected.Num()), 24);
		}
		FScriptedCamera NotJpeg;
		EXPECT_FALSE(FScriptedV4L2Driver::DescribeFrameFile(Dir.Path("frames.rgb"), NotJpeg).IsEmpty());
		EXPECT_FALSE(FScriptedV4L2Driver::DescribeFrameFile(Dir.Path("missing.jpg"), NotJpeg).IsEmpty());
	}
	{
		const std::string Fifo = Dir.Native("frames.fifo");
		ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
		auto Driver = MakeShared<FScriptedV4L2Driver>();
		FScriptedCamera Cam = Camera("rgb", {FIntPoint(16, 8)});
		Cam.FrameSource = Dir.Path("frames.fifo");
		Driver->AddCamera(Cam);
		FV4L2CameraKit Kit(Driver);
		ASSERT_TRUE(Kit.SetupDevice(0, 16, 8));
		EXPECT_FALSE(Kit.IsFrameNew(0)) << "no writer yet";
		// Opening a FIFO for writing without blocking fails when nobody has it open for reading. A
		// valid descriptor therefore shows that the kit keeps its end open even with no writer.
		const int Writer = ::open(Fifo.c_str(), O_WRONLY | O_NONBLOCK);
		ASSERT_GE(Writer, 0);
		// Half a frame is no frame.
		ASSERT_EQ(::write(Writer, Rgb.GetData(), 100), 100);
		// Only 100 of the frame's 16 * 8 * 3 = 384 bytes are there. The kit must keep them and
		// join them to the 284 that follow, since losing them would shift all later pixels.
		EXPECT_FALSE(Kit.IsFrameNew(0));
		ASSERT_EQ(::write(Writer, Rgb.GetData() + 100, Rgb.Num() - 100), Rgb.Num() - 100);
		ASSERT_TRUE(WaitForFrame(Kit, 0));
		EXPECT_EQ(TArray<uint8>(Kit.GetPixels(0), Expected.Num()), Expected);
		::close(Writer);
	}
}
