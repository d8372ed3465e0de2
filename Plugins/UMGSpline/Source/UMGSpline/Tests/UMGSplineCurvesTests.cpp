#include <gtest/gtest.h>

#include <cmath>

#include "UMGSplineTypes.h"

namespace
{
	FUMGSplineInfo MakeInfo(EUMGSplineType Type, bool bClosed, std::initializer_list<FUMGSplinePoint> Points)
	{
		FUMGSplineInfo Info;
		Info.SplineType = Type;
		Info.bClosedLoop = bClosed;
		for (const FUMGSplinePoint& Point : Points)
		{
			Info.Points.Add(Point);
		}
		return Info;
	}

	FUMGSplineCurves Build(const FUMGSplineInfo& Info)
	{
		FUMGSplineCurves Curves;
		Curves.UpdateSpline(Info);
		return Curves;
	}

	// Length of the Hermite curve through the points by Simpson's rule over its
	// speed, in double precision with many steps: an oracle independent of the
	// five-point rule and of the curve type (that rule is good to 0.2 % only on
	// gentle segments; a tight loop or cusp needs more points than it has).
	double ReferenceLength(const FUMGSplineInfo& Info)
	{
		const int32 N = Info.Points.Num();
		const int32 Segments = Info.bClosedLoop ? N : N - 1;
		double Total = 0.0;
		for (int32 s = 0; s < Segments; ++s)
		{
			const FUMGSplinePoint& A = Info.Points[s];
			const FUMGSplinePoint& B = Info.Points[(s + 1) % N];
			auto Speed = [&](double t)
			{
				const double h00 = 6 * t * t - 6 * t, h10 = 3 * t * t - 4 * t + 1, h01 = -h00, h11 = 3 * t * t - 2 * t;
				const double X = h00 * A.Location.X + h10 * A.Direction.X + h01 * B.Location.X + h11 * B.Direction.X;
				const double Y = h00 * A.Location.Y + h10 * A.Direction.Y + h01 * B.Location.Y + h11 * B.Direction.Y;
				return std::sqrt(X * X + Y * Y);
			};
			const int32 Steps = 20000;
			double Sum = Speed(0) + Speed(1);
			for (int32 i = 1; i < Steps; ++i)
			{
				Sum += Speed(double(i) / Steps) * (i % 2 ? 4 : 2);
			}
			Total += Sum / (3.0 * Steps);
		}
		return Total;
	}

	const FUMGSplineInfo DefaultCurve = MakeInfo(EUMGSplineType::Curve, false, {{{0, 0}, {200, 0}}, {{200, 200}, {200, 0}}});
}

TEST(UMGSplineCurvesTest, TableShapeAndLengthAgainstAnIndependentIntegral)
{
	struct FCase
	{
		const char* Name;
		FUMGSplineInfo Info;
		int32 TableKeys;
	} Cases[] = {
		{"default open pair", DefaultCurve, 11},
		{"closed triangle", MakeInfo(EUMGSplineType::Curve, true, {{{0, 0}, {50, -20}}, {{120, 10}, {0, 80}}, {{40, 90}, {-60, 0}}}), 31},
		{"gentle open four", MakeInfo(EUMGSplineType::Curve, false, {{{0, 0}, {120, 40}}, {{100, 0}, {60, -60}}, {{200, 50}, {90, 0}}, {{230, 300}, {0, 100}}}), 31},
		{"stored type outside the enumeration", MakeInfo(EUMGSplineType(6), false, {{{0, 0}, {200, 0}}, {{200, 200}, {200, 0}}}), 11},
	};
	for (const FCase& C : Cases)
	{
		const FUMGSplineCurves Curves = Build(C.Info);
		EXPECT_EQ(Curves.ReparamTable.Points.Num(), C.TableKeys) << C.Name;
		EXPECT_EQ(Curves.ReparamStepsPerSegment, 10);
		const double Reference = ReferenceLength(C.Info);
		EXPECT_GT(Reference, 1.0) << C.Name;
		EXPECT_NEAR(Curves.GetSplineLength(), Reference, 2e-3 * Reference) << C.Name;
		// The table is monotonic and ends on the segment count.
		for (int32 i = 1; i < Curves.ReparamTable.Points.Num(); ++i)
		{
			EXPECT_GE(Curves.ReparamTable.Points[i].InVal, Curves.ReparamTable.Points[i - 1].InVal) << C.Name;
			EXPECT_FLOAT_EQ(Curves.ReparamTable.Points[i].OutVal, i / 10.f) << C.Name;
		}
		// Key at a distance and distance at that key agree within the table's linearisation.
		for (float F : {0.1f, 0.37f, 0.5f, 0.93f})
		{
			const float D = F * Curves.GetSplineLength();
			const float Key = Curves.GetInputKeyAtDistance(D);
			EXPECT_NEAR(Curves.GetDistanceAtInputKey(Key, C.Info.bClosedLoop), D, 0.01 * Curves.GetSplineLength()) << C.Name;
		}
	}
}

TEST(UMGSplineCurvesTest, ClosedSinglePointIsOneSegmentBackToItself)
{
	const FUMGSplineCurves Curves = Build(MakeInfo(EUMGSplineType::Curve, true, {{{10, 10}, {100, 0}}}));
	EXPECT_EQ(Curves.ReparamTable.Points.Num(), 11);
	EXPECT_GT(Curves.GetSplineLength(), 1.f);
	// x = 10 + 100 (2t^3 - 3t^2 + t): out and back along one line.
	EXPECT_NEAR(Curves.Position.Eval(0.25f).X, 10 + 100 * (2 / 64.0 - 3 / 16.0 + 0.25), 1e-4);
	EXPECT_EQ(Curves.Position.Eval(1.f), FVector2D(10, 10));
}

