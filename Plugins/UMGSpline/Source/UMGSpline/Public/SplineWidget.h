/*
 * Lets content edit a spline's points and styling and ask for locations, tangents, directions and
 * angles on it, while a Slate widget, SWSpline, does the painting. Several edits can be batched by
 * passing false for bUpdateSpline and calling UpdateSpline once at the end; until then the queries
 * answer from the previous curve. A place on the curve is named by input key, by distance or by
 * point index, and the result is converted to the coordinate space asked for.
 */
#pragma once

// A widget that draws a curve through editable points and answers where things are
// along it. Painting reads SplineInfo live; every geometric query reads SplineCurves,
// which only UpdateSpline (or an edit asked to update) rebuilds.

#include "Components/Widget.h"
#include "CoreMinimal.h"
#include "UMGSplineTypes.h"

class SWSpline;
class UMaterialInterface;

class USplineWidget : public UWidget
{
	KESTO_DECLARE_CLASS(USplineWidget, UWidget)

public:
	USplineWidget();

	// Can be written directly, but such a write leaves SplineCurves as it was, so UpdateSpline has
	// to follow before the queries see it.
	FUMGSplineInfo SplineInfo;
	FUMGSplineDebugInfo SplineDebugInfo;

	void AddSplinePoint(const FUMGSplinePoint& SplinePoint, bool bUpdateSpline);
	// Inserts before Index when 0 <= Index < count; any other Index inserts nothing.
	void AddSplinePointAtIndex(const FUMGSplinePoint& SplinePoint, int32 Index, bool bUpdateSpline);
	void ChangeSplinePointAtIndex(const FUMGSplinePoint& SplinePoint, int32 Index, bool bUpdateSpline);
	void RemoveSplinePoint(int32 Index, bool bUpdateSpline);
	void RemoveAllSplinePoint(bool bUpdateSpline);
	virtual void UpdateSpline();

	int32 GetNumberOfSplinePoints() const;
	float GetSplineLength() const;
	float GetSplineThickness() const;
	// A negative thickness leaves the old one in place; 0 is accepted.
	void SetSplineThickness(float Thickness);
	EUMGSplineType GetSplineType() const;
	// Does not rebuild the curve: the queries keep following the old type until UpdateSpline.
	void SetSplineType(EUMGSplineType Type);
	UMaterialInterface* GetSplineMaterial() const;
	void SetSplineMaterial(UMaterialInterface* Material);

	FVector2D GetLocationAtSplineInputKey(float InKey, EUMGSplineCoordinateSpace::Type CoordinateSpace) const;
	FVector2D GetLocationAtDistanceAlongSpline(float Distance, EUMGSplineCoordinateSpace::Type CoordinateSpace) const;
	FVector2D GetLocationAtSplinePoint(int32 PointIndex, EUMGSplineCoordinateSpace::Type CoordinateSpace) const;
	FVector2D GetTangentAtSplineInputKey(float InKey, EUMGSplineCoordinateSpace::Type CoordinateSpace) const;
	FVector2D GetTangentAtDistanceAlongSpline(float Distance, EUMGSplineCoordinateSpace::Type CoordinateSpace) const;
	FVector2D GetTangentAtSplinePoint(int32 PointIndex, EUMGSplineCoordinateSpace::Type CoordinateSpace) const;
	// In Screen and Viewport space the unit vector is scaled with the geometry and not normalised
	// again, so at scale 2 its length is 2.
	FVector2D GetDirectionAtSplineInputKey(float InKey, EUMGSplineCoordinateSpace::Type CoordinateSpace) const;
	FVector2D GetDirectionAtDistanceAlongSpline(float Distance, EUMGSplineCoordinateSpace::Type CoordinateSpace) const;
	FVector2D GetDirectionAtSplinePoint(int32 PointIndex, EUMGSplineCoordinateSpace::Type CoordinateSpace) const;
	// In degrees, from the X axis towards Y; 0 where the derivative is zero.
	float GetRotationAngleAtSplineInputKey(float InKey, EUMGSplineCoordinateSpace::Type CoordinateSpace) const;
	float GetRotationAngleAtDistanceAlongSpline(float Distance, EUMGSplineCoordinateSpace::Type CoordinateSpace) const;
	float GetInputKeyAtDistanceAlongSpline(float Distance, EUMGSplineCoordinateSpace::Type CoordinateSpace) const;
	float GetDistanceAlongSplineAtSplineInputKey(float InKey) const;

	// Lets go of the Slate widget; the points in SplineInfo stay.
	void ReleaseSlateResources(bool bReleaseChildren) override;
	const FUMGSplineCurves& GetSplineCurves() const { return SplineCurves; }

protected:
	TSharedRef<SWidget> RebuildWidget() override;
	void OnWidgetRebuilt() override;

private:
	FUMGSplineInfo GetSplineInfo() const { return SplineInfo; }
	FUMGSplineDebugInfo GetSplineDebugInfo() const { return SplineDebugInfo; }
	FVector2D ConvertLocation(const FVector2D& Local, EUMGSplineCoordinateSpace::Type Space) const;
	FVector2D ConvertVector(const FVector2D& Local, EUMGSplineCoordinateSpace::Type Space) const;
	float AngleOf(const FVector2D& Derivative, EUMGSplineCoordinateSpace::Type Space) const;

	FUMGSplineCurves SplineCurves;
	TSharedPtr<SWSpline> MySpline;

	friend struct FSplineWidgetReflection;
};
