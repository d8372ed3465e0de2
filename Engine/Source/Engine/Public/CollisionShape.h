#pragma once

#include "CoreMinimal.h"

namespace ECollisionShape
{
	enum Type : uint8
	{
		Line,
		Box,
		Sphere,
		Capsule,
	};
}

// A query shape: a box (half extent), a sphere, or a capsule whose half height
// counts its caps (a half height at or below the radius makes it a sphere).
struct FCollisionShape
{
	ECollisionShape::Type ShapeType = ECollisionShape::Line;
	FVector HalfExtent = FVector::ZeroVector;
	float Radius = 0.0f;
	float HalfHeight = 0.0f;

	static FCollisionShape MakeBox(const FVector& BoxHalfExtent)
	{
		FCollisionShape Shape;
		Shape.ShapeType = ECollisionShape::Box;
		Shape.HalfExtent = BoxHalfExtent;
		return Shape;
	}
	static FCollisionShape MakeSphere(float SphereRadius)
	{
		FCollisionShape Shape;
		Shape.ShapeType = ECollisionShape::Sphere;
		Shape.Radius = SphereRadius;
		return Shape;
	}
	static FCollisionShape MakeCapsule(float CapsuleRadius, float CapsuleHalfHeight)
	{
		FCollisionShape Shape;
		Shape.ShapeType = ECollisionShape::Capsule;
		Shape.Radius = CapsuleRadius;
		Shape.HalfHeight = CapsuleHalfHeight;
		return Shape;
	}
	static FCollisionShape MakeCapsule(const FVector& Extent) { return MakeCapsule(static_cast<float>(Extent.X), static_cast<float>(Extent.Z)); }

	bool IsBox() const { return ShapeType == ECollisionShape::Box; }
	bool IsSphere() const { return ShapeType == ECollisionShape::Sphere; }
	bool IsCapsule() const { return ShapeType == ECollisionShape::Capsule; }
	FVector GetBox() const { return HalfExtent; }
	float GetSphereRadius() const { return Radius; }
	float GetCapsuleRadius() const { return Radius; }
	float GetCapsuleHalfHeight() const { return HalfHeight; }
	// The length of the capsule's axis segment from its centre to one end.
	float GetCapsuleAxisHalfLength() const { return FMath::Max(HalfHeight - Radius, 0.0f); }
	FVector GetExtent() const;
};

// A shape placed in the world (rotation and translation; scale already applied
// to the shape's sizes), for the overlap tests.
struct FPlacedCollisionShape
{
	FCollisionShape Shape;
	FQuat Rotation = FQuat::Identity;
	FVector Location = FVector::ZeroVector;
	// The instance of an instanced component, else INDEX_NONE.
	int32 ItemIndex = INDEX_NONE;
};

namespace KestoCollision
{
	// Exact overlap of two placed shapes; touching counts as overlapping.
	bool ShapesOverlap(const FPlacedCollisionShape& A, const FPlacedCollisionShape& B);
}
