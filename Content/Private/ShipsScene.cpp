/*
 * Builds a world with a city, its ships and a group of zeppelins, lets it run, and draws the
 * resulting poses as PNG pictures. A registered maker first creates the ship class and the
 * zeppelin driver class at run time; BuildShipsScene then spawns the actors, attaches the driver
 * and plays one tick. On later ticks the driver waits for the city to be complete, raises the
 * zeppelin splines once, and then places a hull at each pose. Driver and exporters meet through
 * the hull names, ZeppelinHull_0 and upwards, which must stay the same in both places.
 */
#include "ShipsScene.h"

#include "Components/BoxComponent.h"
#include "Components/SplineComponent.h"
#include "Components/StaticMeshComponent.h"
#include "ContentScene.h"
#include "EngineUtils.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Solarpunk_CityCreator.h"
#include "Solarpunk_Ships.h"
#include "Solarpunk_Zeppelin.h"
#include "StandInMesh.h"
#include "UObject/Package.h"
#include "WorldExport.h"

namespace
{
	const TCHAR* const Package = TEXT("/Game/Solarpunk");
	const FName NAME_bLifted(TEXT("bLifted"));

	const FColor ShipArrow(20, 60, 200, 255);
	const FColor ZeppelinArrow(230, 120, 0, 255);
	const FColor LoopColor(200, 30, 30, 255);
	const FColor HullColor(120, 120, 130, 255);

	// The flag is added to the class at run time and has no C++ member, so it is reached through
	// reflection. The result refers to the driver's own storage: assigning to it changes the
	// component. Driver must be an instance of the ZeppelinDriver class, which is the one that
	// carries the property.
	bool& Lifted(UActorComponent* Driver)
	{
		return *Driver->GetClass()->FindPropertyByName(NAME_bLifted)->ContainerPtrToValuePtr<bool>(Driver);
	}

	// The highest top of the city's reference actors: the scene's highest point.
	double HighestPointOf(const ASolarpunk_CityCreator* City)
	{
		// Starting from zero means the answer is never negative, and is zero when the city has no
		// valid reference actor.
		double Top = 0.0;
		for (const AActor* Actor : City->WorldBoundsActors)
		{
			if (IsValid(Actor))
			{
				// Passing true counts components without collision too. With the boxes placed by
				// BuildShipsScene the tops are 0 + 2000, 4000 + 6000 and 2000 + 3000, so the
				// result is 10000.
				const FBox Box = Actor->GetComponentsBoundingBox(true);
				Top = Box.IsValid ? FMath::Max(Top, Box.Max.Z) : Top;
			}
		}
		return Top;
	}

	// What the driver does every tick: lift the zeppelins once the city is complete,
	// then move them and put a hull at each pose.
	void DriveZeppelins(UObject* Self, float /*DeltaSeconds*/)
	{
		auto* Driver = Cast<UActorComponent>(Self);
		auto* Zeppelins = Driver ? Cast<ASolarpunk_Zeppelin>(Driver->GetOwner()) : nullptr;
		UWorld* World = Zeppelins ? Zeppelins->GetWorld() : nullptr;
		if (World == nullptr)
		{
			return;
		}
		// Until the lift has happened this branch can leave early, so no hull is created or moved
		// before the city is complete. Afterwards the flag keeps the height from being set again.
		if (!Lifted(Driver))
		{
			TActorIterator<ASolarpunk_CityCreator> City(World);
			// The iterator tests false when the world holds no city, which is treated like an
			// unfinished one: try again next tick.
			if (!City || !City->bGenerationComplete)
			{
				return;
			}
			Zeppelins->SetSplineHeight(static_cast<float>(HighestPointOf(*City)));
			Lifted(Driver) = true;
		}
		const TArray<FTransform> Poses = Zeppelins->MoveZeppelins();
		for (int32 K = 0; K < Poses.Num(); ++K)
		{
			const FName Name(*FString::Printf(TEXT("ZeppelinHull_%d"), K));
			// The first tick with a pose K creates its hull and later ticks find it again by name,
			// so hulls are moved and not piled up.
			UStaticMeshComponent* Hull = FindObject<UStaticMeshComponent>(Zeppelins, *Name.ToString());
			if (Hull == nullptr)
			{
				Hull = NewObject<UStaticMeshComponent>(Zeppelins, Name);
				Hull->SetStaticMesh(ZeppelinHullMesh());
				Hull->SetCollisionEnabled(ECollisionEnabled::NoCollision);
				Hull->RegisterComponent();
			}
			Hull->SetWorldTransform(Poses[K]);
		}
	}

