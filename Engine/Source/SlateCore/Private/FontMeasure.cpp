/*
 * Measures strings and maps horizontal offsets to character indices, through a service that can be
 * replaced at run time. The index lookups work on an array of character offsets with one entry
 * more than the text has characters, the last being the right end. The default takes the offsets
 * from a real text layout; the synthetic one adds up advances and kerning from tables.
 */
#include "Fonts/FontMeasure.h"

#include "Fonts/SlateTextLayout.h"

namespace
{
	// A function-local static is built on first use, so Get and Set work even during static
	// initialisation.
	TSharedPtr<FSlateFontMeasureService>& Installed()
	{
		static TSharedPtr<FSlateFontMeasureService> Measure;
		return Measure;
	}
}

const FSlateFontMeasureService& FSlateFontMeasureService::Get()
{
	static const FSlateFontMeasureService TextLayer;
	const TSharedPtr<FSlateFontMeasureService>& Measure = Installed();
	// The reference to an installed service is good while that service stays alive, so call Get
	// again after Set.
	return Measure.IsValid() ? *Measure : TextLayer;
}

void FSlateFontMeasureService::Set(const TSharedPtr<FSlateFontMeasureService>& Measure)
{
	Installed() = Measure;
}

FVector2D FSlateFontMeasureService::Measure(const FString& Text, const FSlateFontInfo& Font, float Scale) const
{
	return FSlateFontMeasure::Measure(Text, Font, Scale);
}

TArray<float> FSlateFontMeasureService::GetCharacterOffsets(const FString& Text, const FSlateFontInfo& Font, float Scale) const
{
	FTextLayoutParams Params;
	Params.Text = Text;
	Params.Font = Font;
	const FSlateTextLayout Layout(Params, Scale);
	TArray<float> Offsets;
	// Runs up to and including Len, since the lookups read entry Index + 1.
	for (int32 Index = 0; Index <= Text.Len(); ++Index)
	{
		Offsets.Add(Layout.GetCaretRect(Index).Left);
	}
	return Offsets;
}

// Compares right edges. With offsets 0, 6, 12, 18 and a limit of 13, characters 0 and 1 fit and
// the result is 1. A limit below 6, or empty text, gives INDEX_NONE.
int32 FSlateFontMeasureService::FindLastWholeCharacterIndexBeforeOffset(const FString& Text, const FSlateFontInfo& Font,
	int32 HorizontalOffset, float Scale) const
{
	const TArray<float> Offsets = GetCharacterOffsets(Text, Font, Scale);
	int32 Last = INDEX_NONE;
	for (int32 Index = 0; Index < Text.Len() && Offsets[Index + 1] <= float(HorizontalOffset); ++Index)
	{
		Last = Index;
	}
	return Last;
}

// With offsets 0, 6, 12, an offset of 8 gives 1 and 10 gives 2; the exact middle, 9, stays at 1.
// Negative offsets give 0, and those at or past the end give Len.
int32 FSlateFontMeasureService::FindCharacterIndexAtOffset(const FString& Text, const FSlateFontInfo& Font, int32 HorizontalOffset,
	float Scale) const
{
	const TArray<float> Offsets = GetCharacterOffsets(Text, Font, Scale);
	const float Offset = float(HorizontalOffset);
	for (int32 Index = 0; Index < Text.Len(); ++Index)
	{
		if (Offset < Offsets[Index + 1])
		{
			// The nearer side of the character under the offset.
			return Offset - Offsets[Index] > 0.5f * (Offsets[Index + 1] - Offsets[Index]) ? Index + 1 : Index;
		}
	}
	return Text.Len();
}

TArray<float> FSyntheticFontMeasure::GetCharacterOffsets(const FString& Text, const FSlateFontInfo& Font, float Scale) const
{
	const float Unit = Font.Size / 10.0f * Scale;
	TArray<float> Offsets;
	float X = 0.0f;
	for (int32 Index = 0; Index < Text.Len(); ++Index)
	{
		if (Index > 0)
		{
			// Kerning is added before the offset is stored, so it shifts the second character of
			// the pair. Two advances of 6 with a kern of -1 give 0, 5, 11.
			if (const float* Kern = Kerning.Find(PairKey(Text[Index - 1], Text[Index])))
			{
				X += *Kern * Unit;
			}
		}
		Offsets.Add(X);
		const float* Advance = Advances.Find(Text[Index]);
		X += (Advance != nullptr ? *Advance : DefaultAdvance) * Unit;
	}
	Offsets.Add(X);
	return Offsets;
}

FVector2D FSyntheticFontMeasure::Measure(const FString& Text, const FSlateFontInfo& Font, float Scale) const
{
	// Empty text still yields one offset, 0, so Last has an entry to read.
	return FVector2D(GetCharacterOffsets(Text, Font, Scale).Last(), Font.GetPixelSize(Scale));
}
