/*
 * Drives the widget and the actor through Slate's offscreen platform and reads the results back
 * from the native windows. The fixture gives each test its own application, game viewport and
 * world, so window counts start at zero. Input and system events are sent through the application,
 * so they take the same route to the widget as events from a platform.
 */
#include "ControlWindow.h"
#include "Engine/World.h"
#include "Framework/Application/SlateApplication.h"
#include "GameFramework/PlayerController.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"
#include "Widgets/Layout/SBox.h"

#include <gtest/gtest.h>

// Stands in for content: counts the window's events.
class UControlWindowListener : public UObject
{
	KESTO_DECLARE_CLASS(UControlWindowListener, UObject)
public:
	void Activated() { ++Activations; }
	void Deactivated() { ++Deactivations; }
	int32 Activations = 0;
	int32 Deactivations = 0;
};

// Dynamic delegates call their target by function name, so AddDynamic needs both handlers
// registered here.
KESTO_IMPLEMENT_CLASS(UControlWindowListener, "/Script/SpectatorControlWindowTests", CLASS_None)
{
	B.Function<&UControlWindowListener::Activated>("Activated", FUNC_Native | FUNC_Public, {});
	B.Function<&UControlWindowListener::Deactivated>("Deactivated", FUNC_Native | FUNC_Public, {});
}

namespace
{
	// Asks a fresh offscreen application, so the answer does not depend on metrics that a test has
	// set on the running one.
	FDisplayMetrics DefaultMetrics()
	{
		FDisplayMetrics Metrics;
		FOffscreenApplication().GetDisplayMetrics(Metrics);
		return Metrics;
	}

	struct FControlWindowFixture : ::testing::Test
	{
		TSharedPtr<SBox> Viewport;
		UWorld* World = nullptr;

		void SetUp() override
		{
			// Registers the declared classes before StaticClass or NewObject needs them.
			ProcessNewlyLoadedUObjects();
			FSlateApplication::Create();
			Viewport = SNew(SBox);
			// A plain box plays the game viewport, the target to which SendToBack moves focus.
			FSlateApplication::Get().SetGameViewportWidget(Viewport);
			World = UWorld::CreateWorld();
		}
		void TearDown() override
		{
			// The world goes first, so that whatever closes a window during its teardown still has
			// a Slate application to do it in.
			World->DestroyWorld();
			FSlateApplication::Shutdown();
			// The resize test leaves 144 DPI behind, which would scale the pixel positions that
			// other tests compare.
			static_cast<FOffscreenApplication&>(FPlatformApplication::Get()).SetDisplayMetrics(DefaultMetrics());
		}
		UControlWindow* MakeWidget() { return CreateWidget<UControlWindow>(World, UControlWindow::StaticClass()); }
		static int32 WindowCount() { return FSlateApplication::Get().GetWindows().Num(); }
	};
}

