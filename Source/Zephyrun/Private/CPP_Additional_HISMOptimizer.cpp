/*
 * Collects the placements of each mesh in one hierarchical instanced component, so that many
 * copies share a few components. Presets are turned into components first, with their own cull
 * distances, shadow and LOD settings; a mesh without a preset gets the general distances when it
 * is first added. All paths meet in FindOrCreateComponent, which searches the Created list by mesh
 * and extends it. A component keeps the settings it was created with, so the presets have to come
 * first.
 */
#include "CPP_Additional_HISMOptimizer.h"

#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/StaticMesh.h"
#include "UObject/Reflection.h"
#include "Zephyrun.h"

#include <cmath>

KESTO_IMPLEMENT_STRUCT(FHISMPresets, ZEPHYRUN_PACKAGE)
{
	// Presets are read once, when their components are built. Later edits do not reach those
	// components.
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&FHISMPresets::PresetName, "PresetName", Edit);
	B.Property(&FHISMPresets::StaticMeshes, "StaticMeshes", Edit);
	B.Property(&FHISMPresets::NeverCull, "NeverCull", Edit);
	B.Property(&FHISMPresets::StartCullDistance, "StartCullDistance", Edit);
	B.Property(&FHISMPresets::EndCullDistance, "EndCullDistance", Edit);
	B.Property(&FHISMPresets::CastShadow, "CastShadow", Edit);
	B.Property(&FHISMPresets::LODDistanceScale, "LODDistanceScale", Edit);
}

KESTO_IMPLEMENT_CLASS(ACPP_Additional_HISMOptimizer, ZEPHYRUN_PACKAGE, CLASS_None)
{
	const EPropertyFlags Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&ACPP_Additional_HISMOptimizer::Presets, "Presets", Edit);
	B.Property(&ACPP_Additional_HISMOptimizer::GeneralStartCullDistance, "GeneralStartCullDistance", Edit);
	B.Property(&ACPP_Additional_HISMOptimizer::GeneralEndCullDistance, "GeneralEndCullDistance", Edit);
	B.Property(&ACPP_Additional_HISMOptimizer::RootSceneComponent, "RootSceneComponent", UP::Instanced);
	B.Function<&ACPP_Additional_HISMOptimizer::AddMeshToHISM>("AddMeshToHISM", FUNC_BlueprintCallable, {"Mesh", "Transform"});
	B.Function<&ACPP_Additional_HISMOptimizer::AddMeshArrayToHISM>("AddMeshArrayToHISM", FUNC_BlueprintCallable,
		{"Mesh", "Transforms"});
}

ACPP_Additional_HISMOptimizer::ACPP_Additional_HISMOptimizer()
{
	PrimaryActorTick.bCanEverTick = false;
	RootSceneComponent = CreateDefaultSubobject<USceneComponent>(TEXT("RootComponent"));
	SetRootComponent(RootSceneComponent);
	RootSceneComponent->SetMobility(EComponentMobility::Stationary);
}

void ACPP_Additional_HISMOptimizer::PostInitializeComponents()
{
	Super::PostInitializeComponents();
	CreatePresetComponents();
}

int32 ACPP_Additional_HISMOptimizer::CullDistanceToInt(float Distance)
{
	// NaN fails every comparison, so it could slip through the clamp, and casting it to an integer
	// is undefined.
	if (std::isnan(Distance))
	{
		return 0;
	}
	// The clamp works in double because float cannot hold 2147483647 and would round it up to
	// 2147483648, which overflows the cast. 3e9 becomes 2147483647, and 2500.9 becomes 2500.
	const double Clamped = FMath::Clamp(static_cast<double>(Distance), static_cast<double>(MIN_int32), static_cast<double>(MAX_int32));
	return static_cast<int32>(Clamped);
}

void ACPP_Additional_HISMOptimizer::CreatePresetComponents()
{
	if (bPresetComponentsCreated)
	{
		return;
	}
	for (const FHISMPresets& Preset : Presets)
	{
		// An end distance of 0 turns distance culling off, so NeverCull overrides whatever
		// distances the preset holds.
		const float Start = Preset.NeverCull ? 0.0f : Preset.StartCullDistance;
		const float End = Preset.NeverCull ? 0.0f : Preset.EndCullDistance;
		for (UStaticMesh* Mesh : Preset.StaticMeshes)
		{
			if (Mesh != nullptr)
			{
				// If a mesh appears in two presets, the first one wins: the second call finds the
				// existing component and leaves it unchanged.
				FindOrCreateComponent(Mesh, Start, End, Preset.CastShadow, Preset.LODDistanceScale);
			}
		}
	}
	// Set even when Presets is empty, so presets added afterwards are not picked up.
	bPresetComponentsCreated = true;
}

