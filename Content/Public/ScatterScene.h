#pragma once

// A small world of instanced scenery: huts placed as instanced-mesh actors on both
// sides of a straight stretch of track (one placed on the track and one on top of
// another, which give way), and rocks and bushes scattered in a sphere around the
// middle that keep clear of the track; all handed to an optimiser that stands away
// from the origin, turned.

#include "CoreMinimal.h"

class ACPP_Additional_HISMOptimizer;
class UStaticMesh;
class UWorld;

struct FScatterScene
{
	ACPP_Additional_HISMOptimizer* Optimizer = nullptr;
	UStaticMesh* Wall = nullptr;
	UStaticMesh* Roof = nullptr;
	TArray<UStaticMesh*> Rocks;
	UStaticMesh* Bush = nullptr;
	// Huts that should become instances (the two that give way not counted).
	int32 Huts = 0;

	// The track's collider: a box along X at the origin, as tall as the scatter
	// reaches, so that nothing hangs above or below the road either.
	static constexpr double TrackHalfLength = 8000.0;
	static constexpr double TrackHalfWidth = 250.0;
	static constexpr double TrackHalfHeight = 7000.0;
	// Every rock keeps at least this far from the track (smallest scale's radius).
	static constexpr double RockClearance = 0.8 * 100.0 + 50.0;
	static constexpr float ScatterRange = 6000.0f;
	static constexpr float RockRadius = 600.0f;
};

// Builds the scene in World and plays it until the huts' markers have expired
// (none without a world).
FScatterScene BuildScatterScene(UWorld* World);

// Writes <Folder>/ScatterScene.obj and <Folder>/ScatterScene.png (1024 × 1024).
bool ExportScatterScene(UWorld* World, const FString& Folder, FString& OutError);
