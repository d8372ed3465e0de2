/*
 * Runs the one UI application object: it gives windows their native counterparts, ticks and paints
 * them each frame, and turns platform messages into widget events. A platform message is matched
 * to a registered window, packed into an event and passed to a Process method, which offers it to
 * the pointer's captor or to widgets in turn until one handles it. The returned FReply goes
 * through ApplyReply, which changes the capture and focus state that later events are routed by.
 * Captors, focus, hover and the active window are held weakly, so nothing here keeps a closed
 * widget alive. Create must come before Get.
 */
#include "Framework/Application/SlateApplication.h"

#include "HAL/PlatformTime.h"
#include "Misc/AssertionMacros.h"

namespace
{
	// Owned by this file: Create allocates it and Shutdown deletes it. It is null before the first
	// and after the second.
	FSlateApplication* Instance = nullptr;

	FKey ButtonKey(EMouseButtons Button)
	{
		switch (Button)
		{
		case EMouseButtons::Left: return EKeys::LeftMouseButton;
		case EMouseButtons::Right: return EKeys::RightMouseButton;
		case EMouseButtons::Middle: return EKeys::MiddleMouseButton;
		default: return EKeys::Invalid;
		}
	}

	FModifierKeysState ToModifiers(FPlatformModifierKeys Keys)
	{
		FModifierKeysState State;
		State.bShift = Keys.bShift;
		State.bControl = Keys.bControl;
		State.bAlt = Keys.bAlt;
		return State;
	}
}

void FSlateApplication::Create()
{
	// A repeated Create keeps the existing instance with its windows, focus and captures.
	if (Instance == nullptr)
	{
		Instance = new FSlateApplication(FPlatformApplication::Get());
	}
}

void FSlateApplication::Shutdown()
{
	// Instance is cleared only after the delete, so focus and capture queries made while the
	// destructor closes windows still reach this object.
	delete Instance;
	Instance = nullptr;
}

bool FSlateApplication::IsInitialized() { return Instance != nullptr; }

FSlateApplication& FSlateApplication::Get()
{
	checkf(Instance != nullptr, TEXT("FSlateApplication::Create was not called"));
	return *Instance;
}

// Hooks the new object up to the platform and to the static widget queries; the destructor undoes
// both.
FSlateApplication::FSlateApplication(FGenericApplication& InPlatform) : Platform(InPlatform)
{
	Platform.SetMessageHandler(this);
	// The query hooks go through Instance rather than this, so they answer false when there is no
	// application. That includes the time until Create has stored the pointer.
	FSlateInputQueries::HasFocus = [](const SWidget* Widget) { return Instance != nullptr && Instance->HasFocus(Widget); };
	FSlateInputQueries::HasCapture = [](const SWidget* Widget) { return Instance != nullptr && Instance->HasMouseCapture(Widget); };
	CurrentTime = FPlatformTime::Seconds();
}

FSlateApplication::~FSlateApplication()
{
	// Works on a copy because DestroyWindowImmediately removes entries from Windows, which would
	// upset a loop over the array itself.
	TArray<TSharedRef<SWindow>> Remaining = Windows;
	for (const TSharedRef<SWindow>& Window : Remaining)
	{
		DestroyWindowImmediately(Window);
	}
	// The handler is cleared only if it is still this object, so one installed later by other code
	// is left in place.
	if (Platform.GetMessageHandler() == this)
	{
		Platform.SetMessageHandler(nullptr);
	}
	FSlateInputQueries::HasFocus = nullptr;
	FSlateInputQueries::HasCapture = nullptr;
}

