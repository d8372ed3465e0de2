/*
 * Wraps a native window and drives the widget tree inside it. Until the native window exists,
 * position and size are kept as initial values, and many calls do nothing or store their argument.
 * For a frame, PaintWindow lays out the content and popups and fills the element list and hit-test
 * grid; RenderAndPresent then turns that list into an image and hands it to the native window.
 * Sizes on the native side are in pixels, while widgets work in units divided by the DPI scale.
 */
#include "Widgets/SWindow.h"

#include "Framework/Application/SlateApplication.h"
#include "Styling/AppStyle.h"

void SWindow::Construct(const FArguments& InArgs)
{
	Title = InArgs._Title;
	// Both dimensions must be positive, otherwise InitialSize keeps the value it had.
	if (InArgs._ClientSize.X > 0 && InArgs._ClientSize.Y > 0)
	{
		InitialSize = InArgs._ClientSize;
	}
	InitialPosition = InArgs._ScreenPosition;
	bIsTopmost = InArgs._IsTopmostWindow;
	bIsModal = InArgs._IsModal;
	bFocusWhenFirstShown = InArgs._FocusWhenFirstShown;
	bAdjustForDPI = InArgs._AdjustInitialSizeAndPositionForDPIScale;
	AutoCenterRule = InArgs._AutoCenter;
	SizingRule = InArgs._SizingRule;
	Transparency = InArgs._SupportsTransparency;
	Opacity = InArgs._InitialOpacity;
	ActivationPolicy = InArgs._ActivationPolicy;
	bUseOSWindowBorder = InArgs._UseOSWindowBorder;
	bHasCloseButton = InArgs._HasCloseButton;
	bHasMaximize = InArgs._SupportsMaximize;
	bHasMinimize = InArgs._SupportsMinimize;
	WindowType = InArgs._Type;
	BackgroundColor = InArgs._BackgroundColor.IsSet() ? InArgs._BackgroundColor : TAttribute<FLinearColor>(FAppStyle::GetColor("WindowBackground"));
	ChildSlot.AttachWidget(InArgs._Content);
}

void SWindow::SetTitle(const FText& InTitle)
{
	Title = InTitle;
	if (NativeWindow.IsValid()) NativeWindow->SetTitle(Title.ToString());
}

void SWindow::ShowWindow()
{
	if (!NativeWindow.IsValid()) return;
	NativeWindow->Show();
	// Recorded only once a native window exists, so an earlier call does not use up the activation
	// on first show.
	const bool bFirstShow = !bHasBeenShown;
	bHasBeenShown = true;
	if (bFirstShow && bFocusWhenFirstShown && ActivationPolicy != EWindowActivationPolicy::Never && FSlateApplication::IsInitialized())
	{
		FSlateApplication::Get().ActivateWindow(StaticCastSharedRef<SWindow>(AsShared()));
	}
}

void SWindow::SetActive(bool bActive)
{
	// The events report changes, so setting the same state twice fires nothing.
	if (bActive == bIsActive) return;
	bIsActive = bActive;
	if (bActive) WindowActivatedEvent.Broadcast();
	else WindowDeactivatedEvent.Broadcast();
}

void SWindow::DestroyWindowImmediately()
{
	// Holds a strong reference, so the window outlives its own teardown even if the application
	// drops its last one.
	TSharedRef<SWindow> Self = StaticCastSharedRef<SWindow>(AsShared());
	if (FSlateApplication::IsInitialized()) FSlateApplication::Get().DestroyWindowImmediately(Self);
	else if (NativeWindow.IsValid()) NativeWindow->Destroy();
}

void SWindow::HideWindow()
{
	if (NativeWindow.IsValid()) NativeWindow->Hide();
}

bool SWindow::IsVisible() const { return NativeWindow.IsValid() && NativeWindow->IsVisible(); }

void SWindow::BringToFront(bool bForce)
{
	if (NativeWindow.IsValid()) NativeWindow->BringToFront(bForce);
}

