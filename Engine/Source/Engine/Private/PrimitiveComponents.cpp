// Primitive, mesh and shape components: bounds and collision shapes.
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/MeshComponent.h"
#include "Components/PrimitiveComponent.h"
#include "Components/ShapeComponent.h"
#include "Components/SphereComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Materials/MaterialInterface.h"
#include "UObject/Reflection.h"

KESTO_IMPLEMENT_CLASS(UPrimitiveComponent, "/Script/Engine", CLASS_Abstract) {}
KESTO_IMPLEMENT_CLASS(UMeshComponent, "/Script/Engine", CLASS_Abstract)
{
	B.Property(&UMeshComponent::OverrideMaterials, "OverrideMaterials", UP::EditAnywhere);
}
KESTO_IMPLEMENT_CLASS(UStaticMeshComponent, "/Script/Engine", CLASS_None)
{
	B.Property(&UStaticMeshComponent::StaticMesh, "StaticMesh", UP::EditAnywhere | UP::BlueprintReadOnly);
	B.Function<&UStaticMeshComponent::SetStaticMesh>("SetStaticMesh", FUNC_BlueprintCallable, {"NewMesh"});
}
KESTO_IMPLEMENT_CLASS(UInstancedStaticMeshComponent, "/Script/Engine", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(UHierarchicalInstancedStaticMeshComponent, "/Script/Engine", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(UShapeComponent, "/Script/Engine", CLASS_Abstract) {}
KESTO_IMPLEMENT_CLASS(UBoxComponent, "/Script/Engine", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(USphereComponent, "/Script/Engine", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(UCapsuleComponent, "/Script/Engine", CLASS_None) {}

// ---- primitive ----
UPrimitiveComponent::UPrimitiveComponent()
{
	SetCollisionResponseToAllChannels(ECR_Block);
}

// Stores the name and, if it is in the table, replaces the enabled state, the object type and the
// response of every channel. An unknown name is stored but leaves those settings as they were.
// Responses for single channels must be set after this call, or a known profile overwrites them.
void UPrimitiveComponent::SetCollisionProfileName(FName InCollisionProfileName)
{
	CollisionProfileName = InCollisionProfileName;
	struct FProfile
	{
		const TCHAR* Name;
		ECollisionEnabled::Type Enabled;
		ECollisionChannel Type;
		ECollisionResponse Response;
	};
	static const FProfile Profiles[] = {
		{TEXT("NoCollision"), ECollisionEnabled::NoCollision, ECC_WorldStatic, ECR_Ignore},
		{TEXT("BlockAll"), ECollisionEnabled::QueryAndPhysics, ECC_WorldStatic, ECR_Block},
		{TEXT("OverlapAll"), ECollisionEnabled::QueryOnly, ECC_WorldStatic, ECR_Overlap},
		{TEXT("BlockAllDynamic"), ECollisionEnabled::QueryAndPhysics, ECC_WorldDynamic, ECR_Block},
		{TEXT("OverlapAllDynamic"), ECollisionEnabled::QueryOnly, ECC_WorldDynamic, ECR_Overlap},
	};
	for (const FProfile& Profile : Profiles)
	{
		if (InCollisionProfileName == FName(Profile.Name))
		{
			CollisionEnabled = Profile.Enabled;
			ObjectType = Profile.Type;
			SetCollisionResponseToAllChannels(Profile.Response);
			return;
		}
	}
}

void UPrimitiveComponent::SetCollisionResponseToAllChannels(ECollisionResponse NewResponse)
{
	for (ECollisionResponse& Response : Responses)
	{
		Response = NewResponse;
	}
}

void UPrimitiveComponent::SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse)
{
	// Guards the array index: ECC_MAX and above are dropped here and read back as ECR_Ignore in
	// the getter.
	if (Channel < ECC_MAX)
	{
		Responses[Channel] = NewResponse;
	}
}

ECollisionResponse UPrimitiveComponent::GetCollisionResponseToChannel(ECollisionChannel Channel) const
{
	return Channel < ECC_MAX ? Responses[Channel] : ECR_Ignore;
}

void UPrimitiveComponent::SetCastShadow(bool bNewCastShadow)
{
	if (CastShadow != bNewCastShadow)
	{
		CastShadow = bNewCastShadow;
		MarkRenderStateDirty();
	}
}

bool UPrimitiveComponent::IsQueryCollisionEnabled() const
{
	// A component that is unregistered, being destroyed or already garbage drops out of queries,
	// whatever its CollisionEnabled says.
	return IsRegistered() && !IsBeingDestroyed() && IsValid(this) && CollisionEnabledHasQuery(CollisionEnabled);
}

// Turns a local box into an oriented one in the world: the half size is only scaled, while the
// centre goes through the full transform. A box from (0,0,0) to (2,2,2) under scale (-3,1,1), with
// no rotation or translation, gets half size (3,1,1) and centre (-3,1,1).
FPlacedCollisionShape UPrimitiveComponent::PlaceLocalBox(const FBox& LocalBox, const FTransform& ToWorld, int32 ItemIndex)
{
	FPlacedCollisionShape Placed;
	const FVector Scale = ToWorld.GetScale3D();
	// A mirrored axis has a negative scale, and a half size must not be negative.
	Placed.Shape = FCollisionShape::MakeBox(LocalBox.GetExtent() * FVector(FMath::Abs(Scale.X), FMath::Abs(Scale.Y), FMath::Abs(Scale.Z)));
	Placed.Rotation = ToWorld.GetRotation();
	Placed.Location = ToWorld.TransformPosition(LocalBox.GetCenter());
	Placed.ItemIndex = ItemIndex;
	return Placed;
}

// Fallback for components that don't override this: the bounds as one box. Bounds are already in
// world space and aligned to its axes, so Rotation keeps its default.
void UPrimitiveComponent::GetWorldCollisionShapes(TArray<FPlacedCollisionShape>& OutShapes) const
{
	FPlacedCollisionShape Placed;
	Placed.Shape = FCollisionShape::MakeBox(Bounds.BoxExtent);
	Placed.Location = Bounds.Origin;
	OutShapes.Add(Placed);
}

// ---- meshes ----
void UMeshComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material)
{
	if (ElementIndex < 0)
	{
		return;
	}
	// Setting element 3 in a list of one grows the list to four.
	if (OverrideMaterials.Num() <= ElementIndex)
	{
		OverrideMaterials.SetNum(ElementIndex + 1);
	}
	OverrideMaterials[ElementIndex] = Material;
	MarkRenderStateDirty();
}

// Gives just the override; null means none is set here, and the mesh's own material isn't looked
// up.
UMaterialInterface* UMeshComponent::GetMaterial(int32 ElementIndex) const
{
	return OverrideMaterials.IsValidIndex(ElementIndex) ? OverrideMaterials[ElementIndex] : nullptr;
}

bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh)
{
	// False means nothing changed, not that the mesh was refused. Null is accepted and takes the
	// mesh away.
	if (NewMesh == StaticMesh)
	{
		return false;
	}
	StaticMesh = NewMesh;
	UpdateBounds();
	MarkRenderStateDirty();
	return true;
}

FBoxSphereBounds UStaticMeshComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	if (StaticMesh == nullptr)
	{
		return Super::CalcBounds(LocalToWorld);
	}
	return FBoxSphereBounds(StaticMesh->GetBoundingBox()).TransformBy(LocalToWorld);
}