// The cull, shadow and LOD arguments count only when a component is created; for a known mesh they
// are ignored.
UHierarchicalInstancedStaticMeshComponent* ACPP_Additional_HISMOptimizer::FindOrCreateComponent(UStaticMesh* Mesh, float StartCull,
	float EndCull, bool bCastShadow, float LODScale)
{
	if (Mesh == nullptr)
	{
		return nullptr;
	}
	for (const FCreated& Entry : Created)
	{
		UHierarchicalInstancedStaticMeshComponent* Component = Entry.Component.Get();
		// A destroyed component does not count. Its mesh then gets a new component and a new
		// entry, while the old entry stays in the list without effect.
		if (Entry.Mesh.Get() == Mesh && IsValid(Component) && !Component->IsBeingDestroyed())
		{
			return Component;
		}
	}

	// Two meshes may share an asset name (from different folders); the second
	// component then takes a numbered name instead of being refused.
	FName Name(*FString::Printf(TEXT("HISM_%s"), *Mesh->GetName()));
	// Searching for any UObject matters, since a name must be unique among all objects inside this
	// actor, not just its components.
	if (StaticFindObjectFast(UObject::StaticClass(), this, Name) != nullptr)
	{
		Name = MakeUniqueObjectName(this, UHierarchicalInstancedStaticMeshComponent::StaticClass(), Name);
	}
	UHierarchicalInstancedStaticMeshComponent* Component = NewObject<UHierarchicalInstancedStaticMeshComponent>(this, Name);
	if (Component == nullptr)
	{
		return nullptr;
	}
	// SetupAttachment is meant for components not yet registered, so it has to come before
	// RegisterComponent.
	Component->SetupAttachment(GetRootComponent());
	Component->RegisterComponent();
	Component->CreationMethod = EComponentCreationMethod::Instance;
	AddInstanceComponent(Component);

	Component->SetMobility(EComponentMobility::Stationary);
	Component->SetStaticMesh(Mesh);
	Component->SetCullDistances(CullDistanceToInt(StartCull), CullDistanceToInt(EndCull));
	Component->SetLODDistanceScale(LODScale);
	Component->SetCastShadow(bCastShadow);
	// The instances are for show only: they block nothing, raise no overlaps and leave navigation
	// alone.
	Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Component->SetCollisionProfileName(FName(TEXT("NoCollision")));
	Component->SetGenerateOverlapEvents(false);
	Component->SetReceivesDecals(false);
	Component->SetEvaluateWorldPositionOffset(true);
	Component->bWorldPositionOffsetWritesVelocity = false;
	Component->SetCanEverAffectNavigation(false);
	// bWorldPositionOffsetWritesVelocity is assigned directly, without a setter to announce the
	// change, so the render state is marked by hand.
	Component->MarkRenderStateDirty();

	Created.Add(FCreated{Mesh, Component});
	return Component;
}

// Lists live components in order of creation, leaving out destroyed ones.
TArray<UHierarchicalInstancedStaticMeshComponent*> ACPP_Additional_HISMOptimizer::GetCreatedComponents() const
{
	TArray<UHierarchicalInstancedStaticMeshComponent*> Components;
	for (const FCreated& Entry : Created)
	{
		UHierarchicalInstancedStaticMeshComponent* Component = Entry.Component.Get();
		if (IsValid(Component) && !Component->IsBeingDestroyed())
		{
			Components.Add(Component);
		}
	}
	return Components;
}

void ACPP_Additional_HISMOptimizer::AddMeshToHISM(UStaticMesh* Mesh, const FTransform& Transform)
{
	// Should this run before PostInitializeComponents, a preset mesh would otherwise be created
	// with the general distances and keep them.
	CreatePresetComponents();
	if (Mesh == nullptr)
	{
		return;
	}
	UHierarchicalInstancedStaticMeshComponent* Component =
		FindOrCreateComponent(Mesh, GeneralStartCullDistance, GeneralEndCullDistance, true, 1.0f);
	if (Component != nullptr)
	{
		// The transform is relative to the component, which sits at the actor's root. With an
		// unrotated, unscaled actor at x = 100, a transform at x = 50 lands at 150 in the world;
		// AddMeshArrayToHISM takes world space and would put it at 50.
		Component->AddInstance(Transform, /*bWorldSpace*/ false);
	}
}

void ACPP_Additional_HISMOptimizer::AddMeshArrayToHISM(UStaticMesh* Mesh, const TArray<FTransform>& Transforms)
{
	CreatePresetComponents();
	// An empty array creates no component for the mesh, though the presets have been built by now.
	if (Mesh == nullptr || Transforms.Num() == 0)
	{
		return;
	}
	UHierarchicalInstancedStaticMeshComponent* Component =
		FindOrCreateComponent(Mesh, GeneralStartCullDistance, GeneralEndCullDistance, true, 1.0f);
	if (Component != nullptr)
	{
		Component->AddInstances(Transforms, /*bShouldReturnIndices*/ false, /*bWorldSpace*/ true);
	}
}
