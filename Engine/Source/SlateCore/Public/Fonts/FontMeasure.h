#pragma once

// Where each character of a one-line text starts, kerning included: the toolkit's text
// layer by default, or a measure a program or test installs instead (a synthetic font
// whose advances are known exactly). Offsets are slate units at the given scale.

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Math/Vector2D.h"
#include "Templates/SharedPointer.h"

class FSlateFontMeasureService
{
public:
	virtual ~FSlateFontMeasureService() = default;

	// The text's size on one line.
	virtual FVector2D Measure(const FString& Text, const FSlateFontInfo& Font, float Scale = 1.0f) const;
	// Len + 1 offsets: where each UTF-16 unit's character starts, then the end of the text.
	virtual TArray<float> GetCharacterOffsets(const FString& Text, const FSlateFontInfo& Font, float Scale = 1.0f) const;

	// The index of the last character that ends at or before HorizontalOffset; INDEX_NONE
	// when the first already ends after it.
	int32 FindLastWholeCharacterIndexBeforeOffset(const FString& Text, const FSlateFontInfo& Font, int32 HorizontalOffset,
		float Scale = 1.0f) const;
	// The index at the offset, taken to the nearer side of the character under it: 0 before
	// the text, Len after it.
	int32 FindCharacterIndexAtOffset(const FString& Text, const FSlateFontInfo& Font, int32 HorizontalOffset, float Scale = 1.0f) const;

	// The measure in force.
	static const FSlateFontMeasureService& Get();
	// Installs another measure; none puts the text layer back.
	static void Set(const TSharedPtr<FSlateFontMeasureService>& Measure);
};

// A font with exact metrics: every character advances by its entry of Advances (in units
// of Size / 10 slate units, so 10 pt gives the table's values), characters beyond the
// table by DefaultAdvance; a pair listed in Kerning moves the second character by that
// amount (same units). Height is the font's pixel size.
class FSyntheticFontMeasure : public FSlateFontMeasureService
{
public:
	TMap<TCHAR, float> Advances;
	float DefaultAdvance = 6.0f;
	// Keyed by PairKey(first, second).
	TMap<uint32, float> Kerning;
	static uint32 PairKey(TCHAR First, TCHAR Second) { return (uint32(First) << 16) | uint32(Second); }
	void SetKerning(TCHAR First, TCHAR Second, float Amount) { Kerning.Add(PairKey(First, Second), Amount); }

	FVector2D Measure(const FString& Text, const FSlateFontInfo& Font, float Scale = 1.0f) const override;
	TArray<float> GetCharacterOffsets(const FString& Text, const FSlateFontInfo& Font, float Scale = 1.0f) const override;
};
