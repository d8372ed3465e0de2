/*
 * Grows a demo city in a world and draws the result to an OBJ file and a PNG. The classes
 * registered at static initialisation give the city an event handler that spawns plain box towers.
 * BuildCityScene puts the bounds, the track and the optimizer into the world first, then spawns
 * the city deferred, configures it and ticks once so that it grows. ExportCityScene reads the
 * outcome back: ground, bushes and bridges from the optimizer's instanced components, towers by
 * looking for actors of the tower class.
 */
#include "CityScene.h"

#include "CPP_Additional_HISMOptimizer.h"
#include "Components/BoxComponent.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "ContentScene.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Solarpunk_CityCreator.h"
#include "StandInMesh.h"
#include "UObject/Package.h"
#include "WorldExport.h"
#include "ZephyrunNames.h"

#include <cmath>

namespace
{
	const FColor GroundColor(190, 160, 110, 255);
	const FColor BushColor(40, 150, 60, 255);
	const FColor TrackColor(90, 90, 95, 255);
	const FColor BridgeColor(240, 130, 20, 255);
	const FColor BoundsColor(200, 200, 210, 255);

	// A tower's body: one unit wide each way and one high, scaled by radius and height.
	UStaticMesh* TowerBodyMesh() { return MakeStandInMesh(TEXT("CityTowerBody"), FBox(FVector(-1.0, -1.0, 0.0), FVector(1.0, 1.0, 1.0))); }

	// The demo map's SpawnTower: a tower of the first tower class, as tall as its kind.
	void SpawnDemoTower(UObject* Self, FVector Location, float Radius, bool /*bInnerCity*/, bool bIsMiddleTower, bool bIsSmallTower)
	{
		// For an object of another class the cast gives null, which makes World and Class null
		// too, so the one test below covers every case.
		auto* City = Cast<ASolarpunk_CityCreator>(Self);
		UWorld* World = City ? City->GetWorld() : nullptr;
		UClass* Class = City && !City->TowerClasses.IsEmpty() ? City->TowerClasses[0].Get() : nullptr;
		if (World == nullptr || Class == nullptr)
		{
			return;
		}
		// The middle kind wins if both flags are set. A radius of 500 gives 7500 for a middle
		// tower, 3000 for a small one and 5000 otherwise.
		const float Height = Radius * (bIsMiddleTower ? 15.0f : bIsSmallTower ? 6.0f : 10.0f);
		// The mesh spans -1 to 1 sideways and 0 to 1 upwards, so this scale makes a box 2 x Radius
		// wide whose foot is at Location.
		const FTransform Place(FRotator::ZeroRotator, Location, FVector(Radius, Radius, Height));
		AActor* Tower = World->SpawnActor<AActor>(Class, FTransform(Location));
		if (Tower == nullptr)
		{
			return;
		}
		UStaticMeshComponent* Body = NewObject<UStaticMeshComponent>(Tower, TEXT("Body"));
		Body->SetStaticMesh(TowerBodyMesh());
		Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Tower->SetRootComponent(Body);
		// The spawn transform had no scale. Setting the world transform once Body is the root
		// gives the tower its size and keeps the actor's location in step with the mesh.
		Body->SetWorldTransform(Place);
		Body->RegisterComponent();
	}

	FRegisterContentClasses GClasses([] {
		UPackage* Content = CreatePackage(TEXT("/Game/Solarpunk"));
		UClass* Tower = UClass::CreateRuntimeClass(FName("Tower"), AActor::StaticClass(), Content);
		UClass* City = UClass::CreateRuntimeClass(FName("City"), ASolarpunk_CityCreator::StaticClass(), Content);
		ImplementEvent(City, NAME_Solarpunk_CityCreator_SpawnTower,
			[](UObject* Self, FVector Location, float Radius, bool bInner, bool bMiddle, bool bSmall) {
				SpawnDemoTower(Self, Location, Radius, bInner, bMiddle, bSmall);
			});
		auto* Defaults = Cast<ASolarpunk_CityCreator>(City->GetDefaultObject());
		// Set on the class default object, so a city spawned from this class starts with the tower
		// class. BuildCityScene does not set it again, and without it SpawnDemoTower returns
		// early.
		Defaults->TowerClasses = {Tower};
		// The colliders stay for whoever comes after the city (a railway).
		Defaults->TowerColliderCleanupDelay = -1.0f;
	});

