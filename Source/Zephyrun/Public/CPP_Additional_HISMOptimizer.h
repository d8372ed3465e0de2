#pragma once

#include "CoreMinimal.h"
#include "CPP_BaseAdditionalBP.h"
#include "UObject/WeakObjectPtr.h"

class UHierarchicalInstancedStaticMeshComponent;
class USceneComponent;
class UStaticMesh;

// Meshes whose components are made up front with their own settings.
struct FHISMPresets
{
	KESTO_DECLARE_STRUCT(FHISMPresets)

	FName PresetName = FName(TEXT("Collection"));
	TArray<UStaticMesh*> StaticMeshes;
	// Both cull distances 0: never culled.
	bool NeverCull = false;
	float StartCullDistance = 100000.0f;
	float EndCullDistance = 110000.0f;
	bool CastShadow = true;
	float LODDistanceScale = 1.0f;
};

// The level's batcher of scenery: one hierarchical instanced mesh component per
// static mesh, made on first use, that world objects hand their meshes to.
class ACPP_Additional_HISMOptimizer : public ACPP_BaseAdditionalBP
{
	KESTO_DECLARE_CLASS(ACPP_Additional_HISMOptimizer, ACPP_BaseAdditionalBP)

public:
	ACPP_Additional_HISMOptimizer();

	TArray<FHISMPresets> Presets;
	float GeneralStartCullDistance = 100000.0f;
	float GeneralEndCullDistance = 110000.0f;
	USceneComponent* RootSceneComponent = nullptr;

	// One instance, Transform relative to the mesh's component (the optimiser's root).
	void AddMeshToHISM(UStaticMesh* Mesh, const FTransform& Transform);
	// Instances at world transforms, in order.
	void AddMeshArrayToHISM(UStaticMesh* Mesh, const TArray<FTransform>& Transforms);

	// For the generators: the preset components, made once.
	void CreatePresetComponents();
	bool ArePresetComponentsCreated() const { return bPresetComponentsCreated; }
	// The mesh's component; made with these settings when the mesh has none yet
	// (an existing one keeps its own). None for no mesh.
	UHierarchicalInstancedStaticMeshComponent* FindOrCreateComponent(UStaticMesh* Mesh, float StartCull, float EndCull,
		bool bCastShadow, float LODScale);
	// The components made so far, in creation order (destroyed ones left out).
	TArray<UHierarchicalInstancedStaticMeshComponent*> GetCreatedComponents() const;

	// Cull distances are whole units; beyond the int32 range they are clamped to
	// it, and NaN gives 0 (never culled).
	static int32 CullDistanceToInt(float Distance);

	void PostInitializeComponents() override;

private:
	// Keyed by the mesh the component was made for: names can repeat across
	// folders, and content may change a component's mesh.
	struct FCreated
	{
		TWeakObjectPtr<UStaticMesh> Mesh;
		TWeakObjectPtr<UHierarchicalInstancedStaticMeshComponent> Component;
	};
	TArray<FCreated> Created;
	bool bPresetComponentsCreated = false;
};
