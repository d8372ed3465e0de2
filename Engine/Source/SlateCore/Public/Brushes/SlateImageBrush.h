/*
 * Fills in the plain FSlateBrush fields for an image brush, from either an object or a resource
 * name; it adds no fields of its own.
 */
#pragma once

#include "Styling/SlateBrush.h"

// A brush that draws its image (a texture or material object) over the whole box, tinted.
struct FSlateImageBrush : public FSlateBrush
{
	FSlateImageBrush(UObject* InResourceObject, const FVector2D& InImageSize, const FSlateColor& InTint = FSlateColor(FLinearColor::White),
		ESlateBrushTileType InTiling = ESlateBrushTileType::NoTile, ESlateBrushImageType InImageType = ESlateBrushImageType::FullColor)
	{
		// Goes through the setter so that ResourceName follows the object's path.
		SetResourceObject(InResourceObject);
		ImageSize = InImageSize;
		TintColor = InTint;
		Tiling = InTiling;
		ImageType = InImageType;
		DrawAs = ESlateBrushDrawType::Image;
	}
	FSlateImageBrush(FName InResourceName, const FVector2D& InImageSize, const FSlateColor& InTint = FSlateColor(FLinearColor::White))
	{
		// ResourceObject and Tiling keep the base defaults here.
		ResourceName = InResourceName;
		ImageSize = InImageSize;
		TintColor = InTint;
		ImageType = ESlateBrushImageType::FullColor;
		DrawAs = ESlateBrushDrawType::Image;
	}
};