// Registers a window, first making a native window if it has none. Adding the same window again
// neither makes a second native window nor lists it twice, but can still show it.
TSharedRef<SWindow> FSlateApplication::AddWindow(TSharedRef<SWindow> Window, bool bShowImmediately)
{
	if (!Window->GetNativeWindow().IsValid())
	{
		FGenericWindowDefinition Definition;
		Definition.Title = Window->GetTitle().ToString();
		const FVector2D Position = Window->GetPositionInScreen();
		const FVector2D Size = Window->GetSizeInScreen();
		Definition.XDesiredPositionOnScreen = int32(Position.X);
		Definition.YDesiredPositionOnScreen = int32(Position.Y);
		Definition.WidthDesiredOnScreen = int32(Size.X);
		Definition.HeightDesiredOnScreen = int32(Size.Y);
		Definition.bIsTopmostWindow = Window->IsTopmostWindow();
		Definition.bIsModalWindow = Window->IsModalWindow();
		Definition.bFocusWhenFirstShown = Window->IsFocusedInitially();
		Definition.bHasOSWindowBorder = Window->HasOSWindowBorder();
		Definition.bFixedSize = Window->GetSizingRule() == ESizingRule::FixedSize;
		Definition.bHasCloseButton = Window->HasCloseBox();
		Definition.bSupportsMaximize = Window->HasMaximizeBox();
		Definition.bSupportsMinimize = Window->HasMinimizeBox();
		Definition.bSupportsPerWindowOpacity = Window->GetTransparencySupport() == EWindowTransparency::PerWindow;
		Definition.Opacity = Window->GetOpacity();
		FDisplayMetrics Metrics;
		Platform.GetDisplayMetrics(Metrics);
		// The scale is looked up at the unscaled position and handed to the native window even
		// when the size is not adjusted.
		const float Scale = Metrics.GetDPIScaleAt(Definition.XDesiredPositionOnScreen, Definition.YDesiredPositionOnScreen);
		// Replaces the truncated values above with scaled, rounded ones. At a scale of 1.5, a
		// window at (100, 40) sized 800 by 600 is requested at (150, 60) sized 1200 by 900.
		if (Window->ShouldAdjustInitialSizeAndPositionForDPIScale())
		{
			Definition.XDesiredPositionOnScreen = FMath::RoundToInt32(Position.X * Scale);
			Definition.YDesiredPositionOnScreen = FMath::RoundToInt32(Position.Y * Scale);
			Definition.WidthDesiredOnScreen = FMath::RoundToInt32(Size.X * Scale);
			Definition.HeightDesiredOnScreen = FMath::RoundToInt32(Size.Y * Scale);
		}
		TSharedRef<FGenericWindow> Native = Platform.MakeWindow(Definition);
		Native->SetDPIScaleFactor(Scale);
		// From here on FindWindow can match platform messages to this window, provided it is also
		// in Windows.
		Window->SetNativeWindow(Native);
	}
	if (!Windows.Contains(Window))
	{
		Windows.Add(Window);
	}
	if (bShowImmediately)
	{
		Window->ShowWindow();
	}
	return Window;
}

// Moves activation to a window. Nothing happens if its policy is Never or it is active already, so
// repeated presses in one window send no repeated SetActive calls.
void FSlateApplication::ActivateWindow(const TSharedRef<SWindow>& Window)
{
	if (Window->GetActivationPolicy() == EWindowActivationPolicy::Never || ActiveWindow.Pin() == Window)
	{
		return;
	}
	// The old window is told first, while ActiveWindow still names it; the new one is told after
	// ActiveWindow has changed.
	if (TSharedPtr<SWindow> Old = ActiveWindow.Pin()) Old->SetActive(false);
	ActiveWindow = Window;
	Window->SetActive(true);
}

// Blocks the caller and runs whole frames from inside this call. It ends when something run by
// those frames, such as a close message, takes the window out of Windows.
TSharedRef<SWindow> FSlateApplication::AddModalWindow(TSharedRef<SWindow> Window, const TSharedPtr<SWidget>&)
{
	AddWindow(Window, true);
	// The modal loop: frames until the window goes.
	while (Windows.Contains(Window))
	{
		Tick();
		Platform.WaitForEvents(1.0 / 60.0);
	}
	return Window;
}

void FSlateApplication::RequestDestroyWindow(TSharedRef<SWindow> Window) { DestroyWindowImmediately(Window); }

// Takes a window out of use in a fixed order: unregister, release captures, notify, destroy the
// native window. A second or nested call for the same window returns at once because it is no
// longer listed.
void FSlateApplication::DestroyWindowImmediately(TSharedRef<SWindow> Window)
{
	if (!Windows.Contains(Window))
	{
		return;
	}
	// Must come before the capture loop. Once the window is unlisted, FindWidgetWindow returns
	// null for its widgets, and that is how the loop recognises them.
	Windows.Remove(Window);
	for (auto It = Captors.CreateIterator(); It; ++It)
	{
		TSharedPtr<SWidget> Captor = It.Value().Pin();
		if (Captor.IsValid() && FindWidgetWindow(Captor.ToSharedRef()) == nullptr)
		{
			// The entry goes before the callback, so a widget asking about its capture from
			// OnMouseCaptureLost no longer finds this one. The pinned Captor keeps the widget
			// alive meanwhile.
			It.RemoveCurrent();
			Captor->OnMouseCaptureLost(FCaptureLostEvent(0, 0));
		}
	}
	// The notice is sent while the native window still exists, so receivers can still reach it.
	Window->NotifyWindowBeingDestroyed();
	if (Window->GetNativeWindow().IsValid())
	{
		Window->GetNativeWindow()->Destroy();
	}
	if (ActiveWindow.Pin() == Window)
	{
		ActiveWindow.Reset();
	}
}