// Compares the default settings with the native definition, then checks the events and the moment
// a title takes effect.
TEST_F(FControlWindowFixture, ADefaultWidgetOpensAFixedBorderlessTopmostWindowThatItsFirstShowDoesNotActivate)
{
	UControlWindow* Widget = MakeWidget();
	UControlWindowListener* Listener = NewObject<UControlWindowListener>();
	Widget->OnControlWindowActivated.AddDynamic(Listener, &UControlWindowListener::Activated);
	Widget->OnControlWindowDeActivated.AddDynamic(Listener, &UControlWindowListener::Deactivated);
	EXPECT_EQ(Widget->GetVisibility(), ESlateVisibility::Visible);
	EXPECT_FALSE(Widget->bControlWindowCreated);
	ASSERT_TRUE(Widget->CreateControlWindow());
	EXPECT_TRUE(Widget->bControlWindowCreated);
	EXPECT_TRUE(Widget->IsStandAloneGame());
	TSharedPtr<SWindow> Window = Widget->GetWindow();
	ASSERT_TRUE(Window.IsValid());
	const FGenericWindowDefinition& Native = Window->GetNativeWindow()->GetDefinition();
	EXPECT_EQ(Window->GetTitle().ToString(), FString(TEXT("Control Window")));
	EXPECT_EQ(Native.Title, FString(TEXT("Control Window")));
	EXPECT_EQ(Window->GetNativeWindow()->GetSize(), FIntPoint(300, 400));
	EXPECT_EQ(Window->GetNativeWindow()->GetPosition(), FIntPoint(0, 0));
	EXPECT_TRUE(Native.bIsTopmostWindow);
	EXPECT_FALSE(Native.bHasOSWindowBorder);
	EXPECT_FALSE(Native.bHasCloseButton);
	EXPECT_FALSE(Native.bSupportsMaximize);
	EXPECT_TRUE(Native.bSupportsMinimize);
	EXPECT_TRUE(Native.bFixedSize);
	EXPECT_TRUE(Native.bSupportsPerWindowOpacity);
	EXPECT_EQ(Native.Opacity, 1.0f);
	EXPECT_FALSE(Native.bFocusWhenFirstShown);
	EXPECT_EQ(Window->GetActivationPolicy(), EWindowActivationPolicy::FirstShown);
	EXPECT_EQ(Window->GetAutoCenterRule(), EAutoCenter::None);
	EXPECT_FALSE(Window->IsViewportSizeDrivenByWindow());
	EXPECT_TRUE(Window->IsVisible());
	EXPECT_EQ(Window->GetContent(), Widget->TakeWidget());
	// Showing the window must not count, or the totals below would be one too high.
	EXPECT_EQ(Listener->Activations, 0);
	EXPECT_FALSE(Window->IsActive());
	// Activation afterwards reaches content, once per change.
	FSlateApplication::Get().OnWindowActivationChanged(Window->GetNativeWindow(), true);
	// The window is active already, so this repeat is not a change: three notices give one
	// activation and one deactivation.
	FSlateApplication::Get().OnWindowActivationChanged(Window->GetNativeWindow(), true);
	FSlateApplication::Get().OnWindowActivationChanged(Window->GetNativeWindow(), false);
	EXPECT_EQ(Listener->Activations, 1);
	EXPECT_EQ(Listener->Deactivations, 1);
	// A new title shows only in a window built afterwards.
	Widget->ControlWindowTitle = FText::FromString(TEXT("Spectators"));
	EXPECT_EQ(Widget->GetWindow()->GetTitle().ToString(), FString(TEXT("Control Window")));
	Widget->CreateControlWindow();
	EXPECT_EQ(Widget->GetWindow()->GetTitle().ToString(), FString(TEXT("Spectators")));
	Widget->DestroyControlWindow();
}

// Takes four windows of one widget through the ways of closing: replacement, direct call, system
// request and garbage collection. The test's own shared pointers let it question a window after
// the widget has let go of it.
TEST_F(FControlWindowFixture, LifecycleOneWindowPerWidgetClosedByTheSystemAndWithTheWidget)
{
	UControlWindow* Widget = MakeWidget();
	ASSERT_TRUE(Widget->CreateControlWindow());
	TSharedPtr<SWindow> First = Widget->GetWindow();
	// Again: the first window closes, so the widget is the content of one window.
	ASSERT_TRUE(Widget->CreateControlWindow());
	TSharedPtr<SWindow> Second = Widget->GetWindow();
	EXPECT_NE(First, Second);
	EXPECT_TRUE(First->GetNativeWindow()->IsDestroyed());
	EXPECT_EQ(WindowCount(), 1);
	EXPECT_TRUE(Widget->bControlWindowCreated);

	// Releasing the Slate resources keeps the handle: the window can still be closed.
	Widget->ReleaseSlateResources(true);
	ASSERT_EQ(Widget->GetWindow(), Second);
	Widget->DestroyControlWindow();
	EXPECT_FALSE(Widget->GetWindow().IsValid());
	EXPECT_FALSE(Widget->bControlWindowCreated);
	EXPECT_TRUE(Second->GetNativeWindow()->IsDestroyed());
	EXPECT_EQ(WindowCount(), 0);
	// Nothing to move or raise now.
	Widget->SetWindowPosition(10, 10);
	Widget->BringToFront(true);
	Widget->DestroyControlWindow();
	// Second opened at the default (0, 0); had the call above still reached it, this would read
	// (10, 10).
	EXPECT_EQ(Second->GetNativeWindow()->GetPosition(), FIntPoint(0, 0));

	// The system's close request runs the closed path (its re-entry finds nothing).
	Widget->CreateControlWindow();
	TSharedPtr<SWindow> Third = Widget->GetWindow();
	FSlateApplication::Get().OnWindowClose(Third->GetNativeWindow());
	EXPECT_FALSE(Widget->bControlWindowCreated);
	EXPECT_FALSE(Widget->GetWindow().IsValid());
	EXPECT_TRUE(Third->GetNativeWindow()->IsDestroyed());

	// The window goes with the widget object.
	Widget->CreateControlWindow();
	TSharedPtr<SWindow> Fourth = Widget->GetWindow();
	// Widget must not be used after the collection, so the checks go through Fourth and the window
	// count.
	Widget->MarkAsGarbage();
	CollectGarbage();
	EXPECT_TRUE(Fourth->GetNativeWindow()->IsDestroyed());
	EXPECT_EQ(WindowCount(), 0);
}