TEST(UMGSplineCurvesTest, LinearTypeIsThePolylineWhateverTheDirections)
{
	const FUMGSplineCurves Curves = Build(MakeInfo(EUMGSplineType::Linear, false, {{{0, 0}, {-900, 7}}, {{300, 400}, {5, 5}}}));
	EXPECT_EQ(Curves.GetSplineLength(), 500.f);
	for (float Key : {0.f, 0.25f, 0.5f, 0.99f})
	{
		const FVector2D Direction = Curves.Position.EvalDerivative(Key).GetSafeNormal();
		EXPECT_NEAR(Direction.X, 0.6, 1e-6);
		EXPECT_NEAR(Direction.Y, 0.8, 1e-6);
	}
	EXPECT_EQ(Curves.Position.Eval(0.5f), FVector2D(150, 200));
	EXPECT_FLOAT_EQ(Curves.GetInputKeyAtDistance(250.f), 0.5f);
	EXPECT_EQ(Curves.GetInputKeyAtDistance(900.f), 1.f);
	EXPECT_EQ(Curves.GetInputKeyAtDistance(-5.f), 0.f);
}

TEST(UMGSplineCurvesTest, EmptyCurvesAndLookups)
{
	FUMGSplineCurves Fresh;
	EXPECT_EQ(Fresh.GetSplineLength(), 0.f);
	EXPECT_EQ(Fresh.GetInputKeyAtDistance(10.f), 0.f);
	EXPECT_EQ(Fresh.Position.Eval(0.5f, FVector2D(0, 0)), FVector2D(0, 0));

	const FUMGSplineCurves Empty = Build(MakeInfo(EUMGSplineType::Curve, false, {}));
	ASSERT_EQ(Empty.ReparamTable.Points.Num(), 1);
	EXPECT_EQ(Empty.ReparamTable.Points[0].InVal, 0.f);
	EXPECT_EQ(Empty.ReparamTable.Points[0].OutVal, 0.f);
	const FInterpCurvePointVector2D Zero = Empty.GetPointAt(2, false);
	EXPECT_EQ(Zero.OutVal, FVector2D(0, 0));
	EXPECT_EQ(Zero.InterpMode, CIM_Constant);
	EXPECT_EQ(Build(MakeInfo(EUMGSplineType::Curve, true, {})).ReparamTable.Points.Num(), 1);

	// Point lookup: a closed curve wraps past the end to point 0, otherwise clamps.
	const FUMGSplineInfo Triangle = MakeInfo(EUMGSplineType::Curve, true, {{{1, 1}, {}}, {{2, 2}, {}}, {{3, 3}, {}}});
	const FUMGSplineCurves Curves = Build(Triangle);
	struct FCase
	{
		int32 Index;
		bool bClosed;
		double X;
	} Cases[] = {{3, true, 1}, {7, true, 1}, {3, false, 3}, {-4, true, 1}, {-4, false, 1}, {1, true, 2}};
	for (const FCase& C : Cases)
	{
		EXPECT_EQ(Curves.GetPointAt(C.Index, C.bClosed).OutVal.X, C.X) << C.Index << " " << C.bClosed;
	}
}

TEST(UMGSplineCurvesTest, DistanceAtKeyFollowsTheLoopFlagItIsGiven)
{
	const FUMGSplineCurves Curves = Build(DefaultCurve);
	const float Length = Curves.GetSplineLength();
	EXPECT_EQ(Curves.GetDistanceAtInputKey(1.f, false), Length);
	EXPECT_EQ(Curves.GetDistanceAtInputKey(5.f, false), Length);
	EXPECT_EQ(Curves.GetDistanceAtInputKey(-0.5f, false), 0.f);
	EXPECT_EQ(Curves.GetDistanceAtInputKey(0.f, false), 0.f);
	EXPECT_NEAR(Curves.GetDistanceAtInputKey(0.5f, false), Curves.GetSegmentLength(0, 0.5f), 1e-4);
	// Symmetric curve: half the key is half the length.
	EXPECT_NEAR(Curves.GetDistanceAtInputKey(0.5f, false), Length / 2, 1e-3 * Length);
	// The loop flag turned on after an open rebuild counts the closing segment at once.
	EXPECT_FLOAT_EQ(Curves.GetDistanceAtInputKey(1.5f, true), Length + Curves.GetSegmentLength(1, 0.5f));

	// The curve answers for the last rebuild until the next one.
	FUMGSplineInfo Edited = DefaultCurve;
	FUMGSplineCurves Stale = Build(Edited);
	const FVector2D Before = Stale.Position.Eval(0.25f);
	Edited.SplineType = EUMGSplineType::Linear;
	EXPECT_EQ(Stale.Position.Eval(0.25f), Before);
	const uint32 Version = Stale.Version;
	Stale.UpdateSpline(Edited);
	EXPECT_EQ(Stale.Version, Version + 1);
	EXPECT_EQ(Stale.Position.Eval(0.25f), FVector2D(50, 50));
	EXPECT_NE(Before, FVector2D(50, 50));
}