void UStaticMeshComponent::GetWorldCollisionShapes(TArray<FPlacedCollisionShape>& OutShapes) const
{
	// Without a mesh this still adds a zero-size box at the component's location, unlike the
	// instanced version, which adds none.
	const FBox Local = StaticMesh != nullptr ? StaticMesh->GetBoundingBox() : FBox(FVector::ZeroVector, FVector::ZeroVector);
	OutShapes.Add(PlaceLocalBox(Local, GetComponentTransform()));
}

// ---- instances ----
int32 UInstancedStaticMeshComponent::AddInstance(const FTransform& InstanceTransform, bool bWorldSpace)
{
	FInstancedStaticMeshInstanceData& Data = PerInstanceSMData.AddDefaulted_GetRef();
	// Instances are stored relative to the component, so they follow when it moves.
	Data.Transform = bWorldSpace ? InstanceTransform.GetRelativeTransform(GetComponentTransform()) : InstanceTransform;
	// ForgetBounds isn't needed here: a new instance at the end can only enlarge the box, so
	// CalcBounds may extend its kept sum.
	UpdateBounds();
	MarkRenderStateDirty();
	return PerInstanceSMData.Num() - 1;
}

TArray<int32> UInstancedStaticMeshComponent::AddInstances(const TArray<FTransform>& InstanceTransforms, bool bShouldReturnIndices, bool bWorldSpace)
{
	TArray<int32> Indices;
	const FTransform ComponentWorld = GetComponentTransform();
	for (const FTransform& T : InstanceTransforms)
	{
		FInstancedStaticMeshInstanceData& Data = PerInstanceSMData.AddDefaulted_GetRef();
		Data.Transform = bWorldSpace ? T.GetRelativeTransform(ComponentWorld) : T;
		if (bShouldReturnIndices)
		{
			Indices.Add(PerInstanceSMData.Num() - 1);
		}
	}
	// One update serves the whole batch, and an empty batch causes none.
	if (InstanceTransforms.Num() > 0)
	{
		UpdateBounds();
		MarkRenderStateDirty();
	}
	return Indices;
}

