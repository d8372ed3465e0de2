// The monitor and game-window functions of GenericPlatformFunctions.

#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "GameWindow.h"
#include "GenericPlatform/GenericApplication.h"
#include "GenericPlatformFunctions.h"

namespace
{
	// Copies edges, not sizes: a monitor with Left 1920 and Right 3840 is 1920 wide.
	FZRMonitorInfo ToMonitorInfo(const FPlatformRect& Rect)
	{
		FZRMonitorInfo Info;
		Info.Left = Rect.Left;
		Info.Top = Rect.Top;
		Info.Right = Rect.Right;
		Info.Bottom = Rect.Bottom;
		return Info;
	}

	// The display metrics' monitor at the index, rebuilt on each call; none out of range.
	TOptional<FMonitorInfo> MetricsMonitor(int32 MonitorID)
	{
		FDisplayMetrics Metrics;
		FPlatformApplication::Get().GetDisplayMetrics(Metrics);
		if (!Metrics.MonitorInfo.IsValidIndex(MonitorID))
		{
			return {};
		}
		// Returned as a copy, since Metrics ends with this call.
		return Metrics.MonitorInfo[MonitorID];
	}

	// The standalone game engine's game window while it exists.
	TSharedPtr<SWindow> GetGameWindow()
	{
		// The cast fails for a null engine and for engines of another kind, such as the editor's.
		// Exists is asked before Get, so the window is fetched only once it is there.
		if (Cast<UGameEngine>(GEngine) == nullptr || !FGameWindow::Exists())
		{
			return nullptr;
		}
		return FGameWindow::Get().GetWindow();
	}

	TSharedPtr<FGenericWindow> GetNativeGameWindow()
	{
		const TSharedPtr<SWindow> Window = GetGameWindow();
		// A window can lack its native counterpart, so callers must test this result too.
		return Window.IsValid() ? Window->GetNativeWindow() : nullptr;
	}
}

int32 UGenericPlatformFunctions::GetMonitorCount()
{
	TArray<FPlatformRect> Monitors;
	// A failed enumeration gives -1, which callers can tell from a count of 0.
	return FPlatformApplication::Get().EnumerateMonitors(Monitors) ? Monitors.Num() : -1;
}

FZRMonitorInfo UGenericPlatformFunctions::GetDisplayRect(int32 MonitorID)
{
	FWindowsMonitorSetup Setup;
	TArray<FPlatformRect> Monitors;
	FPlatformApplication::Get().EnumerateMonitors(Monitors);
	for (const FPlatformRect& Rect : Monitors)
	{
		// Monitors past the table's end have no entry; nothing is written outside it.
		if (Setup.tempCount < Setup.infos.Num())
		{
			Setup.infos[Setup.tempCount] = ToMonitorInfo(Rect);
		}
		// Advances for monitors that didn't fit too, so it goes on counting past the table's end.
		++Setup.tempCount;
	}
	// The index is checked against the table's size, not the number of monitors found. A slot no
	// monitor filled comes back as it was constructed.
	return Setup.infos.IsValidIndex(MonitorID) ? Setup.infos[MonitorID] : FZRMonitorInfo();
}

FString UGenericPlatformFunctions::GetMonitorID(int32 MonitorID)
{
	// This index refers to the display metrics' list, whereas GetDisplayRect numbers monitors in
	// the order EnumerateMonitors gives them.
	const TOptional<FMonitorInfo> Monitor = MetricsMonitor(MonitorID);
	return Monitor.IsSet() ? Monitor->ID : FString();
}

FString UGenericPlatformFunctions::GetMonitorName(int32 MonitorID)
{
	const TOptional<FMonitorInfo> Monitor = MetricsMonitor(MonitorID);
	return Monitor.IsSet() ? Monitor->Name : FString();
}

bool UGenericPlatformFunctions::GetMonitorIsPrimary(int32 MonitorID)
{
	const TOptional<FMonitorInfo> Monitor = MetricsMonitor(MonitorID);
	// False means either a secondary monitor or an index out of range.
	return Monitor.IsSet() && Monitor->bIsPrimary;
}

int32 UGenericPlatformFunctions::GetMonitorNativeWidth(int32 MonitorID)
{
	const TOptional<FMonitorInfo> Monitor = MetricsMonitor(MonitorID);
	// Zero marks an unknown monitor, so check it before dividing by the width.
	return Monitor.IsSet() ? Monitor->NativeWidth : 0;
}