// Climbs from the widget through its parents until one is a registered window, compared by
// address. The result is null for a widget that has no parent chain to a window, and also when
// that window has left Windows.
TSharedPtr<SWindow> FSlateApplication::FindWidgetWindow(const TSharedRef<SWidget>& Widget) const
{
	TSharedPtr<SWidget> Current = Widget;
	while (Current.IsValid())
	{
		for (const TSharedRef<SWindow>& Window : Windows)
		{
			if (Current.Get() == &Window.Get())
			{
				return Window;
			}
		}
		Current = Current->GetParentWidget();
	}
	return nullptr;
}

// Maps a native window to its registered window. Null means unknown, and the platform handlers
// below then drop the message.
TSharedPtr<SWindow> FSlateApplication::FindWindow(const TSharedPtr<FGenericWindow>& Native) const
{
	for (const TSharedRef<SWindow>& Window : Windows)
	{
		if (Window->GetNativeWindow() == Native)
		{
			return Window;
		}
	}
	return nullptr;
}

// Runs one frame. Messages are pumped first, so input that arrived since the last frame can affect
// what is ticked and painted in this one.
void FSlateApplication::Tick(float DeltaTime)
{
	Platform.PumpMessages();
	// Read after the pump, so time spent in message handlers is already counted.
	CurrentTime = FPlatformTime::Seconds();
	SWidget::AdvanceFrame();
	++FrameCount;
	// A copy, because ticking a window can open or close others. A window added during the loop
	// waits for the next frame.
	TArray<TSharedRef<SWindow>> Current = Windows;
	for (const TSharedRef<SWindow>& Window : Current)
	{
		// The second test skips a window that was destroyed earlier in this same loop but is still
		// in the copy.
		if (!Window->IsVisible() || !Windows.Contains(Window))
		{
			continue;
		}
		Window->TickWindow(CurrentTime, DeltaTime);
		Window->PaintWindow(CurrentTime, DeltaTime);
		// With bRender off, windows are still ticked and painted into elements; only the present
		// step is left out.
		if (bRender)
		{
			Window->RenderAndPresent();
		}
	}
}

// Null stands both for a pointer without an entry and for a captor that has died, so callers treat
// the two alike.
TSharedPtr<SWidget> FSlateApplication::GetMouseCaptor(uint32 PointerIndex) const
{
	const TWeakPtr<SWidget>* Found = Captors.Find(PointerIndex);
	return Found != nullptr ? Found->Pin() : nullptr;
}

bool FSlateApplication::HasMouseCapture(const SWidget* Widget) const
{
	for (const auto& Pair : Captors)
	{
		// The null test matters: a dead captor pins to null and would otherwise match a null
		// Widget.
		if (Pair.Value.Pin().Get() == Widget && Widget != nullptr) return true;
	}
	return false;
}

// Gives a pointer's capture to Widget, or releases it when Widget is null. Setting the current
// captor again does nothing, so it gets no false loss notice.
void FSlateApplication::SetCaptor(uint32 PointerIndex, const TSharedPtr<SWidget>& Widget)
{
	TSharedPtr<SWidget> Old = GetMouseCaptor(PointerIndex);
	if (Old == Widget)
	{
		return;
	}
	if (Widget.IsValid()) Captors.Add(PointerIndex, Widget);
	else Captors.Remove(PointerIndex);
	if (Old.IsValid())
	{
		// Sent after the map has changed, so the old captor sees the new state. A widget that
		// released the capture through its own reply is notified too.
		Old->OnMouseCaptureLost(FCaptureLostEvent(0, PointerIndex));
	}
}

void FSlateApplication::ReleaseAllPointerCapture()
{
	// The keys are copied first because SetCaptor removes entries from the map.
	TArray<uint32> Keys;
	Captors.GetKeys(Keys);
	for (const uint32 Key : Keys) SetCaptor(Key, nullptr);
}

// Moves focus, or clears it when Widget is null. Focusing the focused widget again sends no
// events.
void FSlateApplication::SetKeyboardFocus(const TSharedPtr<SWidget>& Widget, EFocusCause Cause)
{
	TSharedPtr<SWidget> Old = FocusedWidget.Pin();
	if (Old == Widget)
	{
		return;
	}
	// Stored before the callbacks, so during OnFocusLost the old widget no longer counts as
	// focused.
	FocusedWidget = Widget;
	if (Old.IsValid()) Old->OnFocusLost(FFocusEvent(Cause));
	if (Widget.IsValid()) Widget->OnFocusReceived(Widget->GetCachedGeometry(), FFocusEvent(Cause));
}

