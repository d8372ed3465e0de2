#include "Blueprint/UserWidget.h"
#include "CropperTestSupport.h"
#include "Engine/Engine.h"
#include "Framework/Application/SlateApplication.h"
#include "GameWindow.h"
#include "Launch.h"
#include "Misc/FrameWait.h"
#include "XvfbTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

// Xlib's macros after every C++ header.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// As "KESTO --window" shows it: the cropper filling a real X11 game window, dragged and zoomed
// by the X server's own pointer (XTest).
TEST(CropperWindowUnderXvfb, TheMouseDragsAndZoomsTheImage)
{
	KestoTest::FScopedXvfb Server;
	ASSERT_TRUE(Server.IsRunning());
	ProcessNewlyLoadedUObjects();
	ASSERT_EQ(::setenv("DISPLAY", Server.GetDisplay().c_str(), 1), 0);
	for (const FProgramOption& Option : FProgramOptions::GetRegistered())
	{
		if (Option.Name == "--window")
		{
			ASSERT_EQ(Option.Apply(""), "");
		}
	}
	ASSERT_EQ(FPlatformApplication::Get().GetBackend(), EPlatformBackend::X11);
	GEngine = NewObject<UGameEngine>();
	GEngine->AddToRoot();
	FGameWindow::SetRequestedSize(FIntPoint(640, 480));
	UUserWidget* Screen = CreateWidget<UUserWidget>(GetTransientPackage());
	Screen->AddToRoot();
	UImageCropperWidget* Cropper = NewObject<UImageCropperWidget>(Screen);
	Cropper->SetSourceTexture(CropperTest::MakePlainTexture(1000, 500), true);
	Screen->SetRootWidget(Cropper);
	Screen->AddToViewport();
	FSlateApplication& App = FSlateApplication::Get();
	for (int32 I = 0; I < 3; ++I) App.Tick();
	// D = 432 of 640 x 480; the image 864 x 432 pans by at most 216 across.
	ASSERT_EQ(Cropper->GetViewSize(), FVector2D(640, 480));

	Display* D = XOpenDisplay(Server.GetDisplay().c_str());
	ASSERT_NE(D, nullptr);
	auto Until = [&](const std::function<bool()>& Done) {
		XSync(D, False);
		for (int32 I = 0; I < 200 && !Done(); ++I)
		{
			App.GetPlatformApplication().WaitForEvents(0.01);
			App.Tick();
		}
		return Done();
	};
	// The window is alone on the screen at the origin, so screen and window pixels agree.
	XTestFakeMotionEvent(D, 0, 320, 240, 0);
	XTestFakeButtonEvent(D, 1, True, 0);
	XTestFakeMotionEvent(D, 0, 350, 240, 0);
	XTestFakeMotionEvent(D, 0, 380, 250, 0);
	XTestFakeButtonEvent(D, 1, False, 0);
	EXPECT_TRUE(Until([&] { return Cropper->PanOffset.X >= 60.0 && !App.GetMouseCaptor(0).IsValid(); }));
	EXPECT_NEAR(Cropper->PanOffset.X, 60.0, 1e-6);
	EXPECT_EQ(Cropper->PanOffset.Y, 0.0) << "no room up and down at zoom 1";

	// A wheel notch up over the view's centre zooms by the step; the pan scales with it.
	XTestFakeButtonEvent(D, 4, True, 0);
	XTestFakeButtonEvent(D, 4, False, 0);
	EXPECT_TRUE(Until([&] { return Cropper->GetZoom() > 1.0f; }));
	EXPECT_NEAR(Cropper->GetZoom(), 1.15f, 1e-6);
	// The cursor is at (380, 250), 60 right of and 10 below the centre; the image point under
	// it stays there: the pan becomes 60 - (60 - 60) * 1.15 and -10 * (1.15 - 1) (room now).
	EXPECT_NEAR(Cropper->PanOffset.X, 60.0, 1e-3);
	EXPECT_NEAR(Cropper->PanOffset.Y, 10.0 * (1.0 - 1.15), 1e-3);
	XTestFakeButtonEvent(D, 5, True, 0);
	XTestFakeButtonEvent(D, 5, False, 0);
	EXPECT_TRUE(Until([&] { return Cropper->GetZoom() < 1.1f; }));
	EXPECT_NEAR(Cropper->GetZoom(), 1.0f, 1e-5);

	XCloseDisplay(D);
	Screen->RemoveFromRoot();
	FGameWindow::Destroy();
	FSlateApplication::Shutdown();
	FFrameWait::Clear();
	FPlatformApplication::UseBackend(EPlatformBackend::Offscreen);
	GEngine->RemoveFromRoot();
	GEngine = nullptr;
}
