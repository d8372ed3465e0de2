/*
 * Supplies numeric constants and scalar functions, mostly as float and double pairs so that the
 * argument type picks the precision. Templates for mixed argument types convert to a common type
 * and hand over to the single-type version. The rounding functions that return integers finish in
 * KestoMath::ConvertToInt, which gives out-of-range input a fixed result. The random functions are
 * the ones that share state: they draw from FCRand, so an added or removed draw shifts every later
 * value in the process.
 */
#pragma once

// Scalar maths as the engine defines it. The comparisons in Min, Max and Clamp
// are written the engine's way on purpose: they decide what a NaN argument
// yields, and callers depend on that.

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "CoreTypes.h"
#include "Math/CRand.h"

#undef PI
// Constants without DOUBLE in the name are floats. In a double expression they bring only float
// precision (this one is off by about 9e-8), so double code should take the DOUBLE variants.
#define UE_PI (3.1415926535897932f)
#define UE_SMALL_NUMBER (1.e-8f)
#define UE_KINDA_SMALL_NUMBER (1.e-4f)
#define UE_BIG_NUMBER (3.4e+38f)
#define UE_EULERS_NUMBER (2.71828182845904523536f)
#define UE_GOLDEN_RATIO (1.6180339887498948482045868343656381f)
// This is 2^23. From here on neighbouring floats are at least 1 apart, so a float this large has
// no fractional part. The double counterpart below is 2^52.
#define UE_FLOAT_NON_FRACTIONAL (8388608.f)
#define UE_DOUBLE_PI (3.141592653589793238462643383279502884197169399)
#define UE_DOUBLE_SMALL_NUMBER (1.e-8)
#define UE_DOUBLE_KINDA_SMALL_NUMBER (1.e-4)
#define UE_DOUBLE_BIG_NUMBER (3.4e+38)
#define UE_DOUBLE_NON_FRACTIONAL (4503599627370496.0)
#define UE_MAX_FLT (3.402823466e+38F)
#define UE_INV_PI (0.31830988618f)
#define UE_HALF_PI (1.57079632679f)
#define UE_TWO_PI (6.28318530717f)
#define UE_PI_SQUARED (9.86960440108f)
#define UE_DOUBLE_INV_PI (0.31830988618379067154)
#define UE_DOUBLE_HALF_PI (1.57079632679489661923)
#define UE_DOUBLE_TWO_PI (6.28318530717958647692)
#define UE_DELTA (0.00001f)
#define UE_DOUBLE_DELTA (0.00001)
#define UE_FLOAT_NORMAL_THRESH (0.0001f)
#define UE_THRESH_VECTOR_NORMALIZED (0.01f)
#define UE_THRESH_QUAT_NORMALIZED (0.01f)
#define UE_THRESH_POINT_ON_PLANE (0.10f)
#define UE_THRESH_NORMALS_ARE_PARALLEL (0.999845f)
#define UE_THRESH_NORMALS_ARE_ORTHOGONAL (0.017455f)

// The older spellings, still used throughout product code.
#define PI UE_PI
// Macros ignore scope, so a file that includes this header cannot use plain words such as DELTA or
// PI as identifiers of its own.
#define SMALL_NUMBER UE_SMALL_NUMBER
#define KINDA_SMALL_NUMBER UE_KINDA_SMALL_NUMBER
#define BIG_NUMBER UE_BIG_NUMBER
#define EULERS_NUMBER UE_EULERS_NUMBER
#define DOUBLE_PI UE_DOUBLE_PI
#define DOUBLE_SMALL_NUMBER UE_DOUBLE_SMALL_NUMBER
#define DOUBLE_KINDA_SMALL_NUMBER UE_DOUBLE_KINDA_SMALL_NUMBER
#define INV_PI UE_INV_PI
#define HALF_PI UE_HALF_PI
#define TWO_PI UE_TWO_PI
#define DELTA UE_DELTA
#define THRESH_VECTOR_NORMALIZED UE_THRESH_VECTOR_NORMALIZED
#define THRESH_QUAT_NORMALIZED UE_THRESH_QUAT_NORMALIZED

// Declarations are enough because FMath names these types only in signatures here; code that calls
// those functions needs the full definitions.
struct FVector;
struct FRotator;
template <typename T> struct TVector2;
using FVector2D = TVector2<double>;
using FVector2f = TVector2<float>;