// Carries out what a widget asked for in its reply. Capture is settled before focus, and in each
// pair the request to take wins: a reply that names a captor and also asks for release ends in
// capture.
void FSlateApplication::ApplyReply(const FReply& Reply, const TSharedPtr<SWidget>&, uint32 PointerIndex)
{
	if (Reply.GetMouseCaptor().IsValid())
	{
		SetCaptor(PointerIndex, Reply.GetMouseCaptor());
	}
	else if (Reply.ShouldReleaseMouse())
	{
		SetCaptor(PointerIndex, nullptr);
	}
	if (Reply.GetUserFocusRecipient().IsValid())
	{
		SetKeyboardFocus(Reply.GetUserFocusRecipient(), EFocusCause::SetDirectly);
	}
	else if (Reply.ShouldClearFocus())
	{
		ClearKeyboardFocus();
	}
}

template <typename FHandler>
bool FSlateApplication::RoutePointer(const TSharedRef<SWindow>& Window, const FPointerEvent& Event, FHandler Handler, bool bToCaptorOnly)
{
	// A live captor takes the event alone. If it leaves the event unhandled, neither its parents
	// nor the widgets under the pointer are tried.
	if (TSharedPtr<SWidget> Captor = GetMouseCaptor(Event.GetPointerIndex()))
	{
		const FReply Reply = Handler(*Captor, Event);
		// Applied whether or not the captor handled the event, whereas on the hit-test path below
		// only a handling widget's reply is applied.
		ApplyReply(Reply, Captor, Event.GetPointerIndex());
		return Reply.IsEventHandled();
	}
	if (bToCaptorOnly)
	{
		return false;
	}
	// Widgets are offered the event in the order the grid returns them, and the first to handle it
	// ends the walk.
	const TArray<TSharedRef<SWidget>> Path = Window->GetHittestGrid().GetBubblePath(Event.GetScreenSpacePosition());
	for (const TSharedRef<SWidget>& Widget : Path)
	{
		const FReply Reply = Handler(*Widget, Event);
		if (Reply.IsEventHandled())
		{
			ApplyReply(Reply, Widget, Event.GetPointerIndex());
			return true;
		}
	}
	return false;
}

// Returns true when the press was used up by closing menus; the caller then routes it no further,
// so the widget beneath does not see it.
bool FSlateApplication::RoutePressOutsideMenus(const TSharedRef<SWindow>& Window, const FPointerEvent& Event)
{
	if (!Window->HasPopups())
	{
		return false;
	}
	for (int32 Index = 0; Index < Window->GetPopups().Num(); ++Index)
	{
		// A press inside any one of the window's popups keeps them all open and is routed
		// normally.
		if (Window->GetPopupGeometry(Index).IsUnderLocation(Event.GetScreenSpacePosition()))
		{
			return false;
		}
	}
	// The press closes the menus; a press on the owner (the button that opened them) too.
	Window->DismissAllPopups();
	return true;
}

// Handles a press in a fixed order: activate the window, close menus, route the event, then move
// focus.
bool FSlateApplication::ProcessMouseButtonDownEvent(const TSharedRef<SWindow>& Window, const FPointerEvent& Event)
{
	LastCursorPosition = Event.GetScreenSpacePosition();
	// OnMouseDown has already added the button, while ClickAt and DragTo come here directly. The
	// test keeps the list free of duplicates either way.
	if (!PressedButtons.Contains(Event.GetEffectingButton())) PressedButtons.Add(Event.GetEffectingButton());
	ActivateWindow(Window);
	// A captured pointer skips the menu test, so its captor still receives the press while menus
	// are open.
	if (!GetMouseCaptor(Event.GetPointerIndex()).IsValid() && RoutePressOutsideMenus(Window, Event))
	{
		return true;
	}
	const bool bHandled = RoutePointer(Window, Event,
		[](SWidget& W, const FPointerEvent& E) { return W.OnMouseButtonDown(W.GetCachedGeometry(), E); }, false);
	// A press moves focus to the first widget under it that takes focus.
	if (!GetMouseCaptor(Event.GetPointerIndex()).IsValid() || bHandled)
	{
		// The path is asked for after the handler has run, so it reflects the grid as it stands
		// now. This step is skipped only when a captor left the press unhandled.
		const TArray<TSharedRef<SWidget>> Path = Window->GetHittestGrid().GetBubblePath(Event.GetScreenSpacePosition());
		for (const TSharedRef<SWidget>& Widget : Path)
		{
			if (Widget->SupportsKeyboardFocus())
			{
				// The check avoids a second focus change when the handler's reply has already
				// focused this widget.
				if (!HasFocus(&Widget.Get())) SetKeyboardFocus(Widget, EFocusCause::Mouse);
				break;
			}
		}
	}
	return bHandled;
}

bool FSlateApplication::ProcessMouseButtonUpEvent(const TSharedRef<SWindow>& Window, const FPointerEvent& Event)
{
	LastCursorPosition = Event.GetScreenSpacePosition();
	// Removing the button again is harmless when OnMouseUp has already done it; direct callers
	// such as ClickAt rely on it here.
	PressedButtons.Remove(Event.GetEffectingButton());
	return RoutePointer(Window, Event,
		[](SWidget& W, const FPointerEvent& E) { return W.OnMouseButtonUp(W.GetCachedGeometry(), E); }, false);
}

