/*
 * Two actor components give Blueprint numbers that glide toward a target: one holds a single eased
 * float, the other three of them, for X, Y and Z. BeginPlay builds the EasedValue objects from the
 * tuning fields, TickComponent advances them every frame, and EndPlay drops them. Setters change
 * the current value or the target, and the next tick acts on that. Outside the span from BeginPlay
 * to EndPlay setters are ignored and getters return a fallback, so start values must be set after
 * BeginPlay.
 */
#include "DynamicValueComponents.h"

#include "Kismet/GameplayStatics.h"
#include "Zephyrun.h"

namespace
{
	// Both components use the same method names, one with float and one with FVector, so one
	// template registers either. A method added here must exist in both classes. The word template
	// before Function is required because the type of B depends on TClass.
	template <typename TClass>
	void RegisterEasedValueFunctions(TClassBuilder<TClass>& B)
	{
		B.template Function<&TClass::DebugChangeValue>("DebugChangeValue", FUNC_BlueprintCallable, {});
		B.template Function<&TClass::GetCurrentSpeed>("GetCurrentSpeed", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
		B.template Function<&TClass::GetCurrentSpeedNormalized>("GetCurrentSpeedNormalized", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
		B.template Function<&TClass::GetCurrentValue>("GetCurrentValue", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
		B.template Function<&TClass::GetDelta>("GetDelta", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
		B.template Function<&TClass::GetTargetValue>("GetTargetValue", FUNC_BlueprintCallable | FUNC_BlueprintPure, {});
		B.template Function<&TClass::SetCurrentValue>("SetCurrentValue", FUNC_BlueprintCallable, {"newValue"});
		B.template Function<&TClass::SetLerping>("SetLerping", FUNC_BlueprintCallable, {"newIsLerping"});
		B.template Function<&TClass::SetTargetValue>("SetTargetValue", FUNC_BlueprintCallable, {"newValue"});
	}

	// Faster than real time the eased values arrive at once.
	bool ShouldJump(const UActorComponent* Component)
	{
		// The test is strict: at normal speed, 1.0, and in slow motion the values still ease.
		return UGameplayStatics::GetGlobalTimeDilation(Component) > 1.0f;
	}
}

KESTO_IMPLEMENT_CLASS(UDynamicFloatValueComponent, ZEPHYRUN_PACKAGE, CLASS_None)
{
	// ExposeOnSpawn lets the spawning Blueprint fill in the tuning before BeginPlay hands it to
	// the EasedValue.
	const EPropertyFlags Flags = UP::BlueprintReadWrite | UP::ExposeOnSpawn;
	B.Property(&UDynamicFloatValueComponent::easeInThreshold, "easeInThreshold", Flags);
	B.Property(&UDynamicFloatValueComponent::distanceThreshold, "distanceThreshold", Flags);
	B.Property(&UDynamicFloatValueComponent::maxSpeed, "maxSpeed", Flags);
	RegisterEasedValueFunctions(B);
}

KESTO_IMPLEMENT_CLASS(UDynamicVectorValueComponent, ZEPHYRUN_PACKAGE, CLASS_None)
{
	B.Property(&UDynamicVectorValueComponent::easeInThreshold, "easeInThreshold", UP::EditAnywhere);
	B.Property(&UDynamicVectorValueComponent::distanceThreshold, "distanceThreshold", UP::EditAnywhere);
	B.Property(&UDynamicVectorValueComponent::maxSpeed, "maxSpeed", UP::EditAnywhere);
	B.Property(&UDynamicVectorValueComponent::initialColor, "initialColor", UP::EditAnywhere);
	RegisterEasedValueFunctions(B);
}

UDynamicFloatValueComponent::UDynamicFloatValueComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
}

void UDynamicFloatValueComponent::BeginPlay()
{
	Super::BeginPlay();
	// The arguments go in as speed, distance, ease-in, which is not the order in which the fields
	// are registered above.
	easedValue = MakeUnique<EasedValue>(maxSpeed, distanceThreshold, easeInThreshold);
}

void UDynamicFloatValueComponent::EndPlay(EEndPlayReason::Type Reason)
{
	// Dropping the object makes the null tests in the other methods take effect, so a Blueprint
	// call that arrives after this point does nothing or reads 0.
	easedValue = nullptr;
	Super::EndPlay(Reason);
}

void UDynamicFloatValueComponent::TickComponent(float DeltaTime)
{
	Super::TickComponent(DeltaTime);
	// Null until BeginPlay has run and again after EndPlay.
	if (!easedValue)
	{
		return;
	}
	if (ShouldJump(this))
	{
		easedValue->Jump();
	}
	else
	{
		easedValue->Step(DeltaTime);
	}
}

void UDynamicFloatValueComponent::DebugChangeValue()
{
	if (easedValue)
	{
		easedValue->DebugChange();
	}
}

float UDynamicFloatValueComponent::GetCurrentSpeed() const
{
	return easedValue ? easedValue->currentSpeed : 0.0f;
}

float UDynamicFloatValueComponent::GetCurrentSpeedNormalized() const
{
	// The clamped result lies between -1 and 1; its sign gives the direction of movement.
	return easedValue ? static_cast<float>(easedValue->GetSpeedNormalized()) : 0.0f;
}

float UDynamicFloatValueComponent::GetCurrentValue() const
{
	return easedValue ? easedValue->currentValue : 0.0f;
}

float UDynamicFloatValueComponent::GetDelta() const
{
	// Signed distance still to go: target 10 and current 4 give 6, target 4 and current 10 give
	// -6.
	return easedValue ? easedValue->targetValue - easedValue->currentValue : 0.0f;
}

float UDynamicFloatValueComponent::GetTargetValue() const
{
	return easedValue ? easedValue->targetValue : 0.0f;
}

void UDynamicFloatValueComponent::SetCurrentValue(float newValue)
{
	if (easedValue)
	{
		easedValue->SetCurrent(newValue);
	}
}

void UDynamicFloatValueComponent::SetLerping(bool newIsLerping)
{
	if (easedValue)
	{
		// With easing off, the next Step copies the target into the current value and sets the
		// speed to 0.
		easedValue->isLerping = newIsLerping;
	}
}

void UDynamicFloatValueComponent::SetTargetValue(float newValue)
{
	if (easedValue)
	{
		easedValue->SetTarget(newValue);
	}
}

UDynamicVectorValueComponent::UDynamicVectorValueComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
}

void UDynamicVectorValueComponent::BeginPlay()
{
	Super::BeginPlay();
	// Clearing first keeps the array at three entries even if BeginPlay runs again on the same
	// component.
	easedValues.Empty();
	const double Start[3] = {initialColor.X, initialColor.Y, initialColor.Z};
	for (const double Component : Start)
	{
		// The reference points into the array and may dangle once another Emplace makes the array
		// grow, so it is used at once and not kept beyond this pass.
		EasedValue& Value = easedValues.Emplace_GetRef(maxSpeed, distanceThreshold, easeInThreshold);
		// FVector holds doubles and EasedValue floats, so the start colour loses some precision
		// here.
		Value.SetCurrent(static_cast<float>(Component));
	}
	// Raised last: when this flag is true, indexes 0, 1 and 2 exist. The methods that index the
	// array rely on that, and EndPlay resets the flag together with the array.
	valuesCreated = true;
}

void UDynamicVectorValueComponent::EndPlay(EEndPlayReason::Type Reason)
{
	easedValues.Empty();
	valuesCreated = false;
	Super::EndPlay(Reason);
}

void UDynamicVectorValueComponent::TickComponent(float DeltaTime)
{
	Super::TickComponent(DeltaTime);
	if (!valuesCreated)
	{
		return;
	}
	// Read once before the loop, so the three axes either jump together or step together in a
	// frame.
	const bool bJump = ShouldJump(this);
	for (EasedValue& Value : easedValues)
	{
		if (bJump)
		{
			Value.Jump();
		}
		else
		{
			// The axes ease independently, each with a speed from its own distance, so they can
			// arrive at different times and the path need not be a straight line.
			Value.Step(DeltaTime);
		}
	}
}

// Reads one float from each axis and packs them in X, Y, Z order. Read is a plain function
// pointer, so the lambdas passed in must not capture anything. Without values it returns the zero
// vector.
FVector UDynamicVectorValueComponent::Collect(float (*Read)(const EasedValue&)) const
{
	if (!valuesCreated)
	{
		return FVector(0.0, 0.0, 0.0);
	}
	return FVector(Read(easedValues[0]), Read(easedValues[1]), Read(easedValues[2]));
}

void UDynamicVectorValueComponent::DebugChangeValue()
{
	// No flag test is needed, as the array is empty while no values exist. Each axis draws its own
	// random target.
	for (EasedValue& Value : easedValues)
	{
		Value.DebugChange();
	}
}

FVector UDynamicVectorValueComponent::GetCurrentSpeed() const
{
	return Collect([](const EasedValue& V) { return V.currentSpeed; });
}

FVector UDynamicVectorValueComponent::GetCurrentSpeedNormalized() const
{
	// Normalised per axis, not by vector length: three axes at full positive speed give (1, 1, 1).
	return Collect([](const EasedValue& V) { return static_cast<float>(V.GetSpeedNormalized()); });
}

FVector UDynamicVectorValueComponent::GetCurrentValue() const
{
	// Before BeginPlay the zero vector from Collect would be misleading, so the configured start
	// colour is returned instead.
	return valuesCreated ? Collect([](const EasedValue& V) { return V.currentValue; }) : initialColor;
}

FVector UDynamicVectorValueComponent::GetDelta() const
{
	return Collect([](const EasedValue& V) { return V.targetValue - V.currentValue; });
}

FVector UDynamicVectorValueComponent::GetTargetValue() const
{
	return valuesCreated ? Collect([](const EasedValue& V) { return V.targetValue; }) : initialColor;
}

void UDynamicVectorValueComponent::SetCurrentValue(FVector newValue)
{
	if (valuesCreated)
	{
		easedValues[0].SetCurrent(static_cast<float>(newValue.X));
		easedValues[1].SetCurrent(static_cast<float>(newValue.Y));
		easedValues[2].SetCurrent(static_cast<float>(newValue.Z));
	}
}

void UDynamicVectorValueComponent::SetLerping(bool newIsLerping)
{
	for (EasedValue& Value : easedValues)
	{
		Value.isLerping = newIsLerping;
	}
}

void UDynamicVectorValueComponent::SetTargetValue(FVector newValue)
{
	if (valuesCreated)
	{
		easedValues[0].SetTarget(static_cast<float>(newValue.X));
		easedValues[1].SetTarget(static_cast<float>(newValue.Y));
		easedValues[2].SetTarget(static_cast<float>(newValue.Z));
	}
}
