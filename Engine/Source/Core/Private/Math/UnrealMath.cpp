/*
 * Implements the heavier parts of the engine's maths: fast trigonometry, angle wrapping,
 * frame-by-frame interpolation, conversions between rotators, quaternions and matrices, transform
 * composition and 2D gradient noise. Matrices hold their axes in rows 0 to 2 and the origin in row
 * 3, and points are row vectors, so A * B applies A first. The rotation forms feed one another: a
 * rotator becomes a quaternion or matrix through half or full angles, and either can be read back
 * as a rotator. FTransform works on its separate parts where it can and falls back to matrices
 * when a scale is negative, so the sign conventions here must change together or not at all.
 */
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"

// ---- FMath ----------------------------------------------------------------------

void FMath::SinCos(float* ScalarSin, float* ScalarCos, float Value)
{
	// Map Value to y in [-pi, pi], Value = 2*pi*quotient + remainder.
	float Quotient = (UE_INV_PI * 0.5f) * Value;
	// Truncation goes towards zero, so half is added or taken away by sign to round to the nearest
	// whole turn. Rounding both signs the same way would leave Y outside [-pi, pi].
	if (Value >= 0.0f)
	{
		Quotient = static_cast<float>(TruncToInt32(Quotient + 0.5f));
	}
	else
	{
		Quotient = static_cast<float>(TruncToInt32(Quotient - 0.5f));
	}
	float Y = Value - (2.0f * UE_PI) * Quotient;

	// Map y to [-pi/2, pi/2] with sin(y) = sin(Value).
	float SignValue;
	// Reflecting about pi/2 keeps the sine and flips the cosine, which is why SignValue is applied
	// to the cosine only. For Value = 3, Y becomes about 0.1416, giving a sine near 0.141 and a
	// cosine near -0.990.
	if (Y > UE_HALF_PI)
	{
		Y = UE_PI - Y;
		SignValue = -1.0f;
	}
	else if (Y < -UE_HALF_PI)
	{
		Y = -UE_PI - Y;
		SignValue = -1.0f;
	}
	else
	{
		SignValue = +1.0f;
	}

	const float Y2 = Y * Y;
	// 11-degree minimax approximation
	*ScalarSin = (((((-2.3889859e-08f * Y2 + 2.7525562e-06f) * Y2 - 0.00019840874f) * Y2 + 0.0083333310f) * Y2 - 0.16666667f) * Y2 + 1.0f) * Y;
	// 10-degree minimax approximation
	const float P = ((((-2.6051615e-07f * Y2 + 2.4760495e-05f) * Y2 - 0.0013888378f) * Y2 + 0.041666638f) * Y2 - 0.5f) * Y2 + 1.0f;
	*ScalarCos = SignValue * P;
}

namespace
{
	// Uses asin(x) = pi/2 - acos(x) on |x| and restores the sign at the end, since the polynomial
	// is fitted for non-negative input only.
	template <typename T>
	T FastAsinImpl(T Value)
	{
		constexpr T FastAsinHalfPi = T(1.5707963050);
		const bool bNonNegative = (Value >= T(0));
		const T X = FMath::Abs(Value);
		T OneMinusX = T(1) - X;
		// Inputs slightly beyond 1 through rounding would make the root NaN. Clamping to 0 makes
		// the result exactly plus or minus FastAsinHalfPi instead.
		if (OneMinusX < T(0))
		{
			OneMinusX = T(0);
		}
		const T Root = FMath::Sqrt(OneMinusX);
		// 7-degree minimax approximation of acos(|x|) / sqrt(1 - |x|)
		T Result = ((((((T(-0.0012624911) * X + T(0.0066700901)) * X - T(0.0170881256)) * X + T(0.0308918810)) * X - T(0.0501743046)) * X
						+ T(0.0889789874)) * X - T(0.2145988016)) * X + FastAsinHalfPi;
		Result *= Root;
		return bNonNegative ? FastAsinHalfPi - Result : Result - FastAsinHalfPi;
	}

	// Subtracting whole turns one at a time, as the engine does, but never looping
	// on values where a subtraction no longer changes anything.
	template <typename T>
	T UnwindImpl(T A, T HalfTurn)
	{
		// Infinity would never leave the loops below, as subtracting a turn leaves it unchanged;
		// it and NaN are handed back as they came.
		if (!FMath::IsFinite(A))
		{
			return A;
		}
		const T FullTurn = HalfTurn * T(2);
		// Past 1024 turns one fmod replaces the long run of subtractions. Below that the loops do
		// the work, so ordinary angles keep the rounding of repeated subtraction.
		if (FMath::Abs(A) > FullTurn * T(1024))
		{
			A = std::fmod(A, FullTurn);
		}
		// Both ends of the range are kept: 540 comes down to 180 and stops there, while -540 comes
		// up to -180.
		while (A > HalfTurn)
		{
			A -= FullTurn;
		}
		while (A < -HalfTurn)
		{
			A += FullTurn;
		}
		return A;
	}

	// Works from the middle of the allowed arc, so a range that crosses the 180 degree seam needs
	// no special case. For 170 to -170, MaxDelta is 10 and RangeCenter 180; an angle of 150 lies
	// -30 from the centre and is clamped to 170.
	template <typename T>
	T ClampAngleImpl(T AngleDeg, T MinAngleDeg, T MaxAngleDeg)
	{
		// ClampAxis brings the width into one positive turn, so the arc runs upwards from the
		// minimum to the maximum even when the maximum is the smaller number: -170 - 170 = -340
		// becomes 20.
		const T MaxDelta = T(FRotator::ClampAxis(MaxAngleDeg - MinAngleDeg)) * T(0.5);
		const T RangeCenter = T(FRotator::ClampAxis(MinAngleDeg + MaxDelta));
		const T DeltaFromCenter = T(FRotator::NormalizeAxis(AngleDeg - RangeCenter));
		if (DeltaFromCenter > MaxDelta)
		{
			return T(FRotator::NormalizeAxis(RangeCenter + MaxDelta));
		}
		else if (DeltaFromCenter < -MaxDelta)
		{
			return T(FRotator::NormalizeAxis(RangeCenter - MaxDelta));
		}
		return T(FRotator::NormalizeAxis(AngleDeg));
	}
}

float FMath::FastAsin(float Value) { return FastAsinImpl<float>(Value); }
double FMath::FastAsin(double Value) { return FastAsinImpl<double>(Value); }
float FMath::UnwindDegrees(float A) { return UnwindImpl<float>(A, 180.f); }
double FMath::UnwindDegrees(double A) { return UnwindImpl<double>(A, 180.0); }
float FMath::UnwindRadians(float A) { return UnwindImpl<float>(A, UE_PI); }
double FMath::UnwindRadians(double A) { return UnwindImpl<double>(A, UE_DOUBLE_PI); }
float FMath::ClampAngle(float AngleDeg, float MinAngleDeg, float MaxAngleDeg) { return ClampAngleImpl<float>(AngleDeg, MinAngleDeg, MaxAngleDeg); }
double FMath::ClampAngle(double AngleDeg, double MinAngleDeg, double MaxAngleDeg) { return ClampAngleImpl<double>(AngleDeg, MinAngleDeg, MaxAngleDeg); }

// Covers a fraction of the remaining distance per call, so the motion slows as it nears the
// target. With speed 5 and a step of 0.1 s, half the gap is closed: from 0 towards 10 the result
// is 5.
FVector FMath::VInterpTo(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed)
{
	// A speed of zero or less means no smoothing here, so it jumps to the target.
	// VInterpConstantTo treats the same input as no movement.
	if (InterpSpeed <= 0.f)
	{
		return Target;
	}
	const FVector Dist = Target - Current;
	// Without this snap the shrinking steps would approach the target without landing on it. The
	// test is on the squared distance, so the cut-off distance is the square root of the constant.
	if (Dist.SizeSquared() < UE_KINDA_SMALL_NUMBER)
	{
		return Target;
	}
	// The upper clamp stops a long frame from overshooting; the lower one stops a negative
	// DeltaTime from moving away from the target.
	const FVector DeltaMove = Dist * Clamp<float>(DeltaTime * InterpSpeed, 0.f, 1.f);
	return Current + DeltaMove;
}

