/*
 * Gives the engine its three-component vector as a plain value type, with arithmetic, products,
 * lengths, normalising, clamping, projection and rotation written inline. The named products and
 * distances are thin wrappers that end in operator^, operator| or a squared sum, so a change to
 * one of those reaches the wrappers too. Normalising comes in forms that differ in how they treat
 * a vector too short to have a direction: refuse, substitute a fallback, or skip the test. The
 * shared constants are declared inside the struct and defined after it, and the constructor from
 * FVector4 gets its body in Vector4.h, which includes this header.
 */
#pragma once

// FVector: three doubles, in the engine's left-handed, Z-up frame (X forward,
// Y right, Z up). Tolerances follow the engine: the single-precision small
// numbers, promoted to double.

#include "Math/UnrealMathUtility.h"
#include "Math/Vector2D.h"
#include "Templates/TypeHash.h"

// Declarations are enough here because these types appear in this header just as references and
// return types. Including Vector4.h instead would make a cycle, since that header needs the full
// FVector.
struct FRotator;
struct FQuat;
struct FVector4;
struct FIntVector;
struct FLinearColor;
class FString;

namespace EAxis
{
	// None takes the value 0, so X, Y and Z are 1, 2 and 3, one more than the indices operator[]
	// expects. The enum converts to int32 silently, so V[EAxis::X] would compile and read Y; go
	// through GetComponentForAxis instead.
	enum Type
	{
		None,
		X,
		Y,
		Z,
	};
}

struct FVector
{
	using FReal = double;

	// The initialisers make a default-constructed vector zero, and the EForceInit constructor
	// relies on them as well.
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;

	// These can be declared but not defined here, because FVector is still incomplete inside its
	// own body.
	static const FVector ZeroVector;
	static const FVector OneVector;
	static const FVector UpVector;
	static const FVector DownVector;
	static const FVector ForwardVector;
	static const FVector BackwardVector;
	static const FVector RightVector;
	static const FVector LeftVector;
	static const FVector XAxisVector;
	static const FVector YAxisVector;
	static const FVector ZAxisVector;

	static FVector Zero() { return ZeroVector; }
	static FVector One() { return OneVector; }
	static FVector UnitX() { return XAxisVector; }
	static FVector UnitY() { return YAxisVector; }
	static FVector UnitZ() { return ZAxisVector; }

	constexpr FVector() = default;
	explicit constexpr FVector(EForceInit) {}
	// Explicit, so that a bare number does not turn into a vector unasked when passed to a
	// function that takes one.
	explicit constexpr FVector(double InF) : X(InF), Y(InF), Z(InF) {}
	constexpr FVector(double InX, double InY, double InZ) : X(InX), Y(InY), Z(InZ) {}
	explicit constexpr FVector(const FVector2D& V, double InZ) : X(V.X), Y(V.Y), Z(InZ) {}
	// Copies X, Y and Z and drops W without dividing by it.
	explicit FVector(const FVector4& V);
	explicit FVector(const FIntVector& V);
	explicit FVector(const FLinearColor& C);

	constexpr FVector operator+(const FVector& V) const { return FVector(X + V.X, Y + V.Y, Z + V.Z); }
	constexpr FVector operator-(const FVector& V) const { return FVector(X - V.X, Y - V.Y, Z - V.Z); }
	constexpr FVector operator*(const FVector& V) const { return FVector(X * V.X, Y * V.Y, Z * V.Z); }
	// There is no test for zero: a zero component in V gives infinity, or NaN when the matching
	// component here is zero too.
	constexpr FVector operator/(const FVector& V) const { return FVector(X / V.X, Y / V.Y, Z / V.Z); }
	constexpr FVector operator+(double Bias) const { return FVector(X + Bias, Y + Bias, Z + Bias); }
	constexpr FVector operator-(double Bias) const { return FVector(X - Bias, Y - Bias, Z - Bias); }
	constexpr FVector operator*(double Scale) const { return FVector(X * Scale, Y * Scale, Z * Scale); }
	FVector operator/(double Scale) const
	{
		// One division and three multiplications replace three divisions, so the last bit can
		// differ from X / Scale. A Scale of zero makes the reciprocal infinite, and zero
		// components then become NaN.
		const double RScale = 1.0 / Scale;
		return FVector(X * RScale, Y * RScale, Z * RScale);
	}
	constexpr FVector operator-() const { return FVector(-X, -Y, -Z); }
	// Cross product.
	constexpr FVector operator^(const FVector& V) const
	{
		// The order of operands sets the sign: X axis ^ Y axis gives (0, 0, 1*1 - 0*0) = (0, 0,
		// 1), and swapping them gives (0, 0, -1).
		return FVector(Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X);
	}
	// Dot product.
	constexpr double operator|(const FVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }

