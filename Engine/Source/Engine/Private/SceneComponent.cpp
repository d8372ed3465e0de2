/*
 * Maintains a tree of components in which each one stores its transform relative to its parent and
 * works out the world transform on demand by walking up. Attaching and detaching update both ends
 * of the link and then rewrite the relative transform according to the rules given. World-space
 * setters convert their argument into the parent's space and pass it to the relative setters,
 * which end in a bounds refresh for the component and its descendants. Destruction passes the
 * children on before the component unlinks itself.
 */
#include "Components/SceneComponent.h"

#include "GameFramework/Actor.h"
#include "UObject/Reflection.h"

KESTO_IMPLEMENT_CLASS(USceneComponent, "/Script/Engine", CLASS_None)
{
	B.Property(&USceneComponent::AttachParent, "AttachParent", UP::Transient);
	B.Property(&USceneComponent::AttachChildren, "AttachChildren", UP::Transient);
	B.Function<&USceneComponent::GetComponentLocation>("K2_GetComponentLocation", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
}

const FAttachmentTransformRules FAttachmentTransformRules::KeepRelativeTransform(EAttachmentRule::KeepRelative, false);
const FAttachmentTransformRules FAttachmentTransformRules::KeepWorldTransform(EAttachmentRule::KeepWorld, false);
// Mixed rules: location and rotation take the parent's, while scale keeps its world value.
const FAttachmentTransformRules FAttachmentTransformRules::SnapToTargetNotIncludingScale(EAttachmentRule::SnapToTarget,
	EAttachmentRule::SnapToTarget, EAttachmentRule::KeepWorld, false);
const FAttachmentTransformRules FAttachmentTransformRules::SnapToTargetIncludingScale(EAttachmentRule::SnapToTarget, false);
const FDetachmentTransformRules FDetachmentTransformRules::KeepRelativeTransform(EDetachmentRule::KeepRelative, true);
const FDetachmentTransformRules FDetachmentTransformRules::KeepWorldTransform(EDetachmentRule::KeepWorld, true);

// Does not leave an earlier parent, so callers run DetachInternal first; otherwise this component
// would stay listed under two parents. A null parent simply leaves it unattached.
void USceneComponent::AttachInternal(USceneComponent* Parent)
{
	AttachParent = Parent;
	if (Parent != nullptr)
	{
		Parent->AttachChildren.AddUnique(this);
	}
}

void USceneComponent::DetachInternal()
{
	if (AttachParent != nullptr)
	{
		// The parent's list is edited while AttachParent still points to it; clearing the pointer
		// first would leave a stale entry there.
		AttachParent->AttachChildren.Remove(this);
	}
	AttachParent = nullptr;
	AttachSocketName = NAME_None;
}

// Climbs from the proposed parent to the root looking for the child. The first step also catches
// attaching a component to itself, and a null parent gives false. The climb ends because both
// attach paths refuse cycles.
static bool WouldMakeCycle(const USceneComponent* Child, const USceneComponent* Parent)
{
	for (const USceneComponent* C = Parent; C != nullptr; C = C->GetAttachParent())
	{
		if (C == Child)
		{
			return true;
		}
	}
	return false;
}

void USceneComponent::SetupAttachment(USceneComponent* InParent, FName InSocketName)
{
	// Asking for the current parent again changes nothing, the socket name included.
	if (InParent == AttachParent || WouldMakeCycle(this, InParent))
	{
		return;
	}
	DetachInternal();
	AttachInternal(InParent);
	// Set after DetachInternal, which resets the name. RelativeTransform is left as it is and now
	// applies to the new parent.
	AttachSocketName = InSocketName;
	UpdateBounds();
}

bool USceneComponent::AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& Rules, FName SocketName)
{
	if (Parent == nullptr || !IsValid(Parent) || WouldMakeCycle(this, Parent))
	{
		return false;
	}
	// Taken before the link changes, because the world transform is computed through AttachParent.
	const FTransform World = GetComponentTransform();
	DetachInternal();
	AttachInternal(Parent);
	AttachSocketName = SocketName;
	const FTransform ParentWorld = Parent->GetComponentTransform();
	// The relative transform that leaves the component where it was. Without rotation or scale, a
	// component at X 150 under a parent at X 100 gets X 50.
	const FTransform KeptWorld = World.GetRelativeTransform(ParentWorld);
	FTransform NewRelative = RelativeTransform;
	// Location, rotation and scale are chosen independently. KeepRelative reuses the old numbers,
	// so the component may move in the world, while snapping uses the identity value for that
	// part.
	auto Pick = [](EAttachmentRule Rule, auto Relative, auto Kept, auto Snapped) {
		return Rule == EAttachmentRule::KeepRelative ? Relative : (Rule == EAttachmentRule::KeepWorld ? Kept : Snapped);
	};
	NewRelative.SetLocation(Pick(Rules.LocationRule, RelativeTransform.GetLocation(), KeptWorld.GetLocation(), FVector::ZeroVector));
	NewRelative.SetRotation(Pick(Rules.RotationRule, RelativeTransform.GetRotation(), KeptWorld.GetRotation(), FQuat::Identity));
	NewRelative.SetScale3D(Pick(Rules.ScaleRule, RelativeTransform.GetScale3D(), KeptWorld.GetScale3D(), FVector::OneVector));
	RelativeTransform = NewRelative;
	OnTransformChanged();
	return true;
}

