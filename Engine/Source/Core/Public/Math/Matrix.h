/*
 * Declares the 4x4 transform and a family of structs that build particular kinds of it. Those
 * structs add constructors and static functions but no data, so their Make functions can return a
 * plain FMatrix by value without losing anything. Points and directions take the same path through
 * TransformFVector4 and differ in the fourth component they bring. Rotators and quaternions come
 * in through the builder structs and go out through Rotator and ToQuat.
 */
#pragma once

// FMatrix: 4x4 doubles, row-vector convention as in the engine: a point P maps
// to P * M, the rows 0..2 are the (scaled) X, Y and Z axes and row 3 the origin.

#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector4.h"

// A plane kept as a normal in X, Y, Z and an offset W: a point P lies on it when the dot product
// of P and the normal equals W. FMatrix also takes four of these as its rows.
struct FPlane : public FVector
{
	double W = 0.0;

	constexpr FPlane() = default;
	constexpr FPlane(double InX, double InY, double InZ, double InW) : FVector(InX, InY, InZ), W(InW) {}
	constexpr FPlane(const FVector& InNormal, double InW) : FVector(InNormal), W(InW) {}
	// The offset is the base point's dot product with the normal: base (0, 0, 5) with normal (0,
	// 0, 1) gives W = 5.
	FPlane(const FVector& InBase, const FVector& InNormal) : FVector(InNormal), W(InBase | InNormal) {}
	// With a unit normal this is the signed distance, positive on the side the normal points to.
	// For normal (0, 0, 1) and W = 5, the point (3, 4, 7) gives 2. A longer normal scales the
	// result.
	double PlaneDot(const FVector& P) const { return X * P.X + Y * P.Y + Z * P.Z - W; }
	FVector GetNormal() const { return FVector(X, Y, Z); }
};

struct FMatrix
{
	// Row first, then column, so M[3][0] is the X of the origin.
	alignas(16) double M[4][4];

	static const FMatrix Identity;

	// Starts as the identity (the engine leaves it uninitialised).
	constexpr FMatrix() : M{{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}} {}
	// Gives all zeros, bottom right element included, and not the identity that the default
	// constructor builds. Fill it in before using it as a transform.
	explicit constexpr FMatrix(EForceInit) : M{} {}
	FMatrix(const FPlane& InX, const FPlane& InY, const FPlane& InZ, const FPlane& InW);
	// Axes and origin; the fourth column is (0, 0, 0, 1).
	FMatrix(const FVector& InX, const FVector& InY, const FVector& InZ, const FVector& InW);

	void SetIdentity() { *this = FMatrix(); }

	FMatrix operator*(const FMatrix& Other) const;
	// The product is finished in a temporary before the assignment, so no element is overwritten
	// while it is still needed. Since points multiply from the left, Other takes effect after the
	// transform already held here.
	FMatrix& operator*=(const FMatrix& Other) { *this = *this * Other; return *this; }
	FMatrix operator+(const FMatrix& Other) const;
	FMatrix operator*(double Other) const;
	bool operator==(const FMatrix& Other) const;
	bool operator!=(const FMatrix& Other) const { return !(*this == Other); }
	bool Equals(const FMatrix& Other, double Tolerance = UE_KINDA_SMALL_NUMBER) const;

	FVector4 TransformFVector4(const FVector4& V) const;
	// The 1 in W brings in row 3, so the origin is added: with a translation of (10, 0, 0), the
	// point (1, 2, 3) goes to (11, 2, 3).
	FVector4 TransformPosition(const FVector& V) const { return TransformFVector4(FVector4(V.X, V.Y, V.Z, 1.0)); }
	FVector InverseTransformPosition(const FVector& V) const;
	// The 0 in W cancels row 3, so directions are rotated and scaled but not moved.
	FVector4 TransformVector(const FVector& V) const { return TransformFVector4(FVector4(V.X, V.Y, V.Z, 0.0)); }
	FVector InverseTransformVector(const FVector& V) const;

	FMatrix GetTransposed() const;
	double Determinant() const;
	double RotDeterminant() const;
	// Inverse with a check for singularity: a singular matrix gives the identity.
	FMatrix Inverse() const;
	FMatrix InverseFast() const;
	FMatrix TransposeAdjoint() const;

	void RemoveScaling(double Tolerance = UE_SMALL_NUMBER);
	FMatrix GetMatrixWithoutScale(double Tolerance = UE_SMALL_NUMBER) const;
	// Not const, unlike GetScaleVector, so it can't be called on a const matrix.
	FVector ExtractScaling(double Tolerance = UE_SMALL_NUMBER);
	FVector GetScaleVector(double Tolerance = UE_SMALL_NUMBER) const;
	FMatrix RemoveTranslation() const;
	FMatrix ConcatTranslation(const FVector& Translation) const;
	bool ContainsNaN() const;
	void ScaleTranslation(const FVector& Scale3D);
	double GetMaximumAxisScale() const;
	FMatrix ApplyScale(double Scale) const;

