/*
 * Tracks the extent of points in the plane, with the same approach as FBox. Adding to an empty box
 * takes over the point or box, and later additions only widen it. The other queries read Min and
 * Max without looking at bIsValid, so an empty box acts there as a point at the origin, and
 * shifting or expanding it gives a valid box.
 */
#pragma once

#include "Math/Vector2D.h"

struct FBox2D
{
	FVector2D Min = FVector2D(0.0, 0.0);
	FVector2D Max = FVector2D(0.0, 0.0);
	bool bIsValid = false;

	constexpr FBox2D() = default;
	explicit constexpr FBox2D(EForceInit) {}
	constexpr FBox2D(const FVector2D& InMin, const FVector2D& InMax) : Min(InMin), Max(InMax), bIsValid(true) {}
	// With no points the box stays invalid.
	FBox2D(const FVector2D* Points, int32 Count)
	{
		for (int32 i = 0; i < Count; ++i)
		{
			*this += Points[i];
		}
	}

	// The validity flag takes no part in the comparison.
	bool operator==(const FBox2D& Other) const { return Min == Other.Min && Max == Other.Max; }
	bool operator!=(const FBox2D& Other) const { return !(*this == Other); }
	FBox2D& operator+=(const FVector2D& Other)
	{
		if (bIsValid)
		{
			Min = FVector2D::Min(Min, Other);
			Max = FVector2D::Max(Max, Other);
		}
		else
		{
			Min = Max = Other;
			bIsValid = true;
		}
		return *this;
	}
	FBox2D operator+(const FVector2D& Other) const { return FBox2D(*this) += Other; }
	FBox2D& operator+=(const FBox2D& Other)
	{
		// An empty operand must not contribute its zero corners. When only Other is empty, nothing
		// changes.
		if (bIsValid && Other.bIsValid)
		{
			Min = FVector2D::Min(Min, Other.Min);
			Max = FVector2D::Max(Max, Other.Max);
		}
		else if (Other.bIsValid)
		{
			*this = Other;
		}
		return *this;
	}
	FBox2D operator+(const FBox2D& Other) const { return FBox2D(*this) += Other; }

	void Init() { *this = FBox2D(); }
	FBox2D ExpandBy(double W) const { return FBox2D(Min - FVector2D(W, W), Max + FVector2D(W, W)); }
	FBox2D ShiftBy(const FVector2D& Offset) const { return FBox2D(Min + Offset, Max + Offset); }
	FBox2D MoveTo(const FVector2D& Destination) const
	{
		// The offset is measured from the centre, not from Min.
		const FVector2D Offset = Destination - GetCenter();
		return FBox2D(Min + Offset, Max + Offset);
	}

	double GetArea() const { return (Max.X - Min.X) * (Max.Y - Min.Y); }
	FVector2D GetCenter() const { return (Min + Max) * 0.5; }
	FVector2D GetExtent() const { return (Max - Min) * 0.5; }
	FVector2D GetSize() const { return Max - Min; }
	void GetCenterAndExtents(FVector2D& Center, FVector2D& Extents) const
	{
		Extents = GetExtent();
		Center = Min + Extents;
	}
	FVector2D GetClosestPointTo(const FVector2D& Point) const
	{
		// A point inside the box is returned unchanged.
		return FVector2D(FMath::Clamp(Point.X, Min.X, Max.X), FMath::Clamp(Point.Y, Min.Y, Max.Y));
	}
	double ComputeSquaredDistanceToPoint(const FVector2D& Point) const
	{
		// Measures to the clamped point: for a box from (0, 0) to (10, 10), the point (13, -4)
		// clamps to (10, 0), giving 9 + 16 = 25.
		return FVector2D::DistSquared(Point, GetClosestPointTo(Point));
	}

	bool Intersect(const FBox2D& Other) const
	{
		// Boxes that share only an edge or corner count as intersecting, so Overlap can return a
		// valid box of zero area.
		return !(Min.X > Other.Max.X || Other.Min.X > Max.X || Min.Y > Other.Max.Y || Other.Min.Y > Max.Y);
	}
	FBox2D Overlap(const FBox2D& Other) const
	{
		if (!Intersect(Other))
		{
			return FBox2D(ForceInit);
		}
		return FBox2D(FVector2D::Max(Min, Other.Min), FVector2D::Min(Max, Other.Max));
	}
	// Strictly inside.
	bool IsInside(const FVector2D& TestPoint) const
	{
		return TestPoint.X > Min.X && TestPoint.X < Max.X && TestPoint.Y > Min.Y && TestPoint.Y < Max.Y;
	}
	bool IsInsideOrOn(const FVector2D& TestPoint) const
	{
		return TestPoint.X >= Min.X && TestPoint.X <= Max.X && TestPoint.Y >= Min.Y && TestPoint.Y <= Max.Y;
	}
	// Strict on both corners, so a box sharing an edge with this one is not inside it.
	bool IsInside(const FBox2D& Other) const { return IsInside(Other.Min) && IsInside(Other.Max); }
};

using FBox2d = FBox2D;