	FRegisterContentClasses GClasses([] {
		UPackage* Content = CreatePackage(Package);
		// The demo map's ships: a hull 60 m long, a little smaller than the default ones.
		UClass* Ships = UClass::CreateRuntimeClass(FName("Ships"), ASolarpunk_Ships::StaticClass(), Content);
		auto* ShipDefaults = Cast<ASolarpunk_Ships>(Ships->GetDefaultObject());
		ShipDefaults->ShipMeshes = {MakeStandInMesh(TEXT("ShipHull"), FBox(FVector(-3000.0, -700.0, -400.0), FVector(3000.0, 700.0, 600.0)))};
		ShipDefaults->ShipScale = 0.8f;

		UClass* Driver = UClass::CreateRuntimeClass(FName("ZeppelinDriver"), UActorComponent::StaticClass(), Content);
		// Each driver gets its own flag, looked up by Lifted under this same name.
		KestoReflection::AddRuntimeProperty<bool>(Driver, NAME_bLifted);
		ImplementEvent(Driver, FName(TEXT("ReceiveTick")), [](UObject* Self, float DeltaSeconds) { DriveZeppelins(Self, DeltaSeconds); });
	});

	// The box is the root, so At is both the actor's location and the box's centre. Extent is a
	// half size: the box reaches from At - Extent to At + Extent, and its top is At.Z + Extent.Z.
	AActor* PlaceBounds(UWorld* World, const FVector& At, const FVector& Extent)
	{
		AActor* Actor = World->SpawnActor<AActor>();
		UBoxComponent* Box = NewObject<UBoxComponent>(Actor, TEXT("Bounds"));
		Box->SetBoxExtent(Extent);
		Actor->SetRootComponent(Box);
		Box->SetWorldLocation(At);
		Box->RegisterComponent();
		return Actor;
	}
}

UClass* SolarpunkShipClass()
{
	// The class exists only once its maker has run. MakeAll skips makers that already ran, so
	// calling it before each lookup is harmless.
	FContentClasses::MakeAll();
	return StaticLoadClass(ASolarpunk_Ships::StaticClass(), nullptr, TEXT("/Game/Solarpunk.Ships"));
}

UClass* ZeppelinDriverClass()
{
	FContentClasses::MakeAll();
	return StaticLoadClass(UActorComponent::StaticClass(), nullptr, TEXT("/Game/Solarpunk.ZeppelinDriver"));
}

UStaticMesh* ZeppelinHullMesh()
{
	return MakeStandInMesh(TEXT("ZeppelinHull"), FBox(FVector(-1200.0, -300.0, -300.0), FVector(1200.0, 300.0, 300.0)));
}

// Entry K belongs to spline K, and is null while the driver has not yet made that hull. The gaps
// are kept so that indices still match; callers must test each entry.
TArray<UStaticMeshComponent*> ZeppelinHulls(const ASolarpunk_Zeppelin* Zeppelins)
{
	TArray<UStaticMeshComponent*> Hulls;
	for (int32 K = 0; K < Zeppelins->GetSplineCount(); ++K)
	{
		Hulls.Add(FindObject<UStaticMeshComponent>(const_cast<ASolarpunk_Zeppelin*>(Zeppelins), *FString::Printf(TEXT("ZeppelinHull_%d"), K)));
	}
	return Hulls;
}

bool ZeppelinsLifted(const UActorComponent* Driver)
{
	return Lifted(const_cast<UActorComponent*>(Driver));
}

FShipsScene BuildShipsScene(UWorld* World)
{
	FShipsScene Scene;
	UClass* Ships = SolarpunkShipClass();
	UClass* Driver = ZeppelinDriverClass();
	// Checked before anything is spawned, so a failed build leaves the world as it was.
	if (World == nullptr || Ships == nullptr || Driver == nullptr)
	{
		return Scene;
	}
	if (!World->HasBegunPlay())
	{
		World->BeginPlay();
	}
	// Reference boxes spanning the playable world, their roots at several heights.
	Scene.Bounds = {PlaceBounds(World, FVector(-150000.0, -80000.0, 0.0), FVector(5000.0, 5000.0, 2000.0)),
		PlaceBounds(World, FVector(150000.0, 60000.0, 4000.0), FVector(5000.0, 5000.0, 6000.0)),
		PlaceBounds(World, FVector(20000.0, 120000.0, 2000.0), FVector(5000.0, 5000.0, 3000.0))};

	// Spawning is deferred so that the reference actors, seed and ship class are in place before
	// FinishSpawning completes the actor.
	auto* City = World->SpawnActorDeferred<ASolarpunk_CityCreator>(ASolarpunk_CityCreator::StaticClass(), FTransform::Identity);
	City->WorldBoundsActors = Scene.Bounds;
	City->bUseRandomSeed = true;
	City->RandomSeed = FShipsScene::Seed;
	City->ShipClass = Ships;
	City->ShipLocationHeightOffset = 121000.0f; // the waypoints at the reference roots' level
	City->FinishSpawning(FTransform::Identity);
	Scene.City = City;

	const FTransform Centre(FVector(0.0, 20000.0, 0.0));
	auto* Zeppelins = World->SpawnActorDeferred<ASolarpunk_Zeppelin>(ASolarpunk_Zeppelin::StaticClass(), Centre);
	USceneComponent* Root = NewObject<USceneComponent>(Zeppelins, TEXT("DefaultSceneRoot"));
	Zeppelins->SetRootComponent(Root);
	// An actor's location is that of its root, so a root created after the spawn has to be given
	// the centre itself.
	Root->SetWorldTransform(Centre);
	Root->RegisterComponent();
	Zeppelins->ZeppelinCountMin = 3;
	Zeppelins->ZeppelinCountMax = 4;
	Zeppelins->GlobalScale = 2.0f;
	Zeppelins->FinishSpawning(Centre);
	Scene.Zeppelins = Zeppelins;

	// Placed with the zeppelins; a content component ticks when its map says so.
	UActorComponent* Drive = NewObject<UActorComponent>(Zeppelins, Driver, TEXT("ZeppelinDriver"));
	// Must come before RegisterComponent, which is when the tick function is hooked up. Without it
	// the ReceiveTick handler would not run and the zeppelins would stay put.
	Drive->PrimaryComponentTick.bCanEverTick = true;
	Drive->RegisterComponent();
	Scene.Driver = Drive;
	// Measured with the same function the driver lifts by, so this is the height it passes to
	// SetSplineHeight as long as the reference boxes stay in place.
	Scene.HighestPoint = HighestPointOf(City);

	World->Tick(FShipsScene::TickSeconds);
	return Scene;
}