bool UInstancedStaticMeshComponent::RemoveInstance(int32 InstanceIndex)
{
	if (!PerInstanceSMData.IsValidIndex(InstanceIndex))
	{
		return false;
	}
	// Later instances move down by one, so after removing index 1 the former index 3 is index 2.
	PerInstanceSMData.RemoveAt(InstanceIndex);
	// The kept box may cover the removed instance and can't be shrunk, so the sum is dropped
	// before UpdateBounds asks for a new one.
	ForgetBounds();
	UpdateBounds();
	MarkRenderStateDirty();
	return true;
}

void UInstancedStaticMeshComponent::ClearInstances()
{
	PerInstanceSMData.Empty();
	ForgetBounds();
	UpdateBounds();
	MarkRenderStateDirty();
}

bool UInstancedStaticMeshComponent::GetInstanceTransform(int32 InstanceIndex, FTransform& OutInstanceTransform, bool bWorldSpace) const
{
	if (!PerInstanceSMData.IsValidIndex(InstanceIndex))
	{
		return false;
	}
	const FTransform& Local = PerInstanceSMData[InstanceIndex].Transform;
	// The instance's transform applies first and the component's second, the same order that
	// bounds and collision use.
	OutInstanceTransform = bWorldSpace ? Local * GetComponentTransform() : Local;
	return true;
}

bool UInstancedStaticMeshComponent::UpdateInstanceTransform(int32 InstanceIndex, const FTransform& NewInstanceTransform, bool bWorldSpace)
{
	if (!PerInstanceSMData.IsValidIndex(InstanceIndex))
	{
		return false;
	}
	PerInstanceSMData[InstanceIndex].Transform =
		bWorldSpace ? NewInstanceTransform.GetRelativeTransform(GetComponentTransform()) : NewInstanceTransform;
	// The tests in CalcBounds can't notice a moved instance, as the count is unchanged, so without
	// this the old box would be kept.
	ForgetBounds();
	UpdateBounds();
	MarkRenderStateDirty();
	return true;
}

void UInstancedStaticMeshComponent::SetCullDistances(int32 StartCullDistance, int32 EndCullDistance)
{
	InstanceStartCullDistance = StartCullDistance;
	InstanceEndCullDistance = EndCullDistance;
	MarkRenderStateDirty();
}

