// The summary-graph helpers against exact integer arithmetic and an sRGB encoding
// computed here in double precision.
#include "CPP_FL_DataSummary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

namespace
{
	// The int32 limits feed the saturation rows of the range table and the huge graph heights of
	// the pixel bars.
	constexpr int32 IntMin = std::numeric_limits<int32>::min();
	constexpr int32 IntMax = std::numeric_limits<int32>::max();

	struct FNiceRange
	{
		int32 Min = 0;
		int32 Max = 0;
		int32 Step = 0;
	};

	FNiceRange NiceRange(int32 A, int32 B, int32 Labels)
	{
		// Starts every output at -7, which is no expected end or step in the table, so an output
		// the call leaves unwritten shows up as a mismatch.
		FNiceRange Out{-7, -7, -7};
		UCPP_FL_DataSummary::GetNiceYRange(A, B, Out.Min, Out.Max, Out.Step, Labels);
		return Out;
	}

	// Clamps to 0..1, then applies the linear piece up to 0.0031308 and the power curve above it,
	// and rounds to the nearest byte. For 0.1 the curve gives about 0.3492, times 255 is 89.04,
	// hence 89.
	uint8 EncodeSRGB(double Linear)
	{
		const double C = std::clamp(Linear, 0.0, 1.0);
		const double Encoded = C <= 0.0031308 ? C * 12.92 : 1.055 * std::pow(C, 1.0 / 2.4) - 0.055;
		return static_cast<uint8>(std::lround(Encoded * 255.0));
	}
}

TEST(DataSummary, NiceRangesOfTheTable)
{
	struct FCase
	{
		int32 A, B, Labels;
		FNiceRange Expected;
	};
	// N labels make N - 1 divisions. The first row spreads 437 over 5, a raw step of 87.4, which
	// rises to 100, and the upper end rises to 500. Equal ends are first widened by one each way,
	// so 5 and 5 become 4 to 6. Near the limit, IntMax - 10 drops to the multiple of 5 at IntMax -
	// 12, while the upper multiple exceeds int32 and stays at IntMax.
	const FCase Cases[] = {
		{0, 437, 6, {0, 500, 100}},
		{23, 187, 5, {0, 200, 50}},
		{-120, 35, 4, {-200, 100, 100}},
		{100, 0, 6, {0, 100, 20}},
		{5, 5, 3, {4, 6, 1}},
		{0, 3, 10, {0, 3, 1}},
		{0, 1000, 1, {0, 1000, 1000}},
		// Exact multiples stay the ends, in either order.
		{0, 150000, 6, {0, 150000, 50000}},
		{150000, 0, 6, {0, 150000, 50000}},
		{-150000, 0, 4, {-150000, 0, 50000}},
		{1500, 0, 4, {0, 1500, 500}},
		{-300, 700, 11, {-300, 700, 100}},
		// No divisions or fewer count as one.
		{0, 437, 1, {0, 500, 500}},
		{0, 437, 0, {0, 500, 500}},
		{0, 100, IntMin, {0, 100, 100}},
		// The int32 limits saturate instead of wrapping.
		{IntMax, IntMax, 5, {IntMax - 1, IntMax, 1}},
		{IntMin, IntMin, 5, {IntMin, IntMin + 1, 1}},
		{IntMin, IntMax, 2, {IntMin, IntMax, IntMax}},
		{IntMax, IntMin, IntMax, {IntMin, IntMax, 5}},
		{IntMax - 10, IntMax, 3, {IntMax - 12, IntMax, 5}},
		{IntMin, IntMin + 10, 3, {IntMin, IntMin + 13, 5}},
	};
	for (const FCase& Case : Cases)
	{
		const FNiceRange Got = NiceRange(Case.A, Case.B, Case.Labels);
		EXPECT_EQ(Got.Min, Case.Expected.Min) << Case.A << " " << Case.B << " " << Case.Labels;
		EXPECT_EQ(Got.Max, Case.Expected.Max) << Case.A << " " << Case.B << " " << Case.Labels;
		EXPECT_EQ(Got.Step, Case.Expected.Step) << Case.A << " " << Case.B << " " << Case.Labels;
	}
}

