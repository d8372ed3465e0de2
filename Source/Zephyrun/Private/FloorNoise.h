#pragma once

// Seeded gradient noise for the ground beside the track. The hash reseeds the
// process-wide 15-bit generator at every lattice corner, so a seed gives the same
// ground wherever that generator and the C library's sinf/cosf are the same.
#include "CoreTypes.h"

#include <array>

namespace FloorNoise
{
	using FHashTable = std::array<float, 11>;

	// Seeds the process-wide generator and fills the table with 1000 × its draws.
	void FillHashTable(FHashTable& T, int32 Seed);
	// The gradient contribution of lattice corner (ix, iy, iz, iw) at (x, y, z, w):
	// reseeds the generator from the corner and draws four gradient components.
	float PositionHash(const FHashTable& T, float ix, float x, float iy, float y, float iz, float z, float iw, float w);
	// One octave with cells of Scale (1 for a scale of 0 or less), times Amplitude.
	float GradientNoise(const FHashTable& T, float x, float y, float z, float Scale, float Amplitude);
	// Levels octaves, each with the scale and amplitude divided by the divisors.
	float FractalNoise(const FHashTable& T, float x, float y, float z, int32 Levels, float Scale, float Amplitude, float ScaleDivisor,
		float AmplitudeDivisor);
}
