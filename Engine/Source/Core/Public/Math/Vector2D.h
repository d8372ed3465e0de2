/*
 * Supplies the two-component vector as a template and names its double and float forms. After it
 * come the bodies of the FMath range functions that take such a vector as an interval, X being the
 * start and Y the end. They have to follow the template because they read its members. Mapping a
 * value runs in two steps, first to a fraction of the input range and then from that fraction to
 * the output range, with the clamped forms limiting the fraction in between.
 */
#pragma once

// Two-component vectors: FVector2D (double) and FVector2f (float).

#include "Math/UnrealMathUtility.h"
#include "Templates/TypeHash.h"

class FString;

// T is meant to be a floating-point type. With an integer type the reciprocals would truncate, as
// T(1) / 4 is 0, and scalar division would return zero.
template <typename T>
struct TVector2
{
	using FReal = T;

	T X = 0;
	T Y = 0;

	static const TVector2 ZeroVector;
	// Holds (1, 1), so its length is about 1.414 and not 1; the name does not mean a normalised
	// vector.
	static const TVector2 UnitVector;
	static const TVector2 Unit45Deg;

	constexpr TVector2() = default;
	explicit constexpr TVector2(EForceInit) {}
	constexpr TVector2(T InX, T InY) : X(InX), Y(InY) {}
	explicit constexpr TVector2(T InF) : X(InF), Y(InF) {}
	// Converts between precisions. The condition removes this template when U is T, leaving that
	// case to the ordinary copy constructor, and explicit makes a lossy step from double to float
	// visible at the call.
	template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
	explicit constexpr TVector2(const TVector2<U>& V) : X(static_cast<T>(V.X)), Y(static_cast<T>(V.Y)) {}

	static TVector2 Zero() { return ZeroVector; }
	static TVector2 One() { return UnitVector; }

	constexpr TVector2 operator+(const TVector2& V) const { return TVector2(X + V.X, Y + V.Y); }
	constexpr TVector2 operator-(const TVector2& V) const { return TVector2(X - V.X, Y - V.Y); }
	constexpr TVector2 operator*(const TVector2& V) const { return TVector2(X * V.X, Y * V.Y); }
	constexpr TVector2 operator/(const TVector2& V) const { return TVector2(X / V.X, Y / V.Y); }
	constexpr TVector2 operator*(T Scale) const { return TVector2(X * Scale, Y * Scale); }
	// Uses one division for both axes. A Scale of zero gives infinities, or NaN for a component
	// that is zero.
	constexpr TVector2 operator/(T Scale) const { const T RScale = T(1) / Scale; return TVector2(X * RScale, Y * RScale); }
	constexpr TVector2 operator+(T A) const { return TVector2(X + A, Y + A); }
	constexpr TVector2 operator-(T A) const { return TVector2(X - A, Y - A); }
	constexpr TVector2 operator-() const { return TVector2(-X, -Y); }
	// Dot and 2D cross products, as the engine spells them.
	constexpr T operator|(const TVector2& V) const { return X * V.X + Y * V.Y; }
	// In two dimensions the cross product is a single number, the Z a 3D cross product would have.
	// It is positive when the turn from this vector to V runs from X towards Y: (1, 0) ^ (0, 1) =
	// 1, and swapped it is -1.
	constexpr T operator^(const TVector2& V) const { return X * V.Y - Y * V.X; }
	constexpr bool operator==(const TVector2& V) const { return X == V.X && Y == V.Y; }
	constexpr bool operator!=(const TVector2& V) const { return X != V.X || Y != V.Y; }
	// Both axes must satisfy the comparison, so this is not a total order: (1, 5) and (2, 3) are
	// neither less, greater nor equal. Do not sort by it or read !(A < B) as A >= B.
	constexpr bool operator<(const TVector2& Other) const { return X < Other.X && Y < Other.Y; }
	constexpr bool operator>(const TVector2& Other) const { return X > Other.X && Y > Other.Y; }
	// Wider than "less or equal as a whole": (1, 2) <= (1, 3) holds although < and == are both
	// false.
	constexpr bool operator<=(const TVector2& Other) const { return X <= Other.X && Y <= Other.Y; }
	constexpr bool operator>=(const TVector2& Other) const { return X >= Other.X && Y >= Other.Y; }
	TVector2& operator+=(const TVector2& V) { X += V.X; Y += V.Y; return *this; }
	TVector2& operator-=(const TVector2& V) { X -= V.X; Y -= V.Y; return *this; }
	TVector2& operator*=(const TVector2& V) { X *= V.X; Y *= V.Y; return *this; }
	TVector2& operator/=(const TVector2& V) { X /= V.X; Y /= V.Y; return *this; }
	// Scale is a copy, so V *= V.X still multiplies Y by the old X.
	TVector2& operator*=(T Scale) { X *= Scale; Y *= Scale; return *this; }
	TVector2& operator/=(T V) { const T RV = T(1) / V; X *= RV; Y *= RV; return *this; }
	T& operator[](int32 Index) { check(Index >= 0 && Index < 2); return Index == 0 ? X : Y; }
	T operator[](int32 Index) const { check(Index >= 0 && Index < 2); return Index == 0 ? X : Y; }

