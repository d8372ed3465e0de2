/*
 * Checks the monitor and window functions of UGenericPlatformFunctions against the offscreen
 * backend, which stands in for the system. The monitor tests put made-up display metrics, and at
 * times a separate enumeration, into the process-wide application and read them back through the
 * functions; their fixture restores the metrics afterwards. The window tests set up an engine,
 * create the game window on demand and compare the native window's call log and state. Clearing
 * that log just before the call under test keeps earlier calls out of the comparison.
 */
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "Framework/Application/SlateApplication.h"
#include "GameWindow.h"
#include "GenericPlatform/GenericApplication.h"
#include "GenericPlatformFunctions.h"
#include "UObject/Reflection.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

using UGPF = UGenericPlatformFunctions;

namespace
{
	// The cast is unchecked and holds only while the offscreen backend is active, which
	// FMonitorTest asserts before its first use.
	FOffscreenApplication& Offscreen() { return static_cast<FOffscreenApplication&>(FPlatformApplication::Get()); }

	// Derives the native size from the rectangle: (-1280, 100, 0, 1124) gives 1280 by 1024. The ID
	// is the name with a prefix, so a function that mixed up the two would be noticed.
	FMonitorInfo Monitor(const TCHAR* Name, FPlatformRect Rect, FPlatformRect WorkArea, bool bPrimary)
	{
		FMonitorInfo Info;
		Info.Name = Name;
		Info.ID = FString(TEXT("id-")) + Name;
		Info.NativeWidth = Rect.Right - Rect.Left;
		Info.NativeHeight = Rect.Bottom - Rect.Top;
		Info.DisplayRect = Rect;
		Info.WorkArea = WorkArea;
		Info.bIsPrimary = bPrimary;
		return Info;
	}

	// Compares field by field because the two sides are different struct types.
	bool SameRect(const FZRMonitorInfo& Info, const FPlatformRect& Rect)
	{
		return Info.Left == Rect.Left && Info.Top == Rect.Top && Info.Right == Rect.Right && Info.Bottom == Rect.Bottom;
	}

	// The answer expected for an index out of range, a failed enumeration or a missing window.
	const FPlatformRect Zero;

	struct FMonitorTest : ::testing::Test
	{
		void SetUp() override
		{
			// A fatal failure here makes gtest skip the test body, so no test runs its casts on
			// another backend.
			ASSERT_EQ(FPlatformApplication::Get().GetBackend(), EPlatformBackend::Offscreen);
			Offscreen().GetDisplayMetrics(Saved);
		}
		void TearDown() override
		{
			Offscreen().SetDisplayMetrics(Saved);
			// The enumeration is set apart from the metrics, so restoring those would not take it
			// back.
			Offscreen().SetMonitorEnumeration({});
		}
		// Replaces the metrics as a whole; fields other than the monitor list get their defaults.
		static void SetMonitors(const TArray<FMonitorInfo>& Monitors)
		{
			FDisplayMetrics Metrics;
			Metrics.MonitorInfo = Monitors;
			Offscreen().SetDisplayMetrics(Metrics);
		}
		FDisplayMetrics Saved;
	};
}

