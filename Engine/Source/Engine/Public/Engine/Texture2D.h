#pragma once

// A two-dimensional texture asset.

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "Engine/Texture.h"

class UTexture2D : public UTexture
{
	KESTO_DECLARE_CLASS(UTexture2D, UTexture)
};