// Compares the old and new paths and tells only the widgets that differ, leaves before enters.
// Going from A, B, root to C, B, root sends a leave to A and an enter to C, and nothing to B or
// root.
void FSlateApplication::UpdateHover(const TSharedRef<SWindow>&, const FPointerEvent& Event, const TArray<TSharedRef<SWidget>>& Path)
{
	TArray<TWeakPtr<SWidget>> NewPath;
	for (const TSharedRef<SWidget>& Widget : Path) NewPath.Add(Widget);
	for (const TWeakPtr<SWidget>& Old : HoveredPath)
	{
		TSharedPtr<SWidget> Widget = Old.Pin();
		// A widget that died since the last move pins to null and gets no leave event.
		if (Widget.IsValid() && !Path.ContainsByPredicate([&Widget](const TSharedRef<SWidget>& W) { return &W.Get() == Widget.Get(); }))
		{
			Widget->OnMouseLeave(Event);
		}
	}
	for (const TSharedRef<SWidget>& Widget : Path)
	{
		if (!HoveredPath.ContainsByPredicate([&Widget](const TWeakPtr<SWidget>& W) { return W.Pin().Get() == &Widget.Get(); }))
		{
			Widget->OnMouseEnter(Widget->GetCachedGeometry(), Event);
		}
	}
	// Replaced last, because the enter loop above still compares against the old path.
	HoveredPath = NewPath;
}

bool FSlateApplication::ProcessMouseMoveEvent(const TSharedRef<SWindow>& Window, const FPointerEvent& Event)
{
	LastCursorPosition = Event.GetScreenSpacePosition();
	// Hover stays frozen while the pointer is captured, so a drag across other widgets sends them
	// no enter or leave events.
	if (!GetMouseCaptor(Event.GetPointerIndex()).IsValid())
	{
		UpdateHover(Window, Event, Window->GetHittestGrid().GetBubblePath(Event.GetScreenSpacePosition()));
	}
	return RoutePointer(Window, Event, [](SWidget& W, const FPointerEvent& E) { return W.OnMouseMove(W.GetCachedGeometry(), E); }, false);
}

// Goes straight to the widgets under the pointer and ignores capture, so the wheel works on what
// lies there even during a drag.
bool FSlateApplication::ProcessMouseWheelEvent(const TSharedRef<SWindow>& Window, const FPointerEvent& Event)
{
	const TArray<TSharedRef<SWidget>> Path = Window->GetHittestGrid().GetBubblePath(Event.GetScreenSpacePosition());
	for (const TSharedRef<SWidget>& Widget : Path)
	{
		const FReply Reply = Widget->OnMouseWheel(Widget->GetCachedGeometry(), Event);
		if (Reply.IsEventHandled())
		{
			ApplyReply(Reply, Widget, Event.GetPointerIndex());
			return true;
		}
	}
	return false;
}

bool FSlateApplication::ProcessTouchStartedEvent(const TSharedRef<SWindow>& Window, const FPointerEvent& Event)
{
	// Drops any owner left from an earlier touch with the same index, so the new touch cannot be
	// sent to it.
	TouchOwners.Remove(Event.GetPointerIndex());
	if (!GetMouseCaptor(Event.GetPointerIndex()).IsValid() && RoutePressOutsideMenus(Window, Event))
	{
		return true;
	}
	TSharedPtr<SWidget> Owner;
	const bool bHandled = RoutePointer(Window, Event,
		[&Owner](SWidget& W, const FPointerEvent& E) {
			FReply Reply = W.OnTouchStarted(W.GetCachedGeometry(), E);
			if (Reply.IsEventHandled())
			{
				// RoutePointer returns only a bool, so the lambda notes which widget handled the
				// start.
				Owner = W.AsShared();
			}
			return Reply;
		},
		false);
	if (Owner.IsValid())
	{
		// Later moves and the end of this touch go to this widget even after the finger has left
		// its area.
		TouchOwners.Add(Event.GetPointerIndex(), Owner);
	}
	return bHandled;
}

// Sends a touch to its captor if there is one, otherwise to the widget that handled its start.
// When neither is alive, the event is hit-tested like any other pointer event.
template <typename FHandler>
bool FSlateApplication::RouteTouch(const TSharedRef<SWindow>& Window, const FPointerEvent& Event, FHandler Handler)
{
	const TWeakPtr<SWidget>* Found = TouchOwners.Find(Event.GetPointerIndex());
	TSharedPtr<SWidget> Owner = Found != nullptr ? Found->Pin() : nullptr;
	if (Owner.IsValid() && !GetMouseCaptor(Event.GetPointerIndex()).IsValid())
	{
		const FReply Reply = Handler(*Owner, Event);
		ApplyReply(Reply, Owner, Event.GetPointerIndex());
		return Reply.IsEventHandled();
	}
	return RoutePointer(Window, Event, Handler, false);
}

