#pragma once

// Base of materials and material instances.

#include "CoreMinimal.h"
#include "UObject/Object.h"

class UMaterialInterface : public UObject
{
	KESTO_DECLARE_CLASS(UMaterialInterface, UObject)
};
