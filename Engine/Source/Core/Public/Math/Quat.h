/*
 * Stores a rotation in four doubles and applies it to vectors directly, without building a matrix.
 * The rotation functions expect unit length, yet the component-wise operators don't restore it, so
 * sums and scaled values go through Normalize or GetNormalized before they are used as rotations.
 * A quaternion and its negation turn vectors alike, and the comparing and blending functions here
 * allow for that sign. Euler angles are reached by way of FRotator.
 */
#pragma once

// FQuat: a rotation quaternion (doubles). A * B applies B first, then A.

#include "Math/Rotator.h"
#include "Math/Vector.h"

// Declared but not included, because Matrix.h includes this header. Code that calls ToMatrix needs
// Matrix.h for the complete return type.
struct FMatrix;
class FString;

struct FQuat
{
	using FReal = double;

	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;
	// The 1 makes a default-constructed quaternion the identity rotation.
	double W = 1.0;

	static const FQuat Identity;

	constexpr FQuat() = default;
	// Sets all four components to 0, which is no rotation. Normalize would turn it into the
	// identity.
	explicit constexpr FQuat(EForceInit) : W(0.0) {}
	constexpr FQuat(double InX, double InY, double InZ, double InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
	explicit FQuat(const FRotator& R);
	explicit FQuat(const FMatrix& M);
	// Rotation of AngleRad radians about Axis (a unit vector).
	FQuat(const FVector& Axis, double AngleRad);

	static FQuat MakeFromRotator(const FRotator& R) { return FQuat(R); }
	// Euler = (Roll, Pitch, Yaw) in degrees.
	static FQuat MakeFromEuler(const FVector& Euler);

	constexpr FQuat operator+(const FQuat& Q) const { return FQuat(X + Q.X, Y + Q.Y, Z + Q.Z, W + Q.W); }
	constexpr FQuat operator-(const FQuat& Q) const { return FQuat(X - Q.X, Y - Q.Y, Z - Q.Z, W - Q.W); }
	constexpr FQuat operator-() const { return FQuat(-X, -Y, -Z, -W); }
	FQuat& operator+=(const FQuat& Q) { X += Q.X; Y += Q.Y; Z += Q.Z; W += Q.W; return *this; }
	FQuat& operator-=(const FQuat& Q) { X -= Q.X; Y -= Q.Y; Z -= Q.Z; W -= Q.W; return *this; }
	constexpr FQuat operator*(const FQuat& Q) const
	{
		// The order of the factors matters: (1, 0, 0, 0) * (0, 1, 0, 0) gives (0, 0, 1, 0), while
		// the swapped product gives (0, 0, -1, 0).
		return FQuat(
			W * Q.X + X * Q.W + Y * Q.Z - Z * Q.Y,
			W * Q.Y - X * Q.Z + Y * Q.W + Z * Q.X,
			W * Q.Z + X * Q.Y - Y * Q.X + Z * Q.W,
			W * Q.W - X * Q.X - Y * Q.Y - Z * Q.Z);
	}
	// Q goes on the right, so the combined rotation applies Q first and the old value after it.
	FQuat& operator*=(const FQuat& Q) { *this = *this * Q; return *this; }
	constexpr FQuat operator*(double Scale) const { return FQuat(X * Scale, Y * Scale, Z * Scale, W * Scale); }
	FQuat& operator*=(double Scale) { X *= Scale; Y *= Scale; Z *= Scale; W *= Scale; return *this; }
	constexpr FQuat operator/(double Scale) const { return FQuat(X / Scale, Y / Scale, Z / Scale, W / Scale); }
	FVector operator*(const FVector& V) const { return RotateVector(V); }
	// Dot product.
	constexpr double operator|(const FQuat& Q) const { return X * Q.X + Y * Q.Y + Z * Q.Z + W * Q.W; }
	// Exact component equality, as the engine's.
	constexpr bool operator==(const FQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
	constexpr bool operator!=(const FQuat& Q) const { return !(*this == Q); }

	// The same rotation within Tolerance (q and -q are the same rotation).
	bool Equals(const FQuat& Q, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		// The first half compares with Q, the second with -Q through sums instead of differences.
		// For (0, 0, 0, -1) against the identity, W differs by 2 but sums to 0, so they match
		// here, although operator== calls them different. Tolerance applies to each component and
		// is not an angle.
		return (FMath::Abs(X - Q.X) <= Tolerance && FMath::Abs(Y - Q.Y) <= Tolerance && FMath::Abs(Z - Q.Z) <= Tolerance
				   && FMath::Abs(W - Q.W) <= Tolerance)
			|| (FMath::Abs(X + Q.X) <= Tolerance && FMath::Abs(Y + Q.Y) <= Tolerance && FMath::Abs(Z + Q.Z) <= Tolerance
				&& FMath::Abs(W + Q.W) <= Tolerance);
	}
	bool IsIdentity(double Tolerance = UE_SMALL_NUMBER) const { return Equals(Identity, Tolerance); }

	double Size() const { return FMath::Sqrt(X * X + Y * Y + Z * Z + W * W); }
	constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }
	// Tests the squared length to save a root. Near 1 it strays about twice as far as the length
	// does: 1.01 becomes 1.0201.
	bool IsNormalized() const { return FMath::Abs(1.0 - SizeSquared()) < UE_THRESH_QUAT_NORMALIZED; }
	// A (nearly) zero quaternion becomes the identity.
	void Normalize(double Tolerance = UE_SMALL_NUMBER)
	{
		const double SquareSum = X * X + Y * Y + Z * Z + W * W;
		// Tolerance is held against the squared length. A NaN component makes this comparison
		// false, so such a quaternion also becomes the identity. For (0, 0, 0, 2) the sum is 4 and
		// the scale 0.5, which gives W = 1.
		if (SquareSum >= Tolerance)
		{
			const double Scale = FMath::InvSqrt(SquareSum);
			X *= Scale; Y *= Scale; Z *= Scale; W *= Scale;
		}
		else
		{
			*this = Identity;
		}
	}
	FQuat GetNormalized(double Tolerance = UE_SMALL_NUMBER) const
	{
		FQuat Result(*this);
		Result.Normalize(Tolerance);
		return Result;
	}
	bool ContainsNaN() const
	{
		// Infinite components count too, not just NaN.
		return !FMath::IsFinite(X) || !FMath::IsFinite(Y) || !FMath::IsFinite(Z) || !FMath::IsFinite(W);
	}

	// The inverse of a unit quaternion.
	constexpr FQuat Inverse() const { return FQuat(-X, -Y, -Z, W); }

	// V' = V + 2w(Q x V) + 2Q x (Q x V)
	FVector RotateVector(const FVector& V) const
	{
		const FVector Q(X, Y, Z);
		// Holds the doubled cross product, so the last term below needs no factor 2. For 90
		// degrees about Z, Q is (0, 0, 0.7071) and W is 0.7071. V = (1, 0, 0) gives TT = (0,
		// 1.4142, 0), the two added terms are (0, 1, 0) and (-1, 0, 0), and the result is (0, 1,
		// 0).
		const FVector TT = 2.0 * FVector::CrossProduct(Q, V);
		return V + (W * TT) + FVector::CrossProduct(Q, TT);
	}
	FVector UnrotateVector(const FVector& V) const
	{
		// Negating the vector part gives the inverse of a unit quaternion, so this undoes
		// RotateVector.
		const FVector Q(-X, -Y, -Z);
		const FVector TT = 2.0 * FVector::CrossProduct(Q, V);
		return V + (W * TT) + FVector::CrossProduct(Q, TT);
	}

	FRotator Rotator() const;
	FVector Euler() const { return Rotator().Euler(); }
	FMatrix ToMatrix() const;

	// In radians, from 0 to 2 pi: W = 0.7071 gives pi / 2. The sign of the quaternion matters
	// here: W = -1 gives 2 pi, though it turns nothing.
	double GetAngle() const { return 2.0 * FMath::Acos(W); }
	void ToAxisAndAngle(FVector& Axis, double& Angle) const
	{
		Angle = GetAngle();
		Axis = GetRotationAxis();
	}
	FVector GetRotationAxis() const
	{
		const double SquareSum = X * X + Y * Y + Z * Z;
		// Without a turn there is no axis to find, and the scale below would divide by nearly
		// zero. X stands in, so callers still get a unit vector.
		if (SquareSum < UE_SMALL_NUMBER)
		{
			return FVector::XAxisVector;
		}
		const double Scale = FMath::InvSqrt(SquareSum);
		return FVector(X * Scale, Y * Scale, Z * Scale);
	}
	double AngularDistance(const FQuat& Q) const
	{
		const double InnerProd = X * Q.X + Y * Q.Y + Z * Q.Z + W * Q.W;
		// The dot product of unit quaternions is the cosine of half the angle between them, and 2d
		// * d - 1 doubles that angle. Squaring drops the sign, so q and -q are 0 apart. Identity
		// against 90 degrees about Z: d = 0.7071, the argument is 0 and the result pi / 2.
		return FMath::Acos((2.0 * InnerProd * InnerProd) - 1.0);
	}

	FVector GetAxisX() const { return RotateVector(FVector(1.0, 0.0, 0.0)); }
	FVector GetAxisY() const { return RotateVector(FVector(0.0, 1.0, 0.0)); }
	FVector GetAxisZ() const { return RotateVector(FVector(0.0, 0.0, 1.0)); }
	FVector GetForwardVector() const { return GetAxisX(); }
	FVector GetRightVector() const { return GetAxisY(); }
	FVector GetUpVector() const { return GetAxisZ(); }
	FVector Vector() const { return GetAxisX(); }

	// The rotation taking direction A to direction B.
	static FQuat FindBetween(const FVector& Vector1, const FVector& Vector2) { return FindBetweenVectors(Vector1, Vector2); }
	static FQuat FindBetweenNormals(const FVector& Normal1, const FVector& Normal2);
	static FQuat FindBetweenVectors(const FVector& Vector1, const FVector& Vector2);
	static double Error(const FQuat& Q1, const FQuat& Q2)
	{
		const double Cosom = FMath::Abs(Q1.X * Q2.X + Q1.Y * Q2.Y + Q1.Z * Q2.Z + Q1.W * Q2.W);
		// Half the angle between the rotations as a fraction of pi, so from 0 to 0.5: 90 degrees
		// apart gives 0.25, 180 degrees gives 0.5. Nearly equal inputs give exactly 0. Both inputs
		// must have unit length; ErrorAutoNormalize sees to that.
		return (FMath::Abs(Cosom) < 0.9999999) ? FMath::Acos(Cosom) * (1.0 / UE_DOUBLE_PI) : 0.0;
	}
	static double ErrorAutoNormalize(const FQuat& A, const FQuat& B) { return Error(A.GetNormalized(), B.GetNormalized()); }

	// Spherical interpolation along the shorter arc; the plain form leaves the
	// result unnormalised, Slerp normalises it.
	static FQuat Slerp_NotNormalized(const FQuat& Quat1, const FQuat& Quat2, double Slerp);
	static FQuat Slerp(const FQuat& Quat1, const FQuat& Quat2, double Slerp)
	{
		return Slerp_NotNormalized(Quat1, Quat2, Slerp).GetNormalized();
	}
	static FQuat SlerpFullPath_NotNormalized(const FQuat& Quat1, const FQuat& Quat2, double Alpha);
	static FQuat SlerpFullPath(const FQuat& Quat1, const FQuat& Quat2, double Alpha)
	{
		return SlerpFullPath_NotNormalized(Quat1, Quat2, Alpha).GetNormalized();
	}
	// Normalised linear interpolation along the shorter arc.
	static FQuat FastLerp(const FQuat& A, const FQuat& B, double Alpha)
	{
		const double DotResult = A | B;
		// A negative dot product means A and B lie on opposite signs, so A is negated to blend the
		// short way. At Alpha 0 the result may then be -A, which is the same rotation as A.
		const double Bias = FMath::FloatSelect(DotResult, 1.0, -1.0);
		return (B * Alpha) + (A * (Bias * (1.0 - Alpha)));
	}

	// "X=%.9f Y=%.9f Z=%.9f W=%.9f"
	FString ToString() const;
};

constexpr FQuat operator*(double Scale, const FQuat& Q) { return Q * Scale; }

inline const FQuat FQuat::Identity(0.0, 0.0, 0.0, 1.0);

using FQuat4d = FQuat;
