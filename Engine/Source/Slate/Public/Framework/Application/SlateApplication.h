#pragma once

// The UI's application: its windows, and per frame: platform events, input routing,
// Tick (arranged, visible widgets only), layout, paint, render. Input goes by the hit
// test of the last paint: to the widget under the pointer, then up its parents until one
// handles it; a widget that captured a pointer gets that pointer's events wherever they
// happen, until it releases it or loses it. Keys go to the focused widget, then its
// parents; without a focused widget, to the game viewport widget when one is set.

#include "CoreMinimal.h"
#include "Framework/Application/NavigationConfig.h"
#include "GenericPlatform/GenericApplication.h"
#include "Misc/CoreDelegates.h"
#include "Rendering/SlateRenderer.h"
#include "Widgets/SWindow.h"

class FSlateApplication : public FGenericApplicationMessageHandler
{
public:
	// Makes the application over the process's platform backend (once).
	static void Create();
	static void Shutdown();
	static bool IsInitialized();
	static FSlateApplication& Get();

	FGenericApplication& GetPlatformApplication() const { return Platform; }
	FSlateRenderer* GetRenderer() const { return &Renderer; }

	// Windows: adding one makes its native window and shows it (unless asked not to).
	TSharedRef<SWindow> AddWindow(TSharedRef<SWindow> Window, bool bShowImmediately = true);
	TSharedRef<SWindow> AddModalWindow(TSharedRef<SWindow> Window, const TSharedPtr<SWidget>& Parent);
	void RequestDestroyWindow(TSharedRef<SWindow> Window);
	void DestroyWindowImmediately(TSharedRef<SWindow> Window);
	const TArray<TSharedRef<SWindow>>& GetWindows() const { return Windows; }
	TSharedPtr<SWindow> FindWidgetWindow(const TSharedRef<SWidget>& Widget) const;
	TSharedPtr<SWindow> GetActiveTopLevelWindow() const { return ActiveWindow.Pin(); }
	// Makes the window the active one (unless its policy is never), deactivating the last.
	void ActivateWindow(const TSharedRef<SWindow>& Window);

	// One frame: platform events, then every window's tick, layout, paint and render.
	void Tick(float DeltaTime = 1.0f / 60.0f);
	double GetCurrentTime() const { return CurrentTime; }
	uint64 GetFrameCount() const { return FrameCount; }
	// Whether frames render images (tests that only probe layout may turn it off).
	void SetRenderingEnabled(bool bEnabled) { bRender = bEnabled; }

	// Pointer input in window pixels (what the platform layer reports, or a test sends).
	bool ProcessMouseButtonDownEvent(const TSharedRef<SWindow>& Window, const FPointerEvent& Event);
	bool ProcessMouseButtonUpEvent(const TSharedRef<SWindow>& Window, const FPointerEvent& Event);
	bool ProcessMouseMoveEvent(const TSharedRef<SWindow>& Window, const FPointerEvent& Event);
	bool ProcessMouseWheelEvent(const TSharedRef<SWindow>& Window, const FPointerEvent& Event);
	// A touch's moves and end go to the widget that handled its start (wherever the finger
	// is), unless a widget captured that pointer.
	bool ProcessTouchStartedEvent(const TSharedRef<SWindow>& Window, const FPointerEvent& Event);
	bool ProcessTouchMovedEvent(const TSharedRef<SWindow>& Window, const FPointerEvent& Event);
	bool ProcessTouchEndedEvent(const TSharedRef<SWindow>& Window, const FPointerEvent& Event);
	bool ProcessKeyDownEvent(const FKeyEvent& Event);
	bool ProcessKeyUpEvent(const FKeyEvent& Event);
	bool ProcessKeyCharEvent(const FCharacterEvent& Event);

	// Test conveniences: a click (down and up) or a drag with the left button at window
	// pixels, typing characters.
	void ClickAt(const TSharedRef<SWindow>& Window, const FVector2D& Position, const FModifierKeysState& Modifiers = FModifierKeysState());
	void DragTo(const TSharedRef<SWindow>& Window, const FVector2D& From, const FVector2D& To, int32 Steps = 4);
	void TypeText(const FString& Text);
	void PressKey(const FKey& Key, const FModifierKeysState& Modifiers = FModifierKeysState());

	// Capture (per pointer index) and focus.
	TSharedPtr<SWidget> GetMouseCaptor(uint32 PointerIndex = 0) const;
	bool HasMouseCapture(const SWidget* Widget) const;
	void ReleaseAllPointerCapture();
	void SetKeyboardFocus(const TSharedPtr<SWidget>& Widget, EFocusCause Cause = EFocusCause::SetDirectly);
	void ClearKeyboardFocus(EFocusCause Cause = EFocusCause::Cleared) { SetKeyboardFocus(nullptr, Cause); }
	TSharedPtr<SWidget> GetKeyboardFocusedWidget() const { return FocusedWidget.Pin(); }
	bool HasFocus(const SWidget* Widget) const { return FocusedWidget.Pin().Get() == Widget && Widget != nullptr; }
	void SetGameViewportWidget(const TSharedPtr<SWidget>& Widget) { GameViewportWidget = Widget; }
	TSharedPtr<SWidget> GetGameViewportWidget() const { return GameViewportWidget.Pin(); }
	void SetUserFocusToGameViewport() { SetKeyboardFocus(GameViewportWidget.Pin(), EFocusCause::SetDirectly); }
	// Every user's keyboard focus (there is one user here) to the game viewport.
	void SetAllUserFocusToGameViewport(EFocusCause Cause = EFocusCause::SetDirectly) { SetKeyboardFocus(GameViewportWidget.Pin(), Cause); }

