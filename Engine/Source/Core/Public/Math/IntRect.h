/*
 * Derives the size and area of an integer rectangle from two corners, which are stored unsorted,
 * so a reversed pair gives a negative width or height.
 */
#pragma once

#include "CoreTypes.h"
#include "Math/IntPoint.h"

// A rectangle of whole pixels: Min inclusive, Max exclusive.
struct FIntRect
{
	FIntPoint Min = FIntPoint(0, 0);
	FIntPoint Max = FIntPoint(0, 0);

	FIntRect() = default;
	FIntRect(int32 X0, int32 Y0, int32 X1, int32 Y1) : Min(X0, Y0), Max(X1, Y1) {}
	FIntRect(FIntPoint InMin, FIntPoint InMax) : Min(InMin), Max(InMax) {}

	int32 Width() const { return Max.X - Min.X; }
	int32 Height() const { return Max.Y - Min.Y; }
	// Widening one factor first makes the product 64-bit: 100000 by 100000 gives 10000000000.
	int64 Area() const { return int64(Width()) * Height(); }
	bool operator==(const FIntRect& Other) const { return Min == Other.Min && Max == Other.Max; }
};