	static constexpr T DotProduct(const TVector2& A, const TVector2& B) { return A | B; }
	static constexpr T CrossProduct(const TVector2& A, const TVector2& B) { return A ^ B; }
	static constexpr T DistSquared(const TVector2& A, const TVector2& B) { return FMath::Square(B.X - A.X) + FMath::Square(B.Y - A.Y); }
	static T Distance(const TVector2& A, const TVector2& B) { return FMath::Sqrt(DistSquared(A, B)); }
	// Works per axis, so the result may be neither input: (1, 5) and (2, 3) give (2, 5).
	static constexpr TVector2 Max(const TVector2& A, const TVector2& B) { return TVector2(FMath::Max(A.X, B.X), FMath::Max(A.Y, B.Y)); }
	static constexpr TVector2 Min(const TVector2& A, const TVector2& B) { return TVector2(FMath::Min(A.X, B.X), FMath::Min(A.Y, B.Y)); }

	bool Equals(const TVector2& V, T Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		// The inclusive limit applies to each axis separately, not to the distance between the two
		// points.
		return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance;
	}
	void Set(T InX, T InY) { X = InX; Y = InY; }
	T GetMax() const { return FMath::Max(X, Y); }
	T GetAbsMax() const { return FMath::Max(FMath::Abs(X), FMath::Abs(Y)); }
	T GetMin() const { return FMath::Min(X, Y); }
	T GetAbsMin() const { return FMath::Min(FMath::Abs(X), FMath::Abs(Y)); }
	T Size() const { return FMath::Sqrt(X * X + Y * Y); }
	T Length() const { return Size(); }
	constexpr T SizeSquared() const { return X * X + Y * Y; }
	constexpr T SquaredLength() const { return SizeSquared(); }
	constexpr T Dot(const TVector2& V) const { return X * V.X + Y * V.Y; }
	constexpr T Cross(const TVector2& V) const { return X * V.Y - Y * V.X; }

	TVector2 GetRotated(T AngleDeg) const
	{
		T S, C;
		// A positive angle turns X towards Y: at 90 degrees S is 1 and C is 0 up to rounding, so
		// (1, 0) becomes (0, 1).
		FMath::SinCos(&S, &C, FMath::DegreesToRadians(AngleDeg));
		return TVector2(C * X - S * Y, S * X + C * Y);
	}
	TVector2 GetSafeNormal(T Tolerance = UE_SMALL_NUMBER) const
	{
		const T SquareSum = X * X + Y * Y;
		// Tolerance is measured against the squared size. A sum at or below it, or NaN, fails the
		// test and gives the zero vector; unlike FVector, there is no fallback argument.
		if (SquareSum > Tolerance)
		{
			const T Scale = FMath::InvSqrt(SquareSum);
			return TVector2(X * Scale, Y * Scale);
		}
		return TVector2(T(0), T(0));
	}
	// Unlike FVector::Normalize, this returns nothing and sets a too-short vector to zero instead
	// of leaving it unchanged. Callers that need to know must test the result with IsZero.
	void Normalize(T Tolerance = UE_SMALL_NUMBER)
	{
		const T SquareSum = X * X + Y * Y;
		if (SquareSum > Tolerance)
		{
			const T Scale = FMath::InvSqrt(SquareSum);
			X *= Scale;
			Y *= Scale;
			return;
		}
		X = T(0);
		Y = T(0);
	}
	void ToDirectionAndLength(TVector2& OutDir, T& OutLength) const
	{
		OutLength = Size();
		// Compares the length and not its square, so the cut-off differs from that of
		// GetSafeNormal for the same constant. OutLength is kept even when OutDir becomes zero.
		if (OutLength > UE_SMALL_NUMBER)
		{
			const T OneOverLength = T(1) / OutLength;
			OutDir = TVector2(X * OneOverLength, Y * OneOverLength);
		}
		else
		{
			OutDir = ZeroVector;
		}
	}
	bool IsNearlyZero(T Tolerance = UE_KINDA_SMALL_NUMBER) const { return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance; }
	bool IsZero() const { return X == T(0) && Y == T(0); }
	// Infinity counts too, because the test is for finite values.
	bool ContainsNaN() const { return !FMath::IsFinite(X) || !FMath::IsFinite(Y); }
	// std::round takes halves away from zero, so (2.5, -2.5) becomes (3, -3).
	TVector2 RoundToVector() const { return TVector2(std::round(X), std::round(Y)); }
	TVector2 ClampAxes(T MinAxisVal, T MaxAxisVal) const
	{
		// Both axes share one range, and clamping them separately can change the direction.
		return TVector2(FMath::Clamp(X, MinAxisVal, MaxAxisVal), FMath::Clamp(Y, MinAxisVal, MaxAxisVal));
	}
	// A zero component gives 1, so neither axis of the result is 0.
	TVector2 GetSignVector() const { return TVector2(FMath::FloatSelect(X, T(1), T(-1)), FMath::FloatSelect(Y, T(1), T(-1))); }
	TVector2 GetAbs() const { return TVector2(FMath::Abs(X), FMath::Abs(Y)); }
	TVector2 ComponentMin(const TVector2& Other) const { return Min(*this, Other); }
	TVector2 ComponentMax(const TVector2& Other) const { return Max(*this, Other); }

