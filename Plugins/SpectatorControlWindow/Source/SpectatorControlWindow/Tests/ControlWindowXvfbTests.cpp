/*
 * Runs the widget on the X11 platform against a virtual X server and checks the window from a
 * second client connection, so most answers come from the server and not from the program's own
 * records. It goes through placement, window-manager hints and pixels, then sends a close request
 * and follows it until both the widget and the server have dropped the window.
 */
#include "ControlWindow.h"
#include "Engine/World.h"
#include "Framework/Application/SlateApplication.h"
#include "Styling/AppStyle.h"
#include "UObject/Reflection.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBoxPanel.h"
#include "XvfbTestSupport.h"

#include <gtest/gtest.h>

// Xlib's macros after every C++ header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Content for the window: a red band over a blue one.
class UTwoBands : public UWidget
{
	KESTO_DECLARE_CLASS(UTwoBands, UWidget)
protected:
	TSharedRef<SWidget> RebuildWidget() override
	{
		// Equal fill weights split the 400-pixel height in two: red covers rows 0 to 199, blue 200
		// to 399.
		return SNew(SVerticalBox)
			+ SVerticalBox::Slot().FillHeight(1.0f)[SNew(SBorder).BorderImage(FAppStyle::GetBrush("WhiteBrush")).BorderBackgroundColor(FLinearColor::Red)]
			+ SVerticalBox::Slot().FillHeight(1.0f)[SNew(SBorder).BorderImage(FAppStyle::GetBrush("WhiteBrush")).BorderBackgroundColor(FLinearColor::Blue)];
	}
};

KESTO_IMPLEMENT_CLASS(UTwoBands, "/Script/SpectatorControlWindowTests", CLASS_None) {}

namespace
{
	// Returns an empty vector when the property is absent, of another type or not in 32-bit items.
	// Xlib hands such items over as C longs, even where long has 64 bits, hence the cast.
	std::vector<long> ReadLongs(Display* D, Window W, const char* Name, Atom Type)
	{
		Atom ActualType = 0;
		int Format = 0;
		unsigned long Count = 0, After = 0;
		unsigned char* Data = nullptr;
		std::vector<long> Out;
		if (XGetWindowProperty(D, W, XInternAtom(D, Name, False), 0, 16, False, Type, &ActualType, &Format, &Count, &After, &Data) == Success
			&& Data != nullptr && Format == 32)
		{
			const long* Values = reinterpret_cast<const long*>(Data);
			Out.assign(Values, Values + Count);
		}
		if (Data != nullptr) XFree(Data);
		return Out;
	}
}

