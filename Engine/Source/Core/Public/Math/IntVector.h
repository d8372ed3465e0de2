/*
 * Stores three 32-bit integers with component-wise arithmetic and converts them to and from
 * FVector. Going from FVector drops fractions and must be written explicitly, so it can't happen
 * by accident in an expression. The arithmetic operators stay in int32, while Size widens before
 * it squares. Equality and the hash cover the same three fields, as a hashed key needs.
 */
#pragma once

#include "Math/Vector.h"

struct FIntVector
{
	int32 X = 0;
	int32 Y = 0;
	int32 Z = 0;

	static const FIntVector ZeroValue;
	static const FIntVector NoneValue;

	constexpr FIntVector() = default;
	constexpr FIntVector(int32 InX, int32 InY, int32 InZ) : X(InX), Y(InY), Z(InZ) {}
	explicit constexpr FIntVector(int32 InValue) : X(InValue), Y(InValue), Z(InValue) {}
	explicit constexpr FIntVector(EForceInit) {}
	// Truncates towards zero, component by component.
	explicit FIntVector(const FVector& V)
		: X(FMath::TruncToInt32(V.X)), Y(FMath::TruncToInt32(V.Y)), Z(FMath::TruncToInt32(V.Z)) {}

	// The conditional sends whatever is neither 0 nor 1 to Z, so the check is what enforces the
	// range. The returned reference lets callers write the component.
	int32& operator[](int32 Index) { check(Index >= 0 && Index < 3); return Index == 0 ? X : Index == 1 ? Y : Z; }
	int32 operator[](int32 Index) const { check(Index >= 0 && Index < 3); return Index == 0 ? X : Index == 1 ? Y : Z; }
	constexpr bool operator==(const FIntVector& Other) const { return X == Other.X && Y == Other.Y && Z == Other.Z; }
	constexpr bool operator!=(const FIntVector& Other) const { return !(*this == Other); }
	constexpr FIntVector operator+(const FIntVector& Other) const { return FIntVector(X + Other.X, Y + Other.Y, Z + Other.Z); }
	constexpr FIntVector operator-(const FIntVector& Other) const { return FIntVector(X - Other.X, Y - Other.Y, Z - Other.Z); }
	constexpr FIntVector operator*(int32 Scale) const { return FIntVector(X * Scale, Y * Scale, Z * Scale); }
	// Truncates towards zero: (-7, 7, 9) / 2 gives (-3, 3, 4). Divisor must not be 0.
	constexpr FIntVector operator/(int32 Divisor) const { return FIntVector(X / Divisor, Y / Divisor, Z / Divisor); }
	FIntVector& operator+=(const FIntVector& Other) { X += Other.X; Y += Other.Y; Z += Other.Z; return *this; }
	FIntVector& operator-=(const FIntVector& Other) { X -= Other.X; Y -= Other.Y; Z -= Other.Z; return *this; }
	FIntVector& operator*=(int32 Scale) { X *= Scale; Y *= Scale; Z *= Scale; return *this; }

	int32 GetMax() const { return FMath::Max(FMath::Max(X, Y), Z); }
	int32 GetMin() const { return FMath::Min(FMath::Min(X, Y), Z); }
	float Size() const
	{
		// In int32 a single component of 50000 would already overflow when squared. Unlike
		// FIntPoint::Size, the result keeps its fraction: (1, 1, 1) gives about 1.732.
		const int64 X64 = X, Y64 = Y, Z64 = Z;
		return static_cast<float>(FMath::Sqrt(static_cast<double>(X64 * X64 + Y64 * Y64 + Z64 * Z64)));
	}
	bool IsZero() const { return X == 0 && Y == 0 && Z == 0; }
};

// Defined outside the struct because a constant of the struct's own type needs that type to be
// complete; inline lets several source files include the definition.
inline const FIntVector FIntVector::ZeroValue(0, 0, 0);
inline const FIntVector FIntVector::NoneValue(INDEX_NONE, INDEX_NONE, INDEX_NONE);

// This FVector constructor reads V's fields, so its body has to come after the full definition of
// FIntVector.
inline FVector::FVector(const FIntVector& V) : X(V.X), Y(V.Y), Z(V.Z) {}

inline uint32 GetTypeHash(const FIntVector& V)
{
	return HashCombine(HashCombine(GetTypeHash(V.X), GetTypeHash(V.Y)), GetTypeHash(V.Z));
}
