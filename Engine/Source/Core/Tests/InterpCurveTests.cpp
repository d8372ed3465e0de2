#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Math/InterpCurve.h"

namespace
{
	// f(x) = x^3 on [0, 2] as one Hermite segment: outputs 0 and 8, slopes 0 and 12.
	FInterpCurveFloat Cube(EInterpCurveMode Mode)
	{
		FInterpCurveFloat Curve;
		Curve.Points.Add(FInterpCurvePointFloat(0.f, 0.f, 0.f, 0.f, Mode));
		Curve.Points.Add(FInterpCurvePointFloat(2.f, 8.f, 12.f, 12.f, Mode));
		return Curve;
	}

	// A unit square walked through its corners, closed back to the first.
	FInterpCurveVector2D Square(EInterpCurveMode Mode)
	{
		FInterpCurveVector2D Curve;
		const FVector2D Corners[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
		for (int32 i = 0; i < 4; ++i)
		{
			Curve.Points.Add(FInterpCurvePointVector2D(float(i), Corners[i], {10, 0}, {10, 0}, Mode));
		}
		Curve.SetLoopKey(4.f);
		return Curve;
	}
}

TEST(InterpCurveTest, SegmentsFollowTheirStartKeysMode)
{
	// The cubic modes (mode value 6 included) reproduce the polynomial; the
	// tangents are per unit of input, so the 2-wide segment needs no rescaling.
	for (EInterpCurveMode Mode : {CIM_CurveUser, CIM_CurveAuto, CIM_CurveBreak, CIM_CurveAutoClamped, CIM_Unknown})
	{
		const FInterpCurveFloat Curve = Cube(Mode);
		for (float X : {0.f, 0.3f, 1.f, 1.5f, 2.f})
		{
			EXPECT_NEAR(Curve.Eval(X), X * X * X, 1e-5) << int(Mode) << " at " << X;
			EXPECT_NEAR(Curve.EvalDerivative(X), 3 * X * X, 1e-4) << int(Mode) << " at " << X;
		}
	}
	struct FCase
	{
		EInterpCurveMode Mode;
		float X, Value, Slope;
	} Cases[] = {
		{CIM_Linear, 0.5f, 2.f, 4.f},
		{CIM_Linear, 1.5f, 6.f, 4.f},
		{CIM_Constant, 0.f, 0.f, 0.f},
		{CIM_Constant, 1.99f, 0.f, 0.f},
		{CIM_Constant, 2.f, 8.f, 0.f},
	};
	for (const FCase& C : Cases)
	{
		const FInterpCurveFloat Curve = Cube(C.Mode);
		EXPECT_FLOAT_EQ(Curve.Eval(C.X), C.Value) << int(C.Mode) << " at " << C.X;
		EXPECT_FLOAT_EQ(Curve.EvalDerivative(C.X), C.Slope) << int(C.Mode) << " at " << C.X;
	}
}

TEST(InterpCurveTest, DerivativeIsTheSlopeOfTheValues)
{
	// Central differences of Eval, an independent check of EvalDerivative, over
	// a looped 2-D curve with uneven key spacing and mixed modes.
	FInterpCurveVector2D Curve;
	Curve.Points.Add(FInterpCurvePointVector2D(0.f, {0, 0}, {30, -5}, {40, 10}, CIM_CurveUser));
	Curve.Points.Add(FInterpCurvePointVector2D(0.5f, {20, 15}, {-3, 60}, {-3, 60}, CIM_Unknown));
	Curve.Points.Add(FInterpCurvePointVector2D(2.f, {-10, 40}, {5, 5}, {5, 5}, CIM_Linear));
	Curve.Points.Add(FInterpCurvePointVector2D(3.f, {-30, 10}, {0, -20}, {7, -25}, CIM_CurveUser));
	Curve.SetLoopKey(4.5f);
	ASSERT_TRUE(Curve.bIsLooped);
	for (float X = 0.05f; X < 4.45f; X += 0.1f)
	{
		const float H = 1e-3f;
		const FVector2D Numeric = (Curve.Eval(X + H) - Curve.Eval(X - H)) / (2.0 * H);
		const FVector2D Exact = Curve.EvalDerivative(X);
		EXPECT_NEAR(Numeric.X, Exact.X, 0.05 + 1e-3 * std::abs(Exact.X)) << X;
		EXPECT_NEAR(Numeric.Y, Exact.Y, 0.05 + 1e-3 * std::abs(Exact.Y)) << X;
	}
	// Keys are hit exactly, and the closing segment ends on key 0.
	EXPECT_EQ(Curve.Eval(2.f), FVector2D(-10, 40));
	EXPECT_EQ(Curve.Eval(0.5f), FVector2D(20, 15));
	EXPECT_NEAR(Curve.Eval(4.4999f).X, 0.0, 1e-2);
}

TEST(InterpCurveTest, LoopWrapsOverOneOffsetAndClampsBeyond)
{
	const FInterpCurveVector2D Linear = Square(CIM_Linear);
	EXPECT_EQ(Linear.LoopKeyOffset, 1.f);
	EXPECT_EQ(Linear.Eval(3.5f), FVector2D(0, 5));
	EXPECT_EQ(Linear.EvalDerivative(3.5f), FVector2D(0, -10));
	EXPECT_EQ(Linear.Eval(4.f), FVector2D(0, 0));
	EXPECT_EQ(Linear.Eval(7.f), FVector2D(0, 0));
	EXPECT_EQ(Linear.EvalDerivative(7.f), FVector2D(0, -10));
	EXPECT_EQ(Linear.Eval(-1.f), FVector2D(0, 0));
	EXPECT_EQ(Linear.EvalDerivative(-1.f), FVector2D(10, 0));

	// The closing Hermite segment uses the last key's leave and key 0's arrive tangent.
	const FInterpCurveVector2D Curved = Square(CIM_CurveUser);
	const FVector2D Mid = Curved.Eval(3.5f);
	EXPECT_NEAR(Mid.X, FMath::CubicInterp(FVector2D(0, 10), FVector2D(10, 0), FVector2D(0, 0), FVector2D(10, 0), 0.5).X, 1e-9);
	EXPECT_NEAR(Mid.Y, 5.0, 1e-9);
	EXPECT_EQ(Curved.EvalDerivative(4.f), FVector2D(10, 0));

	// A loop key at or before the last key leaves the curve open.
	FInterpCurveVector2D Open = Square(CIM_Linear);
	Open.SetLoopKey(3.f);
	EXPECT_FALSE(Open.bIsLooped);
	EXPECT_EQ(Open.Eval(3.5f), FVector2D(0, 10));
}

TEST(InterpCurveTest, EndsEmptyAndDegenerateCurves)
{
	FInterpCurveVector2D Empty;
	EXPECT_EQ(Empty.Eval(1.f, FVector2D(7, 8)), FVector2D(7, 8));
	EXPECT_EQ(Empty.EvalDerivative(1.f, FVector2D(7, 8)), FVector2D(7, 8));
	Empty.SetLoopKey(1.f);
	EXPECT_FALSE(Empty.bIsLooped);

	FInterpCurveFloat Single;
	Single.AddPoint(3.f, 5.f);
	EXPECT_EQ(Single.Eval(-10.f, 1.f), 5.f);
	EXPECT_EQ(Single.EvalDerivative(10.f, 1.f), 0.f);
	// A looped single key is one segment from the key back to itself.
	Single.Points[0].InterpMode = CIM_CurveUser;
	Single.Points[0].ArriveTangent = Single.Points[0].LeaveTangent = 4.f;
	Single.SetLoopKey(4.f);
	EXPECT_NEAR(Single.Eval(3.5f), FMath::CubicInterp(5.f, 4.f, 5.f, 4.f, 0.5f), 1e-6);

	// Open ends: the value clamps to the end keys, the slope keeps the nearest segment's.
	const FInterpCurveFloat Curve = Cube(CIM_CurveUser);
	EXPECT_EQ(Curve.Eval(-1.f), 0.f);
	EXPECT_EQ(Curve.Eval(5.f), 8.f);
	EXPECT_FLOAT_EQ(Curve.EvalDerivative(2.f), 12.f);
	EXPECT_FLOAT_EQ(Curve.EvalDerivative(5.f), 12.f);
	EXPECT_EQ(Curve.EvalDerivative(-1.f), 0.f);
	EXPECT_EQ(Curve.Eval(std::numeric_limits<float>::quiet_NaN()), 0.f);

	// AddPoint keeps input order; keys with one input never divide by zero.
	FInterpCurveFloat Steps;
	Steps.AddPoint(2.f, 20.f);
	Steps.AddPoint(0.f, 0.f);
	EXPECT_EQ(Steps.AddPoint(2.f, 30.f), 2);
	EXPECT_EQ(Steps.Eval(1.f), 10.f);
	EXPECT_EQ(Steps.Eval(2.f), 30.f);
	EXPECT_EQ(Steps.EvalDerivative(1.f), 10.f);
	FInterpCurveFloat Flat;
	Flat.AddPoint(1.f, 1.f);
	Flat.AddPoint(1.f, 2.f);
	EXPECT_TRUE(std::isfinite(Flat.Eval(1.f)) && std::isfinite(Flat.EvalDerivative(1.f)));
}
