#pragma once

// A static mesh asset.

#include "CoreMinimal.h"
#include "UObject/Object.h"

class UStaticMesh : public UObject
{
	KESTO_DECLARE_CLASS(UStaticMesh, UObject)
};