TEST(ControlWindowUnderXvfb, PropertiesPlacementPixelsAndTheCloseRequest)
{
	KestoTest::FScopedXvfb Server;
	ASSERT_TRUE(Server.IsRunning());
	ProcessNewlyLoadedUObjects();
	// The backend is chosen before the Slate application is created, so that its windows come from
	// X11.
	ASSERT_TRUE(FPlatformApplication::UseBackend(EPlatformBackend::X11, FString(Server.GetDisplay().c_str())));
	FSlateApplication::Create();
	FSlateApplication& App = FSlateApplication::Get();
	UWorld* World = UWorld::CreateWorld();
	UControlWindow* Widget = CreateWidget<UControlWindow>(World, UControlWindow::StaticClass());
	Widget->SetRootWidget(NewObject<UTwoBands>(Widget));
	Widget->ControlWindowPosition = FVector2D(40, 30);
	ASSERT_TRUE(Widget->CreateControlWindow());
	for (int32 I = 0; I < 3; ++I) App.Tick();

	Display* D = XOpenDisplay(Server.GetDisplay().c_str());
	ASSERT_NE(D, nullptr);
	XSync(D, False);
	Window Root, Parent, *Children = nullptr;
	unsigned int Count = 0;
	XQueryTree(D, DefaultRootWindow(D), &Root, &Parent, &Children, &Count);
	// Nothing has reparented the window, so it sits directly under the root, and one child means
	// one window.
	ASSERT_EQ(Count, 1u);
	const Window Ours = Children[0];
	XFree(Children);

	XWindowAttributes Attributes;
	XGetWindowAttributes(D, Ours, &Attributes);
	EXPECT_EQ(Attributes.x, 40);
	EXPECT_EQ(Attributes.y, 30);
	EXPECT_EQ(Attributes.width, 300);
	EXPECT_EQ(Attributes.height, 400);
	EXPECT_EQ(Attributes.map_state, IsViewable);
	char* Name = nullptr;
	ASSERT_TRUE(XFetchName(D, Ours, &Name));
	EXPECT_STREQ(Name, "Control Window");
	XFree(Name);

	// Fixed size: minimum = maximum.
	XSizeHints Hints{};
	long Supplied = 0;
	ASSERT_TRUE(XGetWMNormalHints(D, Ours, &Hints, &Supplied));
	EXPECT_TRUE((Hints.flags & PMinSize) && (Hints.flags & PMaxSize));
	EXPECT_EQ(Hints.min_width, 300);
	EXPECT_EQ(Hints.max_width, 300);
	EXPECT_EQ(Hints.min_height, 400);
	EXPECT_EQ(Hints.max_height, 400);
	// No decorations; moving and minimising, but no close, maximise or resize.
	const std::vector<long> Motif = ReadLongs(D, Ours, "_MOTIF_WM_HINTS", XInternAtom(D, "_MOTIF_WM_HINTS", False));
	ASSERT_EQ(Motif.size(), 5u);
	// Bit 0 marks the functions field as valid, bit 1 the decorations field: 1 + 2 = 3.
	EXPECT_EQ(Motif[0] & 3, 3);
	EXPECT_EQ(Motif[2], 0);
	// Move is bit 2 and minimise bit 3: 4 + 8 = 12. Resize, maximise and close have bits of their
	// own, which must be clear.
	EXPECT_EQ(Motif[1], (1 << 2) | (1 << 3));
	const std::vector<long> State = ReadLongs(D, Ours, "_NET_WM_STATE", XA_ATOM);
	ASSERT_EQ(State.size(), 1u);
	EXPECT_EQ(Atom(State[0]), XInternAtom(D, "_NET_WM_STATE_ABOVE", False));
	const std::vector<long> Opacity = ReadLongs(D, Ours, "_NET_WM_WINDOW_OPACITY", XA_CARDINAL);
	ASSERT_EQ(Opacity.size(), 1u);
	// All ones mean fully opaque. The mask drops the upper half of a 64-bit long, which may be
	// filled by sign extension.
	EXPECT_EQ(static_cast<unsigned long>(Opacity[0]) & 0xFFFFFFFFul, 0xFFFFFFFFul);

	// What the server shows is the offscreen image.
	const FSlateImage& Image = Widget->GetWindow()->GetRenderedImage();
	ASSERT_EQ(Image.Width, 300);
	XImage* Grabbed = XGetImage(D, Ours, 0, 0, Image.Width, Image.Height, AllPlanes, ZPixmap);
	ASSERT_NE(Grabbed, nullptr);
	// Two points in the red half and three in the blue, with (5, 210) just below the border at row
	// 200.
	for (const FIntPoint P : {FIntPoint(10, 10), FIntPoint(150, 100), FIntPoint(150, 300), FIntPoint(290, 390), FIntPoint(5, 210)})
	{
		// The top byte is masked off, so just red, green and blue are compared.
		EXPECT_EQ(XGetPixel(Grabbed, P.X, P.Y) & 0xFFFFFF, Image.GetPixel(P.X, P.Y).ToPackedARGB() & 0xFFFFFF) << P.X << "," << P.Y;
	}
	// Fixed colours are checked as well, since two blank images would also agree with one another.
	EXPECT_EQ(Image.GetPixel(150, 100), FColor(255, 0, 0));
	EXPECT_EQ(Image.GetPixel(150, 300), FColor(0, 0, 255));
	XDestroyImage(Grabbed);

	// The window manager's close request (WM_DELETE_WINDOW) runs the closed path.
	XEvent Close{};
	Close.xclient.type = ClientMessage;
	Close.xclient.window = Ours;
	Close.xclient.message_type = XInternAtom(D, "WM_PROTOCOLS", False);
	Close.xclient.format = 32;
	Close.xclient.data.l[0] = long(XInternAtom(D, "WM_DELETE_WINDOW", False));
	Close.xclient.data.l[1] = CurrentTime;
	// With an empty event mask the server sends the event to the client that created the window,
	// here the program under test.
	XSendEvent(D, Ours, False, NoEventMask, &Close);
	XSync(D, False);
	// At most 500 waits of 0.01 seconds, about five seconds, for the event to arrive over the
	// program's own connection.
	for (int32 I = 0; I < 500 && Widget->bControlWindowCreated; ++I)
	{
		App.GetPlatformApplication().WaitForEvents(0.01);
		App.Tick();
	}
	EXPECT_FALSE(Widget->bControlWindowCreated);
	EXPECT_FALSE(Widget->GetWindow().IsValid());
	// The server handles each client's requests in its own order: our connection can ask before
	// it has handled the destroy the program sent, so look again until it has (bounded).
	for (int32 I = 0; I < 500; ++I)
	{
		App.GetPlatformApplication().WaitForEvents(0.01);
		App.Tick();
		XSync(D, False);
		XQueryTree(D, DefaultRootWindow(D), &Root, &Parent, &Children, &Count);
		if (Children != nullptr) XFree(Children);
		Children = nullptr;
		if (Count == 0) break;
	}
	EXPECT_EQ(Count, 0u);
	XCloseDisplay(D);

	World->DestroyWorld();
	FSlateApplication::Shutdown();
	// Back to offscreen while Server is still in scope; its destructor runs after this.
	FPlatformApplication::UseBackend(EPlatformBackend::Offscreen);
}
