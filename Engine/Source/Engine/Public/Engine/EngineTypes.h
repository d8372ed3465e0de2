#pragma once

#include "CoreMinimal.h"

namespace EEndPlayReason
{
	// Why an actor's play ends.
	enum Type : uint8
	{
		// Destroy() was called.
		Destroyed,
		// The world's map is being replaced.
		LevelTransition,
		// Play in an editor stopped.
		EndPlayInEditor,
		// The actor's level left the world.
		RemovedFromWorld,
		// The program or its world is shutting down.
		Quit,
	};
}

// Per-actor tick settings.
struct FActorTickFunction
{
	// An actor that never ticks costs nothing per frame.
	bool bCanEverTick = false;
	bool bStartWithTickEnabled = true;
	bool bTickEnabled = true;
};
