/*
 * Exercises the offscreen and X11 backends and the clipboard helpers through their public
 * interfaces. Events travel from a backend, during PumpMessages, to a handler that turns them into
 * text the tests compare. The X11 tests each start a private server and act on it from outside,
 * through a second Xlib connection or xclip, so they have to keep pumping until an effect arrives.
 * The clipboard test works on the process-wide backend and needs it to be the offscreen one.
 */
#include "GenericPlatform/GenericApplication.h"
#include "HAL/PlatformApplicationMisc.h"
#include "Logging/LogMacros.h"
#include "XvfbTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

// Xlib's macros (None, Bool, Status) after every C++ header.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{
	// Keeps events as text in arrival order, so a test can compare a whole sequence. Callbacks not
	// overridden here, such as OnMouseMove, fall into the base's empty bodies; this is why a click
	// can be found at index 0 although the pointer was moved first.
	struct FRecorder : FGenericApplicationMessageHandler
	{
		TArray<FString> Events;
		void OnMouseDown(const TSharedPtr<FGenericWindow>&, EMouseButtons Button, FVector2D P, FPlatformModifierKeys) override
		{
			// The button is written as its enum value, so Left gives 0, and the position loses any
			// fraction: a left press at (20, 30) reads "down 0 20,30".
			Events.Add(FString::Printf(TEXT("down %d %d,%d"), int32(Button), int32(P.X), int32(P.Y)));
		}
		void OnMouseUp(const TSharedPtr<FGenericWindow>&, EMouseButtons Button, FVector2D P, FPlatformModifierKeys) override
		{
			Events.Add(FString::Printf(TEXT("up %d %d,%d"), int32(Button), int32(P.X), int32(P.Y)));
		}
		void OnSizeChanged(const TSharedPtr<FGenericWindow>&, int32 W, int32 H) override
		{
			Events.Add(FString::Printf(TEXT("size %dx%d"), W, H));
		}
		void OnMovedWindow(const TSharedPtr<FGenericWindow>&, int32 X, int32 Y) override
		{
			Events.Add(FString::Printf(TEXT("moved %d,%d"), X, Y));
		}
	};

	// Gives up after 200 rounds of at most 10 ms waiting each, about two seconds. Done is tested
	// before each round, so a condition that already holds pumps nothing. A timeout is not
	// reported, so callers must check the result themselves.
	template <typename FDone>
	void PumpUntil(FGenericApplication& App, FDone Done)
	{
		for (int32 I = 0; I < 200 && !Done(); ++I)
		{
			App.WaitForEvents(0.01);
			App.PumpMessages();
		}
	}
}

TEST(OffscreenApplication, WindowsKeepTheirStateAndTheDisplayIsOneFullHdMonitor)
{
	FOffscreenApplication App;
	FDisplayMetrics Metrics;
	App.GetDisplayMetrics(Metrics);
	ASSERT_EQ(Metrics.MonitorInfo.Num(), 1);
	EXPECT_EQ(Metrics.PrimaryDisplayWorkAreaRect, FPlatformRect(0, 0, 1920, 1080));
	EXPECT_FLOAT_EQ(Metrics.GetDPIScaleAt(10, 10), 1.0f);
	// Changes only the local copy of the metrics. The point (5000, 5000) lies outside the
	// 1920x1080 monitor, so the primary's scale is used: 144 / 96 = 1.5.
	Metrics.MonitorInfo[0].DPI = 144;
	EXPECT_FLOAT_EQ(Metrics.GetDPIScaleAt(5000, 5000), 1.5f);

	FGenericWindowDefinition Definition;
	Definition.WidthDesiredOnScreen = 300;
	Definition.HeightDesiredOnScreen = 400;
	TSharedRef<FGenericWindow> Window = App.MakeWindow(Definition);
	EXPECT_FALSE(Window->IsVisible());
	Window->Show();
	// Taller than the display on purpose: the offscreen window keeps the size it is given, without
	// clamping it to the monitor.
	Window->ReshapeWindow(10, 20, 1080, 1920);
	EXPECT_TRUE(Window->IsVisible());
	EXPECT_EQ(Window->GetPosition(), FIntPoint(10, 20));
	EXPECT_EQ(Window->GetSize(), FIntPoint(1080, 1920));
	Window->Destroy();
	EXPECT_TRUE(Window->IsDestroyed());
	EXPECT_FALSE(Window->IsVisible());
}