namespace KestoMath
{
	// Float to integer the way the x86 conversion instruction does it: a NaN or a
	// value outside the target range gives the lowest value of the type. C++ leaves
	// this undefined; the shipped program ran on that instruction.
	template <typename IntType, typename FloatType>
	constexpr IntType ConvertToInt(FloatType F)
	{
		// A power of two, so nothing is lost in a float. The upper bound is derived from it
		// because the int32 maximum 2147483647 would itself round up to 2147483648 as a float.
		// IntType must be signed: an unsigned one would make both bounds 0 and refuse every value.
		constexpr FloatType Lowest = static_cast<FloatType>(std::numeric_limits<IntType>::min());
		// 2^(bits-1) is exact in both float and double.
		constexpr FloatType UpperBound = -Lowest;
		// The test is negated so that a NaN, for which both comparisons are false, lands in this
		// branch. For int32, 3e9 gives -2147483648, while the double 2147483647.5 passes and
		// truncates to 2147483647.
		if (!(F >= Lowest && F < UpperBound))
		{
			return std::numeric_limits<IntType>::min();
		}
		return static_cast<IntType>(F);
	}

	// Exists only for two different arithmetic types. Overloads that return it therefore drop out
	// when both arguments have the same type, which keeps them from competing with the single-type
	// versions.
	template <typename A, typename B>
	using TMixed = std::enable_if_t<std::is_arithmetic_v<A> && std::is_arithmetic_v<B> && !std::is_same_v<A, B>,
		std::common_type_t<A, B>>;
}

struct FMath
{
	// ---- Comparisons --------------------------------------------------------------

	template <typename T>
	static constexpr T Max(const T A, const T B) { return (A >= B) ? A : B; }
	// A NaN on either side makes the comparison false and selects B: Min(NaN, 3) is 3, but Min(3,
	// NaN) is NaN. Max behaves the same way, so swapping the arguments can change the result.
	template <typename T>
	static constexpr T Min(const T A, const T B) { return (A <= B) ? A : B; }
	template <typename A, typename B>
	static constexpr KestoMath::TMixed<A, B> Max(const A X, const B Y)
	{
		using R = KestoMath::TMixed<A, B>;
		// The common type of int32 and float is float, so a large integer may be rounded before it
		// is compared: 16777217 takes part as 16777216.
		return Max<R>(static_cast<R>(X), static_cast<R>(Y));
	}
	template <typename A, typename B>
	static constexpr KestoMath::TMixed<A, B> Min(const A X, const B Y)
	{
		using R = KestoMath::TMixed<A, B>;
		return Min<R>(static_cast<R>(X), static_cast<R>(Y));
	}
	// The nesting order decides what a NaN does: in A or B it is dropped by the next comparison,
	// in C it becomes the result. Min3 follows the same pattern.
	template <typename T>
	static constexpr T Max3(const T A, const T B, const T C) { return Max(Max(A, B), C); }
	template <typename T>
	static constexpr T Min3(const T A, const T B, const T C) { return Min(Min(A, B), C); }

	template <typename T>
	static constexpr T Clamp(const T X, const T MinValue, const T MaxValue)
	{
		// A NaN fails both comparisons and yields MaxValue, so Clamp(NaN, 0, 1) is 1. If the
		// limits are swapped, X below MinValue gives MinValue and anything else gives MaxValue.
		return (X < MinValue) ? MinValue : (X < MaxValue) ? X : MaxValue;
	}
	template <typename T, typename U, typename V>
	static constexpr std::enable_if_t<!(std::is_same_v<T, U> && std::is_same_v<T, V>), std::common_type_t<T, U, V>>
	Clamp(const T X, const U MinValue, const V MaxValue)
	{
		using R = std::common_type_t<T, U, V>;
		return Clamp<R>(static_cast<R>(X), static_cast<R>(MinValue), static_cast<R>(MaxValue));
	}

	template <typename T>
	static constexpr T Abs(const T A)
	{
		if constexpr (std::is_floating_point_v<T>)
		{
			// Clears the sign bit, so -0.0 becomes 0.0; the comparison in the other branch would
			// leave it as it is.
			return std::fabs(A);
		}
		else
		{
			return (A < T(0)) ? -A : A;
		}
	}
	// NaN and -0.0 both fail the two comparisons and give 0.
	template <typename T>
	static constexpr T Sign(const T A) { return (A > T(0)) ? T(1) : ((A < T(0)) ? T(-1) : T(0)); }
	template <typename T>
	static constexpr T Square(const T A) { return A * A; }
	template <typename T>
	static constexpr T Cube(const T A) { return A * A * A; }

	static bool IsNaN(float A) { return std::isnan(A); }
	static bool IsNaN(double A) { return std::isnan(A); }
	static bool IsFinite(float A) { return std::isfinite(A); }
	static bool IsFinite(double A) { return std::isfinite(A); }
	// Reads the sign bit, which also catches -0.0; a plain A < 0 would miss it.
	static bool IsNegativeOrNegativeZero(float A) { return std::signbit(A); }
	static bool IsNegativeOrNegativeZero(double A) { return std::signbit(A); }

