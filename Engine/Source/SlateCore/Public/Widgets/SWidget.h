#pragma once

// The widget base. A frame of the application runs, per window: input, then Tick over
// the arranged, visible widgets, then the desired-size pass (children first), then Paint,
// which records draw elements and the hit-test entries input is routed by.

#include "CoreMinimal.h"
#include "Input/Events.h"
#include "Input/Reply.h"
#include "Layout/Geometry.h"
#include "Layout/Visibility.h"
#include "Math/Color.h"
#include "Misc/Attribute.h"
#include "Rendering/DrawElements.h"
#include "Templates/SharedPointer.h"

class SWidget;
class FChildren;

// The widgets under the pointer, in paint order, recorded by Paint.
class FHittestGrid
{
public:
	struct FEntry
	{
		TWeakPtr<SWidget> Widget;
		FSlateRect Rect;
	};
	void Reset() { Entries.Reset(); }
	void Add(const TSharedRef<SWidget>& Widget, const FSlateRect& Rect) { Entries.Add(FEntry{Widget, Rect}); }
	// The widget last painted under the point, then its parents up to the root.
	TArray<TSharedRef<SWidget>> GetBubblePath(const FVector2D& Point) const;
	const TArray<FEntry>& GetEntries() const { return Entries; }

private:
	TArray<FEntry> Entries;
};

struct FPaintArgs
{
	FHittestGrid* Grid = nullptr;
	double CurrentTime = 0.0;
	float DeltaTime = 0.0f;
};

struct FWidgetStyle
{
	FLinearColor ColorAndOpacityTint = FLinearColor::White;
	FLinearColor ForegroundColor = FLinearColor::White;
	FWidgetStyle& BlendColorAndOpacityTint(const FLinearColor& C)
	{
		ColorAndOpacityTint = ColorAndOpacityTint * C;
		return *this;
	}
	FWidgetStyle& SetForegroundColor(const FLinearColor& C)
	{
		ForegroundColor = C;
		return *this;
	}
};

struct FArrangedWidget
{
	TSharedRef<SWidget> Widget;
	FGeometry Geometry;
};

class FArrangedChildren
{
public:
	explicit FArrangedChildren(bool bInIncludeHidden = false) : bIncludeHidden(bInIncludeHidden) {}
	// Keeps only what the filter accepts (visible widgets unless hidden ones are asked for).
	void AddWidget(EVisibility Visibility, const FArrangedWidget& Widget);
	bool Accepts(EVisibility Visibility) const { return bIncludeHidden ? Visibility.TakesSpace() : Visibility.IsVisible(); }
	int32 Num() const { return Array.Num(); }
	const FArrangedWidget& operator[](int32 Index) const { return Array[Index]; }
	auto begin() const { return Array.begin(); }
	auto end() const { return Array.end(); }

private:
	TArray<FArrangedWidget> Array;
	bool bIncludeHidden;
};

class SWidget : public TSharedFromThis<SWidget>
{
public:
	SWidget();
	virtual ~SWidget();
	SWidget(const SWidget&) = delete;
	SWidget& operator=(const SWidget&) = delete;

	// Layout.
	void SlatePrepass(float LayoutScaleMultiplier = 1.0f);
	const FVector2D& GetDesiredSize() const { return DesiredSize; }
	void ArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const;
	virtual FChildren* GetChildren();

	// Paint: records this widget (geometry, hit test) and calls OnPaint; answers the
	// highest layer used.
	int32 Paint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& CullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const;
	// Ticks this widget and, through the arrangement, every visible descendant.
	void TickWidgetsRecursively(const FGeometry& AllottedGeometry, double CurrentTime, float DeltaTime);
	virtual void Tick(const FGeometry&, const double, const float) {}

