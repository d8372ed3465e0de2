/*
 * Keeps an axis-aligned box as two corners and builds it up by adding points or other boxes. Only
 * the += operators and TransformBy(FMatrix) look at IsValid; the measuring and containment tests
 * work on the corners alone and treat an empty box as a single point at the origin. Methods that
 * construct their result from two corners return a valid box, so callers that may hold an empty
 * one check IsValid first.
 */
#pragma once

// FBox: an axis-aligned box with a validity flag. An invalid (empty) box takes
// the first point or box added to it as it is.

#include "Math/Matrix.h"
#include "Math/Transform.h"
#include "Math/Vector.h"

class FString;

struct FBox
{
	FVector Min = FVector(0.0, 0.0, 0.0);
	FVector Max = FVector(0.0, 0.0, 0.0);
	uint8 IsValid = 0;

	constexpr FBox() = default;
	explicit constexpr FBox(EForceInit) {}
	constexpr FBox(const FVector& InMin, const FVector& InMax) : Min(InMin), Max(InMax), IsValid(1) {}
	// Starts out empty, so the first point replaces the zero corners. A Count of zero or less
	// leaves the box invalid.
	FBox(const FVector* Points, int32 Count)
	{
		for (int32 i = 0; i < Count; ++i)
		{
			*this += Points[i];
		}
	}

	// Extent is half the size: origin 5 with extent 2 on an axis spans 3 to 7.
	static FBox BuildAABB(const FVector& Origin, const FVector& Extent) { return FBox(Origin - Extent, Origin + Extent); }

	// Compares corners only, so an empty box equals a valid one whose corners are both at the
	// origin.
	bool operator==(const FBox& Other) const { return Min == Other.Min && Max == Other.Max; }
	bool operator!=(const FBox& Other) const { return !(*this == Other); }
	bool Equals(const FBox& Other, double Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		return Min.Equals(Other.Min, Tolerance) && Max.Equals(Other.Max, Tolerance);
	}
	FBox& operator+=(const FVector& Other)
	{
		if (IsValid)
		{
			Min = Min.ComponentMin(Other);
			Max = Max.ComponentMax(Other);
		}
		else
		{
			Min = Max = Other;
			IsValid = 1;
		}
		return *this;
	}
	FBox operator+(const FVector& Other) const { return FBox(*this) += Other; }
	FBox& operator+=(const FBox& Other)
	{
		// Without the flags, the zero corners of an empty box would stretch the union to the
		// origin. If Other is empty, this box stays as it is.
		if (IsValid && Other.IsValid)
		{
			Min = Min.ComponentMin(Other.Min);
			Max = Max.ComponentMax(Other.Max);
		}
		else if (Other.IsValid)
		{
			*this = Other;
		}
		return *this;
	}
	FBox operator+(const FBox& Other) const { return FBox(*this) += Other; }
	// Index 0 is Min and 1 is Max. The result is a reference, and writing through it does not set
	// IsValid.
	FVector& operator[](int32 Index)
	{
		check(Index == 0 || Index == 1);
		return Index == 0 ? Min : Max;
	}

	void Init() { *this = FBox(); }

	// The engine's expansion yields a valid box even from an invalid one.
	FBox ExpandBy(double W) const { return FBox(Min - FVector(W, W, W), Max + FVector(W, W, W)); }
	FBox ExpandBy(const FVector& V) const { return FBox(Min - V, Max + V); }
	// Both vectors point outwards when positive: Neg lowers Min and Pos raises Max. Negative
	// values shrink the box.
	FBox ExpandBy(const FVector& Neg, const FVector& Pos) const { return FBox(Min - Neg, Max + Pos); }
	FBox ShiftBy(const FVector& Offset) const { return FBox(Min + Offset, Max + Offset); }
	FBox MoveTo(const FVector& Destination) const
	{
		// Shifts both corners by the same amount, so the centre lands on Destination and the size
		// is kept.
		const FVector Offset = Destination - GetCenter();
		return FBox(Min + Offset, Max + Offset);
	}

	FVector GetCenter() const { return (Min + Max) * 0.5; }
	FVector GetExtent() const { return (Max - Min) * 0.5; }
	FVector GetSize() const { return Max - Min; }
	double GetVolume() const { return (Max.X - Min.X) * (Max.Y - Min.Y) * (Max.Z - Min.Z); }
	void GetCenterAndExtents(FVector& Center, FVector& Extents) const
	{
		Extents = GetExtent();
		// Min plus half the size gives the centre: for 2 to 10 the extent is 4 and the centre 6.
		Center = Min + Extents;
	}
	FVector GetClosestPointTo(const FVector& Point) const
	{
		return FVector(FMath::Clamp(Point.X, Min.X, Max.X), FMath::Clamp(Point.Y, Min.Y, Max.Y), FMath::Clamp(Point.Z, Min.Z, Max.Z));
	}
	double ComputeSquaredDistanceToPoint(const FVector& Point) const
	{
		double DistSquared = 0.0;
		for (int32 Axis = 0; Axis < 3; ++Axis)
		{
			// An axis on which the point lies within the box adds nothing. For a box from 0 to 10
			// on each axis, the point (13, -4, 5) gives 9 + 16 + 0 = 25.
			if (Point[Axis] < Min[Axis])
			{
				DistSquared += FMath::Square(Point[Axis] - Min[Axis]);
			}
			else if (Point[Axis] > Max[Axis])
			{
				DistSquared += FMath::Square(Point[Axis] - Max[Axis]);
			}
		}
		return DistSquared;
	}

