#pragma once

// A material instance whose parameters are fixed in the asset.

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "Materials/MaterialInstance.h"

class UMaterialInstanceConstant : public UMaterialInstance
{
	KESTO_DECLARE_CLASS(UMaterialInstanceConstant, UMaterialInstance)
};
