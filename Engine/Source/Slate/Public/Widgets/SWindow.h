#pragma once

// A top-level window: its native window (ApplicationCore), its content, the popups
// (menus) open in it, and the image its last frame rendered. Its units are slate units:
// window pixels divided by the DPI scale.

#include "CoreMinimal.h"
#include "GenericPlatform/GenericWindow.h"
#include "Misc/CoreDelegates.h"
#include "Rendering/SlateRenderer.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

enum class EAutoCenter : uint8
{
	None,
	PrimaryWorkArea,
	PreferredWorkArea,
};

enum class ESizingRule : uint8
{
	FixedSize,
	Autosized,
	UserSized,
};

enum class EWindowTransparency : uint8
{
	None,
	PerWindow,
	PerPixel,
};

// When a window becomes the active one: never, whenever asked, or also on its first
// show. A window made not to take focus when first shown is not activated by that show.
enum class EWindowActivationPolicy : uint8
{
	Never,
	Always,
	FirstShown,
};

enum class EWindowType : uint8
{
	Normal,
	Menu,
	ToolTip,
	Notification,
	CursorDecorator,
	GameWindow,
};

class SWindow : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SWindow)
		: _AdjustInitialSizeAndPositionForDPIScale(true), _AutoCenter(EAutoCenter::None), _SizingRule(ESizingRule::UserSized),
		  _SupportsTransparency(EWindowTransparency::None), _InitialOpacity(1.0f), _FocusWhenFirstShown(true),
		  _ActivationPolicy(EWindowActivationPolicy::Always), _UseOSWindowBorder(false), _HasCloseButton(true), _SupportsMaximize(true),
		  _SupportsMinimize(true), _CreateTitleBar(true), _Type(EWindowType::Normal)
	{
	}
	SLATE_ARGUMENT(FText, Title)
	// Slate units, made pixels by the DPI scale of the monitor at the position when
	// AdjustInitialSizeAndPositionForDPIScale (the default), else pixels as they stand.
	SLATE_ARGUMENT(FVector2D, ClientSize)
	SLATE_ARGUMENT(FVector2D, ScreenPosition)
	SLATE_ARGUMENT(bool, AdjustInitialSizeAndPositionForDPIScale)
	SLATE_ARGUMENT(EAutoCenter, AutoCenter)
	SLATE_ARGUMENT(ESizingRule, SizingRule)
	SLATE_ARGUMENT(EWindowTransparency, SupportsTransparency)
	SLATE_ARGUMENT(float, InitialOpacity)
	SLATE_ARGUMENT(bool, IsTopmostWindow)
	SLATE_ARGUMENT(bool, IsModal)
	SLATE_ARGUMENT(bool, FocusWhenFirstShown)
	SLATE_ARGUMENT(EWindowActivationPolicy, ActivationPolicy)
	SLATE_ARGUMENT(bool, UseOSWindowBorder)
	SLATE_ARGUMENT(bool, HasCloseButton)
	SLATE_ARGUMENT(bool, SupportsMaximize)
	SLATE_ARGUMENT(bool, SupportsMinimize)
	SLATE_ARGUMENT(bool, CreateTitleBar)
	SLATE_ARGUMENT(EWindowType, Type)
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
	// Closes the window now: the application lets go of it, the closed callback runs, the
	// native window is destroyed.
	void DestroyWindowImmediately();
	// False: the viewport keeps the window's size (the window is not resized by content).
	void SetViewportSizeDrivenByWindow(bool bDriven) { bViewportSizeDrivenByWindow = bDriven; }
	bool IsViewportSizeDrivenByWindow() const { return bViewportSizeDrivenByWindow; }
	TCoreMulticastDelegate<>& GetOnWindowActivatedEvent() { return WindowActivatedEvent; }
	TCoreMulticastDelegate<>& GetOnWindowDeactivatedEvent() { return WindowDeactivatedEvent; }
	bool ShouldAdjustInitialSizeAndPositionForDPIScale() const { return bAdjustForDPI; }
	EAutoCenter GetAutoCenterRule() const { return AutoCenterRule; }
	ESizingRule GetSizingRule() const { return SizingRule; }
	EWindowTransparency GetTransparencySupport() const { return Transparency; }
	float GetOpacity() const { return Opacity; }
	EWindowActivationPolicy GetActivationPolicy() const { return ActivationPolicy; }
	bool IsFocusedInitially() const { return bFocusWhenFirstShown; }
	bool HasOSWindowBorder() const { return bUseOSWindowBorder; }
	bool HasCloseBox() const { return bHasCloseButton; }
	bool HasMaximizeBox() const { return bHasMaximize; }
	bool HasMinimizeBox() const { return bHasMinimize; }
	EWindowType GetType() const { return WindowType; }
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
	// Broadcasts the activation or deactivation event on a change.
	void SetActive(bool bActive);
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
	bool bAdjustForDPI = true;
	bool bHasBeenShown = false;
	bool bViewportSizeDrivenByWindow = true;
	EAutoCenter AutoCenterRule = EAutoCenter::None;
	ESizingRule SizingRule = ESizingRule::UserSized;
	EWindowTransparency Transparency = EWindowTransparency::None;
	float Opacity = 1.0f;
	EWindowActivationPolicy ActivationPolicy = EWindowActivationPolicy::Always;
	bool bUseOSWindowBorder = false;
	bool bHasCloseButton = true;
	bool bHasMaximize = true;
	bool bHasMinimize = true;
	EWindowType WindowType = EWindowType::Normal;
	TCoreMulticastDelegate<> WindowActivatedEvent;
	TCoreMulticastDelegate<> WindowDeactivatedEvent;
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