TEST_F(FMonitorTest, MonitorTablesForNoneOneTwoAndSixMonitors)
{
	const FMonitorInfo Primary = Monitor(TEXT("DP-1"), FPlatformRect(0, 0, 1920, 1080), FPlatformRect(0, 0, 1920, 1040), true);
	// Lies left of the primary and so has negative X coordinates; its work area starts 30 lower
	// than the monitor, where the primary's ends 40 higher.
	const FMonitorInfo Left = Monitor(TEXT("HDMI-1"), FPlatformRect(-1280, 100, 0, 1124), FPlatformRect(-1280, 130, 0, 1124), false);
	TArray<FMonitorInfo> Six = {Primary, Left};
	for (int32 Index = 2; Index < 6; ++Index)
	{
		// Places the added monitors side by side to the right of the primary: index 2 starts at
		// 1920 and index 5 at 7680.
		const int32 X = 1920 * (Index - 1);
		Six.Add(Monitor(*FString::Printf(TEXT("DP-%d"), Index), FPlatformRect(X, 0, X + 1920, 1080), FPlatformRect(X, 0, X + 1920, 1080), false));
	}
	const struct
	{
		const char* Case;
		TArray<FMonitorInfo> Monitors;
	} Setups[] = {{"none", {}}, {"one", {Primary}}, {"two, one left of the primary", {Primary, Left}}, {"six", Six}};
	for (const auto& Setup : Setups)
	{
		SCOPED_TRACE(Setup.Case);
		SetMonitors(Setup.Monitors);
		const int32 Count = Setup.Monitors.Num();
		EXPECT_EQ(UGPF::GetMonitorCount(), Count);
		// The table has five entries; a sixth monitor, and any index outside, answers zero.
		for (int32 Index = -1; Index <= 7; ++Index)
		{
			const bool bInTable = Index >= 0 && Index < FMath::Min(Count, 5);
			EXPECT_TRUE(SameRect(UGPF::GetDisplayRect(Index), bInTable ? Setup.Monitors[Index].DisplayRect : Zero)) << Index;
			// Only the display rectangle is bound by the table of five. With six monitors, index 5
			// gives a zero rectangle but still the name DP-5, its ID, size and work area.
			const bool bInMetrics = Index >= 0 && Index < Count;
			EXPECT_EQ(UGPF::GetMonitorName(Index), bInMetrics ? Setup.Monitors[Index].Name : FString()) << Index;
			EXPECT_EQ(UGPF::GetMonitorID(Index), bInMetrics ? Setup.Monitors[Index].ID : FString()) << Index;
			EXPECT_EQ(UGPF::GetMonitorIsPrimary(Index), bInMetrics && Setup.Monitors[Index].bIsPrimary) << Index;
			EXPECT_EQ(UGPF::GetMonitorNativeWidth(Index), bInMetrics ? Setup.Monitors[Index].NativeWidth : 0) << Index;
			EXPECT_EQ(UGPF::GetMonitorNativeHeight(Index), bInMetrics ? Setup.Monitors[Index].NativeHeight : 0) << Index;
			EXPECT_TRUE(SameRect(UGPF::GetWorkArea(Index), bInMetrics ? Setup.Monitors[Index].WorkArea : Zero)) << Index;
		}
	}
	// The work area lies inside its monitor, smaller by the task bar; left of the primary is negative.
	SetMonitors({Primary, Left});
	const FZRMonitorInfo Rect = UGPF::GetDisplayRect(1), Work = UGPF::GetWorkArea(1);
	EXPECT_LT(Rect.Left, 0);
	// The right edge is exactly 0, where the primary begins, so this bound includes equality.
	EXPECT_LE(Rect.Right, 0);
	EXPECT_LT(Work.Left, 0);
	EXPECT_TRUE(Work.Left >= Rect.Left && Work.Top >= Rect.Top && Work.Right <= Rect.Right && Work.Bottom <= Rect.Bottom);
	EXPECT_LT(UGPF::GetWorkArea(0).Bottom, UGPF::GetDisplayRect(0).Bottom);
}

TEST_F(FMonitorTest, TheSystemsEnumerationIsItsOwnOrderAndCanFail)
{
	const FMonitorInfo A = Monitor(TEXT("A"), FPlatformRect(0, 0, 800, 600), FPlatformRect(0, 0, 800, 600), true);
	const FMonitorInfo B = Monitor(TEXT("B"), FPlatformRect(800, 0, 1600, 600), FPlatformRect(800, 0, 1600, 600), false);
	SetMonitors({A, B});
	// The order is the reverse of the metrics, so index 0 now gives B's rectangle but A's name. An
	// index need not mean the same monitor in both groups of functions.
	Offscreen().SetMonitorEnumeration({B.DisplayRect, A.DisplayRect});
	EXPECT_TRUE(SameRect(UGPF::GetDisplayRect(0), B.DisplayRect));
	EXPECT_EQ(UGPF::GetMonitorName(0), FString(TEXT("A")));
	// The second argument makes the enumeration fail. The count is then -1, which callers can tell
	// from the 0 of a system without monitors.
	Offscreen().SetMonitorEnumeration({}, false);
	EXPECT_EQ(UGPF::GetMonitorCount(), -1);
	EXPECT_TRUE(SameRect(UGPF::GetDisplayRect(0), Zero));
	// A machine without a display enumerates none.
	TArray<FPlatformRect> Found = {A.DisplayRect};
	// Found starts with one entry, so the count of zero below proves that the call empties the
	// array. Finding no monitor is still a success, unlike the failure above.
	EXPECT_TRUE(FOffscreenApplication().EnumerateMonitors(Found));
	EXPECT_EQ(Found.Num(), 0);
}