	static constexpr float FloatSelect(float Comparand, float ValueGEZero, float ValueLTZero)
	{
		// -0.0 counts as at least zero, and a NaN picks ValueLTZero.
		return Comparand >= 0.f ? ValueGEZero : ValueLTZero;
	}
	static constexpr double FloatSelect(double Comparand, double ValueGEZero, double ValueLTZero)
	{
		return Comparand >= 0.0 ? ValueGEZero : ValueLTZero;
	}

	// The default tolerance is smaller than the gap between floats near 1, so at that size only
	// equal values pass; give a larger one for computed results. Two equal infinities answer
	// false, because their difference is NaN.
	static bool IsNearlyEqual(float A, float B, float ErrorTolerance = UE_SMALL_NUMBER) { return Abs(A - B) <= ErrorTolerance; }
	static bool IsNearlyEqual(double A, double B, double ErrorTolerance = UE_DOUBLE_SMALL_NUMBER) { return Abs(A - B) <= ErrorTolerance; }
	template <typename A, typename B, typename C = KestoMath::TMixed<A, B>>
	static bool IsNearlyEqual(A X, B Y, C ErrorTolerance = C(UE_DOUBLE_SMALL_NUMBER))
	{
		// With two different integer types the default tolerance converts to 0, which makes this
		// an exact comparison.
		return Abs(static_cast<C>(X) - static_cast<C>(Y)) <= ErrorTolerance;
	}
	static bool IsNearlyZero(float Value, float ErrorTolerance = UE_SMALL_NUMBER) { return Abs(Value) <= ErrorTolerance; }
	static bool IsNearlyZero(double Value, double ErrorTolerance = UE_DOUBLE_SMALL_NUMBER) { return Abs(Value) <= ErrorTolerance; }

	// Subtracting 1 flips the lowest set bit and the zeros below it, so 8 & 7 is 0 but 12 & 11 is
	// 8. Zero also answers true; callers that must exclude it have to test for it.
	template <typename T>
	static constexpr bool IsPowerOfTwo(T Value) { return (Value & (Value - 1)) == T(0); }
	// For 7 and 4 this is 10 / 4 = 2. The sum is formed first, so it has to fit the type, and
	// Divisor must be positive.
	template <typename T>
	static constexpr T DivideAndRoundUp(T Dividend, T Divisor) { return (Dividend + Divisor - 1) / Divisor; }
	template <typename T>
	static constexpr T DivideAndRoundDown(T Dividend, T Divisor) { return Dividend / Divisor; }

	// ---- Rounding (float arguments give int32, double arguments int64) -------------

	static constexpr int32 TruncToInt32(float F) { return KestoMath::ConvertToInt<int32>(F); }
	static constexpr int32 TruncToInt32(double F) { return KestoMath::ConvertToInt<int32>(F); }
	static constexpr int64 TruncToInt64(double F) { return KestoMath::ConvertToInt<int64>(F); }
	static constexpr int32 TruncToInt(float F) { return TruncToInt32(F); }
	// The return type follows the argument: 3e9 as a double comes back intact here, while
	// TruncToInt32 turns it into -2147483648.
	static constexpr int64 TruncToInt(double F) { return TruncToInt64(F); }
	static float TruncToFloat(float F) { return std::trunc(F); }
	static double TruncToDouble(double F) { return std::trunc(F); }
	// For a double argument the result stays a double; the name says that it is not an integer,
	// not that it is narrowed. FloorToFloat, CeilToFloat and RoundToFloat work alike.
	static double TruncToFloat(double F) { return std::trunc(F); }

	static float FloorToFloat(float F) { return std::floor(F); }
	static double FloorToDouble(double F) { return std::floor(F); }
	static double FloorToFloat(double F) { return std::floor(F); }
	// The floor has to come before the conversion, which only cuts off the fraction: -1.5 gives -2
	// this way and would give -1 without it.
	static int32 FloorToInt32(float F) { return KestoMath::ConvertToInt<int32>(std::floor(F)); }
	static int32 FloorToInt32(double F) { return KestoMath::ConvertToInt<int32>(std::floor(F)); }
	static int64 FloorToInt64(double F) { return KestoMath::ConvertToInt<int64>(std::floor(F)); }
	static int32 FloorToInt(float F) { return FloorToInt32(F); }
	static int64 FloorToInt(double F) { return FloorToInt64(F); }

	static float CeilToFloat(float F) { return std::ceil(F); }
	static double CeilToDouble(double F) { return std::ceil(F); }
	static double CeilToFloat(double F) { return std::ceil(F); }
	static int32 CeilToInt32(float F) { return KestoMath::ConvertToInt<int32>(std::ceil(F)); }
	static int32 CeilToInt32(double F) { return KestoMath::ConvertToInt<int32>(std::ceil(F)); }
	static int64 CeilToInt64(double F) { return KestoMath::ConvertToInt<int64>(std::ceil(F)); }
	static int32 CeilToInt(float F) { return CeilToInt32(F); }
	static int64 CeilToInt(double F) { return CeilToInt64(F); }