	// Input (geometry: the widget's own, from the last paint).
	virtual FReply OnMouseButtonDown(const FGeometry&, const FPointerEvent&) { return FReply::Unhandled(); }
	virtual FReply OnMouseButtonUp(const FGeometry&, const FPointerEvent&) { return FReply::Unhandled(); }
	virtual FReply OnMouseMove(const FGeometry&, const FPointerEvent&) { return FReply::Unhandled(); }
	virtual FReply OnMouseWheel(const FGeometry&, const FPointerEvent&) { return FReply::Unhandled(); }
	virtual FReply OnMouseButtonDoubleClick(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
	{
		return OnMouseButtonDown(MyGeometry, MouseEvent);
	}
	virtual void OnMouseEnter(const FGeometry&, const FPointerEvent&) { bIsHovered = true; }
	virtual void OnMouseLeave(const FPointerEvent&) { bIsHovered = false; }
	virtual void OnMouseCaptureLost(const FCaptureLostEvent&) {}
	virtual FReply OnTouchStarted(const FGeometry&, const FPointerEvent&) { return FReply::Unhandled(); }
	virtual FReply OnTouchMoved(const FGeometry&, const FPointerEvent&) { return FReply::Unhandled(); }
	virtual FReply OnTouchEnded(const FGeometry&, const FPointerEvent&) { return FReply::Unhandled(); }
	virtual FReply OnKeyDown(const FGeometry&, const FKeyEvent&) { return FReply::Unhandled(); }
	virtual FReply OnKeyUp(const FGeometry&, const FKeyEvent&) { return FReply::Unhandled(); }
	virtual FReply OnKeyChar(const FGeometry&, const FCharacterEvent&) { return FReply::Unhandled(); }
	virtual bool SupportsKeyboardFocus() const { return false; }
	virtual FReply OnFocusReceived(const FGeometry&, const FFocusEvent&) { return FReply::Unhandled(); }
	virtual void OnFocusLost(const FFocusEvent&) {}
	bool IsHovered() const { return bIsHovered; }
	bool HasKeyboardFocus() const;
	bool HasMouseCapture() const;

	// State.
	EVisibility GetVisibility() const { return Visibility.Get(); }
	void SetVisibility(TAttribute<EVisibility> InVisibility) { Visibility = InVisibility; }
	bool IsEnabled() const { return EnabledState.Get(); }
	void SetEnabled(TAttribute<bool> InEnabled) { EnabledState = InEnabled; }
	EWidgetClipping GetClipping() const { return Clipping; }
	void SetClipping(EWidgetClipping InClipping) { Clipping = InClipping; }
	FName GetTag() const { return Tag; }
	void SetTag(FName InTag) { Tag = InTag; }
	FName GetType() const { return TypeName; }
	FString GetTypeAsString() const { return TypeName.ToString(); }
	void SetTypeName(FName InType) { TypeName = InType; }

	// The geometry of the last paint, and whether the last frame painted this widget.
	const FGeometry& GetCachedGeometry() const { return CachedGeometry; }
	const FGeometry& GetPaintSpaceGeometry() const { return CachedGeometry; }
	uint64 GetLastPaintFrame() const { return LastPaintFrame; }
	bool WasPaintedInFrame(uint64 Frame) const { return LastPaintFrame == Frame; }
	TSharedPtr<SWidget> GetParentWidget() const { return ParentWidget.Pin(); }
	void AssignParentWidget(const TSharedPtr<SWidget>& Parent) { ParentWidget = Parent; }
	// How many times this widget has ticked (for tests of the tick rule).
	int32 GetTickCount() const { return TickCount; }

	// The frame counter the application advances; Paint stamps it.
	static uint64 GetCurrentFrame();
	static void AdvanceFrame();

	virtual void Invalidate() {}

protected:
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const = 0;
	virtual void OnArrangeChildren(const FGeometry&, FArrangedChildren&) const {}
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const = 0;
	bool ShouldBeEnabled(bool bParentEnabled) const { return bParentEnabled && IsEnabled(); }
	// Paints the arranged children in order; every child starts one layer above LayerId.
	int32 PaintArrangedChildren(const FPaintArgs& Args, const FArrangedChildren& Children, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const;

public:
	// Set by the declarative syntax before Construct.
	TAttribute<EVisibility> Visibility;
	TAttribute<bool> EnabledState;

private:
	EWidgetClipping Clipping = EWidgetClipping::Inherit;
	FName Tag;
	FName TypeName;
	FVector2D DesiredSize = FVector2D::ZeroVector;
	mutable FGeometry CachedGeometry;
	mutable uint64 LastPaintFrame = 0;
	mutable TWeakPtr<SWidget> ParentWidget;
	bool bIsHovered = false;
	int32 TickCount = 0;
};

// Children of a widget, by index.
class FChildren
{
public:
	virtual ~FChildren() = default;
	virtual int32 Num() const = 0;
	virtual TSharedRef<SWidget> GetChildAt(int32 Index) const = 0;
};

class FNoChildren : public FChildren
{
public:
	int32 Num() const override { return 0; }
	TSharedRef<SWidget> GetChildAt(int32) const override;
	static FNoChildren NoChildrenInstance;
};

// Answered by the application (Slate), which owns focus and capture.
struct FSlateInputQueries
{
	static bool (*HasFocus)(const SWidget* Widget);
	static bool (*HasCapture)(const SWidget* Widget);
};

class SNullWidget
{
public:
	static TSharedRef<SWidget> NullWidget;
};

// Where a child goes inside a slot: padding, then alignment (fill takes the room left).
struct FAlignmentArrangeResult
{
	float Offset;
	float Size;
};
FAlignmentArrangeResult AlignChild(float AllottedSize, float ChildDesiredSize, float PaddingBefore, float PaddingAfter, int32 Alignment);
