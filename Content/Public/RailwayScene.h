#pragma once

// A Solarpunk railway network over a small city: reference boxes at three heights,
// the city creator's towers, a tagged track strip crossing the network, and the
// railway with stand-in box meshes for its track pieces and trains. Written as OBJ,
// a top view in each railway's colour with its stations and the towers' clearances,
// a side view of each railway's height along its length inside its layer, and frames
// of the trains moving.

#include "CoreMinimal.h"

class AActor;
class ASolarpunk_CityCreator;
class ASolarpunk_Railway;
class UWorld;

struct FRailwayScene
{
	ASolarpunk_CityCreator* City = nullptr;
	ASolarpunk_Railway* Railway = nullptr;
	AActor* Track = nullptr;
	TArray<AActor*> Bounds;

	static constexpr int32 Seed = 1337;
	static constexpr float TickSeconds = 1.0f / 30.0f;
	// Frames of the trains: how many, and the play between two.
	static constexpr int32 FrameCount = 6;
	static constexpr double FrameSeconds = 5.0;
};

// Builds the scene in World (an empty scene without a world) and plays until the
// railway has generated.
FRailwayScene BuildRailwayScene(UWorld* World);

// Plays Seconds more in ticks of TickSeconds.
void PlayRailwayScene(UWorld* World, double Seconds);

// <Folder>/Railway.obj, RailwayTop.png and RailwaySide.png.
bool ExportRailwayScene(UWorld* World, const FRailwayScene& Scene, const FString& Folder, FString& OutError);
// One frame of the moving trains: <Folder>/RailwayTrains_<Index>.png.
bool ExportRailwayTrainFrame(const FRailwayScene& Scene, const FString& Folder, int32 Index, FString& OutError);