	// Halves round up: floor(x + 0.5), so -2.5 gives -2.
	static float RoundToFloat(float F) { return FloorToFloat(F + 0.5f); }
	static double RoundToDouble(double F) { return FloorToDouble(F + 0.5); }
	static double RoundToFloat(double F) { return FloorToDouble(F + 0.5); }
	static int32 RoundToInt32(float F) { return FloorToInt32(F + 0.5f); }
	static int32 RoundToInt32(double F) { return FloorToInt32(F + 0.5); }
	static int64 RoundToInt64(double F) { return FloorToInt64(F + 0.5); }
	static int32 RoundToInt(float F) { return RoundToInt32(F); }
	static int64 RoundToInt(double F) { return RoundToInt64(F); }

	// Halves move away from zero, so -2.5 gives -3 where RoundToFloat gives -2.
	static float RoundHalfFromZero(float F) { return std::round(F); }
	static double RoundHalfFromZero(double F) { return std::round(F); }
	// Any fraction moves outward, not just a half: 1.2 gives 2 and -1.2 gives -2. RoundToZero does
	// the reverse.
	static float RoundFromZero(float F) { return (F < 0.f) ? std::floor(F) : std::ceil(F); }
	static double RoundFromZero(double F) { return (F < 0.0) ? std::floor(F) : std::ceil(F); }
	static float RoundToZero(float F) { return (F < 0.f) ? std::ceil(F) : std::floor(F); }
	static double RoundToZero(double F) { return (F < 0.0) ? std::ceil(F) : std::floor(F); }
	static float RoundToNegativeInfinity(float F) { return std::floor(F); }
	static double RoundToNegativeInfinity(double F) { return std::floor(F); }
	static float RoundToPositiveInfinity(float F) { return std::ceil(F); }
	static double RoundToPositiveInfinity(double F) { return std::ceil(F); }

	// Measured from the floor, so -1.25 gives 0.75. Fractional measures from the truncated value
	// and gives -0.25.
	static float Frac(float F) { return F - FloorToFloat(F); }
	static double Frac(double F) { return F - FloorToDouble(F); }
	static float Fractional(float F) { return F - TruncToFloat(F); }
	static double Fractional(double F) { return F - TruncToDouble(F); }

	// Remainder with the sign of X; a divisor of (nearly) zero gives 0 instead of NaN.
	static float Fmod(float X, float Y)
	{
		if (Abs(Y) <= UE_SMALL_NUMBER)
		{
			return 0.f;
		}
		return std::fmod(X, Y);
	}
	static double Fmod(double X, double Y)
	{
		if (Abs(Y) <= UE_DOUBLE_SMALL_NUMBER)
		{
			return 0.0;
		}
		return std::fmod(X, Y);
	}
	template <typename A, typename B>
	static KestoMath::TMixed<A, B> Fmod(A X, B Y)
	{
		using R = std::conditional_t<std::is_floating_point_v<KestoMath::TMixed<A, B>>, KestoMath::TMixed<A, B>, double>;
		// When the common type is an integer, R is double, since an integer argument would fit the
		// float and double overloads equally well. The result is then cut back: an int32 7 and an
		// int64 4 give 3. The mixed Pow uses the same scheme.
		return static_cast<KestoMath::TMixed<A, B>>(Fmod(static_cast<R>(X), static_cast<R>(Y)));
	}

	template <typename T>
	static T Wrap(const T X, const T Min, const T Max)
	{
		const T Size = Max - Min;
		// With an empty range the loops below would add or subtract 0 forever.
		if (Size == T(0))
		{
			return Max;
		}
		T EndVal = X;
		// Both ends belong to the range: for 0 to 360, 360 stays 360, 370 becomes 10 and -10
		// becomes 350. Each pass moves by one range size, so Max must exceed Min and X should be
		// finite and not many ranges away.
		while (EndVal < Min)
		{
			EndVal += Size;
		}
		while (EndVal > Max)
		{
			EndVal -= Size;
		}
		return EndVal;
	}

	template <typename T>
	static T GridSnap(T Location, T Grid)
	{
		// Adding half a cell before the floor picks the nearest multiple, with halves going up.
		// For Grid 5, 7 gives floor(1.9) * 5 = 5 and 7.5 gives 10.
		return (Grid == T(0)) ? Location : (FloorToFloat((Location + T(0.5) * Grid) / Grid) * Grid);
	}

	// ---- Elementary functions (float overloads use the float library calls) -------

