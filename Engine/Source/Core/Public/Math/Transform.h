/*
 * Keeps a placement as three separate values and answers questions from them directly, going
 * through a matrix only for conversion. The composing operators all end in the static Multiply,
 * while the matrix and axis constructors end in SetFromMatrix. The mapping methods work on the
 * stored quaternion and vectors, and the inverse ones undo the steps in reverse order. Setters
 * store what they are given without normalizing, so code that writes a rotation of uncertain
 * length has to call NormalizeRotation before IsValid can hold.
 */
#pragma once

// FTransform: rotation, translation and 3D scale. A point is scaled, then
// rotated, then translated. A * B applies A first, then B.

#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

class FString;

struct FTransform
{
	using FReal = double;

protected:
	// These initializers form the identity. Constructors that set a single part rely on them for
	// the rest: a transform built from a translation alone has no rotation and a scale of 1, not
	// 0.
	FQuat Rotation = FQuat(0.0, 0.0, 0.0, 1.0);
	FVector Translation = FVector(0.0, 0.0, 0.0);
	FVector Scale3D = FVector(1.0, 1.0, 1.0);

public:
	static const FTransform Identity;

	constexpr FTransform() = default;
	// The body is empty, but the member initializers above still run, so the object starts as the
	// identity and not with indeterminate values.
	explicit constexpr FTransform(ENoInit) {}
	explicit constexpr FTransform(const FVector& InTranslation) : Translation(InTranslation) {}
	explicit constexpr FTransform(const FQuat& InRotation) : Rotation(InRotation) {}
	explicit FTransform(const FRotator& InRotation) : Rotation(InRotation) {}
	constexpr FTransform(const FQuat& InRotation, const FVector& InTranslation, const FVector& InScale3D = FVector(1.0, 1.0, 1.0))
		: Rotation(InRotation), Translation(InTranslation), Scale3D(InScale3D) {}
	FTransform(const FRotator& InRotation, const FVector& InTranslation, const FVector& InScale3D = FVector(1.0, 1.0, 1.0))
		: Rotation(InRotation), Translation(InTranslation), Scale3D(InScale3D) {}
	explicit FTransform(const FMatrix& InMatrix) { SetFromMatrix(InMatrix); }
	FTransform(const FVector& InX, const FVector& InY, const FVector& InZ, const FVector& InTranslation)
	{
		// Goes through a matrix so that splitting axes into rotation and scale is done in one
		// place, SetFromMatrix.
		SetFromMatrix(FMatrix(InX, InY, InZ, InTranslation));
	}

	// ---- Composition ------------------------------------------------------------

	// A * B: first A, then B.
	FTransform operator*(const FTransform& Other) const
	{
		FTransform Output(NoInit);
		Multiply(&Output, this, &Other);
		return Output;
	}
	FTransform& operator*=(const FTransform& Other)
	{
		// The output is also the first operand here (and the second too for T *= T), so Multiply
		// must have read what it needs from A and B before it overwrites the result.
		Multiply(this, this, &Other);
		return *this;
	}
	FTransform operator*(const FQuat& Other) const
	{
		FTransform Output(NoInit);
		// Zero translation and unit scale turn the quaternion into a full transform that only
		// rotates. Because it is applied after this one, it also swings the existing translation
		// around the origin, which ConcatenateRotation does not do.
		const FTransform OtherTransform(Other, FVector::ZeroVector, FVector::OneVector);
		Multiply(&Output, this, &OtherTransform);
		return Output;
	}
	static void Multiply(FTransform* OutTransform, const FTransform* A, const FTransform* B);

	FTransform Inverse() const;
	// This transform expressed relative to Other: this = Result * Other.
	FTransform GetRelativeTransform(const FTransform& Other) const;
	FTransform GetRelativeTransformReverse(const FTransform& Other) const;
	// Afterwards this * ParentTransform gives back the old value, apart from rounding and provided
	// the parent has no zero scale component.
	void SetToRelativeTransform(const FTransform& ParentTransform) { *this = GetRelativeTransform(ParentTransform); }

	// ---- Mapping points and directions -------------------------------------------

