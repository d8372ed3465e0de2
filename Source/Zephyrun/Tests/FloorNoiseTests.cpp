// The floor noise: golden values from an independent script, lattice zeros,
// continuity, seeds and draw counts, and how the floor applies its two layers.
#include "FloorNoise.h"
#include "SplineFloorTestWorld.h"

#include "Math/CRand.h"

namespace
{
	struct FGolden
	{
		int32 Seed;
		float X, Y, Z;
		int32 Levels;
		float Scale, Amplitude;
		float Noise;
		int32 Following;
	};
	// Made by Data/floor_noise_golden.py (its own 15-bit generator, emulated single
	// precision, the C library's sinf/cosf through ctypes); they hold for this C
	// library (glibc). Another library's sinf/cosf may change the last bits.
	const FGolden Goldens[] = {
		{1, 0x1.34a0000000000p+10f, -0x1.5320000000000p+9f, 0x1.4000000000000p+3f, 1, 0x1.86a0000000000p+15f, 0x1.3880000000000p+13f, -0x1.d8e9ac0000000p+6f, 25035},
		{1, 0x1.81cd000000000p+16f, 0x1.5194000000000p+15f, -0x1.f400000000000p+7f, 3, 0x1.86a0000000000p+15f, 0x1.3880000000000p+13f, -0x1.97801c0000000p+10f, 25476},
		{42, -0x1.e460000000000p+14f, 0x1.d4c0000000000p+12f, -0x1.9000000000000p+5f, 1, 0x1.3880000000000p+13f, 0x1.f400000000000p+9f, -0x1.cc1a220000000p+6f, 21312},
		{42, 0x1.7ae1480000000p-2f, 0x1.4000000000000p+1f, -0x1.c000000000000p+0f, 2, 0.0f, 0x1.0000000000000p+0f, -0x1.67c6f80000000p-2f, 28035},
		{-7, 0x1.e848000000000p+17f, -0x1.d4c0000000000p+16f, 0x1.7700000000000p+11f, 4, 0x1.86a0000000000p+15f, 0x1.3880000000000p+13f, -0x1.7f90280000000p+11f, 30968},
	};

	// Draws of one octave: four per corner, eight corners.
	constexpr uint64 DrawsPerOctave = 32;
}

TEST(FloorNoise, MatchesIndependentlyComputedValuesAndLeavesTheGeneratorAtTheLastCorner)
{
	for (const FGolden& G : Goldens)
	{
		FloorNoise::FHashTable T;
		FloorNoise::FillHashTable(T, G.Seed);
		const uint64 Before = FCRand::GetDrawCount();
		EXPECT_EQ(FloorNoise::FractalNoise(T, G.X, G.Y, G.Z, G.Levels, G.Scale, G.Amplitude, 2.0f, 2.0f), G.Noise) << G.Seed << " " << G.X;
		EXPECT_EQ(FCRand::GetDrawCount() - Before, DrawsPerOctave * static_cast<uint64>(G.Levels)) << G.X;
		EXPECT_EQ(FCRand::Rand(), G.Following) << G.X;
	}
}

TEST(FloorNoise, IsZeroOnTheLatticeContinuousAcrossCellFacesAndTreatsNoScaleAsOne)
{
	FloorNoise::FHashTable T;
	FloorNoise::FillHashTable(T, 2024);
	// A cell size whose reciprocal is exact, so that corners scale onto the lattice.
	const float Scale = 1024.0f;
	const float Amplitude = 1000.0f;
	const float Corners[][3] = {{0.0f, 0.0f, 0.0f}, {3072.0f, -2048.0f, 1024.0f}, {-17408.0f, 5120.0f, -3072.0f}};
	for (const auto& C : Corners)
	{
		EXPECT_EQ(FloorNoise::GradientNoise(T, C[0], C[1], C[2], Scale, Amplitude), 0.0f) << C[0];
	}
	// Either side of a face of each axis, the values meet.
	float Largest = 0.0f;
	for (int32 K = 0; K < 20; ++K)
	{
		const float Face = Scale * static_cast<float>(K - 10);
		const float A = 123.0f + 37.0f * K;
		const float B = -456.0f + 91.0f * K;
		const float Pairs[][2][3] = {
			{{Face - 0.01f, A, B}, {Face + 0.01f, A, B}}, {{A, Face - 0.01f, B}, {A, Face + 0.01f, B}}, {{A, B, Face - 0.01f}, {A, B, Face + 0.01f}}};
		for (const auto& P : Pairs)
		{
			const float Left = FloorNoise::GradientNoise(T, P[0][0], P[0][1], P[0][2], Scale, Amplitude);
			const float Right = FloorNoise::GradientNoise(T, P[1][0], P[1][1], P[1][2], Scale, Amplitude);
			EXPECT_NEAR(Left, Right, 0.1f) << K;
			Largest = FMath::Max(Largest, FMath::Abs(Left));
		}
	}
	EXPECT_GT(Largest, 10.0f);
	const float One = FloorNoise::GradientNoise(T, 0.3f, 1.7f, -2.2f, 1.0f, 5.0f);
	EXPECT_EQ(FloorNoise::GradientNoise(T, 0.3f, 1.7f, -2.2f, 0.0f, 5.0f), One);
	EXPECT_EQ(FloorNoise::GradientNoise(T, 0.3f, 1.7f, -2.2f, -4.0f, 5.0f), One);
	EXPECT_EQ(FloorNoise::FractalNoise(T, 0.3f, 1.7f, -2.2f, 0, 1.0f, 5.0f, 2.0f, 2.0f), 0.0f);
}

