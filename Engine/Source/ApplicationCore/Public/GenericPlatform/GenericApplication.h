#pragma once

// The platform layer: windows and displays. FPlatformApplication::Get() is the offscreen
// backend unless a program asked for X11 first (KESTO --window).

#include "CoreMinimal.h"
#include "GenericPlatform/GenericApplicationMessageHandler.h"
#include "GenericPlatform/GenericWindow.h"
#include "Templates/SharedPointer.h"

struct FPlatformRect
{
	int32 Left = 0;
	int32 Top = 0;
	int32 Right = 0;
	int32 Bottom = 0;
	FPlatformRect() = default;
	FPlatformRect(int32 L, int32 T, int32 R, int32 B) : Left(L), Top(T), Right(R), Bottom(B) {}
	bool operator==(const FPlatformRect& O) const { return Left == O.Left && Top == O.Top && Right == O.Right && Bottom == O.Bottom; }
};

struct FMonitorInfo
{
	FString Name;
	FString ID;
	int32 NativeWidth = 0;
	int32 NativeHeight = 0;
	FPlatformRect DisplayRect;
	FPlatformRect WorkArea;
	bool bIsPrimary = false;
	int32 DPI = 96;
};

struct FDisplayMetrics
{
	int32 PrimaryDisplayWidth = 0;
	int32 PrimaryDisplayHeight = 0;
	FPlatformRect PrimaryDisplayWorkAreaRect;
	FPlatformRect VirtualDisplayRect;
	TArray<FMonitorInfo> MonitorInfo;

	// The DPI scale (DPI / 96) of the monitor that holds the point, else the primary's.
	float GetDPIScaleAt(int32 X, int32 Y) const;
};

enum class EPlatformBackend : uint8
{
	Offscreen,
	X11,
};

class FGenericApplication
{
public:
	virtual ~FGenericApplication() = default;

	virtual EPlatformBackend GetBackend() const = 0;
	virtual TSharedRef<FGenericWindow> MakeWindow(const FGenericWindowDefinition& Definition) = 0;
	// Hands every pending system event to the message handler.
	virtual void PumpMessages() = 0;
	// Sleeps until the system has an event or the time is over (no sleep offscreen).
	virtual void WaitForEvents(double TimeoutSeconds) = 0;
	virtual void GetDisplayMetrics(FDisplayMetrics& OutMetrics) const = 0;
	// The system's own list of monitor rectangles, in its order (which need not be the
	// display metrics' order); false when the system cannot enumerate.
	virtual bool EnumerateMonitors(TArray<FPlatformRect>& OutMonitors) const = 0;
	// The system clipboard's text. Setting answers 0, or the system's error code when it
	// refused the text; getting answers false when there is no text or no clipboard.
	virtual int32 SetClipboardText(const FString& Text) = 0;
	virtual bool GetClipboardText(FString& OutText) = 0;

	void SetMessageHandler(FGenericApplicationMessageHandler* Handler) { MessageHandler = Handler; }
	FGenericApplicationMessageHandler* GetMessageHandler() const { return MessageHandler; }

protected:
	FGenericApplicationMessageHandler* MessageHandler = nullptr;
};

class FOffscreenApplication;

// An offscreen window: state only, and a log of the calls made to it ("MoveWindowTo 100 50",
// "HACK_ForceToFront", "BringToFront force", "Maximize", ...) for tests. A move is reported
// back (OnMovedWindow) when the application next pumps its messages, as a system would.
class FOffscreenWindow : public FGenericWindow
{
public:
	FOffscreenWindow(FOffscreenApplication& InApp, const FGenericWindowDefinition& InDefinition);

	void ReshapeWindow(int32 InX, int32 InY, int32 InWidth, int32 InHeight) override;
	void MoveWindowTo(int32 InX, int32 InY) override;
	void BringToFront(bool bForce = false) override;
	void HACK_ForceToFront() override;
	void Maximize() override;
	void Minimize() override;
	void Restore() override;
	void SetWindowMode(EWindowMode::Type InMode) override;

	const TArray<FString>& GetCallLog() const { return CallLog; }
	void ClearCallLog() { CallLog.Reset(); }
	// The frame a test's system draws.
	void SetFrameSizes(int32 InBorderSize, int32 InTitleBarSize)
	{
		BorderSize = InBorderSize;
		TitleBarSize = InTitleBarSize;
	}

private:
	FOffscreenApplication& App;
	TArray<FString> CallLog;
};

// The offscreen backend: windows are state only, one 1920x1080 monitor at 96 DPI in the
// display metrics unless a test sets other displays. The system's monitor enumeration is
// empty, as on a machine without a display, until a test scripts it (SetDisplayMetrics
// sets it to the metrics' rectangles; SetMonitorEnumeration sets it alone). Events come
// from whoever calls the message handler, and window moves when the messages are pumped.
class FOffscreenApplication : public FGenericApplication
{
public:
	FOffscreenApplication();
	EPlatformBackend GetBackend() const override { return EPlatformBackend::Offscreen; }
	TSharedRef<FGenericWindow> MakeWindow(const FGenericWindowDefinition& Definition) override;
	void PumpMessages() override;
	void WaitForEvents(double) override {}
	void GetDisplayMetrics(FDisplayMetrics& OutMetrics) const override { OutMetrics = Metrics; }
	void SetDisplayMetrics(const FDisplayMetrics& InMetrics);
	bool EnumerateMonitors(TArray<FPlatformRect>& OutMonitors) const override;
	void SetMonitorEnumeration(const TArray<FPlatformRect>& InMonitors, bool bInSucceeds = true);
	// A clipboard of the process's own; a test can make the system refuse with an error
	// code (0: accept) or have no clipboard to read.
	int32 SetClipboardText(const FString& Text) override;
	bool GetClipboardText(FString& OutText) override;
	void SetClipboardFailure(int32 ErrorCode) { ClipboardFailure = ErrorCode; }
	void SetClipboardReadable(bool bReadable) { bClipboardReadable = bReadable; }

	// For the windows: a move the next pump reports.
	void QueueMove(const TSharedRef<FGenericWindow>& Window);

private:
	FDisplayMetrics Metrics;
	TArray<FPlatformRect> Enumeration;
	bool bEnumerationSucceeds = true;
	TArray<TWeakPtr<FGenericWindow>> PendingMoves;
	TOptional<FString> Clipboard;
	int32 ClipboardFailure = 0;
	bool bClipboardReadable = true;
};

class FPlatformApplication
{
public:
	// The process's backend, made on first use (offscreen unless UseBackend said otherwise).
	static FGenericApplication& Get();
	// Chooses the backend before first use; X11 answers false (and the offscreen backend
	// stays) when no display can be opened. DisplayName empty means $DISPLAY.
	static bool UseBackend(EPlatformBackend Backend, const FString& DisplayName = FString());
	// For tests: drops the backend (its windows must be gone).
	static void Reset();
	// An X11 backend of its own, for tests that start a server (none when it cannot connect).
	static TUniquePtr<FGenericApplication> MakeX11(const FString& DisplayName);
};
