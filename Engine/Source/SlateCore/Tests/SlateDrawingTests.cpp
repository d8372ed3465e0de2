/*
 * Checks text layout, box drawing and PNG files against results worked out by other means. Line
 * breaks are compared with a greedy wrap over word widths taken straight from FreeType, pixels
 * with hand-picked probes, and a written PNG with what the system's file command says of it.
 * Layout sizes are in slate units, so the same text must wrap and measure alike at each tested
 * scale.
 */
#include "FileTestSupport.h"
#include "Fonts/SlateTextLayout.h"
#include "Rendering/SlateRenderer.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

namespace
{
	// Word widths by FreeType alone (unhinted advances), for a greedy wrap to compare with.
	struct FFreeTypeMeasure
	{
		FT_Library Library = nullptr;
		FT_Face Face = nullptr;
		explicit FFreeTypeMeasure(const FString& File, float PixelSize)
		{
			FT_Init_FreeType(&Library);
			FT_New_Face(Library, TCHAR_TO_UTF8(*File), 0, &Face);
			// FreeType takes the size in 1/64 units, and at 72 DPI a point is one pixel. A size of
			// 16 pixels is thus passed as 1024.
			FT_Set_Char_Size(Face, 0, FT_F26Dot6(PixelSize * 64.0f), 72, 72);
		}
		~FFreeTypeMeasure()
		{
			// The face goes first, because closing the library also destroys the faces still open
			// in it.
			FT_Done_Face(Face);
			FT_Done_FreeType(Library);
		}
		double Width(const std::string& Text) const
		{
			double Sum = 0.0;
			for (unsigned char C : Text)
			{
				FT_Load_Char(Face, C, FT_LOAD_NO_HINTING);
				// linearHoriAdvance is a 16.16 fixed-point number, hence the division by 65536. It
				// is the unrounded advance, so errors do not add up over a word; kerning is not
				// part of it.
				Sum += Face->glyph->linearHoriAdvance / 65536.0;
			}
			return Sum;
		}
	};

	// Splits at each single space. Two spaces in a row give an empty word, and so does a space at
	// the end, which is why callers trim first.
	std::vector<std::string> Words(const std::string& Text)
	{
		std::vector<std::string> Out;
		std::string Word;
		for (char C : Text)
		{
			if (C == ' ')
			{
				Out.push_back(Word);
				Word.clear();
			}
			else
				Word += C;
		}
		Out.push_back(Word);
		return Out;
	}
}

TEST(SlateText, WrapsLikeAGreedyWrapOfFreeTypeWordWidthsAtEveryScale)
{
	const std::string Text = "Quiet rivers bend around old stone mills while cyclists count every minute of the long climb home";
	FTextLayoutParams Params;
	Params.Text = FString(Text.c_str());
	Params.Font = FSlateFontInfo(FName(TEXT("Regular")), 12.0f);
	const FString File = FSlateFontMeasure::GetFontFile(Params.Font);
	// The comparison means something only if the layout's font is the file FreeType opens, so a
	// substituted font ends the test here.
	ASSERT_TRUE(File.Contains(TEXT("Roboto-Regular"))) << TCHAR_TO_UTF8(*File);
	const FFreeTypeMeasure FreeType(File, Params.Font.GetPixelSize(1.0f));
	const std::vector<std::string> AllWords = Words(Text);

	for (const float WrapWidth : {120.0f, 173.0f, 260.0f})
	{
		// The greedy wrap, in words per line.
		std::vector<int> Expected;
		// A negative width means that the line has no word yet. The first word then goes in
		// without a space before it, and is placed even if it is wider than the wrap width.
		double LineWidth = -1.0;
		int Count = 0;
		for (const std::string& Word : AllWords)
		{
			const double W = FreeType.Width(Word);
			const double WithSpace = LineWidth < 0.0 ? W : LineWidth + FreeType.Width(" ") + W;
			if (LineWidth >= 0.0 && WithSpace > WrapWidth)
			{
				Expected.push_back(Count);
				// The word that did not fit opens the next line, and the space before it counts
				// for neither line.
				LineWidth = W;
				Count = 1;
			}
			else
			{
				LineWidth = WithSpace;
				++Count;
			}
		}
		// The loop stores a line only when the next word overflows it, so the last line is still
		// open here.
		Expected.push_back(Count);

		Params.WrapWidth = WrapWidth;
		for (const float Scale : {1.0f, 2.25f})
		{
			const FSlateTextLayout Layout(Params, Scale);
			std::vector<int> Actual;
			for (const FTextLineInfo& Line : Layout.GetLines())
			{
				// A line's range can end with the space it broke at. Untrimmed, "a b " would count
				// as three words instead of two.
				Actual.push_back(int(Words(TCHAR_TO_UTF8(*Params.Text.Mid(Line.Start, Line.End - Line.Start).TrimEnd())).size()));
				EXPECT_LE(Line.Rect.Right - Line.Rect.Left, WrapWidth + 0.01f);
			}
			EXPECT_EQ(Actual, Expected) << "width " << WrapWidth << " scale " << Scale;
		}
	}
}

