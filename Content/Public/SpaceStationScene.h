#pragma once

// A space station grown from a hub far from the origin (so that even a station of
// thousands of pieces never nears it): corridors (one way on, two
// detail points), junctions and end caps, each a box mesh of its own size, beside a
// loop of track boxes tagged "Trackmesh" that pieces from the second ring outwards
// and details must keep clear of. The pieces hand their meshes to an optimiser that
// stands away from the origin, turned.

#include "CoreMinimal.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class ACPP_Additional_HISMOptimizer;
class ASpaceStationBranchPiece;
class UClass;
class UStaticMesh;
class UWorld;

struct FSpaceStationSceneOptions
{
	// The process-wide generator is seeded with it right before the root spawns.
	int32 Seed = 2024;
	// The root's budget; 0 leaves the hub's own range (14 to 24).
	int32 Budget = 0;
	bool bSubmitToHISM = true;
	bool bOptimizer = true;
	// Probes shown as boxes (pieces kept: the boxes go with a piece that hands over).
	bool bDebugBoxes = false;
	// The track loop's height; far below, every probe still asks but none reaches it.
	double TrackZ = -380.0;
};

struct FSpaceStationScene
{
	ACPP_Additional_HISMOptimizer* Optimizer = nullptr;
	TWeakObjectPtr<ASpaceStationBranchPiece> Root;
	// The root's drawn budget.
	int32 Budget = 0;
	TArray<AActor*> Track;
	FSpaceStationSceneOptions Options;

	static constexpr double RootX = 400000.0;
	static constexpr double RootY = 250000.0;
	static constexpr double TrackRadius = 1300.0;
	static constexpr int32 TrackBoxes = 20;
};

// The content's piece classes ("/Game/SpaceStation.Hub", ".Corridor", ".Junction",
// ".EndCap") and the mesh collision stubs show.
UClass* SpaceStationClass(const TCHAR* Name);
UStaticMesh* SpaceStationStubMesh();

// Builds the scene in World and plays it until the station has grown (an empty scene
// without a world).
FSpaceStationScene BuildSpaceStationScene(UWorld* World, const FSpaceStationSceneOptions& Options = FSpaceStationSceneOptions());

// Writes <Folder>/SpaceStation.obj (the optimiser's instances, a group per mesh, the
// collision stubs' mesh as "Stubs", the details dropped at the track as
// "RemovedDetails", the track as "Track") and SpaceStationTop.png and
// SpaceStationSide.png (1024 × 1024). The dropped details come from growing the same
// seed again in a world of its own with the pieces kept, so the export reseeds the
// process-wide generator.
bool ExportSpaceStationScene(const FSpaceStationScene& Scene, const FString& Folder, FString& OutError);
