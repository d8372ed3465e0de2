#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"

// A world's settings. Made with the world (inside it, not in its actor list, so
// actor iteration and exports do not see it).
class AWorldSettings : public AActor
{
	KESTO_DECLARE_CLASS(AWorldSettings, AActor)

public:
	// How fast the world's time runs against real time: the world hands its ticks
	// and timers the frame's delta times this.
	float TimeDilation = 1.0f;
	float MinGlobalTimeDilation = 0.0001f;
	float MaxGlobalTimeDilation = 20.0f;

	// TimeDilation held to the minimum and maximum; a NaN counts as 1.
	float GetEffectiveTimeDilation() const;
};
