/*
 * Computes repeatable gradient noise from a table of eleven random factors. FillHashTable must run
 * first; FractalNoise then sums octaves of GradientNoise, which blends the PositionHash results of
 * the eight corners around a point. The process-wide generator is reseeded throughout, so other
 * users of it see its sequence changed after any call that hashes a corner.
 */
#include "FloorNoise.h"

#include "Math/CRand.h"

#include <cmath>
#include <limits>

namespace FloorNoise
{
	namespace
	{
		// 2 / 32767 in single precision.
		constexpr float GradientStep = 6.1037019e-5f;

		float Gradient()
		{
			const int32 Value = FCRand::Rand();
			// Maps a draw from 0..32767 to -1..1. No draw gives exactly 0, because half of 32767
			// is not a whole number.
			return static_cast<float>(Value) * GradientStep - 1.0f;
		}

		// (1 - cos(pi (6u^5 - 15u^4 + 10u^3))) / 2.
		float SmoothWeight(float U)
		{
			// The factors are 6, 15 and 10 times pi. U = 0.5 gives an angle of pi / 2 and so a
			// weight of 0.5; U = 0 gives 0 and U = 1 gives 1.
			const float Angle = ((U * 18.849556f - 47.12389f) * U + 31.415928f) * U * (U * U);
			return (1.0f - std::cos(Angle)) * 0.5f;
		}

		float Lerp(float A, float B, float Alpha)
		{
			return A + Alpha * (B - A);
		}

		// The lattice coordinate below V; values beyond the 32-bit integers are whole already.
		float LatticeFloor(float V)
		{
			return std::floor(V);
		}
	}

	void FillHashTable(FHashTable& T, int32 Seed)
	{
		FCRand::Srand(static_cast<uint32>(Seed));
		for (float& Entry : T)
		{
			const int32 Value = FCRand::Rand();
			// The largest product, 32767000, fits in an int32, and as an even number below 2^25 it
			// is also exact as a float.
			Entry = static_cast<float>(Value * 1000);
		}
	}

	float PositionHash(const FHashTable& T, float ix, float x, float iy, float y, float iz, float z, float iw, float w)
	{
		// The grouping of the sums matters: float addition rounds, and another order could change
		// the seed and with it the ground.
		const float A = std::sin(((iw * T[4] + T[5]) + iz * T[3]) + (iy * T[2] + ix * T[1]));
		const float B = std::cos(((iw * T[9] + T[10]) + iz * T[8]) + (iy * T[7] + ix * T[6]));
		const float Product = A * T[0] * B;
		// Truncated to 64 bits, then the seed keeps the low 32.
		const bool Representable = std::isfinite(Product) && std::fabs(Product) < 9.2e18f;
		// Converting NaN, infinity or a float outside the int64 range is undefined in C++, so such
		// products use seed 0.
		const int64 Whole = Representable ? static_cast<int64>(Product) : 0;
		FCRand::Srand(static_cast<uint32>(static_cast<uint64>(Whole)));
		const float G1 = Gradient();
		const float G2 = Gradient();
		const float G3 = Gradient();
		const float G4 = Gradient();
		// Scales the four draws to a vector of unit length. Since no draw maps to 0, the root is
		// not 0 either.
		const double N = 1.0 / std::sqrt(static_cast<double>(G1) * G1 + static_cast<double>(G2) * G2 + static_cast<double>(G3) * G3 +
									  static_cast<double>(G4) * G4);
		const double TermX = static_cast<double>(x - ix) * N * G1;
		const double TermY = static_cast<double>(y - iy) * N * G2;
		const double TermZ = static_cast<double>(z - iz) * N * G3;
		const double TermW = static_cast<double>(w - iw) * N * G4;
		return static_cast<float>((TermW + TermZ) + (TermY + TermX));
	}

	float GradientNoise(const FHashTable& T, float x, float y, float z, float Scale, float Amplitude)
	{
		const float F = Scale > 0.0f ? 1.0f / Scale : 1.0f;
		const float X = x * F;
		const float Y = y * F;
		const float Z = z * F;
		const float X0 = LatticeFloor(X);
		const float Y0 = LatticeFloor(Y);
		const float Z0 = LatticeFloor(Z);
		const float X1 = X0 + 1.0f;
		const float Y1 = Y0 + 1.0f;
		const float Z1 = Z0 + 1.0f;
		// The weight depends on the position inside the cell, from 0 up to 1.
		const float WX = SmoothWeight(X - X0);
		const float WY = SmoothWeight(Y - Y0);
		const float WZ = SmoothWeight(Z - Z0);
		// This order fixes the generator's state afterwards.
		const float C111 = PositionHash(T, X1, X, Y1, Y, Z1, Z, 0.0f, 0.0f);
		const float C011 = PositionHash(T, X0, X, Y1, Y, Z1, Z, 0.0f, 0.0f);
		const float C101 = PositionHash(T, X1, X, Y0, Y, Z1, Z, 0.0f, 0.0f);
		const float C001 = PositionHash(T, X0, X, Y0, Y, Z1, Z, 0.0f, 0.0f);
		const float C110 = PositionHash(T, X1, X, Y1, Y, Z0, Z, 0.0f, 0.0f);
		const float C010 = PositionHash(T, X0, X, Y1, Y, Z0, Z, 0.0f, 0.0f);
		const float C100 = PositionHash(T, X1, X, Y0, Y, Z0, Z, 0.0f, 0.0f);
		const float C000 = PositionHash(T, X0, X, Y0, Y, Z0, Z, 0.0f, 0.0f);
		// The digits in the corner names are the X, Y and Z steps. Blending runs along X, then Y,
		// then Z. On a lattice point the weights are 0 and the offset to that corner is 0, so the
		// noise is 0 there.
		const float Y0Z0 = Lerp(Lerp(C000, C100, WX), Lerp(C010, C110, WX), WY);
		const float Y0Z1 = Lerp(Lerp(C001, C101, WX), Lerp(C011, C111, WX), WY);
		return Lerp(Y0Z0, Y0Z1, WZ) * Amplitude;
	}

	float FractalNoise(const FHashTable& T, float x, float y, float z, int32 Levels, float Scale, float Amplitude, float ScaleDivisor,
		float AmplitudeDivisor)
	{
		float Sum = 0.0f;
		for (int32 Level = 0; Level < Levels; ++Level)
		{
			Sum += GradientNoise(T, x, y, z, Scale, Amplitude);
			// With both divisors 2, scale 8 and amplitude 4 continue as 4 and 2, then 2 and 1.
			// Zero or negative Levels skip the loop and give 0.
			Scale *= 1.0f / ScaleDivisor;
			Amplitude *= 1.0f / AmplitudeDivisor;
		}
		return Sum;
	}
}