// Unites the mesh box as placed by each instance and keeps the sum for the next call, though the
// method is const. When a fourth instance joins three and nothing else changed, the kept box is
// the start and only index 3 is transformed. A different component transform or mesh box starts
// the sum over.
FBoxSphereBounds UInstancedStaticMeshComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	// The result is a point at the component's location, and the kept values stay as they were.
	if (StaticMesh == nullptr || PerInstanceSMData.Num() == 0)
	{
		return FBoxSphereBounds(LocalToWorld.GetLocation(), FVector::ZeroVector, 0.0);
	}
	const FBox MeshBox = StaticMesh->GetBoundingBox();
	// Compares exactly, without tolerance: the slightest change of transform starts the sum
	// afresh, so boxes from two placements are never mixed.
	auto Same = [](const FTransform& A, const FTransform& B) {
		const FQuat QA = A.GetRotation();
		const FQuat QB = B.GetRotation();
		return A.GetTranslation() == B.GetTranslation() && A.GetScale3D() == B.GetScale3D() && QA.X == QB.X && QA.Y == QB.Y &&
			QA.Z == QB.Z && QA.W == QB.W;
	};
	// A union of boxes is the same in any order, so the earlier sum is extended.
	const bool bExtend = BoundsCount > 0 && BoundsCount <= PerInstanceSMData.Num() && Same(BoundsTransform, LocalToWorld) &&
		BoundsMeshBox == MeshBox;
	FBox Box = bExtend ? BoundsBox : FBox(ForceInit);
	// Starts at the first instance the kept box lacks, or at 0 with an empty box.
	for (int32 I = bExtend ? BoundsCount : 0; I < PerInstanceSMData.Num(); ++I)
	{
		Box += MeshBox.TransformBy(PerInstanceSMData[I].Transform * LocalToWorld);
	}
	BoundsBox = Box;
	BoundsCount = PerInstanceSMData.Num();
	BoundsTransform = LocalToWorld;
	BoundsMeshBox = MeshBox;
	return FBoxSphereBounds(Box);
}

void UInstancedStaticMeshComponent::GetWorldCollisionShapes(TArray<FPlacedCollisionShape>& OutShapes) const
{
	if (StaticMesh == nullptr)
	{
		return;
	}
	const FBox MeshBox = StaticMesh->GetBoundingBox();
	const FTransform ComponentWorld = GetComponentTransform();
	for (int32 i = 0; i < PerInstanceSMData.Num(); ++i)
	{
		// The index goes along as ItemIndex, which tells the instance a shape belongs to.
		OutShapes.Add(PlaceLocalBox(MeshBox, PerInstanceSMData[i].Transform * ComponentWorld, i));
	}
}

// ---- shapes ----
UShapeComponent::UShapeComponent()
{
	CastShadow = false;
	// Replaces the blocking default of UPrimitiveComponent: the shape takes part in queries only,
	// as a dynamic object that overlaps on all channels.
	SetCollisionProfileName(FName(TEXT("OverlapAllDynamic")));
}

void UBoxComponent::SetBoxExtent(const FVector& InBoxExtent, bool /*bUpdateOverlaps*/)
{
	BoxExtent = InBoxExtent;
	UpdateBounds();
	MarkRenderStateDirty();
}

FVector UBoxComponent::GetScaledBoxExtent() const
{
	const FVector Scale = GetComponentScale();
	return BoxExtent * FVector(FMath::Abs(Scale.X), FMath::Abs(Scale.Y), FMath::Abs(Scale.Z));
}

FBoxSphereBounds UBoxComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	// Uses the unscaled extent because LocalToWorld brings the scale; GetScaledBoxExtent here
	// would apply it twice.
	return FBoxSphereBounds(FBox(-BoxExtent, BoxExtent)).TransformBy(LocalToWorld);
}

