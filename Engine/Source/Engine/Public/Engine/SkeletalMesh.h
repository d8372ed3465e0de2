#pragma once

// A skeletal mesh asset.

#include "CoreMinimal.h"
#include "UObject/Object.h"

class USkeletalMesh : public UObject
{
	KESTO_DECLARE_CLASS(USkeletalMesh, UObject)
};
