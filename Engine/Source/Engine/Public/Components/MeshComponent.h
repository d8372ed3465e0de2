#pragma once

#include "Components/PrimitiveComponent.h"

class UMaterialInterface;

// A primitive drawn with materials (kept by slot; nothing renders).
class UMeshComponent : public UPrimitiveComponent
{
	KESTO_DECLARE_CLASS(UMeshComponent, UPrimitiveComponent)

public:
	TArray<UMaterialInterface*> OverrideMaterials;

	void SetMaterial(int32 ElementIndex, UMaterialInterface* Material);
	UMaterialInterface* GetMaterial(int32 ElementIndex) const;
};
