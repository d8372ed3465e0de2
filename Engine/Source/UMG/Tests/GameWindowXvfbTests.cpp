/*
 * Runs the game window against an Xvfb server in one long test that compares what the server shows
 * with the image the renderer produced. A second X connection plays the user: it grabs pixels,
 * injects clicks and resizes the window, while the test ticks the application until the effect
 * arrives. Each stage builds on the state the previous one left, such as the pointer position and
 * the click count, so their order matters.
 */
#include "Blueprint/UserWidget.h"
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "Framework/Application/SlateApplication.h"
#include "GameWindow.h"
#include "Launch.h"
#include "Misc/FrameWait.h"
#include "Styling/AppStyle.h"
#include "UObject/Reflection.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBoxPanel.h"
#include "XvfbTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Xlib's macros after every C++ header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

// A screen: a red band and a blue button over the rest.
class UXvfbScreen : public UUserWidget
{
	KESTO_DECLARE_CLASS(UXvfbScreen, UUserWidget)
public:
	int32 Clicks = 0;
	// Filled by SAssignNew when RebuildWidget runs, so it is null until the screen has been added
	// to the viewport. The test reads the button's geometry through it to find where to click.
	TSharedPtr<SButton> Button;

protected:
	TSharedRef<SWidget> RebuildWidget() override
	{
		return SNew(SVerticalBox)
			+ SVerticalBox::Slot().FillHeight(1.0f)[SNew(SBorder).BorderImage(FAppStyle::GetBrush("WhiteBrush")).BorderBackgroundColor(FLinearColor::Red)]
			+ SVerticalBox::Slot().FillHeight(1.0f)
				[SAssignNew(Button, SButton).ButtonColorAndOpacity(FLinearColor(0.0f, 0.0f, 8.0f, 1.0f)).OnClicked([this] {
					++Clicks;
					return FReply::Handled();
				})];
	}
};

KESTO_IMPLEMENT_CLASS(UXvfbScreen, "/Script/UMGTests", CLASS_None) {}

