/*
 * Lets a world override the default scalar values of a parameter collection. The Blueprint
 * functions take the world from a context object, ask Find for that world's instance of the
 * collection, and read or write through it. The collection says which names exist and supplies
 * their defaults. The instance stores just the values that were set, so the collection itself
 * stays unchanged.
 */
#include "Materials/MaterialParameterCollection.h"

#include "Engine/World.h"
#include "Kismet/KismetMaterialLibrary.h"

DEFINE_LOG_CATEGORY_STATIC(LogMaterialParameters, Log, All)

KESTO_IMPLEMENT_CLASS(UMaterialParameterCollection, "/Script/Engine", CLASS_None) {}
KESTO_IMPLEMENT_CLASS(UMaterialParameterCollectionInstance, "/Script/Engine", CLASS_None)
{
	B.Property(&UMaterialParameterCollectionInstance::Collection, "Collection", UP::Transient);
}
KESTO_IMPLEMENT_CLASS(UKismetMaterialLibrary, "/Script/Engine", CLASS_None)
{
	B.Function<&UKismetMaterialLibrary::SetScalarParameterValue>("SetScalarParameterValue", FUNC_BlueprintCallable,
		{"WorldContextObject", "Collection", "ParameterName", "ParameterValue"});
	B.Function<&UKismetMaterialLibrary::GetScalarParameterValue>("GetScalarParameterValue", FUNC_BlueprintCallable | FUNC_BlueprintPure,
		{"WorldContextObject", "Collection", "ParameterName"});
}

// Linear search, so the first entry wins if a name occurs twice. The pointer goes into
// ScalarParameters and is good only until that array changes.
const FCollectionScalarParameter* UMaterialParameterCollection::GetScalarParameterByName(FName Name) const
{
	for (const FCollectionScalarParameter& Parameter : ScalarParameters)
	{
		if (Parameter.ParameterName == Name)
		{
			return &Parameter;
		}
	}
	return nullptr;
}

UMaterialParameterCollectionInstance* UMaterialParameterCollectionInstance::Find(UWorld* World, UMaterialParameterCollection* Collection)
{
	if (World == nullptr || Collection == nullptr)
	{
		return nullptr;
	}
	// The instance lives inside its world, so it goes with it.
	const FName Name(*FString::Printf(TEXT("ParameterCollectionInstance_%s_%p"), *Collection->GetName(), static_cast<void*>(Collection)));
	// The name joins the collection's name with its address, so two collections both called
	// Weather still get separate instances in one world.
	if (UMaterialParameterCollectionInstance* Existing = FindObject<UMaterialParameterCollectionInstance>(World, *Name.ToString()))
	{
		return Existing;
	}
	UMaterialParameterCollectionInstance* Instance = NewObject<UMaterialParameterCollectionInstance>(World, StaticClass(), Name);
	Instance->Collection = Collection;
	return Instance;
}

bool UMaterialParameterCollectionInstance::SetScalarParameterValue(FName Name, float Value)
{
	// A name the collection doesn't declare is refused, so a stored value had a matching parameter
	// when it was set.
	if (!Collection || Collection->GetScalarParameterByName(Name) == nullptr)
	{
		return false;
	}
	Values[Name] = Value;
	return true;
}

bool UMaterialParameterCollectionInstance::GetScalarParameterValue(FName Name, float& OutValue) const
{
	const FCollectionScalarParameter* Parameter = Collection ? Collection->GetScalarParameterByName(Name) : nullptr;
	if (Parameter == nullptr)
	{
		return false;
	}
	// With a default of 0.5 and nothing set, this gives 0.5; after a set to 2 it gives 2.
	const auto Found = Values.find(Name);
	OutValue = Found != Values.end() ? Found->second : Parameter->DefaultValue;
	return true;
}

void UKismetMaterialLibrary::SetScalarParameterValue(UObject* WorldContextObject, UMaterialParameterCollection* Collection,
	FName ParameterName, float ParameterValue)
{
	UMaterialParameterCollectionInstance* Instance =
		UMaterialParameterCollectionInstance::Find(WorldContextObject ? WorldContextObject->GetWorld() : nullptr, Collection);
	// A missing world or collection is passed over without a warning. Once Instance is non-null,
	// Collection is too, so its name can be logged.
	if (Instance && !Instance->SetScalarParameterValue(ParameterName, ParameterValue))
	{
		UE_LOG(LogMaterialParameters, Warning, TEXT("Unable to find parameter %s in collection %s"), *ParameterName.ToString(),
			*Collection->GetName());
	}
}

float UKismetMaterialLibrary::GetScalarParameterValue(UObject* WorldContextObject, UMaterialParameterCollection* Collection,
	FName ParameterName)
{
	float Value = 0.0f;
	UMaterialParameterCollectionInstance* Instance =
		UMaterialParameterCollectionInstance::Find(WorldContextObject ? WorldContextObject->GetWorld() : nullptr, Collection);
	if (Instance)
	{
		// An unknown name leaves Value untouched, so the caller gets 0, just as with no world.
		Instance->GetScalarParameterValue(ParameterName, Value);
	}
	return Value;
}
