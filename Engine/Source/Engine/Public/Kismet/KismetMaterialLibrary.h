#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

class UMaterialParameterCollection;

class UKismetMaterialLibrary : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UKismetMaterialLibrary, UBlueprintFunctionLibrary)

public:
	// Sets the parameter in the world of WorldContextObject; a name the collection
	// lacks is logged (each time) and changes nothing.
	static void SetScalarParameterValue(UObject* WorldContextObject, UMaterialParameterCollection* Collection, FName ParameterName,
		float ParameterValue);
	// The world's value, the default when unset, 0 for an unknown name.
	static float GetScalarParameterValue(UObject* WorldContextObject, UMaterialParameterCollection* Collection, FName ParameterName);
};