TEST(DataSummary, NiceRangesOfRandomDataCoverItWithTheSmallestRoundStep)
{
	// A fixed seed keeps the trials repeatable, so a failing trace can be reproduced.
	std::mt19937 Random(16);
	const int64 Mantissas[] = {1, 2, 5};
	for (int32 Trial = 0; Trial < 20000; ++Trial)
	{
		int64 A = 0;
		int64 B = 0;
		if (Trial % 2 == 0)
		{
			std::uniform_int_distribution<int64> Value(-2000000, 2000000);
			A = Value(Random);
			B = Value(Random);
		}
		else
		{
			// Ends on multiples of a round step, where a reciprocal lands beyond them.
			int64 Round = Mantissas[Random() % 3];
			// Up to five factors of ten make Round at most 500000, and twenty of those are 10
			// million, well inside int32 for the casts below.
			for (uint32 K = Random() % 6; K > 0; --K)
			{
				Round *= 10;
			}
			std::uniform_int_distribution<int64> Multiple(-20, 20);
			A = Multiple(Random) * Round;
			B = Multiple(Random) * Round;
		}
		// Equal ends are widened by the function, so the tight-cover checks at the end would not
		// hold: 5 and 5 give a minimum of 4 with step 1, and 4 + 1 is not above 5.
		if (A == B)
		{
			continue;
		}
		// Draws 0 to 13 labels, so the counts that fall back to a single division are covered too.
		const int32 Labels = static_cast<int32>(Random() % 14);
		const FNiceRange Got = NiceRange(static_cast<int32>(A), static_cast<int32>(B), Labels);
		const int64 Low = std::min(A, B);
		const int64 High = std::max(A, B);
		const int64 Divisions = std::max<int64>(Labels - 1, 1);
		const int64 Step = Got.Step;
		SCOPED_TRACE(testing::Message() << A << " " << B << " " << Labels);

		// A round step no smaller than the raw step, and the next smaller round step too small.
		int64 Mantissa = Step;
		// Strips the powers of ten, so 500 leaves 5 and only the leading digit of the step is
		// judged.
		while (Mantissa % 10 == 0)
		{
			Mantissa /= 10;
		}
		ASSERT_TRUE(Mantissa == 1 || Mantissa == 2 || Mantissa == 5) << Step;
		ASSERT_GE(Step * Divisions, High - Low);
		// The neighbour one place down the 1, 2, 5 series: 200 goes to 100, 500 to 200 and 100 to
		// 50. A step of 1 has no smaller integer step, which is why the next check exempts it.
		const int64 Smaller = Mantissa == 2 ? Step / 2 : Mantissa == 5 ? Step * 2 / 5 : Step / 2;
		ASSERT_TRUE(Step == 1 || Smaller * Divisions < High - Low) << Step;

		// Multiples of the step that cover the data, neither a whole step beyond it.
		ASSERT_EQ(Got.Min % Step, 0);
		ASSERT_EQ(Got.Max % Step, 0);
		ASSERT_LE(Got.Min, Low);
		ASSERT_GT(Got.Min + Step, Low);
		ASSERT_GE(Got.Max, High);
		ASSERT_LT(Got.Max - Step, High);
	}
}