	// "X=%3.3f Y=%3.3f"
	FString ToString() const;
};

// The definitions stand outside the template, where the type is complete, and each T gets its own
// set of constants.
template <typename T> inline const TVector2<T> TVector2<T>::ZeroVector(T(0), T(0));
template <typename T> inline const TVector2<T> TVector2<T>::UnitVector(T(1), T(1));
// Equal components whose squares add up to 1, so this one does have unit length.
template <typename T> inline const TVector2<T> TVector2<T>::Unit45Deg(T(0.70710678118654752440), T(0.70710678118654752440));

// U is deduced apart from T, so 2 * V compiles for a float vector although 2 is an int. The factor
// is cast to T first, which narrows a double used with FVector2f. The condition keeps
// non-arithmetic types out of this overload.
template <typename T, typename U, typename = std::enable_if_t<std::is_arithmetic_v<U>>>
constexpr TVector2<T> operator*(U Scale, const TVector2<T>& V)
{
	return V * static_cast<T>(Scale);
}

template <typename T>
inline uint32 GetTypeHash(const TVector2<T>& V)
{
	// Combines the two components that operator== compares.
	return HashCombine(GetTypeHash(V.X), GetTypeHash(V.Y));
}

using FVector2D = TVector2<double>;
using FVector2f = TVector2<float>;
using FVector2d = TVector2<double>;

inline double FMath::GetRangePct(const FVector2D& Range, double Value) { return GetRangePct(Range.X, Range.Y, Value); }
inline float FMath::GetRangePct(const FVector2f& Range, float Value) { return GetRangePct(Range.X, Range.Y, Value); }
// Pct is a fraction and not a percentage: the range (10, 20) at 0.25 gives 12.5. Values outside 0
// to 1 extrapolate past the ends.
inline double FMath::GetRangeValue(const FVector2D& Range, double Pct) { return Lerp(Range.X, Range.Y, Pct); }
inline float FMath::GetRangeValue(const FVector2f& Range, float Pct) { return Lerp(Range.X, Range.Y, Pct); }
inline double FMath::GetMappedRangeValueClamped(const FVector2D& InputRange, const FVector2D& OutputRange, double Value)
{
	// Limiting the fraction instead of the output works for an output range that runs downwards
	// too. With input (0, 10), output (100, 200) and Value 15, the fraction 1.5 becomes 1 and the
	// result is 200.
	const double ClampedPct = Clamp<double>(GetRangePct(InputRange, Value), 0.0, 1.0);
	return GetRangeValue(OutputRange, ClampedPct);
}
inline float FMath::GetMappedRangeValueClamped(const FVector2f& InputRange, const FVector2f& OutputRange, float Value)
{
	const float ClampedPct = Clamp<float>(GetRangePct(InputRange, Value), 0.f, 1.f);
	return GetRangeValue(OutputRange, ClampedPct);
}
inline double FMath::GetMappedRangeValueUnclamped(const FVector2D& InputRange, const FVector2D& OutputRange, double Value)
{
	// Without the limit the line continues past both ends: the input range (0, 10), output range
	// (100, 200) and Value 15 give 250.
	return GetRangeValue(OutputRange, GetRangePct(InputRange, Value));
}
inline float FMath::GetMappedRangeValueUnclamped(const FVector2f& InputRange, const FVector2f& OutputRange, float Value)
{
	return GetRangeValue(OutputRange, GetRangePct(InputRange, Value));
}
