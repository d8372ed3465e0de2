#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "UObject/Reflection.h"

// Where a slate colour comes from.
enum class ESlateColorStylingMode : uint8
{
	UseColor_Specified,
	UseColor_ColorTable,
	UseColor_Foreground,
	UseColor_Foreground_Subdued,
	UseColor_UseStyle,
};
KESTO_DECLARE_ENUM(ESlateColorStylingMode)

// A colour given outright, or "the widget's foreground colour".
struct FSlateColor
{
	KESTO_DECLARE_STRUCT(FSlateColor)

	FSlateColor() = default;
	FSlateColor(const FLinearColor& InColor) : SpecifiedColor(InColor) {}

	static FSlateColor UseForeground()
	{
		FSlateColor Color;
		Color.ColorUseRule = ESlateColorStylingMode::UseColor_Foreground;
		return Color;
	}

	bool IsColorSpecified() const { return ColorUseRule == ESlateColorStylingMode::UseColor_Specified; }
	// The given colour (white for one that is not given outright).
	FLinearColor GetSpecifiedColor() const { return SpecifiedColor; }

	bool operator==(const FSlateColor& Other) const
	{
		return ColorUseRule == Other.ColorUseRule && SpecifiedColor == Other.SpecifiedColor;
	}
	bool operator!=(const FSlateColor& Other) const { return !(*this == Other); }

	FLinearColor SpecifiedColor = FLinearColor::White;
	ESlateColorStylingMode ColorUseRule = ESlateColorStylingMode::UseColor_Specified;
};
