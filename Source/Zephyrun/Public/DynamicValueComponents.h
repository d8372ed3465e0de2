#pragma once

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"
#include "EasedValue.h"

// A number that content sets and reads every frame, eased toward its target.
// The three parameters are copied when play begins; later changes reach the next
// play only.
class UDynamicFloatValueComponent : public UActorComponent
{
	KESTO_DECLARE_CLASS(UDynamicFloatValueComponent, UActorComponent)

public:
	UDynamicFloatValueComponent();

	float easeInThreshold = 0.5f;
	float distanceThreshold = 0.2f;
	float maxSpeed = 0.1f;

	// Without an eased value (outside play) the getters answer 0 and the setters do nothing.
	void DebugChangeValue();
	float GetCurrentSpeed() const;
	float GetCurrentSpeedNormalized() const;
	float GetCurrentValue() const;
	float GetDelta() const;
	float GetTargetValue() const;
	void SetCurrentValue(float newValue);
	void SetLerping(bool newIsLerping);
	void SetTargetValue(float newValue);

	// Content's tick event first, then one step (a jump while the world runs faster than real time).
	void TickComponent(float DeltaTime) override;

	const EasedValue* GetEasedValue() const { return easedValue.Get(); }

protected:
	void BeginPlay() override;
	void EndPlay(EEndPlayReason::Type Reason) override;

private:
	TUniquePtr<EasedValue> easedValue;
};

// A vector (a colour, say) whose three components are eased independently, in
// single precision. Before play it reports initialColor as it was set.
class UDynamicVectorValueComponent : public UActorComponent
{
	KESTO_DECLARE_CLASS(UDynamicVectorValueComponent, UActorComponent)

public:
	UDynamicVectorValueComponent();

	float easeInThreshold = 0.5f;
	float distanceThreshold = 0.2f;
	float maxSpeed = 0.1f;
	FVector initialColor = FVector(0.0, 0.0, 0.0);

	// Before play: the value and target are initialColor, the rest (0, 0, 0), and
	// the setters do nothing.
	void DebugChangeValue();
	FVector GetCurrentSpeed() const;
	FVector GetCurrentSpeedNormalized() const;
	FVector GetCurrentValue() const;
	FVector GetDelta() const;
	FVector GetTargetValue() const;
	void SetCurrentValue(FVector newValue);
	void SetLerping(bool newIsLerping);
	void SetTargetValue(FVector newValue);

	void TickComponent(float DeltaTime) override;

	bool HasValues() const { return valuesCreated; }

protected:
	void BeginPlay() override;
	void EndPlay(EEndPlayReason::Type Reason) override;

private:
	// X, Y, Z.
	FVector Collect(float (*Read)(const EasedValue&)) const;

	bool valuesCreated = false;
	TArray<EasedValue> easedValues;
};
