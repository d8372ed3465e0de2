#pragma once

// Objects ticked once per frame on the game thread, after the game-thread queue has been
// drained (so results posted by workers are seen in the same frame). Objects made during
// a pass first tick in the next one; an object destroyed during a pass is not ticked.

#include "CoreTypes.h"

class UWorld;

class FTickableGameObject
{
public:
	FTickableGameObject();
	virtual ~FTickableGameObject();
	FTickableGameObject(const FTickableGameObject&) = delete;
	FTickableGameObject& operator=(const FTickableGameObject&) = delete;

	virtual void Tick(float DeltaTime) = 0;
	// Asked before every tick.
	virtual bool IsTickable() const { return true; }
	virtual bool IsTickableWhenPaused() const { return false; }

	// One pass over the registered objects (the engine loop calls this every frame; tests
	// pump with it). Game thread only.
	static void TickObjects(UWorld* World, float DeltaSeconds);
	static int32 NumRegistered();
};