TEST(DataSummary, PixelBarsPaintExactlyTheirPixels)
{
	// Differs from the painted colours, so a pixel that was wrongly touched or wrongly left alone
	// is noticed.
	const FColor Sentinel(1, 2, 3, 4);
	const FLinearColor Base(0.05f, 0.2f, 0.9f, 1.0f);
	const FLinearColor Highlight(1.0f, 0.6f, 0.0f, 0.25f);
	const float Inf = std::numeric_limits<float>::infinity();
	struct FCase
	{
		float Min, Max, Value;
		int32 Column, Height, Length;
		bool bInvertY;
		int64 Painted; // pixels from the bottom row up
		int32 BufferSize = -1; // -1: the whole graph
	};
	// A bar reaches the row its value falls in, inclusive: 50 of 100 over 10 rows gives floor(5) +
	// 1 = 6 pixels, capped at the height. Inverted, the position is taken from the other end, so
	// 30 gives 10 - 3 = 7 and therefore 8 pixels.
	const FCase Cases[] = {
		{0, 100, 50, 2, 10, 4, false, 6},
		{0, 100, 0, 2, 10, 4, false, 1},
		{0, 100, -5, 2, 10, 4, false, 0}, // half a pixel below: floor gives -1
		{0, 100, -15, 2, 10, 4, false, 0},
		{0, 100, -0.001f, 2, 10, 4, false, 0},
		{0, 100, 99.99f, 2, 10, 4, false, 10},
		{0, 100, 150, 0, 10, 4, false, 10},
		{0, 100, 1e30f, 3, 10, 4, false, 10},
		{0, 100, Inf, 3, 10, 4, false, 10},
		{0, 100, -Inf, 3, 10, 4, false, 0},
		{0, 100, std::nanf(""), 3, 10, 4, false, 0},
		{0, 0.5f, 0.5f, 1, 10, 4, false, 6}, // a range below 1 counts as 1
		{0, 100, 30, 1, 10, 4, true, 8},
		{0, 100, 100, 1, 10, 4, true, 1},
		{0, 100, -1000, 1, 10, 4, true, 10},
		{0, 100, 1000, 1, 10, 4, true, 0},
		{0, 100, 50, -1, 10, 4, false, 0},
		{0, 100, 50, 4, 10, 4, false, 0},
		{0, 100, 50, 0, 0, 4, false, 0},
		{0, 100, 50, 0, 10, 0, false, 0},
		{0, 100, 50, 1, 1, 1, false, 1},
		// A short buffer: the rows beyond its end are skipped.
		{0, 100, 200, 1, 10, 4, false, 10, 22},
		{0, 100, 200, 1, 10, 4, false, 10, 0},
		// Huge heights over a short buffer: only the rows that exist are touched.
		{0, 100, 1e30f, 0, IntMax, 1, false, IntMax, 64},
		{0, 100, 50, 0, IntMax, 1, false, 1073741824, 64},
		{0, 1, 1, 0, IntMax, 1, false, IntMax, 64},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Min << " " << Case.Max << " " << Case.Value << " column " << Case.Column << " "
										<< Case.Length << "x" << Case.Height << (Case.bInvertY ? " inverted" : ""));
		// The buffer starts at the top row, so a short one lacks the bottom of the graph. With 22
		// pixels in rows of 4, the last pixel of column 1 is index 21, in row 5.
		const int64 Size = Case.BufferSize >= 0 ? Case.BufferSize : static_cast<int64>(Case.Height) * Case.Length;
		TArray<FColor> Pixels;
		Pixels.Init(Sentinel, static_cast<int32>(Size));
		UCPP_FL_DataSummary::SetPixelBar(
			Pixels, Case.Min, Case.Max, Case.Value, Case.Column, Base, Highlight, Case.Height, Case.Length, Case.bInvertY);
		for (int64 Index = 0; Index < Size; ++Index)
		{
			const int64 Row = Case.Length > 0 ? Index / Case.Length : 0;
			const int64 Column = Case.Length > 0 ? Index % Case.Length : 0;
			// With a height of IntMax and 64 pixels, these indices are all near IntMax. The
			// half-height bar therefore paints none of them, while the full bar paints all 64.
			const int64 FromBottom = static_cast<int64>(Case.Height) - 1 - Row;
			const bool bPainted = Column == Case.Column && FromBottom >= 0 && FromBottom < Case.Painted;
			const FColor Got = Pixels[static_cast<int32>(Index)];
			if (!bPainted)
			{
				ASSERT_EQ(Got, Sentinel) << "pixel " << Index;
				continue;
			}
			// The gradient runs over the height of the graph, not of the bar, so a bar of 6 pixels
			// in 10 rows ends at T = 0.5.
			const double T = static_cast<double>(FromBottom) / Case.Height;
			// Only the colour channels go through the sRGB curve; alpha is scaled linearly.
			const FColor Expected(EncodeSRGB(Base.R + (Highlight.R - Base.R) * T), EncodeSRGB(Base.G + (Highlight.G - Base.G) * T),
				EncodeSRGB(Base.B + (Highlight.B - Base.B) * T),
				static_cast<uint8>(std::lround(std::clamp(Base.A + (Highlight.A - Base.A) * T, 0.0, 1.0) * 255.0)));
			// One byte step of tolerance leaves room for rounding that differs from the
			// double-precision reference. The uint8 operands promote to int, so the difference
			// cannot wrap.
			ASSERT_LE(std::abs(Got.R - Expected.R), 1) << "pixel " << Index;
			ASSERT_LE(std::abs(Got.G - Expected.G), 1) << "pixel " << Index;
			ASSERT_LE(std::abs(Got.B - Expected.B), 1) << "pixel " << Index;
			ASSERT_LE(std::abs(Got.A - Expected.A), 1) << "pixel " << Index;
		}
	}
}

