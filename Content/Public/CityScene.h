#pragma once

// The Solarpunk demo map: four reference boxes span the world, a loop of track boxes
// tagged "Trackmesh" runs through it, and the content's city class
// ("/Game/Solarpunk.City", which spawns "/Game/Solarpunk.Tower" actors from
// SpawnTower and keeps its colliders) grows inner and outer cities with bridges,
// bushes and ground tiles handed to an optimiser of stand-in meshes.

#include "CoreMinimal.h"

class AActor;
class ACPP_Additional_HISMOptimizer;
class ASolarpunk_CityCreator;
class UClass;
class UStaticMesh;
class UWorld;

struct FCityScene
{
	ASolarpunk_CityCreator* City = nullptr;
	ACPP_Additional_HISMOptimizer* Optimizer = nullptr;
	TArray<AActor*> Bounds;
	TArray<AActor*> Track;
	UStaticMesh* Bush = nullptr;
	UStaticMesh* Ground = nullptr;
	UStaticMesh* Bridge = nullptr;
	UStaticMesh* TowerMesh = nullptr;

	static constexpr int32 Seed = 1337;
	// The track loop around the world centre.
	static constexpr double TrackRadius = 35000.0;
	static constexpr int32 TrackPieces = 64;
	static constexpr double TrackHalfWidth = 400.0;
};

// The content's classes.
UClass* SolarpunkCityClass();
UClass* SolarpunkTowerClass();

// The towers the city's content spawned, in event order.
TArray<AActor*> CityTowers(const UWorld* World);

// Builds the map in World (an empty scene without a world) and plays its first tick,
// in which the city grows.
FCityScene BuildCityScene(UWorld* World);

// Writes <Folder>/CityScene.obj and a top-down <Folder>/CityScene.png (1024 × 1024):
// ground tiles tan, bushes green, the track grey, bridge pieces orange and the towers
// in one colour per city.
bool ExportCityScene(const FCityScene& Scene, const FString& Folder, FString& OutError);