	// Which unhandled keys move focus between widgets (for every window); replaced whole.
	void SetNavigationConfig(TSharedRef<FNavigationConfig> InNavigationConfig);
	TSharedRef<FNavigationConfig> GetNavigationConfig() const { return NavigationConfig; }

	// Menus: popups in the owner's window under the anchor widget; a press outside every
	// popup closes them all (and does nothing else).
	// Scale: window units per menu unit (the owner's, so a menu matches what opened it).
	void PushMenu(const TSharedRef<SWidget>& Owner, const TSharedRef<SWidget>& Content, const FVector2D& PositionInWindow, float Scale = 1.0f);
	void DismissMenusOwnedBy(const SWidget* Owner);
	void DismissAllMenus();
	bool AnyMenusVisible() const;

	// The platform layer's events.
	void OnMouseDown(const TSharedPtr<FGenericWindow>& Window, EMouseButtons Button, FVector2D Position, FPlatformModifierKeys Modifiers) override;
	void OnMouseUp(const TSharedPtr<FGenericWindow>& Window, EMouseButtons Button, FVector2D Position, FPlatformModifierKeys Modifiers) override;
	void OnMouseMove(const TSharedPtr<FGenericWindow>& Window, FVector2D Position, FPlatformModifierKeys Modifiers) override;
	void OnMouseWheel(const TSharedPtr<FGenericWindow>& Window, float Delta, FVector2D Position, FPlatformModifierKeys Modifiers) override;
	void OnKeyDown(const TSharedPtr<FGenericWindow>& Window, const FString& KeyName, TCHAR Character, bool bRepeat, FPlatformModifierKeys Modifiers) override;
	void OnKeyUp(const TSharedPtr<FGenericWindow>& Window, const FString& KeyName, FPlatformModifierKeys Modifiers) override;
	void OnSizeChanged(const TSharedPtr<FGenericWindow>& Window, int32 Width, int32 Height) override;
	void OnMovedWindow(const TSharedPtr<FGenericWindow>& Window, int32 X, int32 Y) override;
	void OnWindowClose(const TSharedPtr<FGenericWindow>& Window) override;
	void OnWindowActivationChanged(const TSharedPtr<FGenericWindow>& Window, bool bActive) override;

	// Called when a window's size changes (after the window has the new size).
	TCoreMulticastDelegate<const TSharedRef<SWindow>&> OnWindowResized;

private:
	explicit FSlateApplication(FGenericApplication& InPlatform);
	~FSlateApplication() override;

	TSharedPtr<SWindow> FindWindow(const TSharedPtr<FGenericWindow>& Native) const;
	FPointerEvent MakeMouseEvent(const FVector2D& Position, FKey Button, float Wheel, FPlatformModifierKeys Modifiers);
	void ApplyReply(const FReply& Reply, const TSharedPtr<SWidget>& Handler, uint32 PointerIndex);
	void SetCaptor(uint32 PointerIndex, const TSharedPtr<SWidget>& Widget);
	void UpdateHover(const TSharedRef<SWindow>& Window, const FPointerEvent& Event, const TArray<TSharedRef<SWidget>>& Path);
	template <typename FHandler>
	bool RoutePointer(const TSharedRef<SWindow>& Window, const FPointerEvent& Event, FHandler Handler, bool bToCaptorOnly);
	template <typename FHandler>
	bool RouteTouch(const TSharedRef<SWindow>& Window, const FPointerEvent& Event, FHandler Handler);
	bool RoutePressOutsideMenus(const TSharedRef<SWindow>& Window, const FPointerEvent& Event);
	// A key no widget took, as the navigation config reads it; true when it moved focus.
	bool NavigateFromKey(const FKeyEvent& Event);

	FGenericApplication& Platform;
	TArray<TSharedRef<SWindow>> Windows;
	TWeakPtr<SWindow> ActiveWindow;
	TMap<uint32, TWeakPtr<SWidget>> Captors;
	// Each finger's moves and end go to the widget that handled its start.
	TMap<uint32, TWeakPtr<SWidget>> TouchOwners;
	mutable FSlateRenderer Renderer;
	TWeakPtr<SWidget> FocusedWidget;
	TWeakPtr<SWidget> GameViewportWidget;
	TSharedRef<FNavigationConfig> NavigationConfig = MakeShared<FNavigationConfig>();
	TArray<TWeakPtr<SWidget>> HoveredPath;
	TArray<FKey> PressedButtons;
	FVector2D LastCursorPosition = FVector2D::ZeroVector;
	TSharedPtr<SWindow> PlatformEventWindow;
	double CurrentTime = 0.0;
	uint64 FrameCount = 0;
	bool bRender = true;
};