// Moves at a fixed speed and lands exactly on the target once it is within one step, so it neither
// overshoots nor needs a tolerance.
FVector FMath::VInterpConstantTo(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed)
{
	const FVector Delta = Target - Current;
	const double DeltaM = Delta.Size();
	const double MaxStep = InterpSpeed * DeltaTime;
	if (DeltaM > MaxStep)
	{
		// A step of zero or less holds the position. Reaching this point with MaxStep above zero
		// also means DeltaM is above zero, so the division below is sound.
		if (MaxStep > 0.0)
		{
			const FVector DeltaN = Delta / DeltaM;
			return Current + DeltaN * MaxStep;
		}
		return Current;
	}
	return Target;
}

// The planar twin of VInterpTo, with the same jump, snap and clamp; a change to one rule belongs
// in both.
FVector2D FMath::Vector2DInterpTo(const FVector2D& Current, const FVector2D& Target, float DeltaTime, float InterpSpeed)
{
	if (InterpSpeed <= 0.f)
	{
		return Target;
	}
	const FVector2D Dist = Target - Current;
	if (Dist.SizeSquared() < UE_KINDA_SMALL_NUMBER)
	{
		return Target;
	}
	const FVector2D DeltaMove = Dist * Clamp<float>(DeltaTime * InterpSpeed, 0.f, 1.f);
	return Current + DeltaMove;
}

FRotator FMath::RInterpTo(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed)
{
	// Tested before the speed, so a paused frame keeps the current rotation even when a speed of
	// zero or less would otherwise jump to the target.
	if (DeltaTime == 0.f || Current == Target)
	{
		return Current;
	}
	if (InterpSpeed <= 0.f)
	{
		return Target;
	}
	const float DeltaInterpSpeed = InterpSpeed * DeltaTime;
	// Normalising the difference picks the shorter way round on each axis: from yaw 170 to -170
	// the raw -340 becomes 20, and half a step gives 180 rather than 0.
	const FRotator Delta = (Target - Current).GetNormalized();
	if (Delta.IsNearlyZero())
	{
		return Target;
	}
	const FRotator DeltaMove = Delta * Clamp<float>(DeltaInterpSpeed, 0.f, 1.f);
	return (Current + DeltaMove).GetNormalized();
}

// Limits each angle on its own to the same number of degrees, so an axis with less to travel
// arrives earlier and the path is not a single even turn.
FRotator FMath::RInterpConstantTo(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed)
{
	if (DeltaTime == 0.f || Current == Target)
	{
		return Current;
	}
	if (InterpSpeed <= 0.f)
	{
		return Target;
	}
	const double DeltaInterpSpeed = InterpSpeed * DeltaTime;
	const FRotator DeltaMove = (Target - Current).GetNormalized();
	FRotator Result = Current;
	Result.Pitch += Clamp(DeltaMove.Pitch, -DeltaInterpSpeed, DeltaInterpSpeed);
	Result.Yaw += Clamp(DeltaMove.Yaw, -DeltaInterpSpeed, DeltaInterpSpeed);
	Result.Roll += Clamp(DeltaMove.Roll, -DeltaInterpSpeed, DeltaInterpSpeed);
	return Result.GetNormalized();
}

// Solves the two line equations in X and Y: S is the position along segment B and T along segment
// A, both 0 to 1 inside. For A from (0,0) to (2,0) and B from (1,-1) to (1,1), the shared divisor
// is 4, S and T are 0.5 and the point is (1,0).
bool FMath::SegmentIntersection2D(const FVector& SegmentStartA, const FVector& SegmentEndA, const FVector& SegmentStartB,
	const FVector& SegmentEndB, FVector& out_IntersectionPoint)
{
	const FVector VectorA = SegmentEndA - SegmentStartA;
	const FVector VectorB = SegmentEndB - SegmentStartB;
	const double S = (-VectorA.Y * (SegmentStartA.X - SegmentStartB.X) + VectorA.X * (SegmentStartA.Y - SegmentStartB.Y))
		/ (-VectorB.X * VectorA.Y + VectorA.X * VectorB.Y);
	const double T = (VectorB.X * (SegmentStartA.Y - SegmentStartB.Y) - VectorB.Y * (SegmentStartA.X - SegmentStartB.X))
		/ (-VectorB.X * VectorA.Y + VectorA.X * VectorB.Y);
	// Parallel segments make the divisor zero, so S and T turn infinite or NaN and fail these
	// tests. Overlapping segments on one line therefore report no intersection too.
	const bool bIntersects = (S >= 0 && S <= 1 && T >= 0 && T <= 1);
	if (bIntersects)
	{
		out_IntersectionPoint.X = SegmentStartA.X + (T * VectorA.X);
		out_IntersectionPoint.Y = SegmentStartA.Y + (T * VectorA.Y);
		// Height follows segment A alone; the heights of segment B play no part. The output is
		// left untouched when there is no hit.
		out_IntersectionPoint.Z = SegmentStartA.Z + (T * VectorA.Z);
	}
	return bIntersects;
}

FVector FMath::VRand()
{
	FVector Result;
	double L;
	do
	{
		// Points in the unit ball, so that the result is uniform on the sphere.
		Result.X = FRand() * 2.f - 1.f;
		Result.Y = FRand() * 2.f - 1.f;
		Result.Z = FRand() * 2.f - 1.f;
		// About half the points of the cube fall inside the ball, so the loop usually ends within
		// a few rounds. The lower limit rejects points too near the centre to be scaled up
		// reliably.
		L = Result.SizeSquared();
	} while (L > 1.0 || L < UE_KINDA_SMALL_NUMBER);
	return Result * (1.0 / Sqrt(L));
}

// ---- FVector --------------------------------------------------------------------

FRotator FVector::ToOrientationRotator() const
{
	FRotator R;
	R.Yaw = FMath::RadiansToDegrees(FMath::Atan2(Y, X));
	R.Pitch = FMath::RadiansToDegrees(FMath::Atan2(Z, FMath::Sqrt(X * X + Y * Y)));
	// A direction says nothing about the turn around itself, so roll is fixed at zero. (1, 1, 0)
	// gives yaw 45 and pitch 0, and (0, 0, 5) gives pitch 90.
	R.Roll = 0.0;
	return R;
}

FRotator FVector::Rotation() const
{
	return ToOrientationRotator();
}

FQuat FVector::ToOrientationQuat() const
{
	const double YawRad = FMath::Atan2(Y, X);
	const double PitchRad = FMath::Atan2(Z, FMath::Sqrt(X * X + Y * Y));
	double SP, SY, CP, CY;
	FMath::SinCos(&SP, &CP, PitchRad * 0.5);
	FMath::SinCos(&SY, &CY, YawRad * 0.5);
	// The product in FRotator::Quaternion with the roll terms dropped (sine 0, cosine 1). The
	// minus sign on Y must match there, or the two routes would pitch in opposite directions.
	return FQuat(SP * SY, -SP * CY, CP * SY, CP * CY);
}

// A zero component gives UE_BIG_NUMBER instead of infinity, so later products stay finite.
// Negative zero also compares equal to 0.0 and gets the positive constant.
FVector FVector::Reciprocal() const
{
	return FVector(X != 0.0 ? 1.0 / X : UE_BIG_NUMBER, Y != 0.0 ? 1.0 / Y : UE_BIG_NUMBER, Z != 0.0 ? 1.0 / Z : UE_BIG_NUMBER);
}

// ---- FRotator -------------------------------------------------------------------

FRotator::FRotator(const FQuat& Quat)
{
	*this = Quat.Rotator();
}

// Negating the three angles would not undo the rotation, because they are applied one after
// another; the inverse is taken as a quaternion.
FRotator FRotator::GetInverse() const
{
	return Quaternion().Inverse().Rotator();
}

FRotator FRotator::GridSnap(const FRotator& RotGrid) const
{
	return FRotator(FMath::GridSnap(Pitch, RotGrid.Pitch), FMath::GridSnap(Yaw, RotGrid.Yaw), FMath::GridSnap(Roll, RotGrid.Roll));
}

FVector FRotator::Vector() const
{
	// Remove winding first: fewer bits lost in the sine and cosine.
	const double PitchNoWinding = FMath::Fmod(Pitch, 360.0);
	const double YawNoWinding = FMath::Fmod(Yaw, 360.0);
	double CP, SP, CY, SY;
	FMath::SinCos(&SP, &CP, FMath::DegreesToRadians(PitchNoWinding));
	FMath::SinCos(&SY, &CY, FMath::DegreesToRadians(YawNoWinding));
	// Roll has no influence on where the forward axis points. The result is the X row of
	// FRotationTranslationMatrix: pitch 0 and yaw 90 give (0, 1, 0).
	return FVector(CP * CY, CP * SY, SP);
}

