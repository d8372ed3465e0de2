#pragma once

// A sound wave asset.

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "Sound/SoundBase.h"

class USoundWave : public USoundBase
{
	KESTO_DECLARE_CLASS(USoundWave, USoundBase)
};
