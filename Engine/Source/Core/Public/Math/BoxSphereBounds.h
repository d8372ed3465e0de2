#pragma once

// FBoxSphereBounds: a box (origin and half extent) and the sphere around it,
// as primitives report their world bounds.

#include "Math/Box.h"
#include "Math/Transform.h"
#include "Math/Vector.h"

struct FBoxSphereBounds
{
	FVector Origin = FVector(0.0, 0.0, 0.0);
	FVector BoxExtent = FVector(0.0, 0.0, 0.0);
	double SphereRadius = 0.0;

	constexpr FBoxSphereBounds() = default;
	explicit constexpr FBoxSphereBounds(EForceInit) {}
	FBoxSphereBounds(const FVector& InOrigin, const FVector& InBoxExtent, double InSphereRadius)
		: Origin(InOrigin), BoxExtent(InBoxExtent), SphereRadius(InSphereRadius)
	{
	}
	explicit FBoxSphereBounds(const FBox& Box)
	{
		if (Box.IsValid)
		{
			Box.GetCenterAndExtents(Origin, BoxExtent);
			SphereRadius = BoxExtent.Size();
		}
	}

	FBox GetBox() const { return FBox(Origin - BoxExtent, Origin + BoxExtent); }
	FVector GetBoxExtrema(uint32 Extrema) const { return Extrema ? Origin + BoxExtent : Origin - BoxExtent; }

	// The box of the transformed box; the radius grows with the largest scale.
	FBoxSphereBounds TransformBy(const FTransform& M) const
	{
		const FBox Moved = GetBox().TransformBy(M);
		FBoxSphereBounds Result;
		Moved.GetCenterAndExtents(Result.Origin, Result.BoxExtent);
		Result.SphereRadius = FMath::Min(SphereRadius * M.GetMaximumAxisScale(), Result.BoxExtent.Size());
		return Result;
	}

	// The union of the two boxes.
	FBoxSphereBounds operator+(const FBoxSphereBounds& Other) const
	{
		FBox Box = GetBox();
		Box += Other.GetBox();
		return FBoxSphereBounds(Box);
	}

	bool operator==(const FBoxSphereBounds& Other) const
	{
		return Origin == Other.Origin && BoxExtent == Other.BoxExtent && SphereRadius == Other.SphereRadius;
	}
};
