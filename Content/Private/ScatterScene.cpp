#include "ScatterScene.h"

#include "CPP_Additional_HISMOptimizer.h"
#include "Components/BoxComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Curves/CurveFloat.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "HISMActor.h"
#include "HISMSpawnerSpherical.h"
#include "StandInMesh.h"
#include "WorldExport.h"
#include "ZephyrunNames.h"

namespace
{
	// Needs a live world and a Scene whose Wall and Roof are already made. The walls become the
	// root and the roof hangs from them, so a hut moves and turns as one piece.
	void PlaceHut(UWorld* World, const FScatterScene& Scene, const FVector& At, double Yaw)
	{
		const FTransform Place(FRotator(0.0, Yaw, 0.0), At);
		AHISMActor* Hut = World->SpawnActorDeferred<AHISMActor>(AHISMActor::StaticClass(), Place);
		UStaticMeshComponent* Walls = NewObject<UStaticMeshComponent>(Hut, TEXT("Walls"));
		Walls->SetStaticMesh(Scene.Wall);
		Hut->SetRootComponent(Walls);
		// An actor's transform is that of its root component, so a newly assigned root has to be
		// given the placement itself.
		Walls->SetWorldTransform(Place);
		Walls->RegisterComponent();
		UStaticMeshComponent* Roof = NewObject<UStaticMeshComponent>(Hut, TEXT("Roof"));
		Roof->SetStaticMesh(Scene.Roof);
		Roof->SetupAttachment(Walls);
		// The wall box ends at 300 and the roof box starts at 0, so this offset rests the roof on
		// the walls, with 40 units of overhang on each side.
		Roof->SetRelativeLocation(FVector(0.0, 0.0, 300.0));
		Roof->RegisterComponent();
		// Both flags are set before FinishSpawning, so they are in place when the actor's
		// construction and BeginPlay run.
		Hut->collisionCheck = true;
		Hut->spawnHISMCollisionMarkers = true;
		Hut->FinishSpawning(Place);
	}
}

