#pragma once

// Ships and zeppelins over a Solarpunk city: the city creator, placed over a few
// reference boxes, spawns the content's ship class ("/Game/Solarpunk.Ships", a stand-in
// hull) on its waypoints; zeppelins circle over the world centre, driven by the
// content's component "/Game/Solarpunk.ZeppelinDriver", which lifts them above the
// highest reference box once the city is complete and moves them and their hulls every
// tick.

#include "CoreMinimal.h"

class AActor;
class ASolarpunk_CityCreator;
class ASolarpunk_Ships;
class ASolarpunk_Zeppelin;
class UActorComponent;
class UClass;
class UStaticMeshComponent;
class UStaticMesh;
class UWorld;

struct FShipsScene
{
	ASolarpunk_CityCreator* City = nullptr;
	ASolarpunk_Zeppelin* Zeppelins = nullptr;
	UActorComponent* Driver = nullptr;
	TArray<AActor*> Bounds;
	// The top of the highest reference box: the driver lifts the zeppelins above it.
	double HighestPoint = 0.0;

	static constexpr int32 Seed = 1337;
	static constexpr float TickSeconds = 1.0f / 30.0f;
};

// The content's classes and meshes.
UClass* SolarpunkShipClass();
UClass* ZeppelinDriverClass();
UStaticMesh* ZeppelinHullMesh();

// The zeppelins' hulls the driver placed (one per loop), and whether it has lifted them.
TArray<UStaticMeshComponent*> ZeppelinHulls(const ASolarpunk_Zeppelin* Zeppelins);
bool ZeppelinsLifted(const UActorComponent* Driver);

// Builds the scene in World (an empty scene without a world) and plays its first tick,
// in which the city grows and spawns its ships.
FShipsScene BuildShipsScene(UWorld* World);

// Plays Seconds more in ticks of TickSeconds.
void PlayShipsScene(UWorld* World, double Seconds);

// A top-down picture of the world now (1024 × 1024): the loops as lines and every ship
// and zeppelin pose as an arrow.
bool ExportShipsTopDown(UWorld* World, const FShipsScene& Scene, const FString& Path, FString& OutError);
// The zeppelins alone from the side (1024 × 1024): loops, hulls and pose arrows.
bool ExportZeppelinsSide(const FShipsScene& Scene, const FString& Path, FString& OutError);