FQuat FRotator::Quaternion() const
{
	// Half angles: degrees times pi/360.
	constexpr double RadsDividedBy2 = UE_DOUBLE_PI / 360.0;
	// Whole turns are removed before halving. A yaw of 370 thus gives the quaternion of 10 rather
	// than its negative, which is the same rotation with the other sign.
	const double PitchNoWinding = FMath::Fmod(Pitch, 360.0);
	const double YawNoWinding = FMath::Fmod(Yaw, 360.0);
	const double RollNoWinding = FMath::Fmod(Roll, 360.0);
	double SP, SY, SR;
	double CP, CY, CR;
	FMath::SinCos(&SP, &CP, PitchNoWinding * RadsDividedBy2);
	FMath::SinCos(&SY, &CY, YawNoWinding * RadsDividedBy2);
	FMath::SinCos(&SR, &CR, RollNoWinding * RadsDividedBy2);
	FQuat RotationQuat;
	// Yaw 90 alone gives half angles of 45 degrees, so Z and W are both about 0.7071. The signs
	// tie in with FQuat::Rotator and the matrix constructors below; changing one here breaks the
	// round trip.
	RotationQuat.X = CR * SP * SY - SR * CP * CY;
	RotationQuat.Y = -CR * SP * CY - SR * CP * SY;
	RotationQuat.Z = CR * CP * SY - SR * SP * CY;
	RotationQuat.W = CR * CP * CY + SR * SP * SY;
	return RotationQuat;
}

FVector FRotator::RotateVector(const FVector& V) const
{
	return FRotationMatrix(*this).TransformVector(V).ToVector();
}

FVector FRotator::UnrotateVector(const FVector& V) const
{
	// For a pure rotation the transpose is the inverse, which saves a general matrix inversion.
	return FRotationMatrix(*this).GetTransposed().TransformVector(V).ToVector();
}

// ---- FQuat ----------------------------------------------------------------------

FQuat::FQuat(const FRotator& R)
{
	*this = R.Quaternion();
}

// Axis must have unit length, since it is not normalised here and any other length would carry
// over into the quaternion. The Z axis with an angle of pi gives Z = 1 and W = 0.
FQuat::FQuat(const FVector& Axis, double AngleRad)
{
	const double HalfA = 0.5 * AngleRad;
	double S, C;
	FMath::SinCos(&S, &C, HalfA);
	X = S * Axis.X;
	Y = S * Axis.Y;
	Z = S * Axis.Z;
	W = C;
}

FQuat::FQuat(const FMatrix& M)
{
	// A matrix with a (nearly) zero axis has no rotation to speak of.
	if (M.GetScaledAxis(EAxis::X).IsNearlyZero() || M.GetScaledAxis(EAxis::Y).IsNearlyZero() || M.GetScaledAxis(EAxis::Z).IsNearlyZero())
	{
		*this = FQuat::Identity;
		return;
	}

	// The rows must already have unit length, because the formulas read the diagonal as pure
	// rotation; the transform code below strips the scale before it gets here. A positive trace
	// means W is large enough to divide by.
	const double Tr = M.M[0][0] + M.M[1][1] + M.M[2][2];
	if (Tr > 0.0)
	{
		// W is half the root of trace + 1, and each off-diagonal difference equals four times W
		// times one component. Multiplying by half the inverse root leaves that component.
		const double InvS = FMath::InvSqrt(Tr + 1.0);
		W = 0.5 * (1.0 / InvS);
		const double S = 0.5 * InvS;
		X = (M.M[1][2] - M.M[2][1]) * S;
		Y = (M.M[2][0] - M.M[0][2]) * S;
		Z = (M.M[0][1] - M.M[1][0]) * S;
	}
	else
	{
		// With a small W, the division is based on the largest of X, Y and Z instead, found from
		// the largest diagonal entry. A half turn about Z has the diagonal (-1, -1, 1): index 2 is
		// chosen, S is 4 and Z becomes 1.
		int32 I = 0;
		if (M.M[1][1] > M.M[0][0])
		{
			I = 1;
		}
		if (M.M[2][2] > M.M[I][I])
		{
			I = 2;
		}
		// Steps through the axes in the cycle X, Y, Z, X, so one set of formulas with the right
		// signs serves whichever axis was chosen.
		static constexpr int32 Next[3] = {1, 2, 0};
		const int32 J = Next[I];
		const int32 K = Next[J];
		double S = M.M[I][I] - M.M[J][J] - M.M[K][K] + 1.0;
		const double InvS = FMath::InvSqrt(S);
		double Qt[4];
		Qt[I] = 0.5 * (1.0 / InvS);
		S = 0.5 * InvS;
		Qt[3] = (M.M[J][K] - M.M[K][J]) * S;
		Qt[J] = (M.M[I][J] + M.M[J][I]) * S;
		Qt[K] = (M.M[I][K] + M.M[K][I]) * S;
		X = Qt[0];
		Y = Qt[1];
		Z = Qt[2];
		W = Qt[3];
	}
}

FQuat FQuat::MakeFromEuler(const FVector& Euler)
{
	return FRotator::MakeFromEuler(Euler).Quaternion();
}

FRotator FQuat::Rotator() const
{
	// For a unit quaternion this is half the sine of the pitch, so it runs from -0.5 to 0.5. The
	// threshold below is reached at a pitch of roughly 89.92 degrees.
	const double SingularityTest = Z * X - W * Y;
	const double YawY = 2.0 * (W * Z + X * Y);
	const double YawX = (1.0 - 2.0 * (FMath::Square(Y) + FMath::Square(Z)));

	// Close to straight up or down, roll and yaw are the same axis: put it all in yaw.
	constexpr double SingularityThreshold = 0.4999995;
	constexpr double RadToDeg = 180.0 / UE_DOUBLE_PI;
	FRotator RotatorFromQuat;
	if (SingularityTest < -SingularityThreshold)
	{
		RotatorFromQuat.Pitch = -90.0;
		RotatorFromQuat.Yaw = FMath::Atan2(YawY, YawX) * RadToDeg;
		// Facing straight down, X and W only hold the sum of yaw and roll. Roll is what remains
		// after the yaw just found, so the pair still describes the same orientation, whatever the
		// split.
		RotatorFromQuat.Roll = FRotator::NormalizeAxis(-RotatorFromQuat.Yaw - (2.0 * FMath::Atan2(X, W) * RadToDeg));
	}
	else if (SingularityTest > SingularityThreshold)
	{
		RotatorFromQuat.Pitch = 90.0;
		RotatorFromQuat.Yaw = FMath::Atan2(YawY, YawX) * RadToDeg;
		// Facing straight up, twice the angle of (X, W) is yaw minus roll, so subtracting it from
		// the yaw gives back the roll. This is why the sign of the yaw differs from the branch
		// above.
		RotatorFromQuat.Roll = FRotator::NormalizeAxis(RotatorFromQuat.Yaw - (2.0 * FMath::Atan2(X, W) * RadToDeg));
	}
	else
	{
		RotatorFromQuat.Pitch = FMath::FastAsin(2.0 * SingularityTest) * RadToDeg;
		RotatorFromQuat.Yaw = FMath::Atan2(YawY, YawX) * RadToDeg;
		RotatorFromQuat.Roll = FMath::Atan2(-2.0 * (W * X + Y * Z), (1.0 - 2.0 * (FMath::Square(X) + FMath::Square(Y)))) * RadToDeg;
	}
	return RotatorFromQuat;
}

FMatrix FQuat::ToMatrix() const
{
	return FQuatRotationTranslationMatrix(*this, FVector::ZeroVector);
}

namespace
{
	// Uses the half-angle identity: the cross product and NormAB plus the dot product are in the
	// ratio of the sine and cosine of half the angle, so normalising is enough and no trigonometry
	// is needed. From X to Y this gives (0, 0, 1, 1), which normalises to 90 degrees about Z.
	FQuat FindBetweenHelper(const FVector& A, const FVector& B, double NormAB)
	{
		double W = NormAB + FVector::DotProduct(A, B);
		FQuat Result;
		if (W >= 1e-6 * NormAB)
		{
			Result = FQuat(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X, W);
		}
		else
		{
			// Opposite directions: half a turn about any axis orthogonal to A.
			W = 0.0;
			// Choosing by the larger of X and Y keeps the axis away from zero length: (1, 0, 0)
			// gives a half turn about Z, and (0, 0, 1) one about negative Y.
			Result = FMath::Abs(A.X) > FMath::Abs(A.Y) ? FQuat(-A.Z, 0.0, A.X, W) : FQuat(0.0, -A.Z, A.Y, W);
		}
		Result.Normalize();
		return Result;
	}
}