	FVector& operator+=(const FVector& V) { X += V.X; Y += V.Y; Z += V.Z; return *this; }
	FVector& operator-=(const FVector& V) { X -= V.X; Y -= V.Y; Z -= V.Z; return *this; }
	FVector& operator*=(const FVector& V) { X *= V.X; Y *= V.Y; Z *= V.Z; return *this; }
	FVector& operator/=(const FVector& V) { X /= V.X; Y /= V.Y; Z /= V.Z; return *this; }
	// Scale is taken by value, so V *= V.X multiplies all three components by the old X. A
	// reference would change under the later multiplications.
	FVector& operator*=(double Scale) { X *= Scale; Y *= Scale; Z *= Scale; return *this; }
	FVector& operator/=(double V)
	{
		const double RV = 1.0 / V;
		X *= RV; Y *= RV; Z *= RV;
		return *this;
	}
	// Exact comparison, so results of arithmetic that differ by rounding are unequal, and a vector
	// holding NaN is not equal even to itself. Use Equals for computed values.
	constexpr bool operator==(const FVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
	constexpr bool operator!=(const FVector& V) const { return X != V.X || Y != V.Y || Z != V.Z; }
	double& operator[](int32 Index)
	{
		// The selection below has no error case of its own: where check is compiled out, an index
		// other than 0 or 1 reaches Z.
		check(Index >= 0 && Index < 3);
		return Index == 0 ? X : (Index == 1 ? Y : Z);
	}
	double operator[](int32 Index) const
	{
		check(Index >= 0 && Index < 3);
		return Index == 0 ? X : (Index == 1 ? Y : Z);
	}
	double& Component(int32 Index) { return (*this)[Index]; }
	double Component(int32 Index) const { return (*this)[Index]; }
	double GetComponentForAxis(EAxis::Type Axis) const
	{
		switch (Axis)
		{
			case EAxis::X: return X;
			case EAxis::Y: return Y;
			case EAxis::Z: return Z;
			// None lands here, as does a value outside the enum.
			default: return 0.0;
		}
	}

	// The overloaded ^ and | keep their built-in precedence, below + and the comparisons, so A | B
	// > 0.0 does not parse as a dot product compared with zero. Write (A | B) > 0.0 or use the
	// named forms.
	static constexpr FVector CrossProduct(const FVector& A, const FVector& B) { return A ^ B; }
	static constexpr double DotProduct(const FVector& A, const FVector& B) { return A | B; }
	constexpr FVector Cross(const FVector& V) const { return *this ^ V; }
	constexpr double Dot(const FVector& V) const { return *this | V; }

	bool Equals(const FVector& V, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		// The tolerance applies per axis, so the accepted region is a cube around V and not a
		// sphere. The bound is inclusive, which makes a Tolerance of 0 an exact match, and NaN
		// fails.
		return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance && FMath::Abs(Z - V.Z) <= Tolerance;
	}
	bool AllComponentsEqual(double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		// The three pairs are tested because closeness does not carry over: with a tolerance of
		// 0.1, the values 0, 0.08 and 0.16 pass for X-Y and Y-Z but fail for X-Z.
		return FMath::Abs(X - Y) <= Tolerance && FMath::Abs(X - Z) <= Tolerance && FMath::Abs(Y - Z) <= Tolerance;
	}
	void Set(double InX, double InY, double InZ) { X = InX; Y = InY; Z = InZ; }

	double GetMax() const { return FMath::Max(FMath::Max(X, Y), Z); }
	double GetAbsMax() const { return FMath::Max(FMath::Max(FMath::Abs(X), FMath::Abs(Y)), FMath::Abs(Z)); }
	double GetMin() const { return FMath::Min(FMath::Min(X, Y), Z); }
	double GetAbsMin() const { return FMath::Min(FMath::Min(FMath::Abs(X), FMath::Abs(Y)), FMath::Abs(Z)); }
	FVector GetAbs() const { return FVector(FMath::Abs(X), FMath::Abs(Y), FMath::Abs(Z)); }
	FVector ComponentMin(const FVector& Other) const { return FVector(FMath::Min(X, Other.X), FMath::Min(Y, Other.Y), FMath::Min(Z, Other.Z)); }
	FVector ComponentMax(const FVector& Other) const { return FVector(FMath::Max(X, Other.X), FMath::Max(Y, Other.Y), FMath::Max(Z, Other.Z)); }
	FVector GetSignVector() const
	{
		// Zero counts as positive, so the result holds 1 or -1 and no zeros: (-3, 0, 2) gives (-1,
		// 1, 1).
		return FVector(FMath::FloatSelect(X, 1.0, -1.0), FMath::FloatSelect(Y, 1.0, -1.0), FMath::FloatSelect(Z, 1.0, -1.0));
	}

	double Size() const { return FMath::Sqrt(X * X + Y * Y + Z * Z); }
	double Length() const { return Size(); }
	// Avoids the square root. For comparisons, square the limit and compare it with this.
	constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z; }
	constexpr double SquaredLength() const { return SizeSquared(); }
	double Size2D() const { return FMath::Sqrt(X * X + Y * Y); }
	constexpr double SizeSquared2D() const { return X * X + Y * Y; }

