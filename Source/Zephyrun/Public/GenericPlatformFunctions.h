#pragma once

#include "CoreMinimal.h"
#include "HAL/PlatformProcess.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "UObject/Reflection.h"

class UTextBlock;

// A program started by OpenProgram, as content holds on to it. Copies refer to the
// same process; the process handle is released when the last copy goes.
struct FZRProcHandle
{
	KESTO_DECLARE_STRUCT(FZRProcHandle)

	// Editable by content. 0 when the start failed.
	int32 processID = 0;

	// Not visible to content; empty when the start failed.
	FProcHandle ProcessHandle;
};

// A rectangle in desktop pixels (Right and Bottom exclusive), or a window's border
// margins (each field that side's thickness).
struct FZRMonitorInfo
{
	KESTO_DECLARE_STRUCT(FZRMonitorInfo)

	int32 Bottom = 0;
	int32 Left = 0;
	int32 Right = 0;
	int32 Top = 0;
};

// The monitor enumeration's table: five rectangles from the start, filled in the
// system's order; monitors past the fifth have no entry.
struct FWindowsMonitorSetup
{
	KESTO_DECLARE_STRUCT(FWindowsMonitorSetup)

	static constexpr int32 NumEntries = 5;
	TArray<FZRMonitorInfo> infos = {FZRMonitorInfo(), FZRMonitorInfo(), FZRMonitorInfo(), FZRMonitorInfo(), FZRMonitorInfo()};
	int32 tempCount = 0;
};

// Platform services for content: monitors and the window, external programs, text,
// clipboard and application information.
class UGenericPlatformFunctions : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UGenericPlatformFunctions, UBlueprintFunctionLibrary)

public:
	// ---- monitors and the game window ----
	// Monitor indices out of range answer the zero value. Window functions act on the
	// game window of the standalone game engine; without one they do nothing and answer
	// the zero value.

	// The system's monitor count; -1 when it cannot enumerate.
	static int32 GetMonitorCount();
	// The system's rectangle of monitor MonitorID (0 to 4, in the system's order).
	static FZRMonitorInfo GetDisplayRect(int32 MonitorID);
	// From the display metrics, read anew each call, in their order.
	static FString GetMonitorID(int32 MonitorID);
	static FString GetMonitorName(int32 MonitorID);
	static bool GetMonitorIsPrimary(int32 MonitorID);
	static int32 GetMonitorNativeWidth(int32 MonitorID);
	static int32 GetMonitorNativeHeight(int32 MonitorID);
	static FZRMonitorInfo GetWorkArea(int32 MonitorID);
	// The frame's thickness per side, without the title bar.
	static FZRMonitorInfo GetBorderMargin();
	static float GetTitleBarSize();
	// The viewport's area, or the window's size when it shows none.
	static FVector2D GetViewportSize();
	// Where the engine last recorded the window: a move shows once the system reported it.
	static FVector2D GetWindowPosition();
	// Moves the window, then forces it to the front, then brings it to the front with force.
	static void SetPosition(int32 X, int32 Y);
	// The game viewport's frame to ResX x ResY in windowed mode (any engine with a viewport).
	static void SetResolution(const int32 ResX, const int32 ResY);
	static void Maximize();
	static void Minimize();
	static bool IsWindowMaximized();
	// True in every mode but exclusive fullscreen, windowed mode included (content relies
	// on the name's surprise); false without a window.
	static bool IsFullscreen();

	// ---- external programs and process control ----

	// Runs the program and waits without a time limit until it exits (the game thread
	// is blocked meanwhile). True when it was started (it has then ended).
	static bool ExecuteProgram(const FText& filename, const FText& arguments);

	// Starts the program and returns at once. A failed start is logged and gives
	// processID 0 and an empty handle.
	static FZRProcHandle OpenProgram(const FText& filename, const FText& arguments, bool launchDetached,
		bool launchHidden, bool launchReallyHidden);

	// Whether a process with procHandle's processID runs; the handle is not used.
	static bool IsProgramRunning(const FZRProcHandle& procHandle);

	// Ends the program and every program it started, when it runs. Only the process
	// behind the handle is ever acted on, and only while processID still names it: a
	// processID that content has overwritten (0, -1, another process's id) ends nothing.
	static void TerminateProc(const FZRProcHandle& procHandle);

	static int32 GetCurrentProcessID();

	// The engine's first-instance flag; true in every running instance.
	static bool IsFirstInstance();

	// ---- text ----

	// Escapes the characters ( ) space ! # " * + , ' @ : ; $ _ [ ] { } as %XX; every
	// other character (the percent sign too) stays, so encoded text passes unchanged.
	static FString EncodeStringsForURL(const FString& ToBeEncoded);

	// Decodes the named character references content meets (exact case, no numeric
	// ones), in one pass: decoded text is never decoded again, so "&amp;lt;" gives
	// "&lt;" and stays text rather than becoming markup. Tags are left in place.
	static FString HTMLTagCleaning(const FString& ToBeCleaned);

	// One character per byte (1..255 give U+0001..U+00FF); zero bytes are skipped.
	// The beginning and the end of InString around connectorString, for a label maxSpace
	// wide in textBlock's font: widths measured at scale 1, character positions found at
	// fontScale (content relies on the mix). It always crops, even a text that fits.
	// Without a text block the text comes back as it is.
	static FString CropText(const FString& InString, float maxSpace, float fontScale, UTextBlock* textBlock, const FString& connectorString);

	static FString ByteArrayToString(const TArray<uint8>& byteArray);

	// The low eight bits of each UTF-16 code unit; no terminator.
	static TArray<uint8> StringToByteArray(const FString& originalString);

	// ---- application and computer ----

	// ProjectVersion of the general project settings in the game ini; empty when unset.
	static FString GetAppVersion();
	static FString GetCurrentComputerName();
	static FString GetDeviceName();
	static FString GetDeviceModel();
	// The primary display adapter's description (empty on a machine without one).
	static FString GetPrimaryGPUBrand();
	// The system clipboard's text: replaced (an empty text too), or read (empty when it
	// holds none); a refusal is logged by the platform layer.
	static void CopyToClipboard(const FString& data);
	static FString PasteFromClipboard();
	// Always true: the application only ever runs as a packaged build.
	static bool IsPackagedGame();

	// Stores Value under Key in the data that accompanies crash reports; an empty
	// Value removes Key.
	static void SetCrashContext(const FString& Key, const FString& Value);

	// Opens URL with the desktop's handler (xdg-open, the URL as its one argument, no
	// shell). A URL beginning with '-' would be read as an option and is not passed on.
	static void OpenURLiOS(const FString& URL);

	// ---- mobile only: nothing to do here ----
	static void ActivateIOSAudioFeaturePlayback() {}
	static void DeactivateIOSAudioFeaturePlayback() {}
	static bool IsIosTablet() { return false; }

	// ---- geometry ----

	// Whether the segments cross in the XY plane (both segment parameters in [0, 1]);
	// then the point on segment A there (Z along A). Not written otherwise.
	static bool SegmentIntersection2D(const FVector& SegmentStartA, const FVector& SegmentEndA, const FVector& SegmentStartB,
		const FVector& SegmentEndB, FVector& out_IntersectionPoint);
};
