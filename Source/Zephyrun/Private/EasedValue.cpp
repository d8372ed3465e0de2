/*
 * Moves a float toward its target at a speed derived from the remaining distance. Step asks
 * SpeedForDistance for a speed, moves by speed times frame time and stops at the target rather
 * than passing it.
 */
#include "EasedValue.h"

float EasedValue::SpeedForDistance(float Distance) const
{
	float Raw;
	if (Distance > distanceThreshold)
	{
		Raw = maxSpeed * FMath::Sqrt(FMath::Max(Distance - distanceThreshold, 0.0f) / easeInThreshold);
	}
	else
	{
		// At half the threshold Q is 0.5 and the speed is about 0.58 of maxSpeed.
		const float Q = Distance / distanceThreshold;
		Raw = maxSpeed * FMath::Sqrt(Q) / FMath::Sqrt(2.0f * Q * Q + 1.0f);
	}
	// With a floor of 1% of maxSpeed the value keeps moving when the curve nears 0.
	return FMath::Max(Raw, maxSpeed * 0.01f);
}

void EasedValue::Step(float DeltaTime)
{
	if (!isLerping)
	{
		currentValue = targetValue;
		currentSpeed = 0.0f;
		return;
	}
	// Equal, or either undefined: nothing to do.
	if (targetValue == currentValue || FMath::IsNaN(targetValue) || FMath::IsNaN(currentValue))
	{
		return;
	}
	const float Diff = targetValue - currentValue;
	const float Speed = SpeedForDistance(FMath::Abs(Diff));
	const float Move = Speed * DeltaTime;
	if (Diff > 0.0f)
	{
		currentSpeed = Speed;
		// Written as a negation so that a NaN move also enters; the comparison below then fails
		// and the value lands on the target.
		if (!(Move < 0.0f))
		{
			const float Next = currentValue + Move;
			currentValue = Next < targetValue ? Next : targetValue;
		}
	}
	else
	{
		currentSpeed = -Speed;
		if (!(Move < 0.0f))
		{
			const float Next = currentValue - Move;
			currentValue = Next > targetValue ? Next : targetValue;
		}
	}
}

double EasedValue::GetSpeedNormalized() const
{
	const double Max = maxSpeed;
	// Speeds beyond maxSpeed are clamped: with a maximum of 10, 25 gives 1 and -5 gives -0.5.
	return FMath::GetMappedRangeValueClamped(FVector2D(-Max, Max), FVector2D(-1.0, 1.0), static_cast<double>(currentSpeed));
}

void EasedValue::DebugChange()
{
	SetTarget(static_cast<float>(FMath::RandRange(-25, 25)));
}
