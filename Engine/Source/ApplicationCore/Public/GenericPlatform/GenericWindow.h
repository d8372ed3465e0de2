#pragma once

// A top-level window of the platform layer. The offscreen backend keeps only the state
// (every test runs there); the X11 backend also has a real window that shows what
// Present hands it.

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Templates/SharedPointer.h"

namespace EWindowMode
{
	enum Type : uint8
	{
		// The window owns the display.
		Fullscreen,
		// A borderless window covering its monitor.
		WindowedFullscreen,
		Windowed,
		NumWindowModes,
	};
}

struct FGenericWindowDefinition
{
	FString Title;
	int32 XDesiredPositionOnScreen = 0;
	int32 YDesiredPositionOnScreen = 0;
	int32 WidthDesiredOnScreen = 640;
	int32 HeightDesiredOnScreen = 480;
	bool bHasOSWindowBorder = true;
	bool bIsTopmostWindow = false;
	bool bIsModalWindow = false;
	bool bFocusWhenFirstShown = true;
	// What the system may be told about the window (X11: size hints, Motif hints, EWMH).
	bool bFixedSize = false;
	bool bHasCloseButton = true;
	bool bSupportsMaximize = true;
	bool bSupportsMinimize = true;
	// Opacity of the whole window (applied when per-window transparency is asked for).
	bool bSupportsPerWindowOpacity = false;
	float Opacity = 1.0f;
};

class FGenericWindow : public TSharedFromThis<FGenericWindow>
{
public:
	explicit FGenericWindow(const FGenericWindowDefinition& InDefinition);
	virtual ~FGenericWindow() = default;

	const FGenericWindowDefinition& GetDefinition() const { return Definition; }

	// Position and size in physical pixels.
	virtual void ReshapeWindow(int32 X, int32 Y, int32 Width, int32 Height);
	virtual void MoveWindowTo(int32 X, int32 Y);
	virtual void Show();
	virtual void Hide();
	// bForce: also when another program has the focus.
	virtual void BringToFront(bool bForce = false);
	// Raises and focuses the window whatever the system's focus rules say.
	virtual void HACK_ForceToFront();
	virtual void Maximize();
	virtual void Minimize();
	virtual void Restore();
	virtual bool IsMaximized() const { return bMaximized; }
	virtual bool IsMinimized() const { return bMinimized; }
	virtual void SetWindowMode(EWindowMode::Type InMode) { WindowMode = InMode; }
	virtual EWindowMode::Type GetWindowMode() const { return WindowMode; }
	// The frame the system draws around the client area: each side's thickness and the
	// title bar's height, in pixels (0 without a frame).
	virtual int32 GetWindowBorderSize() const { return BorderSize; }
	virtual int32 GetWindowTitleBarSize() const { return TitleBarSize; }
	virtual void SetTitle(const FString& Title);
	virtual void Destroy();
	// Shows a frame: Width x Height pixels in B, G, R, A order (FColor), rows top first.
	virtual void Present(const FColor* Pixels, int32 Width, int32 Height);

	bool IsVisible() const { return bVisible; }
	bool IsDestroyed() const { return bDestroyed; }
	FIntPoint GetPosition() const { return FIntPoint(X, Y); }
	FIntPoint GetSize() const { return FIntPoint(Width, Height); }
	float GetDPIScaleFactor() const { return DPIScale; }
	void SetDPIScaleFactor(float Scale) { DPIScale = Scale > 0.0f ? Scale : 1.0f; }
	// How many frames were presented (the offscreen backend keeps no pixels).
	int32 GetPresentCount() const { return PresentCount; }

	// The backend records what the system did to the window.
	void SetGeometryFromSystem(int32 InX, int32 InY, int32 InWidth, int32 InHeight);

protected:
	FGenericWindowDefinition Definition;
	int32 X = 0;
	int32 Y = 0;
	int32 Width = 0;
	int32 Height = 0;
	float DPIScale = 1.0f;
	EWindowMode::Type WindowMode = EWindowMode::Windowed;
	int32 BorderSize = 0;
	int32 TitleBarSize = 0;
	bool bMaximized = false;
	bool bMinimized = false;
	bool bVisible = false;
	bool bDestroyed = false;
	int32 PresentCount = 0;
};
