/*
 * Decorates a single child with a brush drawn behind it. The brush and its tint are held as
 * attributes and can be replaced after construction, while the child sits in the slot inherited
 * from SCompoundWidget.
 */
#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateBrush.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// A brush (tinted by the background colour) behind one padded child.
class SBorder : public SCompoundWidget
{
public:
	// By default there is no brush, the white tint leaves a brush's own colours unchanged, and the
	// padding of 2 on each side takes 4 units from the width and 4 from the height left to the
	// child.
	SLATE_BEGIN_ARGS(SBorder)
		: _HAlign(HAlign_Fill), _VAlign(VAlign_Fill), _Padding(FMargin(2.0f)), _BorderImage(nullptr),
		  _BorderBackgroundColor(FLinearColor::White), _ColorAndOpacity(FLinearColor::White), _ForegroundColor(FSlateColor::UseForeground())
	{
	}
	SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
	SLATE_ARGUMENT(EVerticalAlignment, VAlign)
	SLATE_ATTRIBUTE(FMargin, Padding)
	SLATE_ATTRIBUTE(const FSlateBrush*, BorderImage)
	SLATE_ATTRIBUTE(FSlateColor, BorderBackgroundColor)
	SLATE_ATTRIBUTE(FLinearColor, ColorAndOpacity)
	SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
	SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	void SetContent(const TSharedRef<SWidget>& InContent) { ChildSlot.AttachWidget(InContent); }
	void SetBorderImage(TAttribute<const FSlateBrush*> In) { BorderImage = In; }
	void SetBorderBackgroundColor(TAttribute<FSlateColor> In) { BorderBackgroundColor = In; }
	// Null when no brush was given, so callers must check.
	const FSlateBrush* GetBorderImage() const { return BorderImage.Get(); }

protected:
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	TAttribute<const FSlateBrush*> BorderImage;
	TAttribute<FSlateColor> BorderBackgroundColor;
};
