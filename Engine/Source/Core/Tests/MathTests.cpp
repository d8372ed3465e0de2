/*
 * Checks the math types against results worked out a second way: hand-computed numbers, the
 * standard library, a Bezier form, or plain trigonometry in ReferenceRotate. Rotators,
 * quaternions, matrices and transforms are run over shared sample vectors, so a sign or order
 * mistake in one of them shows up as a disagreement. Exact comparisons mark results that must not
 * drift at all, and tolerances the ones that pick up rounding. The samples are constant, so the
 * tests share no changing state and do not depend on their order.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "Containers/UnrealString.h"
#include "Math/UnrealMath.h"

namespace
{
	constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
	constexpr float NanF = std::numeric_limits<float>::quiet_NaN();

	// Independent reference for rotations: right-handed column-vector algebra,
	// R = Rz(yaw) * Ry(-pitch) * Rx(-roll), roll applied first.
	FVector ReferenceRotate(double PitchDeg, double YawDeg, double RollDeg, const FVector& V)
	{
		// Pitch and roll are negated because positive pitch lifts +X towards +Z, while a
		// right-handed turn about Y lowers it. Pitch 90 gives P = -90 degrees, and (1,0,0) becomes
		// (0,0,1).
		const double P = -PitchDeg * UE_DOUBLE_PI / 180.0;
		const double Yw = YawDeg * UE_DOUBLE_PI / 180.0;
		const double R = -RollDeg * UE_DOUBLE_PI / 180.0;
		// Rx
		const FVector A(V.X, std::cos(R) * V.Y - std::sin(R) * V.Z, std::sin(R) * V.Y + std::cos(R) * V.Z);
		// Ry
		const FVector B(std::cos(P) * A.X + std::sin(P) * A.Z, A.Y, -std::sin(P) * A.X + std::cos(P) * A.Z);
		// Rz
		return FVector(std::cos(Yw) * B.X - std::sin(Yw) * B.Y, std::sin(Yw) * B.X + std::cos(Yw) * B.Y, B.Z);
	}

	void ExpectVectorNear(const FVector& Actual, const FVector& Expected, double Tolerance)
	{
		EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
		EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
		EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
	}

	// Windings past 360 and a pitch one degree from the pole are included, so angles can't be
	// compared raw after a round trip.
	const FRotator SampleRotators[] = {
		FRotator(0, 0, 0),
		FRotator(0, 90, 0),
		FRotator(90, 0, 0),
		FRotator(0, 0, 90),
		FRotator(30, -45, 10),
		FRotator(-60, 135, -170),
		FRotator(12.5, 400, 725),
		FRotator(-89, -270, 33),
	};
	// The three unit axes each show one column of a rotation, and the mixed vector catches errors
	// that do not show on a single axis.
	const FVector SampleVectors[] = {FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1), FVector(3, -4, 5.5)};
}

TEST(FMathTest, MinMaxClampFollowTheEngineComparisonsWithNaN)
{
	// Max(a,b) = a>=b?a:b, Min(a,b) = a<=b?a:b, Clamp = x<lo?lo : x<hi?x:hi.
	EXPECT_EQ(FMath::Max(Nan, 1.0), 1.0);
	// A comparison with NaN is false, so Max and Min return their second argument: the NaN here,
	// the 1 when the NaN comes first.
	EXPECT_TRUE(std::isnan(FMath::Max(1.0, Nan)));
	EXPECT_EQ(FMath::Min(Nan, 1.0), 1.0);
	EXPECT_TRUE(std::isnan(FMath::Min(1.0, Nan)));
	// NaN fails both comparisons of Clamp and so falls through to the upper bound.
	// EncodeSRGBAsWritten further down gets its answer for NaN the same way.
	EXPECT_EQ(FMath::Clamp(NanF, 0.f, 1.f), 1.f);
	EXPECT_EQ(FMath::Clamp(-3, 0, 10), 0);
	EXPECT_EQ(FMath::Clamp(30, 0, 10), 10);
	EXPECT_EQ(FMath::Clamp(5.5f, 0.0, 10.0), 5.5);
	EXPECT_EQ(FMath::Max(2, int64(7)), int64(7));
}

TEST(FMathTest, RoundingTable)
{
	struct FCase
	{
		double In;
		int64 Floor, Ceil, Round, Trunc;
	};
	// Rounding is floor(x + 0.5), so halves go up and not away from zero: 2.5 gives 3, but -2.5
	// gives -2 and -0.5 gives 0.
	const FCase Cases[] = {
		{2.5, 2, 3, 3, 2},
		{-2.5, -3, -2, -2, -2},
		{-1.7, -2, -1, -2, -1},
		{1.49999, 1, 2, 1, 1},
		{-0.5, -1, 0, 0, 0},
		{7.0, 7, 7, 7, 7},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.In);
		EXPECT_EQ(FMath::FloorToInt(C.In), C.Floor);
		EXPECT_EQ(FMath::CeilToInt(C.In), C.Ceil);
		EXPECT_EQ(FMath::RoundToInt(C.In), C.Round);
		EXPECT_EQ(FMath::TruncToInt(C.In), C.Trunc);
		// 1.49999 stays below 1.5 in single precision too, so the same table serves both
		// overloads.
		const float F = static_cast<float>(C.In);
		EXPECT_EQ(FMath::FloorToInt(F), C.Floor);
		EXPECT_EQ(FMath::CeilToInt(F), C.Ceil);
		EXPECT_EQ(FMath::RoundToInt(F), C.Round);
		EXPECT_EQ(FMath::TruncToInt(F), C.Trunc);
	}
	// Out of range or NaN: the lowest value, as the x86 conversion gives.
	EXPECT_EQ(FMath::TruncToInt(3e9f), MIN_int32);
	EXPECT_EQ(FMath::TruncToInt(NanF), MIN_int32);
	EXPECT_EQ(FMath::FloorToInt32(-3e9), MIN_int32);
	// The float overload answers in 32 bits and the double one in 64, so 3e9 fits here but not
	// above. 1e19 is past the 64-bit limit of about 9.22e18.
	EXPECT_EQ(FMath::TruncToInt(3e9), int64(3000000000));
	EXPECT_EQ(FMath::TruncToInt64(1e19), MIN_int64);
}

TEST(FMathTest, FmodKeepsTheDividendSignAndAnswersZeroForTinyDivisors)
{
	EXPECT_FLOAT_EQ(FMath::Fmod(5.5f, 2.f), 1.5f);
	EXPECT_DOUBLE_EQ(FMath::Fmod(-5.5, 2.0), -1.5);
	// std::fmod would give NaN for a zero divisor; this one answers 0, and does so for near-zero
	// divisors too.
	EXPECT_EQ(FMath::Fmod(3.0, 0.0), 0.0);
	EXPECT_EQ(FMath::Fmod(3.f, 1e-9f), 0.f);
	EXPECT_EQ(FMath::Fmod(-725.0, 360.0), -5.0);
}

TEST(FMathTest, AnglesUnwindAndClamp)
{
	EXPECT_EQ(FMath::UnwindDegrees(540.0), 180.0);
	// UnwindDegrees leaves both 180 and -180 as they are, while NormalizeAxis turns -180 into 180.
	EXPECT_EQ(FMath::UnwindDegrees(-540.f), -180.f);
	EXPECT_EQ(FMath::UnwindDegrees(190.0), -170.0);
	EXPECT_NEAR(FMath::UnwindDegrees(1e9 + 90.0), FRotator::NormalizeAxis(1e9 + 90.0), 1e-6);
	// Infinity minus 360 is still infinity, so unwinding by repeated subtraction alone would never
	// end.
	EXPECT_TRUE(std::isinf(FMath::UnwindDegrees(std::numeric_limits<double>::infinity())));
	// Two full turns come off: 3 pi + 0.5 becomes pi + 0.5, which is still above pi, then -pi +
	// 0.5.
	EXPECT_NEAR(FMath::UnwindRadians(3.0 * UE_DOUBLE_PI + 0.5), -UE_DOUBLE_PI + 0.5, 1e-12);

	EXPECT_DOUBLE_EQ(FMath::ClampAngle(50.0, -30.0, 30.0), 30.0);
	EXPECT_DOUBLE_EQ(FMath::ClampAngle(-50.0, -30.0, 30.0), -30.0);
	EXPECT_DOUBLE_EQ(FMath::ClampAngle(350.0, -30.0, 30.0), -10.0);
	// A range across the 180 seam.
	EXPECT_DOUBLE_EQ(FMath::ClampAngle(0.0, 170.0, -170.0), -170.0);
	// The allowed arc is the 20 degrees around 180. 10 is 160 away from 170 and 180 away from
	// -170, so it goes to 170. The 0 above is 170 from both, and the tie goes to the upper end.
	EXPECT_DOUBLE_EQ(FMath::ClampAngle(10.0, 170.0, -170.0), 170.0);
	EXPECT_DOUBLE_EQ(FMath::ClampAngle(-175.0, 170.0, -170.0), -175.0);

	EXPECT_DOUBLE_EQ(FRotator::NormalizeAxis(180.0), 180.0);
	EXPECT_DOUBLE_EQ(FRotator::NormalizeAxis(-180.0), 180.0);
	EXPECT_DOUBLE_EQ(FRotator::ClampAxis(-90.0), 270.0);
	EXPECT_DOUBLE_EQ(FMath::FindDeltaAngleDegrees(170.0, -170.0), 20.0);
}

TEST(FMathTest, PolynomialSinCosAndFastAsinStayCloseToTheLibrary)
{
	double MaxSinError = 0.0, MaxAsinError = 0.0;
	for (int32 i = -2000; i <= 2000; ++i)
	{
		// A covers -10 to 10 radians, more than a full turn each way, so angles outside the first
		// turn are tested too.
		const float A = i * 0.005f;
		float S, C;
		FMath::SinCos(&S, &C, A);
		// The reference is taken at the float A widened to double, so rounding in A itself is not
		// counted as error.
		MaxSinError = std::max({MaxSinError, std::fabs(S - std::sin(double(A))), std::fabs(C - std::cos(double(A)))});
		const double X = i / 2000.0;
		MaxAsinError = std::max(MaxAsinError, std::fabs(FMath::FastAsin(X) - std::asin(X)));
	}
	EXPECT_LT(MaxSinError, 2e-6);
	EXPECT_LT(MaxAsinError, 2e-7);
	double S, C;
	FMath::SinCos(&S, &C, 0.3);
	EXPECT_EQ(S, std::sin(0.3));
	EXPECT_EQ(C, std::cos(0.3));
}

TEST(FMathTest, RangesAndInterpolation)
{
	// A (nearly) empty input range: 1 at or above its end, else 0.
	EXPECT_EQ(FMath::GetRangePct(5.0, 5.0, 5.0), 1.0);
	EXPECT_EQ(FMath::GetRangePct(5.0, 5.0, 4.0), 0.0);
	EXPECT_DOUBLE_EQ(FMath::GetRangePct(0.0, 10.0, 2.5), 0.25);
	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(FVector2D(0, 10), FVector2D(100, 200), 15.0), 200.0);
	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(FVector2D(0, 10), FVector2D(100, 200), 2.5), 125.0);
	// 15 lies at 1.5 of the input range, so the unclamped result is 100 + 1.5 * 100; the clamped
	// one above stops at 200.
	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueUnclamped(FVector2D(0, 10), FVector2D(100, 200), 15.0), 250.0);
	// A falling input range works because the signs cancel: (7.5 - 10) / (0 - 10) = 0.25.
	EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(FVector2D(10, 0), FVector2D(0, 1), 7.5), 0.25);
	EXPECT_FLOAT_EQ(FMath::GetMappedRangeValueClamped(FVector2f(0, 1), FVector2f(0, 2), 0.5f), 1.f);

	// A speed of 0 means jump to the target, not stand still.
	EXPECT_EQ(FMath::FInterpTo(1.f, 5.f, 0.1f, 0.f), 5.f);
	// The fraction covered is time times speed, 0.05 * 5 = 0.25, and 1 + 4 * 0.25 = 2. With a time
	// of 1 further down it would be 5, and the cap at 1 keeps the target from being overshot.
	EXPECT_FLOAT_EQ(FMath::FInterpTo(1.f, 5.f, 0.05f, 5.f), 2.f);
	// A gap this small is closed at once instead of being approached step by step.
	EXPECT_EQ(FMath::FInterpTo(1.f, 1.00005f, 0.05f, 5.f), 1.00005f);
	EXPECT_FLOAT_EQ(FMath::FInterpTo(1.f, 5.f, 1.f, 5.f), 5.f);
	EXPECT_FLOAT_EQ(FMath::FInterpConstantTo(1.f, 5.f, 0.5f, 2.f), 2.f);
	ExpectVectorNear(FMath::VInterpTo(FVector(0, 0, 0), FVector(8, 0, 0), 0.25f, 1.f), FVector(2, 0, 0), 1e-12);
	// The turn goes 20 degrees across the seam, not 340 back through 0, and half of it lands on
	// 180.
	EXPECT_TRUE(FMath::RInterpTo(FRotator(0, 170, 0), FRotator(0, -170, 0), 0.5f, 1.f).Equals(FRotator(0, 180, 0)));

	EXPECT_DOUBLE_EQ(FMath::Lerp(2.0, 4.0, 0.25), 2.5);
	EXPECT_DOUBLE_EQ(FMath::InterpEaseInOut(0.0, 10.0, 0.5f, 2.f), 5.0);
	// The first half of the curve is a scaled power: 0.5 * (2 * 0.25)^2 = 0.125 of the way, hence
	// 1.25.
	EXPECT_NEAR(FMath::InterpEaseInOut(0.0, 10.0, 0.25f, 2.f), 1.25, 1e-6);
}

TEST(FMathTest, CubicInterpMatchesTheBezierFormOfTheSameCurve)
{
	// Hermite (P0, T0, P1, T1) is the Bezier curve (P0, P0 + T0/3, P1 - T1/3, P1).
	const FVector P0(0, 0, 0), T0(30, 0, 0), P1(10, 10, 0), T1(0, 30, 6);
	// A Bezier curve leaves P0 with slope 3 * (C1 - P0), which is why the tangents are divided by
	// 3.
	const FVector C1 = P0 + T0 / 3.0, C2 = P1 - T1 / 3.0;
	for (double A = 0.0; A <= 1.0; A += 0.125)
	{
		const double B = 1.0 - A;
		const FVector Bezier = P0 * (B * B * B) + C1 * (3 * B * B * A) + C2 * (3 * B * A * A) + P1 * (A * A * A);
		const FVector BezierDerivative = (C1 - P0) * (3 * B * B) + (C2 - C1) * (6 * B * A) + (P1 - C2) * (3 * A * A);
		ExpectVectorNear(FMath::CubicInterp(P0, T0, P1, T1, A), Bezier, 1e-9);
		ExpectVectorNear(FMath::CubicInterpDerivative(P0, T0, P1, T1, A), BezierDerivative, 1e-9);
	}
	// With C1 = (10,0,0) and C2 = (10,0,-2) this is (-60,0,-12).
	ExpectVectorNear(FMath::CubicInterpSecondDerivative(P0, T0, P1, T1, 0.0), (C2 - C1 * 2.0 + P0) * 6.0, 1e-9);
}

TEST(FMathTest, SegmentIntersection2D)
{
	struct FCase
	{
		FVector A0, A1, B0, B1;
		bool bHit;
		FVector Point;
	};
	// Only X and Y decide the hit; the height comes from the first segment. The first row crosses
	// at (5,5), where that segment is at Z 5 and the other at 0.
	const FCase Cases[] = {
		{FVector(0, 0, 0), FVector(10, 10, 10), FVector(0, 10, 0), FVector(10, 0, 0), true, FVector(5, 5, 5)},
		// Touching at an end counts.
		{FVector(0, 0, 0), FVector(10, 0, 0), FVector(10, -5, 0), FVector(10, 5, 0), true, FVector(10, 0, 0)},
		{FVector(0, 0, 0), FVector(10, 0, 0), FVector(11, -5, 0), FVector(11, 5, 0), false, FVector()},
		// Parallel and collinear segments divide by zero and miss.
		{FVector(0, 0, 0), FVector(10, 0, 0), FVector(0, 1, 0), FVector(10, 1, 0), false, FVector()},
		{FVector(0, 0, 0), FVector(10, 0, 0), FVector(5, 0, 0), FVector(15, 0, 0), false, FVector()},
	};
	for (const FCase& C : Cases)
	{
		// A miss must leave the output untouched, so it starts at a value that no hit row expects.
		FVector Out(-1, -1, -1);
		EXPECT_EQ(FMath::SegmentIntersection2D(C.A0, C.A1, C.B0, C.B1, Out), C.bHit);
		ExpectVectorNear(Out, C.bHit ? C.Point : FVector(-1, -1, -1), 1e-12);
	}
}

TEST(FVectorTest, NormalsSizesAndClamping)
{
	EXPECT_EQ(FVector(3, 4, 0).Size(), 5.0);
	EXPECT_EQ(FVector(3, 4, 12).Size2D(), 5.0);
	ExpectVectorNear(FVector(0, 3, 4).GetSafeNormal(), FVector(0, 0.6, 0.8), 1e-15);
	// Squared size below the tolerance gives zero; a unit vector comes back as it is.
	EXPECT_EQ(FVector(3e-5, 0, 0).GetSafeNormal(), FVector::ZeroVector);
	EXPECT_EQ(FVector(0, 1, 0).GetSafeNormal(), FVector(0, 1, 0));
	// Normalize reports failure and keeps the short vector, while GetSafeNormal above returns zero
	// for one.
	FVector Tiny(1e-5, 0, 0);
	EXPECT_FALSE(Tiny.Normalize());
	EXPECT_EQ(Tiny, FVector(1e-5, 0, 0));
	ExpectVectorNear(FVector(3, 4, 7).GetSafeNormal2D(), FVector(0.6, 0.8, 0), 1e-15);
	ExpectVectorNear(FVector(6, 8, 1).GetClampedToSize2D(0, 5), FVector(3, 4, 1), 1e-12);
	ExpectVectorNear(FVector(0, 0, 2).GetClampedToSize(3, 5), FVector(0, 0, 3), 1e-12);
	ExpectVectorNear(FVector(0, 0, 9).GetClampedToMaxSize(5), FVector(0, 0, 5), 1e-12);
	EXPECT_EQ(FVector(1, 0, 0) ^ FVector(0, 1, 0), FVector(0, 0, 1));
	EXPECT_EQ(FVector(1, 2, 3) | FVector(4, 5, 6), 32.0);
	EXPECT_EQ(FVector::Dist(FVector(1, 1, 1), FVector(1, 4, 5)), 5.0);
	EXPECT_EQ(FVector::Dist2D(FVector(0, 0, 100), FVector(3, 4, -100)), 5.0);
	EXPECT_TRUE(FVector(1, 2, 3).Equals(FVector(1.00005, 2, 3)));
	EXPECT_FALSE(FVector(1, 2, 3).Equals(FVector(1.0002, 2, 3)));
}

TEST(FVectorTest, RotationOfADirection)
{
	const FRotator R = FVector(1, 1, FMath::Sqrt(2.0)).Rotation();
	EXPECT_NEAR(R.Yaw, 45.0, 1e-12);
	EXPECT_NEAR(R.Pitch, 45.0, 1e-12);
	EXPECT_EQ(R.Roll, 0.0);
	ExpectVectorNear(FRotator(30, -60, 0).Vector(), ReferenceRotate(30, -60, 0, FVector(1, 0, 0)), 1e-12);
	ExpectVectorNear(FVector(2, -3, 1).Rotation().Vector(), FVector(2, -3, 1).GetSafeNormal(), 1e-12);
	// Rotating about an axis: +X a quarter turn about +Z goes to +Y.
	ExpectVectorNear(FVector(1, 0, 0).RotateAngleAxis(90, FVector(0, 0, 1)), FVector(0, 1, 0), 1e-12);
}

TEST(FRotatorTest, RotatesLikeTheReferenceInBothPaths)
{
	for (const FRotator& R : SampleRotators)
	{
		for (const FVector& V : SampleVectors)
		{
			SCOPED_TRACE(testing::Message() << R.Pitch << " " << R.Yaw << " " << R.Roll);
			const FVector Expected = ReferenceRotate(R.Pitch, R.Yaw, R.Roll, V);
			ExpectVectorNear(R.RotateVector(V), Expected, 1e-9);
			ExpectVectorNear(R.Quaternion().RotateVector(V), Expected, 1e-9);
			// Unrotating the reference result, not the code's own, keeps a wrong rotation with a
			// matching wrong inverse from passing.
			ExpectVectorNear(R.UnrotateVector(Expected), V, 1e-9);
			ExpectVectorNear(R.Quaternion().UnrotateVector(Expected), V, 1e-9);
			ExpectVectorNear(FRotationMatrix(R).TransformPosition(V).ToVector(), Expected, 1e-9);
		}
	}
	// The named directions.
	ExpectVectorNear(FRotator(0, 90, 0).RotateVector(FVector(1, 0, 0)), FVector(0, 1, 0), 1e-15);
	ExpectVectorNear(FRotator(90, 0, 0).RotateVector(FVector(1, 0, 0)), FVector(0, 0, 1), 1e-15);
	ExpectVectorNear(FRotator(0, 0, 90).RotateVector(FVector(0, 0, 1)), FVector(0, 1, 0), 1e-15);
}

TEST(FRotatorTest, QuaternionUsesDoubleHalfAngles)
{
	const FQuat Q = FRotator(0, 180, 0).Quaternion();
	EXPECT_EQ(Q.X, 0.0);
	EXPECT_EQ(Q.Y, 0.0);
	EXPECT_EQ(Q.Z, 1.0);
	// W is about 6e-17 and not 0. A float pi would give about -4e-8, so this exact comparison
	// shows that the half angle is computed in double.
	EXPECT_EQ(Q.W, std::cos(UE_DOUBLE_PI / 2.0));
	// Windings do not change the quaternion's rotation.
	EXPECT_TRUE(FRotator(0, 540, 0).Quaternion().Equals(Q, 1e-12));
}

TEST(FRotatorTest, QuaternionRoundTripAndNormalisation)
{
	for (const FRotator& R : SampleRotators)
	{
		// Near straight up or down, yaw and roll can't be told apart and the angles wouldn't come
		// back. The 90 degree sample is skipped and the -89 one stays.
		if (FMath::Abs(FRotator::NormalizeAxis(R.Pitch)) >= 89.9)
		{
			continue;
		}
		SCOPED_TRACE(testing::Message() << R.Pitch << " " << R.Yaw << " " << R.Roll);
		const FRotator Back = R.Quaternion().Rotator();
		EXPECT_TRUE(Back.Equals(R, 1e-5));
		EXPECT_TRUE(FQuat(Back).Equals(R.Quaternion(), 1e-7));
	}
	// Straight up: yaw and roll share an axis; the orientation survives.
	const FRotator Up(90, 30, 10);
	const FRotator UpBack = Up.Quaternion().Rotator();
	EXPECT_EQ(UpBack.Pitch, 90.0);
	for (const FVector& V : SampleVectors)
	{
		ExpectVectorNear(UpBack.RotateVector(V), Up.RotateVector(V), 1e-6);
	}
	const FRotator N = FRotator(370, -190, 540).GetNormalized();
	EXPECT_DOUBLE_EQ(N.Pitch, 10.0);
	EXPECT_DOUBLE_EQ(N.Yaw, 170.0);
	EXPECT_DOUBLE_EQ(N.Roll, 180.0);
	// The angle is wrapped first, so 359.99999 counts as 0.00001 away from zero.
	EXPECT_TRUE(FRotator(0, 359.99999, 0).IsNearlyZero());
}

TEST(FQuatTest, ProductAppliesTheRightOperandFirst)
{
	const FQuat A = FRotator(10, 20, 30).Quaternion();
	const FQuat B = FRotator(-40, 75, 5).Quaternion();
	for (const FVector& V : SampleVectors)
	{
		ExpectVectorNear((A * B).RotateVector(V), A.RotateVector(B.RotateVector(V)), 1e-9);
		ExpectVectorNear((A * A.Inverse()).RotateVector(V), V, 1e-12);
	}
	const FQuat AxisAngle(FVector(0, 0, 1), UE_DOUBLE_PI / 2);
	ExpectVectorNear(AxisAngle.RotateVector(FVector(1, 0, 0)), FVector(0, 1, 0), 1e-15);
	EXPECT_TRUE(FQuat(FVector(0, 0, 1), UE_DOUBLE_PI / 2).Equals(FRotator(0, 90, 0).Quaternion(), 1e-12));

	// Slerp halfway is the half rotation; the ends are the inputs.
	const FQuat Half = FQuat::Slerp(FQuat::Identity, AxisAngle, 0.5);
	EXPECT_TRUE(Half.Equals(FQuat(FVector(0, 0, 1), UE_DOUBLE_PI / 4), 1e-12));
	EXPECT_TRUE(FQuat::Slerp(A, B, 0.0).Equals(A, 1e-12));
	EXPECT_TRUE(FQuat::Slerp(A, B, 1.0).Equals(B, 1e-12));
	// The shorter way: -B is the same rotation as B.
	EXPECT_TRUE(FQuat::Slerp(A, -B, 1.0).Equals(B, 1e-12));

	// The lengths 2 and 5 must not matter here, whereas FindBetweenNormals is given unit vectors.
	const FQuat Between = FQuat::FindBetweenVectors(FVector(2, 0, 0), FVector(0, 0, 5));
	ExpectVectorNear(Between.RotateVector(FVector(1, 0, 0)), FVector(0, 0, 1), 1e-12);
	// Opposite vectors have a zero cross product, so no single axis is right; only where X ends up
	// is checked.
	const FQuat Opposite = FQuat::FindBetweenNormals(FVector(1, 0, 0), FVector(-1, 0, 0));
	ExpectVectorNear(Opposite.RotateVector(FVector(1, 0, 0)), FVector(-1, 0, 0), 1e-12);
}

TEST(FMatrixTest, BasesFromAxes)
{
	// X and Z are not perpendicular (their dot product is 1). MakeFromXZ keeps the direction of X
	// and bends Z to fit.
	const FVector X(3, 1, 0.5), Z(0.2, -0.1, 1);
	const FMatrix M = FRotationMatrix::MakeFromXZ(X, Z);
	const FVector AX = M.GetScaledAxis(EAxis::X), AY = M.GetScaledAxis(EAxis::Y), AZ = M.GetScaledAxis(EAxis::Z);
	ExpectVectorNear(AX, X.GetSafeNormal(), 1e-12);
	EXPECT_NEAR(AY.Size(), 1.0, 1e-12);
	EXPECT_NEAR(AZ.Size(), 1.0, 1e-12);
	EXPECT_NEAR(AX | AY, 0.0, 1e-12);
	EXPECT_NEAR(AX | AZ, 0.0, 1e-12);
	ExpectVectorNear(AX ^ AY, AZ, 1e-12);
	// Z stays in the plane of X and the given Z, on its side.
	EXPECT_NEAR(AZ | (X ^ Z), 0.0, 1e-12);
	EXPECT_GT(AZ | Z, 0.0);
	// Its rotator and quaternion describe the same frame.
	const FRotator R = M.Rotator();
	ExpectVectorNear(R.RotateVector(FVector(0, 0, 1)), AZ, 1e-9);
	ExpectVectorNear(FQuat(M).RotateVector(FVector(0, 1, 0)), AY, 1e-9);

	// X parallel to Z: world up stands in, or world X for a vertical axis.
	const FMatrix Parallel = FRotationMatrix::MakeFromXZ(FVector(0, 0, 2), FVector(0, 0, 1));
	// X is vertical, so world X becomes Z, and Y = Z ^ X = (1,0,0) ^ (0,0,1) = (0,-1,0).
	ExpectVectorNear(Parallel.GetScaledAxis(EAxis::Y), FVector(0, -1, 0), 1e-12);
	ExpectVectorNear(Parallel.GetScaledAxis(EAxis::Z), FVector(1, 0, 0), 1e-12);

	const FMatrix FromZ = FRotationMatrix::MakeFromZ(FVector(0, 1, 1));
	ExpectVectorNear(FromZ.GetScaledAxis(EAxis::Z), FVector(0, 1, 1).GetSafeNormal(), 1e-12);
	// World up supplies the missing direction: up ^ Z points along -X.
	ExpectVectorNear(FromZ.GetScaledAxis(EAxis::X), FVector(-1, 0, 0), 1e-12);

	const FMatrix FromXY = FRotationMatrix::MakeFromXY(FVector(1, 0, 0), FVector(1, 1, 0));
	ExpectVectorNear(FromXY.GetScaledAxis(EAxis::Y), FVector(0, 1, 0), 1e-12);
	ExpectVectorNear(FromXY.GetScaledAxis(EAxis::Z), FVector(0, 0, 1), 1e-12);
}

TEST(FMatrixTest, InverseAndDeterminant)
{
	const FMatrix M = FScaleRotationTranslationMatrix(FVector(2, 3, 0.5), FRotator(10, 40, -20), FVector(5, -6, 7));
	// The determinant is the product of the scales, 2 * 3 * 0.5; rotation and translation do not
	// change it.
	EXPECT_NEAR(M.Determinant(), 3.0, 1e-12);
	const FMatrix I = M * M.Inverse();
	EXPECT_TRUE(I.Equals(FMatrix::Identity, 1e-12));
	// Singular: the identity; all axes zero: zero.
	EXPECT_TRUE(FScaleMatrix(FVector(1, 0, 1)).Inverse().Equals(FMatrix::Identity));
	EXPECT_TRUE(FScaleMatrix(0.0).Inverse().Equals(FMatrix(ForceInit)));
}

TEST(FTransformTest, CompositionAppliesTheLeftOperandFirst)
{
	const FTransform A(FRotator(10, 20, 30), FVector(1, 2, 3), FVector(1, 2, 3));
	// B's scale has to be uniform: a non-uniform scale applied after A's rotation would shear, and
	// a rotation, translation and scale can't hold a shear. The same limit is why Inverse is
	// tested on B and not on A.
	const FTransform B(FRotator(-40, 75, 5), FVector(-10, 4, 8), FVector(2, 2, 2));
	const FTransform AB = A * B;
	for (const FVector& V : SampleVectors)
	{
		ExpectVectorNear(AB.TransformPosition(V), B.TransformPosition(A.TransformPosition(V)), 1e-9);
		ExpectVectorNear(AB.ToMatrixWithScale().TransformPosition(V).ToVector(), AB.TransformPosition(V), 1e-9);
		ExpectVectorNear(A.InverseTransformPosition(A.TransformPosition(V)), V, 1e-9);
		ExpectVectorNear(B.Inverse().TransformPosition(B.TransformPosition(V)), V, 1e-9);
		ExpectVectorNear(A.TransformVector(V), A.GetRotation().RotateVector(A.GetScale3D() * V), 1e-12);
	}
	EXPECT_TRUE((AB.GetRelativeTransform(B)).Equals(A, 1e-9));
	EXPECT_TRUE(FTransform(A.ToMatrixWithScale()).Equals(A, 1e-9));
	EXPECT_TRUE((FTransform::Identity * A).Equals(A, 1e-15));

	// A zero scale component inverts to zero instead of infinity.
	const FTransform Flat(FQuat::Identity, FVector(1, 0, 0), FVector(1, 0, 1));
	// Without the translation the point is (2,5,7); X and Z are divided by 1 and Y is multiplied
	// by 0.
	ExpectVectorNear(Flat.InverseTransformPosition(FVector(3, 5, 7)), FVector(2, 0, 7), 1e-12);
}

TEST(FTransformTest, NegativeScaleGoesThroughTheMatrices)
{
	const FTransform Mirror(FRotator(0, 30, 0), FVector(1, 2, 3), FVector(-1, 1, 1));
	const FTransform B(FRotator(20, -10, 5), FVector(4, 0, -2), FVector(2, 2, 2));
	const FTransform AB = Mirror * B;
	for (const FVector& V : SampleVectors)
	{
		ExpectVectorNear(AB.TransformPosition(V), B.TransformPosition(Mirror.TransformPosition(V)), 1e-9);
	}
	// The mirrored axis has to stay X. A matrix alone can't tell which axis was flipped, as
	// another choice of sign with a different rotation gives the same matrix.
	ExpectVectorNear(AB.GetScale3D(), FVector(-2, 2, 2), 1e-12);
}

TEST(FBoxTest, GrowsTransformsAndIntersects)
{
	FBox Box(ForceInit);
	EXPECT_FALSE(Box.IsValid);
	// The first point sets both Min and Max. If the box grew from the origin instead, Min would be
	// (0,0,0) here.
	Box += FVector(1, 2, 3);
	EXPECT_TRUE(Box.IsValid);
	EXPECT_EQ(Box.Min, FVector(1, 2, 3));
	Box += FVector(-1, 5, 0);
	EXPECT_EQ(Box.Min, FVector(-1, 2, 0));
	EXPECT_EQ(Box.Max, FVector(1, 5, 3));
	EXPECT_EQ(Box.GetCenter(), FVector(0, 3.5, 1.5));
	EXPECT_EQ(Box.GetExtent(), FVector(1, 1.5, 1.5));

	// Against the box around the eight transformed corners.
	const FTransform T(FRotator(25, 60, -15), FVector(10, 20, 30), FVector(1, 2, 0.5));
	FBox Corners(ForceInit);
	for (int32 i = 0; i < 8; ++i)
	{
		// The three low bits of i pick Max or Min for X, Y and Z, which gives the eight corners.
		Corners += T.TransformPosition(FVector(i & 1 ? Box.Max.X : Box.Min.X, i & 2 ? Box.Max.Y : Box.Min.Y, i & 4 ? Box.Max.Z : Box.Min.Z));
	}
	EXPECT_TRUE(Box.TransformBy(T).Equals(Corners, 1e-9));
	EXPECT_FALSE(FBox(ForceInit).TransformBy(T).IsValid);

	const FBox A(FVector(0, 0, 0), FVector(1, 1, 1));
	EXPECT_TRUE(A.Intersect(FBox(FVector(1, 1, 1), FVector(2, 2, 2))));
	EXPECT_FALSE(A.Intersect(FBox(FVector(1.5, 0, 0), FVector(2, 1, 1))));
	// IsInside is strict and leaves out the faces; Intersect and IsInsideOrOn count touching.
	EXPECT_FALSE(A.IsInside(FVector(1, 0.5, 0.5)));
	EXPECT_TRUE(A.IsInsideOrOn(FVector(1, 0.5, 0.5)));
	EXPECT_EQ(A.Overlap(FBox(FVector(0.5, 0.5, -1), FVector(3, 3, 0.25))), FBox(FVector(0.5, 0.5, 0), FVector(1, 1, 0.25)));

	FBox2D Box2(ForceInit);
	Box2 += FVector2D(1, 1);
	Box2 += FVector2D(-1, 3);
	EXPECT_EQ(Box2.GetArea(), 4.0);
	EXPECT_TRUE(Box2.IsInside(FVector2D(0, 2)));
	EXPECT_FALSE(Box2.IsInside(FVector2D(1, 2)));
}

namespace
{
	// The sRGB curve in single precision as the conversion defines it: clamp, encode, round halves up.
	uint8 EncodeSRGBAsWritten(float Linear)
	{
		const float C = FMath::Clamp(Linear, 0.0f, 1.0f);
		const float E = C <= 0.0031308f ? C * 12.92f : FMath::Pow(C, 1.0f / 2.4f) * 1.055f - 0.055f;
		return static_cast<uint8>(FMath::FloorToInt32(E * 255.0f + 0.5f));
	}
}

TEST(FColorTest, SRGBEncodingByTableGivesTheCurvesBytes)
{
	// Every 1024th float of [0, 1] (an offline run checked all of them), then values the
	// clamp decides, against the curve computed as written.
	for (uint32 Bits = 0; Bits <= 0x3F800000u; Bits += 1024)
	{
		// For floats from 0 up, bit patterns sort like the values, so this walks from 0 to 1.0
		// (0x3F800000) in about a million samples, most of them very small numbers.
		const float X = std::bit_cast<float>(Bits);
		ASSERT_EQ(FLinearColor(X, X, X, 1.f).ToFColor(true).G, EncodeSRGBAsWritten(X)) << X;
	}
	const float Others[] = {-0.f, -1e-30f, -5.f, 1.f, 1.0000001f, 7.f, std::numeric_limits<float>::infinity(),
		-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 0.0031308f, std::nextafter(0.0031308f, 1.f)};
	for (const float X : Others)
	{
		EXPECT_EQ(FLinearColor(X, 0.f, 0.f, 1.f).ToFColor(true).R, EncodeSRGBAsWritten(X)) << X;
	}
	// Alpha is not sRGB-encoded: 0.5 * 255 + 0.5 floors to 128, while the same 0.5 in R gives 188.
	EXPECT_EQ(FLinearColor(0.5f, 0.214f, 1.f, 0.5f).ToFColor(true), FColor(188, 127, 255, 128));
}

TEST(FColorTest, SRGBConversionRoundTripsEveryByte)
{
	EXPECT_EQ(FLinearColor::sRGBToLinearTable[0], 0.f);
	EXPECT_FLOAT_EQ(FLinearColor::sRGBToLinearTable[128], 0.2158605f);
	EXPECT_EQ(FLinearColor::sRGBToLinearTable[255], 1.f);
	for (int32 i = 0; i < 256; ++i)
	{
		const uint8 V = static_cast<uint8>(i);
		const FColor C(V, V, V, V);
		EXPECT_EQ(FLinearColor(C).ToFColorSRGB(), C) << i;
		EXPECT_EQ(C.ReinterpretAsLinear().ToFColor(false), C) << i;
	}
	EXPECT_EQ(FLinearColor(2.f, -1.f, 0.5f, 1.f).ToFColor(false), FColor(255, 0, 128, 255));
	// Memory order B, G, R, A.
	const FColor Packed(0x11223344u);
	EXPECT_EQ(Packed.A, 0x11);
	EXPECT_EQ(Packed.R, 0x22);
	EXPECT_EQ(Packed.B, 0x44);
	// The packed value has alpha in its top byte, so on a little-endian machine blue, the lowest
	// byte, comes first.
	EXPECT_EQ(reinterpret_cast<const uint8*>(&Packed)[0], 0x44);
}

TEST(FColorTest, HSVRoundTrip)
{
	EXPECT_EQ(FLinearColor(0.f, 1.f, 1.f).HSVToLinearRGB(), FLinearColor(1.f, 0.f, 0.f));
	EXPECT_EQ(FLinearColor(120.f, 1.f, 1.f).HSVToLinearRGB(), FLinearColor(0.f, 1.f, 0.f));
	EXPECT_EQ(FLinearColor(240.f, 1.f, 0.5f).HSVToLinearRGB(), FLinearColor(0.f, 0.f, 0.5f));
	EXPECT_TRUE(FLinearColor(300.f, 0.5f, 1.f).HSVToLinearRGB().Equals(FLinearColor(1.f, 0.5f, 1.f)));
	const FLinearColor Colors[] = {FLinearColor(0.2f, 0.4f, 0.9f), FLinearColor(0.9f, 0.1f, 0.3f, 0.5f), FLinearColor(0.5f, 0.5f, 0.1f)};
	for (const FLinearColor& C : Colors)
	{
		EXPECT_TRUE(C.LinearRGBToHSV().HSVToLinearRGB().Equals(C, 1e-6f));
	}
	// A negative hue does not read outside the table.
	const FLinearColor Negative = FLinearColor(-60.f, 1.f, 1.f).HSVToLinearRGB();
	EXPECT_TRUE(Negative.R >= 0.f && Negative.R <= 1.f);
}

TEST(MathTextTest, TextFormsAndHexColours)
{
	EXPECT_EQ(FVector(1, -2.5, 1000.1235).ToString(), FString(TEXT("X=1.000 Y=-2.500 Z=1000.124")));
	EXPECT_EQ(FVector2D(0.5, 2).ToString(), FString(TEXT("X=0.500 Y=2.000")));
	EXPECT_EQ(FRotator(1, 2, 3).ToString(), FString(TEXT("P=1.000000 Y=2.000000 R=3.000000")));
	// The identity's roll comes out of atan2(-0, 1): a negative zero.
	EXPECT_EQ(FTransform(FVector(1, 2, 3)).ToString(), FString(TEXT("1.000000,2.000000,3.000000|0.000000,0.000000,-0.000000|1.000000,1.000000,1.000000")));
	EXPECT_EQ(FColor(1, 2, 255, 16).ToString(), FString(TEXT("(R=1,G=2,B=255,A=16)")));
	EXPECT_EQ(FColor(1, 2, 255, 16).ToHex(), FString(TEXT("0102FF10")));
	// The current seed is shown unsigned, so -1 reads as 2^32 - 1.
	EXPECT_EQ(FRandomStream(-1).ToString(), FString(TEXT("FRandomStream(InitialSeed=-1, Seed=4294967295)")));

	struct FCase
	{
		const TCHAR* Hex;
		FColor Expected;
	};
	// Six digits get alpha 255, three digits are doubled each (f0a is FF00AA), and the unsupported
	// lengths five and zero give all zeros, alpha included.
	const FCase Cases[] = {
		{TEXT("0102FF10"), FColor(1, 2, 255, 16)},
		{TEXT("#a0b1c2"), FColor(0xA0, 0xB1, 0xC2, 255)},
		{TEXT("f0a"), FColor(0xFF, 0x00, 0xAA, 255)},
		{TEXT("12345"), FColor(0, 0, 0, 0)},
		{TEXT(""), FColor(0, 0, 0, 0)},
	};
	for (const FCase& C : Cases)
	{
		EXPECT_EQ(FColor::FromHex(FString(C.Hex)), C.Expected) << FString(C.Hex).ToUTF8();
	}
}

TEST(FMathTest, PerlinNoise2DIsZeroOnTheLatticeBoundedAndContinuous)
{
	for (const FVector2D Lattice : {FVector2D(0, 0), FVector2D(1, 0), FVector2D(-3, 7), FVector2D(255, 256), FVector2D(-1e6, 4e9)})
	{
		EXPECT_EQ(FMath::PerlinNoise2D(Lattice), 0.0f) << Lattice.X << ", " << Lattice.Y;
	}
	// Not a constant: some off-lattice points answer clearly non-zero values.
	float Largest = 0.0f;
	const double Step = 0.01;
	for (int32 I = 0; I < 400; ++I)
	{
		for (int32 J = 0; J < 400; ++J)
		{
			// The factor 1.1 gives Y a different step from X, so the samples fall at more varied
			// places within the cells.
			const FVector2D P(-2.0 + I * Step, -2.0 + J * Step * 1.1);
			const float Value = FMath::PerlinNoise2D(P);
			ASSERT_LE(FMath::Abs(Value), 1.0f);
			Largest = FMath::Max(Largest, FMath::Abs(Value));
			// The slope is bounded (gradients of length at most sqrt 2, fade slope 1.875),
			// so a tiny step moves the value by little, across cell edges too.
			const float Next = FMath::PerlinNoise2D(P + FVector2D(1e-4, 1e-4));
			ASSERT_LT(FMath::Abs(Next - Value), 1e-3f) << P.X << ", " << P.Y;
		}
	}
	EXPECT_GT(Largest, 0.3f);
	EXPECT_NE(FMath::PerlinNoise2D(FVector2D(0.5, 0.5)), FMath::PerlinNoise2D(FVector2D(1.5, 0.5)));
	// NaN and infinity lie in no cell, and the answer for them is a plain 0.
	EXPECT_EQ(FMath::PerlinNoise2D(FVector2D(std::numeric_limits<double>::quiet_NaN(), 0.5)), 0.0f);
	EXPECT_EQ(FMath::PerlinNoise2D(FVector2D(0.5, std::numeric_limits<double>::infinity())), 0.0f);
}
