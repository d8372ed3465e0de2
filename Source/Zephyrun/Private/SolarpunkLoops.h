#pragma once

// What the ships and the zeppelins share: the closed loop they circle on, the runtime
// fraction of the process-wide generator, and the step along a loop.

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"
#include "Templates/Function.h"

class AActor;
class USplineComponent;

namespace SolarpunkLoops
{
	// One value of the process-wide generator as a fraction 0..1 (1 included).
	float RuntimeFraction();

	// A closed loop of Tiles points (at least 3) around the owner's root, named Name: each
	// point draws its radial noise, then (when given) its height. Null when none can be made.
	USplineComponent* BuildLoop(AActor* Owner, const FString& Name, int32 Tiles, float Diameter, const FVector& LocalCentre,
		float Scale, float HorizontalNoise, const TFunction<float()>& PointHeight);

	// Current + step wrapped into [0, Length]; false (nothing to store) for a step that is
	// not finite or a loop without length.
	bool StepAlong(float Current, float Step, float Length, float& OutDistance);

	// Set and not being destroyed.
	inline bool IsLive(const UActorComponent* Component)
	{
		return IsValid(Component) && !Component->IsBeingDestroyed();
	}

	// Destroys every live entry and empties the list.
	template <typename T>
	void DestroyAll(TArray<T*>& Components)
	{
		for (T* Component : Components)
		{
			if (IsLive(Component))
			{
				Component->DestroyComponent();
			}
		}
		Components.Empty();
	}

	// Upper bounds on what settings may ask for, far above any real scene.
	inline constexpr int32 MaxLoops = 4096;
	inline constexpr int32 MaxTiles = 4096;
}
