/*
 * Shows one brush as a leaf widget, so there are no children to arrange. The brush and tint are
 * held as attributes that the getters evaluate at each call, so a bound attribute can answer
 * differently from one call to the next.
 */
#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateBrush.h"
#include "Styling/SlateColor.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// A brush drawn over the whole geometry, tinted by ColorAndOpacity; its desired size is the
// brush's image size. Without a brush nothing is drawn.
class SImage : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SImage)
		: _Image(nullptr), _ColorAndOpacity(FLinearColor::White)
	{
	}
	SLATE_ATTRIBUTE(const FSlateBrush*, Image)
	SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	void SetImage(TAttribute<const FSlateBrush*> InImage);
	void SetColorAndOpacity(const TAttribute<FSlateColor>& InColorAndOpacity);
	void SetColorAndOpacity(FLinearColor InColorAndOpacity);
	// Can be null, which is also the default argument, so check it before reading the brush.
	const FSlateBrush* GetImage() const { return Image.Get(); }
	FSlateColor GetColorAndOpacity() const { return ColorAndOpacity.Get(); }
	const TAttribute<FSlateColor>& GetColorAndOpacityAttribute() const { return ColorAndOpacity; }

	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;

protected:
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	// A plain pointer that does not own the brush, which must outlive its use here.
	TAttribute<const FSlateBrush*> Image;
	TAttribute<FSlateColor> ColorAndOpacity;
};
