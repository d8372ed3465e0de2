/*
 * Shows one brush as an image, sized by the brush and tinted by its own colour or an inherited
 * one. The setters store new values and then invalidate the widget; painting and sizing read the
 * attributes afresh each time.
 */
#include "Rendering/DrawElements.h"
#include "Widgets/Images/SImage.h"

void SImage::Construct(const FArguments& InArgs)
{
	Image = InArgs._Image;
	ColorAndOpacity = InArgs._ColorAndOpacity;
}

void SImage::SetImage(TAttribute<const FSlateBrush*> InImage)
{
	Image = MoveTemp(InImage);
	Invalidate();
}

void SImage::SetColorAndOpacity(const TAttribute<FSlateColor>& InColorAndOpacity)
{
	ColorAndOpacity = InColorAndOpacity;
	Invalidate();
}

void SImage::SetColorAndOpacity(FLinearColor InColorAndOpacity)
{
	SetColorAndOpacity(TAttribute<FSlateColor>(FSlateColor(InColorAndOpacity)));
}

FVector2D SImage::ComputeDesiredSize(float) const
{
	const FSlateBrush* Brush = Image.Get();
	// No brush means no space. A brush of type NoDrawType still claims its size, though OnPaint
	// draws nothing for it.
	return Brush != nullptr ? FVector2D(Brush->ImageSize) : FVector2D(0.0, 0.0);
}

int32 SImage::OnPaint(const FPaintArgs&, const FGeometry& AllottedGeometry, const FSlateRect&, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const FSlateBrush* Brush = Image.Get();
	if (Brush != nullptr && Brush->DrawAs != ESlateBrushDrawType::NoDrawType)
	{
		const FSlateColor Color = ColorAndOpacity.Get();
		// Without a colour of its own the image takes the inherited foreground. The style's tint
		// multiplies either one: 0.5 times 0.5 gives 0.25.
		const FLinearColor Tint = (Color.IsColorSpecified() ? Color.GetSpecifiedColor() : InWidgetStyle.ForegroundColor)
			* InWidgetStyle.ColorAndOpacityTint;
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry, Brush,
			ShouldBeEnabled(bParentEnabled) ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect, Tint);
	}
	return LayerId;
}
