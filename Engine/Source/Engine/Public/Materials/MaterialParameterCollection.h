#pragma once

// Named scalar parameters shared by materials; each world holds its own values.

#include <map>

#include "CoreMinimal.h"
#include "UObject/Object.h"

class UWorld;

struct FCollectionScalarParameter
{
	FName ParameterName;
	float DefaultValue = 0.0f;
};

class UMaterialParameterCollection : public UObject
{
	KESTO_DECLARE_CLASS(UMaterialParameterCollection, UObject)

public:
	TArray<FCollectionScalarParameter> ScalarParameters;

	const FCollectionScalarParameter* GetScalarParameterByName(FName Name) const;
};

// The values one world holds for one collection; unset parameters read their default.
class UMaterialParameterCollectionInstance : public UObject
{
	KESTO_DECLARE_CLASS(UMaterialParameterCollectionInstance, UObject)

public:
	// The world's instance of Collection, created on first use; none without both.
	static UMaterialParameterCollectionInstance* Find(UWorld* World, UMaterialParameterCollection* Collection);

	// False (nothing stored) for a name the collection does not have.
	bool SetScalarParameterValue(FName Name, float Value);
	bool GetScalarParameterValue(FName Name, float& OutValue) const;

	UMaterialParameterCollection* Collection = nullptr;

private:
	std::map<FName, float> Values;
};
