#pragma once

// A texture asset (base of the texture classes). Holds no pixels here: assets are loaded from content packages by name and class.

#include "CoreMinimal.h"
#include "UObject/Object.h"

class UTexture : public UObject
{
	KESTO_DECLARE_CLASS(UTexture, UObject)
};