FQuat FQuat::FindBetweenNormals(const FVector& Normal1, const FVector& Normal2)
{
	// The fixed 1.0 stands for the product of the lengths, so both inputs must be unit vectors.
	// FindBetweenVectors measures that product for other lengths.
	return FindBetweenHelper(Normal1, Normal2, 1.0);
}

FQuat FQuat::FindBetweenVectors(const FVector& Vector1, const FVector& Vector2)
{
	const double NormAB = FMath::Sqrt(Vector1.SizeSquared() * Vector2.SizeSquared());
	return FindBetweenHelper(Vector1, Vector2, NormAB);
}

// Weights the two quaternions by sines of the angle between them, which keeps the turning speed
// even. Halfway between rotations 90 degrees apart, the angle in quaternion space is 45 degrees
// and both weights are about 0.541.
FQuat FQuat::Slerp_NotNormalized(const FQuat& Quat1, const FQuat& Quat2, double Slerp)
{
	const double RawCosom = Quat1.X * Quat2.X + Quat1.Y * Quat2.Y + Quat1.Z * Quat2.Z + Quat1.W * Quat2.W;
	// Take the shorter way round.
	const double Cosom = FMath::FloatSelect(RawCosom, RawCosom, -RawCosom);
	double Scale0, Scale1;
	if (Cosom < 0.9999)
	{
		const double Omega = FMath::Acos(Cosom);
		// Only reached when Cosom is below 0.9999, which keeps the sine clear of zero; the linear
		// branch exists to avoid that division.
		const double InvSin = 1.0 / FMath::Sin(Omega);
		Scale0 = FMath::Sin((1.0 - Slerp) * Omega) * InvSin;
		Scale1 = FMath::Sin(Slerp * Omega) * InvSin;
	}
	else
	{
		// Nearly the same rotation: interpolate linearly.
		Scale0 = 1.0 - Slerp;
		Scale1 = Slerp;
	}
	// A quaternion and its negative are the same rotation, so flipping the second weight when the
	// dot product was negative steers the blend along the shorter arc.
	Scale1 = FMath::FloatSelect(RawCosom, Scale1, -Scale1);
	return FQuat(Scale0 * Quat1.X + Scale1 * Quat2.X, Scale0 * Quat1.Y + Scale1 * Quat2.Y, Scale0 * Quat1.Z + Scale1 * Quat2.Z,
		Scale0 * Quat1.W + Scale1 * Quat2.W);
}

// Unlike Slerp_NotNormalized, it does not flip the sign of a negative dot product, so the blend
// may take the longer way round.
FQuat FQuat::SlerpFullPath_NotNormalized(const FQuat& Quat1, const FQuat& Quat2, double Alpha)
{
	// Rounding can push the dot product of two unit quaternions just past 1, where Acos would
	// return NaN.
	const double CosAngle = FMath::Clamp(Quat1 | Quat2, -1.0, 1.0);
	const double Angle = FMath::Acos(CosAngle);
	if (FMath::Abs(Angle) < UE_KINDA_SMALL_NUMBER)
	{
		return Quat1;
	}
	const double SinAngle = FMath::Sin(Angle);
	const double InvSinAngle = 1.0 / SinAngle;
	const double Scale0 = FMath::Sin((1.0 - Alpha) * Angle) * InvSinAngle;
	const double Scale1 = FMath::Sin(Alpha * Angle) * InvSinAngle;
	return Quat1 * Scale0 + Quat2 * Scale1;
}

// ---- FMatrix --------------------------------------------------------------------

FMatrix::FMatrix(const FPlane& InX, const FPlane& InY, const FPlane& InZ, const FPlane& InW)
	: M{{InX.X, InX.Y, InX.Z, InX.W}, {InY.X, InY.Y, InY.Z, InY.W}, {InZ.X, InZ.Y, InZ.Z, InZ.W}, {InW.X, InW.Y, InW.Z, InW.W}}
{
}

// The fourth column is set to 0, 0, 0, 1, so the vectors become three axis rows and an origin row,
// and a transformed point keeps W at 1.
FMatrix::FMatrix(const FVector& InX, const FVector& InY, const FVector& InZ, const FVector& InW)
	: M{{InX.X, InX.Y, InX.Z, 0.0}, {InY.X, InY.Y, InY.Z, 0.0}, {InZ.X, InZ.Y, InZ.Z, 0.0}, {InW.X, InW.Y, InW.Z, 1.0}}
{
}

// Rows of this matrix are combined with columns of Other. With row vectors that means this matrix
// acts first and Other second, so swapping the operands changes the result.
FMatrix FMatrix::operator*(const FMatrix& Other) const
{
	FMatrix Result(ForceInit);
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Col = 0; Col < 4; ++Col)
		{
			Result.M[Row][Col] = M[Row][0] * Other.M[0][Col] + M[Row][1] * Other.M[1][Col] + M[Row][2] * Other.M[2][Col]
				+ M[Row][3] * Other.M[3][Col];
		}
	}
	return Result;
}

FMatrix FMatrix::operator+(const FMatrix& Other) const
{
	FMatrix Result(ForceInit);
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Col = 0; Col < 4; ++Col)
		{
			Result.M[Row][Col] = M[Row][Col] + Other.M[Row][Col];
		}
	}
	return Result;
}

FMatrix FMatrix::operator*(double Other) const
{
	FMatrix Result(ForceInit);
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Col = 0; Col < 4; ++Col)
		{
			Result.M[Row][Col] = M[Row][Col] * Other;
		}
	}
	return Result;
}

// An exact comparison, so matrices that reached the same value by different arithmetic may differ;
// Equals takes a tolerance for those.
bool FMatrix::operator==(const FMatrix& Other) const
{
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Col = 0; Col < 4; ++Col)
		{
			if (M[Row][Col] != Other.M[Row][Col])
			{
				return false;
			}
		}
	}
	return true;
}

bool FMatrix::Equals(const FMatrix& Other, double Tolerance) const
{
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Col = 0; Col < 4; ++Col)
		{
			if (FMath::Abs(M[Row][Col] - Other.M[Row][Col]) > Tolerance)
			{
				return false;
			}
		}
	}
	return true;
}

// W scales the origin row: 1 adds the translation in full, and 0 leaves it out, as a direction
// needs.
FVector4 FMatrix::TransformFVector4(const FVector4& P) const
{
	return FVector4(P.X * M[0][0] + P.Y * M[1][0] + P.Z * M[2][0] + P.W * M[3][0],
		P.X * M[0][1] + P.Y * M[1][1] + P.Z * M[2][1] + P.W * M[3][1],
		P.X * M[0][2] + P.Y * M[1][2] + P.Z * M[2][2] + P.W * M[3][2],
		P.X * M[0][3] + P.Y * M[1][3] + P.Z * M[2][3] + P.W * M[3][3]);
}

FVector FMatrix::InverseTransformPosition(const FVector& V) const
{
	// Inverts the whole matrix on each call, so for many points it is cheaper to invert once
	// outside the loop. When InverseFast gives identity for a matrix it cannot invert, V comes
	// back unchanged.
	const FMatrix InvSelf = InverseFast();
	return InvSelf.TransformPosition(V).ToVector();
}

FVector FMatrix::InverseTransformVector(const FVector& V) const
{
	const FMatrix InvSelf = InverseFast();
	return InvSelf.TransformVector(V).ToVector();
}

FMatrix FMatrix::GetTransposed() const
{
	FMatrix Result(ForceInit);
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Col = 0; Col < 4; ++Col)
		{
			Result.M[Row][Col] = M[Col][Row];
		}
	}
	return Result;
}

// Expands along the first column, pairing each entry with the 3x3 determinant left after removing
// its row and column.
double FMatrix::Determinant() const
{
	return M[0][0] * (M[1][1] * (M[2][2] * M[3][3] - M[2][3] * M[3][2]) - M[2][1] * (M[1][2] * M[3][3] - M[1][3] * M[3][2])
			   + M[3][1] * (M[1][2] * M[2][3] - M[1][3] * M[2][2]))
		- M[1][0] * (M[0][1] * (M[2][2] * M[3][3] - M[2][3] * M[3][2]) - M[2][1] * (M[0][2] * M[3][3] - M[0][3] * M[3][2])
			+ M[3][1] * (M[0][2] * M[2][3] - M[0][3] * M[2][2]))
		+ M[2][0] * (M[0][1] * (M[1][2] * M[3][3] - M[1][3] * M[3][2]) - M[1][1] * (M[0][2] * M[3][3] - M[0][3] * M[3][2])
			+ M[3][1] * (M[0][2] * M[1][3] - M[0][3] * M[1][2]))
		- M[3][0] * (M[0][1] * (M[1][2] * M[2][3] - M[1][3] * M[2][2]) - M[1][1] * (M[0][2] * M[2][3] - M[0][3] * M[2][2])
			+ M[2][1] * (M[0][2] * M[1][3] - M[0][3] * M[1][2]));
}

