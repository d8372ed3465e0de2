/*
 * Declares the calls and settings through which content runs the window: the widget that holds it,
 * an actor that keeps the current widget, and a local-player subsystem with no members of its own.
 * Title, size, position and topmost state are read when a window is built, so set them before
 * CreateControlWindow.
 */
#pragma once

// A second top-level window beside the game's ("Control Window"), showing a user widget
// derived from UControlWindow. A widget has one window: building another closes the
// first. The window closes when the widget object goes.

#include "CoreMinimal.h"
#include "Blueprint/UserWidget.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Internationalization/Text.h"
#include "Subsystems/LocalPlayerSubsystem.h"
#include "Templates/SubclassOf.h"
#include "UObject/ScriptDelegates.h"
#include "Widgets/SWindow.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnControlWindowActivated);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnControlWindowDeActivated);

class UControlWindow : public UUserWidget
{
	KESTO_DECLARE_CLASS(UControlWindow, UUserWidget)

public:
	UControlWindow();

	void BringToFront(bool Force);
	bool CreateControlWindow();
	void DestroyControlWindow();
	void RebuildControlWindow();
	void ResizeWindow(FVector2D NewSize);
	void SendToBack();
	void SetWindowPosition(int32 X, int32 Y);

	void ReleaseSlateResources(bool bReleaseChildren) override;
	FReply NativeOnKeyUp(const FGeometry& InGeometry, const FKeyEvent& InKeyEvent) override;
	FReply NativeOnMouseButtonUp(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent) override;
	void BeginDestroy() override;

	FText ControlWindowTitle;
	// In units before display scaling: at 144 DPI the default opens 450 by 600 pixels.
	FVector2D ControlWindowSize = FVector2D(300.0, 400.0);
	// Same units. ResizeWindow refreshes it from the open window; SetWindowPosition does not.
	FVector2D ControlWindowPosition = FVector2D(0.0, 0.0);
	// Read at each key or mouse release, so a change works on a window already open.
	bool bSetFocusToPlayerDirectlyAfterInput = false;
	bool AlwaysOnTop = true;
	bool bControlWindowCreated = false;
	FOnControlWindowActivated OnControlWindowActivated;
	FOnControlWindowDeActivated OnControlWindowDeActivated;

	// Null while no window is open. A held copy keeps the SWindow object alive past its closing,
	// with the native window already destroyed.
	TSharedPtr<SWindow> GetWindow() const { return MyWindow; }
	bool IsStandAloneGame() const { return bIsStandAloneGame; }

protected:
	void SetIsStandAloneGame(bool bIsStandAlone) { bIsStandAloneGame = bIsStandAlone; }

private:
	TSharedRef<SWindow> BuildWindow();

	TSharedPtr<SWindow> MyWindow;
	bool bIsStandAloneGame = false;
};

class AControlWindowActor : public AActor
{
	KESTO_DECLARE_CLASS(AControlWindowActor, AActor)

public:
	AControlWindowActor();
	void EndPlay(EEndPlayReason::Type Reason) override;

	void GenerateWindow(FVector2D windowSize, FVector2D windowPosition);
	void SetControlWindowPosition(int32 X, int32 Y);

	UControlWindow* ControlWindow = nullptr;
	TSubclassOf<UControlWindow> ControlWindowWidget;
};

class UControlWindowManager : public ULocalPlayerSubsystem
{
	KESTO_DECLARE_CLASS(UControlWindowManager, ULocalPlayerSubsystem)
};
