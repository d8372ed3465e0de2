#pragma once

#include "CoreTypes.h"
#include "Templates/Function.h"

// Posts a game-thread task that may wait for the next tick (a progress report). Unlike
// AsyncTask it does not wake a waiting FGameThreadQueue::DrainUntil, which instead drains at
// least once per fixed step while such tasks wait; the engine loop drains every tick anyway.
// Safe from any thread.
void AsyncTaskForNextTick(TUniqueFunction<void()> Task);