void USceneComponent::DetachFromComponent(const FDetachmentTransformRules& Rules)
{
	if (AttachParent == nullptr)
	{
		return;
	}
	// Read while still attached. Once detached, relative and world are the same thing, so the kept
	// parts can be copied straight from it.
	const FTransform World = GetComponentTransform();
	DetachInternal();
	FTransform NewRelative = RelativeTransform;
	if (Rules.LocationRule == EDetachmentRule::KeepWorld)
	{
		NewRelative.SetLocation(World.GetLocation());
	}
	if (Rules.RotationRule == EDetachmentRule::KeepWorld)
	{
		NewRelative.SetRotation(World.GetRotation());
	}
	if (Rules.ScaleRule == EDetachmentRule::KeepWorld)
	{
		NewRelative.SetScale3D(World.GetScale3D());
	}
	RelativeTransform = NewRelative;
	OnTransformChanged();
}

USceneComponent* USceneComponent::GetChildComponent(int32 ChildIndex) const
{
	return AttachChildren.IsValidIndex(ChildIndex) ? AttachChildren[ChildIndex] : nullptr;
}

// Appends without clearing the array. With descendants included the order is depth first: each
// child is followed by its own subtree before the next sibling.
void USceneComponent::GetChildrenComponents(bool bIncludeAllDescendants, TArray<USceneComponent*>& Children) const
{
	for (USceneComponent* Child : AttachChildren)
	{
		if (Child != nullptr)
		{
			Children.Add(Child);
			if (bIncludeAllDescendants)
			{
				Child->GetChildrenComponents(true, Children);
			}
		}
	}
}

void USceneComponent::SetRelativeTransform(const FTransform& NewTransform)
{
	RelativeTransform = NewTransform;
	OnTransformChanged();
}

void USceneComponent::SetRelativeLocation(const FVector& NewLocation)
{
	RelativeTransform.SetLocation(NewLocation);
	OnTransformChanged();
}

void USceneComponent::SetRelativeRotation(const FRotator& NewRotation)
{
	SetRelativeRotation(NewRotation.Quaternion());
}

void USceneComponent::SetRelativeRotation(const FQuat& NewRotation)
{
	RelativeTransform.SetRotation(NewRotation);
	OnTransformChanged();
}

void USceneComponent::SetRelativeScale3D(const FVector& NewScale3D)
{
	RelativeTransform.SetScale3D(NewScale3D);
	OnTransformChanged();
}

void USceneComponent::SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation)
{
	RelativeTransform.SetLocation(NewLocation);
	RelativeTransform.SetRotation(NewRotation.Quaternion());
	// Both parts are stored before the single notification, so bounds are not computed from a
	// half-updated transform.
	OnTransformChanged();
}

FTransform USceneComponent::GetComponentTransform() const
{
	if (AttachParent == nullptr)
	{
		return RelativeTransform;
	}
	// The child's transform is applied first, then the parent's. A child at X 10 under a parent at
	// X 100 with scale 2 ends up at 100 + 2 * 10 = 120. Nothing is cached here, so the cost grows
	// with the depth of the tree.
	return RelativeTransform * AttachParent->GetComponentTransform();
}

FVector USceneComponent::GetForwardVector() const
{
	return GetComponentTransform().GetUnitAxis(EAxis::X);
}

FVector USceneComponent::GetRightVector() const
{
	return GetComponentTransform().GetUnitAxis(EAxis::Y);
}

FVector USceneComponent::GetUpVector() const
{
	return GetComponentTransform().GetUnitAxis(EAxis::Z);
}

void USceneComponent::SetWorldTransform(const FTransform& NewTransform)
{
	if (AttachParent == nullptr)
	{
		SetRelativeTransform(NewTransform);
		return;
	}
	// The inverse of GetComponentTransform: composing the stored result with the parent gives back
	// NewTransform.
	SetRelativeTransform(NewTransform.GetRelativeTransform(AttachParent->GetComponentTransform()));
}

void USceneComponent::SetWorldLocation(const FVector& NewLocation)
{
	if (AttachParent == nullptr)
	{
		SetRelativeLocation(NewLocation);
		return;
	}
	SetRelativeLocation(AttachParent->GetComponentTransform().InverseTransformPosition(NewLocation));
}

void USceneComponent::SetWorldRotation(const FRotator& NewRotation)
{
	SetWorldRotation(NewRotation.Quaternion());
}