	bool IsNearlyZero(double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance && FMath::Abs(Z) <= Tolerance;
	}
	bool IsZero() const { return X == 0.0 && Y == 0.0 && Z == 0.0; }
	bool IsUnit(double LengthSquaredTolerance = UE_KINDA_SMALL_NUMBER) const
	{
		// The tolerance is on the squared length, whose error is about twice that of the length: a
		// length of 1.001 squares to 1.002001, an error of about 0.002.
		return FMath::Abs(1.0 - SizeSquared()) < LengthSquaredTolerance;
	}
	bool IsNormalized() const { return FMath::Abs(1.0 - SizeSquared()) < UE_THRESH_VECTOR_NORMALIZED; }
	// Tests for finite values, so infinities are reported as well as NaN.
	bool ContainsNaN() const { return !FMath::IsFinite(X) || !FMath::IsFinite(Y) || !FMath::IsFinite(Z); }

	// Normalises in place when the squared size is above Tolerance; otherwise
	// leaves the vector unchanged and answers false.
	bool Normalize(double Tolerance = UE_SMALL_NUMBER)
	{
		// Tolerance is compared with the squared size, so 0.0001 turns away lengths up to 0.01. A
		// NaN sum fails the comparison, which leaves the vector as it was and returns false.
		const double SquareSum = X * X + Y * Y + Z * Z;
		if (SquareSum > Tolerance)
		{
			const double Scale = FMath::InvSqrt(SquareSum);
			X *= Scale; Y *= Scale; Z *= Scale;
			return true;
		}
		return false;
	}
	// A unit vector stays as it is; a squared size below Tolerance gives ResultIfZero.
	FVector GetSafeNormal(double Tolerance = UE_SMALL_NUMBER, const FVector& ResultIfZero = FVector(0.0, 0.0, 0.0)) const
	{
		// A squared size exactly equal to Tolerance is still normalised here, while Normalize
		// refuses it. Tolerance must be above zero for a zero vector to reach ResultIfZero, and a
		// NaN sum passes both tests and yields NaN.
		const double SquareSum = X * X + Y * Y + Z * Z;
		if (SquareSum == 1.0)
		{
			return *this;
		}
		else if (SquareSum < Tolerance)
		{
			return ResultIfZero;
		}
		const double Scale = FMath::InvSqrt(SquareSum);
		return FVector(X * Scale, Y * Scale, Z * Scale);
	}
	FVector GetSafeNormal2D(double Tolerance = UE_SMALL_NUMBER, const FVector& ResultIfZero = FVector(0.0, 0.0, 0.0)) const
	{
		const double SquareSum = X * X + Y * Y;
		if (SquareSum == 1.0)
		{
			// A unit length in XY says nothing about Z, so (1, 0, 5) must still be flattened to
			// (1, 0, 0). ResultIfZero, by contrast, is returned as given, its Z included.
			if (Z == 0.0)
			{
				return *this;
			}
			return FVector(X, Y, 0.0);
		}
		else if (SquareSum < Tolerance)
		{
			return ResultIfZero;
		}
		const double Scale = FMath::InvSqrt(SquareSum);
		return FVector(X * Scale, Y * Scale, 0.0);
	}
	FVector GetUnsafeNormal() const
	{
		// There is no length test, so the caller must already know the vector is not zero.
		const double Scale = FMath::InvSqrt(X * X + Y * Y + Z * Z);
		return FVector(X * Scale, Y * Scale, Z * Scale);
	}
	FVector GetUnsafeNormal2D() const
	{
		const double Scale = FMath::InvSqrt(X * X + Y * Y);
		return FVector(X * Scale, Y * Scale, 0.0);
	}
	void ToDirectionAndLength(FVector& OutDir, double& OutLength) const
	{
		// Here the length itself, not its square, meets the threshold. OutLength keeps the true
		// small length even when OutDir is set to zero, so direction times length does not rebuild
		// such a vector.
		OutLength = Size();
		if (OutLength > UE_SMALL_NUMBER)
		{
			const double OneOverLength = 1.0 / OutLength;
			OutDir = FVector(X * OneOverLength, Y * OneOverLength, Z * OneOverLength);
		}
		else
		{
			OutDir = ZeroVector;
		}
	}

