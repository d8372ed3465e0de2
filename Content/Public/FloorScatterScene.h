#pragma once

// A floor beside a winding track filled by a floor filler: trees in the forest
// (the middle of the track, thinned by noise), rocks close to the track laid on
// the ground, bushes far out fading with the distance. Content keeps the start
// clear. Written as a top-down picture of the floor (grey by height, the track in
// red) with every instance a point in its asset's colour.

#include "CoreMinimal.h"

class ACPP_BaseSplineFloor;
class ACPP_BaseStaticFloorFiller;
class UCPP_BaseSplineManager;
class UWorld;

struct FFloorScatterScene
{
	UCPP_BaseSplineManager* Manager = nullptr;
	ACPP_BaseSplineFloor* Floor = nullptr;
	ACPP_BaseStaticFloorFiller* Filler = nullptr;

	// The asset names, in the filler's order, and their colours in the picture.
	static const TCHAR* const AssetNames[3];
	static const FColor AssetColors[3];
	// Content's filler vetoes every instance of rows before this distance.
	static constexpr float ClearStart = 2000.0f;
	// The track's tiles; the middle two are forest.
	static constexpr int32 TileCount = 4;
	static constexpr double TileSpan = 6000.0;
};

// Builds and fills the scene in World (nothing without a world).
FFloorScatterScene BuildFloorScatterScene(UWorld* World);

// RGBA rows of the Size × Size top view.
TArray<uint8> RenderFloorScatter(const FFloorScatterScene& Scene, int32 Size);

// Writes <Folder>/FloorScatter.png (1024 × 1024).
bool ExportFloorScatterScene(const FFloorScatterScene& Scene, const FString& Folder, FString& OutError);
