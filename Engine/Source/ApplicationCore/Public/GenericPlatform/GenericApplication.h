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

	void SetMessageHandler(FGenericApplicationMessageHandler* Handler) { MessageHandler = Handler; }
	FGenericApplicationMessageHandler* GetMessageHandler() const { return MessageHandler; }

protected:
	FGenericApplicationMessageHandler* MessageHandler = nullptr;
};

// The offscreen backend: windows are state only, one 1920x1080 monitor at 96 DPI unless
// a test sets other displays. Events come from whoever calls the message handler.
class FOffscreenApplication : public FGenericApplication
{
public:
	FOffscreenApplication();
	EPlatformBackend GetBackend() const override { return EPlatformBackend::Offscreen; }
	TSharedRef<FGenericWindow> MakeWindow(const FGenericWindowDefinition& Definition) override;
	void PumpMessages() override {}
	void WaitForEvents(double) override {}
	void GetDisplayMetrics(FDisplayMetrics& OutMetrics) const override { OutMetrics = Metrics; }
	void SetDisplayMetrics(const FDisplayMetrics& InMetrics) { Metrics = InMetrics; }

private:
	FDisplayMetrics Metrics;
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
