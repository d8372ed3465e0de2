/*
 * Checks how text is turned into character offsets and how an offset is turned back into a
 * character index. A synthetic font with round advances gives exact numbers for the index rules,
 * and the real text layer is then held to properties that do not depend on its font's metrics. The
 * service is shared by the whole process, so the test that installs another one also puts the
 * default back.
 */
#include "Fonts/FontMeasure.h"

#include <gtest/gtest.h>

namespace
{
	// Every character 6 wide except 'i' (3) and '.' (2); "AV" kerns by -2. At 10 pt a unit is
	// one slate unit.
	FSyntheticFontMeasure MakeSynthetic()
	{
		FSyntheticFontMeasure Font;
		Font.Advances.Add(TEXT('i'), 3.0f);
		Font.Advances.Add(TEXT('.'), 2.0f);
		Font.SetKerning(TEXT('A'), TEXT('V'), -2.0f);
		return Font;
	}
}

TEST(FontMeasure, TheSyntheticFontsIndicesFollowItsAdvancesAndKerning)
{
	const FSyntheticFontMeasure Font = MakeSynthetic();
	const FSlateFontInfo Ten(FName(TEXT("Regular")), 10.0f);
	// "AVAi": A [0,4) V [4,10) A [10,16) i [16,19).
	const FString Text(TEXT("AVAi"));
	// Four characters give five offsets, the last being the full width. Kerning shortens the
	// advance of the pair's first letter: A takes 6 - 2 = 4. The pair V then A has no entry, so V
	// keeps its 6.
	EXPECT_EQ(Font.GetCharacterOffsets(Text, Ten), (TArray<float>{0.0f, 4.0f, 10.0f, 16.0f, 19.0f}));
	EXPECT_EQ(Font.Measure(Text, Ten).X, 19.0);
	// Twice the scale or twice the size doubles every offset.
	EXPECT_EQ(Font.Measure(Text, Ten, 2.0f).X, 38.0);
	EXPECT_EQ(Font.Measure(Text, FSlateFontInfo(FName(TEXT("Regular")), 20.0f)).X, 38.0);

	const struct
	{
		int32 Offset;
		float Scale;
		// The last character whose end is at or before the offset, or INDEX_NONE when none has
		// ended. At offset 4 the A, which ends at exactly 4, already counts.
		int32 LastWhole;
		// The caret position nearest the offset: it moves on only once the offset is past a
		// character's middle, and it stays between 0 and the text's length.
		int32 AtOffset;
	} Rows[] = {
		{-5, 1.0f, INDEX_NONE, 0},
		{0, 1.0f, INDEX_NONE, 0},
		{3, 1.0f, INDEX_NONE, 1}, // past A's middle (2)
		{4, 1.0f, 0, 1},
		{7, 1.0f, 0, 1},          // V's middle is 7: not past it
		{8, 1.0f, 0, 2},
		{10, 1.0f, 1, 2},
		{16, 1.0f, 2, 3},
		{19, 1.0f, 3, 4},
		{500, 1.0f, 3, 4},
		{8, 2.0f, 0, 1},          // A [0,8) V [8,20)
		{15, 2.0f, 0, 2},
	};
	for (const auto& Row : Rows)
	{
		EXPECT_EQ(Font.FindLastWholeCharacterIndexBeforeOffset(Text, Ten, Row.Offset, Row.Scale), Row.LastWhole) << Row.Offset;
		EXPECT_EQ(Font.FindCharacterIndexAtOffset(Text, Ten, Row.Offset, Row.Scale), Row.AtOffset) << Row.Offset;
	}
	EXPECT_EQ(Font.FindCharacterIndexAtOffset(FString(), Ten, 3), 0);
	EXPECT_EQ(Font.FindLastWholeCharacterIndexBeforeOffset(FString(), Ten, 3), INDEX_NONE);
}

TEST(FontMeasure, TheServiceIsTheTextLayerUnlessAnotherIsInstalled)
{
	const FSlateFontInfo Font(FName(TEXT("Regular")), 10.0f);
	const FString Text(TEXT("Wavy AVATAR text"));
	// Taken before the synthetic service is installed, so that the end of the test can check that
	// this same object is back.
	const FSlateFontMeasureService& TextLayer = FSlateFontMeasureService::Get();
	const TArray<float> Offsets = TextLayer.GetCharacterOffsets(Text, Font);
	ASSERT_EQ(Offsets.Num(), Text.Len() + 1);
	EXPECT_EQ(Offsets[0], 0.0f);
	for (int32 Index = 0; Index < Text.Len(); ++Index)
	{
		EXPECT_LT(Offsets[Index], Offsets[Index + 1]) << Index;
	}
	EXPECT_NEAR(Offsets.Last(), TextLayer.Measure(Text, Font).X, 0.01);
	// The layer kerns: "AV" is narrower than its letters apart.
	EXPECT_LT(TextLayer.Measure(TEXT("AV"), Font).X, TextLayer.Measure(TEXT("A"), Font).X + TextLayer.Measure(TEXT("V"), Font).X - 0.1);
	// The cast drops the fraction, so adding 2 puts the offset surely beyond the end of the text.
	EXPECT_EQ(TextLayer.FindCharacterIndexAtOffset(Text, Font, int32(Offsets.Last()) + 2), Text.Len());
	const int32 Middle = static_cast<int32>(Offsets[5]);
	// Adding 1 turns a character's index into the index of its end offset. It also maps INDEX_NONE
	// to offset 0.
	EXPECT_LE(Offsets[TextLayer.FindLastWholeCharacterIndexBeforeOffset(Text, Font, Middle) + 1], float(Middle));

	const TSharedPtr<FSlateFontMeasureService> Synthetic = MakeShared<FSyntheticFontMeasure>(MakeSynthetic());
	FSlateFontMeasureService::Set(Synthetic);
	EXPECT_EQ(&FSlateFontMeasureService::Get(), Synthetic.Get());
	// 6 + 6 - 2 = 10 shows that the call reached the synthetic font.
	EXPECT_EQ(FSlateFontMeasureService::Get().Measure(TEXT("AV"), Font).X, 10.0);
	// Null brings the text layer back. Without this, later tests in the process would measure with
	// the synthetic font.
	FSlateFontMeasureService::Set(nullptr);
	EXPECT_EQ(&FSlateFontMeasureService::Get(), &TextLayer);
}