	static float Sqrt(float V) { return std::sqrt(V); }
	static double Sqrt(double V) { return std::sqrt(V); }
	// Zero gives infinity and a negative value NaN; callers that can meet either must check first.
	static float InvSqrt(float V) { return 1.0f / std::sqrt(V); }
	static double InvSqrt(double V) { return 1.0 / std::sqrt(V); }
	static float Pow(float A, float B) { return std::pow(A, B); }
	static double Pow(double A, double B) { return std::pow(A, B); }
	template <typename A, typename B>
	static KestoMath::TMixed<A, B> Pow(A X, B Y)
	{
		using R = std::conditional_t<std::is_floating_point_v<KestoMath::TMixed<A, B>>, KestoMath::TMixed<A, B>, double>;
		return static_cast<KestoMath::TMixed<A, B>>(Pow(static_cast<R>(X), static_cast<R>(Y)));
	}
	static float Exp(float V) { return std::exp(V); }
	static double Exp(double V) { return std::exp(V); }
	static float Exp2(float V) { return std::exp2(V); }
	static double Exp2(double V) { return std::exp2(V); }
	static float Loge(float V) { return std::log(V); }
	static double Loge(double V) { return std::log(V); }
	static float LogX(float Base, float V) { return Loge(V) / Loge(Base); }
	static double LogX(double Base, double V) { return Loge(V) / Loge(Base); }
	// The factor is 1 / ln 2. Because of rounding, a power of two may come out slightly off its
	// whole number, so do not truncate the result to get a bit index.
	static float Log2(float V) { return Loge(V) * 1.4426950f; }
	static double Log2(double V) { return Loge(V) * (1.0 / 0.69314718055994530941723212145818); }

	static float Sin(float V) { return std::sin(V); }
	static double Sin(double V) { return std::sin(V); }
	static float Cos(float V) { return std::cos(V); }
	static double Cos(double V) { return std::cos(V); }
	static float Tan(float V) { return std::tan(V); }
	static double Tan(double V) { return std::tan(V); }
	// Asin and Acos clamp their argument to [-1, 1] instead of answering NaN.
	static float Asin(float V) { return std::asin((V < -1.f) ? -1.f : ((V < 1.f) ? V : 1.f)); }
	// Covers cosines and sines that rounding has pushed just past 1. A NaN fails both comparisons
	// and is treated as 1, so Asin answers pi/2 and Acos 0.
	static double Asin(double V) { return std::asin((V < -1.0) ? -1.0 : ((V < 1.0) ? V : 1.0)); }
	static float Acos(float V) { return std::acos((V < -1.f) ? -1.f : ((V < 1.f) ? V : 1.f)); }
	static double Acos(double V) { return std::acos((V < -1.0) ? -1.0 : ((V < 1.0) ? V : 1.0)); }
	static float Atan(float V) { return std::atan(V); }
	static double Atan(double V) { return std::atan(V); }
	static float Atan2(float Y, float X) { return std::atan2(Y, X); }
	static double Atan2(double Y, double X) { return std::atan2(Y, X); }
	template <typename A, typename B>
	static KestoMath::TMixed<A, B> Atan2(A Y, B X)
	{
		using R = std::conditional_t<std::is_floating_point_v<KestoMath::TMixed<A, B>>, KestoMath::TMixed<A, B>, double>;
		return static_cast<KestoMath::TMixed<A, B>>(Atan2(static_cast<R>(Y), static_cast<R>(X)));
	}

	// The float version is the engine's own minimax polynomial; the double version
	// calls the library functions.
	static void SinCos(float* ScalarSin, float* ScalarCos, float Value);
	// Both pointers are written without a test, so neither may be null.
	static void SinCos(double* ScalarSin, double* ScalarCos, double Value)
	{
		*ScalarSin = std::sin(Value);
		*ScalarCos = std::cos(Value);
	}
	// Polynomial arcsine (the engine's, good to about 1e-7 rad); the rotator
	// conversion of a quaternion uses it.
	static float FastAsin(float Value);
	static double FastAsin(double Value);

	static constexpr float DegreesToRadians(float DegVal) { return DegVal * (UE_PI / 180.f); }
	static constexpr double DegreesToRadians(double DegVal) { return DegVal * (UE_DOUBLE_PI / 180.0); }
	static constexpr float RadiansToDegrees(float RadVal) { return RadVal * (180.f / UE_PI); }
	static constexpr double RadiansToDegrees(double RadVal) { return RadVal * (180.0 / UE_DOUBLE_PI); }
	// A whole-number argument would otherwise match the float and double versions equally well and
	// fail to compile. It is computed as a double.
	template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
	static constexpr double DegreesToRadians(T DegVal) { return DegreesToRadians(static_cast<double>(DegVal)); }
	template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
	static constexpr double RadiansToDegrees(T RadVal) { return RadiansToDegrees(static_cast<double>(RadVal)); }