// Settings are in units and native positions in pixels; the test moves between the two at scale 1
// and 1.5.
TEST_F(FControlWindowFixture, ResizeReopensWhereTheWindowWasAtEveryDisplayScale)
{
	for (const int32 Dpi : {96, 144})
	{
		FDisplayMetrics Metrics = DefaultMetrics();
		Metrics.MonitorInfo[0].DPI = Dpi;
		static_cast<FOffscreenApplication&>(FPlatformApplication::Get()).SetDisplayMetrics(Metrics);
		const double Scale = Dpi / 96.0;
		UControlWindow* Widget = MakeWidget();
		Widget->ControlWindowPosition = FVector2D(20, 10);
		Widget->CreateControlWindow();
		// At 144 DPI (20, 10) becomes (30, 15), and 300 by 400 becomes 450 by 600.
		EXPECT_EQ(Widget->GetWindow()->GetNativeWindow()->GetPosition(), FIntPoint(int32(20 * Scale), int32(10 * Scale))) << Dpi;
		EXPECT_EQ(Widget->GetWindow()->GetNativeWindow()->GetSize(), FIntPoint(int32(300 * Scale), int32(400 * Scale))) << Dpi;
		Widget->SetWindowPosition(600, 300);
		// The arguments are pixels, so the result is the same at both scales.
		EXPECT_EQ(Widget->GetWindow()->GetNativeWindow()->GetPosition(), FIntPoint(600, 300));
		// The system reports the move with the next frame's events.
		FSlateApplication::Get().Tick();
		// The reported move does not write the setting back.
		EXPECT_EQ(Widget->ControlWindowPosition, FVector2D(20, 10));
		// Repeated rounds show up drift: if pixels were stored unscaled at 1.5, x would go from
		// 600 to 900 and then 1350.
		for (int32 Round = 0; Round < 3; ++Round)
		{
			Widget->ResizeWindow(FVector2D(200, 100));
			EXPECT_EQ(Widget->GetWindow()->GetNativeWindow()->GetPosition(), FIntPoint(600, 300)) << Dpi << " round " << Round;
			EXPECT_EQ(Widget->GetWindow()->GetNativeWindow()->GetSize(), FIntPoint(int32(200 * Scale), int32(100 * Scale)));
		}
		// At 144 DPI 600 / 1.5 = 400 and 300 / 1.5 = 200; the tolerance covers rounding in the
		// division.
		EXPECT_NEAR(Widget->ControlWindowPosition.X, 600 / Scale, 1e-9);
		EXPECT_NEAR(Widget->ControlWindowPosition.Y, 300 / Scale, 1e-9);
		Widget->DestroyControlWindow();
		// Made again, the window opens at the stored place.
		Widget->CreateControlWindow();
		EXPECT_EQ(Widget->GetWindow()->GetNativeWindow()->GetPosition(), FIntPoint(600, 300));
		Widget->DestroyControlWindow();
	}
}

