#pragma once

// What IsPackagedBuild asks of the engine's world contexts: the world of the first local
// player with controller id 0 among game and play-in-editor contexts. This program has no
// editor and no local players; tests give contexts here in the engine's place.

#include "CoreMinimal.h"

namespace PakLoaderWorldContexts
{
	enum class EWorldType : uint8 { None, Game, Editor, PIE, EditorPreview, GamePreview, Inactive };

	struct FContext
	{
		EWorldType WorldType = EWorldType::Game;
		bool bHasWorld = true;
		bool bDedicatedServer = false;
		// Controller ids of the context's local players, in order.
		TArray<int32> LocalPlayerControllerIds;
	};

	// Empty unless a test set some.
	const TArray<FContext>& Get();
	void SetForTests(const TArray<FContext>& Contexts);
}