TEST(DataSummary, TheGradientEndsAreTheColoursEncodedAsSRGB)
{
	// Height 10, a full bar: the bottom pixel is the base colour, the top one 9/10 of
	// the way; channels at 0 and 1 are exact.
	const FLinearColor Base(0.0f, 0.1f, 0.2f, 1.0f);
	const FLinearColor Highlight(1.0f, 0.5f, 0.2f, 0.0f);
	TArray<FColor> Pixels;
	Pixels.Init(FColor(9, 9, 9, 9), 10);
	UCPP_FL_DataSummary::SetPixelBar(Pixels, 0, 10, 10, 0, Base, Highlight, 10, 1, false);
	EXPECT_EQ(Pixels[9], FColor(0, EncodeSRGB(0.1), EncodeSRGB(0.2), 255));
	// Literal bytes check EncodeSRGB itself, which the line above uses as its reference.
	EXPECT_EQ(Pixels[9], FColor(0, 89, 124, 255));
	// At 9/10 green is 0.1 + 0.4 * 0.9 = 0.46, and alpha is 0.1, whose 25.5 rounds up to 26.
	EXPECT_EQ(Pixels[0], FColor(EncodeSRGB(0.9), EncodeSRGB(0.46), EncodeSRGB(0.2), 26));
	EXPECT_EQ(Pixels[0], FColor(243, 181, 124, 26));
}

TEST(DataSummary, ContentReachesBothFunctionsByName)
{
	UClass* Class = UCPP_FL_DataSummary::StaticClass();
	UFunction* Bar = Class->FindFunctionByName(FName(TEXT("SetPixelBar")));
	ASSERT_NE(Bar, nullptr);
	ASSERT_NE(Class->FindFunctionByName(FName(TEXT("GetNiceYRange"))), nullptr);
	// ProcessEvent receives the arguments as raw memory, so the order and types of these fields
	// must mirror the parameters of SetPixelBar.
	struct
	{
		TArray<FColor> Pixels;
		float MinValue = 0.f;
		float MaxValue = 4.f;
		float Value = 1.f;
		int32 Column = 1;
		FLinearColor BaseColor = FLinearColor(1.f, 1.f, 1.f, 1.f);
		FLinearColor HighlightColor = FLinearColor(1.f, 1.f, 1.f, 1.f);
		int32 GraphHeight = 4;
		int32 GraphLength = 2;
		bool InvertY = false;
	} Parms;
	Parms.Pixels.Init(FColor(0, 0, 0, 0), 8);
	// The class default object is enough to call on, and the changed array comes back in Parms.
	Class->GetDefaultObject()->ProcessEvent(Bar, &Parms);
	const FColor White(255, 255, 255, 255);
	const FColor Clear(0, 0, 0, 0);
	// A value of 1 in a range of 4 over 4 rows reaches floor(1) + 1 = 2 pixels. In column 1 of
	// rows two wide these are indices 7 and 5.
	EXPECT_EQ(Parms.Pixels, (TArray<FColor>{Clear, Clear, Clear, Clear, Clear, White, Clear, White}));
}
