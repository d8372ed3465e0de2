#pragma once

// FRandomStream: the engine's seeded generator, bit for bit. A draw mutates the
// seed (seed * 196314165 + 907633515, 32-bit wrap-around) and turns its top 23
// bits into the mantissa of a float in [1, 2), minus 1.

#include <cstring>

#include "Math/Matrix.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"

class FString;

struct FRandomStream
{
	// Both are reflected fields of the structure; content can read and write them.
	int32 InitialSeed = 0;
	mutable int32 Seed = 0;

	constexpr FRandomStream() = default;
	explicit constexpr FRandomStream(int32 InSeed) : InitialSeed(InSeed), Seed(InSeed) {}

	// Sets the initial and the current seed.
	void Initialize(int32 InSeed)
	{
		InitialSeed = InSeed;
		Seed = InSeed;
	}
	// Back to the initial seed.
	void Reset() const { Seed = InitialSeed; }
	int32 GetInitialSeed() const { return InitialSeed; }
	int32 GetCurrentSeed() const { return Seed; }
	// Seeds from the process-wide sequence (one draw of it).
	void GenerateNewSeed() { Initialize(FMath::Rand()); }

	// [0, 1)
	float GetFraction() const
	{
		MutateSeed();
		const uint32 Bits = 0x3F800000U | (static_cast<uint32>(Seed) >> 9);
		float Result;
		std::memcpy(&Result, &Bits, sizeof(Result));
		return Result - 1.0f;
	}
	uint32 GetUnsignedInt() const
	{
		MutateSeed();
		return static_cast<uint32>(Seed);
	}
	float FRand() const { return GetFraction(); }

	// An index below A: trunc(fraction * A) in float; 0 without a draw when A < 1.
	int32 RandHelper(int32 A) const { return (A > 0) ? FMath::TruncToInt32(GetFraction() * static_cast<float>(A)) : 0; }
	// Both ends included; the ends may be given in either order.
	int32 RandRange(int32 Min, int32 Max) const
	{
		const int32 Lo = FMath::Min(Min, Max);
		const int32 Hi = FMath::Max(Min, Max);
		const int32 Range = static_cast<int32>(static_cast<uint32>(Hi) - static_cast<uint32>(Lo) + 1u);
		return static_cast<int32>(static_cast<uint32>(Lo) + static_cast<uint32>(RandHelper(Range)));
	}
	// lo + (hi - lo) * fraction, with lo/hi the smaller and larger end, worked out
	// in double and rounded to float.
	float FRandRange(float InMin, float InMax) const
	{
		const float Lo = FMath::Min(InMin, InMax);
		const float Hi = FMath::Max(InMin, InMax);
		const double Fraction = GetFraction();
		return static_cast<float>(static_cast<double>(Lo) + (static_cast<double>(Hi) - static_cast<double>(Lo)) * Fraction);
	}

	// A uniform unit vector: three draws (X, Y, Z) per try until the point lies in
	// the unit ball and away from its centre.
	FVector GetUnitVector() const
	{
		FVector Result;
		double L;
		do
		{
			Result.X = GetFraction() * 2.f - 1.f;
			Result.Y = GetFraction() * 2.f - 1.f;
			Result.Z = GetFraction() * 2.f - 1.f;
			L = Result.SizeSquared();
		} while (L > 1.0 || L < UE_KINDA_SMALL_NUMBER);
		return Result.GetUnsafeNormal();
	}
	FVector VRand() const { return GetUnitVector(); }

	// A unit vector within a cone about Dir. With a half-angle above 0: two draws
	// (u, then v), theta = 2 pi u, phi = acos(2v - 1) mod half-angle; Dir is turned
	// by phi about its rotation's Y axis, then by theta about Dir. Otherwise Dir,
	// normalised, without a draw.
	FVector VRandCone(const FVector& Dir, float ConeHalfAngleRad) const
	{
		if (ConeHalfAngleRad > 0.f)
		{
			const float RandU = FRand();
			const float RandV = FRand();
			const float Theta = 2.f * UE_PI * RandU;
			float Phi = FMath::Acos((2.f * RandV) - 1.f);
			Phi = FMath::Fmod(Phi, ConeHalfAngleRad);

			const FMatrix DirMat = FRotationMatrix(Dir.Rotation());
			const FVector DirZ = DirMat.GetScaledAxis(EAxis::X);
			const FVector DirY = DirMat.GetScaledAxis(EAxis::Y);

			FVector Result = Dir.RotateAngleAxis(Phi * 180.f / UE_PI, DirY);
			Result = Result.RotateAngleAxis(Theta * 180.f / UE_PI, DirZ);
			return Result.GetSafeNormal();
		}
		return Dir.GetSafeNormal();
	}
	// Elliptical cone: separate horizontal and vertical half-angles.
	FVector VRandCone(const FVector& Dir, float HorizontalConeHalfAngleRad, float VerticalConeHalfAngleRad) const
	{
		if (VerticalConeHalfAngleRad > 0.f && HorizontalConeHalfAngleRad > 0.f)
		{
			const float RandU = FRand();
			const float RandV = FRand();
			float Theta = 2.f * UE_PI * RandU;
			float Phi = FMath::Acos((2.f * RandV) - 1.f);
			float ConeHalfAngleRad = FMath::Square(FMath::Cos(Theta) / VerticalConeHalfAngleRad)
				+ FMath::Square(FMath::Sin(Theta) / HorizontalConeHalfAngleRad);
			ConeHalfAngleRad = FMath::Sqrt(1.f / ConeHalfAngleRad);
			Phi = FMath::Fmod(Phi, ConeHalfAngleRad);

			const FMatrix DirMat = FRotationMatrix(Dir.Rotation());
			const FVector DirZ = DirMat.GetScaledAxis(EAxis::X);
			const FVector DirY = DirMat.GetScaledAxis(EAxis::Y);

			FVector Result = Dir.RotateAngleAxis(Phi * 180.f / UE_PI, DirY);
			Result = Result.RotateAngleAxis(Theta * 180.f / UE_PI, DirZ);
			return Result.GetSafeNormal();
		}
		return Dir.GetSafeNormal();
	}

	// "FRandomStream(InitialSeed=%i, Seed=%u)"
	FString ToString() const;

protected:
	void MutateSeed() const
	{
		Seed = static_cast<int32>(static_cast<uint32>(Seed) * 196314165U + 907633515U);
	}
};