	FVector GetClampedToSize(double Min, double Max) const
	{
		double VecSize = Size();
		// A vector with no usable direction stays zero even if Min is positive. Otherwise the
		// direction is rescaled: (3, 4, 0) has size 5, and limits of 0 and 2 give 2 * (0.6, 0.8,
		// 0) = (1.2, 1.6, 0).
		const FVector VecDir = (VecSize > UE_SMALL_NUMBER) ? (*this / VecSize) : ZeroVector;
		VecSize = FMath::Clamp(VecSize, Min, Max);
		return VecDir * VecSize;
	}
	FVector GetClampedToSize2D(double Min, double Max) const
	{
		double VecSize2D = Size2D();
		// The division also scales Z, but that value is dropped and the original Z returned: (3,
		// 4, 7) with limits 10 and 20 becomes (6, 8, 7).
		const FVector VecDir = (VecSize2D > UE_SMALL_NUMBER) ? (*this / VecSize2D) : ZeroVector;
		VecSize2D = FMath::Clamp(VecSize2D, Min, Max);
		return FVector(VecSize2D * VecDir.X, VecSize2D * VecDir.Y, Z);
	}
	FVector GetClampedToMaxSize(double MaxSize) const
	{
		// Also catches a negative MaxSize, whose sign would be lost in the square below.
		if (MaxSize < UE_KINDA_SMALL_NUMBER)
		{
			return ZeroVector;
		}
		const double VSq = SizeSquared();
		// Comparing squares spares vectors within the limit a root. For (0, 0, 10) and a MaxSize
		// of 4, 100 > 16 and the scale is 4 * 0.1 = 0.4, giving (0, 0, 4).
		if (VSq > FMath::Square(MaxSize))
		{
			const double Scale = MaxSize * FMath::InvSqrt(VSq);
			return FVector(X * Scale, Y * Scale, Z * Scale);
		}
		return *this;
	}
	FVector GetClampedToMaxSize2D(double MaxSize) const
	{
		if (MaxSize < UE_KINDA_SMALL_NUMBER)
		{
			// Only the XY part is limited, so Z survives where GetClampedToMaxSize returns zero.
			return FVector(0.0, 0.0, Z);
		}
		const double VSq2D = SizeSquared2D();
		if (VSq2D > FMath::Square(MaxSize))
		{
			const double Scale = MaxSize * FMath::InvSqrt(VSq2D);
			return FVector(X * Scale, Y * Scale, Z);
		}
		return *this;
	}
	FVector BoundToCube(double Radius) const
	{
		// Clamping per axis can turn the vector, unlike the size clamps: (4, 1, 0) with a Radius
		// of 2 becomes (2, 1, 0).
		return FVector(FMath::Clamp(X, -Radius, Radius), FMath::Clamp(Y, -Radius, Radius), FMath::Clamp(Z, -Radius, Radius));
	}
	FVector BoundToBox(const FVector& Min, const FVector& Max) const
	{
		return FVector(FMath::Clamp(X, Min.X, Max.X), FMath::Clamp(Y, Min.Y, Max.Y), FMath::Clamp(Z, Min.Z, Max.Z));
	}
	// Dividing by A | A lets A have a length other than 1: (3, 4, 0) onto (2, 0, 0) is 6 / 4 = 1.5
	// times A, or (3, 0, 0). A zero A gives NaN.
	FVector ProjectOnTo(const FVector& A) const { return A * ((*this | A) / (A | A)); }
	// Leaves out that division, so Normal must be a unit vector or the result is scaled by its
	// squared length.
	FVector ProjectOnToNormal(const FVector& Normal) const { return Normal * (*this | Normal); }
	// Taking away the part along the normal once would flatten the vector onto the plane; twice
	// reflects it. (1, 0, -1) with normal (0, 0, 1) has dot -1 and becomes (1, 0, 1). The normal
	// must have unit length.
	FVector MirrorByVector(const FVector& MirrorNormal) const { return *this - MirrorNormal * (2.0 * (*this | MirrorNormal)); }
	FVector Reciprocal() const;

