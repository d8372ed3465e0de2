#pragma once

#include "CoreMinimal.h"
#include "UObject/NameTypes.h"

class UObject;

// A font: typeface ("Regular", "Bold", "Italic", "Light", "BoldItalic") of the one family
// the toolkit ships (Roboto), and a size in points at 96 DPI (so 1 pt = 4/3 slate units).
struct FSlateFontInfo
{
	const UObject* FontObject = nullptr;
	FName TypefaceFontName = FName(TEXT("Regular"));
	float Size = 10.0f;
	int32 OutlineSize = 0;

	FSlateFontInfo() = default;
	FSlateFontInfo(FName InTypeface, float InSize) : TypefaceFontName(InTypeface), Size(InSize) {}
	// Pixels per point at 96 DPI.
	static constexpr float PixelsPerPoint = 96.0f / 72.0f;
	float GetPixelSize(float Scale) const { return Size * PixelsPerPoint * Scale; }
	bool operator==(const FSlateFontInfo& O) const
	{
		return FontObject == O.FontObject && TypefaceFontName == O.TypefaceFontName && Size == O.Size && OutlineSize == O.OutlineSize;
	}
	bool operator!=(const FSlateFontInfo& O) const { return !(*this == O); }
};
