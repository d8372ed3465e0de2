/*
 * Keeps window state in plain fields and supplies an application that needs no display, along with
 * the process-wide choice of backend. The base window only records geometry and flags; the
 * offscreen window adds a log of the calls made on it and queues its moves with the application.
 * Those moves reach the message handler when PumpMessages runs, much as a real window system
 * reports them later. Display metrics, monitor enumeration and clipboard results can be set to
 * chosen values. The current backend sits behind a mutex and is created on first use.
 */
#include "GenericPlatform/GenericApplication.h"

#include "Misc/AssertionMacros.h"

#include <mutex>

FGenericWindow::FGenericWindow(const FGenericWindowDefinition& InDefinition)
	: Definition(InDefinition)
	, X(InDefinition.XDesiredPositionOnScreen)
	, Y(InDefinition.YDesiredPositionOnScreen)
	, Width(FMath::Max(1, InDefinition.WidthDesiredOnScreen))
	, Height(FMath::Max(1, InDefinition.HeightDesiredOnScreen))
{
}

void FGenericWindow::ReshapeWindow(int32 InX, int32 InY, int32 InWidth, int32 InHeight)
{
	SetGeometryFromSystem(InX, InY, InWidth, InHeight);
}

void FGenericWindow::MoveWindowTo(int32 InX, int32 InY)
{
	X = InX;
	Y = InY;
}

void FGenericWindow::Show() { bVisible = true; }
void FGenericWindow::Hide() { bVisible = false; }
void FGenericWindow::BringToFront(bool) {}
void FGenericWindow::HACK_ForceToFront() {}

void FGenericWindow::Maximize()
{
	bMaximized = true;
	bMinimized = false;
}

// A maximised window stays marked as maximised while minimised; Restore clears both flags at once.
void FGenericWindow::Minimize()
{
	bMinimized = true;
}

void FGenericWindow::Restore()
{
	bMaximized = false;
	bMinimized = false;
}
void FGenericWindow::SetTitle(const FString& Title) { Definition.Title = Title; }

void FGenericWindow::Destroy()
{
	bVisible = false;
	bDestroyed = true;
}

// The pixels are not read here; only the number of calls is kept.
void FGenericWindow::Present(const FColor*, int32, int32) { ++PresentCount; }

void FGenericWindow::SetGeometryFromSystem(int32 InX, int32 InY, int32 InWidth, int32 InHeight)
{
	X = InX;
	Y = InY;
	Width = FMath::Max(1, InWidth);
	Height = FMath::Max(1, InHeight);
}

// Edges are half open, so with monitors at 0-1920 and 1920-3840 the point X = 1920 belongs to the
// second. A point outside them all takes the primary monitor's DPI. 144 DPI gives 1.5, and a DPI
// of zero or less gives 1.0.
float FDisplayMetrics::GetDPIScaleAt(int32 X, int32 Y) const
{
	const FMonitorInfo* Found = nullptr;
	for (const FMonitorInfo& Monitor : MonitorInfo)
	{
		const FPlatformRect& R = Monitor.DisplayRect;
		if (X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom)
		{
			Found = &Monitor;
			break;
		}
		// The primary is only remembered as a fallback; the search goes on, and a later monitor
		// that contains the point replaces it.
		if (Monitor.bIsPrimary && Found == nullptr)
		{
			Found = &Monitor;
		}
	}
	return Found != nullptr && Found->DPI > 0 ? static_cast<float>(Found->DPI) / 96.0f : 1.0f;
}

FOffscreenApplication::FOffscreenApplication()
{
	FMonitorInfo Monitor;
	Monitor.Name = TEXT("Offscreen");
	Monitor.ID = TEXT("0");
	Monitor.NativeWidth = 1920;
	Monitor.NativeHeight = 1080;
	Monitor.DisplayRect = FPlatformRect(0, 0, 1920, 1080);
	Monitor.WorkArea = Monitor.DisplayRect;
	Monitor.bIsPrimary = true;
	Metrics.PrimaryDisplayWidth = 1920;
	Metrics.PrimaryDisplayHeight = 1080;
	Metrics.PrimaryDisplayWorkAreaRect = Monitor.WorkArea;
	Metrics.VirtualDisplayRect = Monitor.DisplayRect;
	Metrics.MonitorInfo.Add(Monitor);
}

TSharedRef<FGenericWindow> FOffscreenApplication::MakeWindow(const FGenericWindowDefinition& Definition)
{
	return MakeShared<FOffscreenWindow>(*this, Definition);
}

// Rebuilds the enumeration from the new monitors, so that both agree. To make them differ, call
// SetMonitorEnumeration afterwards, since this call overwrites what it set.
void FOffscreenApplication::SetDisplayMetrics(const FDisplayMetrics& InMetrics)
{
	Metrics = InMetrics;
	Enumeration.Reset();
	for (const FMonitorInfo& Monitor : Metrics.MonitorInfo)
	{
		Enumeration.Add(Monitor.DisplayRect);
	}
	bEnumerationSucceeds = true;
}

bool FOffscreenApplication::EnumerateMonitors(TArray<FPlatformRect>& OutMonitors) const
{
	OutMonitors = Enumeration;
	return bEnumerationSucceeds;
}

