#pragma once

#include "Components/StaticMeshComponent.h"

struct FInstancedStaticMeshInstanceData
{
	// The instance's transform relative to the component.
	FTransform Transform;
};

// One mesh drawn at many transforms. Instances are stored relative to the
// component; world-space adders convert with the component's current transform.
class UInstancedStaticMeshComponent : public UStaticMeshComponent
{
	KESTO_DECLARE_CLASS(UInstancedStaticMeshComponent, UStaticMeshComponent)

public:
	TArray<FInstancedStaticMeshInstanceData> PerInstanceSMData;
	int32 InstanceStartCullDistance = 0;
	int32 InstanceEndCullDistance = 0;
	float LODDistanceScale = 1.0f;

	// The new instance's index.
	virtual int32 AddInstance(const FTransform& InstanceTransform, bool bWorldSpace = false);
	// The new indices when asked for, else an empty array.
	virtual TArray<int32> AddInstances(const TArray<FTransform>& InstanceTransforms, bool bShouldReturnIndices, bool bWorldSpace = false);
	virtual bool RemoveInstance(int32 InstanceIndex);
	virtual void ClearInstances();
	bool GetInstanceTransform(int32 InstanceIndex, FTransform& OutInstanceTransform, bool bWorldSpace = false) const;
	bool UpdateInstanceTransform(int32 InstanceIndex, const FTransform& NewInstanceTransform, bool bWorldSpace = false);
	int32 GetInstanceCount() const { return PerInstanceSMData.Num(); }
	bool IsValidInstance(int32 InstanceIndex) const { return PerInstanceSMData.IsValidIndex(InstanceIndex); }

	void SetCullDistances(int32 StartCullDistance, int32 EndCullDistance);
	void SetLODDistanceScale(float InLODDistanceScale) { LODDistanceScale = InLODDistanceScale; }

	// The union of the instances' mesh boxes (nothing without instances).
	FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;
	// One box per instance (ItemIndex = the instance).
	void GetWorldCollisionShapes(TArray<FPlacedCollisionShape>& OutShapes) const override;

private:
	// The union over the first BoundsCount instances for one placement and mesh box:
	// adding instances one by one extends it instead of summing every instance again.
	// Anything but an append starts it over.
	mutable FBox BoundsBox = FBox(ForceInit);
	mutable int32 BoundsCount = 0;
	mutable FTransform BoundsTransform;
	mutable FBox BoundsMeshBox = FBox(ForceInit);
	void ForgetBounds() { BoundsCount = 0; }
};