bool FSlateApplication::ProcessTouchMovedEvent(const TSharedRef<SWindow>& Window, const FPointerEvent& Event)
{
	return RouteTouch(Window, Event, [](SWidget& W, const FPointerEvent& E) { return W.OnTouchMoved(W.GetCachedGeometry(), E); });
}

bool FSlateApplication::ProcessTouchEndedEvent(const TSharedRef<SWindow>& Window, const FPointerEvent& Event)
{
	const bool bHandled =
		RouteTouch(Window, Event, [](SWidget& W, const FPointerEvent& E) { return W.OnTouchEnded(W.GetCachedGeometry(), E); });
	// Forgotten only after routing, which still needs the owner to deliver the end event.
	TouchOwners.Remove(Event.GetPointerIndex());
	return bHandled;
}

namespace
{
	// Offers a key event to Start and then to each parent until one handles it. A null Start
	// returns false, and the out parameters are written only on success.
	template <typename FHandler>
	bool RouteKey(const TSharedPtr<SWidget>& Start, FHandler Handler, FReply& OutReply, TSharedPtr<SWidget>& OutHandler)
	{
		for (TSharedPtr<SWidget> Widget = Start; Widget.IsValid(); Widget = Widget->GetParentWidget())
		{
			const FReply Reply = Handler(*Widget);
			if (Reply.IsEventHandled())
			{
				OutReply = Reply;
				OutHandler = Widget;
				return true;
			}
		}
		return false;
	}
}

bool FSlateApplication::ProcessKeyDownEvent(const FKeyEvent& Event)
{
	TSharedPtr<SWidget> Target = FocusedWidget.Pin();
	// Without a focused widget, keys go to the game viewport if one is set.
	if (!Target.IsValid()) Target = GameViewportWidget.Pin();
	// Escape with a menu open only closes menus. The test precedes routing, so the focused widget
	// does not see that press.
	if (Event.GetKey() == EKeys::Escape && AnyMenusVisible())
	{
		DismissAllMenus();
		return true;
	}
	FReply Reply = FReply::Unhandled();
	TSharedPtr<SWidget> Handler;
	if (RouteKey(Target, [&Event](SWidget& W) { return W.OnKeyDown(W.GetCachedGeometry(), Event); }, Reply, Handler))
	{
		// A key has no pointer of its own, so a capture request in the reply acts on pointer 0,
		// the index the mouse events here use.
		ApplyReply(Reply, Handler, 0);
		return true;
	}
	// Reached only when no widget on the focus chain took the key.
	return NavigateFromKey(Event);
}

bool FSlateApplication::ProcessKeyUpEvent(const FKeyEvent& Event)
{
	TSharedPtr<SWidget> Target = FocusedWidget.Pin();
	if (!Target.IsValid()) Target = GameViewportWidget.Pin();
	FReply Reply = FReply::Unhandled();
	TSharedPtr<SWidget> Handler;
	if (RouteKey(Target, [&Event](SWidget& W) { return W.OnKeyUp(W.GetCachedGeometry(), Event); }, Reply, Handler))
	{
		ApplyReply(Reply, Handler, 0);
		return true;
	}
	return false;
}

bool FSlateApplication::ProcessKeyCharEvent(const FCharacterEvent& Event)
{
	TSharedPtr<SWidget> Target = FocusedWidget.Pin();
	if (!Target.IsValid()) Target = GameViewportWidget.Pin();
	FReply Reply = FReply::Unhandled();
	TSharedPtr<SWidget> Handler;
	if (RouteKey(Target, [&Event](SWidget& W) { return W.OnKeyChar(W.GetCachedGeometry(), Event); }, Reply, Handler))
	{
		ApplyReply(Reply, Handler, 0);
		return true;
	}
	return false;
}

// Builds the event from the current shared state. It must run before a Process method stores the
// new position: with the last one at (100, 50) and Position (110, 50), the event then carries a
// step of 10 to the right.
FPointerEvent FSlateApplication::MakeMouseEvent(const FVector2D& Position, FKey Button, float Wheel, FPlatformModifierKeys Modifiers)
{
	const FPointerEvent Event(0, Position, LastCursorPosition, PressedButtons, Button, Wheel, ToModifiers(Modifiers));
	return Event;
}

