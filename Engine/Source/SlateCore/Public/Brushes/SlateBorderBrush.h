#pragma once

#include "Styling/SlateBrush.h"

// A brush that draws only its margins, a frame around an empty middle. Margins are
// fractions of the image size (of the drawn box when the image size is zero), so a brush
// with only a bottom margin of 0.2 draws a bar along the bottom fifth: an underline.
struct FSlateBorderBrush : public FSlateBrush
{
	FSlateBorderBrush(FName InResourceName, const FMargin& InMargin, const FSlateColor& InTint = FSlateColor(FLinearColor::White),
		ESlateBrushImageType InImageType = ESlateBrushImageType::FullColor)
	{
		ResourceName = InResourceName;
		Margin = InMargin;
		TintColor = InTint;
		ImageType = InImageType;
		DrawAs = ESlateBrushDrawType::Border;
		Tiling = ESlateBrushTileType::Both;
		ImageSize = FVector2D::ZeroVector;
	}
};
