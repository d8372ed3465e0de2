#pragma once

// Children placed by anchors (fractions of the canvas), offsets and an alignment, in
// order of their z-order (later over earlier).

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

struct FAnchors
{
	FVector2D Minimum = FVector2D::ZeroVector;
	FVector2D Maximum = FVector2D::ZeroVector;
	FAnchors() = default;
	FAnchors(double X, double Y) : Minimum(X, Y), Maximum(X, Y) {}
	FAnchors(double MinX, double MinY, double MaxX, double MaxY) : Minimum(MinX, MinY), Maximum(MaxX, MaxY) {}
	bool IsStretchedHorizontal() const { return Minimum.X != Maximum.X; }
	bool IsStretchedVertical() const { return Minimum.Y != Maximum.Y; }
};

class SConstraintCanvas : public SWidget
{
public:
	struct FSlot
	{
		TSharedRef<SWidget> Widget = SNullWidget::NullWidget;
		// Left, Top, then Right and Bottom (insets when stretched, else width and height).
		FMargin Offset;
		FAnchors Anchors;
		FVector2D Alignment = FVector2D::ZeroVector;
		bool bAutoSize = false;
		int32 ZOrder = 0;
	};

	SLATE_BEGIN_ARGS(SConstraintCanvas) {}
	SLATE_END_ARGS()

	void Construct(const FArguments&) {}
	FSlot& AddSlot(const TSharedRef<SWidget>& Widget);
	void RemoveSlot(const TSharedRef<SWidget>& Widget);
	void ClearChildren() { Children.Empty(); }
	FSlot* FindSlot(const SWidget* Widget);
	FChildren* GetChildren() override { return &Children; }
	// Where a slot goes in a canvas of that size (local units).
	static FSlateRect ComputeSlotRect(const FSlot& Slot, const FVector2D& CanvasSize);

protected:
	FVector2D ComputeDesiredSize(float) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	TPanelChildren<FSlot> Children;
};