	// Rotates about Axis (a unit vector) by AngleDeg degrees, the engine's sign.
	FVector RotateAngleAxis(double AngleDeg, const FVector& Axis) const
	{
		return RotateAngleAxisRad(FMath::DegreesToRadians(AngleDeg), Axis);
	}
	FVector RotateAngleAxisRad(double AngleRad, const FVector& Axis) const
	{
		double S, C;
		FMath::SinCos(&S, &C, AngleRad);
		// These products fill the axis-angle rotation matrix, whose rows are applied below to the
		// unrotated X, Y and Z. For 90 degrees about (0, 0, 1), S is 1 and C is 0 up to rounding,
		// so (1, 0, 0) goes to (0, 1, 0). An axis that is not of unit length distorts the result.
		const double XX = Axis.X * Axis.X;
		const double YY = Axis.Y * Axis.Y;
		const double ZZ = Axis.Z * Axis.Z;
		const double XY = Axis.X * Axis.Y;
		const double YZ = Axis.Y * Axis.Z;
		const double ZX = Axis.Z * Axis.X;
		const double XS = Axis.X * S;
		const double YS = Axis.Y * S;
		const double ZS = Axis.Z * S;
		const double OMC = 1.0 - C;
		return FVector(
			(OMC * XX + C) * X + (OMC * XY - ZS) * Y + (OMC * ZX + YS) * Z,
			(OMC * XY + ZS) * X + (OMC * YY + C) * Y + (OMC * YZ - XS) * Z,
			(OMC * ZX - YS) * X + (OMC * YZ + XS) * Y + (OMC * ZZ + C) * Z);
	}

	// Yaw = atan2(Y, X), pitch = atan2(Z, size in XY), roll 0.
	FRotator Rotation() const;
	FRotator ToOrientationRotator() const;
	FQuat ToOrientationQuat() const;

