/*
 * Brings a game up as world, subsystems, then Init, and takes it down as players, subsystems, then
 * world.
 */
#include "Engine/GameInstance.h"

#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "UObject/Reflection.h"

KESTO_IMPLEMENT_CLASS(UGameInstance, "/Script/Engine", CLASS_None)
{
	B.Property(&UGameInstance::LocalPlayers, "LocalPlayers", UP::Transient);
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
	// Newest first, as they came.
	while (LocalPlayers.Num() > 0)
	{
		RemoveLocalPlayer(LocalPlayers.Last());
	}
	SubsystemCollection.Deinitialize();
	if (World != nullptr)
	{
		// Comes last, because removing a player can still destroy a controller in this world.
		World->DestroyWorld();
		World = nullptr;
	}
}
