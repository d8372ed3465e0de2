#pragma once

#include "Components/ActorComponent.h"

// A component with a place: a transform relative to its attach parent (or to
// the world without one). World transform = relative transform × parent's world
// transform, computed on demand.
class USceneComponent : public UActorComponent
{
	KESTO_DECLARE_CLASS(USceneComponent, UActorComponent)

public:
	// World bounds, refreshed whenever the transform or the shape changes.
	FBoxSphereBounds Bounds;
	EComponentMobility::Type Mobility = EComponentMobility::Movable;
	bool bVisible = true;
	bool bHiddenInGame = false;

	// Before registration (constructors): sets the parent to attach to.
	void SetupAttachment(USceneComponent* InParent, FName InSocketName = NAME_None);
	// Attaches now; false for a parent that is none, this component or one of
	// its descendants.
	bool AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules, FName SocketName = NAME_None);
	void DetachFromComponent(const FDetachmentTransformRules& DetachmentRules);

	USceneComponent* GetAttachParent() const { return AttachParent; }
	const TArray<USceneComponent*>& GetAttachChildren() const { return AttachChildren; }
	int32 GetNumChildrenComponents() const { return AttachChildren.Num(); }
	USceneComponent* GetChildComponent(int32 ChildIndex) const;
	// Every descendant, depth first.
	void GetChildrenComponents(bool bIncludeAllDescendants, TArray<USceneComponent*>& Children) const;

	const FTransform& GetRelativeTransform() const { return RelativeTransform; }
	FVector GetRelativeLocation() const { return RelativeTransform.GetLocation(); }
	FRotator GetRelativeRotation() const { return RelativeTransform.Rotator(); }
	FVector GetRelativeScale3D() const { return RelativeTransform.GetScale3D(); }
	void SetRelativeTransform(const FTransform& NewTransform);
	void SetRelativeLocation(const FVector& NewLocation);
	void SetRelativeRotation(const FRotator& NewRotation);
	void SetRelativeRotation(const FQuat& NewRotation);
	void SetRelativeScale3D(const FVector& NewScale3D);
	void SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation);

	FTransform GetComponentTransform() const;
	FTransform GetComponentToWorld() const { return GetComponentTransform(); }
	FVector GetComponentLocation() const { return GetComponentTransform().GetLocation(); }
	FRotator GetComponentRotation() const { return GetComponentTransform().Rotator(); }
	FQuat GetComponentQuat() const { return GetComponentTransform().GetRotation(); }
	FVector GetComponentScale() const { return GetComponentTransform().GetScale3D(); }
	FVector GetForwardVector() const;
	FVector GetRightVector() const;
	FVector GetUpVector() const;

	void SetWorldTransform(const FTransform& NewTransform);
	void SetWorldLocation(const FVector& NewLocation);
	void SetWorldRotation(const FRotator& NewRotation);
	void SetWorldRotation(const FQuat& NewRotation);
	void SetWorldScale3D(const FVector& NewScale);
	void SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation);
	void AddWorldOffset(const FVector& DeltaLocation);
	void AddLocalOffset(const FVector& DeltaLocation);

	void SetMobility(EComponentMobility::Type NewMobility) { Mobility = NewMobility; }
	void SetVisibility(bool bNewVisibility, bool bPropagateToChildren = false);
	void SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren = false);
	bool IsVisible() const { return bVisible && !bHiddenInGame; }

	// The bounds of the component's shape placed by LocalToWorld; a component
	// without a shape is a point at its location.
	virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const;
	// Recomputes Bounds for this component and its descendants.
	void UpdateBounds();

	void DestroyComponent(bool bPromoteChildren = false) override;

	// The number of times the render state was marked dirty (nothing renders;
	// callers and tests can see that a refresh was asked for).
	int32 GetRenderStateDirtyCount() const { return RenderStateDirtyCount; }
	void MarkRenderStateDirty() { ++RenderStateDirtyCount; }

protected:
	void OnRegister() override;
	// After any move of this component (or of a parent).
	virtual void OnTransformChanged();

private:
	void AttachInternal(USceneComponent* Parent);
	void DetachInternal();

	USceneComponent* AttachParent = nullptr;
	FName AttachSocketName;
	TArray<USceneComponent*> AttachChildren;
	FTransform RelativeTransform;
	int32 RenderStateDirtyCount = 0;
};