// Looks at the three axis rows only. A negative value means that the axes are mirrored, whatever
// the translation.
double FMatrix::RotDeterminant() const
{
	return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[1][0] * (M[0][1] * M[2][2] - M[0][2] * M[2][1])
		+ M[2][0] * (M[0][1] * M[1][2] - M[0][2] * M[1][1]);
}

namespace
{
	// General 4x4 inverse by cofactors.
	FMatrix InverseByCofactors(const FMatrix& In, double Det)
	{
		// The flat pointer counts row by row, four entries to a row, so m[6] is M[1][2]. Callers
		// pass a determinant they have already found to be finite and not zero.
		const double(&A)[4][4] = In.M;
		double Inv[16];
		const double* m = &A[0][0];
		// Each entry is the signed 3x3 minor of the mirrored position, so the transpose needed for
		// the inverse is already built in. Inv[1], for instance, uses nothing from row 1 or column
		// 0.
		Inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
		Inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
		Inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
		Inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
		Inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
		Inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
		Inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
		Inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
		Inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
		Inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
		Inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
		Inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
		Inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
		Inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
		Inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
		Inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
		FMatrix Result(ForceInit);
		const double InvDet = 1.0 / Det;
		for (int32 I = 0; I < 16; ++I)
		{
			Result.M[I / 4][I % 4] = Inv[I] * InvDet;
		}
		return Result;
	}
}

FMatrix FMatrix::Inverse() const
{
	// A matrix that scales everything away inverts to zero.
	if (GetScaledAxis(EAxis::X).IsNearlyZero(UE_SMALL_NUMBER) && GetScaledAxis(EAxis::Y).IsNearlyZero(UE_SMALL_NUMBER)
		&& GetScaledAxis(EAxis::Z).IsNearlyZero(UE_SMALL_NUMBER))
	{
		return FMatrix(ForceInit);
	}
	// Taken after the zero-scale test, because a matrix with all axes at zero also has determinant
	// 0 and would otherwise come back as identity. Other singular matrices do end up as identity.
	const double Det = Determinant();
	if (Det == 0.0 || !FMath::IsFinite(Det))
	{
		return FMatrix::Identity;
	}
	return InverseByCofactors(*this, Det);
}

// Does without the zero-scale test of Inverse, so a matrix with all axes at zero gives identity
// here and a zero matrix there.
FMatrix FMatrix::InverseFast() const
{
	const double Det = Determinant();
	if (Det == 0.0 || !FMath::IsFinite(Det))
	{
		return FMatrix::Identity;
	}
	return InverseByCofactors(*this, Det);
}

// Each row is the cross product of the other two axis rows. Normals transformed by it stay
// perpendicular to their surface under uneven scale, and with no division a zero scale is allowed.
// A scale of (2, 1, 1) gives the diagonal (1, 2, 2), so the results need normalising.
FMatrix FMatrix::TransposeAdjoint() const
{
	FMatrix TA;
	TA.M[0][0] = M[1][1] * M[2][2] - M[1][2] * M[2][1];
	TA.M[0][1] = M[1][2] * M[2][0] - M[1][0] * M[2][2];
	TA.M[0][2] = M[1][0] * M[2][1] - M[1][1] * M[2][0];
	TA.M[0][3] = 0.0;
	TA.M[1][0] = M[2][1] * M[0][2] - M[2][2] * M[0][1];
	TA.M[1][1] = M[2][2] * M[0][0] - M[2][0] * M[0][2];
	TA.M[1][2] = M[2][0] * M[0][1] - M[2][1] * M[0][0];
	TA.M[1][3] = 0.0;
	TA.M[2][0] = M[0][1] * M[1][2] - M[0][2] * M[1][1];
	TA.M[2][1] = M[0][2] * M[1][0] - M[0][0] * M[1][2];
	TA.M[2][2] = M[0][0] * M[1][1] - M[0][1] * M[1][0];
	TA.M[2][3] = 0.0;
	TA.M[3][0] = 0.0;
	TA.M[3][1] = 0.0;
	TA.M[3][2] = 0.0;
	TA.M[3][3] = 1.0;
	return TA;
}

void FMatrix::RemoveScaling(double Tolerance)
{
	for (int32 Row = 0; Row < 3; ++Row)
	{
		const double SquareSum = M[Row][0] * M[Row][0] + M[Row][1] * M[Row][1] + M[Row][2] * M[Row][2];
		// FloatSelect takes the second argument when the first is zero or more. A row shorter than
		// the tolerance gets a factor of 1 and stays as it is, rather than being blown up by a
		// huge inverse root.
		const double Scale = FMath::FloatSelect(SquareSum - Tolerance, FMath::InvSqrt(SquareSum), 1.0);
		M[Row][0] *= Scale;
		M[Row][1] *= Scale;
		M[Row][2] *= Scale;
	}
}

FMatrix FMatrix::GetMatrixWithoutScale(double Tolerance) const
{
	FMatrix Result = *this;
	Result.RemoveScaling(Tolerance);
	return Result;
}

// Changes the matrix as well as returning the scale: the rows are left at unit length. Lengths are
// never negative, so a mirror stays in the rows and SetFromMatrix has to look for it through the
// determinant.
FVector FMatrix::ExtractScaling(double Tolerance)
{
	FVector Scale3D(0.0, 0.0, 0.0);
	for (int32 Row = 0; Row < 3; ++Row)
	{
		const double SquareSum = M[Row][0] * M[Row][0] + M[Row][1] * M[Row][1] + M[Row][2] * M[Row][2];
		if (SquareSum > Tolerance)
		{
			const double Scale = FMath::Sqrt(SquareSum);
			Scale3D[Row] = Scale;
			const double InvScale = 1.0 / Scale;
			M[Row][0] *= InvScale;
			M[Row][1] *= InvScale;
			M[Row][2] *= InvScale;
		}
		else
		{
			// A row this short is reported as zero scale but is not normalised, so its tiny values
			// stay in the matrix.
			Scale3D[Row] = 0.0;
		}
	}
	return Scale3D;
}

FVector FMatrix::GetScaleVector(double Tolerance) const
{
	FVector Scale3D(1.0, 1.0, 1.0);
	for (int32 Row = 0; Row < 3; ++Row)
	{
		const double SquareSum = M[Row][0] * M[Row][0] + M[Row][1] * M[Row][1] + M[Row][2] * M[Row][2];
		Scale3D[Row] = SquareSum > Tolerance ? FMath::Sqrt(SquareSum) : 0.0;
	}
	return Scale3D;
}

FMatrix FMatrix::RemoveTranslation() const
{
	FMatrix Result = *this;
	Result.M[3][0] = 0.0;
	Result.M[3][1] = 0.0;
	Result.M[3][2] = 0.0;
	return Result;
}

FMatrix FMatrix::ConcatTranslation(const FVector& Translation) const
{
	FMatrix Result = *this;
	Result.M[3][0] += Translation.X;
	Result.M[3][1] += Translation.Y;
	Result.M[3][2] += Translation.Z;
	return Result;
}

// Infinity counts as well, since the test is for finite values and not for NaN alone.
bool FMatrix::ContainsNaN() const
{
	for (const auto& Row : M)
	{
		for (double Value : Row)
		{
			if (!FMath::IsFinite(Value))
			{
				return true;
			}
		}
	}
	return false;
}

void FMatrix::ScaleTranslation(const FVector& Scale3D)
{
	M[3][0] *= Scale3D.X;
	M[3][1] *= Scale3D.Y;
	M[3][2] *= Scale3D.Z;
}

double FMatrix::GetMaximumAxisScale() const
{
	// Squared lengths are compared so that one square root is enough.
	const double MaxRowScaleSquared = FMath::Max(GetScaledAxis(EAxis::X).SizeSquared(),
		FMath::Max(GetScaledAxis(EAxis::Y).SizeSquared(), GetScaledAxis(EAxis::Z).SizeSquared()));
	return FMath::Sqrt(MaxRowScaleSquared);
}

