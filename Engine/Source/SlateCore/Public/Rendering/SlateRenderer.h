#pragma once

// Draws an element list with cairo into an image: by layer, then submission order.
// Colours are linear and are encoded to sRGB on the way in (blending then happens on the
// encoded values, as an 8-bit sRGB back buffer does).

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Rendering/DrawElements.h"

struct FSlateImage
{
	int32 Width = 0;
	int32 Height = 0;
	// Rows top first, B, G, R, A (straight alpha).
	TArray<FColor> Pixels;

	FColor GetPixel(int32 X, int32 Y) const { return Pixels[Y * Width + X]; }
	// The colour that covers the most pixels of the rectangle (ties: the first found).
	FColor MostCoveredColor(int32 Left, int32 Top, int32 Right, int32 Bottom) const;
	// Writes a PNG (8-bit RGBA) with libpng, through the replacing writer's rule (a
	// temporary file renamed into place). False on any failure.
	bool SavePng(const FString& FileName) const;
	static bool LoadPng(const FString& FileName, FSlateImage& Out);
};

// What widgets ask the running renderer (FSlateApplication::GetRenderer()).
class FSlateRenderer
{
public:
	virtual ~FSlateRenderer() = default;
	// The brush's resource object.
	virtual FSlateResourceHandle GetResourceHandle(const FSlateBrush& Brush, float = 1.0f) const
	{
		return FSlateResourceHandle{Brush.GetResourceObject()};
	}
};

class FSlateCairoRenderer
{
public:
	static void Render(const FSlateWindowElementList& List, int32 Width, int32 Height, const FLinearColor& ClearColor,
		FSlateImage& OutImage);
	// The encoded colour a linear colour draws as.
	static FColor Encode(const FLinearColor& Color) { return Color.ToFColor(true); }
};
