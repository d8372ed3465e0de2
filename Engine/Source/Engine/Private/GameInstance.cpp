#include "Engine/GameInstance.h"

#include "Engine/World.h"
#include "UObject/Reflection.h"

KESTO_IMPLEMENT_CLASS(UGameInstance, "/Script/Engine", CLASS_None)
{
}

void UGameInstance::InitializeStandalone(FName WorldName)
{
	if (World == nullptr)
	{
		World = UWorld::CreateWorld(WorldName, this);
	}
	SubsystemCollection.Initialize(this);
	Init();
}

void UGameInstance::Shutdown()
{
	SubsystemCollection.Deinitialize();
	if (World != nullptr)
	{
		World->DestroyWorld();
		World = nullptr;
	}
}