FMatrix FMatrix::ApplyScale(double Scale) const
{
	// The scale stands on the left and so acts before this matrix: the axis rows grow, while the
	// origin row stays where it was.
	return FScaleMatrix(Scale) * (*this);
}

FVector FMatrix::GetScaledAxis(EAxis::Type Axis) const
{
	switch (Axis)
	{
		case EAxis::X: return FVector(M[0][0], M[0][1], M[0][2]);
		case EAxis::Y: return FVector(M[1][0], M[1][1], M[1][2]);
		case EAxis::Z: return FVector(M[2][0], M[2][1], M[2][2]);
		// Values other than X, Y and Z give a zero vector, whereas FTransform::GetScaledAxis
		// treats them as Z.
		default: return FVector::ZeroVector;
	}
}

void FMatrix::GetScaledAxes(FVector& X, FVector& Y, FVector& Z) const
{
	X = GetScaledAxis(EAxis::X);
	Y = GetScaledAxis(EAxis::Y);
	Z = GetScaledAxis(EAxis::Z);
}

void FMatrix::GetUnitAxes(FVector& X, FVector& Y, FVector& Z) const
{
	GetScaledAxes(X, Y, Z);
	X.Normalize();
	Y.Normalize();
	Z.Normalize();
}

// Writes the first three columns only, so the fourth column keeps its value; the index is limited
// to the axis rows, and the origin has its own setter.
void FMatrix::SetAxis(int32 i, const FVector& Axis)
{
	check(i >= 0 && i <= 2);
	M[i][0] = Axis.X;
	M[i][1] = Axis.Y;
	M[i][2] = Axis.Z;
}

// A null pointer means that the row is to be left as it is, so a caller can replace a single axis.
void FMatrix::SetAxes(const FVector* Axis0, const FVector* Axis1, const FVector* Axis2, const FVector* Origin)
{
	if (Axis0)
	{
		SetAxis(0, *Axis0);
	}
	if (Axis1)
	{
		SetAxis(1, *Axis1);
	}
	if (Axis2)
	{
		SetAxis(2, *Axis2);
	}
	if (Origin)
	{
		SetOrigin(*Origin);
	}
}

FVector FMatrix::GetColumn(int32 i) const
{
	check(i >= 0 && i <= 3);
	return FVector(M[0][i], M[1][i], M[2][i]);
}

void FMatrix::SetColumn(int32 i, const FVector& Value)
{
	check(i >= 0 && i <= 3);
	M[0][i] = Value.X;
	M[1][i] = Value.Y;
	M[2][i] = Value.Z;
}

FRotator FMatrix::Rotator() const
{
	const FVector XAxis = GetScaledAxis(EAxis::X);
	const FVector YAxis = GetScaledAxis(EAxis::Y);
	const FVector ZAxis = GetScaledAxis(EAxis::Z);
	constexpr double RadToDeg = 180.0 / UE_DOUBLE_PI;

	// Pitch and yaw come from the X row alone. Only ratios enter Atan2, so the length of that row
	// does not matter.
	FRotator Rotator(FMath::Atan2(XAxis.Z, FMath::Sqrt(FMath::Square(XAxis.X) + FMath::Square(XAxis.Y))) * RadToDeg,
		FMath::Atan2(XAxis.Y, XAxis.X) * RadToDeg, 0.0);
	// Builds the Y axis this pitch and yaw would have without roll, then measures how far the real
	// Y and Z axes are turned from it. Pitch and yaw must therefore be known first, and the ratio
	// is true only if Y and Z have equal lengths.
	const FVector SYAxis = FRotationMatrix(Rotator).GetScaledAxis(EAxis::Y);
	Rotator.Roll = FMath::Atan2(ZAxis | SYAxis, YAxis | SYAxis) * RadToDeg;
	return Rotator;
}

FRotationTranslationMatrix::FRotationTranslationMatrix(const FRotator& Rot, const FVector& Origin)
{
	double SP, SY, SR;
	double CP, CY, CR;
	FMath::SinCos(&SP, &CP, FMath::DegreesToRadians(Rot.Pitch));
	FMath::SinCos(&SY, &CY, FMath::DegreesToRadians(Rot.Yaw));
	FMath::SinCos(&SR, &CR, FMath::DegreesToRadians(Rot.Roll));

	// Rows are the rotated X, Y and Z axes. Yaw 90 alone gives X = (0, 1, 0) and Y = (-1, 0, 0),
	// the same turn as FRotator::Quaternion produces.
	M[0][0] = CP * CY;
	M[0][1] = CP * SY;
	M[0][2] = SP;
	M[0][3] = 0.0;

	M[1][0] = SR * SP * CY - CR * SY;
	M[1][1] = SR * SP * SY + CR * CY;
	M[1][2] = -SR * CP;
	M[1][3] = 0.0;

	M[2][0] = -(CR * SP * CY + SR * SY);
	M[2][1] = CY * SR - CR * SP * SY;
	M[2][2] = CR * CP;
	M[2][3] = 0.0;

	M[3][0] = Origin.X;
	M[3][1] = Origin.Y;
	M[3][2] = Origin.Z;
	M[3][3] = 1.0;
}

FMatrix FRotationMatrix::Make(const FQuat& Rot)
{
	return FQuatRotationTranslationMatrix(Rot, FVector::ZeroVector);
}

namespace
{
	// World up, or world X when the axis is (nearly) vertical.
	FVector FallbackAxisFor(const FVector& NewAxis)
	{
		// Crossing two nearly parallel vectors gives almost no length to normalise, so the helper
		// axis changes once the input is close to vertical, up or down.
		return (FMath::Abs(NewAxis.Z) < (1.0 - UE_KINDA_SMALL_NUMBER)) ? FVector(0.0, 0.0, 1.0) : FVector(1.0, 0.0, 0.0);
	}

	FVector SecondAxisOrFallback(const FVector& NewFirst, const FVector& Second)
	{
		FVector Norm = Second.GetSafeNormal();
		// The absolute value catches a second vector pointing the opposite way as well, which is
		// just as useless for spanning a plane.
		if (FMath::IsNearlyEqual(FMath::Abs(NewFirst | Norm), 1.0))
		{
			Norm = FallbackAxisFor(NewFirst);
		}
		return Norm;
	}
}

