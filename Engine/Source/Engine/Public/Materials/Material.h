/*
 * Declares a concrete material class that inherits its per-pixel shading unchanged from
 * UMaterialInterface.
 */
#pragma once

// A material asset.

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "Materials/MaterialInterface.h"

class UMaterial : public UMaterialInterface
{
	KESTO_DECLARE_CLASS(UMaterial, UMaterialInterface)
};
