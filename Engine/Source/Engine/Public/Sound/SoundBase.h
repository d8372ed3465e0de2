#pragma once

// Base of the sound assets.

#include "CoreMinimal.h"
#include "UObject/Object.h"

class USoundBase : public UObject
{
	KESTO_DECLARE_CLASS(USoundBase, UObject)
};
