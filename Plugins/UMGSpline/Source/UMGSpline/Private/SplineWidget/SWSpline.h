#pragma once

// Paints the spline widget's points every frame: as one engine spline element per
// segment, or as one anti-aliased triangle strip drawn with the brush's material.

#include "CoreMinimal.h"
#include "UMGSplineTypes.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

class SWSpline : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SWSpline) {}
	SLATE_ATTRIBUTE(FUMGSplineInfo, SplineInfo)
	SLATE_ATTRIBUTE(FUMGSplineDebugInfo, SplineDebugInfo)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	// Both flatten the segments (sentinel points and non-finite segments skipped) and
	// return the highest layer drawn.
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

	// The strip's vertices and indices for a paint at the geometry (the painter's own work,
	// for tests and benchmarks).
	static void BuildStrip(const FUMGSplineInfo& Info, const FGeometry& Geometry, const FColor& Color, TArray<FSlateVertex>& OutVertices,
		TArray<uint32>& OutIndices);
	// Half the strip's width in local units for a thickness at a geometry scale.
	static float HalfThickness(float Thickness, float GeometryScale);

protected:
	FVector2D ComputeDesiredSize(float) const override { return FVector2D(200.0, 200.0); }

private:
	TAttribute<FUMGSplineInfo> SplineInfo;
	TAttribute<FUMGSplineDebugInfo> SplineDebugInfo;
};