	// Brings an angle into [-180, 180]. Non-finite angles come back unchanged
	// (the engine's loop never ends on an infinite one).
	static float UnwindDegrees(float A);
	static double UnwindDegrees(double A);
	static float UnwindRadians(float A);
	static double UnwindRadians(double A);
	static float ClampAngle(float AngleDeg, float MinAngleDeg, float MaxAngleDeg);
	static double ClampAngle(double AngleDeg, double MinAngleDeg, double MaxAngleDeg);
	template <typename T>
	static T FindDeltaAngleDegrees(T A1, T A2)
	{
		// Gives the short way round: from 350 to 10 the difference -340 becomes 20. A single turn
		// is corrected at most, so both angles should lie within the same 360-degree span; 0 to
		// 720 would give 360.
		T Delta = A2 - A1;
		if (Delta > T(180))
		{
			Delta = Delta - T(360);
		}
		else if (Delta < T(-180))
		{
			Delta = Delta + T(360);
		}
		return Delta;
	}

	// ---- Interpolation ------------------------------------------------------------

	template <typename T, typename U>
	static constexpr T Lerp(const T& A, const T& B, const U& Alpha) { return static_cast<T>(A + Alpha * (B - A)); }
	// Reaches B exactly at Alpha 1, which Lerp may miss: for floats 1e8 and 1, B - A rounds to
	// -1e8 and Lerp ends at 0, while this form gives 1. Neither clamps Alpha.
	template <typename T, typename U>
	static constexpr T LerpStable(const T& A, const T& B, const U& Alpha) { return static_cast<T>((A * (U(1) - Alpha)) + (B * Alpha)); }
	template <typename T, typename U>
	static T BiLerp(const T& P00, const T& P10, const T& P01, const T& P11, const U& FracX, const U& FracY)
	{
		// Blends along X on both edges first and then along Y, so P10 is the corner at X = 1, Y =
		// 0.
		return Lerp(Lerp(P00, P10, FracX), Lerp(P01, P11, FracX), FracY);
	}

	template <typename T, typename U>
	static T CubicInterp(const T& P0, const T& T0, const T& P1, const T& T1, const U& A)
	{
		const U A2 = A * A;
		const U A3 = A2 * A;
		// Cubic Hermite curve: the four weights are 1, 0, 0, 0 at A = 0 and 0, 0, 0, 1 at A = 1,
		// so it passes through P0 and P1 with slopes T0 and T1. Halfway they are 0.5, 0.125,
		// -0.125 and 0.5. The tangents are per unit of A, not per second.
		return static_cast<T>((((2 * A3) - (3 * A2) + 1) * P0) + ((A3 - (2 * A2) + A) * T0) + ((A3 - A2) * T1) + (((-2 * A3) + (3 * A2)) * P1));
	}
	template <typename T, typename U>
	static T CubicInterpDerivative(const T& P0, const T& T0, const T& P1, const T& T1, const U& A)
	{
		// The weights of CubicInterp differentiated and gathered by powers of A; a change there
		// must be repeated here. The result is T0 at A = 0 and T1 at A = 1.
		const T a = 6.f * P0 + 3.f * T0 + 3.f * T1 - 6.f * P1;
		const T b = -6.f * P0 - 4.f * T0 - 2.f * T1 + 6.f * P1;
		const T c = T0;
		const U A2 = A * A;
		return (a * A2) + (b * A) + c;
	}
	template <typename T, typename U>
	static T CubicInterpSecondDerivative(const T& P0, const T& T0, const T& P1, const T& T1, const U& A)
	{
		// Twice the quadratic coefficient of the first derivative; b is the same as there.
		const T a = 12.f * P0 + 6.f * T0 + 6.f * T1 - 12.f * P1;
		const T b = -6.f * P0 - 4.f * T0 - 2.f * T1 + 6.f * P1;
		return (a * A) + b;
	}