	// Spawns an actor whose root is a single box. Extent is half the size along each axis. Only a
	// track box gets the tag and query-only collision; a bounds box keeps the component's default
	// collision.
	AActor* PlaceBox(UWorld* World, const FTransform& Place, const FVector& Extent, bool bTrack)
	{
		AActor* Actor = World->SpawnActor<AActor>();
		UBoxComponent* Box = NewObject<UBoxComponent>(Actor, bTrack ? TEXT("Track") : TEXT("Bounds"));
		Box->SetBoxExtent(Extent);
		if (bTrack)
		{
			Actor->Tags.Add(NAME_Trackmesh);
			Box->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
		}
		Actor->SetRootComponent(Box);
		Box->SetWorldTransform(Place);
		Box->RegisterComponent();
		return Actor;
	}

	// Exports the instances of one mesh as coloured boxes. Components are matched by mesh pointer,
	// so Mesh must be the very object given to the city, and Scene.Optimizer must not be null.
	void AddInstances(FWorldExport& Export, const FCityScene& Scene, const UStaticMesh* Mesh, const FColor& Color, const TCHAR* Name)
	{
		for (const UHierarchicalInstancedStaticMeshComponent* Component : Scene.Optimizer->GetCreatedComponents())
		{
			if (Component->GetStaticMesh() != Mesh)
			{
				continue;
			}
			for (int32 I = 0; I < Component->GetInstanceCount(); ++I)
			{
				FTransform Instance;
				// The last argument asks for world space; component-relative transforms would
				// misplace the boxes whenever a component is not at the origin.
				Component->GetInstanceTransform(I, Instance, true);
				Export.AddBox(FWorldExportBox::FromBounds(Mesh->GetBoundingBox(), Instance, Color, FString::Printf(TEXT("%s.%d"), Name, I)));
			}
		}
	}
}

UClass* SolarpunkCityClass()
{
	// The lookup below finds a class only once its maker has run. Calling this repeatedly is fine,
	// as makers that have run are skipped.
	FContentClasses::MakeAll();
	return StaticLoadClass(ASolarpunk_CityCreator::StaticClass(), nullptr, TEXT("/Game/Solarpunk.City"));
}

UClass* SolarpunkTowerClass()
{
	FContentClasses::MakeAll();
	return StaticLoadClass(AActor::StaticClass(), nullptr, TEXT("/Game/Solarpunk.Tower"));
}

// Lists the live towers in the world's actor order. The class must match exactly, so actors of a
// derived class are left out, and a null world gives an empty list.
TArray<AActor*> CityTowers(const UWorld* World)
{
	TArray<AActor*> Towers;
	const UClass* Tower = SolarpunkTowerClass();
	for (AActor* Actor : World != nullptr ? World->GetActors() : TArray<AActor*>())
	{
		if (Actor->GetClass() == Tower && !Actor->IsActorBeingDestroyed())
		{
			Towers.Add(Actor);
		}
	}
	return Towers;
}

