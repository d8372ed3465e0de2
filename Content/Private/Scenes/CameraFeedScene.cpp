// "CameraFeed": a camera fed from a frame file (--camera-frames FILE: JPEG frames, or raw
// frames with --camera-format and --camera-size) through the V4L2 kit and a scripted
// driver, as a real camera would be, or the machine's first camera (--camera-live); the
// camera component opens it, the first picture is
// saved (--camera-save FILE, default Saved/CameraPicture.png) and read for barcodes, and
// what was found is printed. Content reaches the camera and the scanner by reflection.

#include <cstdio>
#include <linux/videodev2.h>

#include "Async/Async.h"
#include "ContentScene.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Launch.h"
#include "Math/Vector4.h"
#include "Misc/Paths.h"
#include "ScriptedV4L2Driver.h"
#include "UObject/Class.h"
#include "UObject/Reflection.h"
#include "UObject/UObjectGlobals.h"
#include "V4L2Device.h"
#include "WebCameraComponent.h"
#include "ZXingScanner.h"

namespace
{
	// The option handlers below fill in the first four fields before the scene starts. Component
	// is set by StartCameraFeed and cleared by FinishCameraFeed.
	struct FCameraSettings
	{
		FString Frames;
		FString Save;
		FString Format;
		FIntPoint Size = FIntPoint(0, 0);
		UWebCameraComponent* Component = nullptr;
	};

	FCameraSettings& Settings()
	{
		// Created on first use and never deleted, so it does not depend on the order in which this
		// program's static objects are built or destroyed.
		static FCameraSettings* Instance = new FCameraSettings();
		return *Instance;
	}

	void PrintError(const FString& Text)
	{
		std::fprintf(stderr, "KESTO: %s\n", Text.ToUTF8().c_str());
		std::fflush(stderr);
	}

	// Without a format the driver works out the camera from the file itself; with one, the file is
	// taken as raw frames and the size must be given too. On failure it returns false with the
	// reason in Error.
	bool DescribeCamera(FScriptedCamera& Camera, FString& Error)
	{
		const FCameraSettings& S = Settings();
		if (S.Format.IsEmpty())
		{
			Error = FScriptedV4L2Driver::DescribeFrameFile(S.Frames, Camera);
			return Error.IsEmpty();
		}
		const TPair<const TCHAR*, uint32> Formats[] = {
			{TEXT("yuyv"), V4L2_PIX_FMT_YUYV}, {TEXT("uyvy"), V4L2_PIX_FMT_UYVY}, {TEXT("rgb"), V4L2_PIX_FMT_RGB24}, {TEXT("mjpeg"), V4L2_PIX_FMT_MJPEG}};
		for (const auto& Format : Formats)
		{
			if (S.Format == Format.Key)
			{
				Camera.PixelFormat = Format.Value;
			}
		}
		// A PixelFormat still at 0 means that no name in the table matched. Size starts as 0 by 0,
		// so a format given without --camera-size also ends here.
		if (Camera.PixelFormat == 0 || S.Size.X < 1 || S.Size.Y < 1)
		{
			Error = TEXT("--camera-format needs yuyv, uyvy, rgb or mjpeg, and --camera-size WxH");
			return false;
		}
		Camera.Sizes = {S.Size};
		Camera.FrameSource = S.Frames;
		return true;
	}

