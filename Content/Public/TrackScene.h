#pragma once

// A small world to look at and to test the world layer against: a banked S-shaped
// track of spline tiles with its manager, trees as instances beside it, houses as
// static meshes, a procedural floor strip and a marker at the start.

#include "CoreMinimal.h"

class ACPP_BaseSplineTile;
class UCPP_BaseSplineManager;
class UHierarchicalInstancedStaticMeshComponent;
class UWorld;

struct FTrackScene
{
	UCPP_BaseSplineManager* Manager = nullptr;
	TArray<ACPP_BaseSplineTile*> Tiles;
	UHierarchicalInstancedStaticMeshComponent* Trees = nullptr;
	int32 Houses = 0;

	// The track's centre line: y = Amplitude sin(x / Wavelength), x from 0 to Length.
	static constexpr double Length = 40000.0;
	static constexpr double Amplitude = 3000.0;
	static constexpr double Wavelength = 6000.0;
	static FVector CentreAt(double X);
};

// Builds the scene in World (none without a world).
FTrackScene BuildTrackScene(UWorld* World);

// Writes <Folder>/TrackScene.obj and <Folder>/TrackScene.png (1024 × 1024).
bool ExportTrackScene(UWorld* World, const FString& Folder, FString& OutError);