// Builds the whole scene and returns it with the city already grown. With a null world or no city
// class the scene comes back as constructed and nothing is spawned.
FCityScene BuildCityScene(UWorld* World)
{
	FCityScene Scene;
	UClass* CityClass = SolarpunkCityClass();
	if (World == nullptr || CityClass == nullptr)
	{
		return Scene;
	}
	// A world that is already playing is accepted as it is; play is begun here only if it has not
	// been yet.
	if (!World->HasBegunPlay())
	{
		World->BeginPlay();
	}
	Scene.Bush = MakeStandInMesh(TEXT("CityBush"), FBox(FVector(-90.0, -90.0, 0.0), FVector(90.0, 90.0, 160.0)));
	Scene.Ground = MakeStandInMesh(TEXT("CityGroundTile"), FBox(FVector(-400.0, -400.0, -5.0), FVector(400.0, 400.0, 0.0)));
	Scene.Bridge = MakeStandInMesh(TEXT("CityBridgePiece"), FBox(FVector(-500.0, -250.0, -60.0), FVector(500.0, 250.0, 60.0)));
	Scene.TowerMesh = TowerBodyMesh();

	// The playable world: four reference boxes, their roots on the ground.
	for (const FVector Corner : {FVector(-25000, -25000, 0), FVector(25000, -25000, 0), FVector(25000, 25000, 0), FVector(-25000, 25000, 0)})
	{
		Scene.Bounds.Add(PlaceBox(World, FTransform(Corner), FVector(1000.0), false));
	}
	// The track: a loop of boxes, one actor each, so that a bridge is kept from
	// the pieces it passes over and not from the loop's whole extent.
	const double Step = 2.0 * 3.14159265358979 / FCityScene::TrackPieces;
	// Half the side of a regular polygon drawn around the circle, plus 50 so that neighbours
	// overlap at the corners. With a radius of 10000 and 8 pieces, for example, it is 10000 x
	// tan(22.5°) + 50, about 4192.
	const double HalfLength = FCityScene::TrackRadius * std::tan(Step * 0.5) + 50.0;
	for (int32 K = 0; K < FCityScene::TrackPieces; ++K)
	{
		const double Angle = K * Step;
		const FVector At(std::cos(Angle) * FCityScene::TrackRadius, std::sin(Angle) * FCityScene::TrackRadius, 0.0);
		// The box's long axis is X, so it is turned to the tangent. Piece 0 lies on the +X axis
		// and gets a yaw of 90, pointing along +Y.
		const FRotator Along(0.0, FMath::RadiansToDegrees(Angle) + 90.0, 0.0);
		Scene.Track.Add(PlaceBox(World, FTransform(Along, At), FVector(HalfLength, FCityScene::TrackHalfWidth, 600.0), true));
	}

	// In the world before the tick that grows the city; AddInstances later reads the ground, bush
	// and bridge instances from its components.
	Scene.Optimizer = World->SpawnActor<ACPP_Additional_HISMOptimizer>();

	// Spawning is deferred so that the settings below are in place before construction finishes
	// and play begins for the city. Add new settings above FinishSpawning.
	auto* City = World->SpawnActorDeferred<ASolarpunk_CityCreator>(CityClass, FTransform::Identity);
	City->WorldBoundsActors = Scene.Bounds;
	City->bUseRandomSeed = true;
	City->RandomSeed = FCityScene::Seed;
	// A flat world: the tower bases stand just below the track.
	City->MinVerticalDepth = 0.0f;
	City->MapDiameterPerCity = 25000.0f;
	City->MinTowerCount = 20;
	City->MaxTowerCount = 30;
	// Outer cities well outside the loop, so that bridges between neighbours
	// keep clear of it.
	City->MinOuterCityCount = 4;
	City->MaxOuterCityCount = 5;
	City->MinOuterCityDistance = 65000.0f;
	City->MaxOuterCityDistance = 75000.0f;
	// Five centres spread evenly at the shortest distance, 65000, lie 2 x 65000 x sin(36°), about
	// 76400, apart, which leaves plenty of room for this separation.
	City->MinOuterCitySeparation = 30000.0f;
	City->MinOuterTowerCount = 8;
	City->MaxOuterTowerCount = 15;
	City->OuterCityMiddleTowerProbability = 1.0f;
	City->MinTreeSpreadRadius = 5000.0f;
	City->MaxTreeSpreadRadius = 8000.0f;
	City->MinSmallTowerTreeSpreadRadius = 1500.0f;
	City->MaxSmallTowerTreeSpreadRadius = 3000.0f;
	City->TreeGridSpacing = 700.0f;
	City->TreeNoiseStrength = 1000.0f;
	City->bSpawnVegetationForOuterCities = true;
	City->OuterCityVegetationGridSpacing = 900.0f;
	City->OuterCityGroundGridSpacing = 1100.0f;
	City->GroundGridSpacing = 900.0f;
	// Equals the width of the ground tile made above, 400 to either side of its centre; change the
	// two together.
	City->GroundMeshDiameter = 800.0f;
	City->BushMeshes = {Scene.Bush};
	City->GroundMeshes = {Scene.Ground};
	City->BridgeMeshes = {Scene.Bridge};
	City->BridgeHeightOffset = 2000.0f;
	City->BridgeTrackMinDistance = 1000.0f;
	City->MaxBridgesPerTower = 3;
	City->FinishSpawning(FTransform::Identity);
	Scene.City = City;

	World->Tick(1.0f / 30.0f); // the city grows on the first tick
	return Scene;
}