	static double Dist(const FVector& V1, const FVector& V2) { return FMath::Sqrt(DistSquared(V1, V2)); }
	static double Distance(const FVector& V1, const FVector& V2) { return Dist(V1, V2); }
	static constexpr double DistSquared(const FVector& V1, const FVector& V2)
	{
		return FMath::Square(V2.X - V1.X) + FMath::Square(V2.Y - V1.Y) + FMath::Square(V2.Z - V1.Z);
	}
	static double Dist2D(const FVector& V1, const FVector& V2) { return FMath::Sqrt(DistSquared2D(V1, V2)); }
	static double DistXY(const FVector& V1, const FVector& V2) { return Dist2D(V1, V2); }
	static constexpr double DistSquared2D(const FVector& V1, const FVector& V2)
	{
		return FMath::Square(V2.X - V1.X) + FMath::Square(V2.Y - V1.Y);
	}
	static constexpr double DistSquaredXY(const FVector& V1, const FVector& V2) { return DistSquared2D(V1, V2); }
	static double BoxPushOut(const FVector& Normal, const FVector& Size)
	{
		// Finds how far a box centred on the origin reaches along Normal, with Size holding its
		// half-extents. The absolute values pick the farthest corner: (0.6, 0.8, 0) and (10, 5, 1)
		// give 6 + 4 + 0 = 10.
		return FMath::Abs(Normal.X * Size.X) + FMath::Abs(Normal.Y * Size.Y) + FMath::Abs(Normal.Z * Size.Z);
	}
	static FVector Min(const FVector& A, const FVector& B) { return A.ComponentMin(B); }
	static FVector Max(const FVector& A, const FVector& B) { return A.ComponentMax(B); }
	static FVector Min3(const FVector& A, const FVector& B, const FVector& C) { return A.ComponentMin(B).ComponentMin(C); }
	static FVector Max3(const FVector& A, const FVector& B, const FVector& C) { return A.ComponentMax(B).ComponentMax(C); }
	// The parameters hide the members of the same names and are whole vectors. The result is the
	// signed volume they span, and swapping two of them flips the sign.
	static double Triple(const FVector& X, const FVector& Y, const FVector& Z) { return X | (Y ^ Z); }
	static FVector RadiansToDegrees(const FVector& RadVector) { return RadVector * (180.0 / UE_DOUBLE_PI); }
	static FVector DegreesToRadians(const FVector& DegVector) { return DegVector * (UE_DOUBLE_PI / 180.0); }
	static bool PointsAreSame(const FVector& P, const FVector& Q)
	{
		// The bound is strict and per axis, and tighter than the plane threshold it is taken from.
		return FMath::Abs(P.X - Q.X) < UE_THRESH_POINT_ON_PLANE * 0.02f && FMath::Abs(P.Y - Q.Y) < UE_THRESH_POINT_ON_PLANE * 0.02f
			&& FMath::Abs(P.Z - Q.Z) < UE_THRESH_POINT_ON_PLANE * 0.02f;
	}
	static bool Parallel(const FVector& Normal1, const FVector& Normal2, double ParallelCosineThreshold = UE_THRESH_NORMALS_ARE_PARALLEL)
	{
		// Both inputs must be unit vectors for the dot product to be a cosine. Taking its absolute
		// value makes opposite directions count as parallel: (0, 0, 1) and (0, 0, -1) give 1.
		const double NormalDot = Normal1 | Normal2;
		return FMath::Abs(NormalDot) >= ParallelCosineThreshold;
	}
	static bool Orthogonal(const FVector& Normal1, const FVector& Normal2, double OrthogonalCosineThreshold = UE_THRESH_NORMALS_ARE_ORTHOGONAL)
	{
		const double NormalDot = Normal1 | Normal2;
		return FMath::Abs(NormalDot) <= OrthogonalCosineThreshold;
	}
	static double PointPlaneDist(const FVector& Point, const FVector& PlaneBase, const FVector& PlaneNormal)
	{
		// The sign tells the side: positive where PlaneNormal points. Point (0, 0, 5), base (0, 0,
		// 2) and normal (0, 0, 1) give 3. The value is a true distance for a unit normal.
		return (Point - PlaneBase) | PlaneNormal;
	}
	// Removes the part along the normal, so (1, 2, 3) with normal (0, 0, 1) becomes (1, 2, 0). The
	// plane passes through the origin and the normal must be a unit vector.
	static FVector VectorPlaneProject(const FVector& V, const FVector& PlaneNormal) { return V - V.ProjectOnToNormal(PlaneNormal); }

	// "X=%3.3f Y=%3.3f Z=%3.3f"
	FString ToString() const;
};

// A member operator cannot have a number on its left, so this free function supplies 2.0 * V.
constexpr FVector operator*(double Scale, const FVector& V) { return V * Scale; }

// Being inline, these definitions can sit in a header included from many source files and still
// name one object each. Constant arguments to a constexpr constructor mean they are set before
// dynamic initialisation runs, so other globals may use them.
inline const FVector FVector::ZeroVector(0.0, 0.0, 0.0);
inline const FVector FVector::OneVector(1.0, 1.0, 1.0);
inline const FVector FVector::UpVector(0.0, 0.0, 1.0);
inline const FVector FVector::DownVector(0.0, 0.0, -1.0);
inline const FVector FVector::ForwardVector(1.0, 0.0, 0.0);
inline const FVector FVector::BackwardVector(-1.0, 0.0, 0.0);
inline const FVector FVector::RightVector(0.0, 1.0, 0.0);
inline const FVector FVector::LeftVector(0.0, -1.0, 0.0);
inline const FVector FVector::XAxisVector(1.0, 0.0, 0.0);
inline const FVector FVector::YAxisVector(0.0, 1.0, 0.0);
inline const FVector FVector::ZAxisVector(0.0, 0.0, 1.0);

inline uint32 GetTypeHash(const FVector& V)
{
	// X and Y are combined first and Z is folded into that. Changing the nesting would change the
	// hash values.
	return HashCombine(HashCombine(GetTypeHash(V.X), GetTypeHash(V.Y)), GetTypeHash(V.Z));
}

using FVector3d = FVector;