	FVector TransformPosition(const FVector& V) const { return Rotation.RotateVector(Scale3D * V) + Translation; }
	FVector TransformPositionNoScale(const FVector& V) const { return Rotation.RotateVector(V) + Translation; }
	// Directions ignore the translation. With scale 2, no rotation and translation (10, 0, 0), the
	// input (1, 0, 0) gives (2, 0, 0) here but (12, 0, 0) through TransformPosition. A unit vector
	// need not stay unit length, so use the NoScale form where that matters.
	FVector TransformVector(const FVector& V) const { return Rotation.RotateVector(Scale3D * V); }
	FVector TransformVectorNoScale(const FVector& V) const { return Rotation.RotateVector(V); }
	FVector4 TransformFVector4(const FVector4& V) const
	{
		const FVector Rotated = Rotation.RotateVector(Scale3D * FVector(V.X, V.Y, V.Z));
		// W weighs the translation: 1 treats the input as a position, 0 as a direction. W itself
		// is returned unchanged.
		const FVector Moved = Rotated + Translation * V.W;
		return FVector4(Moved.X, Moved.Y, Moved.Z, V.W);
	}
	// A zero scale component maps to 0 instead of dividing by zero.
	FVector InverseTransformPosition(const FVector& V) const
	{
		// The scale has to come last because it was applied first, along the unrotated axes. With
		// scale 2 and translation 10 and no rotation, 12 goes to 2 and then to 1.
		return Rotation.UnrotateVector(V - Translation) * GetSafeScaleReciprocal(Scale3D);
	}
	FVector InverseTransformPositionNoScale(const FVector& V) const { return Rotation.UnrotateVector(V - Translation); }
	FVector InverseTransformVector(const FVector& V) const { return Rotation.UnrotateVector(V) * GetSafeScaleReciprocal(Scale3D); }
	FVector InverseTransformVectorNoScale(const FVector& V) const { return Rotation.UnrotateVector(V); }
	FQuat TransformRotation(const FQuat& Q) const { return Rotation * Q; }
	// Undoes TransformRotation for a unit rotation. Scale takes no part in either direction.
	FQuat InverseTransformRotation(const FQuat& Q) const { return Rotation.Inverse() * Q; }

	FMatrix ToMatrixWithScale() const;
	FMatrix ToMatrixNoScale() const;
	// Inverts the matrix and not the three parts: the inverse rotates before it scales, and with a
	// non-uniform scale that order cannot in general be written as one scale, rotation and
	// translation.
	FMatrix ToInverseMatrixWithScale() const { return ToMatrixWithScale().Inverse(); }
	void SetFromMatrix(const FMatrix& InMatrix);

	// ---- Access ---------------------------------------------------------------

	FQuat GetRotation() const { return Rotation; }
	FVector GetTranslation() const { return Translation; }
	FVector GetLocation() const { return Translation; }
	FVector GetScale3D() const { return Scale3D; }
	FRotator Rotator() const { return Rotation.Rotator(); }
	// A rotation does not change volume, so the scale alone decides. The sign tells mirroring:
	// (-1, 1, 1) gives -1, while (-1, -1, 1) gives 1 because two flips amount to a rotation.
	double GetDeterminant() const { return Scale3D.X * Scale3D.Y * Scale3D.Z; }
	FVector GetScaledAxis(EAxis::Type InAxis) const;
	FVector GetUnitAxis(EAxis::Type InAxis) const;
	double GetMaximumAxisScale() const { return Scale3D.GetAbsMax(); }
	double GetMinimumAxisScale() const { return Scale3D.GetAbsMin(); }