// Simulates a full click. The leading move updates hover and the stored cursor position, as a real
// mouse would before pressing.
void FSlateApplication::ClickAt(const TSharedRef<SWindow>& Window, const FVector2D& Position, const FModifierKeysState& Modifiers)
{
	TArray<FKey> Pressed{EKeys::LeftMouseButton};
	ProcessMouseMoveEvent(Window, FPointerEvent(0, Position, LastCursorPosition, TArray<FKey>(), EKeys::Invalid, 0.0f, Modifiers));
	ProcessMouseButtonDownEvent(Window, FPointerEvent(0, Position, Position, Pressed, EKeys::LeftMouseButton, 0.0f, Modifiers));
	ProcessMouseButtonUpEvent(Window, FPointerEvent(0, Position, Position, TArray<FKey>(), EKeys::LeftMouseButton, 0.0f, Modifiers));
}

void FSlateApplication::DragTo(const TSharedRef<SWindow>& Window, const FVector2D& From, const FVector2D& To, int32 Steps)
{
	TArray<FKey> Pressed{EKeys::LeftMouseButton};
	ProcessMouseMoveEvent(Window, FPointerEvent(0, From, LastCursorPosition, TArray<FKey>(), EKeys::Invalid, 0.0f, FModifierKeysState()));
	ProcessMouseButtonDownEvent(Window, FPointerEvent(0, From, From, Pressed, EKeys::LeftMouseButton, 0.0f, FModifierKeysState()));
	FVector2D Last = From;
	for (int32 Step = 1; Step <= FMath::Max(1, Steps); ++Step)
	{
		// Spreads the moves evenly: from (0, 0) to (100, 0) in 4 steps they land at 25, 50, 75 and
		// 100. Max keeps one move and avoids dividing by zero when Steps is zero or negative.
		const FVector2D P = From + (To - From) * (double(Step) / FMath::Max(1, Steps));
		ProcessMouseMoveEvent(Window, FPointerEvent(0, P, Last, Pressed, EKeys::Invalid, 0.0f, FModifierKeysState()));
		Last = P;
	}
	ProcessMouseButtonUpEvent(Window, FPointerEvent(0, To, Last, TArray<FKey>(), EKeys::LeftMouseButton, 0.0f, FModifierKeysState()));
}

// Sends character events only, without key down or up. Shift is set just for A to Z, so "aB!"
// gives off, on, off.
void FSlateApplication::TypeText(const FString& Text)
{
	for (int32 I = 0; I < Text.Len(); ++I)
	{
		FModifierKeysState Modifiers;
		Modifiers.bShift = Text[I] >= 'A' && Text[I] <= 'Z';
		ProcessKeyCharEvent(FCharacterEvent(Text[I], Modifiers));
	}
}

void FSlateApplication::PressKey(const FKey& Key, const FModifierKeysState& Modifiers)
{
	ProcessKeyDownEvent(FKeyEvent(Key, Modifiers));
	ProcessKeyUpEvent(FKeyEvent(Key, Modifiers));
}

// Opens Content as a popup in the window that holds Owner; without such a window nothing is shown.
void FSlateApplication::PushMenu(const TSharedRef<SWidget>& Owner, const TSharedRef<SWidget>& Content, const FVector2D& PositionInWindow, float Scale)
{
	TSharedPtr<SWindow> Window = FindWidgetWindow(Owner);
	if (!Window.IsValid())
	{
		return;
	}
	// Measured before it is added, at the combined scale: a DPI factor of 1.5 and a Scale of 2
	// give 3.
	Content->SlatePrepass(Window->GetDPIScaleFactor() * Scale);
	Window->AddPopup(Content, PositionInWindow, Owner, Scale);
}

void FSlateApplication::DismissMenusOwnedBy(const SWidget* Owner)
{
	for (const TSharedRef<SWindow>& Window : Windows) Window->RemovePopupsOwnedBy(Owner);
}

void FSlateApplication::DismissAllMenus()
{
	for (const TSharedRef<SWindow>& Window : Windows) Window->DismissAllPopups();
}

bool FSlateApplication::AnyMenusVisible() const
{
	for (const TSharedRef<SWindow>& Window : Windows)
		if (Window->HasPopups()) return true;
	return false;
}

void FSlateApplication::OnMouseDown(const TSharedPtr<FGenericWindow>& Native, EMouseButtons Button, FVector2D Position, FPlatformModifierKeys Modifiers)
{
	if (TSharedPtr<SWindow> Window = FindWindow(Native))
	{
		const FKey Key = ButtonKey(Button);
		// Added before the event is built, so a press lists its own button as down. OnMouseUp
		// removes it first for the opposite result.
		if (!PressedButtons.Contains(Key)) PressedButtons.Add(Key);
		ProcessMouseButtonDownEvent(Window.ToSharedRef(), MakeMouseEvent(Position, Key, 0.0f, Modifiers));
	}
}