	int32 StartCameraFeed(FEngineLoop&)
	{
		FCameraSettings& S = Settings();
		FScriptedCamera Camera;
		Camera.Card = TEXT("KESTO frame file");
		// With no frame file no driver is installed, and the component opens whatever the machine
		// offers.
		if (!S.Frames.IsEmpty())
		{
			FString Error;
			if (!DescribeCamera(Camera, Error))
			{
				PrintError(Error);
				return 1;
			}
			auto Driver = MakeShared<FScriptedV4L2Driver>();
			Driver->AddCamera(Camera);
			// Has to happen before BeginPlay below, which is where the component opens its camera.
			V4L2Device::SetCurrent(Driver);
		}

		UClass* ComponentClass = StaticLoadClass(UObject::StaticClass(), nullptr, TEXT("/Script/WebCameraFeed.WebCameraComponent"));
		UWebCameraComponent* Component = ComponentClass ? NewObject<UWebCameraComponent>(GetTransientPackage(), ComponentClass) : nullptr;
		if (Component == nullptr)
		{
			PrintError(TEXT("this program has no camera component"));
			return 1;
		}
		// Nothing else is set up here to own the component, so the root set keeps it from garbage
		// collection until FinishCameraFeed takes it out again.
		Component->AddToRoot();
		S.Component = Component;
		// Asks for exactly the size that the scripted camera offers. A live camera keeps the
		// component's own default request.
		if (!S.Frames.IsEmpty() && Camera.Sizes.Num() > 0)
		{
			Component->requestedWidth = Camera.Sizes[0].X;
			Component->requestedHeight = Camera.Sizes[0].Y;
		}
		Component->BeginPlay();
		const TSharedPtr<FVideoGrabber>& Grabber = Component->GetGrabber();
		if (!Grabber.IsValid())
		{
			PrintError(TEXT("no camera could be opened"));
			return 1;
		}
		const TArray<FString> Devices = RaiseEventWithResult<TArray<FString>>(Component, FName("ListDevices"));
		std::printf("camera: %s, %d x %d\n", Devices.Num() > 0 ? Devices[0].ToUTF8().c_str() : "none",
			RaiseEventWithResult<int32>(Component, FName("GetWidth")), RaiseEventWithResult<int32>(Component, FName("GetHeight")));
		// The worker hands its first frame to the render thread; the game thread's tasks run meanwhile.
		const double Deadline = FPlatformTime::Seconds() + 10.0;
		// This function blocks the game thread, so it has to run that thread's queued tasks itself
		// while it waits. It looks every 5 ms for at most 10 seconds, and tests the grabber again
		// on each pass because drained tasks run in between.
		while (Grabber.IsValid() && Grabber->GetQueuedFrames() == 0 && FPlatformTime::Seconds() < Deadline)
		{
			FGameThreadQueue::Drain();
			FPlatformProcess::Sleep(0.005f);
		}
		// The loop ends on success, on timeout or on a lost grabber; this tells the first from the
		// other two.
		if (!Grabber.IsValid() || Grabber->GetQueuedFrames() == 0)
		{
			PrintError(TEXT("the camera delivered no picture"));
			return 1;
		}
		// The picture is saved before it is decoded, so the file is there to look at even when no
		// code is found.
		const FString SaveTo = S.Save.IsEmpty() ? FPaths::ProjectSavedDir() + TEXT("CameraPicture.png") : S.Save;
		if (!RaiseEventWithResult<bool>(Component, FName("SaveAsImage"), SaveTo))
		{
			PrintError(FString::Printf(TEXT("the picture could not be saved to %s"), *SaveTo));
			return 1;
		}
		std::printf("camera: picture saved to %s\n", SaveTo.ToUTF8().c_str());

		UTexture* Texture = RaiseEventWithResult<UTexture*>(Component, FName("GetTexture"));
		TArray<FZXingScanResult> Results;
		UZXingScanner::Decode(Texture, Results, FVector4(0, 0, 0, 0));
		for (const FZXingScanResult& Result : Results)
		{
			std::printf("camera: code %s \"%s\"\n", StaticEnum<EZXingFormat>()->GetNameStringByValue(int64(Result.Format)).ToUTF8().c_str(),
				Result.Text.ToString().ToUTF8().c_str());
		}
		// A picture without a code is a valid outcome: it is reported and the scene still returns
		// 0.
		if (Results.Num() == 0)
		{
			std::printf("camera: no code in the picture\n");
		}
		std::fflush(stdout);
		return 0;
	}

	// The component is ended first and the driver removed after it, because the component opened
	// its camera through that driver. Clearing the stored pointer makes a second call skip the
	// component.
	void FinishCameraFeed(FEngineLoop&)
	{
		if (UWebCameraComponent* Component = Settings().Component)
		{
			Component->EndPlay(EEndPlayReason::Quit);
			Component->RemoveFromRoot();
			Settings().Component = nullptr;
		}
		V4L2Device::SetCurrent(nullptr);
	}

	FRegisterContentScene GCameraScene({TEXT("CameraFeed"),
		TEXT("a camera fed from --camera-frames FILE: saves its first picture and prints the codes in it"), &StartCameraFeed,
		&FinishCameraFeed});

	// A handler returns an empty string to accept its value, or the message to show when it
	// refuses. This option and --camera-live select the scene; the save, format and size options
	// only store their values.
	FRegisterProgramOption GFramesOption({"--camera-frames", "FILE",
		"camera: frames from FILE (JPEG frames, or raw ones with --camera-format and --camera-size; a FIFO is read as it fills); selects CameraFeed",
		[](const std::string& Value) -> std::string {
			if (Value.empty())
			{
				return "--camera-frames needs a file";
			}
			Settings().Frames = FString::FromUTF8(Value);
			FContentScenes::Select(TEXT("CameraFeed"));
			return {};
		}});

	// Stores nothing, since an empty Frames is already what makes StartCameraFeed leave the driver
	// alone.
	FRegisterProgramOption GLiveOption({"--camera-live", "", "camera: the machine's first camera instead of a frame file; selects CameraFeed",
		[](const std::string&) -> std::string {
			FContentScenes::Select(TEXT("CameraFeed"));
			return {};
		}});

	FRegisterProgramOption GSaveOption({"--camera-save", "FILE", "camera: where the picture goes (default Saved/CameraPicture.png)",
		[](const std::string& Value) -> std::string {
			Settings().Save = FString::FromUTF8(Value);
			return {};
		}});

	FRegisterProgramOption GFormatOption({"--camera-format", "FORMAT", "camera: raw frames' format, yuyv, uyvy, rgb or mjpeg",
		[](const std::string& Value) -> std::string {
			// These names must stay in step with the table in DescribeCamera: one accepted here
			// but absent there would fail only when the scene starts.
			if (Value != "yuyv" && Value != "uyvy" && Value != "rgb" && Value != "mjpeg")
			{
				return "--camera-format needs yuyv, uyvy, rgb or mjpeg";
			}
			Settings().Format = FString::FromUTF8(Value);
			return {};
		}});

	FRegisterProgramOption GSizeOption({"--camera-size", "WxH", "camera: raw frames' size",
		[](const std::string& Value) -> std::string {
			int W = 0, H = 0;
			// sscanf has to fill both numbers: "640x480" gives 2 and passes, while "640" gives 1
			// and is refused. The range check also keeps out zero and negative sizes.
			if (std::sscanf(Value.c_str(), "%dx%d", &W, &H) != 2 || W < 1 || H < 1 || W > 16384 || H > 16384)
			{
				return "--camera-size needs WxH, each 1 to 16384";
			}
			Settings().Size = FIntPoint(W, H);
			return {};
		}});
}
