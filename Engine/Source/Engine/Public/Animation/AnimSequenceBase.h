/*
 * Puts a reflected class between UAnimationAsset and UAnimSequence, without further members.
 */
#pragma once

// Base of animation sequences.

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "Animation/AnimationAsset.h"

class UAnimSequenceBase : public UAnimationAsset
{
	KESTO_DECLARE_CLASS(UAnimSequenceBase, UAnimationAsset)
};
