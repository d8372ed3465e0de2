#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "Math/CRand.h"
#include "SortPluginTestSupport.h"

using namespace SortPluginTest;
using Lib = USortPluginBPLibrary;

namespace
{
	// Draws made by Body.
	template <typename BodyType>
	uint64 DrawsOf(BodyType Body)
	{
		const uint64 Before = FCRand::GetDrawCount();
		Body();
		return FCRand::GetDrawCount() - Before;
	}

	// The unit value of a draw, as the generator's users compute it.
	float Unit(int32 R)
	{
		return static_cast<float>(R & 0x7FFF) * (1.0f / 32767.0f);
	}
}

TEST(SortPluginRandom, ScriptedDrawsGiveTheDocumentedValues)
{
	{
		FCRand::FScopedScript Script({0, 32767, 16384});
		TArray<int32> Five;
		EXPECT_EQ(DrawsOf([&] { Five = Lib::RandomInteger(3, 5, 5); }), 3u);
		EXPECT_EQ(Five, (TArray<int32>{5, 5, 5}));
	}
	// Bounds out of order or no size: empty, and nothing drawn.
	EXPECT_EQ(DrawsOf([] {
		EXPECT_TRUE(Lib::RandomInteger(3, 5, 4).IsEmpty());
		EXPECT_TRUE(Lib::RandomByte(3, 9, 8).IsEmpty());
		EXPECT_TRUE(Lib::RandomInteger64(3, 1, 0).IsEmpty());
		EXPECT_TRUE(Lib::RandomFloat(3, 1.f, 0.f).IsEmpty());
		EXPECT_TRUE(Lib::RandomVector(3, FVector(0, 0, 1), FVector(1, 1, 0)).IsEmpty());
		EXPECT_TRUE(Lib::RandomBoolean(0).IsEmpty());
		EXPECT_TRUE(Lib::RandomBoolean(-1).IsEmpty());
		EXPECT_TRUE(Lib::RandomByte(-5, 0, 1).IsEmpty());
	}), 0u);

	// Booleans: true from 16384 on (only the low 15 bits count).
	{
		FCRand::FScopedScript Script({16383, 16384, 0, 32767, 0x10000 | 16383});
		EXPECT_EQ(Lib::RandomBoolean(5), (TArray<bool>{false, true, false, true, false}));
	}
	// Floats: u = 1 reaches the top, u = 0 the bottom.
	{
		FCRand::FScopedScript Script({32767, 0, 1000});
		const TArray<float> Floats = Lib::RandomFloat(3, -2.f, 6.f);
		EXPECT_EQ(Floats, (TArray<float>{6.f, -2.f, Unit(1000) * 8.f + -2.f}));
	}
	{
		FCRand::FScopedScript Script({123, 32767});
		EXPECT_EQ(Lib::RandomFloat(2, 2.f, 2.f), (TArray<float>{2.f, 2.f}));
	}
	// Vectors: Z from the first draw, then Y, then X, in double precision.
	{
		FCRand::FScopedScript Script({0, 32767, 32767, 100, 200, 300});
		const TArray<FVector> Vectors = Lib::RandomVector(2, FVector(0, 0, 0), FVector(10, 20, 30));
		EXPECT_EQ(Vectors[0], FVector(10, 20, 0));
		EXPECT_EQ(Vectors[1], FVector(double(Unit(300)) * 10.0, double(Unit(200)) * 20.0, double(Unit(100)) * 30.0));
	}
	// Integers: Lo + min(trunc(u * R), R - 1), both ends reachable.
	{
		FCRand::FScopedScript Script({0, 32767, 16384, 0, 32767});
		EXPECT_EQ(Lib::RandomByte(3, 10, 12), (TArray<uint8>{10, 12, 11}));
		EXPECT_EQ(Lib::RandomByte(2, 0, 255), (TArray<uint8>{0, 255}));
	}
}

