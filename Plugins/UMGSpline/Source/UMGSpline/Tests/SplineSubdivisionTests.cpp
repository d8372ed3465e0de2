/*
 * Checks the subdivision that turns one Hermite segment into the points of a polyline. Flatten
 * gathers the points handed to the callback, and the first test compares them with expected counts
 * and with a dense sampling of the curve. The second feeds in huge, infinite and NaN values, where
 * the output must stay bounded or be empty.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Math/UnrealMathUtility.h"
#include "SplineWidget/SplineSubdivision.h"

namespace
{
	std::vector<FVector2D> Flatten(const FVector2D& P0, const FVector2D& T0, const FVector2D& P3, const FVector2D& T3, bool* bDrawn = nullptr)
	{
		std::vector<FVector2D> Out;
		const bool bOk = UMGSpline::SubdivideSegment(P0, T0, P3, T3, [&](const FVector2D& P) { Out.push_back(P); });
		if (bDrawn)
		{
			*bDrawn = bOk;
		}
		return Out;
	}
}

TEST(SplineSubdivisionTest, PointCountsAndPointsOnTheCurve)
{
	struct FCase
	{
		const char* Name;
		FVector2D P0, T0, P3, T3;
		size_t Count;
	} Cases[] = {
		{"straight with matching tangents", {0, 0}, {300, 0}, {300, 0}, {300, 0}, 1},
		{"straight with zero tangents", {0, 0}, {0, 0}, {300, 0}, {0, 0}, 26},
		{"the widget's first curve", {0, 0}, {200, 0}, {200, 200}, {200, 0}, 20},
	};
	for (const FCase& C : Cases)
	{
		const std::vector<FVector2D> Points = Flatten(C.P0, C.T0, C.P3, C.T3);
		// The matching-tangent line yields its end point alone, so the start is not emitted. With
		// zero tangents the same line takes 26 points.
		EXPECT_EQ(Points.size(), C.Count) << C.Name;
		ASSERT_FALSE(Points.empty());
		EXPECT_EQ(Points.back(), C.P3) << C.Name;
		// Each point is the Hermite curve at a dyadic parameter, in increasing order.
		double Last = 0.0;
		for (const FVector2D& P : Points)
		{
			double Best = 1e30, BestT = 0;
			// The grid holds the multiples of 1/65536, so a parameter reached by up to 16 halvings
			// lies on it exactly.
			for (int32 k = 0; k <= 1 << 16; ++k)
			{
				const double T = double(k) / (1 << 16);
				const double D = (FMath::CubicInterp(C.P0, C.T0, C.P3, C.T3, T) - P).Size();
				if (D < Best)
				{
					Best = D;
					BestT = T;
				}
			}
			EXPECT_LT(Best, 1e-6) << C.Name;
			EXPECT_GT(BestT, Last - 1e-9) << C.Name;
			Last = BestT;
		}
	}
}

TEST(SplineSubdivisionTest, ExtremeAndNonFiniteInputEndsQuickly)
{
	const float Big = std::numeric_limits<float>::max();
	// Huge but finite: bounded by the depth limit instead of ~2^100 pieces.
	const std::vector<FVector2D> Huge = Flatten({-1e30, 0}, {0, 1e30}, {1e30, 5}, {Big, -Big});
	// A depth of d allows at most 2^d pieces, with one emitted point for each.
	EXPECT_LE(Huge.size(), size_t(1) << UMGSpline::MaxSubdivisionDepth);
	EXPECT_EQ(Huge.back(), FVector2D(1e30, 5));

	const double Inf = std::numeric_limits<double>::infinity();
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	const FVector2D Bad[] = {{Inf, 0}, {0, -Inf}, {NaN, 0}};
	for (const FVector2D& B : Bad)
	{
		// Starts as true so that the false expected below has to come from the call.
		bool bDrawn = true;
		EXPECT_TRUE(Flatten(B, {0, 0}, {10, 10}, {0, 0}, &bDrawn).empty());
		EXPECT_FALSE(bDrawn);
		EXPECT_TRUE(Flatten({0, 0}, B, {10, 10}, {0, 0}, &bDrawn).empty());
		EXPECT_TRUE(Flatten({0, 0}, {0, 0}, {10, 10}, B, &bDrawn).empty());
	}
	// A tangent that overflowed to infinity in content.
	bool bDrawn = true;
	// About 3.4e38 * 1e300 exceeds the largest double, so the tangent becomes infinite.
	EXPECT_TRUE(Flatten({Big, 0}, {double(Big) * 1e300, 0}, {0, 0}, {0, 0}, &bDrawn).empty());
	EXPECT_FALSE(bDrawn);
}