	void SetRotation(const FQuat& NewRotation) { Rotation = NewRotation; }
	void SetTranslation(const FVector& NewTranslation) { Translation = NewTranslation; }
	void SetLocation(const FVector& Origin) { Translation = Origin; }
	void SetScale3D(const FVector& NewScale3D) { Scale3D = NewScale3D; }
	void SetComponents(const FQuat& InRotation, const FVector& InTranslation, const FVector& InScale3D)
	{
		Rotation = InRotation;
		Translation = InTranslation;
		Scale3D = InScale3D;
	}
	void SetTranslationAndScale3D(const FVector& NewTranslation, const FVector& NewScale3D)
	{
		Translation = NewTranslation;
		Scale3D = NewScale3D;
	}
	void SetIdentity() { *this = FTransform(); }
	void AddToTranslation(const FVector& DeltaTranslation) { Translation += DeltaTranslation; }
	void ConcatenateRotation(const FQuat& DeltaRotation) { Rotation = Rotation * DeltaRotation; }
	void MultiplyScale3D(const FVector& Scale3DMultiplier) { Scale3D *= Scale3DMultiplier; }
	void CopyRotation(const FTransform& Other) { Rotation = Other.Rotation; }
	void CopyTranslation(const FTransform& Other) { Translation = Other.Translation; }
	void CopyScale3D(const FTransform& Other) { Scale3D = Other.Scale3D; }
	void NormalizeRotation() { Rotation.Normalize(); }
	bool IsRotationNormalized() const { return Rotation.IsNormalized(); }
	FTransform GetScaled(double Scale) const
	{
		FTransform A(*this);
		// Only the scale of the copy changes. The translation stays, so the result grows around
		// its own origin and does not move away from the parent's.
		A.Scale3D *= Scale;
		return A;
	}
	FTransform GetScaled(const FVector& Scale) const
	{
		FTransform A(*this);
		A.Scale3D *= Scale;
		return A;
	}

	bool ContainsNaN() const { return Translation.ContainsNaN() || Rotation.ContainsNaN() || Scale3D.ContainsNaN(); }
	// A zero scale still counts as valid, although points cannot be mapped back through it without
	// loss.
	bool IsValid() const { return !ContainsNaN() && Rotation.IsNormalized(); }
	bool RotationEquals(const FTransform& Other, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		return Rotation.Equals(Other.Rotation, Tolerance);
	}
	bool TranslationEquals(const FTransform& Other, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		return Translation.Equals(Other.Translation, Tolerance);
	}
	bool Scale3DEquals(const FTransform& Other, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		return Scale3D.Equals(Other.Scale3D, Tolerance);
	}
	bool Equals(const FTransform& Other, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		// One absolute tolerance serves quaternion, translation and scale alike, though they
		// measure different things. Choose it for the strictest of the three or call the separate
		// tests.
		return RotationEquals(Other, Tolerance) && TranslationEquals(Other, Tolerance) && Scale3DEquals(Other, Tolerance);
	}
	bool EqualsNoScale(const FTransform& Other, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		return RotationEquals(Other, Tolerance) && TranslationEquals(Other, Tolerance);
	}
	// Exact equality of all ten numbers.
	bool Identical(const FTransform& Other) const
	{
		return Rotation == Other.Rotation && Translation == Other.Translation && Scale3D == Other.Scale3D;
	}

	// Component-wise 1/s, with 0 for components whose size is at most Tolerance.
	static FVector GetSafeScaleReciprocal(const FVector& InScale, double Tolerance = UE_SMALL_NUMBER)
	{
		// (2, 0, -4) gives (0.5, 0, -0.25). A NaN component fails the comparison and stays NaN, so
		// bad input remains visible.
		return FVector(FMath::Abs(InScale.X) <= Tolerance ? 0.0 : 1.0 / InScale.X,
			FMath::Abs(InScale.Y) <= Tolerance ? 0.0 : 1.0 / InScale.Y,
			FMath::Abs(InScale.Z) <= Tolerance ? 0.0 : 1.0 / InScale.Z);
	}
	static bool AnyHasNegativeScale(const FVector& InScale3D, const FVector& InOtherScale3D)
	{
		// A quaternion cannot hold a mirrored axis, so code that combines two transforms may need
		// to know about one. The comparison is strict: -0.0 does not count as negative.
		return InScale3D.X < 0.0 || InScale3D.Y < 0.0 || InScale3D.Z < 0.0 || InOtherScale3D.X < 0.0 || InOtherScale3D.Y < 0.0
			|| InOtherScale3D.Z < 0.0;
	}

	// "X,Y,Z|Pitch,Yaw,Roll|SX,SY,SZ" with %f each.
	FString ToString() const;
};

// Defined after the struct because the type is still incomplete inside its own body; inline lets
// every file that includes the header share this one object.
inline const FTransform FTransform::Identity(FQuat(0.0, 0.0, 0.0, 1.0), FVector(0.0, 0.0, 0.0), FVector(1.0, 1.0, 1.0));

using FTransform3d = FTransform;
