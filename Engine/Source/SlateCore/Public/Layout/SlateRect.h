/*
 * Holds a rectangle as four float edges, with helpers to build, measure, hit-test and clip it.
 */
#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"

// An axis-aligned rectangle: Left, Top inclusive, Right, Bottom exclusive.
struct FSlateRect
{
	float Left = 0.0f;
	float Top = 0.0f;
	float Right = 0.0f;
	float Bottom = 0.0f;

	FSlateRect() = default;
	FSlateRect(float InLeft, float InTop, float InRight, float InBottom) : Left(InLeft), Top(InTop), Right(InRight), Bottom(InBottom) {}
	static FSlateRect FromPointAndExtent(const FVector2D& Point, const FVector2D& Extent)
	{
		// Adds before narrowing to float, so the far edges are not summed from already rounded
		// values.
		return FSlateRect(float(Point.X), float(Point.Y), float(Point.X + Extent.X), float(Point.Y + Extent.Y));
	}

	FVector2D GetTopLeft() const { return FVector2D(Left, Top); }
	FVector2D GetSize() const { return FVector2D(Right - Left, Bottom - Top); }
	bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
	// A point on a shared border, say X 10 between 0..10 and 10..20, falls only in the right-hand
	// one.
	bool ContainsPoint(const FVector2D& P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
	FSlateRect IntersectionWith(const FSlateRect& O) const
	{
		FSlateRect R(FMath::Max(Left, O.Left), FMath::Max(Top, O.Top), FMath::Min(Right, O.Right), FMath::Min(Bottom, O.Bottom));
		// Disjoint inputs cross over: 0..10 with 20..30 gives Left 20 and Right 10, so Right
		// becomes 20 and the width is 0, not negative.
		if (R.Right < R.Left) R.Right = R.Left;
		if (R.Bottom < R.Top) R.Bottom = R.Top;
		return R;
	}
	bool operator==(const FSlateRect& O) const { return Left == O.Left && Top == O.Top && Right == O.Right && Bottom == O.Bottom; }
};