int32 UGenericPlatformFunctions::GetMonitorNativeHeight(int32 MonitorID)
{
	const TOptional<FMonitorInfo> Monitor = MetricsMonitor(MonitorID);
	return Monitor.IsSet() ? Monitor->NativeHeight : 0;
}

FZRMonitorInfo UGenericPlatformFunctions::GetWorkArea(int32 MonitorID)
{
	const TOptional<FMonitorInfo> Monitor = MetricsMonitor(MonitorID);
	return Monitor.IsSet() ? ToMonitorInfo(Monitor->WorkArea) : FZRMonitorInfo();
}

FZRMonitorInfo UGenericPlatformFunctions::GetBorderMargin()
{
	FZRMonitorInfo Margin;
	if (const TSharedPtr<SWindow> Window = GetGameWindow())
	{
		// False leaves the title bar out of the border; GetTitleBarSize reports that height. The
		// casts below drop fractions, so 7.9 becomes 7.
		const FMargin Border = Window->GetWindowBorderSize(false);
		Margin.Left = static_cast<int32>(Border.Left);
		Margin.Top = static_cast<int32>(Border.Top);
		Margin.Right = static_cast<int32>(Border.Right);
		Margin.Bottom = static_cast<int32>(Border.Bottom);
	}
	return Margin;
}

float UGenericPlatformFunctions::GetTitleBarSize()
{
	const TSharedPtr<SWindow> Window = GetGameWindow();
	return Window.IsValid() ? Window->GetTitleBarSize() : 0.0f;
}

FVector2D UGenericPlatformFunctions::GetViewportSize()
{
	const TSharedPtr<SWindow> Window = GetGameWindow();
	if (!Window.IsValid())
	{
		return FVector2D::ZeroVector;
	}
	const FVector2D Viewport = Window->GetViewportSize();
	// The viewport's width decides for both axes, so the result never mixes two sources. A
	// viewport of 0 by 0 in a 1280 by 720 window gives 1280 by 720.
	return FVector2D(float(Viewport.X != 0.0 ? Viewport.X : Window->GetSizeInScreen().X),
		float(Viewport.X != 0.0 ? Viewport.Y : Window->GetSizeInScreen().Y));
}

FVector2D UGenericPlatformFunctions::GetWindowPosition()
{
	const TSharedPtr<SWindow> Window = GetGameWindow();
	// Zero is also a real position, so this result alone doesn't show that the window is missing.
	return Window.IsValid() ? Window->GetPositionInScreen() : FVector2D::ZeroVector;
}

void UGenericPlatformFunctions::SetPosition(int32 X, int32 Y)
{
	if (const TSharedPtr<SWindow> Window = GetGameWindow())
	{
		// The window is moved before it is raised, so it comes forward at its new place.
		Window->MoveWindowTo(FVector2D(X, Y));
		Window->HACK_ForceToFront();
		Window->BringToFront(true);
	}
}

void UGenericPlatformFunctions::SetResolution(const int32 ResX, const int32 ResY)
{
	// Each link can be null, for instance when no game viewport exists, and the request is then
	// dropped.
	if (GEngine != nullptr && GEngine->GameViewport != nullptr && GEngine->GameViewport->ViewportFrame != nullptr)
	{
		// Negative sizes are raised to 0 before the cast, as -1 would turn into 4294967295. The
		// mode is fixed, so a resize also asks for windowed display.
		GEngine->GameViewport->ViewportFrame->ResizeFrame(uint32(FMath::Max(ResX, 0)), uint32(FMath::Max(ResY, 0)), EWindowMode::Windowed);
	}
}

void UGenericPlatformFunctions::Maximize()
{
	// Maximising goes to the native window directly, and without one the call does nothing.
	if (const TSharedPtr<FGenericWindow> Native = GetNativeGameWindow())
	{
		Native->Maximize();
	}
}

void UGenericPlatformFunctions::Minimize()
{
	if (const TSharedPtr<FGenericWindow> Native = GetNativeGameWindow())
	{
		Native->Minimize();
	}
}

bool UGenericPlatformFunctions::IsWindowMaximized()
{
	const TSharedPtr<FGenericWindow> Native = GetNativeGameWindow();
	// A missing window counts as not maximised.
	return Native.IsValid() && Native->IsMaximized();
}

bool UGenericPlatformFunctions::IsFullscreen()
{
	const TSharedPtr<FGenericWindow> Native = GetNativeGameWindow();
	return Native.IsValid() && Native->GetWindowMode() != EWindowMode::Fullscreen;
}
