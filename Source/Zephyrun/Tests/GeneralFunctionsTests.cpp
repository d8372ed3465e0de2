// The general functions against independent references: exact fractions, double
// pow, and a long-double solver for segment crossings.
#include "CPP_BaseZone.h"
#include "CPP_FL_General.h"
#include "GenericPlatformFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

TEST(GeneralFunctions, ZoneBarPositionsAreTheFractionsOfTheWeightedBar)
{
	// Expected is the distance from the left end of the bar as a fraction of its full length,
	// written as a quotient so that each row shows the widths behind it.
	struct FCase
	{
		float CurrentZone;
		TArray<float> ActiveZones;
		float ZoneFactor;
		float Multiplier;
		int32 Zones;
		double Expected;
	};
	const TArray<float> Flat = {0, 0, 0, 0, 0};
	const TArray<float> Wide3 = {0, 0, 1, 0, 0};
	// Zones start at 1, so 3.5 on a flat bar has 2.5 of 5 widths to its left. Values beyond the
	// ends go to the start of the last or first zone, and ZoneFactor adds that share of the
	// current width. An activity of 0.5 with multiplier 3 is a weight of 2, so zone 4 begins at 3
	// / 6. NaN is answered like a zone that is too high.
	const FCase Cases[] = {
		{1.0f, Flat, 0.0f, 1.0f, 5, 0.0},
		{3.0f, Flat, 0.0f, 1.0f, 5, 2.0 / 5.0},
		{3.5f, Flat, 0.0f, 1.0f, 5, 2.5 / 5.0},
		{9.0f, Flat, 0.0f, 1.0f, 5, 4.0 / 5.0},
		{0.0f, Flat, 0.0f, 1.0f, 5, 0.0},
		{3.0f, Flat, 0.5f, 1.0f, 5, 2.5 / 5.0},
		// Zone 3 three times as wide: widths 1/7, 1/7, 3/7, 1/7, 1/7.
		{3.0f, Wide3, 0.0f, 3.0f, 5, 2.0 / 7.0},
		{3.5f, Wide3, 0.0f, 3.0f, 5, 2.0 / 7.0 + 1.5 / 7.0},
		// Half-way through zone 2 with factor 1: the blend of zone 2's and zone 3's widths.
		{2.5f, Wide3, 1.0f, 3.0f, 5, 1.0 / 7.0 + 0.5 / 7.0 + (1.0 / 7.0 + (3.0 / 7.0 - 1.0 / 7.0) * 0.5)},
		{4.0f, {0, 0, 0, 0.5f, 0}, 0.0f, 3.0f, 5, 3.0 / 6.0},
		// No bar to place on: answers 0.
		{2.0f, Flat, 0.0f, 1.0f, 0, 0.0},
		{2.0f, {0, 0}, 0.0f, 1.0f, 5, 0.0},
		{2.0f, {1, 1, 1}, 0.0f, 0.0f, 3, 0.0},
		{NAN, Flat, 0.0f, 1.0f, 5, 4.0 / 5.0},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_NEAR(UCPP_FL_General::CalculateZonePosition(Case.CurrentZone, Case.ActiveZones, Case.ZoneFactor, Case.Multiplier, Case.Zones),
			Case.Expected, 1e-6)
			<< "zone " << Case.CurrentZone << " of " << Case.Zones;
	}
}

TEST(GeneralFunctions, HexColoursMatchDoublePow)
{
	// Colour channels are raised to the power 2.2 while alpha stays linear: 128 becomes about
	// 0.2195 as a colour but 0.502 as alpha.
	auto Expect = [](const char* Text, int R, int G, int B, int A) {
		const FLinearColor C = UCPP_FL_General::HexToLinearColor(FString(Text));
		EXPECT_NEAR(C.R, std::pow(R / 255.0, 2.2), 1e-6) << Text;
		EXPECT_NEAR(C.G, std::pow(G / 255.0, 2.2), 1e-6) << Text;
		EXPECT_NEAR(C.B, std::pow(B / 255.0, 2.2), 1e-6) << Text;
		EXPECT_NEAR(C.A, A / 255.0, 1e-6) << Text;
	};
	Expect("#FFFFFF", 255, 255, 255, 255);
	Expect("FF000080", 255, 0, 0, 128);
	Expect("#808080", 128, 128, 128, 255);
	Expect("#a1B2c3", 0xA1, 0xB2, 0xC3, 255);
	Expect("#0F1e2D3c", 0x0F, 0x1E, 0x2D, 0x3C);
	// Letters that are not digits count 0.
	Expect("ZZ0000", 0, 0, 0, 255);
	// A bad letter costs only its own digit: "1Z" is 1 * 16 + 0 = 0x10, and the other channels are
	// not affected.
	Expect("1Z2Y3X", 0x10, 0x20, 0x30, 255);
	// After at most one leading # there must be exactly 6 or 8 characters, otherwise the colour is
	// opaque black. "##FFFFFF" fails because seven are left once the first # is gone.
	for (const char* Black : {"#FFF", "#12345", "", "1234567", "#FFFFFFF", "##FFFFFF"})
	{
		Expect(Black, 0, 0, 0, 255);
	}
	std::mt19937 Random(7);
	for (int i = 0; i < 200; ++i)
	{
		const int R = Random() % 256, G = Random() % 256, B = Random() % 256, A = Random() % 256;
		char Text[16];
		// Upper and lower case alternate between the channels, so both digit ranges are covered by
		// the same draw.
		std::snprintf(Text, sizeof(Text), "#%02X%02x%02X%02x", R, G, B, A);
		Expect(Text, R, G, B, A);
	}
}