TEST(SlateText, SizesAreSlateUnitsAtAnyScaleAndHitTestFindsIndices)
{
	FTextLayoutParams Params;
	Params.Text = u8"Grüße, Ωμέγα";
	Params.Font = FSlateFontInfo(FName(TEXT("Regular")), 10.0f);
	const FSlateTextLayout One(Params, 1.0f);
	const FSlateTextLayout Big(Params, 2.25f);
	// The larger scale lays out with bigger glyphs, but the size comes back in slate units, so the
	// two agree up to rounding.
	EXPECT_NEAR(One.GetSize().X, Big.GetSize().X, 0.05);
	EXPECT_NEAR(One.GetSize().Y, Big.GetSize().Y, 0.05);
	// 10 pt at 96 DPI is 13.33 px; a line of Roboto is about 1.17 em.
	EXPECT_NEAR(One.GetSize().Y, 13.333 * 1.172, 0.6);
	// The rectangle of the letters "üß" starts where index 2 starts and hit tests back.
	const TArray<FSlateRect> Rects = One.GetRangeRects(2, 4);
	ASSERT_EQ(Rects.Num(), 1);
	EXPECT_NEAR(Rects[0].Left, One.GetCaretRect(2).Left, 0.01);
	// One unit inside the left edge is nearest to index 2, and one unit inside the right edge is
	// nearest to index 4, the end of the range. A point far to the right gives the text's length.
	EXPECT_EQ(One.HitTest(FVector2D(Rects[0].Left + 1.0, 5.0)), 2);
	EXPECT_EQ(One.HitTest(FVector2D(Rects[0].Right - 1.0, 5.0)), 4);
	EXPECT_EQ(One.HitTest(FVector2D(1000.0, 5.0)), Params.Text.Len());
}

TEST(SlateRenderer, DrawsByLayerThenOrderClipsAndEncodesToSRGB)
{
	FSlateWindowElementList List;
	FSlateBrush White;
	White.DrawAs = ESlateBrushDrawType::Box;
	const FGeometry Root = FGeometry::MakeRoot(FVector2D(40, 20), 1.0f);
	// Layer 2 red over layer 1 green although added first; blue at layer 2 added last wins.
	FSlateDrawElement::MakeBox(List, 2, Root.MakeChild(FVector2D(0, 0), FVector2D(20, 20)), &White, ESlateDrawEffect::None, FLinearColor::Red);
	FSlateDrawElement::MakeBox(List, 1, Root, &White, ESlateDrawEffect::None, FLinearColor::Green);
	FSlateDrawElement::MakeBox(List, 2, Root.MakeChild(FVector2D(10, 0), FVector2D(5, 20)), &White, ESlateDrawEffect::None, FLinearColor::Blue);
	// The clip cuts the root-sized box that follows down to 5 by 10 pixels.
	List.PushClip(FSlateRect(30, 0, 35, 10));
	FSlateDrawElement::MakeBox(List, 3, Root, &White, ESlateDrawEffect::None, FLinearColor(0.0f, 117.0f / 255.0f, 1.0f));
	// The clip is popped before rendering, yet the box stays clipped: an element takes the clip in
	// force when it is added.
	List.PopClip();
	FSlateImage Image;
	FSlateCairoRenderer::Render(List, 40, 20, FLinearColor::Black, Image);
	struct FProbe
	{
		int32 X, Y;
		FColor Expected;
	};
	const FProbe Probes[] = {
		{2, 2, FColor(255, 0, 0)},
		{12, 2, FColor(0, 0, 255)},
		{25, 15, FColor(0, 255, 0)},
		// A linear 117/255 is sRGB 180.
		{32, 5, FColor(0, 180, 255)},
		{32, 15, FColor(0, 255, 0)},
	};
	for (const FProbe& P : Probes)
	{
		const FColor C = Image.GetPixel(P.X, P.Y);
		EXPECT_NEAR(C.R, P.Expected.R, 1) << P.X << "," << P.Y;
		EXPECT_NEAR(C.G, P.Expected.G, 1) << P.X << "," << P.Y;
		EXPECT_NEAR(C.B, P.Expected.B, 1) << P.X << "," << P.Y;
	}
	// Green keeps 400 - 50 = 350 pixels outside the clipped box, red 400 - 100 = 300, blue 100 and
	// the clipped box 50.
	EXPECT_EQ(Image.MostCoveredColor(0, 0, 40, 20), FColor(0, 255, 0));
}

TEST(SlateRenderer, PngRoundTripsAndTheFileToolAgreesOnTheFormat)
{
	KestoTest::FScopedTempDir Dir;
	FSlateImage Image;
	Image.Width = 3;
	Image.Height = 2;
	// Six pixels for 3 by 2. The one with alpha 128 has small odd channel values, which
	// premultiplying and dividing back would not keep exactly.
	Image.Pixels = {FColor(1, 2, 3), FColor(250, 0, 0), FColor(0, 250, 0), FColor(0, 0, 250), FColor(9, 8, 7, 128), FColor(255, 255, 255)};
	const FString File = Dir.Path("/a.png");
	ASSERT_TRUE(Image.SavePng(File));
	FSlateImage Back;
	ASSERT_TRUE(FSlateImage::LoadPng(File, Back));
	EXPECT_EQ(Back.Width, 3);
	EXPECT_EQ(Back.Height, 2);
	EXPECT_EQ(Back.Pixels, Image.Pixels);
	// The file command, independent of libpng, agrees on the format.
	const auto Result = KestoTest::RunCommand(std::string("file -b ") + TCHAR_TO_UTF8(*File));
	EXPECT_NE(Result.Output.find("PNG image data, 3 x 2, 8-bit/color RGBA"), std::string::npos) << Result.Output;
	EXPECT_FALSE(FSlateImage::LoadPng(Dir.Path("/missing.png"), Back));
}