TEST(X11Application, PresentsPixelsTakesClicksAndResizesUnderXvfb)
{
	// Declared before the application so that it is destroyed after it: locals go in reverse
	// order, and the server must outlive its client's connection.
	KestoTest::FScopedXvfb Server;
	ASSERT_TRUE(Server.IsRunning());
	TUniquePtr<FGenericApplication> App = FPlatformApplication::MakeX11(FString(Server.GetDisplay().c_str()));
	ASSERT_TRUE(App.IsValid());
	FRecorder Recorder;
	App->SetMessageHandler(&Recorder);

	FDisplayMetrics Metrics;
	App->GetDisplayMetrics(Metrics);
	EXPECT_EQ(Metrics.PrimaryDisplayWidth, 1280);
	EXPECT_EQ(Metrics.PrimaryDisplayHeight, 1024);

	FGenericWindowDefinition Definition;
	Definition.XDesiredPositionOnScreen = 0;
	Definition.YDesiredPositionOnScreen = 0;
	Definition.WidthDesiredOnScreen = 64;
	Definition.HeightDesiredOnScreen = 48;
	TSharedRef<FGenericWindow> Window = App->MakeWindow(Definition);
	Window->Show();
	// A frame: left half red, right half blue.
	TArray<FColor> Pixels;
	for (int32 Y = 0; Y < 48; ++Y)
		for (int32 X = 0; X < 64; ++X) Pixels.Add(X < 32 ? FColor(255, 0, 0) : FColor(0, 0, 255));
	Window->Present(Pixels.GetData(), 64, 48);

	Display* D = XOpenDisplay(Server.GetDisplay().c_str());
	ASSERT_NE(D, nullptr);
	XSync(D, False);
	// The window sits at the screen's origin without a frame, so the root window's top-left 64x48
	// pixels are the presented frame.
	XImage* Image = XGetImage(D, DefaultRootWindow(D), 0, 0, 64, 48, AllPlanes, ZPixmap);
	ASSERT_NE(Image, nullptr);
	// Columns 31 and 32 are the last red and the first blue one, and (63, 47) is the frame's last
	// pixel, so a shift or a wrong row length shows up.
	for (const FIntPoint P : {FIntPoint(3, 3), FIntPoint(31, 40), FIntPoint(32, 2), FIntPoint(63, 47)})
	{
		const unsigned long Pixel = XGetPixel(Image, P.X, P.Y);
		// The mask drops the top byte, which is alpha in the packed colour and carries no colour
		// in the server's pixel. Rows are 64 wide: (32, 2) is element 2 * 64 + 32 = 160.
		EXPECT_EQ(Pixel & 0xFFFFFF, Pixels[P.Y * 64 + P.X].ToPackedARGB() & 0xFFFFFF) << P.X << "," << P.Y;
	}
	XDestroyImage(Image);

	// A click through XTest arrives at the window's own coordinates.
	XTestFakeMotionEvent(D, 0, 20, 30, 0);
	XTestFakeButtonEvent(D, 1, True, 0);
	XTestFakeButtonEvent(D, 1, False, 0);
	XSync(D, False);
	PumpUntil(*App, [&] { return Recorder.Events.Num() >= 2; });
	ASSERT_GE(Recorder.Events.Num(), 2);
	EXPECT_EQ(Recorder.Events[0], TEXT("down 0 20,30"));
	EXPECT_EQ(Recorder.Events[1], TEXT("up 0 20,30"));

	// Clears the click, so the waits below search only what the reshape and the move cause.
	Recorder.Events.Reset();
	Window->ReshapeWindow(0, 0, 48, 64);
	PumpUntil(*App, [&] { return Recorder.Events.Contains(TEXT("size 48x64")); });
	EXPECT_EQ(Window->GetSize(), FIntPoint(48, 64));
	// A move is reported once the server has made it.
	Window->MoveWindowTo(30, 40);
	PumpUntil(*App, [&] { return Recorder.Events.Contains(TEXT("moved 30,40")); });
	EXPECT_TRUE(Recorder.Events.Contains(TEXT("moved 30,40")));

	// The system's monitors: Xvfb's one screen.
	TArray<FPlatformRect> Monitors;
	EXPECT_TRUE(App->EnumerateMonitors(Monitors));
	ASSERT_EQ(Monitors.Num(), 1);
	EXPECT_EQ(Monitors[0], FPlatformRect(0, 0, 1280, 1024));
	// A work area published as a window manager would (a 40-pixel panel at the bottom).
	const long WorkArea[4] = {0, 0, 1280, 984};
	// Xlib takes 32-bit property items as an array of C long, even where long has 64 bits, hence
	// the array's type. The height is 1024 - 40 = 984.
	XChangeProperty(D, DefaultRootWindow(D), XInternAtom(D, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
		reinterpret_cast<const unsigned char*>(WorkArea), 4);
	// The application reads the property over its own connection, so the server must have handled
	// this change before the metrics are asked for.
	XSync(D, False);
	App->GetDisplayMetrics(Metrics);
	EXPECT_EQ(Metrics.MonitorInfo[0].WorkArea, FPlatformRect(0, 0, 1280, 984));
	EXPECT_EQ(Metrics.MonitorInfo[0].DisplayRect, FPlatformRect(0, 0, 1280, 1024));
	// Without a window manager nothing maximises, and there is no frame.
	Window->Maximize();
	EXPECT_FALSE(Window->IsMaximized());
	EXPECT_EQ(Window->GetWindowBorderSize(), 0);
	XCloseDisplay(D);
	Window->Destroy();
}

TEST(OffscreenApplication, MovesAreReportedWhenMessagesArePumpedAndCallsAreLogged)
{
	FOffscreenApplication App;
	FRecorder Recorder;
	App.SetMessageHandler(&Recorder);
	TSharedRef<FGenericWindow> Window = App.MakeWindow(FGenericWindowDefinition());
	Window->MoveWindowTo(-20, 10);
	Window->BringToFront(true);
	EXPECT_EQ(Window->GetPosition(), FIntPoint(-20, 10));
	// The position changes at once, but the report waits for the next pump.
	EXPECT_TRUE(Recorder.Events.IsEmpty());
	App.PumpMessages();
	EXPECT_EQ(Recorder.Events, (TArray<FString>{TEXT("moved -20,10")}));
	// The exact comparison also shows that creating the window logs nothing.
	EXPECT_EQ(static_cast<FOffscreenWindow&>(*Window).GetCallLog(), (TArray<FString>{TEXT("MoveWindowTo -20 10"), TEXT("BringToFront force")}));
	TArray<FPlatformRect> Monitors;
	// Enumeration succeeds with an empty list even though the display metrics hold one monitor;
	// the two are kept apart.
	EXPECT_TRUE(App.EnumerateMonitors(Monitors));
	EXPECT_EQ(Monitors.Num(), 0);
	Window->Destroy();
}

TEST(Clipboard, CopiedTextIsPastedAgainAndARefusalIsLogged)
{
	// Guards the cast below, which is valid only for the offscreen backend. MakeX11 in the other
	// tests gives a separate application and leaves this one alone.
	ASSERT_EQ(FPlatformApplication::Get().GetBackend(), EPlatformBackend::Offscreen);
	FOffscreenApplication& App = static_cast<FOffscreenApplication&>(FPlatformApplication::Get());
	// Filled beforehand to show that pasting from an empty clipboard clears the destination. The
	// clipboard belongs to the process-wide backend, so no text may have been copied to it before
	// this point.
	FString Pasted = TEXT("stale");
	FPlatformApplicationMisc::ClipboardPaste(Pasted);
	EXPECT_TRUE(Pasted.IsEmpty());

	// Characters of two, three and four bytes in UTF-8 (ö, €, the emoji), to catch a conversion
	// that loses any of them.
	const FString Text = FString(u8"Größe: 5 € \u2014 \U0001F600");
	FPlatformApplicationMisc::ClipboardCopy(*Text);
	// The second round shows that pasting leaves the content in place.
	for (int32 Paste = 0; Paste < 2; ++Paste)
	{
		FPlatformApplicationMisc::ClipboardPaste(Pasted);
		EXPECT_EQ(Pasted, Text);
	}
	FPlatformApplicationMisc::ClipboardCopy(TEXT(""));
	FPlatformApplicationMisc::ClipboardPaste(Pasted);
	EXPECT_TRUE(Pasted.IsEmpty());

	FLogCapture Log;
	App.SetClipboardFailure(1418);
	FPlatformApplicationMisc::ClipboardCopy(TEXT("refused"));
	EXPECT_EQ(Log.Count(TEXT("SetClipboardData failed with error code 1418"), ELogVerbosity::Error), 1);
	// The failure code stays in force until it is set back to 0.
	App.SetClipboardFailure(0);
	FPlatformApplicationMisc::ClipboardCopy(TEXT("kept"));
	// Only reading is blocked: the paste empties Pasted, yet "kept" is still there once reading is
	// allowed again.
	App.SetClipboardReadable(false);
	FPlatformApplicationMisc::ClipboardPaste(Pasted);
	EXPECT_TRUE(Pasted.IsEmpty());
	App.SetClipboardReadable(true);
	FPlatformApplicationMisc::ClipboardPaste(Pasted);
	EXPECT_EQ(Pasted, FString(TEXT("kept")));
}

TEST(X11Application, TheClipboardIsSharedWithOtherClients)
{
	KestoTest::FScopedXvfb Server;
	ASSERT_TRUE(Server.IsRunning());
	TUniquePtr<FGenericApplication> App = FPlatformApplication::MakeX11(FString(Server.GetDisplay().c_str()));
	ASSERT_TRUE(App.IsValid());
	const std::string Xclip = "xclip -display " + Server.GetDisplay() + " -selection clipboard";

	// Ours, read by xclip while we answer its request.
	const FString Ours = FString(u8"from KESTO: Größe 5 €");
	ASSERT_EQ(App->SetClipboardText(Ours), 0);
	std::string Read;
	// xclip blocks until the clipboard's owner answers, and the owner is this process, which
	// answers while pumping. Reading on the main thread would leave both waiting for each other.
	std::thread Reader([&] {
		if (FILE* Pipe = popen((Xclip + " -o").c_str(), "r"))
		{
			char Buffer[256];
			size_t Got = 0;
			while ((Got = fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0) Read.append(Buffer, Got);
			pclose(Pipe);
		}
	});
	std::atomic<bool> bDone{false};
	// Turns the end of the blocking read into a flag the pumping loop can poll.
	std::thread Watch([&] { Reader.join(); bDone = true; });
	for (int32 I = 0; I < 1000 && !bDone; ++I)
	{
		App->WaitForEvents(0.01);
		App->PumpMessages();
	}
	// Read is filled by the reader thread without a lock, so it may be looked at only after this
	// join, which implies the reader has ended.
	Watch.join();
	EXPECT_EQ(Read, Ours.ToUTF8());
	FString Pasted;
	EXPECT_TRUE(App->GetClipboardText(Pasted));
	EXPECT_EQ(Pasted, Ours);

	// xclip's, read by us; xclip then owns the clipboard and answers one request.
	const std::string Theirs = "from xclip: naïve ☕";
	// printf '%s' adds no trailing newline, which would otherwise become part of the clipboard's
	// text.
	ASSERT_EQ(std::system(("printf '%s' '" + Theirs + "' | " + Xclip + " -i -loops 1").c_str()), 0);
	Display* D = XOpenDisplay(Server.GetDisplay().c_str());
	ASSERT_NE(D, nullptr);
	const Atom Clipboard = XInternAtom(D, "CLIPBOARD", False);
	const ::Window OurOwner = XGetSelectionOwner(D, Clipboard);
	for (int32 I = 0; I < 500 && XGetSelectionOwner(D, Clipboard) == OurOwner; ++I)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	XCloseDisplay(D);
	// Lets the backend handle what the server sent when xclip took the selection over, before the
	// text is requested from the new owner.
	App->PumpMessages();
	EXPECT_TRUE(App->GetClipboardText(Pasted));
	EXPECT_EQ(Pasted.ToUTF8(), Theirs);
}