void UBoxComponent::GetWorldCollisionShapes(TArray<FPlacedCollisionShape>& OutShapes) const
{
	OutShapes.Add(PlaceLocalBox(FBox(-BoxExtent, BoxExtent), GetComponentTransform()));
}

void USphereComponent::SetSphereRadius(float InSphereRadius, bool /*bUpdateOverlaps*/)
{
	SphereRadius = InSphereRadius;
	UpdateBounds();
	MarkRenderStateDirty();
}

float USphereComponent::GetScaledSphereRadius() const
{
	// The sphere stays round under uneven scale by taking the smallest axis: radius 50 at scale
	// (2,1,3) stays 50.
	return SphereRadius * static_cast<float>(GetComponentTransform().GetMinimumAxisScale());
}

FBoxSphereBounds USphereComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	// Same rule as GetScaledSphereRadius, but from the transform passed in, which need not be the
	// component's current one.
	const double R = SphereRadius * LocalToWorld.GetMinimumAxisScale();
	return FBoxSphereBounds(LocalToWorld.GetLocation(), FVector(R, R, R), R);
}

void USphereComponent::GetWorldCollisionShapes(TArray<FPlacedCollisionShape>& OutShapes) const
{
	FPlacedCollisionShape Placed;
	const FTransform World = GetComponentTransform();
	Placed.Shape = FCollisionShape::MakeSphere(GetScaledSphereRadius());
	Placed.Rotation = World.GetRotation();
	Placed.Location = World.GetLocation();
	OutShapes.Add(Placed);
}

void UCapsuleComponent::SetCapsuleSize(float InRadius, float InHalfHeight, bool /*bUpdateOverlaps*/)
{
	// The radius is clamped first because the half height is measured against it. Size (40, 10)
	// gives radius 40 and half height 40, a plain sphere; a radius of -5 becomes 0.
	CapsuleRadius = FMath::Max(0.0f, InRadius);
	CapsuleHalfHeight = FMath::Max(CapsuleRadius, InHalfHeight);
	UpdateBounds();
	MarkRenderStateDirty();
}

float UCapsuleComponent::GetScaledCapsuleRadius() const
{
	const FVector Scale = GetComponentScale();
	// Takes the smaller of X and Y, since the cross-section has to stay round.
	return CapsuleRadius * static_cast<float>(FMath::Min(FMath::Abs(Scale.X), FMath::Abs(Scale.Y)));
}

float UCapsuleComponent::GetScaledCapsuleHalfHeight() const
{
	// Clamped again after scaling, which can break the rule set in SetCapsuleSize. Radius 30 and
	// half height 60 at scale (2,2,0.5) give radius 60 and a scaled half height of 30, raised to
	// 60.
	return FMath::Max(GetScaledCapsuleRadius(), CapsuleHalfHeight * static_cast<float>(FMath::Abs(GetComponentScale().Z)));
}

FBoxSphereBounds UCapsuleComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	const FVector Scale = LocalToWorld.GetScale3D();
	const double R = CapsuleRadius * FMath::Min(FMath::Abs(Scale.X), FMath::Abs(Scale.Y));
	const double H = FMath::Max(R, CapsuleHalfHeight * FMath::Abs(Scale.Z));
	// R and H already hold the scale, so the box is placed by rotation and location alone;
	// LocalToWorld would scale it twice.
	const FTransform NoScale(LocalToWorld.GetRotation(), LocalToWorld.GetLocation());
	return FBoxSphereBounds(FBox(FVector(-R, -R, -H), FVector(R, R, H))).TransformBy(NoScale);
}

void UCapsuleComponent::GetWorldCollisionShapes(TArray<FPlacedCollisionShape>& OutShapes) const
{
	FPlacedCollisionShape Placed;
	const FTransform World = GetComponentTransform();
	Placed.Shape = FCollisionShape::MakeCapsule(GetScaledCapsuleRadius(), GetScaledCapsuleHalfHeight());
	Placed.Rotation = World.GetRotation();
	Placed.Location = World.GetLocation();
	OutShapes.Add(Placed);
}
