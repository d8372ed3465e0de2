#pragma once

#include "Styling/SlateBrush.h"

// A brush that draws nothing (it still has a size, for layout).
struct FSlateNoResource : public FSlateBrush
{
	explicit FSlateNoResource(const FVector2D& InImageSize = FVector2D::ZeroVector)
	{
		ImageSize = InImageSize;
		DrawAs = ESlateBrushDrawType::NoDrawType;
	}
};
