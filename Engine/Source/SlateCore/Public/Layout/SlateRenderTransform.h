#pragma once

// A 2 x 2 linear part and a translation, single precision, row vectors: a point maps to
// (x M00 + y M10 + Tx, x M01 + y M11 + Ty). Geometry gives its local-to-window one.

#include "CoreMinimal.h"
#include "Math/Vector2D.h"

struct FSlateRenderTransform
{
	float M00 = 1.0f, M01 = 0.0f, M10 = 0.0f, M11 = 1.0f;
	FVector2f Translation = FVector2f(0.0f, 0.0f);

	FSlateRenderTransform() = default;
	FSlateRenderTransform(float UniformScale, const FVector2f& InTranslation)
		: M00(UniformScale), M11(UniformScale), Translation(InTranslation)
	{
	}
	FSlateRenderTransform(float In00, float In01, float In10, float In11, const FVector2f& InTranslation)
		: M00(In00), M01(In01), M10(In10), M11(In11), Translation(InTranslation)
	{
	}

	FVector2f TransformPoint(const FVector2f& P) const { return TransformVector(P) + Translation; }
	FVector2f TransformVector(const FVector2f& V) const { return FVector2f(V.X * M00 + V.Y * M10, V.X * M01 + V.Y * M11); }
	// The inverse; a singular transform inverts to the zero matrix.
	FSlateRenderTransform Inverse() const
	{
		const float Det = M00 * M11 - M01 * M10;
		const float InvDet = Det != 0.0f ? 1.0f / Det : 0.0f;
		FSlateRenderTransform Result(M11 * InvDet, -M01 * InvDet, -M10 * InvDet, M00 * InvDet, FVector2f(0.0f, 0.0f));
		Result.Translation = Result.TransformVector(Translation) * -1.0f;
		return Result;
	}
	bool operator==(const FSlateRenderTransform& O) const
	{
		return M00 == O.M00 && M01 == O.M01 && M10 == O.M10 && M11 == O.M11 && Translation == O.Translation;
	}
};