void SWindow::HACK_ForceToFront()
{
	if (NativeWindow.IsValid()) NativeWindow->HACK_ForceToFront();
}

FMargin SWindow::GetWindowBorderSize(bool bIncTitleBar) const
{
	if (!NativeWindow.IsValid()) return FMargin();
	const float Border = float(NativeWindow->GetWindowBorderSize());
	// The title bar adds to the top only: border 4 and title bar 30 give 4, 34, 4, 4.
	return FMargin(Border, Border + (bIncTitleBar ? GetTitleBarSize() : 0.0f), Border, Border);
}

float SWindow::GetTitleBarSize() const
{
	return NativeWindow.IsValid() ? float(NativeWindow->GetWindowTitleBarSize()) : 0.0f;
}

void SWindow::MoveWindowTo(const FVector2D& NewPosition)
{
	if (NativeWindow.IsValid()) NativeWindow->MoveWindowTo(int32(NewPosition.X), int32(NewPosition.Y));
	else InitialPosition = NewPosition;
}

void SWindow::Resize(const FVector2D& NewSize)
{
	// Where the window is now, not where the last report put it.
	const FVector2D Position = NativeWindow.IsValid() ? FVector2D(NativeWindow->GetPosition().X, NativeWindow->GetPosition().Y) : InitialPosition;
	ReshapeWindow(Position, NewSize);
}

void SWindow::ReshapeWindow(const FVector2D& NewPosition, const FVector2D& NewSize)
{
	if (!NativeWindow.IsValid())
	{
		InitialPosition = NewPosition;
		InitialSize = NewSize;
		return;
	}
	// The native size is read before and after, because the window may not take the size asked
	// for. A pure move sends no resize event.
	const FIntPoint OldSize = NativeWindow->GetSize();
	NativeWindow->ReshapeWindow(int32(NewPosition.X), int32(NewPosition.Y), int32(NewSize.X), int32(NewSize.Y));
	if (OldSize != NativeWindow->GetSize() && FSlateApplication::IsInitialized())
	{
		FSlateApplication::Get().OnWindowResized.Broadcast(StaticCastSharedRef<SWindow>(AsShared()));
	}
}

FVector2D SWindow::GetPositionInScreen() const
{
	// ScreenPosition is the last reported position and can lag behind the native window, which is
	// why Resize does not use it.
	return NativeWindow.IsValid() ? ScreenPosition : InitialPosition;
}

FVector2D SWindow::GetSizeInScreen() const
{
	if (!NativeWindow.IsValid()) return InitialSize;
	const FIntPoint S = NativeWindow->GetSize();
	return FVector2D(S.X, S.Y);
}

float SWindow::GetDPIScaleFactor() const { return NativeWindow.IsValid() ? NativeWindow->GetDPIScaleFactor() : 1.0f; }

FGeometry SWindow::GetWindowGeometryInScreen() const
{
	const float Scale = GetDPIScaleFactor();
	// Pixels to layout units: 1920 pixels at scale 1.5 become 1280 units.
	return FGeometry::MakeRoot(GetSizeInScreen() / double(Scale), Scale);
}

void SWindow::NotifyWindowBeingDestroyed()
{
	if (bDestroyNotified) return;
	// Set before the callback, so that a close handler leading back here does not run a second
	// time.
	bDestroyNotified = true;
	Popups.Reset();
	if (OnWindowClosed)
	{
		OnWindowClosed(StaticCastSharedRef<SWindow>(AsShared()));
	}
}

void SWindow::AddPopup(const TSharedRef<SWidget>& Content, const FVector2D& Position, const TSharedPtr<SWidget>& Owner, float Scale)
{
	// GetPopupGeometry divides by the scale, so zero or less is replaced by 1.
	Popups.Add(FPopup{Content, Position, Owner, Scale > 0.0f ? Scale : 1.0f});
}

void SWindow::RemovePopupsOwnedBy(const SWidget* Owner)
{
	// An expired owner pins to null, so passing null removes popups whose owner is gone or was
	// never given.
	Popups.RemoveAll([Owner](const FPopup& P) { return P.Owner.Pin().Get() == Owner; });
}

