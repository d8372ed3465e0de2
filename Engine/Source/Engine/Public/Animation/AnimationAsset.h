#pragma once

// Base of the animation assets.

#include "CoreMinimal.h"
#include "UObject/Object.h"

class UAnimationAsset : public UObject
{
	KESTO_DECLARE_CLASS(UAnimationAsset, UObject)
};
