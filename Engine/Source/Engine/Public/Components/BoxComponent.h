/*
 * Keeps an unscaled box extent and overrides both the bounds and the shapes that overlap queries
 * test, so the two must agree on size.
 */
#pragma once

#include "Components/ShapeComponent.h"

class UBoxComponent : public UShapeComponent
{
	KESTO_DECLARE_CLASS(UBoxComponent, UShapeComponent)

public:
	void SetBoxExtent(const FVector& InBoxExtent, bool bUpdateOverlaps = true);
	FVector GetUnscaledBoxExtent() const { return BoxExtent; }
	FVector GetScaledBoxExtent() const;

	FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;
	void GetWorldCollisionShapes(TArray<FPlacedCollisionShape>& OutShapes) const override;

private:
	/* Half sizes: the unscaled default box is 64 units wide. */
	FVector BoxExtent = FVector(32.0, 32.0, 32.0);
};