	// Touching boxes intersect.
	bool Intersect(const FBox& Other) const
	{
		// The boxes miss each other as soon as one axis has a gap between them.
		return !(Min.X > Other.Max.X || Other.Min.X > Max.X || Min.Y > Other.Max.Y || Other.Min.Y > Max.Y || Min.Z > Other.Max.Z
			|| Other.Min.Z > Max.Z);
	}
	bool IntersectXY(const FBox& Other) const
	{
		return !(Min.X > Other.Max.X || Other.Min.X > Max.X || Min.Y > Other.Max.Y || Other.Min.Y > Max.Y);
	}
	// The common part, or an invalid box when they do not intersect.
	FBox Overlap(const FBox& Other) const
	{
		if (!Intersect(Other))
		{
			return FBox(ForceInit);
		}
		// The larger Min and the smaller Max bound the common part: 0 to 10 and 6 to 15 give 6 to
		// 10. Boxes that only touch give a valid box with zero thickness.
		return FBox(Min.ComponentMax(Other.Min), Max.ComponentMin(Other.Max));
	}

	// Strictly inside (a point on the surface is not).
	bool IsInside(const FVector& In) const
	{
		return In.X > Min.X && In.X < Max.X && In.Y > Min.Y && In.Y < Max.Y && In.Z > Min.Z && In.Z < Max.Z;
	}
	bool IsInsideOrOn(const FVector& In) const
	{
		return In.X >= Min.X && In.X <= Max.X && In.Y >= Min.Y && In.Y <= Max.Y && In.Z >= Min.Z && In.Z <= Max.Z;
	}
	// Two opposite corners are enough because both boxes are axis-aligned. The test is strict, so
	// a box is not inside itself, while IsInsideOrOn accepts it.
	bool IsInside(const FBox& Other) const { return IsInside(Other.Min) && IsInside(Other.Max); }
	bool IsInsideOrOn(const FBox& Other) const { return IsInsideOrOn(Other.Min) && IsInsideOrOn(Other.Max); }
	bool IsInsideXY(const FVector& In) const { return In.X > Min.X && In.X < Max.X && In.Y > Min.Y && In.Y < Max.Y; }
	bool IsInsideOrOnXY(const FVector& In) const { return In.X >= Min.X && In.X <= Max.X && In.Y >= Min.Y && In.Y <= Max.Y; }
	bool IsInsideXY(const FBox& Other) const { return IsInsideXY(Other.Min) && IsInsideXY(Other.Max); }

	// The axis-aligned box around the transformed box (centre moved, extent
	// through the absolute matrix). An invalid box stays invalid.
	FBox TransformBy(const FMatrix& M) const
	{
		if (!IsValid)
		{
			return FBox(ForceInit);
		}
		const FVector Origin = GetCenter();
		const FVector Extent = GetExtent();
		const FVector NewOrigin = M.TransformPosition(Origin).ToVector();
		// Absolute values keep opposite signs in a rotation from cancelling, so the new box still
		// reaches the farthest corner. A quarter turn about Z changes extent (4, 1, 2) to (1, 4,
		// 2).
		const FVector NewExtent(
			FMath::Abs(M.M[0][0]) * Extent.X + FMath::Abs(M.M[1][0]) * Extent.Y + FMath::Abs(M.M[2][0]) * Extent.Z,
			FMath::Abs(M.M[0][1]) * Extent.X + FMath::Abs(M.M[1][1]) * Extent.Y + FMath::Abs(M.M[2][1]) * Extent.Z,
			FMath::Abs(M.M[0][2]) * Extent.X + FMath::Abs(M.M[1][2]) * Extent.Y + FMath::Abs(M.M[2][2]) * Extent.Z);
		return FBox(NewOrigin - NewExtent, NewOrigin + NewExtent);
	}
	FBox TransformBy(const FTransform& M) const { return TransformBy(M.ToMatrixWithScale()); }
	// Not an exact undo of TransformBy, since each pass encloses a rotated box: after 45 degrees
	// about Z and back, a cube of extent 1 has extent 2 in X and Y.
	FBox InverseTransformBy(const FTransform& M) const { return TransformBy(M.Inverse()); }

	// "IsValid=%s, Min=(%s), Max=(%s)"
	FString ToString() const;
};

using FBox3d = FBox;
