/*
 * Declares a component that refers to one static mesh, which can be swapped at run time, and that
 * answers for its bounds and collision shapes.
 */
#pragma once

#include "Components/MeshComponent.h"

class UStaticMesh;

class UStaticMeshComponent : public UMeshComponent
{
	KESTO_DECLARE_CLASS(UStaticMeshComponent, UMeshComponent)

public:
	// Answers whether the mesh changed.
	virtual bool SetStaticMesh(UStaticMesh* NewMesh);
	// Null until a mesh is set, so callers must check the result.
	UStaticMesh* GetStaticMesh() const { return StaticMesh; }

	void SetForcedLodModel(int32 NewForcedLodModel) { ForcedLodModel = NewForcedLodModel; }
	int32 ForcedLodModel = 0;
	bool bEvaluateWorldPositionOffset = true;
	bool bWorldPositionOffsetWritesVelocity = true;
	// Only stores the flag; bWorldPositionOffsetWritesVelocity keeps its value.
	void SetEvaluateWorldPositionOffset(bool bNewValue) { bEvaluateWorldPositionOffset = bNewValue; }

	FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;
	void GetWorldCollisionShapes(TArray<FPlacedCollisionShape>& OutShapes) const override;

protected:
	UStaticMesh* StaticMesh = nullptr;
};