// Content must see the release while the widget still has focus; the game gets focus afterwards,
// and just when the flag is set.
TEST_F(FControlWindowFixture, ReleasesOverTheWidgetRunContentFirstThenHandFocusToTheGame)
{
	// A runtime subclass carries the event handlers, as a Blueprint class derived from
	// UControlWindow would.
	UClass* Class = UClass::CreateRuntimeClass(FName(TEXT("FocusTestWindow")), UControlWindow::StaticClass(), CreatePackage(TEXT("/Game/Tests")));
	TArray<FString> Log;
	FSlateApplication& App = FSlateApplication::Get();
	// Logs where focus is while the handler runs, so a hand-over made too early would read
	// key:game.
	ImplementEvent(Class, FName(TEXT("OnKeyUp")), [&Log, &App](UObject*) {
		Log.Add(App.GetKeyboardFocusedWidget() == App.GetGameViewportWidget() ? TEXT("key:game") : TEXT("key:widget"));
	});
	ImplementEvent(Class, FName(TEXT("OnMouseButtonUp")), [&Log, &App](UObject*) {
		Log.Add(App.GetKeyboardFocusedWidget() == App.GetGameViewportWidget() ? TEXT("mouse:game") : TEXT("mouse:widget"));
	});
	for (const bool bFocusBack : {false, true})
	{
		Log.Reset();
		UControlWindow* Widget = CreateWidget<UControlWindow>(World, Class);
		ASSERT_NE(Widget, nullptr);
		Widget->bSetFocusToPlayerDirectlyAfterInput = bFocusBack;
		Widget->CreateControlWindow();
		App.Tick();
		const TSharedRef<SWidget> Slate = Widget->TakeWidget();
		App.SetKeyboardFocus(Slate);
		EXPECT_TRUE(App.ProcessKeyUpEvent(FKeyEvent(EKeys::Invalid, FModifierKeysState())));
		// With the flag set, the key release has already moved focus to the viewport; without this
		// line the mouse handler would log mouse:game.
		App.SetKeyboardFocus(Slate);
		// The window opens at (0, 0) with 300 by 400 units, so this point lies over the widget.
		const FVector2D Inside(5, 5);
		EXPECT_TRUE(App.ProcessMouseButtonUpEvent(Widget->GetWindow().ToSharedRef(),
			FPointerEvent(0, Inside, Inside, {}, EKeys::LeftMouseButton, 0.0f, FModifierKeysState())));
		EXPECT_EQ(Log, (TArray<FString>{TEXT("key:widget"), TEXT("mouse:widget")}));
		EXPECT_EQ(App.GetKeyboardFocusedWidget() == App.GetGameViewportWidget(), bFocusBack);
		Widget->DestroyControlWindow();
	}
}

// Goes through the class settings in turn: unset, a class that is no UControlWindow, a valid one
// twice, then unset again with a widget in place.
TEST_F(FControlWindowFixture, GenerateWindowTakesOnlyControlWindowClassesAndEndOfPlayCloses)
{
	// An actor gets EndPlay on Destroy if it has begun play, and the last checks rely on that
	// call.
	World->BeginPlay();
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	ASSERT_NE(Controller, nullptr);
	AControlWindowActor* Actor = World->SpawnActor<AControlWindowActor>();
	ASSERT_NE(Actor, nullptr);
	EXPECT_FALSE(Actor->PrimaryActorTick.bCanEverTick);

	Actor->GenerateWindow(FVector2D(1, 1), FVector2D(2, 2));
	EXPECT_EQ(Actor->ControlWindow, nullptr);
	EXPECT_EQ(WindowCount(), 0);
	EXPECT_TRUE(Controller->bShowMouseCursor);

	Actor->ControlWindowWidget = UUserWidget::StaticClass();
	Actor->GenerateWindow(FVector2D(), FVector2D());
	EXPECT_EQ(Actor->ControlWindow, nullptr);
	EXPECT_EQ(WindowCount(), 0);

	Actor->ControlWindowWidget = UControlWindow::StaticClass();
	Actor->GenerateWindow(FVector2D(), FVector2D());
	UControlWindow* First = Actor->ControlWindow;
	ASSERT_NE(First, nullptr);
	// Not the actor: this is why EndPlay has to close the window itself.
	EXPECT_EQ(First->GetOuter(), World);
	EXPECT_TRUE(First->bControlWindowCreated);
	Actor->SetControlWindowPosition(70, 80);
	EXPECT_EQ(First->GetWindow()->GetNativeWindow()->GetPosition(), FIntPoint(70, 80));
	// A second widget: the first one's window closes, one window stays.
	Actor->GenerateWindow(FVector2D(), FVector2D());
	EXPECT_NE(Actor->ControlWindow, First);
	// First is replaced but not collected, so its flag can still be read.
	EXPECT_FALSE(First->bControlWindowCreated);
	EXPECT_EQ(WindowCount(), 1);
	// Unset class: the widget it has opens its window again.
	Actor->ControlWindowWidget = nullptr;
	UControlWindow* Second = Actor->ControlWindow;
	Actor->GenerateWindow(FVector2D(), FVector2D());
	EXPECT_EQ(Actor->ControlWindow, Second);
	EXPECT_EQ(WindowCount(), 1);

	Actor->Destroy();
	EXPECT_FALSE(Second->bControlWindowCreated);
	EXPECT_EQ(WindowCount(), 0);
}
