/*
 * Adds a fourth component to the vector so that points and directions can be told apart by W. Some
 * operations treat the four components alike, while the cross product, the normal and the
 * functions with 3 in their names work on XYZ. The header ends with the FVector constructor that
 * needs this type complete.
 */
#pragma once

#include "Math/Vector.h"

// Four doubles; W is 1 for points and 0 for directions where it matters.
struct FVector4
{
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;
	// A default-constructed value is therefore the point (0, 0, 0, 1) and not all zeros.
	double W = 1.0;

	constexpr FVector4() = default;
	constexpr FVector4(double InX, double InY, double InZ, double InW = 1.0) : X(InX), Y(InY), Z(InZ), W(InW) {}
	// Not explicit, so an FVector converts silently and gets W = 1. Pass 0 when it is a direction.
	constexpr FVector4(const FVector& V, double InW = 1.0) : X(V.X), Y(V.Y), Z(V.Z), W(InW) {}
	// Overrides the default W, so this form is zero in all four components, unlike the default
	// constructor.
	explicit constexpr FVector4(EForceInit) : W(0.0) {}

	double& operator[](int32 Index)
	{
		check(Index >= 0 && Index < 4);
		return Index == 0 ? X : Index == 1 ? Y : Index == 2 ? Z : W;
	}
	double operator[](int32 Index) const
	{
		check(Index >= 0 && Index < 4);
		return Index == 0 ? X : Index == 1 ? Y : Index == 2 ? Z : W;
	}
	constexpr FVector4 operator+(const FVector4& V) const { return FVector4(X + V.X, Y + V.Y, Z + V.Z, W + V.W); }
	// W takes part: the difference of two points has W 1 - 1 = 0 and so is a direction, while
	// adding two points gives W = 2.
	constexpr FVector4 operator-(const FVector4& V) const { return FVector4(X - V.X, Y - V.Y, Z - V.Z, W - V.W); }
	constexpr FVector4 operator*(const FVector4& V) const { return FVector4(X * V.X, Y * V.Y, Z * V.Z, W * V.W); }
	constexpr FVector4 operator*(double S) const { return FVector4(X * S, Y * S, Z * S, W * S); }
	constexpr FVector4 operator/(double S) const { return FVector4(X / S, Y / S, Z / S, W / S); }
	constexpr FVector4 operator-() const { return FVector4(-X, -Y, -Z, -W); }
	constexpr bool operator==(const FVector4& V) const { return X == V.X && Y == V.Y && Z == V.Z && W == V.W; }
	constexpr bool operator!=(const FVector4& V) const { return !(*this == V); }
	// Cross product of the XYZ parts; W of the result is 0.
	constexpr FVector4 operator^(const FVector4& V) const
	{
		return FVector4(Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X, 0.0);
	}
	bool Equals(const FVector4& V, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		// W must match as well, so a point and a direction with the same XYZ are not equal.
		return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance && FMath::Abs(Z - V.Z) <= Tolerance
			&& FMath::Abs(W - V.W) <= Tolerance;
	}
	double Size3() const { return FMath::Sqrt(X * X + Y * Y + Z * Z); }
	double SizeSquared3() const { return X * X + Y * Y + Z * Z; }
	double Size() const { return FMath::Sqrt(X * X + Y * Y + Z * Z + W * W); }
	double SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }
	FVector4 GetSafeNormal(double Tolerance = UE_SMALL_NUMBER) const
	{
		// W is left out of the length and set to 0 in the result, which makes it a direction
		// whatever W was before.
		const double SquareSum = X * X + Y * Y + Z * Z;
		if (SquareSum > Tolerance)
		{
			const double Scale = FMath::InvSqrt(SquareSum);
			return FVector4(X * Scale, Y * Scale, Z * Scale, 0.0);
		}
		return FVector4(0.0, 0.0, 0.0, 0.0);
	}
	constexpr FVector ToVector() const { return FVector(X, Y, Z); }
};

inline constexpr double Dot3(const FVector4& A, const FVector4& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
inline constexpr double Dot4(const FVector4& A, const FVector4& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W; }

// Placed here because it reads the members of FVector4. It gives the same result as ToVector.
inline FVector::FVector(const FVector4& V) : X(V.X), Y(V.Y), Z(V.Z) {}