void USceneComponent::SetWorldRotation(const FQuat& NewRotation)
{
	if (AttachParent == nullptr)
	{
		SetRelativeRotation(NewRotation);
		return;
	}
	// World rotation is parent * relative, so the parent's inverse goes on the left. With a parent
	// at yaw 90, a requested yaw of 120 is stored as 30.
	SetRelativeRotation(AttachParent->GetComponentQuat().Inverse() * NewRotation);
}

void USceneComponent::SetWorldScale3D(const FVector& NewScale)
{
	if (AttachParent == nullptr)
	{
		SetRelativeScale3D(NewScale);
		return;
	}
	const FVector ParentScale = AttachParent->GetComponentScale();
	// Divides axis by axis: a world scale of 3 under a parent scale of 2 is stored as 1.5. The
	// reciprocal helper gives 0 for an axis where the parent's scale is practically zero, which
	// avoids a division by zero.
	SetRelativeScale3D(NewScale * FTransform::GetSafeScaleReciprocal(ParentScale));
}

// Each call converts through the parent alone, so their order does not affect the result; bounds
// are refreshed twice.
void USceneComponent::SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation)
{
	SetWorldRotation(NewRotation);
	SetWorldLocation(NewLocation);
}

void USceneComponent::AddWorldOffset(const FVector& DeltaLocation)
{
	SetWorldLocation(GetComponentLocation() + DeltaLocation);
}

void USceneComponent::AddLocalOffset(const FVector& DeltaLocation)
{
	// The offset follows the component's own axes and scale. With scale 2 and no rotation, an
	// offset of 10 along X moves it 20 in the parent's space.
	SetRelativeLocation(GetRelativeLocation() + RelativeTransform.TransformVector(DeltaLocation));
}

void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren)
{
	// Render state is marked only on a real change, but children are visited either way because
	// their own flags may differ from this one.
	if (bVisible != bNewVisibility)
	{
		bVisible = bNewVisibility;
		MarkRenderStateDirty();
	}
	if (bPropagateToChildren)
	{
		for (USceneComponent* Child : AttachChildren)
		{
			if (Child != nullptr)
			{
				Child->SetVisibility(bNewVisibility, true);
			}
		}
	}
}

void USceneComponent::SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren)
{
	if (bHiddenInGame != bNewHidden)
	{
		bHiddenInGame = bNewHidden;
		MarkRenderStateDirty();
	}
	if (bPropagateToChildren)
	{
		for (USceneComponent* Child : AttachChildren)
		{
			if (Child != nullptr)
			{
				Child->SetHiddenInGame(bNewHidden, true);
			}
		}
	}
}

// A plain scene component has no extent, so its bounds are a point at its location. Derived
// classes with a shape override this.
FBoxSphereBounds USceneComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	return FBoxSphereBounds(LocalToWorld.GetLocation(), FVector::ZeroVector, 0.0);
}

// Children are refreshed too because their world transforms depend on this component's.
void USceneComponent::UpdateBounds()
{
	Bounds = CalcBounds(GetComponentTransform());
	for (USceneComponent* Child : AttachChildren)
	{
		if (Child != nullptr)
		{
			Child->UpdateBounds();
		}
	}
}

void USceneComponent::OnTransformChanged()
{
	UpdateBounds();
}

void USceneComponent::OnRegister()
{
	Super::OnRegister();
	UpdateBounds();
}

void USceneComponent::DestroyComponent(bool bPromoteChildren)
{
	if (IsBeingDestroyed())
	{
		return;
	}
	AActor* Owner = GetOwner();
	USceneComponent* Parent = AttachParent;
	// A copy, because attaching or detaching a child removes it from AttachChildren while the loop
	// is running.
	const TArray<USceneComponent*> Children = AttachChildren;
	USceneComponent* NewRoot = nullptr;
	for (USceneComponent* Child : Children)
	{
		if (Child == nullptr)
		{
			continue;
		}
		// Promoted children go to this component's parent if it has one. If it has none and is the
		// actor's root, the first child belonging to the same actor is detached and becomes the
		// new root, and later children attach to that one. In the remaining cases a child is left
		// unattached. World transforms are kept throughout.
		if (bPromoteChildren && Parent != nullptr)
		{
			Child->AttachToComponent(Parent, FAttachmentTransformRules::KeepWorldTransform);
		}
		else if (bPromoteChildren && NewRoot != nullptr)
		{
			Child->AttachToComponent(NewRoot, FAttachmentTransformRules::KeepWorldTransform);
		}
		else
		{
			Child->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
			if (bPromoteChildren && Owner != nullptr && Owner->GetRootComponent() == this && Child->GetOwner() == Owner)
			{
				NewRoot = Child;
			}
		}
	}
	DetachInternal();
	if (Owner != nullptr && Owner->GetRootComponent() == this)
	{
		// NewRoot is null when no child qualified, which leaves the actor without a root
		// component.
		Owner->SetRootComponent(NewRoot);
	}
	Super::DestroyComponent(bPromoteChildren);
}
