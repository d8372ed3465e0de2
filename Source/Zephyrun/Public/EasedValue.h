#pragma once

#include "CoreMinimal.h"

// One number that moves toward its target at a speed set by the remaining distance
// and lands exactly on it. Single precision throughout, as content sees it.
struct EasedValue
{
	bool isLerping = true;
	float maxSpeed = 0.1f;
	float distanceThreshold = 0.2f;
	float easeInThreshold = 0.5f;
	float targetValue = 0.0f;
	float currentValue = 0.0f;
	// Signed, in units per second, of the last step that moved.
	float currentSpeed = 0.0f;

	EasedValue(float InMaxSpeed, float InDistanceThreshold, float InEaseInThreshold)
		: maxSpeed(InMaxSpeed), distanceThreshold(InDistanceThreshold), easeInThreshold(InEaseInThreshold)
	{
	}

	// The speed (at least 1 % of maxSpeed) for a distance to the target: the square
	// root of the distance beyond distanceThreshold over easeInThreshold, and within
	// it a bump that eases out toward the target.
	float SpeedForDistance(float Distance) const;

	// One step over DeltaTime seconds. A step never moves away from the target (a
	// negative maxSpeed or time would, for ever).
	void Step(float DeltaTime);

	// Arrives at once; the last speed stays.
	void Jump() { currentValue = targetValue; }

	// currentSpeed mapped from -maxSpeed ... maxSpeed onto -1 ... 1, clamped, in double.
	double GetSpeedNormalized() const;

	void SetTarget(float NewValue)
	{
		targetValue = NewValue;
		if (!isLerping)
		{
			currentValue = NewValue;
		}
	}

	void SetCurrent(float NewValue)
	{
		targetValue = NewValue;
		currentValue = NewValue;
	}

	// A whole number from -25 to 25 from the process-wide generator (never seeded here).
	void DebugChange();
};