	template <typename T>
	static T InterpEaseIn(const T& A, const T& B, float Alpha, float Exp)
	{
		// Exponents above 1 start slowly: Alpha 0.5 with Exp 2 becomes 0.25. Alpha is not clamped,
		// and a negative one with a fractional exponent gives NaN.
		const float ModifiedAlpha = Pow(Alpha, Exp);
		return Lerp<T>(A, B, ModifiedAlpha);
	}
	template <typename T>
	static T InterpEaseOut(const T& A, const T& B, float Alpha, float Exp)
	{
		// The ease-in curve turned around, so it ends slowly: Alpha 0.5 with Exp 2 becomes 0.75.
		const float ModifiedAlpha = 1.f - Pow(1.f - Alpha, Exp);
		return Lerp<T>(A, B, ModifiedAlpha);
	}
	template <typename T>
	static T InterpEaseInOut(const T& A, const T& B, float Alpha, float Exp)
	{
		// Each half of Alpha is stretched to 0..1, eased and squeezed into half of the output.
		// With Exp 2, 0.25 gives 0.125 and 0.75 gives 0.875, and the halves meet at 0.5.
		return Lerp<T>(A, B, (Alpha < 0.5f) ? InterpEaseIn(0.f, 1.f, Alpha * 2.f, Exp) * 0.5f
											 : InterpEaseOut(0.f, 1.f, Alpha * 2.f - 1.f, Exp) * 0.5f + 0.5f);
	}
	template <typename T>
	static T SmoothStep(T A, T B, T X)
	{
		// The two early returns also guard the division: it is reached for a non-NaN X only when A
		// <= X < B. With A equal to B the function becomes a hard step. Midway between A and B the
		// result is 0.5.
		if (X < A)
		{
			return T(0);
		}
		else if (X >= B)
		{
			return T(1);
		}
		const T InterpFraction = (X - A) / (B - A);
		return InterpFraction * InterpFraction * (T(3) - T(2) * InterpFraction);
	}

	// Moves towards the target by a share of the distance per second; a speed of
	// zero or less jumps to the target.
	static float FInterpTo(float Current, float Target, float DeltaTime, float InterpSpeed)
	{
		if (InterpSpeed <= 0.f)
		{
			return Target;
		}
		const float Dist = Target - Current;
		// Snaps once the distance is under about 0.0001. Moving by a share of what is left would
		// otherwise keep creeping and might never arrive.
		if (Square(Dist) < UE_SMALL_NUMBER)
		{
			return Target;
		}
		// From 0 to 100 with DeltaTime 0.1 and speed 2 the share is 0.2, giving 20 and then 36.
		// The clamp to 1 stops a long frame from overshooting.
		const float DeltaMove = Dist * Clamp<float>(DeltaTime * InterpSpeed, 0.f, 1.f);
		return Current + DeltaMove;
	}
	static double FInterpTo(double Current, double Target, double DeltaTime, double InterpSpeed)
	{
		if (InterpSpeed <= 0.0)
		{
			return Target;
		}
		const double Dist = Target - Current;
		if (Square(Dist) < UE_SMALL_NUMBER)
		{
			return Target;
		}
		const double DeltaMove = Dist * Clamp<double>(DeltaTime * InterpSpeed, 0.0, 1.0);
		return Current + DeltaMove;
	}
	// Moves towards the target at a constant rate.
	static float FInterpConstantTo(float Current, float Target, float DeltaTime, float InterpSpeed)
	{
		const float Dist = Target - Current;
		if (Square(Dist) < UE_SMALL_NUMBER)
		{
			return Target;
		}
		const float Step = InterpSpeed * DeltaTime;
		// The clamp limits the move to one step and the last move to the distance left: 0 to 10 at
		// speed 30 and DeltaTime 0.1 goes 3, 6, 9, 10. Unlike FInterpTo, a speed of 0 stays put.
		return Current + Clamp<float>(Dist, -Step, Step);
	}
	static double FInterpConstantTo(double Current, double Target, double DeltaTime, double InterpSpeed)
	{
		const double Dist = Target - Current;
		if (Square(Dist) < UE_SMALL_NUMBER)
		{
			return Target;
		}
		const double Step = InterpSpeed * DeltaTime;
		return Current + Clamp<double>(Dist, -Step, Step);
	}
	static FVector VInterpTo(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed);
	static FVector VInterpConstantTo(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed);
	static FVector2D Vector2DInterpTo(const FVector2D& Current, const FVector2D& Target, float DeltaTime, float InterpSpeed);
	static FRotator RInterpTo(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed);
	static FRotator RInterpConstantTo(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed);

	// ---- Ranges -------------------------------------------------------------------

	// A (nearly) empty range answers 1 when the value is at or above its end, else 0.
	template <typename T>
	static T GetRangePct(T MinValue, T MaxValue, T Value)
	{
		const T Divisor = MaxValue - MinValue;
		if (IsNearlyZero(Divisor))
		{
			return (Value >= MaxValue) ? T(1) : T(0);
		}
		// Not clamped: 25 in the range 10 to 20 gives 1.5. A reversed range works too, as both
		// differences change sign.
		return (Value - MinValue) / Divisor;
	}
	static double GetRangePct(const FVector2D& Range, double Value);
	static float GetRangePct(const FVector2f& Range, float Value);
	static double GetRangeValue(const FVector2D& Range, double Pct);
	static float GetRangeValue(const FVector2f& Range, float Pct);
	static double GetMappedRangeValueClamped(const FVector2D& InputRange, const FVector2D& OutputRange, double Value);
	static float GetMappedRangeValueClamped(const FVector2f& InputRange, const FVector2f& OutputRange, float Value);
	static double GetMappedRangeValueUnclamped(const FVector2D& InputRange, const FVector2D& OutputRange, double Value);
	static float GetMappedRangeValueUnclamped(const FVector2f& InputRange, const FVector2f& OutputRange, float Value);

