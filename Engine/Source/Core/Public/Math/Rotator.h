/*
 * Keeps three angles exactly as given and wraps them when asked. ClampAxis and NormalizeAxis do
 * the wrapping, and the tolerant comparisons rest on them, so whole turns don't count there. The
 * operators work on each angle separately: adding two rotators adds their angles, which in general
 * is not one rotation followed by the other. For that, convert with Quaternion and multiply.
 */
#pragma once

// FRotator: pitch, yaw and roll in degrees (doubles). Positive yaw turns +X
// towards +Y, positive pitch turns +X towards +Z, positive roll turns +Z
// towards +Y; roll is applied first, then pitch, then yaw.

#include "Math/Vector.h"

// Declared but not included, because Quat.h includes this header.
struct FQuat;
class FString;

struct FRotator
{
	using FReal = double;

	double Pitch = 0.0;
	double Yaw = 0.0;
	double Roll = 0.0;

	static const FRotator ZeroRotator;

	constexpr FRotator() = default;
	explicit constexpr FRotator(EForceInit) {}
	explicit constexpr FRotator(double InF) : Pitch(InF), Yaw(InF), Roll(InF) {}
	constexpr FRotator(double InPitch, double InYaw, double InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}
	explicit FRotator(const FQuat& Quat);

	// The sum isn't wrapped: yaw 350 plus yaw 20 gives 370, which GetNormalized turns into 10.
	constexpr FRotator operator+(const FRotator& R) const { return FRotator(Pitch + R.Pitch, Yaw + R.Yaw, Roll + R.Roll); }
	constexpr FRotator operator-(const FRotator& R) const { return FRotator(Pitch - R.Pitch, Yaw - R.Yaw, Roll - R.Roll); }
	constexpr FRotator operator*(double Scale) const { return FRotator(Pitch * Scale, Yaw * Scale, Roll * Scale); }
	constexpr FRotator operator-() const { return FRotator(-Pitch, -Yaw, -Roll); }
	FRotator& operator*=(double Scale) { Pitch *= Scale; Yaw *= Scale; Roll *= Scale; return *this; }
	FRotator& operator+=(const FRotator& R) { Pitch += R.Pitch; Yaw += R.Yaw; Roll += R.Roll; return *this; }
	FRotator& operator-=(const FRotator& R) { Pitch -= R.Pitch; Yaw -= R.Yaw; Roll -= R.Roll; return *this; }
	// Compares the raw angles, so yaw 0 and yaw 360 differ here, while Equals treats them as the
	// same.
	constexpr bool operator==(const FRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
	constexpr bool operator!=(const FRotator& R) const { return !(*this == R); }

	bool IsNearlyZero(double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		return FMath::Abs(NormalizeAxis(Pitch)) <= Tolerance && FMath::Abs(NormalizeAxis(Yaw)) <= Tolerance
			&& FMath::Abs(NormalizeAxis(Roll)) <= Tolerance;
	}
	bool IsZero() const { return ClampAxis(Pitch) == 0.0 && ClampAxis(Yaw) == 0.0 && ClampAxis(Roll) == 0.0; }
	// Same orientation per axis, up to whole turns.
	bool Equals(const FRotator& R, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		// The difference is wrapped, not each angle, so values on both sides of the seam still
		// match: 179.99999 and -179.99999 differ by 359.99998, which wraps to -0.00002.
		return FMath::Abs(NormalizeAxis(Pitch - R.Pitch)) <= Tolerance && FMath::Abs(NormalizeAxis(Yaw - R.Yaw)) <= Tolerance
			&& FMath::Abs(NormalizeAxis(Roll - R.Roll)) <= Tolerance;
	}
	// Changes this rotator and returns a copy of it, so a second call chained onto the result
	// changes only the copy.
	FRotator Add(double DeltaPitch, double DeltaYaw, double DeltaRoll)
	{
		Yaw += DeltaYaw;
		Pitch += DeltaPitch;
		Roll += DeltaRoll;
		return *this;
	}
	bool ContainsNaN() const { return !FMath::IsFinite(Pitch) || !FMath::IsFinite(Yaw) || !FMath::IsFinite(Roll); }

	// Each axis into (-180, 180].
	void Normalize()
	{
		Pitch = NormalizeAxis(Pitch);
		Yaw = NormalizeAxis(Yaw);
		Roll = NormalizeAxis(Roll);
	}
	FRotator GetNormalized() const
	{
		FRotator Rot = *this;
		Rot.Normalize();
		return Rot;
	}
	// Each axis into [0, 360).
	FRotator GetDenormalized() const { return FRotator(ClampAxis(Pitch), ClampAxis(Yaw), ClampAxis(Roll)); }
	FRotator Clamp() const { return GetDenormalized(); }
	FRotator GetInverse() const;
	FRotator GridSnap(const FRotator& RotGrid) const;

	// The direction of +X under this rotation.
	FVector Vector() const;
	FQuat Quaternion() const;
	// (Roll, Pitch, Yaw) in degrees.
	FVector Euler() const { return FVector(Roll, Pitch, Yaw); }
	FVector RotateVector(const FVector& V) const;
	FVector UnrotateVector(const FVector& V) const;

	// [0, 360)
	static double ClampAxis(double Angle)
	{
		// Fmod keeps the sign of its first argument, which is why a negative remainder needs a
		// turn added: -450 gives -90, then 270.
		Angle = FMath::Fmod(Angle, 360.0);
		if (Angle < 0.0)
		{
			Angle += 360.0;
		}
		return Angle;
	}
	// (-180, 180]
	static double NormalizeAxis(double Angle)
	{
		Angle = ClampAxis(Angle);
		// The strict comparison keeps 180 as it is, and -180 also ends up as 180, because
		// ClampAxis has already made it positive. 270 becomes -90.
		if (Angle > 180.0)
		{
			Angle -= 360.0;
		}
		return Angle;
	}
	// One step is 1.40625 degrees. The mask wraps whole turns and negative angles: 360 gives 256,
	// which becomes 0, and -90 gives -64, which becomes 192.
	static uint8 CompressAxisToByte(double Angle) { return static_cast<uint8>(FMath::RoundToInt(Angle * 256.0 / 360.0) & 0xFF); }
	// The result is never negative, so -90 stored as 192 comes back as 270; use NormalizeAxis to
	// get the signed form.
	static double DecompressAxisFromByte(uint8 Angle) { return Angle * 360.0 / 256.0; }
	// Same scheme with steps of about 0.0055 degrees: -90 is stored as 49152.
	static uint16 CompressAxisToShort(double Angle) { return static_cast<uint16>(FMath::RoundToInt(Angle * 65536.0 / 360.0) & 0xFFFF); }
	static double DecompressAxisFromShort(uint16 Angle) { return Angle * 360.0 / 65536.0; }
	// Undoes Euler(), so the components change places: (10, 20, 30) becomes pitch 20, yaw 30, roll
	// 10.
	static FRotator MakeFromEuler(const FVector& Euler) { return FRotator(Euler.Y, Euler.Z, Euler.X); }

	// "P=%f Y=%f R=%f"
	FString ToString() const;
};

constexpr FRotator operator*(double Scale, const FRotator& R) { return R * Scale; }

inline const FRotator FRotator::ZeroRotator(0.0, 0.0, 0.0);

using FRotator3d = FRotator;
