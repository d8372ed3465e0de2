#pragma once

// A material instance (parameters over a parent material).

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "Materials/MaterialInterface.h"

class UMaterialInstance : public UMaterialInterface
{
	KESTO_DECLARE_CLASS(UMaterialInstance, UMaterialInterface)
};