TEST_F(FSplineFloorTest, NoiseDependsOnTheInitialSeedOnlyAndAddsBothLayersToTheVertexAsItWas)
{
	BuildTrack(4, 1000.0);
	Floor->XSectionSize = 1000.0f;
	Floor->CalcBasicFloorMeshVertexLocations();
	const TArray<FVector> Base = Floor->Vertices;
	const int32 Distal = 5 * 4; // four distal columns in each of five rows

	Floor->SetRandomStream(99);
	uint64 Before = FCRand::GetDrawCount();
	Floor->ApplyNoise();
	EXPECT_EQ(FCRand::GetDrawCount() - Before, 11 + DrawsPerOctave * Distal);
	const TArray<FVector> First = Floor->Vertices;
	int32 Moved = 0;
	for (int32 J = 0; J < Base.Num(); ++J)
	{
		const bool Proximal = Floor->FloorVertices[J].Type == FloorVertexType::Proximal;
		EXPECT_EQ(First[J].X, Base[J].X);
		if (Proximal)
		{
			EXPECT_EQ(First[J].Z, Base[J].Z) << J;
		}
		Moved += First[J].Z != Base[J].Z ? 1 : 0;
	}
	EXPECT_GT(Moved, Distal / 2);

	// Only the initial seed counts; the stream's current seed does not.
	Floor->Vertices = Base;
	Floor->RandomStream.Seed = 12345;
	Floor->ApplyNoise();
	EXPECT_EQ(Floor->Vertices, First);
	Floor->Vertices = Base;
	Floor->SetRandomStream(100);
	Floor->ApplyNoise();
	EXPECT_NE(Floor->Vertices, First);

	// Two layers weighted by column distance, proximal columns too, and no first
	// layer at all with no levels.
	Floor->Vertices = Base;
	Floor->ApplyNoiseToProximalVertices = true;
	Floor->EnableSecondNoise = true;
	Floor->Noise2Levels = 2;
	Floor->Noise1DistanceMultiplier = MakeCurve({{0.0f, 0.0f}, {1.0f, 2.0f}});
	Floor->Noise2DistanceMultiplier = MakeCurve({{0.0f, 1.0f}, {1.0f, 0.5f}});
	Before = FCRand::GetDrawCount();
	Floor->ApplyNoise();
	EXPECT_EQ(FCRand::GetDrawCount() - Before, 11 + DrawsPerOctave * 3 * static_cast<uint64>(Base.Num()));
	FloorNoise::FHashTable T;
	FloorNoise::FillHashTable(T, 100);
	for (int32 J = 0; J < Base.Num(); ++J)
	{
		const float X = static_cast<float>(Base[J].X);
		const float Y = static_cast<float>(Base[J].Y);
		const float Z = static_cast<float>(Base[J].Z);
		const float Q = FMath::Abs(Floor->VertexDistancesFromSpline[J % 6] / 30000.0f);
		const float A1 = FloorNoise::FractalNoise(T, X, Y, Z, 1, 50000.0f, 10000.0f, 2.0f, 2.0f) * (2.0f * Q);
		const float A2 = FloorNoise::FractalNoise(T, X, Y, Z, 2, 10000.0f, 1000.0f, 2.0f, 2.0f) * (1.0f - 0.5f * Q);
		EXPECT_EQ(Floor->Vertices[J].Z, (static_cast<double>(A1) + Z) + A2) << J;
	}

	Floor->Vertices = Base;
	Floor->EnableSecondNoise = false;
	Floor->Noise1Levels = 0;
	Floor->ApplyNoise();
	EXPECT_EQ(Floor->Vertices, Base);
}