void SWindow::DismissAllPopups() { Popups.Reset(); }

// Index must be valid. Position and size are worked out in window units: a desired width of 200 at
// popup scale 2 takes 400, capped at the window's width, and is divided by the scale again for the
// child geometry.
FGeometry SWindow::GetPopupGeometry(int32 Index) const
{
	const FGeometry Root = GetWindowGeometryInScreen();
	const FPopup& Popup = Popups[Index];
	const FVector2D Desired = Popup.Content->GetDesiredSize() * double(Popup.Scale);
	const FVector2D Room = Root.GetLocalSize();
	FVector2D Size(FMath::Min(Desired.X, Room.X), FMath::Min(Desired.Y, Room.Y));
	FVector2D Position = Popup.Position;
	// Keep the popup in the window: shift it left, and above its anchor when no room below.
	Position.X = FMath::Clamp(Position.X, 0.0, Room.X - Size.X);
	// The popup moves up just until its bottom meets the window's: at 500 with height 200 in a
	// room of 600 it goes to 400.
	if (Position.Y + Size.Y > Room.Y) Position.Y = FMath::Max(0.0, Room.Y - Size.Y);
	return Root.MakeChild(Position, Size / double(Popup.Scale), Popup.Scale);
}

FChildren* SWindow::GetChildren() { return &WindowChildren; }

void SWindow::TickWindow(double InCurrentTime, float DeltaTime)
{
	const FGeometry Root = GetWindowGeometryInScreen();
	SlatePrepass(Root.Scale);
	ChildSlot.GetWidget()->AssignParentWidget(AsShared());
	TickWidgetsRecursively(Root, InCurrentTime, DeltaTime);
	// Ticking can add or remove popups, so the count is read again on each pass and Content holds
	// its own reference.
	for (int32 Index = 0; Index < Popups.Num(); ++Index)
	{
		const TSharedRef<SWidget> Content = Popups[Index].Content;
		Content->AssignParentWidget(AsShared());
		Content->TickWidgetsRecursively(GetPopupGeometry(Index), InCurrentTime, DeltaTime);
	}
}

void SWindow::PaintWindow(double InCurrentTime, float DeltaTime)
{
	const FGeometry Root = GetWindowGeometryInScreen();
	SlatePrepass(Root.Scale);
	// Both are refilled by the Paint calls below. Without the reset, elements and hit-test entries
	// of the last frame would remain.
	ElementList.Reset();
	HittestGrid.Reset();
	FPaintArgs Args;
	Args.Grid = &HittestGrid;
	Args.CurrentTime = InCurrentTime;
	Args.DeltaTime = DeltaTime;
	const FSlateRect Culling = Root.GetLayoutBoundingRect();
	int32 MaxLayer = Paint(Args, Root, Culling, ElementList, 0, FWidgetStyle(), true);
	for (int32 Index = 0; Index < Popups.Num(); ++Index)
	{
		const TSharedRef<SWidget> Content = Popups[Index].Content;
		Content->AssignParentWidget(AsShared());
		// Starting one above the highest layer so far puts popups over the window's content, and
		// later popups over earlier ones.
		MaxLayer = Content->Paint(Args, GetPopupGeometry(Index), Culling, ElementList, MaxLayer + 1, FWidgetStyle(), true);
	}
	bPainted = true;
}

void SWindow::RenderAndPresent()
{
	const FVector2D Size = GetSizeInScreen();
	// Draws the list left by the last PaintWindow, so that has to run first for changes to show.
	// The image is made even without a native window to present it.
	FSlateCairoRenderer::Render(ElementList, int32(Size.X), int32(Size.Y), BackgroundColor.Get(), RenderedImage);
	if (NativeWindow.IsValid())
	{
		NativeWindow->Present(RenderedImage.Pixels.GetData(), RenderedImage.Width, RenderedImage.Height);
	}
}

int32 SWindow::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	return SCompoundWidget::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled);
}
