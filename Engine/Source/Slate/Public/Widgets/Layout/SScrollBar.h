#pragma once

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// A vertical bar with a thumb. Dragging the thumb (the pointer is captured, so the drag
// goes on outside the window) or pressing the track reports the new offset fraction
// (0: top, 1: bottom).
class SScrollBar : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SScrollBar) {}
	SLATE_EVENT(TFunction<void(float)>, OnUserScrolled)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs) { OnUserScrolled = InArgs._OnUserScrolled; }
	// Offset fraction of the top of the view, and the view's fraction of the whole.
	void SetState(float InOffsetFraction, float InThumbSizeFraction);
	float GetOffsetFraction() const { return OffsetFraction; }
	float GetThumbSizeFraction() const { return ThumbSizeFraction; }
	bool IsNeeded() const { return ThumbSizeFraction < 1.0f; }
	// The thumb in local units.
	FSlateRect GetThumbRect(const FVector2D& Size) const;
	static constexpr float Thickness = 12.0f;

	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	void OnMouseCaptureLost(const FCaptureLostEvent&) override { bDragging = false; }

protected:
	FVector2D ComputeDesiredSize(float) const override { return FVector2D(Thickness, Thickness); }
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	TFunction<void(float)> OnUserScrolled;
	float OffsetFraction = 0.0f;
	float ThumbSizeFraction = 1.0f;
	bool bDragging = false;
	float DragStartOffset = 0.0f;
	double DragStartY = 0.0;
};
