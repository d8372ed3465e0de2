#pragma once

// A static mesh asset. Nothing renders here: a mesh is its bounds (set by whoever
// makes the asset, for example content loading its stand-in), which decide its
// components' bounds and collision box.

#include "CoreMinimal.h"
#include "UObject/Object.h"

class UStaticMesh : public UObject
{
	KESTO_DECLARE_CLASS(UStaticMesh, UObject)

public:
	// The local bounds (an empty mesh is a point at its origin).
	FBoxSphereBounds GetBounds() const { return FBoxSphereBounds(BoundingBox.IsValid ? BoundingBox : FBox(FVector::ZeroVector, FVector::ZeroVector)); }
	FBox GetBoundingBox() const { return BoundingBox.IsValid ? BoundingBox : FBox(FVector::ZeroVector, FVector::ZeroVector); }
	void SetBoundingBox(const FBox& InBox) { BoundingBox = InBox; }

private:
	FBox BoundingBox;
};
