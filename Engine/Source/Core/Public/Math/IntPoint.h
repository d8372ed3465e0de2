/*
 * Stores a pair of 32-bit integers and combines such pairs component by component, with no range
 * checks on the arithmetic. The binary operators return new points, while the compound ones change
 * the left side and return it for chaining. Size works in wider types, but the other arithmetic
 * stays in int32, so callers keep coordinates small enough for their sums and products. Equality
 * and GetTypeHash read the same two fields, so equal points get equal hashes.
 */
#pragma once

#include "Math/UnrealMathUtility.h"
#include "Templates/TypeHash.h"

struct FIntPoint
{
	int32 X = 0;
	int32 Y = 0;

	static const FIntPoint ZeroValue;
	static const FIntPoint NoneValue;

	constexpr FIntPoint() = default;
	constexpr FIntPoint(int32 InX, int32 InY) : X(InX), Y(InY) {}
	explicit constexpr FIntPoint(int32 InXY) : X(InXY), Y(InXY) {}
	/* Leaves both fields to their initialisers, so it gives (0, 0) like the default constructor. */
	explicit constexpr FIntPoint(EForceInit) {}

	int32& operator[](int32 Index) { check(Index >= 0 && Index < 2); return Index == 0 ? X : Y; }
	int32 operator[](int32 Index) const { check(Index >= 0 && Index < 2); return Index == 0 ? X : Y; }
	constexpr bool operator==(const FIntPoint& Other) const { return X == Other.X && Y == Other.Y; }
	constexpr bool operator!=(const FIntPoint& Other) const { return !(*this == Other); }
	constexpr FIntPoint operator+(const FIntPoint& Other) const { return FIntPoint(X + Other.X, Y + Other.Y); }
	constexpr FIntPoint operator-(const FIntPoint& Other) const { return FIntPoint(X - Other.X, Y - Other.Y); }
	constexpr FIntPoint operator*(const FIntPoint& Other) const { return FIntPoint(X * Other.X, Y * Other.Y); }
	constexpr FIntPoint operator*(int32 Scale) const { return FIntPoint(X * Scale, Y * Scale); }
	/* Integer division truncates towards zero, so (-7, 7) / 2 gives (-3, 3). Divisor must not be
	   0. */
	constexpr FIntPoint operator/(int32 Divisor) const { return FIntPoint(X / Divisor, Y / Divisor); }
	constexpr FIntPoint operator/(const FIntPoint& Other) const { return FIntPoint(X / Other.X, Y / Other.Y); }
	constexpr FIntPoint operator-() const { return FIntPoint(-X, -Y); }
	FIntPoint& operator+=(const FIntPoint& Other) { X += Other.X; Y += Other.Y; return *this; }
	FIntPoint& operator-=(const FIntPoint& Other) { X -= Other.X; Y -= Other.Y; return *this; }
	FIntPoint& operator*=(int32 Scale) { X *= Scale; Y *= Scale; return *this; }
	FIntPoint& operator/=(int32 Divisor) { X /= Divisor; Y /= Divisor; return *this; }

	int32 GetMax() const { return FMath::Max(X, Y); }
	int32 GetMin() const { return FMath::Min(X, Y); }
	int32 Size() const
	{
		/* Widened before squaring: 50000 * 50000 is 2500000000, which no longer fits in int32. The
		   root is then cut to a whole number, so (1, 1) has size 1. */
		const int64 X64 = X;
		const int64 Y64 = Y;
		return static_cast<int32>(FMath::Sqrt(static_cast<double>(X64 * X64 + Y64 * Y64)));
	}
	int32 SizeSquared() const { return X * X + Y * Y; }
	FIntPoint ComponentMin(const FIntPoint& Other) const { return FIntPoint(FMath::Min(X, Other.X), FMath::Min(Y, Other.Y)); }
	FIntPoint ComponentMax(const FIntPoint& Other) const { return FIntPoint(FMath::Max(X, Other.X), FMath::Max(Y, Other.Y)); }
};

inline const FIntPoint FIntPoint::ZeroValue(0, 0);
/* INDEX_NONE is -1, so a real point at (-1, -1) compares equal to this marker. */
inline const FIntPoint FIntPoint::NoneValue(INDEX_NONE, INDEX_NONE);

inline uint32 GetTypeHash(const FIntPoint& P)
{
	return HashCombine(GetTypeHash(P.X), GetTypeHash(P.Y));
}
