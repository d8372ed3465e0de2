#pragma once

// A top-level window: its native window (ApplicationCore), its content, the popups
// (menus) open in it, and the image its last frame rendered. Its units are slate units:
// window pixels divided by the DPI scale.

#include "CoreMinimal.h"
#include "GenericPlatform/GenericWindow.h"
#include "Rendering/SlateRenderer.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

class SWindow : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SWindow) {}
	SLATE_ARGUMENT(FText, Title)
	// Pixels.
	SLATE_ARGUMENT(FVector2D, ClientSize)
	SLATE_ARGUMENT(FVector2D, ScreenPosition)
	SLATE_ARGUMENT(bool, IsTopmostWindow)
	SLATE_ARGUMENT(bool, IsModal)
	SLATE_ARGUMENT(bool, FocusWhenFirstShown)
	SLATE_ATTRIBUTE(FLinearColor, BackgroundColor)
	SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	void SetContent(const TSharedRef<SWidget>& InContent) { ChildSlot.AttachWidget(InContent); }
	TSharedRef<SWidget> GetContent() const { return ChildSlot.GetWidget(); }
	FText GetTitle() const { return Title; }
	void SetTitle(const FText& InTitle);

	// The native window is made when the application adds this window.
	void SetNativeWindow(const TSharedRef<FGenericWindow>& InNative)
	{
		NativeWindow = InNative;
		ScreenPosition = FVector2D(InNative->GetPosition().X, InNative->GetPosition().Y);
	}
	const TSharedPtr<FGenericWindow>& GetNativeWindow() const { return NativeWindow; }

	void ShowWindow();
	void HideWindow();
	bool IsVisible() const;
	// bForce: also when another program has the focus.
	void BringToFront(bool bForce = false);
	void HACK_ForceToFront();
	void MoveWindowTo(const FVector2D& NewPosition);
	void Resize(const FVector2D& NewClientSizePixels);
	void ReshapeWindow(const FVector2D& NewPosition, const FVector2D& NewSize);
	// Where the system last reported the window (a move shows once the system reports it).
	FVector2D GetPositionInScreen() const;
	void SetCachedScreenPosition(const FVector2D& NewPosition) { ScreenPosition = NewPosition; }
	// The system frame's thickness on each side, the title bar added to the top when asked.
	FMargin GetWindowBorderSize(bool bIncTitleBar = false) const;
	float GetTitleBarSize() const;
	// The area the game viewport takes (zero when the window shows no viewport).
	FVector2D GetViewportSize() const { return ViewportSize; }
	void SetViewportSize(const FVector2D& InViewportSize) { ViewportSize = InViewportSize; }
	FVector2D GetSizeInScreen() const;
	FVector2D GetClientSizeInScreen() const { return GetSizeInScreen(); }
	float GetDPIScaleFactor() const;
	bool IsModalWindow() const { return bIsModal; }
	bool IsTopmostWindow() const { return bIsTopmost; }
	bool IsActive() const { return bIsActive; }
	void SetActive(bool bActive) { bIsActive = bActive; }
	// The root geometry: the client area in slate units at the DPI scale.
	FGeometry GetWindowGeometryInScreen() const;

	using FOnWindowClosed = TFunction<void(const TSharedRef<SWindow>&)>;
	void SetOnWindowClosed(FOnWindowClosed InCallback) { OnWindowClosed = MoveTemp(InCallback); }
	// Called by the application when the window goes (once).
	void NotifyWindowBeingDestroyed();
	using FRequestDestroyWindowOverride = TFunction<void(const TSharedRef<SWindow>&)>;
	// What a close request from the system does (default: the application destroys it).
	void SetRequestDestroyWindowOverride(FRequestDestroyWindowOverride In) { RequestDestroyOverride = MoveTemp(In); }
	const FRequestDestroyWindowOverride& GetRequestDestroyWindowOverride() const { return RequestDestroyOverride; }

	// Popups (menus) in this window, drawn over the content and hit first.
	struct FPopup
	{
		TSharedRef<SWidget> Content;
		// Slate units in the window.
		FVector2D Position;
		TWeakPtr<SWidget> Owner;
		// Window units per content unit (a menu takes its owner's scale).
		float Scale = 1.0f;
	};
	void AddPopup(const TSharedRef<SWidget>& Content, const FVector2D& Position, const TSharedPtr<SWidget>& Owner, float Scale = 1.0f);
	void RemovePopupsOwnedBy(const SWidget* Owner);
	void DismissAllPopups();
	bool HasPopups() const { return Popups.Num() > 0; }
	const TArray<FPopup>& GetPopups() const { return Popups; }
	// Where a popup is arranged (clamped into the window).
	FGeometry GetPopupGeometry(int32 Index) const;

	// One frame of this window: tick, layout, paint into the element list and hit grid.
	void TickWindow(double CurrentTime, float DeltaTime);
	void PaintWindow(double CurrentTime, float DeltaTime);
	// Renders the last paint into the window's image and presents it natively.
	void RenderAndPresent();
	const FSlateWindowElementList& GetElementList() const { return ElementList; }
	const FHittestGrid& GetHittestGrid() const { return HittestGrid; }
	const FSlateImage& GetRenderedImage() const { return RenderedImage; }
	bool HasEverBeenPainted() const { return bPainted; }

	FChildren* GetChildren() override;

protected:
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	class FWindowChildren : public FChildren
	{
	public:
		explicit FWindowChildren(SWindow& InOwner) : Owner(InOwner) {}
		int32 Num() const override { return 1 + Owner.Popups.Num(); }
		TSharedRef<SWidget> GetChildAt(int32 Index) const override
		{
			return Index == 0 ? Owner.ChildSlot.GetWidget() : Owner.Popups[Index - 1].Content;
		}

	private:
		SWindow& Owner;
	};

	FText Title;
	FVector2D InitialSize = FVector2D(640, 480);
	FVector2D InitialPosition = FVector2D::ZeroVector;
	FVector2D ScreenPosition = FVector2D::ZeroVector;
	FVector2D ViewportSize = FVector2D::ZeroVector;
	bool bIsTopmost = false;
	bool bIsModal = false;
	bool bFocusWhenFirstShown = true;
	bool bIsActive = false;
	bool bPainted = false;
	bool bDestroyNotified = false;
	TAttribute<FLinearColor> BackgroundColor;
	TSharedPtr<FGenericWindow> NativeWindow;
	FOnWindowClosed OnWindowClosed;
	FRequestDestroyWindowOverride RequestDestroyOverride;
	TArray<FPopup> Popups;
	FWindowChildren WindowChildren{*this};
	FSlateWindowElementList ElementList;
	FHittestGrid HittestGrid;
	FSlateImage RenderedImage;

	friend class FSlateApplication;
};
