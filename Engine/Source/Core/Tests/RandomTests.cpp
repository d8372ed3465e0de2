#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "Math/UnrealMath.h"

TEST(FRandomStreamTest, ReferenceFractions)
{
	struct FCase
	{
		int32 Seed;
		float Fractions[3];
		int32 SeedAfter;
	};
	// The first three from seed 0 are the engine's published values; the others
	// were worked out by hand from the rule with 64-bit arithmetic.
	const FCase Cases[] = {
		{0, {0.21132481f, 0.61497712f, 0.95723319f}, -183681627},
		{-1, {0.16561687f, 0.910315514f, 0.846935987f}, -657404904},
		{123456789, {0.369272947f, 0.478610396f, 0.894767165f}, -451971274},
	};
	for (const FCase& C : Cases)
	{
		FRandomStream Stream(C.Seed);
		for (float Expected : C.Fractions)
		{
			EXPECT_EQ(Stream.GetFraction(), Expected) << C.Seed;
		}
		EXPECT_EQ(Stream.GetCurrentSeed(), C.SeedAfter);
		EXPECT_EQ(Stream.GetInitialSeed(), C.Seed);
		Stream.Reset();
		EXPECT_EQ(Stream.FRand(), C.Fractions[0]);
	}
}

TEST(FRandomStreamTest, IntegerRangesAndTheirDrawCounts)
{
	FRandomStream A(7), B(7);
	// An index below k is trunc(fraction * k); k < 1 makes no draw.
	EXPECT_EQ(A.RandHelper(0), 0);
	EXPECT_EQ(A.RandHelper(-5), 0);
	EXPECT_EQ(A.GetCurrentSeed(), 7);
	for (int32 i = 0; i < 200; ++i)
	{
		const float F = B.GetFraction();
		const int32 Expected = 3 + static_cast<int32>(F * 10.f);
		// The ends may come in either order.
		EXPECT_EQ(i % 2 ? A.RandRange(3, 12) : A.RandRange(12, 3), Expected);
	}
	FRandomStream C(99);
	const float F = FRandomStream(99).GetFraction();
	EXPECT_EQ(C.FRandRange(10.f, 2.f), static_cast<float>(2.0 + 8.0 * static_cast<double>(F)));

	// The full int32 range wraps to a size of 0: the low end, no draw.
	FRandomStream Full(5);
	EXPECT_EQ(Full.RandRange(MIN_int32, MAX_int32), MIN_int32);
	EXPECT_EQ(Full.GetCurrentSeed(), 5);
}

TEST(FRandomStreamTest, UnitVectorsAndCones)
{
	FRandomStream Stream(2024);
	const FVector Dir = FVector(1, 2, -0.5).GetSafeNormal();
	const float HalfAngle = FMath::DegreesToRadians(20.f);
	for (int32 i = 0; i < 500; ++i)
	{
		EXPECT_NEAR(Stream.GetUnitVector().Size(), 1.0, 1e-12);
		const FVector V = Stream.VRandCone(Dir, HalfAngle);
		EXPECT_NEAR(V.Size(), 1.0, 1e-12);
		EXPECT_LE(FMath::Acos(V | Dir), HalfAngle + 1e-6);
	}
	// Two draws per cone with a half-angle, none without.
	FRandomStream Counted(11), Reference(11);
	Counted.VRandCone(FVector(0, 0, 1), 0.3f);
	Reference.GetFraction();
	Reference.GetFraction();
	EXPECT_EQ(Counted.GetCurrentSeed(), Reference.GetCurrentSeed());
	EXPECT_EQ(Counted.VRandCone(FVector(0, 0, 3), 0.f), FVector(0, 0, 1));
	EXPECT_EQ(Counted.GetCurrentSeed(), Reference.GetCurrentSeed());
}

TEST(FCRandTest, ClassicSequence)
{
	FCRand::Srand(1);
	const int32 Expected[] = {41, 18467, 6334, 26500, 19169};
	for (int32 Value : Expected)
	{
		EXPECT_EQ(FCRand::Rand(), Value);
	}
	FCRand::Srand(12345);
	const int32 First = FCRand::Rand();
	FCRand::Srand(12345);
	EXPECT_EQ(FCRand::Rand(), First);
	const uint64 Before = FCRand::GetDrawCount();
	FCRand::Rand();
	EXPECT_EQ(FCRand::GetDrawCount(), Before + 1);
}

TEST(FCRandTest, ConcurrentDrawsLoseNoStep)
{
	// Each draw advances the shared state exactly once, whatever the threads.
	FCRand::Srand(77);
	constexpr int32 PerThread = 5000;
	std::vector<std::thread> Threads;
	for (int32 t = 0; t < 4; ++t)
	{
		Threads.emplace_back([] {
			for (int32 i = 0; i < PerThread; ++i)
			{
				FCRand::Rand();
			}
		});
	}
	for (std::thread& T : Threads)
	{
		T.join();
	}
	const int32 Next = FCRand::Rand();
	FCRand::Srand(77);
	for (int32 i = 0; i < 4 * PerThread; ++i)
	{
		FCRand::Rand();
	}
	EXPECT_EQ(FCRand::Rand(), Next);
}

