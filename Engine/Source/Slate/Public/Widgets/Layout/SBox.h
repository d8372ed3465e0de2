/*
 * Shapes the space around one child and paints nothing of its own: it overrides measuring and
 * arranging but not OnPaint. Those two steps must treat padding and sizes alike, or the child is
 * given a different space than was asked for.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// One child with size overrides, padding and alignment.
class SBox : public SCompoundWidget
{
public:
	// The size attributes get no default here, so they start unset, which is not the same as 0.
	SLATE_BEGIN_ARGS(SBox) : _HAlign(HAlign_Fill), _VAlign(VAlign_Fill) {}
	SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
	SLATE_ARGUMENT(EVerticalAlignment, VAlign)
	SLATE_ATTRIBUTE(FMargin, Padding)
	SLATE_ATTRIBUTE(float, WidthOverride)
	SLATE_ATTRIBUTE(float, HeightOverride)
	SLATE_ATTRIBUTE(float, MinDesiredWidth)
	SLATE_ATTRIBUTE(float, MinDesiredHeight)
	SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	void SetContent(const TSharedRef<SWidget>& InContent) { ChildSlot.AttachWidget(InContent); }
	void SetWidthOverride(TAttribute<float> In) { WidthOverride = In; }
	void SetHeightOverride(TAttribute<float> In) { HeightOverride = In; }

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;

private:
	TAttribute<float> WidthOverride;
	TAttribute<float> HeightOverride;
	TAttribute<float> MinDesiredWidth;
	TAttribute<float> MinDesiredHeight;
	TAttribute<FMargin> Padding;
};