void FSlateApplication::OnMouseUp(const TSharedPtr<FGenericWindow>& Native, EMouseButtons Button, FVector2D Position, FPlatformModifierKeys Modifiers)
{
	if (TSharedPtr<SWindow> Window = FindWindow(Native))
	{
		const FKey Key = ButtonKey(Button);
		PressedButtons.Remove(Key);
		ProcessMouseButtonUpEvent(Window.ToSharedRef(), MakeMouseEvent(Position, Key, 0.0f, Modifiers));
	}
}

void FSlateApplication::OnMouseMove(const TSharedPtr<FGenericWindow>& Native, FVector2D Position, FPlatformModifierKeys Modifiers)
{
	if (TSharedPtr<SWindow> Window = FindWindow(Native))
	{
		ProcessMouseMoveEvent(Window.ToSharedRef(), MakeMouseEvent(Position, EKeys::Invalid, 0.0f, Modifiers));
	}
}

void FSlateApplication::OnMouseWheel(const TSharedPtr<FGenericWindow>& Native, float Delta, FVector2D Position, FPlatformModifierKeys Modifiers)
{
	if (TSharedPtr<SWindow> Window = FindWindow(Native))
	{
		ProcessMouseWheelEvent(Window.ToSharedRef(), MakeMouseEvent(Position, EKeys::MouseWheelAxis, Delta, Modifiers));
	}
}

void FSlateApplication::OnKeyDown(const TSharedPtr<FGenericWindow>&, const FString& KeyName, TCHAR Character, bool bRepeat, FPlatformModifierKeys Modifiers)
{
	ProcessKeyDownEvent(FKeyEvent(FKey(FName(*KeyName)), ToModifiers(Modifiers), 0, bRepeat, Character));
	// A character follows the key press unless Control or Alt is held, so Ctrl+C stays a plain key
	// event. It is sent whether or not the key down was handled.
	if (Character != 0 && !Modifiers.bControl && !Modifiers.bAlt)
	{
		ProcessKeyCharEvent(FCharacterEvent(Character, ToModifiers(Modifiers)));
	}
}

void FSlateApplication::OnKeyUp(const TSharedPtr<FGenericWindow>&, const FString& KeyName, FPlatformModifierKeys Modifiers)
{
	ProcessKeyUpEvent(FKeyEvent(FKey(FName(*KeyName)), ToModifiers(Modifiers)));
}

void FSlateApplication::OnSizeChanged(const TSharedPtr<FGenericWindow>& Native, int32, int32)
{
	if (TSharedPtr<SWindow> Window = FindWindow(Native))
	{
		OnWindowResized.Broadcast(Window.ToSharedRef());
	}
}

void FSlateApplication::OnMovedWindow(const TSharedPtr<FGenericWindow>& Native, int32 X, int32 Y)
{
	if (TSharedPtr<SWindow> Window = FindWindow(Native))
	{
		Window->SetCachedScreenPosition(FVector2D(X, Y));
	}
}

void FSlateApplication::OnWindowClose(const TSharedPtr<FGenericWindow>& Native)
{
	if (TSharedPtr<SWindow> Window = FindWindow(Native))
	{
		// An override takes the close request over completely: the window stays open unless the
		// override destroys it.
		if (Window->GetRequestDestroyWindowOverride())
		{
			Window->GetRequestDestroyWindowOverride()(Window.ToSharedRef());
		}
		else
		{
			RequestDestroyWindow(Window.ToSharedRef());
		}
	}
}

void FSlateApplication::OnWindowActivationChanged(const TSharedPtr<FGenericWindow>& Native, bool bActive)
{
	TSharedPtr<SWindow> Window = FindWindow(Native);
	if (!Window.IsValid()) return;
	if (bActive)
	{
		if (Window->GetActivationPolicy() == EWindowActivationPolicy::Never) return;
		// The Old != Window test keeps a window that is already active from being switched off and
		// on again.
		if (TSharedPtr<SWindow> Old = ActiveWindow.Pin(); Old.IsValid() && Old != Window) Old->SetActive(false);
		ActiveWindow = Window;
		Window->SetActive(true);
	}
	else
	{
		Window->SetActive(false);
		if (ActiveWindow.Pin() == Window) ActiveWindow.Reset();
		// A window that goes inactive loses its pointer captures.
		for (auto It = Captors.CreateIterator(); It; ++It)
		{
			TSharedPtr<SWidget> Captor = It.Value().Pin();
			// The window is still registered here, so its captors are found by comparing windows.
			// Captures held in other windows are kept.
			if (Captor.IsValid() && FindWidgetWindow(Captor.ToSharedRef()) == Window)
			{
				It.RemoveCurrent();
				Captor->OnMouseCaptureLost(FCaptureLostEvent(0, 0));
			}
		}
	}
}