FScatterScene BuildScatterScene(UWorld* World)
{
	FScatterScene Scene;
	if (World == nullptr)
	{
		return Scene;
	}
	// Actors spawned into a world that is already in play get their own BeginPlay as they are
	// spawned, so this comes before the first spawn.
	if (!World->HasBegunPlay())
	{
		World->BeginPlay();
	}
	Scene.Wall = MakeStandInMesh(TEXT("HutWalls"), FBox(FVector(-200.0, -150.0, 0.0), FVector(200.0, 150.0, 300.0)));
	Scene.Roof = MakeStandInMesh(TEXT("HutRoof"), FBox(FVector(-240.0, -190.0, 0.0), FVector(240.0, 190.0, 80.0)));
	Scene.Rocks = {MakeStandInMesh(TEXT("RockSmall"), FBox(FVector(-60.0), FVector(60.0))),
		MakeStandInMesh(TEXT("RockLarge"), FBox(FVector(-100.0, -80.0, -60.0), FVector(100.0, 80.0, 60.0)))};
	Scene.Bush = MakeStandInMesh(TEXT("Bush"), FBox(FVector(-40.0, -40.0, 0.0), FVector(40.0, 40.0, 70.0)));

	// The track, tagged so that scenery keeps clear of it.
	AActor* Track = World->SpawnActor<AActor>();
	Track->Tags.Add(NAME_Trackmesh);
	UBoxComponent* Road = NewObject<UBoxComponent>(Track, TEXT("Road"));
	// A box extent is half the size on each axis, which is why the constants are halves; the track
	// is centred on the origin.
	Road->SetBoxExtent(FVector(FScatterScene::TrackHalfLength, FScatterScene::TrackHalfWidth, FScatterScene::TrackHalfHeight));
	Track->SetRootComponent(Road);
	Road->RegisterComponent();

	// The optimiser away from the origin and turned: instances still land where
	// their meshes stood. Roofs are seen from afar.
	const FTransform OptimizerPlace(FRotator(0.0, 35.0, 0.0), FVector(1500.0, -2500.0, 0.0));
	Scene.Optimizer = World->SpawnActorDeferred<ACPP_Additional_HISMOptimizer>(ACPP_Additional_HISMOptimizer::StaticClass(), OptimizerPlace);
	FHISMPresets Roofs;
	Roofs.PresetName = FName(TEXT("Roofs"));
	Roofs.StaticMeshes = {Scene.Roof};
	Roofs.NeverCull = true;
	// Only the roof mesh is listed in a preset; the wall mesh is in none.
	Scene.Optimizer->Presets = {Roofs};
	Scene.Optimizer->FinishSpawning(OptimizerPlace);

	// Huts along both sides, turned a little each.
	for (int32 Index = 0; Index < 9; ++Index)
	{
		// X runs from -6000 to 6000 and the yaw is mirrored across the track: at Index 4 the pair
		// stands at X 0, turned 40 and -40 degrees.
		const double X = -6000.0 + 1500.0 * Index;
		PlaceHut(World, Scene, FVector(X, 1200.0, 0.0), 10.0 * Index);
		PlaceHut(World, Scene, FVector(X, -1200.0, 0.0), -10.0 * Index);
		// Counts just the 18 huts of these rows; the two placed below are left out because they
		// are expected to give way.
		Scene.Huts += 2;
	}
	// These give way: one on the track, one on the first hut (which converts first).
	PlaceHut(World, Scene, FVector(750.0, 100.0, 0.0), 0.0);
	// It stands 50 units from the first hut on both axes, far less than a hut's 400 by 300
	// footprint, so the two overlap.
	PlaceHut(World, Scene, FVector(-5950.0, 1250.0, 0.0), 45.0);

	// Rocks and bushes in clusters around the middle.
	AHISMSpawnerSpherical* Spawner = World->SpawnActorDeferred<AHISMSpawnerSpherical>(AHISMSpawnerSpherical::StaticClass(), FTransform::Identity);
	USceneComponent* Centre = NewObject<USceneComponent>(Spawner, TEXT("Centre"));
	Spawner->SetRootComponent(Centre);
	Centre->RegisterComponent();
	Spawner->ScatterRange = FScatterScene::ScatterRange;
	Spawner->FirstScatterCount = 30;
	FHISMScatterLayer RockLayer;
	RockLayer.LayerName = FName(TEXT("Rocks"));
	RockLayer.Meshes = Scene.Rocks;
	RockLayer.SecondScatterRadius = FScatterScene::RockRadius;
	FHISMScatterLayer BushLayer;
	BushLayer.LayerName = FName(TEXT("Bushes"));
	BushLayer.Meshes = {Scene.Bush};
	BushLayer.SecondScatterCountMin = 2;
	BushLayer.SecondScatterCountMax = 4;
	BushLayer.SecondScatterRadius = 300.0f;
	BushLayer.CollisionBaseRadius = 50.0f;
	// Mostly small bushes.
	UCurveFloat* Small = NewObject<UCurveFloat>(Spawner, TEXT("SmallMostly"));
	// With linear keys an input of 0.4 gives 0.15 and 0.8 gives 0.3, so four fifths of the inputs
	// stay in the lowest 0.3 of the range.
	Small->FloatCurve.AddKey(0.0f, 0.0f);
	Small->FloatCurve.AddKey(0.8f, 0.3f);
	Small->FloatCurve.AddKey(1.0f, 1.0f);
	BushLayer.ScaleDistributionCurve = Small;
	Spawner->ScatterLayers = {RockLayer, BushLayer};
	Spawner->FinishSpawning(FTransform::Identity);

	// The conversions run on the first tick; the huts' markers expire after theirs.
	World->Tick(0.1f);
	World->Tick(6.0f);
	return Scene;
}

// The && stops at the first failure: if the OBJ can't be written the PNG is not tried, and
// OutError keeps the OBJ's message. A failed PNG leaves the finished OBJ in the folder.
bool ExportScatterScene(UWorld* World, const FString& Folder, FString& OutError)
{
	const FWorldExport Export(World);
	return Export.WriteObj(Folder / TEXT("ScatterScene.obj"), OutError) &&
		Export.WritePng(Folder / TEXT("ScatterScene.png"), 1024, 1024, OutError);
}
