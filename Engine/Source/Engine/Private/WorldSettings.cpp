/*
 * Exposes a world's time dilation and its limits to reflection, and reads the dilation in two
 * ways: clamped to the limits as the effective value, and as stored for the gameplay getter.
 */
#include "GameFramework/WorldSettings.h"

#include "Engine/World.h"
#include "Kismet/GameplayStatics.h"
#include "UObject/Reflection.h"

KESTO_IMPLEMENT_CLASS(AWorldSettings, "/Script/Engine", CLASS_None)
{
	// Transient, so the running value is not saved with the settings.
	B.Property(&AWorldSettings::TimeDilation, "TimeDilation", UP::Transient | UP::BlueprintReadOnly);
	B.Property(&AWorldSettings::MinGlobalTimeDilation, "MinGlobalTimeDilation", UP::EditAnywhere);
	B.Property(&AWorldSettings::MaxGlobalTimeDilation, "MaxGlobalTimeDilation", UP::EditAnywhere);
}

float AWorldSettings::GetEffectiveTimeDilation() const
{
	// A negative or NaN dilation would run the world's time backwards or stop it for good.
	if (FMath::IsNaN(TimeDilation))
	{
		return 1.0f;
	}
	return FMath::Clamp(TimeDilation, MinGlobalTimeDilation, MaxGlobalTimeDilation);
}

float UGameplayStatics::GetGlobalTimeDilation(const UObject* WorldContextObject)
{
	// A null object, world or settings each ends in 1, normal speed.
	const UWorld* World = WorldContextObject != nullptr ? WorldContextObject->GetWorld() : nullptr;
	const AWorldSettings* Settings = World != nullptr ? World->GetWorldSettings() : nullptr;
	return Settings != nullptr ? Settings->TimeDilation : 1.0f;
}