TEST(GeneralFunctions, SegmentCrossingsAgreeWithAnExactSolver)
{
	std::mt19937 Random(11);
	// Whole coordinates from -20 to 20 keep the products below exact. The narrow range also makes
	// parallel segments and shared end points likely, which are the cases where rounding could
	// change the answer.
	auto Coord = [&] { return static_cast<long long>(Random() % 41) - 20; };
	int32 Crossings = 0;
	for (int i = 0; i < 5000; ++i)
	{
		const long long Ax = Coord(), Ay = Coord(), Bx = Coord(), By = Coord();
		const long long Cx = Coord(), Cy = Coord(), Dx = Coord(), Dy = Coord();
		// A + t (B - A) = C + s (D - C): t = cross(C - A, D - C) / cross(B - A, D - C).
		const long long Den = (Bx - Ax) * (Dy - Cy) - (By - Ay) * (Dx - Cx);
		const long long NumT = (Cx - Ax) * (Dy - Cy) - (Cy - Ay) * (Dx - Cx);
		const long long NumS = (Cx - Ax) * (By - Ay) - (Cy - Ay) * (Bx - Ax);
		// Asks whether Num / Den lies in 0 to 1 without dividing, so the comparisons turn round
		// when Den is negative. Touching at an end counts as crossing. A zero Den, for parallel or
		// collinear segments, is ruled out before this is called.
		auto InUnit = [Den](long long Num) { return Den > 0 ? (Num >= 0 && Num <= Den) : (Num <= 0 && Num >= Den); };
		const bool bExpected = Den != 0 && InUnit(NumT) && InUnit(NumS);
		// Only the first segment has a height that changes, from 3 to 7. The height of the
		// crossing must therefore be 3 + 4 t, taken from A to B and not mixed with C and D.
		const FVector A(Ax, Ay, 3.0), B(Bx, By, 7.0), C(Cx, Cy, 0.0), D(Dx, Dy, 0.0);
		// The marker value lies outside the coordinate range, so the check in the other branch
		// proves that a miss leaves the caller's point alone.
		FVector Point(-99.0, -99.0, -99.0);
		const bool bCrosses = UGenericPlatformFunctions::SegmentIntersection2D(A, B, C, D, Point);
		ASSERT_EQ(bCrosses, bExpected) << Ax << "," << Ay << " " << Bx << "," << By << " x " << Cx << "," << Cy << " " << Dx << "," << Dy;
		if (bExpected)
		{
			++Crossings;
			const long double T = static_cast<long double>(NumT) / Den;
			EXPECT_NEAR(Point.X, Ax + T * (Bx - Ax), 1e-9);
			EXPECT_NEAR(Point.Y, Ay + T * (By - Ay), 1e-9);
			EXPECT_NEAR(Point.Z, 3.0 + T * 4.0, 1e-9);
		}
		else
		{
			EXPECT_EQ(Point, FVector(-99.0, -99.0, -99.0));
		}
	}
	// The draw has both kinds in quantity.
	EXPECT_GT(Crossings, 500);
	FVector Centre;
	// The diagonals of the unit square meet at t = 0.5, which is exact in binary, so this one can
	// be compared without a tolerance.
	ASSERT_TRUE(UGenericPlatformFunctions::SegmentIntersection2D(FVector(0, 0, 0), FVector(1, 1, 0), FVector(0, 1, 0), FVector(1, 0, 0), Centre));
	EXPECT_EQ(Centre, FVector(0.5, 0.5, 0.0));
}

TEST(GeneralFunctions, TagAndZoneOverlapAndParentClasses)
{
	// FName compares without regard to case, but its number is part of the name, so Road and Road
	// with number 2 are different tags.
	EXPECT_TRUE(UCPP_FL_General::HasOverlappingTags({FName("Road"), FName("Trackmesh")}, {FName("TRACKMESH")}));
	EXPECT_FALSE(UCPP_FL_General::HasOverlappingTags({FName("Road")}, {FName("Road", 2)}));
	EXPECT_FALSE(UCPP_FL_General::HasOverlappingTags({}, {FName("Road")}));

	// Both classes derive from the same zone class. They must still not overlap with each other,
	// because the match is on the class itself and not on a common parent.
	UClass* Sprint = UClass::CreateRuntimeClass(TEXT("GeneralSprintZone"), UCPP_BaseZone::StaticClass());
	UClass* Climb = UClass::CreateRuntimeClass(TEXT("GeneralClimbZone"), UCPP_BaseZone::StaticClass());
	using FZones = TArray<TSubclassOf<UCPP_BaseZone>>;
	EXPECT_TRUE(UCPP_FL_General::HasOverlappingZones(FZones{Sprint}, FZones{Climb, Sprint}));
	EXPECT_FALSE(UCPP_FL_General::HasOverlappingZones(FZones{Sprint}, FZones{Climb}));
	EXPECT_TRUE(UCPP_FL_General::HasOverlappingZones(FZones{nullptr}, FZones{nullptr}));
	// A class that is not a zone reduces to none, like an empty entry.
	EXPECT_TRUE(UCPP_FL_General::HasOverlappingZones(FZones{TSubclassOf<UCPP_BaseZone>(UObject::StaticClass())}, FZones{nullptr}));
	EXPECT_FALSE(UCPP_FL_General::HasOverlappingZones(FZones{}, FZones{Sprint}));

	EXPECT_EQ(UCPP_FL_General::GetParentClass(Sprint), UCPP_BaseZone::StaticClass());
	EXPECT_EQ(UCPP_FL_General::GetParentClass(UCPP_BaseZone::StaticClass()), UObject::StaticClass());
	// The root class has no parent, so null is a normal answer and callers have to expect it.
	EXPECT_EQ(UCPP_FL_General::GetParentClass(UObject::StaticClass()), nullptr);
	EXPECT_EQ(UCPP_FL_General::GetParentClass(nullptr), nullptr);
}