TEST(MonitorSetup, ADefaultSetupHoldsFiveZeroRectangles)
{
	const FWindowsMonitorSetup Setup;
	ASSERT_EQ(Setup.infos.Num(), 5);
	EXPECT_EQ(Setup.tempCount, 0);
	for (const FZRMonitorInfo& Info : Setup.infos)
	{
		EXPECT_TRUE(SameRect(Info, Zero));
	}
	std::vector<std::string> Names;
	for (TFieldIterator<FProperty> It(FZRMonitorInfo::StaticStruct()); It; ++It)
	{
		Names.push_back(It->GetName().ToUTF8());
	}
	// Comparing the whole list in iteration order catches a field that is added, renamed or moved.
	EXPECT_EQ(Names, (std::vector<std::string>{"Bottom", "Left", "Right", "Top"}));
}

namespace
{
	struct FGameWindowTest : ::testing::Test
	{
		void SetUp() override
		{
			// Registers the compiled-in classes, which has to happen before NewObject can use
			// them.
			ProcessNewlyLoadedUObjects();
			GEngine = NewObject<UGameEngine>();
			// Rooting protects the engine from garbage collection until TearDown takes it off the
			// root again.
			GEngine->AddToRoot();
			// Set before any window exists, so that the window is created at this size.
			FGameWindow::SetRequestedSize(FIntPoint(800, 600));
		}
		void TearDown() override
		{
			// The window is a Slate window, so it goes while Slate is still up; the engine is let
			// go last.
			FGameWindow::Destroy();
			FSlateApplication::Shutdown();
			GEngine->RemoveFromRoot();
			GEngine = nullptr;
		}
		// Get creates the window if there is none, so a test of the case without a window must
		// finish those checks before calling this.
		static FOffscreenWindow& Native()
		{
			return static_cast<FOffscreenWindow&>(*FGameWindow::Get().GetWindow()->GetNativeWindow());
		}
		static std::vector<std::string> Calls()
		{
			std::vector<std::string> Out;
			for (const FString& Call : Native().GetCallLog()) Out.push_back(Call.ToUTF8());
			return Out;
		}
	};
}

TEST_F(FGameWindowTest, WithoutAGameWindowEverythingAnswersZeroAndNothingChanges)
{
	UGPF::SetPosition(100, 50);
	UGPF::Maximize();
	UGPF::Minimize();
	UGPF::SetResolution(1280, 720);
	// The calls above must not have created a window as a side effect.
	EXPECT_FALSE(FGameWindow::Exists());
	EXPECT_EQ(UGPF::GetWindowPosition(), FVector2D::ZeroVector);
	EXPECT_EQ(UGPF::GetViewportSize(), FVector2D::ZeroVector);
	EXPECT_TRUE(SameRect(UGPF::GetBorderMargin(), Zero));
	EXPECT_EQ(UGPF::GetTitleBarSize(), 0.0f);
	EXPECT_FALSE(UGPF::IsFullscreen());
	EXPECT_FALSE(UGPF::IsWindowMaximized());

	// A window of an engine that is not the standalone game engine does not count.
	FGameWindow::Get();
	// Kept so that it can be put back: TearDown calls RemoveFromRoot through GEngine.
	UEngine* Engine = GEngine;
	GEngine = nullptr;
	EXPECT_FALSE(UGPF::IsFullscreen());
	UGPF::SetPosition(100, 50);
	// The log was never cleared here, so this also shows that creating the window writes nothing
	// to it.
	EXPECT_TRUE(Native().GetCallLog().IsEmpty());
	GEngine = Engine;
}