// Writes CityScene.obj and CityScene.png into Folder. The OBJ goes first, and if it fails the PNG
// is not attempted.
bool ExportCityScene(const FCityScene& Scene, const FString& Folder, FString& OutError)
{
	if (Scene.City == nullptr || Scene.Optimizer == nullptr)
	{
		OutError = TEXT("no city to export");
		return false;
	}
	FWorldExport Export(nullptr);
	// Drawn in this order: the later lies on top.
	for (const AActor* Bounds : Scene.Bounds)
	{
		const UBoxComponent* Box = Cast<UBoxComponent>(Bounds->GetRootComponent());
		// The unscaled extent is used because the component transform already carries the scale,
		// which would otherwise count twice.
		Export.AddBox(FWorldExportBox::FromBounds(FBox(-Box->GetUnscaledBoxExtent(), Box->GetUnscaledBoxExtent()), Box->GetComponentTransform(),
			BoundsColor, Bounds->GetName()));
	}
	AddInstances(Export, Scene, Scene.Ground, GroundColor, TEXT("Ground"));
	AddInstances(Export, Scene, Scene.Bush, BushColor, TEXT("Bush"));
	for (const AActor* Piece : Scene.Track)
	{
		const UBoxComponent* Box = Cast<UBoxComponent>(Piece->GetRootComponent());
		Export.AddBox(FWorldExportBox::FromBounds(FBox(-Box->GetUnscaledBoxExtent(), Box->GetUnscaledBoxExtent()), Box->GetComponentTransform(),
			TrackColor, Piece->GetName()));
	}
	AddInstances(Export, Scene, Scene.Bridge, BridgeColor, TEXT("Bridge"));

	// Towers in the colour of the nearest city centre.
	TArray<FVector> Centres = Scene.City->InnerCityLocations;
	// Inner centres keep the low indices and outer ones follow. The index alone decides a tower's
	// hue below.
	Centres.Append(Scene.City->OuterCityLocations);
	for (const AActor* Tower : CityTowers(Scene.City->GetWorld()))
	{
		const FVector At = Tower->GetActorLocation();
		int32 Nearest = 0;
		for (int32 I = 1; I < Centres.Num(); ++I)
		{
			// Height is ignored, and squared distances are enough for a comparison. On a tie the
			// lower index stays.
			Nearest = FVector2D::DistSquared(FVector2D(At.X, At.Y), FVector2D(Centres[I].X, Centres[I].Y)) <
					FVector2D::DistSquared(FVector2D(At.X, At.Y), FVector2D(Centres[Nearest].X, Centres[Nearest].Y))
				? I
				: Nearest;
		}
		// Spreads the hues evenly round the colour wheel: with 6 centres, index 2 gets 120
		// degrees, a green. Without centres Nearest stays 0 and the Max prevents a division by
		// zero.
		const float Hue = 360.0f * static_cast<float>(Nearest) / static_cast<float>(FMath::Max(Centres.Num(), 1));
		const FColor Color = FLinearColor(Hue, 0.85f, 0.9f, 1.0f).HSVToLinearRGB().ToFColor(true);
		// Relies on SpawnDemoTower having made a static mesh component the tower's root.
		const UStaticMeshComponent* Body = Cast<UStaticMeshComponent>(Tower->GetRootComponent());
		Export.AddBox(FWorldExportBox::FromBounds(Scene.TowerMesh->GetBoundingBox(), Body->GetComponentTransform(), Color, Tower->GetName()));
	}
	return Export.WriteObj(Folder / TEXT("CityScene.obj"), OutError) && Export.WritePng(Folder / TEXT("CityScene.png"), 1024, 1024, OutError);
}