	FVector GetOrigin() const { return FVector(M[3][0], M[3][1], M[3][2]); }
	// Leaves M[3][3] as it was; on a matrix made with EForceInit that element stays 0 after this
	// call.
	void SetOrigin(const FVector& NewOrigin)
	{
		M[3][0] = NewOrigin.X;
		M[3][1] = NewOrigin.Y;
		M[3][2] = NewOrigin.Z;
	}
	FVector GetScaledAxis(EAxis::Type Axis) const;
	void GetScaledAxes(FVector& X, FVector& Y, FVector& Z) const;
	// Normalising takes the scale out of the row. An axis scaled down to nothing gives the zero
	// vector, so callers that need a unit vector must handle that case.
	FVector GetUnitAxis(EAxis::Type Axis) const { return GetScaledAxis(Axis).GetSafeNormal(); }
	void GetUnitAxes(FVector& X, FVector& Y, FVector& Z) const;
	void SetAxis(int32 i, const FVector& Axis);
	void SetAxes(const FVector* Axis0 = nullptr, const FVector* Axis1 = nullptr, const FVector* Axis2 = nullptr,
		const FVector* Origin = nullptr);
	FVector GetColumn(int32 i) const;
	void SetColumn(int32 i, const FVector& Value);

	FRotator Rotator() const;
	FQuat ToQuat() const { return FQuat(*this); }
};

// Rotation then translation.
struct FRotationTranslationMatrix : public FMatrix
{
	FRotationTranslationMatrix(const FRotator& Rot, const FVector& Origin);
	static FMatrix Make(const FRotator& Rot, const FVector& Origin) { return FRotationTranslationMatrix(Rot, Origin); }
};

struct FRotationMatrix : public FRotationTranslationMatrix
{
	explicit FRotationMatrix(const FRotator& Rot) : FRotationTranslationMatrix(Rot, FVector::ZeroVector) {}
	// The Make overloads here hide the inherited one that takes an origin; use
	// FRotationTranslationMatrix::Make when a translation is needed.
	static FMatrix Make(const FRotator& Rot) { return FRotationMatrix(Rot); }
	static FMatrix Make(const FQuat& Rot);

	// Bases built from one or two given axes. The first axis named is kept
	// (normalised); the second is made orthogonal to it. When the two are
	// parallel, or only one is given, world up (or world X when the axis is
	// vertical) stands in for the missing direction.
	static FMatrix MakeFromX(const FVector& XAxis);
	static FMatrix MakeFromY(const FVector& YAxis);
	static FMatrix MakeFromZ(const FVector& ZAxis);
	static FMatrix MakeFromXY(const FVector& XAxis, const FVector& YAxis);
	static FMatrix MakeFromXZ(const FVector& XAxis, const FVector& ZAxis);
	static FMatrix MakeFromYX(const FVector& YAxis, const FVector& XAxis);
	static FMatrix MakeFromYZ(const FVector& YAxis, const FVector& ZAxis);
	static FMatrix MakeFromZX(const FVector& ZAxis, const FVector& XAxis);
	static FMatrix MakeFromZY(const FVector& ZAxis, const FVector& YAxis);
};

struct FQuatRotationTranslationMatrix : public FMatrix
{
	FQuatRotationTranslationMatrix(const FQuat& Q, const FVector& Origin);
	static FMatrix Make(const FQuat& Q, const FVector& Origin) { return FQuatRotationTranslationMatrix(Q, Origin); }
};

struct FQuatRotationMatrix : public FQuatRotationTranslationMatrix
{
	explicit FQuatRotationMatrix(const FQuat& Q) : FQuatRotationTranslationMatrix(Q, FVector::ZeroVector) {}
	static FMatrix Make(const FQuat& Q) { return FQuatRotationMatrix(Q); }
};

struct FScaleMatrix : public FMatrix
{
	// Uniform scale is the vector form with the same factor three times, so both share one
	// implementation.
	explicit FScaleMatrix(double Scale) : FScaleMatrix(FVector(Scale)) {}
	explicit FScaleMatrix(const FVector& Scale);
	static FMatrix Make(double Scale) { return FScaleMatrix(Scale); }
	static FMatrix Make(const FVector& Scale) { return FScaleMatrix(Scale); }
};

struct FTranslationMatrix : public FMatrix
{
	explicit FTranslationMatrix(const FVector& Delta);
	static FMatrix Make(const FVector& Delta) { return FTranslationMatrix(Delta); }
};

struct FScaleRotationTranslationMatrix : public FMatrix
{
	FScaleRotationTranslationMatrix(const FVector& Scale, const FRotator& Rot, const FVector& Origin);
};

// The empty braces run the default constructor, so this holds ones on the diagonal, not zeros.
// That constructor is constexpr, so the value is ready before any dynamic initialisation runs.
inline const FMatrix FMatrix::Identity{};

using FMatrix44d = FMatrix;
