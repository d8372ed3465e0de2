#pragma once

#include "Components/InstancedStaticMeshComponent.h"

// Instances kept in a cluster tree for culling by the renderer; here the same
// store as its base.
class UHierarchicalInstancedStaticMeshComponent : public UInstancedStaticMeshComponent
{
	KESTO_DECLARE_CLASS(UHierarchicalInstancedStaticMeshComponent, UInstancedStaticMeshComponent)
};