void PlayShipsScene(UWorld* World, double Seconds)
{
	// Rounding keeps a tick that floating-point division would lose: with a step of 0.1, 0.3
	// seconds gives 2.9999..., which truncation would turn into 2 ticks where 3 are meant. Zero or
	// negative time plays none.
	const int32 Ticks = static_cast<int32>(std::lround(Seconds / FShipsScene::TickSeconds));
	for (int32 I = 0; I < Ticks; ++I)
	{
		World->Tick(FShipsScene::TickSeconds);
	}
}

namespace
{
	// With bWithLoops the splines and hull boxes are added as well as the arrows. That is for an
	// export created without a world; one that has collected a world already holds them and needs
	// the arrows alone.
	void AddZeppelins(FWorldExport& Export, const FShipsScene& Scene, bool bWithLoops, double ArrowLength)
	{
		const ASolarpunk_Zeppelin* Zeppelins = Scene.Zeppelins;
		for (int32 K = 0; K < Zeppelins->GetSplineCount(); ++K)
		{
			if (bWithLoops && IsValid(Zeppelins->SplineComponents[K]))
			{
				Export.AddSpline(*Zeppelins->SplineComponents[K], 100.0, LoopColor, FString::Printf(TEXT("ZeppelinLoop.%d"), K));
			}
		}
		const TArray<UStaticMeshComponent*> Hulls = ZeppelinHulls(Zeppelins);
		for (int32 K = 0; K < Hulls.Num(); ++K)
		{
			// A missing hull is skipped but K still advances, so the label ZeppelinPose.2 stays
			// with spline 2.
			if (Hulls[K] != nullptr)
			{
				const FTransform Pose = Hulls[K]->GetComponentTransform();
				if (bWithLoops)
				{
					Export.AddBox(FWorldExportBox::FromBounds(ZeppelinHullMesh()->GetBoundingBox(), Pose, HullColor, FString::Printf(TEXT("ZeppelinHull.%d"), K)));
				}
				Export.AddArrow(Pose, ArrowLength, ZeppelinArrow, FString::Printf(TEXT("ZeppelinPose.%d"), K));
			}
		}
	}
}

bool ExportShipsTopDown(UWorld* World, const FShipsScene& Scene, const FString& Path, FString& OutError)
{
	// The world as collected (loops, hulls, boxes), then a pose arrow per ship and zeppelin.
	FWorldExport Export(World);
	// Without a city, or before it has spawned its ship actor, the picture is still written, just
	// without ship arrows.
	if (const ASolarpunk_Ships* Ships = Scene.City ? Scene.City->SpawnedShipActor : nullptr)
	{
		for (int32 K = 0; K < Ships->ShipMeshComponents.Num(); ++K)
		{
			if (const UStaticMeshComponent* Ship = Ships->ShipMeshComponents[K])
			{
				Export.AddArrow(Ship->GetComponentTransform(), 12000.0, ShipArrow, FString::Printf(TEXT("ShipPose.%d"), K));
			}
		}
	}
	if (Scene.Zeppelins != nullptr)
	{
		AddZeppelins(Export, Scene, false, 10000.0);
	}
	return Export.WritePng(Path, 1024, 1024, OutError, FWorldExport::EView::TopDown);
}

bool ExportZeppelinsSide(const FShipsScene& Scene, const FString& Path, FString& OutError)
{
	// No world is passed, so the picture holds nothing but what AddZeppelins puts in, and the city
	// does not hide the loops.
	FWorldExport Export(nullptr);
	if (Scene.Zeppelins != nullptr)
	{
		AddZeppelins(Export, Scene, true, 4000.0);
	}
	return Export.WritePng(Path, 1024, 1024, OutError, FWorldExport::EView::Side);
}