	// ---- Geometry -----------------------------------------------------------------

	// Crossing of two segments in the XY plane, both segment parameters in [0, 1]
	// inclusive. Parallel or collinear segments divide by zero and answer false.
	static bool SegmentIntersection2D(const FVector& SegmentStartA, const FVector& SegmentEndA,
		const FVector& SegmentStartB, const FVector& SegmentEndB, FVector& out_IntersectionPoint);

	// ---- The process-wide random sequence -----------------------------------------

	static int32 Rand() { return FCRand::Rand(); }
	// Restarts the sequence for everyone who draws from it, not just for the caller.
	static void RandInit(int32 Seed) { FCRand::Srand(static_cast<uint32>(Seed)); }
	// (value AND 0x7FFF) times 1/32767 rounded to float: 32768 values, 1.0 included.
	static float FRand()
	{
		constexpr int32 RandMax = FCRand::Max;
		return static_cast<float>(Rand() & RandMax) * (1.0f / static_cast<float>(RandMax));
	}
	// An index below A: min(trunc(FRand * A), A - 1); no draw when A < 1. The
	// product is a float: near the type's limit it can round up to 2^31 (2^63),
	// which the conversion would turn into the lowest value, so the minimum is
	// taken before converting.
	static int32 RandHelper(int32 A)
	{
		if (A <= 0)
		{
			return 0;
		}
		const float Scaled = FRand() * static_cast<float>(A);
		// FRand can return exactly 1, so for A = 6 the product can be 6 and the minimum brings it
		// down to 5. At most 32768 different results exist, so a larger A leaves some indices
		// unreachable.
		return static_cast<int32>(Min<int64>(static_cast<int64>(Scaled), static_cast<int64>(A) - 1));
	}
	static int64 RandHelper64(int64 A)
	{
		if (A <= 0)
		{
			return 0;
		}
		const float Scaled = FRand() * static_cast<float>(A);
		constexpr float TwoTo63 = 9223372036854775808.0f;
		// There is no wider integer to convert into as in RandHelper, so the limit is tested while
		// the value is still a float; casting 2^63 to int64 would be undefined.
		return Scaled >= TwoTo63 ? A - 1 : Min<int64>(static_cast<int64>(Scaled), A - 1);
	}
	// Both ends included. The range size wraps around as 32-bit (64-bit) integers
	// do; a size below 1 gives Min without a draw.
	static int32 RandRange(int32 Min, int32 Max)
	{
		// For 3 to 7 the size is 5 and the offsets 0 to 4. Unsigned arithmetic makes the wrap well
		// defined: the full int32 range gives size 0, and 7 to 3 gives -3, so both return Min.
		const int32 Range = static_cast<int32>(static_cast<uint32>(Max) - static_cast<uint32>(Min) + 1u);
		return static_cast<int32>(static_cast<uint32>(Min) + static_cast<uint32>(RandHelper(Range)));
	}
	static int64 RandRange(int64 Min, int64 Max)
	{
		const int64 Range = static_cast<int64>(static_cast<uint64>(Max) - static_cast<uint64>(Min) + 1u);
		return static_cast<int64>(static_cast<uint64>(Min) + static_cast<uint64>(RandHelper64(Range)));
	}
	static float RandRange(float InMin, float InMax) { return FRandRange(InMin, InMax); }
	static double RandRange(double InMin, double InMax) { return FRandRange(InMin, InMax); }
	static float FRandRange(float InMin, float InMax) { return InMin + (InMax - InMin) * FRand(); }
	// The fraction is still a single float draw, so a double range also has at most 32768
	// different results. InMax can be returned, and an empty range still uses up a draw.
	static double FRandRange(double InMin, double InMax) { return InMin + (InMax - InMin) * FRand(); }
	// Splits the draws evenly: masked values 0 to 16383 give 0, and 16384 to 32767 give 1, with
	// the topmost relying on the cap in RandHelper.
	static bool RandBool() { return RandRange(0, 1) == 1; }
	// A uniform unit vector (rejection sampling in the unit cube, three draws a try).
	static FVector VRand();

	// ---- Noise ----------------------------------------------------------------------

	// Gradient noise in the plane (Perlin's improved noise with z = 0): 0 at every
	// integer point, continuous with continuous first derivatives, within [-1, 1].
	// Deterministic; it reads no random generator.
	static float PerlinNoise2D(const FVector2D& Location);
};