TEST(SortPluginRandom, RangesAtTheIntegerLimits)
{
	// 2^31 or more values: MinValue without a draw.
	uint64 Draws = DrawsOf([] {
		EXPECT_EQ(Lib::RandomInteger(2, MIN_int32, MAX_int32), (TArray<int32>{MIN_int32, MIN_int32}));
		EXPECT_EQ(Lib::RandomInteger(1, -1, MAX_int32), (TArray<int32>{-1}));
		EXPECT_EQ(Lib::RandomInteger64(1, MIN_int64, MAX_int64), (TArray<int64>{MIN_int64}));
		EXPECT_EQ(Lib::RandomInteger64(1, -1, MAX_int64), (TArray<int64>{-1}));
	});
	EXPECT_EQ(Draws, 0u);
	// Just below: one draw each, and u = 1 gives the top end (the float
	// product rounds up to 2^31 there).
	FCRand::FScopedScript Script({32767, 0, 32767, 32767, 0});
	Draws = DrawsOf([] {
		EXPECT_EQ(Lib::RandomInteger(2, 0, MAX_int32 - 1), (TArray<int32>{MAX_int32 - 1, 0}));
		EXPECT_EQ(Lib::RandomInteger(1, MIN_int32 + 40, 0), (TArray<int32>{0}));
		EXPECT_EQ(Lib::RandomInteger64(2, -3, MAX_int64 - 4), (TArray<int64>{MAX_int64 - 4, -3}));
	});
	EXPECT_EQ(Draws, 5u);
}

TEST(SortPluginRandom, TheSameSeedGivesTheSameArrays)
{
	FCRand::Srand(77);
	const TArray<uint8> First = Lib::RandomByte(50, 3, 200);
	const TArray<FVector> FirstVectors = Lib::RandomVector(5, FVector(-1), FVector(1));
	FCRand::Srand(77);
	EXPECT_EQ(Lib::RandomByte(50, 3, 200), First);
	EXPECT_EQ(Lib::RandomVector(5, FVector(-1), FVector(1)), FirstVectors);
	for (const uint8 Value : First)
	{
		EXPECT_TRUE(Value >= 3 && Value <= 200);
	}
}

TEST(SortPluginRandom, WeightedPicksFollowTheWeights)
{
	// Over every one of the 32768 unit values, each element's share is its
	// absolute weight's share of the total (to within one value per bucket).
	struct FCase
	{
		TArray<int32> Weights;
	};
	for (const FCase& Case : {FCase{{0, 1}}, FCase{{-2, 2}}, FCase{{1, 0, 3, 0, 6}}, FCase{{MAX_int32, MIN_int32, 5}}, FCase{{7}}})
	{
		const TArray<int32> Items = {10, 11, 12, 13, 14};
		TArray<int32> ArrayA;
		for (int32 I = 0; I < Case.Weights.Num(); ++I)
		{
			ArrayA.Add(Items[I]);
		}
		std::vector<int32> AllDraws(32768);
		std::iota(AllDraws.begin(), AllDraws.end(), 0);
		FCRand::FScopedScript Script(AllDraws);
		TArray<int64> Counts;
		Counts.SetNumZeroed(ArrayA.Num());
		for (int32 Draw = 0; Draw < 32768; ++Draw)
		{
			int32 Item = -7, Index = -7;
			Lib::RandomItem(ArrayA, Case.Weights, Item, Index);
			ASSERT_TRUE(Index >= 0 && Index < ArrayA.Num());
			ASSERT_EQ(Item, ArrayA[Index]);
			++Counts[Index];
		}
		long double Total = 0;
		for (const int32 W : Case.Weights)
		{
			Total += std::fabs(static_cast<long double>(W));
		}
		for (int32 I = 0; I < ArrayA.Num(); ++I)
		{
			const long double Share = std::fabs(static_cast<long double>(Case.Weights[I])) / Total;
			EXPECT_NEAR(static_cast<double>(Counts[I]), static_cast<double>(Share * 32768), 2.0) << I;
		}
	}
	// No pick: a length mismatch, an empty array or all weights 0 reset Item
	// and leave Index at -1; only a real pick draws.
	for (const TArray<int32>& Weights : {TArray<int32>{1, 1, 1}, TArray<int32>{0, 0}, TArray<int32>{}})
	{
		int32 Item = 42, Index = 3;
		EXPECT_EQ(DrawsOf([&] { Lib::RandomItem(Weights.IsEmpty() ? TArray<int32>{} : TArray<int32>{1, 2}, Weights, Item, Index); }), 0u);
		EXPECT_EQ(Index, -1);
		EXPECT_EQ(Item, 0);
	}
	// The caller's weights stay as they were.
	TArray<int32> Weights = {-3, 3};
	int32 Item = 0, Index = 0;
	Lib::RandomItem({1, 2}, Weights, Item, Index);
	EXPECT_EQ(Weights, (TArray<int32>{-3, 3}));
}
