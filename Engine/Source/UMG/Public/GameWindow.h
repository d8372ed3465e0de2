#pragma once

// The game window: one SWindow showing the game viewport's layer (widgets added to the
// viewport, ordered by z-order, each filling it) and GEngine's on-screen debug messages.
// Made on first use (AddToViewport, a scene) at the size "--resolution WxH" asks for
// (1920x1080 otherwise), on the X11 backend with "--window", else offscreen. Its size is
// the engine viewport's: a resize of the window resizes the viewport and broadcasts
// FViewport::ViewportResizedEvent. Each engine tick runs one UI frame. "--screenshot FILE"
// writes the last frame as PNG when the program ends.

#include "CoreMinimal.h"
#include "Misc/CoreDelegates.h"
#include "UnrealClient.h"
#include "Widgets/Layout/SConstraintCanvas.h"
#include "Widgets/SWindow.h"

class UGameViewportClient;

class FGameWindow
{
public:
	// Makes the window (and the Slate application, and GEngine's game viewport) when absent.
	static FGameWindow& Get();
	static bool Exists();
	// Closes the window; the viewport goes with it.
	static void Destroy();

	TSharedRef<SWindow> GetWindow() const { return Window.ToSharedRef(); }
	void AddViewportWidgetContent(const TSharedRef<SWidget>& Content, int32 ZOrder);
	void RemoveViewportWidgetContent(const TSharedRef<SWidget>& Content);
	// Resizes the window (pixels); the viewport follows.
	void Resize(FIntPoint Size);
	// One UI frame (the engine tick calls it).
	void Tick(float DeltaTime);
	bool SaveScreenshot(const FString& FileName) const;
	// Where the viewport layer starts in the window (pixels, from its last paint).
	FVector2D GetViewportOrigin() const;

	// The size "--resolution" asked for, and the screenshot file.
	static FIntPoint GetRequestedSize();
	static void SetRequestedSize(FIntPoint Size);

private:
	FGameWindow();
	void SyncViewport();

	// GEngine's game viewport's frame: ResizeFrame sets the window's mode and size.
	class FFrame : public FViewportFrame
	{
	public:
		explicit FFrame(FGameWindow& InOwner) : Owner(InOwner) {}
		FViewport* GetViewport() override;
		void ResizeFrame(uint32 NewSizeX, uint32 NewSizeY, EWindowMode::Type NewWindowMode) override;

	private:
		FGameWindow& Owner;
	};
	FFrame Frame{*this};

	TSharedPtr<SWindow> Window;
	TSharedPtr<SConstraintCanvas> Layer;
	FDelegateHandle ResizeHandle;
};
