#pragma once

// The spline widget's data: the editable points and styling content sees, and the
// curve rebuilt from them that every geometric query reads.

#include "Containers/Array.h"
#include "Math/Color.h"
#include "Math/InterpCurve.h"
#include "Math/Vector2D.h"
#include "Styling/SlateBrush.h"
#include "UObject/Reflection.h"

namespace EUMGSplineCoordinateSpace
{
	enum Type : uint8
	{
		Local = 0,
		Viewport = 1,
		Screen = 2,
	};
}
KESTO_DECLARE_ENUM(EUMGSplineCoordinateSpace::Type)

enum class EUMGSplineType : uint8
{
	Linear = 0,
	Curve = 1,
};
KESTO_DECLARE_ENUM(EUMGSplineType)

struct FUMGSplinePoint
{
	KESTO_DECLARE_STRUCT(FUMGSplinePoint)

	FVector2D Location = FVector2D(0, 0);
	// Both tangents of the point when the type is Curve (over a key span of 1).
	FVector2D Direction = FVector2D(0, 0);

	FUMGSplinePoint() = default;
	FUMGSplinePoint(const FVector2D& InLocation, const FVector2D& InDirection) : Location(InLocation), Direction(InDirection) {}
};

struct FUMGSplineInfo
{
	KESTO_DECLARE_STRUCT(FUMGSplineInfo)

	EUMGSplineType SplineType = EUMGSplineType::Curve;
	float Thickness = 1.f;
	TArray<FUMGSplinePoint> Points;
	bool bClosedLoop = false;
	FLinearColor TintColor = FLinearColor(1, 1, 1, 1);
	bool BuildCustomVerts = true;
	FSlateBrush CustomVertsBrush;
	float CustomVertsVCoordScale = 1.f;
};

struct FUMGSplineDebugInfo
{
	KESTO_DECLARE_STRUCT(FUMGSplineDebugInfo)

	bool bDrawWidgetBoarder = false;
	FLinearColor BoarderColor = FLinearColor(1, 1, 1, 1);
};

// The position curve (key i = point i) and the distance-to-key table.
struct FUMGSplineCurves
{
	KESTO_DECLARE_STRUCT(FUMGSplineCurves)

	FInterpCurveVector2D Position;
	FInterpCurveFloat ReparamTable;
	uint32 Version = 0xFFFFFFFF;
	int32 ReparamStepsPerSegment = 1;

	// Rebuilds both curves from the editable points (tangents are never computed).
	void UpdateSpline(const FUMGSplineInfo& Info);

	// Length of segment Index from its start to parameter Param in [0, 1].
	float GetSegmentLength(int32 Index, float Param) const;
	// The total length: the last table input, 0 for an empty table.
	float GetSplineLength() const;
	// Curve key at a distance along the curve, clamped to the table's ends.
	float GetInputKeyAtDistance(float Distance) const;
	// Distance from the start to InKey; the segment count follows bClosedLoop.
	float GetDistanceAtInputKey(float InKey, bool bClosedLoop) const;
	// The key a point index names: clamped, or 0 past the end of a closed curve;
	// a constant zero key when the curve is empty.
	FInterpCurvePointVector2D GetPointAt(int32 PointIndex, bool bClosedLoop) const;
};
