#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "UObject/NameTypes.h"
#include "UObject/Reflection.h"

class UObject;

// The outline drawn around glyphs (size 0: none).
struct FFontOutlineSettings
{
	KESTO_DECLARE_STRUCT(FFontOutlineSettings)

	int32 OutlineSize = 0;
	FLinearColor OutlineColor = FLinearColor::Black;

	bool operator==(const FFontOutlineSettings& O) const { return OutlineSize == O.OutlineSize && OutlineColor == O.OutlineColor; }
	bool operator!=(const FFontOutlineSettings& O) const { return !(*this == O); }
};

// A font: typeface ("Regular", "Bold", "Italic", "Light", "BoldItalic") of the one family
// the toolkit ships (Roboto), and a size in points at 96 DPI (so 1 pt = 4/3 slate units).
// The font object, when there is one, is the asset the typeface names a face of; text is
// laid out from the typeface name either way (our one family has the same faces).
struct FSlateFontInfo
{
	KESTO_DECLARE_STRUCT(FSlateFontInfo)

	const UObject* FontObject = nullptr;
	FName TypefaceFontName = FName(TEXT("Regular"));
	float Size = 10.0f;
	FFontOutlineSettings OutlineSettings;

	FSlateFontInfo() = default;
	FSlateFontInfo(FName InTypeface, float InSize) : TypefaceFontName(InTypeface), Size(InSize) {}
	FSlateFontInfo(const UObject* InFontObject, float InSize, FName InTypeface = FName(TEXT("Regular")))
		: FontObject(InFontObject), TypefaceFontName(InTypeface), Size(InSize)
	{
	}
	// Pixels per point at 96 DPI.
	static constexpr float PixelsPerPoint = 96.0f / 72.0f;
	float GetPixelSize(float Scale) const { return Size * PixelsPerPoint * Scale; }
	bool operator==(const FSlateFontInfo& O) const
	{
		return FontObject == O.FontObject && TypefaceFontName == O.TypefaceFontName && Size == O.Size && OutlineSettings == O.OutlineSettings;
	}
	bool operator!=(const FSlateFontInfo& O) const { return !(*this == O); }
};
