/*
 * Checks the numeric functions of the library: sums, averages, extreme indexes, normalization,
 * clamping and the search for the nearest and farthest location. Each test pairs hand-computed
 * cases with random arrays that are compared with an independent calculation, such as long double
 * arithmetic, a standard algorithm or a plain scan. Every random engine is local to its test and
 * has a fixed seed, so tests share no state and can run in any order. Where the library works in
 * float, the comparison is either exact, which pins the order of the float steps, or has a
 * tolerance derived from the input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Math/CRand.h"
#include "SortPluginTestSupport.h"

using namespace SortPluginTest;
using Lib = USortPluginBPLibrary;

namespace
{
	using LongDouble = long double;

	// Sums in float may differ from the exact sum by about n ulps of the
	// magnitudes added.
	template <typename T>
	void ExpectNearExactSum(float Got, const TArray<T>& Array, LongDouble Divisor)
	{
		// Exact adds the elements after rounding them to float, as the library sums in single
		// precision. Magnitude adds absolute values, so cancellation does not shrink the
		// tolerance: 10000 and -10000 sum to 0 but still count as 20000.
		LongDouble Exact = 0, Magnitude = 0;
		for (const T& V : Array)
		{
			Exact += static_cast<LongDouble>(static_cast<float>(V));
			Magnitude += std::fabs(static_cast<LongDouble>(V));
		}
		// For {1, 2} and divisor 2 this allows 3 * 2^-23 * 3 / 2, about 5.4e-7. An empty array
		// gives a tolerance of 0, so the result must then be exactly 0.
		const LongDouble Tolerance = (Array.Num() + 1) * std::numeric_limits<float>::epsilon() * Magnitude / Divisor;
		EXPECT_LE(std::fabs(static_cast<LongDouble>(Got) - Exact / Divisor), Tolerance) << Array.Num();
	}
}

TEST(SortPluginStatistics, SumsAndAveragesAgainstLongDouble)
{
	std::mt19937 Engine(3);
	for (const int32 Num : {0, 1, 2, 10, 1000})
	{
		const TArray<float> Floats = RandomArray<float>(Engine, Num, [](std::mt19937& E) { return std::uniform_real_distribution<float>(-1e4f, 1e4f)(E); });
		const TArray<int32> Ints = RandomArray<int32>(Engine, Num, [](std::mt19937& E) { return static_cast<int32>(E()); });
		// Two 32-bit draws cover the whole signed 64-bit range. The compiler may evaluate either
		// one first, which is harmless because no check names a particular value.
		const TArray<int64> Wide = RandomArray<int64>(Engine, Num, [](std::mt19937& E) { return static_cast<int64>((uint64(E()) << 32) | E()); });
		const TArray<uint8> Bytes = RandomArray<uint8>(Engine, Num, [](std::mt19937& E) { return static_cast<uint8>(E()); });
		// A divisor of 1 for the empty array makes the expected average 0; 0 / 0 would be NaN and
		// fail the comparison.
		const LongDouble Count = Num > 0 ? Num : 1;
		ExpectNearExactSum(Lib::SumFloat(Floats), Floats, 1);
		ExpectNearExactSum(Lib::AverageFloat(Floats), Floats, Count);
		ExpectNearExactSum(Lib::AverageInteger(Ints), Ints, Count);
		ExpectNearExactSum(Lib::AverageInteger64(Wide), Wide, Count);
		ExpectNearExactSum(Lib::AverageByte(Bytes), Bytes, Count);
		// The integer sum wraps: the exact sum modulo 2^32.
		int64 Exact = 0;
		for (const int32 V : Ints)
		{
			// At most 1000 values of magnitude up to 2^31 stay far below 2^63, so this reference
			// sum cannot overflow itself.
			Exact += V;
		}
		EXPECT_EQ(Lib::SumInt(Ints), static_cast<int32>(static_cast<uint32>(static_cast<uint64>(Exact))));
	}
	// The smallest overflow: 2^31 - 1 plus 1 is 2^31, whose low 32 bits read as a signed number
	// are -2^31.
	EXPECT_EQ(Lib::SumInt({MAX_int32, 1}), MIN_int32);
	EXPECT_EQ(Lib::AverageInteger({1, 2}), 1.5f);
	EXPECT_EQ(Lib::AverageInteger({}), 0.f);
	EXPECT_EQ(Lib::SumFloat({}), 0.f);
}

TEST(SortPluginStatistics, ExtremeIndexesAreTheFirstOccurrence)
{
	std::mt19937 Engine(4);
	for (const int32 Num : {1, 2, 5, 100})
	{
		// Few distinct values: many ties.
		const TArray<int32> Ints = RandomArray<int32>(Engine, Num, [](std::mt19937& E) { return static_cast<int32>(E() % 4) - 2; });
		const std::vector<int32> Std = ToStd(Ints);
		// The standard algorithms return the first of equal elements, which is the tie rule the
		// library has to follow.
		EXPECT_EQ(Lib::MaximumIntegerIndex(Ints), std::max_element(Std.begin(), Std.end()) - Std.begin());
		EXPECT_EQ(Lib::MinimumIntegerIndex(Ints), std::min_element(Std.begin(), Std.end()) - Std.begin());
		TArray<int64> Wide;
		TArray<uint8> Bytes;
		TArray<float> Floats;
		for (const int32 V : Ints)
		{
			// Shifted by 40 bits, the low 32 bits of every value are 0, so a comparison narrowed
			// to int32 would see only ties.
			Wide.Add(static_cast<int64>(V) << 40);
			// Moves the range -2..1 to 0..3, so the order survives the unsigned type.
			Bytes.Add(static_cast<uint8>(V + 2));
			// Thirds lie between -0.67 and 0.34, so a comparison that truncated to integers would
			// see them all as 0.
			Floats.Add(static_cast<float>(V) / 3.f);
		}
		EXPECT_EQ(Lib::MaximumInteger64Index(Wide), Lib::MaximumIntegerIndex(Ints));
		EXPECT_EQ(Lib::MinimumByteIndex(Bytes), Lib::MinimumIntegerIndex(Ints));
		EXPECT_EQ(Lib::MaximumByteIndex(Bytes), Lib::MaximumIntegerIndex(Ints));
		EXPECT_EQ(Lib::MinimumFloatIndex(Floats), Lib::MinimumIntegerIndex(Ints));
		EXPECT_EQ(Lib::MaximumFloatIndex(Floats), Lib::MaximumIntegerIndex(Ints));
		EXPECT_EQ(Lib::MinimumInteger64Index(Wide), Lib::MinimumIntegerIndex(Ints));
	}
	EXPECT_EQ(Lib::MaximumIntegerIndex({3, 7, 7, 1}), 1);
	EXPECT_EQ(Lib::MinimumIntegerIndex({3, 1, 1}), 1);
	EXPECT_EQ(Lib::MaximumFloatIndex({}), -1);
	EXPECT_EQ(Lib::MinimumInteger64Index({}), -1);
	// A NaN is never taken, and one in front is never replaced.
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	// Both results follow from ordered comparisons with NaN being false: at index 1 it cannot beat
	// the 1, and at index 0 it cannot be beaten.
	EXPECT_EQ(Lib::MaximumFloatIndex({1.f, NaN, 5.f}), 2);
	EXPECT_EQ(Lib::MinimumFloatIndex({NaN, -1.f, -5.f}), 0);
}

TEST(SortPluginStatistics, MinMaxNormalizationDividesByTheGreatest)
{
	// The smallest is 2 and the greatest 6, so 4 gives 2 / 6 * 255 = 85 and 6 gives 4 / 6 * 255 =
	// 170. Max is not reached, because the divisor is 6 and not the spread of 4.
	EXPECT_EQ(Lib::MinMaxByteNormalization({2, 4, 6}, 0, 255), (TArray<uint8>{0, 85, 170}));
	EXPECT_EQ(Lib::MinMaxByteNormalization({9, 9, 9}, 30, 40), (TArray<uint8>{30, 30, 30}));
	EXPECT_EQ(Lib::MinMaxByteNormalization({0, 0}, 3, 4), (TArray<uint8>{3, 3}));
	// The comparison is exact, so the expectation multiplies by the reciprocal; a direct 4 / 6
	// could differ in the last bit.
	EXPECT_EQ(Lib::MinMaxFloatNormalization({2, 4, 6}, 0, 1), (TArray<float>{0.f, (2.f * (1.f / 6.f)), (4.f * (1.f / 6.f))}));
	// The greatest is 0, so the divisor becomes 1 and 0 maps to 5 * 10 = 50, well beyond Max.
	EXPECT_EQ(Lib::MinMaxIntegerNormalization({-5, 0}, 0, 10), (TArray<int32>{0, 50}));
	// A negative greatest element is the divisor as it stands.
	EXPECT_EQ(Lib::MinMaxIntegerNormalization({-5, -1}, 0, 10), (TArray<int32>{0, -40}));
	EXPECT_TRUE(Lib::MinMaxInteger64Normalization({}, 0, 1).IsEmpty());
	// A NaN after the first element is neither the smallest nor the greatest.
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	const TArray<float> WithNaN = Lib::MinMaxFloatNormalization({1.f, NaN, 3.f}, 0.f, 6.f);
	// With 1 as the smallest and 3 as the greatest, the last element gives 2 / 3 * 6, about 4.
	EXPECT_EQ(WithNaN[2], 2.f * (1.f / 3.f) * 6.f);
	EXPECT_TRUE(std::isnan(WithNaN[1]));

	// Random arrays against the same formula in long double (the float steps
	// may move a truncated result by one).
	std::mt19937 Engine(9);
	for (int32 Round = 0; Round < 50; ++Round)
	{
		const TArray<int32> Ints = RandomArray<int32>(Engine, 20, [](std::mt19937& E) { return static_cast<int32>(E() % 20001) - 5000; });
		// Min lies in -100..99 and Max in 0..1999, so some rounds may have Min above Max; the
		// formula holds there too.
		const int32 Min = static_cast<int32>(Engine() % 200) - 100, Max = static_cast<int32>(Engine() % 2000);
		const std::vector<int32> Std = ToStd(Ints);
		const LongDouble S = *std::min_element(Std.begin(), Std.end()), G = *std::max_element(Std.begin(), Std.end());
		const TArray<int32> Got = Lib::MinMaxIntegerNormalization(Ints, Min, Max);
		for (int32 I = 0; I < Ints.Num(); ++I)
		{
			const LongDouble Expected = std::trunc((Ints[I] - S) / (G != 0 ? G : 1) * (LongDouble(Max) - Min) + Min);
			EXPECT_LE(std::fabs(Got[I] - Expected), 1.0L) << Ints[I];
		}
	}

	// At the integer limits the differences are exact and results beyond the
	// type stop at its ends instead of wrapping.
	EXPECT_EQ(Lib::MinMaxIntegerNormalization({MIN_int32, MAX_int32}, MIN_int32, MAX_int32), (TArray<int32>{MIN_int32, MAX_int32}));
	EXPECT_EQ(Lib::MinMaxInteger64Normalization({MIN_int64, MAX_int64}, MIN_int64, MAX_int64), (TArray<int64>{MIN_int64, MAX_int64}));
	// The greatest is -1, so the second element gives (2^63 - 1) / -1 * (2^63 - 1), far below the
	// type, and stops at its lower end.
	EXPECT_EQ(Lib::MinMaxInteger64Normalization({MIN_int64, -1}, 0, MAX_int64), (TArray<int64>{0, MIN_int64}));
	EXPECT_EQ(Lib::MinMaxInteger64Normalization({0, 1 << 20, 1 << 21}, -100, 100), (TArray<int64>{-100, 0, 100}));
}

TEST(SortPluginClamp, ValuesAgainstTheirBounds)
{
	struct FCase
	{
		int32 Min, Max;
		TArray<int32> Expected;
	};
	const TArray<int32> Input = {1, 5, 9};
	// Bounds in reverse order and equal bounds both leave the array alone; an ordinary clamp to
	// 5..5 would give three fives.
	for (const FCase& Case : {FCase{2, 8, {2, 5, 8}}, FCase{8, 2, {1, 5, 9}}, FCase{5, 5, {1, 5, 9}}, FCase{MIN_int32, 0, {0, 0, 0}}})
	{
		EXPECT_EQ(Lib::ClampInteger(Input, Case.Min, Case.Max), Case.Expected) << Case.Min << " " << Case.Max;
		TArray<int32> InPlace = Input;
		Lib::ClampIntegerRef(InPlace, Case.Min, Case.Max);
		EXPECT_EQ(InPlace, Case.Expected);
	}
	EXPECT_EQ(Input, (TArray<int32>{1, 5, 9}));
	EXPECT_EQ(Lib::ClampByte({0, 100, 255}, 10, 200), (TArray<uint8>{10, 100, 200}));
	TArray<uint8> Bytes = {0, 255};
	Lib::ClampByteRef(Bytes, 1, 2);
	EXPECT_EQ(Bytes, (TArray<uint8>{1, 2}));
	EXPECT_EQ(Lib::ClampInteger64({MIN_int64, 0, MAX_int64}, -1, 1), (TArray<int64>{-1, 0, 1}));
	TArray<int64> Wide = {5};
	Lib::ClampInteger64Ref(Wide, 6, 7);
	EXPECT_EQ(Wide, TArray<int64>{6});

	// Floats: a NaN element becomes Min; a NaN bound does not stop the clamp.
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	const TArray<float> Floats = {-2.f, 0.5f, NaN, 3.f};
	const TArray<float> Clamped = Lib::ClampFloat(Floats, 0.f, 1.f);
	EXPECT_EQ(Clamped, (TArray<float>{0.f, 0.5f, 0.f, 1.f}));
	EXPECT_TRUE(std::isnan(Floats[2]));
	TArray<float> InPlace = Floats;
	Lib::ClampFloatRef(InPlace, 1.f, 1.f);
	EXPECT_TRUE(IsPermutationOf(InPlace, Floats)); // Min >= Max: unchanged
	// NaN >= 1 is false, so a guard that skips on Min >= Max lets this call through, while one
	// that requires Min < Max would not. Both -2 and 3 must end as NaN.
	Lib::ClampFloatRef(InPlace, NaN, 1.f);
	EXPECT_TRUE(std::isnan(InPlace[0]) && std::isnan(InPlace[3]));

	// Random arrays against std::clamp.
	std::mt19937 Engine(12);
	const TArray<float> Random = RandomArray<float>(Engine, 200, [](std::mt19937& E) { return std::uniform_real_distribution<float>(-10, 10)(E); });
	const TArray<float> Got = Lib::ClampFloat(Random, -3.f, 4.5f);
	for (int32 I = 0; I < Random.Num(); ++I)
	{
		// Exact equality is right here, since a clamp returns the element or a bound and does no
		// arithmetic.
		EXPECT_EQ(Got[I], std::clamp(Random[I], -3.f, 4.5f));
	}
}

TEST(SortPluginClamp, VectorLengths)
{
	const TArray<FVector> Input = {FVector(3, 4, 0), FVector(1, 0, 0), FVector(0, 0, 0), FVector(0, 0, 5), FVector(6, 8, 5)};
	const TArray<FVector> Full = Lib::ClampVectorSize(Input, 1, 2, false);
	// Length 5 is cut to 2, a factor of 0.4: (3, 4) becomes (1.2, 1.6).
	EXPECT_TRUE(Full[0].Equals(FVector(1.2, 1.6, 0), 1e-12));
	EXPECT_EQ(Full[1], Input[1]);
	EXPECT_EQ(Full[2], FVector::ZeroVector); // no direction to stretch
	EXPECT_TRUE(Full[3].Equals(FVector(0, 0, 2), 1e-12));
	const TArray<FVector> Flat = Lib::ClampVectorSize(Input, 1, 2, true);
	// In 2D only X and Y are measured and scaled. This vector has no 2D length to stretch, and the
	// next one goes from 10 to 2 in the plane while its Z stays 5.
	EXPECT_EQ(Flat[3], FVector(0, 0, 5));
	EXPECT_TRUE(Flat[4].Equals(FVector(1.2, 1.6, 5), 1e-12));
	TArray<FVector> InPlace = Input;
	Lib::ClampVectorSizeRef(InPlace, 2, 1, false);
	EXPECT_EQ(InPlace, Input);
	Lib::ClampVectorSizeRef(InPlace, 1, 2, true);
	EXPECT_EQ(InPlace, Flat);

	// Random vectors: lengths end inside the bounds, directions stay.
	std::mt19937 Engine(13);
	for (int32 I = 0; I < 200; ++I)
	{
		std::uniform_real_distribution<double> Coordinate(-5, 5);
		const FVector V(Coordinate(Engine), Coordinate(Engine), Coordinate(Engine));
		const FVector C = Lib::ClampVectorSize({V}, 2.f, 3.5f, false)[0];
		const LongDouble Length = std::sqrt(LongDouble(C.X) * C.X + LongDouble(C.Y) * C.Y + LongDouble(C.Z) * C.Z);
		EXPECT_GE(Length, 2.0L - 1e-9L);
		EXPECT_LE(Length, 3.5L + 1e-9L);
		// The dot product of two unit vectors is 1 only when they point the same way; a flipped
		// vector would give -1.
		EXPECT_NEAR((C.GetSafeNormal() | V.GetSafeNormal()), 1.0, 1e-12);
	}
}

TEST(SortPluginSearch, ClosestAndFarthestLocationAgainstAScan)
{
	// The start values differ from what an empty search writes, which shows the outputs it
	// touches: Index becomes -1 and Distance 0, while Found keeps its sevens.
	FVector Found(7, 7, 7);
	float Distance = 3.f;
	int32 Index = 5;
	Lib::FarthestLocation({}, FVector::ZeroVector, Found, Distance, Index);
	EXPECT_EQ(Index, -1);
	EXPECT_EQ(Distance, 0.f);
	EXPECT_EQ(Found, FVector(7, 7, 7));
	// Indexes 1 and 2 are both at distance 1, so the earlier one must win.
	Lib::ClosestLocation({FVector(5, 0, 0), FVector(1, 0, 0), FVector(-1, 0, 0)}, FVector::ZeroVector, Found, Distance, Index);
	EXPECT_EQ(Index, 1);
	EXPECT_EQ(Distance, 1.f);
	EXPECT_EQ(Found, FVector(1, 0, 0));

	// Integer grid points give many ties: the first of them wins.
	std::mt19937 Engine(14);
	for (int32 Round = 0; Round < 30; ++Round)
	{
		const TArray<FVector> Points = RandomArray<FVector>(Engine, 25, [](std::mt19937& E) { return FVector(E() % 5, E() % 5, E() % 3); });
		const FVector Origin(2, 2, 1);
		const FScan Scan = ScanByDistance(Points, Origin);
		Lib::ClosestLocation(Points, Origin, Found, Distance, Index);
		EXPECT_EQ(Index, Scan.Near);
		EXPECT_EQ(Found, Points[Scan.Near]);
		EXPECT_EQ(Distance, static_cast<float>(Scan.NearDistance));
		Lib::FarthestLocation(Points, Origin, Found, Distance, Index);
		EXPECT_EQ(Index, Scan.Far);
		EXPECT_EQ(Distance, static_cast<float>(Scan.FarDistance));
	}
}