TEST(FMathRandomTest, FRandUsesTheFloatReciprocal)
{
	// (r AND 0x7FFF) times 1/32767 rounded to float: reaches 1 exactly, and for
	// some values differs from a division by 32767 (513 is the first).
	std::vector<int32> All(32768);
	for (int32 i = 0; i < 32768; ++i)
	{
		All[i] = i;
	}
	FCRand::FScopedScript Script(All);
	std::set<float> Seen;
	float Previous = -1.f;
	for (int32 i = 0; i < 32768; ++i)
	{
		const float U = FMath::FRand();
		EXPECT_GT(U, Previous);
		Previous = U;
		Seen.insert(U);
		if (i == 513)
		{
			EXPECT_NE(U, 513.f / 32767.f);
		}
	}
	EXPECT_EQ(Previous, 1.0f);
	EXPECT_EQ(Seen.size(), 32768u);
	EXPECT_EQ(Script.Remaining(), 0);
}

TEST(FMathRandomTest, RandRangeMatchesTheSingleFactorFormOverEveryValue)
{
	// min(trunc(r * 0.0015564440), 50) - 25, with 0.0015564440 = 51/32767 in float.
	for (int32 r = 0; r < 32768; ++r)
	{
		FCRand::FScopedScript Script({r});
		const int32 Expected = FMath::Min(static_cast<int32>(static_cast<float>(r) * 0.0015564440f), 50) - 25;
		ASSERT_EQ(FMath::RandRange(-25, 25), Expected) << r;
	}
	{
		FCRand::FScopedScript Script({32767, 32767, 0});
		EXPECT_EQ(FMath::RandRange(0, 9), 9);
		EXPECT_EQ(FMath::RandHelper(4), 3);
		EXPECT_EQ(FMath::RandRange(int64(-5), int64(5)), -5);
	}
	// Bits above the low 15 are ignored.
	{
		FCRand::FScopedScript Script({0x18000 | 16384});
		EXPECT_TRUE(FMath::RandBool());
	}
	// No draw for an empty or wrapped range.
	const uint64 Before = FCRand::GetDrawCount();
	EXPECT_EQ(FMath::RandRange(5, 4), 5);
	EXPECT_EQ(FMath::RandRange(MIN_int32, MAX_int32), MIN_int32);
	EXPECT_EQ(FMath::RandHelper(0), 0);
	EXPECT_EQ(FCRand::GetDrawCount(), Before);
}

// Ranges whose size rounds up to 2^31 (2^63) in single precision: a draw of u = 1
// gives the product 2^31, beyond every int32, and the answer must be the top end.
TEST(FMathRandomTest, RandRangeNearTheIntegerLimitsStaysInRange)
{
	const auto Expected32 = [](int32 Lo, int32 Hi, int32 R)
	{
		const int64 Range = static_cast<int64>(Hi) - Lo + 1;
		const volatile float U = static_cast<float>(R & 0x7FFF) * (1.0f / 32767.0f);
		const volatile float Product = U * static_cast<float>(Range);
		const long double Index = std::min<long double>(std::trunc(static_cast<long double>(Product)), Range - 1);
		return static_cast<int64>(Lo + Index);
	};
	struct FCase32
	{
		int32 Lo, Hi;
	};
	for (const FCase32& Case : {FCase32{0, MAX_int32 - 1}, FCase32{-1, MAX_int32 - 2}, FCase32{MIN_int32, -2},
			 FCase32{MIN_int32 + 2, 0}, FCase32{-1000, MAX_int32 - 1064}, FCase32{7, MAX_int32}})
	{
		for (const int32 R : {32767, 0, 1, 16384, 32766})
		{
			FCRand::FScopedScript Script({R});
			const int32 Value = FMath::RandRange(Case.Lo, Case.Hi);
			EXPECT_EQ(Value, Expected32(Case.Lo, Case.Hi, R)) << Case.Lo << ".." << Case.Hi << " r " << R;
			EXPECT_TRUE(Value >= Case.Lo && Value <= Case.Hi) << Case.Lo << ".." << Case.Hi << " r " << R;
		}
		FCRand::FScopedScript Script({32767});
		EXPECT_EQ(FMath::RandRange(Case.Lo, Case.Hi), Case.Hi);
	}
	{
		FCRand::FScopedScript Script({32767, 32767});
		EXPECT_EQ(FMath::RandHelper(MAX_int32), MAX_int32 - 1);
		EXPECT_EQ(FMath::RandHelper(MAX_int32 - 63), MAX_int32 - 64);
	}

	struct FCase64
	{
		int64 Lo, Hi;
	};
	for (const FCase64& Case : {FCase64{0, MAX_int64 - 1}, FCase64{MIN_int64, -2}, FCase64{-5, MAX_int64 - 6}})
	{
		FCRand::FScopedScript Script({32767, 0});
		EXPECT_EQ(FMath::RandRange(Case.Lo, Case.Hi), Case.Hi);
		EXPECT_EQ(FMath::RandRange(Case.Lo, Case.Hi), Case.Lo);
	}
	{
		FCRand::FScopedScript Script({32767});
		EXPECT_EQ(FMath::RandHelper64(MAX_int64), MAX_int64 - 1);
	}
}

TEST(FMathRandomTest, VRandIsAUnitVector)
{
	FCRand::Srand(3);
	for (int32 i = 0; i < 200; ++i)
	{
		EXPECT_NEAR(FMath::VRand().Size(), 1.0, 1e-12);
	}
}
