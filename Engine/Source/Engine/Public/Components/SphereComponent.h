/*
 * Keeps an unscaled sphere radius and overrides the bounds and the shapes that overlap queries
 * test.
 */
#pragma once

#include "Components/ShapeComponent.h"

class USphereComponent : public UShapeComponent
{
	KESTO_DECLARE_CLASS(USphereComponent, UShapeComponent)

public:
	void SetSphereRadius(float InSphereRadius, bool bUpdateOverlaps = true);
	float GetUnscaledSphereRadius() const { return SphereRadius; }
	// The radius times the smallest axis scale.
	float GetScaledSphereRadius() const;

	FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;
	void GetWorldCollisionShapes(TArray<FPlacedCollisionShape>& OutShapes) const override;

private:
	// Before scale: with a scale of (2, 1, 3) the scaled radius is 32 × 1 = 32.
	float SphereRadius = 32.0f;
};
