#pragma once

#include "Components/ShapeComponent.h"

// An upright capsule along the component's Z axis. The half height counts the
// caps and is never below the radius.
class UCapsuleComponent : public UShapeComponent
{
	KESTO_DECLARE_CLASS(UCapsuleComponent, UShapeComponent)

public:
	void SetCapsuleSize(float InRadius, float InHalfHeight, bool bUpdateOverlaps = true);
	void SetCapsuleRadius(float Radius, bool bUpdateOverlaps = true) { SetCapsuleSize(Radius, CapsuleHalfHeight, bUpdateOverlaps); }
	void SetCapsuleHalfHeight(float HalfHeight, bool bUpdateOverlaps = true) { SetCapsuleSize(CapsuleRadius, HalfHeight, bUpdateOverlaps); }
	float GetUnscaledCapsuleRadius() const { return CapsuleRadius; }
	float GetUnscaledCapsuleHalfHeight() const { return CapsuleHalfHeight; }
	// Radius × the smaller of the X and Y scales; half height × the Z scale (at
	// least the scaled radius).
	float GetScaledCapsuleRadius() const;
	float GetScaledCapsuleHalfHeight() const;

	FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;
	void GetWorldCollisionShapes(TArray<FPlacedCollisionShape>& OutShapes) const override;

private:
	float CapsuleRadius = 22.0f;
	float CapsuleHalfHeight = 44.0f;
};
