/*
 * Registers base classes for Blueprint libraries, asynchronous actions, data assets and subsystems
 * under "/Script/Engine"; all are abstract except UBlueprintAsyncActionBase, which exposes
 * Activate and remembers what it is registered with.
 */
#include "Engine/DataAsset.h"
#include "Kismet/BlueprintAsyncActionBase.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "Subsystems/EngineSubsystem.h"
#include "Subsystems/Subsystem.h"

KESTO_IMPLEMENT_CLASS(UBlueprintFunctionLibrary, "/Script/Engine", CLASS_Abstract)
{
}

KESTO_IMPLEMENT_CLASS(UBlueprintAsyncActionBase, "/Script/Engine", CLASS_None)
{
	B.Function<&UBlueprintAsyncActionBase::Activate>("Activate", FUNC_BlueprintCallable);
}

void UBlueprintAsyncActionBase::RegisterWithGameInstance(UObject* WorldContextObject)
{
	RegisteredWith = WorldContextObject;
}

// Only forgets the object stored by RegisterWithGameInstance; nothing is destroyed here.
void UBlueprintAsyncActionBase::SetReadyToDestroy()
{
	RegisteredWith.Reset();
}

KESTO_IMPLEMENT_CLASS(UDataAsset, "/Script/Engine", CLASS_Abstract)
{
}

KESTO_IMPLEMENT_CLASS(UPrimaryDataAsset, "/Script/Engine", CLASS_Abstract)
{
}

KESTO_IMPLEMENT_CLASS(USubsystem, "/Script/Engine", CLASS_Abstract)
{
}

KESTO_IMPLEMENT_CLASS(UDynamicSubsystem, "/Script/Engine", CLASS_Abstract)
{
}

KESTO_IMPLEMENT_CLASS(UEngineSubsystem, "/Script/Engine", CLASS_Abstract)
{
}
