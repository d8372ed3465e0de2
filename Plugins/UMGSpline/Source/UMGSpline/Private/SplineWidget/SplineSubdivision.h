#pragma once

// Flattens one Hermite segment for the strip painter: the segment as a cubic
// Bézier (inner control points P0 + T0 / 3 and P3 - T3 / 3), halved at t = 1/2
// until a piece is flat (flatness at most 1), each flat piece giving its end
// point, first half first.

#include <cmath>

#include "Math/Vector2D.h"

namespace UMGSpline
{
	// Content can hand in extreme points or tangents: beyond this depth a piece
	// is taken as flat (ordinary curves stay far below it).
	constexpr int32 MaxSubdivisionDepth = 16;

	// V at unit length, or zero when its squared length is not above 1e-8.
	inline FVector2D SafeUnit(const FVector2D& V)
	{
		const double SizeSquared = V.X * V.X + V.Y * V.Y;
		return SizeSquared > 1e-8 ? V / std::sqrt(SizeSquared) : FVector2D(0, 0);
	}

	inline float BezierFlatness(const FVector2D& P0, const FVector2D& P1, const FVector2D& P2, const FVector2D& P3)
	{
		return float(std::abs(P0.X + P2.X - 2 * P1.X) + std::abs(P0.Y + P2.Y - 2 * P1.Y) + std::abs(P1.X + P3.X - 2 * P2.X)
			+ std::abs(P1.Y + P3.Y - 2 * P2.Y));
	}

	template <typename FAppend>
	void SubdivideBezier(const FVector2D& P0, const FVector2D& P1, const FVector2D& P2, const FVector2D& P3, int32 Depth, FAppend& Append)
	{
		if (Depth >= MaxSubdivisionDepth || !(BezierFlatness(P0, P1, P2, P3) > 1.0f))
		{
			Append(P3);
			return;
		}
		const FVector2D P01 = (P0 + P1) * 0.5, P12 = (P1 + P2) * 0.5, P23 = (P2 + P3) * 0.5;
		const FVector2D P012 = (P01 + P12) * 0.5, P123 = (P12 + P23) * 0.5;
		const FVector2D Mid = (P012 + P123) * 0.5;
		SubdivideBezier(P0, P01, P012, Mid, Depth + 1, Append);
		SubdivideBezier(Mid, P123, P23, P3, Depth + 1, Append);
	}

	// Returns false (and appends nothing) when a control point is not finite.
	template <typename FAppend>
	bool SubdivideSegment(const FVector2D& Start, const FVector2D& StartTangent, const FVector2D& End, const FVector2D& EndTangent, FAppend&& Append)
	{
		const FVector2D P1 = Start + StartTangent / 3.0;
		const FVector2D P2 = End - EndTangent / 3.0;
		for (const FVector2D& P : {Start, P1, P2, End})
		{
			if (!std::isfinite(P.X) || !std::isfinite(P.Y))
			{
				return false;
			}
		}
		SubdivideBezier(Start, P1, P2, End, 0, Append);
		return true;
	}
}