TEST_F(FGameWindowTest, SetPositionMovesThenForcesThenBringsToFrontAndTheMoveShowsOnceReported)
{
	FGameWindow::Get();
	Native().ClearCallLog();
	UGPF::SetPosition(100, 50);
	EXPECT_EQ(Calls(), (std::vector<std::string>{"MoveWindowTo 100 50", "HACK_ForceToFront", "BringToFront force"}));
	// Not recorded until the system reports the move (the next frame pumps its messages).
	EXPECT_EQ(UGPF::GetWindowPosition(), FVector2D(0, 0));
	FSlateApplication::Get().Tick();
	EXPECT_EQ(UGPF::GetWindowPosition(), FVector2D(100, 50));
	// Through reflection, as content calls it.
	RaiseEvent(UGPF::StaticClass()->GetDefaultObject(), FName(TEXT("SetPosition")), int32(-300), int32(20));
	FSlateApplication::Get().Tick();
	EXPECT_EQ(RaiseEventWithResult<FVector2D>(UGPF::StaticClass()->GetDefaultObject(), FName(TEXT("GetWindowPosition"))), FVector2D(-300, 20));
}

TEST_F(FGameWindowTest, IsFullscreenIsTrueInWindowedModeAndFalseOnlyInExclusiveFullscreen)
{
	FGameWindow::Get();
	const struct
	{
		EWindowMode::Type Mode;
		bool bIsFullscreen;
	} Modes[] = {{EWindowMode::Windowed, true}, {EWindowMode::WindowedFullscreen, true}, {EWindowMode::Fullscreen, false}};
	for (const auto& Row : Modes)
	{
		Native().SetWindowMode(Row.Mode);
		EXPECT_EQ(UGPF::IsFullscreen(), Row.bIsFullscreen) << int(Row.Mode);
	}
}

TEST_F(FGameWindowTest, MaximisingTheFrameAndTheResolution)
{
	FGameWindow::Get();
	// Starting in exclusive fullscreen makes the later switch to windowed mode a real change.
	Native().SetWindowMode(EWindowMode::Fullscreen);
	Native().ClearCallLog();

	EXPECT_FALSE(UGPF::IsWindowMaximized());
	UGPF::Maximize();
	EXPECT_TRUE(UGPF::IsWindowMaximized());
	UGPF::Minimize();

	// A border of 4 and a title bar of 30 must come back separately: 4 on each side of the margin,
	// 30 as the title bar size.
	Native().SetFrameSizes(4, 30);
	const FZRMonitorInfo Margin = UGPF::GetBorderMargin();
	EXPECT_TRUE(Margin.Left == 4 && Margin.Top == 4 && Margin.Right == 4 && Margin.Bottom == 4);
	EXPECT_EQ(UGPF::GetTitleBarSize(), 30.0f);

	EXPECT_EQ(UGPF::GetViewportSize(), FVector2D(800, 600));
	Native().ClearCallLog();
	UGPF::SetResolution(1280, 720);
	// The mode changes before the reshape; the 2 in the log is the number of
	// EWindowMode::Windowed.
	EXPECT_EQ(Calls(), (std::vector<std::string>{"SetWindowMode 2", "ReshapeWindow 0 0 1280 720"}));
	EXPECT_EQ(Native().GetWindowMode(), EWindowMode::Windowed);
	EXPECT_EQ(UGPF::GetViewportSize(), FVector2D(1280, 720));
	// The engine's viewport has followed without a Slate tick, unlike the position after
	// SetPosition.
	EXPECT_EQ(GEngine->GameViewport->Viewport->GetSizeXY(), FIntPoint(1280, 720));
}