TEST(GameWindowUnderXvfb, SizePixelsClicksAndAResizeToPortraitMatchTheOffscreenImage)
{
	KestoTest::FScopedXvfb Server;
	ASSERT_TRUE(Server.IsRunning());
	// Registers the classes of this binary, UXvfbScreen among them, before an object of them is
	// made.
	ProcessNewlyLoadedUObjects();
	// As "KESTO --window" does: the option picks X11 on $DISPLAY and the loop's frame waiter.
	ASSERT_EQ(::setenv("DISPLAY", Server.GetDisplay().c_str(), 1), 0);
	bool bFoundOption = false;
	for (const FProgramOption& Option : FProgramOptions::GetRegistered())
	{
		if (Option.Name == "--window")
		{
			bFoundOption = true;
			// Apply answers with an error text, so an empty string means the option was accepted.
			// DISPLAY has to be set by now, because this is where the X11 backend gets picked.
			ASSERT_EQ(Option.Apply(""), "");
		}
	}
	ASSERT_TRUE(bFoundOption);
	ASSERT_EQ(FPlatformApplication::Get().GetBackend(), EPlatformBackend::X11);
	EXPECT_DOUBLE_EQ(FFrameWait::GetPreferredStepSeconds(), 1.0 / 60.0);
	GEngine = NewObject<UGameEngine>();
	GEngine->AddToRoot();
	// Has to come before AddToViewport, which makes the window at the requested size.
	FGameWindow::SetRequestedSize(FIntPoint(320, 180));
	UXvfbScreen* Screen = CreateWidget<UXvfbScreen>(GetTransientPackage());
	Screen->AddToRoot();
	Screen->AddToViewport();
	FSlateApplication& App = FSlateApplication::Get();
	for (int32 I = 0; I < 3; ++I) App.Tick();

	Display* D = XOpenDisplay(Server.GetDisplay().c_str());
	ASSERT_NE(D, nullptr);
	XSync(D, False);
	// The window is alone on the screen, at the origin, 320 x 180.
	Window Root, Parent, *Children = nullptr;
	unsigned int Count = 0;
	XQueryTree(D, DefaultRootWindow(D), &Root, &Parent, &Children, &Count);
	// The window is a direct child of the root, so a count of one both proves it is alone and
	// makes Children[0] valid. XFree below releases the list, not the window.
	ASSERT_EQ(Count, 1u);
	const Window Ours = Children[0];
	XFree(Children);
	XWindowAttributes Attributes;
	XGetWindowAttributes(D, Ours, &Attributes);
	EXPECT_EQ(Attributes.width, 320);
	EXPECT_EQ(Attributes.height, 180);

	// Compares five points of the server's window with the rendered image. Scaling fractions by
	// Width - 1 and Height - 1 keeps them inside: in 320 x 180, (0.5, 0.25) becomes pixel 159,44
	// in the red band and (0.5, 0.75) becomes 159,134 in the button. The image is fetched anew on
	// each call, so the same fractions work after the resize. The mask leaves the 24 colour bits,
	// without alpha or padding.
	auto ExpectScreenMatches = [&](const char* When) {
		XSync(D, False);
		const FSlateImage& Image = FGameWindow::Get().GetWindow()->GetRenderedImage();
		XImage* Grabbed = XGetImage(D, Ours, 0, 0, Image.Width, Image.Height, AllPlanes, ZPixmap);
		ASSERT_NE(Grabbed, nullptr);
		for (const FVector2D P : {FVector2D(0.1, 0.1), FVector2D(0.5, 0.25), FVector2D(0.5, 0.75), FVector2D(0.9, 0.9), FVector2D(0.02, 0.98)})
		{
			const int32 X = int32(P.X * (Image.Width - 1));
			const int32 Y = int32(P.Y * (Image.Height - 1));
			EXPECT_EQ(XGetPixel(Grabbed, X, Y) & 0xFFFFFF, Image.GetPixel(X, Y).ToPackedARGB() & 0xFFFFFF) << When << " " << X << "," << Y;
		}
		XDestroyImage(Grabbed);
	};
	ExpectScreenMatches("landscape");

	// A click through XTest at the button's middle.
	const FGeometry& Button = Screen->Button->GetCachedGeometry();
	// XTest takes screen coordinates. The window sits at the screen's origin, so the absolute
	// point can be passed on as it is, here about 160,135.
	const FVector2D Middle = Button.LocalToAbsolute(Button.GetLocalSize() * 0.5);
	XTestFakeMotionEvent(D, 0, int(Middle.X), int(Middle.Y), 0);
	XTestFakeButtonEvent(D, 1, True, 0);
	XTestFakeButtonEvent(D, 1, False, 0);
	XSync(D, False);
	// Events arrive asynchronously, so this polls up to 100 times, waiting at most about 10 ms
	// each, and stops at the first click. A lost click ends the loop too and then fails the
	// expectation below.
	for (int32 I = 0; I < 100 && Screen->Clicks == 0; ++I)
	{
		App.GetPlatformApplication().WaitForEvents(0.01);
		App.Tick();
	}
	EXPECT_EQ(Screen->Clicks, 1);

	// Between frames the loop's waiter sleeps on the connection and hands the click on.
	XTestFakeButtonEvent(D, 1, True, 0);
	XTestFakeButtonEvent(D, 1, False, 0);
	XSync(D, False);
	// The pointer still rests on the button, so no new motion was sent. Nothing here calls
	// App.Tick, so only the waiter can bring the count from 1 to 2.
	for (int32 I = 0; I < 100 && Screen->Clicks == 1; ++I)
	{
		FFrameWait::Wait(1.0);
	}
	EXPECT_EQ(Screen->Clicks, 2);

	// The user (here: the test's own connection) makes it portrait; the viewport follows.
	XResizeWindow(D, Ours, 180, 320);
	XSync(D, False);
	FViewport* Viewport = GEngine->GameViewport->GetGameViewport();
	for (int32 I = 0; I < 100 && Viewport->GetSizeXY() != FIntPoint(180, 320); ++I)
	{
		App.GetPlatformApplication().WaitForEvents(0.01);
		App.Tick();
	}
	EXPECT_EQ(Viewport->GetSizeXY(), FIntPoint(180, 320));
	EXPECT_LT(Viewport->GetDesiredAspectRatio(), 1.0f);
	// The loop can end as soon as the viewport has its new size. One more frame makes sure the
	// image compared next was painted at 180 x 320.
	App.Tick();
	ExpectScreenMatches("portrait");

	// Moved and raised by the program: the server has it there, and the window records the
	// position once the server reports the move.
	TSharedRef<SWindow> GameWindow = FGameWindow::Get().GetWindow();
	GameWindow->MoveWindowTo(FVector2D(40, 30));
	GameWindow->HACK_ForceToFront();
	GameWindow->BringToFront(true);
	for (int32 I = 0; I < 100 && GameWindow->GetPositionInScreen() != FVector2D(40, 30); ++I)
	{
		App.GetPlatformApplication().WaitForEvents(0.01);
		App.Tick();
	}
	EXPECT_EQ(GameWindow->GetPositionInScreen(), FVector2D(40, 30));
	// The structure still holds the values read before the move, so it is fetched again.
	XGetWindowAttributes(D, Ours, &Attributes);
	EXPECT_EQ(Attributes.x, 40);
	EXPECT_EQ(Attributes.y, 30);

	// The window goes before the Slate application that serves it. The waiter and the backend are
	// process-wide, so they are put back for tests that run later in this process. Server was
	// declared first and is therefore destroyed last, after its users here are gone.
	XCloseDisplay(D);
	Screen->RemoveFromRoot();
	FGameWindow::Destroy();
	FSlateApplication::Shutdown();
	FFrameWait::Clear();
	FPlatformApplication::UseBackend(EPlatformBackend::Offscreen);
	GEngine->RemoveFromRoot();
	GEngine = nullptr;
}