void FOffscreenApplication::SetMonitorEnumeration(const TArray<FPlatformRect>& InMonitors, bool bInSucceeds)
{
	Enumeration = InMonitors;
	bEnumerationSucceeds = bInSucceeds;
}

int32 FOffscreenApplication::SetClipboardText(const FString& Text)
{
	// A nonzero ClipboardFailure is handed back as the error code, and the earlier clipboard
	// content stays.
	if (ClipboardFailure != 0)
	{
		return ClipboardFailure;
	}
	Clipboard = Text;
	return 0;
}

bool FOffscreenApplication::GetClipboardText(FString& OutText)
{
	// A clipboard never written differs from one holding empty text: the first fails and leaves
	// OutText alone, the second succeeds.
	if (!bClipboardReadable || !Clipboard.IsSet())
	{
		return false;
	}
	OutText = Clipboard.GetValue();
	return true;
}

void FOffscreenApplication::QueueMove(const TSharedRef<FGenericWindow>& Window)
{
	PendingMoves.Add(Window);
}

void FOffscreenApplication::PumpMessages()
{
	// The queue is taken out before any handler runs, so a handler that moves a window queues a
	// report for the next pump instead of changing the array being walked.
	TArray<TWeakPtr<FGenericWindow>> Moves = MoveTemp(PendingMoves);
	PendingMoves.Reset();
	for (const TWeakPtr<FGenericWindow>& Weak : Moves)
	{
		TSharedPtr<FGenericWindow> Window = Weak.Pin();
		if (Window.IsValid() && !Window->IsDestroyed() && MessageHandler != nullptr)
		{
			// The position is read at delivery. Moves to 10,10 and then 20,20 before one pump give
			// two reports, both of 20,20.
			MessageHandler->OnMovedWindow(Window, Window->GetPosition().X, Window->GetPosition().Y);
		}
	}
}

FOffscreenWindow::FOffscreenWindow(FOffscreenApplication& InApp, const FGenericWindowDefinition& InDefinition)
	: FGenericWindow(InDefinition), App(InApp)
{
}

void FOffscreenWindow::ReshapeWindow(int32 InX, int32 InY, int32 InWidth, int32 InHeight)
{
	const FIntPoint Before = GetPosition();
	FGenericWindow::ReshapeWindow(InX, InY, InWidth, InHeight);
	CallLog.Add(FString::Printf(TEXT("ReshapeWindow %d %d %d %d"), InX, InY, InWidth, InHeight));
	// A pure resize queues no move, whereas MoveWindowTo queues one even when the position stays
	// the same.
	if (Before != GetPosition())
	{
		App.QueueMove(AsShared());
	}
}

void FOffscreenWindow::MoveWindowTo(int32 InX, int32 InY)
{
	FGenericWindow::MoveWindowTo(InX, InY);
	CallLog.Add(FString::Printf(TEXT("MoveWindowTo %d %d"), InX, InY));
	App.QueueMove(AsShared());
}

void FOffscreenWindow::BringToFront(bool bForce)
{
	CallLog.Add(bForce ? TEXT("BringToFront force") : TEXT("BringToFront"));
}

void FOffscreenWindow::HACK_ForceToFront()
{
	CallLog.Add(TEXT("HACK_ForceToFront"));
}

void FOffscreenWindow::Maximize()
{
	FGenericWindow::Maximize();
	CallLog.Add(TEXT("Maximize"));
}

void FOffscreenWindow::Minimize()
{
	FGenericWindow::Minimize();
	CallLog.Add(TEXT("Minimize"));
}

void FOffscreenWindow::Restore()
{
	FGenericWindow::Restore();
	CallLog.Add(TEXT("Restore"));
}

void FOffscreenWindow::SetWindowMode(EWindowMode::Type InMode)
{
	FGenericWindow::SetWindowMode(InMode);
	CallLog.Add(FString::Printf(TEXT("SetWindowMode %d"), int32(InMode)));
}

namespace
{
	std::mutex BackendMutex;
	TUniquePtr<FGenericApplication>& Backend()
	{
		static TUniquePtr<FGenericApplication> Instance;
		return Instance;
	}
}

// The lock covers the lookup and creation, not later use of the reference. UseBackend and Reset
// destroy the object behind it, so fetch it again after either.
FGenericApplication& FPlatformApplication::Get()
{
	std::lock_guard<std::mutex> Lock(BackendMutex);
	if (!Backend().IsValid())
	{
		Backend().Reset(new FOffscreenApplication());
	}
	return *Backend();
}

bool FPlatformApplication::UseBackend(EPlatformBackend Which, const FString& DisplayName)
{
	std::lock_guard<std::mutex> Lock(BackendMutex);
	if (Which == EPlatformBackend::X11)
	{
		// The new backend is built before the old one is replaced, so a display that cannot be
		// opened leaves the current backend in place.
		TUniquePtr<FGenericApplication> X11 = MakeX11(DisplayName);
		if (!X11.IsValid())
		{
			return false;
		}
		Backend() = MoveTemp(X11);
		return true;
	}
	Backend().Reset(new FOffscreenApplication());
	return true;
}

void FPlatformApplication::Reset()
{
	std::lock_guard<std::mutex> Lock(BackendMutex);
	Backend().Reset();
}
