/*
 * Gives animation sequences a reflected class that adds no members to UAnimSequenceBase.
 */
#pragma once

// An animation sequence asset.

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "Animation/AnimSequenceBase.h"

class UAnimSequence : public UAnimSequenceBase
{
	KESTO_DECLARE_CLASS(UAnimSequence, UAnimSequenceBase)
};