FMatrix FRotationMatrix::MakeFromX(const FVector& XAxis)
{
	const FVector NewX = XAxis.GetSafeNormal();
	const FVector UpVector = FallbackAxisFor(NewX);
	const FVector NewY = (UpVector ^ NewX).GetSafeNormal();
	// NewX and NewY are perpendicular unit vectors by now, so their cross product already has unit
	// length. A zero input leaves three zero axes, which FQuat(const FMatrix&) turns into
	// identity.
	const FVector NewZ = NewX ^ NewY;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromY(const FVector& YAxis)
{
	const FVector NewY = YAxis.GetSafeNormal();
	const FVector UpVector = FallbackAxisFor(NewY);
	// The operand order makes this a valid frame but not the identity for the plain Y axis: (0, 1,
	// 0) gives NewZ = (-1, 0, 0) and NewX = (0, 0, 1).
	const FVector NewZ = (UpVector ^ NewY).GetSafeNormal();
	const FVector NewX = NewY ^ NewZ;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromZ(const FVector& ZAxis)
{
	const FVector NewZ = ZAxis.GetSafeNormal();
	const FVector UpVector = FallbackAxisFor(NewZ);
	const FVector NewX = (UpVector ^ NewZ).GetSafeNormal();
	const FVector NewY = NewZ ^ NewX;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

// The first axis is kept exactly and the second only fixes the plane; it is rebuilt at right
// angles. X = (1, 0, 0) with Y = (1, 1, 0) gives Z = (0, 0, 1) and Y = (0, 1, 0). The five
// variants below differ in which axis has priority.
FMatrix FRotationMatrix::MakeFromXY(const FVector& XAxis, const FVector& YAxis)
{
	const FVector NewX = XAxis.GetSafeNormal();
	const FVector Norm = SecondAxisOrFallback(NewX, YAxis);
	const FVector NewZ = (NewX ^ Norm).GetSafeNormal();
	const FVector NewY = NewZ ^ NewX;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromXZ(const FVector& XAxis, const FVector& ZAxis)
{
	const FVector NewX = XAxis.GetSafeNormal();
	const FVector Norm = SecondAxisOrFallback(NewX, ZAxis);
	// The cross products follow the cycle X, Y, Z: Z with X gives Y, and X with Y gives Z.
	// Swapping the operands would mirror the frame, which a quaternion cannot express.
	const FVector NewY = (Norm ^ NewX).GetSafeNormal();
	const FVector NewZ = NewX ^ NewY;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromYX(const FVector& YAxis, const FVector& XAxis)
{
	const FVector NewY = YAxis.GetSafeNormal();
	const FVector Norm = SecondAxisOrFallback(NewY, XAxis);
	const FVector NewZ = (Norm ^ NewY).GetSafeNormal();
	const FVector NewX = NewY ^ NewZ;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromYZ(const FVector& YAxis, const FVector& ZAxis)
{
	const FVector NewY = YAxis.GetSafeNormal();
	const FVector Norm = SecondAxisOrFallback(NewY, ZAxis);
	const FVector NewX = (NewY ^ Norm).GetSafeNormal();
	const FVector NewZ = NewX ^ NewY;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromZX(const FVector& ZAxis, const FVector& XAxis)
{
	const FVector NewZ = ZAxis.GetSafeNormal();
	const FVector Norm = SecondAxisOrFallback(NewZ, XAxis);
	const FVector NewY = (NewZ ^ Norm).GetSafeNormal();
	const FVector NewX = NewY ^ NewZ;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

FMatrix FRotationMatrix::MakeFromZY(const FVector& ZAxis, const FVector& YAxis)
{
	const FVector NewZ = ZAxis.GetSafeNormal();
	const FVector Norm = SecondAxisOrFallback(NewZ, YAxis);
	const FVector NewX = (Norm ^ NewZ).GetSafeNormal();
	const FVector NewY = NewZ ^ NewX;
	return FMatrix(NewX, NewY, NewZ, FVector::ZeroVector);
}

// Needs a unit quaternion, because the 1 on the diagonal stands for its squared length. With Z and
// W both 0.7071, ZZ and WZ are 1, so the X row becomes (0, 1, 0): a quarter turn about Z.
FQuatRotationTranslationMatrix::FQuatRotationTranslationMatrix(const FQuat& Q, const FVector& Origin)
{
	const double X2 = Q.X + Q.X;
	const double Y2 = Q.Y + Q.Y;
	const double Z2 = Q.Z + Q.Z;
	const double XX = Q.X * X2;
	const double XY = Q.X * Y2;
	const double XZ = Q.X * Z2;
	const double YY = Q.Y * Y2;
	const double YZ = Q.Y * Z2;
	const double ZZ = Q.Z * Z2;
	const double WX = Q.W * X2;
	const double WY = Q.W * Y2;
	const double WZ = Q.W * Z2;

	M[0][0] = 1.0 - (YY + ZZ);
	M[1][0] = XY - WZ;
	M[2][0] = XZ + WY;
	M[3][0] = Origin.X;
	M[0][1] = XY + WZ;
	M[1][1] = 1.0 - (XX + ZZ);
	M[2][1] = YZ - WX;
	M[3][1] = Origin.Y;
	M[0][2] = XZ - WY;
	M[1][2] = YZ + WX;
	M[2][2] = 1.0 - (XX + YY);
	M[3][2] = Origin.Z;
	M[0][3] = 0.0;
	M[1][3] = 0.0;
	M[2][3] = 0.0;
	M[3][3] = 1.0;
}

FScaleMatrix::FScaleMatrix(const FVector& Scale)
{
	// Only the diagonal is written; the remaining entries keep what the base constructor gave
	// them.
	M[0][0] = Scale.X;
	M[1][1] = Scale.Y;
	M[2][2] = Scale.Z;
}

FTranslationMatrix::FTranslationMatrix(const FVector& Delta)
{
	SetOrigin(Delta);
}

FScaleRotationTranslationMatrix::FScaleRotationTranslationMatrix(const FVector& Scale, const FRotator& Rot, const FVector& Origin)
{
	const FRotationTranslationMatrix R(Rot, Origin);
	*static_cast<FMatrix*>(this) = R;
	for (int32 Col = 0; Col < 3; ++Col)
	{
		// Scaling whole rows makes the scale act along the object's own axes, before the rotation.
		// The origin row is left out, so the position does not move.
		M[0][Col] *= Scale.X;
		M[1][Col] *= Scale.Y;
		M[2][Col] *= Scale.Z;
	}
}

// ---- FTransform -----------------------------------------------------------------

namespace
{
	// With a negative scale the rotation and scale of a product cannot be taken
	// apart per component; go through the matrices and keep the signs wanted.
	void ConstructTransformFromMatrixWithDesiredScale(const FMatrix& AMatrix, const FMatrix& BMatrix, const FVector& DesiredScale,
		FTransform& OutTransform)
	{
		// Both factors enter by matrix, so the output is written only after the product is
		// complete. RemoveScaling then strips the lengths but leaves any mirrored directions in
		// the rows.
		FMatrix M = AMatrix * BMatrix;
		M.RemoveScaling();
		const FVector SignedScale = DesiredScale.GetSignVector();
		// Multiplying by the sign of the wanted scale takes the mirror out of the rows again,
		// leaving something a quaternion can hold; the sign itself survives in DesiredScale.
		M.SetAxis(0, SignedScale.X * M.GetScaledAxis(EAxis::X));
		M.SetAxis(1, SignedScale.Y * M.GetScaledAxis(EAxis::Y));
		M.SetAxis(2, SignedScale.Z * M.GetScaledAxis(EAxis::Z));
		FQuat Rotation(M);
		Rotation.Normalize();
		OutTransform.SetComponents(Rotation, M.GetOrigin(), DesiredScale);
	}
}

void FTransform::Multiply(FTransform* OutTransform, const FTransform* A, const FTransform* B)
{
	if (AnyHasNegativeScale(A->Scale3D, B->Scale3D))
	{
		ConstructTransformFromMatrixWithDesiredScale(A->ToMatrixWithScale(), B->ToMatrixWithScale(), A->Scale3D * B->Scale3D, *OutTransform);
		return;
	}
	// Q = QB * QA, S = SA * SB, T = QB * (SB * TA) + TB
	const FQuat QuatA = A->Rotation;
	const FQuat QuatB = B->Rotation;
	const FVector TranslateA = A->Translation;
	const FVector TranslateB = B->Translation;
	const FVector ScaleA = A->Scale3D;
	const FVector ScaleB = B->Scale3D;
	OutTransform->Rotation = QuatB * QuatA;
	// A's offset goes through B's scale, then its rotation, then its translation. With TA = (1, 0,
	// 0), a B scale of 2, no rotation and TB = (5, 0, 0), the result is (7, 0, 0).
	OutTransform->Translation = QuatB * (ScaleB * TranslateA) + TranslateB;
	OutTransform->Scale3D = ScaleA * ScaleB;
}

FTransform FTransform::Inverse() const
{
	const FQuat InvRotation = Rotation.Inverse();
	const FVector InvScale3D = GetSafeScaleReciprocal(Scale3D);
	// The offset has to be undone in the new frame, hence the inverse scale and rotation on it.
	// Translation 4 with scale 2 inverts to translation -2 with scale 0.5, so the point 1 goes to
	// 6 and back to 1.
	const FVector InvTranslation = InvRotation * (InvScale3D * -Translation);
	return FTransform(InvRotation, InvTranslation, InvScale3D);
}

// Expresses this transform in the space of Other, so that multiplying the result by Other leads
// back here. With Other at 10 with scale 2 and this one at 14, the relative offset is 2.
FTransform FTransform::GetRelativeTransform(const FTransform& Other) const
{
	FTransform Result;
	if (AnyHasNegativeScale(Scale3D, Other.Scale3D))
	{
		const FVector SafeRecipScale3D = GetSafeScaleReciprocal(Other.Scale3D, UE_SMALL_NUMBER);
		const FVector DesiredScale3D = Scale3D * SafeRecipScale3D;
		ConstructTransformFromMatrixWithDesiredScale(ToMatrixWithScale(), Other.ToMatrixWithScale().Inverse(), DesiredScale3D, Result);
		return Result;
	}
	const FVector SafeRecipScale3D = GetSafeScaleReciprocal(Other.Scale3D, UE_SMALL_NUMBER);
	Result.Scale3D = Scale3D * SafeRecipScale3D;
	// The inverse used below assumes a unit quaternion, so a rotation of any other length gives
	// the identity transform, and the scale already computed is dropped.
	if (!Other.Rotation.IsNormalized())
	{
		return FTransform::Identity;
	}
	const FQuat Inverse = Other.Rotation.Inverse();
	Result.Rotation = Inverse * Rotation;
	Result.Translation = (Inverse * (Translation - Other.Translation)) * SafeRecipScale3D;
	return Result;
}

// The opposite direction: the step that, applied after this transform, gives Other. From
// translation 1 with scale 1 to translation 10 with scale 2, the result has scale 2 and
// translation 10 - 2 * 1 = 8.
FTransform FTransform::GetRelativeTransformReverse(const FTransform& Other) const
{
	FTransform Result;
	const FVector SafeRecipScale3D = GetSafeScaleReciprocal(Scale3D);
	Result.Scale3D = Other.Scale3D * SafeRecipScale3D;
	Result.Rotation = Other.Rotation * Rotation.Inverse();
	Result.Translation = Other.Translation - (Result.Scale3D * (Result.Rotation * Translation));
	return Result;
}

FMatrix FTransform::ToMatrixWithScale() const
{
	FMatrix OutMatrix;
	OutMatrix.M[3][0] = Translation.X;
	OutMatrix.M[3][1] = Translation.Y;
	OutMatrix.M[3][2] = Translation.Z;

	const double X2 = Rotation.X + Rotation.X;
	const double Y2 = Rotation.Y + Rotation.Y;
	const double Z2 = Rotation.Z + Rotation.Z;
	{
		const double XX2 = Rotation.X * X2;
		const double YY2 = Rotation.Y * Y2;
		const double ZZ2 = Rotation.Z * Z2;
		// The same terms as in FQuatRotationTranslationMatrix, each row multiplied by its own
		// scale component. The entries off the diagonal come in pairs below, as the sum and
		// difference of the same two products.
		OutMatrix.M[0][0] = (1.0 - (YY2 + ZZ2)) * Scale3D.X;
		OutMatrix.M[1][1] = (1.0 - (XX2 + ZZ2)) * Scale3D.Y;
		OutMatrix.M[2][2] = (1.0 - (XX2 + YY2)) * Scale3D.Z;
	}
	{
		const double YZ2 = Rotation.Y * Z2;
		const double WX2 = Rotation.W * X2;
		OutMatrix.M[2][1] = (YZ2 - WX2) * Scale3D.Z;
		OutMatrix.M[1][2] = (YZ2 + WX2) * Scale3D.Y;
	}
	{
		const double XY2 = Rotation.X * Y2;
		const double WZ2 = Rotation.W * Z2;
		OutMatrix.M[1][0] = (XY2 - WZ2) * Scale3D.Y;
		OutMatrix.M[0][1] = (XY2 + WZ2) * Scale3D.X;
	}
	{
		const double XZ2 = Rotation.X * Z2;
		const double WY2 = Rotation.W * Y2;
		OutMatrix.M[2][0] = (XZ2 + WY2) * Scale3D.Z;
		OutMatrix.M[0][2] = (XZ2 - WY2) * Scale3D.X;
	}
	OutMatrix.M[0][3] = 0.0;
	OutMatrix.M[1][3] = 0.0;
	OutMatrix.M[2][3] = 0.0;
	OutMatrix.M[3][3] = 1.0;
	return OutMatrix;
}

FMatrix FTransform::ToMatrixNoScale() const
{
	return FTransform(Rotation, Translation, FVector::OneVector).ToMatrixWithScale();
}

void FTransform::SetFromMatrix(const FMatrix& InMatrix)
{
	FMatrix M = InMatrix;
	// Must come before the quaternion is built, since it is what brings the rows in M to unit
	// length.
	Scale3D = M.ExtractScaling();
	// A mirroring matrix: put the mirror on X, the look is the same whichever axis.
	if (InMatrix.Determinant() < 0.0)
	{
		// Scale and axis are flipped together, so their product is unchanged. The diagonal (1, -2,
		// 1) becomes scale (-1, 2, 1) with a half turn about Z, which multiplies back to the same
		// matrix.
		Scale3D.X *= -1.0;
		M.SetAxis(0, -M.GetScaledAxis(EAxis::X));
	}
	Rotation = FQuat(M);
	Translation = InMatrix.GetOrigin();
	Rotation.Normalize();
}

FVector FTransform::GetScaledAxis(EAxis::Type InAxis) const
{
	if (InAxis == EAxis::X)
	{
		return TransformVector(FVector(1.0, 0.0, 0.0));
	}
	else if (InAxis == EAxis::Y)
	{
		return TransformVector(FVector(0.0, 1.0, 0.0));
	}
	// Values other than X and Y, including None, end up as the Z axis.
	return TransformVector(FVector(0.0, 0.0, 1.0));
}

FVector FTransform::GetUnitAxis(EAxis::Type InAxis) const
{
	if (InAxis == EAxis::X)
	{
		return TransformVectorNoScale(FVector(1.0, 0.0, 0.0));
	}
	else if (InAxis == EAxis::Y)
	{
		return TransformVectorNoScale(FVector(0.0, 1.0, 0.0));
	}
	return TransformVectorNoScale(FVector(0.0, 0.0, 1.0));
}

// ---- Gradient noise ------------------------------------------------------------------

namespace
{
// The published permutation of improved noise; indices wrap at 256.
constexpr uint8 PerlinPermutation[256] = {
	151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225,
	140, 36, 103, 30, 69, 142, 8, 99, 37, 240, 21, 10, 23, 190, 6, 148,
	247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32,
	57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175,
	74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122,
	60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54,
	65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169,
	200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64,
	52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212,
	207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213,
	119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9,
	129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104,
	218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241,
	81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157,
	184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93,
	222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180};

// The mask wraps the index, so callers may pass sums beyond 255, and the cell after 255 meets cell
// 0 without a seam.
int32 PerlinHash(int32 I) { return PerlinPermutation[I & 255]; }

// The quintic fade 6t^5 - 15t^4 + 10t^3: first and second derivatives vanish at 0
// and 1, so cells join smoothly.
double PerlinFade(double T) { return T * T * T * (T * (T * 6.0 - 15.0) + 10.0); }

// The twelve cube-edge gradients of improved noise, taken at z = 0.
double PerlinGradient(int32 Hash, double X, double Y)
{
	// Sixteen hash values share the edge directions, so a few occur twice. A zero V stands for the
	// missing z: hash 5 gives -X, while hash 0 gives X + Y.
	const int32 H = Hash & 15;
	const double U = (H < 8) ? X : Y;
	const double V = (H < 4) ? Y : ((H == 12 || H == 14) ? X : 0.0);
	return (((H & 1) == 0) ? U : -U) + (((H & 2) == 0) ? V : -V);
}
} // namespace

float FMath::PerlinNoise2D(const FVector2D& Location)
{
	// Floor and the integer casts below have no usable result for NaN or infinity, so those inputs
	// give flat noise.
	if (!std::isfinite(Location.X) || !std::isfinite(Location.Y))
	{
		return 0.0f;
	}
	// Floor rather than truncation keeps the cells even across zero: -0.25 lies in cell -1 at
	// offset 0.75, and the mask turns -1 into 255. The pattern repeats every 256 units.
	const double FloorX = std::floor(Location.X);
	const double FloorY = std::floor(Location.Y);
	// Only the low 8 bits of the cell select gradients; wrap in 64 bits first.
	const int32 Xi = static_cast<int32>(static_cast<int64>(FloorX) & 255);
	const int32 Yi = static_cast<int32>(static_cast<int64>(FloorY) & 255);
	const double X = Location.X - FloorX;
	const double Y = Location.Y - FloorY;
	const double U = PerlinFade(X);
	const double V = PerlinFade(Y);
	// z = 0 keeps the z-hash of the 3D form: one more lookup of cell 0.
	const int32 A = PerlinHash(Xi) + Yi;
	const int32 B = PerlinHash(Xi + 1) + Yi;
	const int32 AA = PerlinHash(PerlinHash(A));
	const int32 AB = PerlinHash(PerlinHash(A + 1));
	const int32 BA = PerlinHash(PerlinHash(B));
	const int32 BB = PerlinHash(PerlinHash(B + 1));
	// Each corner's gradient is taken with the offset from that corner, hence the - 1.0 on the far
	// sides. At whole-number positions the offset and both fades are 0, so the noise is 0 there.
	const double Bottom = Lerp(PerlinGradient(AA, X, Y), PerlinGradient(BA, X - 1.0, Y), U);
	const double Top = Lerp(PerlinGradient(AB, X, Y - 1.0), PerlinGradient(BB, X - 1.0, Y - 1.0), U);
	return static_cast<float>(Clamp(Lerp(Bottom, Top, V), -1.0, 1.0));
}
