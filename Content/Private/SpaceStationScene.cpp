/*
 * Grows a space station from a hub over a ring of track boxes and exports the result as OBJ and
 * PNG. A registered maker sets up four runtime piece classes whose defaults name each other as
 * possible branches; BuildSpaceStationScene writes the chosen options into those defaults, places
 * the track and optimiser, seeds the random stream and ticks until the tree has grown. The export
 * draws the optimiser's instances, then builds the same station a second time in a temporary world
 * to find the details that were removed. Both builds share the class defaults, so the export puts
 * them back afterwards.
 */
#include "SpaceStationScene.h"

#include "CPP_Additional_HISMOptimizer.h"
#include "Components/BoxComponent.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "ContentScene.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Math/UnrealMathUtility.h"
#include "SpaceStationBranchPiece.h"
#include "StandInMesh.h"
#include "UObject/Package.h"
#include "WorldExport.h"
#include "ZephyrunNames.h"

namespace
{
	using FPiece = ASpaceStationBranchPiece;

	const TCHAR* const Package = TEXT("/Game/SpaceStation");

	// Angles are in degrees and pitch is always zero. Yaw points the spawn point's +X axis away
	// from the piece: the junction's Left point lies at Y = -200 with yaw -90, so it faces along
	// -Y.
	FSpaceStationSpawnPoint Point(const TCHAR* Name, const FVector& At, double Yaw, bool bActive, bool bDetail = false, double Roll = 0.0)
	{
		FSpaceStationSpawnPoint P;
		P.Name = Name;
		P.SpawnPointTransform = FTransform(FRotator(0.0, Yaw, Roll), At);
		P.isActive = bActive;
		P.UseForDetails = bDetail;
		return P;
	}

	// Everything is set on the class default object, so pieces spawned from the class start with
	// this mesh and these spawn points.
	UClass* MakePieceClass(const TCHAR* Name, UStaticMesh* Mesh, TArray<FSpaceStationSpawnPoint> Points)
	{
		UClass* Class = UClass::CreateRuntimeClass(FName(Name), FPiece::StaticClass(), CreatePackage(Package));
		FPiece* Defaults = Cast<FPiece>(Class->GetDefaultObject());
		// The mesh's box starts at the piece's origin and runs along +X.
		Defaults->BranchMesh->SetStaticMesh(Mesh);
		Defaults->BranchMesh->SetRelativeLocation(FVector::ZeroVector);
		Defaults->BranchMesh->SetRelativeRotation(FRotator::ZeroRotator);
		Defaults->SpawnPointsArray = MoveTemp(Points);
		// The four classes share one stub mesh, and the export tells stubs from other instances by
		// comparing against that same mesh.
		Defaults->CollisionMesh = SpaceStationStubMesh();
		return Class;
	}

	void MakeStationClasses()
	{
		// The hub is centred on its origin, while the other three pieces start at X = 0 and extend
		// along +X. A piece placed at a spawn point therefore begins there and runs outward.
		UStaticMesh* Hub = MakeStandInMesh(TEXT("StationHub"), FBox(FVector(-300.0, -300.0, -200.0), FVector(300.0, 300.0, 200.0)));
		UStaticMesh* Corridor = MakeStandInMesh(TEXT("StationCorridor"), FBox(FVector(0.0, -100.0, -100.0), FVector(500.0, 100.0, 100.0)));
		UStaticMesh* Junction = MakeStandInMesh(TEXT("StationJunction"), FBox(FVector(0.0, -200.0, -150.0), FVector(400.0, 200.0, 150.0)));
		UStaticMesh* Cap = MakeStandInMesh(TEXT("StationEndCap"), FBox(FVector(0.0, -130.0, -130.0), FVector(160.0, 130.0, 130.0)));
		const TArray<UStaticMesh*> Details = {MakeStandInMesh(TEXT("StationAntenna"), FBox(FVector(-8.0, -8.0, 0.0), FVector(8.0, 8.0, 60.0))),
			MakeStandInMesh(TEXT("StationPanel"), FBox(FVector(-50.0, -4.0, 0.0), FVector(50.0, 4.0, 30.0)))};

		// With no spawn points of its own, an end cap closes a branch.
		UClass* EndCap = MakePieceClass(TEXT("EndCap"), Cap, {});
		// Onward sits at X = 500, the far end of the 500 long mesh, so the next piece joins
		// without a gap. Roof and Keel lie on the top and bottom faces at Z = 100 and -100; Keel's
		// roll of 180 makes its detail hang downward.
		UClass* CorridorClass = MakePieceClass(TEXT("Corridor"), Corridor,
			{Point(TEXT("Onward"), FVector(500.0, 0.0, 0.0), 0.0, true), Point(TEXT("Roof"), FVector(250.0, 0.0, 100.0), 0.0, false, true),
				Point(TEXT("Keel"), FVector(250.0, 0.0, -100.0), 0.0, false, true, 180.0)});
		// Left and Right leave from the middle of the side faces: X = 200 is half the 400 length,
		// and Y = -200 and 200 are the faces themselves.
		UClass* JunctionClass = MakePieceClass(TEXT("Junction"), Junction,
			{Point(TEXT("Ahead"), FVector(400.0, 0.0, 0.0), 0.0, true), Point(TEXT("Left"), FVector(200.0, -200.0, 0.0), -90.0, true),
				Point(TEXT("Right"), FVector(200.0, 200.0, 0.0), 90.0, true), Point(TEXT("Mast"), FVector(200.0, 0.0, 150.0), 0.0, false, true)});
		UClass* HubClass = MakePieceClass(TEXT("Hub"), Hub,
			{Point(TEXT("East"), FVector(300.0, 0.0, 0.0), 0.0, true), Point(TEXT("South"), FVector(0.0, 300.0, 0.0), 90.0, true),
				Point(TEXT("West"), FVector(-300.0, 0.0, 0.0), 180.0, true), Point(TEXT("North"), FVector(0.0, -300.0, 0.0), 270.0, true),
				Point(TEXT("Dish"), FVector(0.0, 0.0, 200.0), 0.0, false, true)});

		// Needs a second pass because corridors and junctions list each other and themselves, so
		// both classes must exist first. The hub is in neither list and is used just as the root.
		for (UClass* Class : {HubClass, CorridorClass, JunctionClass, EndCap})
		{
			FPiece* Defaults = Cast<FPiece>(Class->GetDefaultObject());
			Defaults->BranchPieces = {CorridorClass, JunctionClass};
			Defaults->EndPieces = {EndCap};
			Defaults->DetailMeshes = Details;
		}
		Cast<FPiece>(CorridorClass->GetDefaultObject())->SpawnPriority = 3;
		FPiece* Root = Cast<FPiece>(HubClass->GetDefaultObject());
		// This range is the hub's default; BuildSpaceStationScene replaces it on the root when the
		// options give a budget.
		Root->MinBranchPieces = 14;
		Root->MaxBranchPieces = 24;
		Root->DetailMeshProbability = 1.0f;
	}

	FRegisterContentClasses GClasses(&MakeStationClasses);

	void PlaceTrack(UWorld* World, FSpaceStationScene& Scene)
	{
		// A closed loop around the hub, below it, box by box along the circle: low enough
		// that corridors pass over it while junctions, caps and hanging details reach it.
		const FVector Centre(FSpaceStationScene::RootX, FSpaceStationScene::RootY, Scene.Options.TrackZ);
		const double Step = 360.0 / FSpaceStationScene::TrackBoxes;
		for (int32 I = 0; I < FSpaceStationScene::TrackBoxes; ++I)
		{
			const double Angle = FMath::DegreesToRadians(Step * I);
			const FVector At = Centre + FVector(std::cos(Angle), std::sin(Angle), 0.0) * FSpaceStationScene::TrackRadius;
			AActor* Track = World->SpawnActor<AActor>();
			Track->Tags.Add(NAME_Trackmesh);
			UBoxComponent* Box = NewObject<UBoxComponent>(Track, TEXT("TrackBox"));
			Box->SetBoxExtent(FVector(220.0, 150.0, 60.0));
			Track->SetRootComponent(Box);
			// The extra 90 degrees turn the box's long side along the circle. Box 0 lies at +X
			// from the centre and gets yaw 90, so its 440 long side runs along Y.
			Box->SetWorldTransform(FTransform(FRotator(0.0, Step * I + 90.0, 0.0), At));
			Box->RegisterComponent();
			Scene.Track.Add(Track);
		}
	}

	const FColor TrackColor(200, 30, 30, 255);
	const FColor StubColor(230, 150, 20, 255);
	const FColor RemovedColor(150, 40, 200, 255);
	const FColor InstanceColor(40, 150, 60, 255);

	// The details each kept piece dropped at the track: their probes stay red. A stub's
	// only probe is its own, so stubs are left out.
	TArray<FWorldExportBox> RemovedDetails(const UWorld* World)
	{
		TArray<FWorldExportBox> Removed;
		for (AActor* Actor : World->GetActors())
		{
			const FPiece* Piece = Cast<FPiece>(Actor);
			if (Piece == nullptr || Piece->IsCollisionStub())
			{
				continue;
			}
			TArray<UBoxComponent*> Probes;
			Actor->GetComponents(Probes);
			for (const UBoxComponent* Probe : Probes)
			{
				// This is an exact colour match, and it needs pieces that were kept and built with
				// debug boxes on. That is why the export runs it on its twin world and not on the
				// original scene.
				if (Probe->ShapeColor == FColor(255, 0, 0))
				{
					// The probe is larger than the detail by this margin on every side, so taking
					// it off gives back the detail's own size. With a margin of 10, a probe of
					// (60, 14, 25) gives (50, 4, 15), the half size of the panel mesh.
					const FVector Extent = Probe->GetScaledBoxExtent() - FVector(Piece->DetailCollisionAdditionalExtend);
					// The transform is built from rotation and location alone, because the extent
					// already includes the scale and would otherwise be scaled twice.
					Removed.Add(FWorldExportBox::FromBounds(FBox(-Extent, Extent), FTransform(Probe->GetComponentQuat(), Probe->GetComponentLocation()),
						RemovedColor, FString::Printf(TEXT("RemovedDetail.%d"), Removed.Num())));
				}
			}
		}
		return Removed;
	}
}

UClass* SpaceStationClass(const TCHAR* Name)
{
	FContentClasses::MakeAll();
	return StaticLoadClass(FPiece::StaticClass(), nullptr, *FString::Printf(TEXT("%s.%s"), Package, Name));
}

UStaticMesh* SpaceStationStubMesh()
{
	return MakeStandInMesh(TEXT("StationStub"), FBox(FVector(0.0, -80.0, -80.0), FVector(120.0, 80.0, 80.0)));
}

FSpaceStationScene BuildSpaceStationScene(UWorld* World, const FSpaceStationSceneOptions& Options)
{
	FSpaceStationScene Scene;
	Scene.Options = Options;
	UClass* Hub = SpaceStationClass(TEXT("Hub"));
	if (World == nullptr || Hub == nullptr)
	{
		return Scene;
	}
	if (!World->HasBegunPlay())
	{
		World->BeginPlay();
	}
	for (const TCHAR* Name : {TEXT("Hub"), TEXT("Corridor"), TEXT("Junction"), TEXT("EndCap")})
	{
		// Pieces take these switches from their class, so they must be set before the root is
		// spawned. They stay on the classes after this function returns and affect later builds
		// until overwritten.
		FPiece* Defaults = Cast<FPiece>(SpaceStationClass(Name)->GetDefaultObject());
		Defaults->SubmitToHISM = Options.bSubmitToHISM;
		Defaults->ShowCollisionDebugBoxes = Options.bDebugBoxes;
	}
	// The track has to stand before the station grows, or there would be nothing for pieces and
	// details to run into.
	PlaceTrack(World, Scene);
	if (Options.bOptimizer)
	{
		const FTransform Place(FRotator(0.0, 30.0, 0.0), FVector(350000.0, 200000.0, 0.0));
		Scene.Optimizer = World->SpawnActorDeferred<ACPP_Additional_HISMOptimizer>(ACPP_Additional_HISMOptimizer::StaticClass(), Place);
		Scene.Optimizer->FinishSpawning(Place);
	}

	const FTransform RootPlace(FVector(FSpaceStationScene::RootX, FSpaceStationScene::RootY, 0.0));
	FPiece* Root = World->SpawnActorDeferred<FPiece>(Hub, RootPlace);
	if (Options.Budget > 0)
	{
		// Equal limits fix the number exactly: a budget of 20 sets both to 20. Zero or less keeps
		// the hub's own range of 14 to 24.
		Root->MinBranchPieces = Root->MaxBranchPieces = Options.Budget;
	}
	// Seeded right before the root is finished, so random draws made earlier cannot change the
	// station. The export relies on this to grow the same tree again.
	FMath::RandInit(Options.Seed);
	Root->FinishSpawning(RootPlace);
	Scene.Root = Root;
	// Read before the ticks below, while the tree has not yet grown.
	Scene.Budget = Root->BranchPiecesToGenerate;
	// The root waits one tick, then the whole tree grows in the next.
	World->Tick(0.016f);
	World->Tick(0.016f);
	return Scene;
}

bool ExportSpaceStationScene(const FSpaceStationScene& Scene, const FString& Folder, FString& OutError)
{
	FWorldExport Export(nullptr);
	UStaticMesh* Stub = SpaceStationStubMesh();
	if (Scene.Optimizer != nullptr)
	{
		// Station pieces are drawn from the optimiser's instances alone. A scene built without an
		// optimiser exports just the removed details and the track.
		for (const UHierarchicalInstancedStaticMeshComponent* Component : Scene.Optimizer->GetCreatedComponents())
		{
			const UStaticMesh* Mesh = Component->GetStaticMesh();
			const FString Group = Mesh == Stub ? FString(TEXT("Stubs")) : Mesh->GetName();
			for (int32 I = 0; I < Component->GetInstanceCount(); ++I)
			{
				FTransform T;
				// The last argument asks for world space. The optimiser stands far from the hub
				// and is turned by 30 degrees, so local transforms would misplace every instance
				// against the track.
				Component->GetInstanceTransform(I, T, true);
				FWorldExportBox Box = FWorldExportBox::FromBounds(Mesh->GetBoundingBox(), T, Mesh == Stub ? StubColor : InstanceColor,
					FString::Printf(TEXT("%s.%d"), *Group, I));
				Box.Group = Group;
				Export.AddBox(MoveTemp(Box));
			}
		}
	}

	// The same seed again with the pieces kept and their probes shown.
	static int32 Twins = 0;
	// The counter gives each export a world name of its own, SpaceStationTwin_0, then
	// SpaceStationTwin_1.
	UWorld* Twin = UWorld::CreateWorld(*FString::Printf(TEXT("SpaceStationTwin_%d"), Twins++));
	// Seed, budget and track height are copied unchanged, since the twin must grow the same tree;
	// the three switches below are all that differs.
	FSpaceStationSceneOptions Kept = Scene.Options;
	Kept.bSubmitToHISM = false;
	Kept.bOptimizer = false;
	Kept.bDebugBoxes = true;
	BuildSpaceStationScene(Twin, Kept);
	for (FWorldExportBox& Box : RemovedDetails(Twin))
	{
		Box.Group = TEXT("RemovedDetails");
		Export.AddBox(MoveTemp(Box));
	}
	// The removed details were copied into export boxes by now, so nothing still refers to the
	// twin's actors.
	Twin->DestroyWorld();
	// Content's settings as they were for the scene.
	for (const TCHAR* Name : {TEXT("Hub"), TEXT("Corridor"), TEXT("Junction"), TEXT("EndCap")})
	{
		// Building the twin left these defaults with submission off and debug boxes on, and pieces
		// spawned later would inherit that.
		FPiece* Defaults = Cast<FPiece>(SpaceStationClass(Name)->GetDefaultObject());
		Defaults->SubmitToHISM = Scene.Options.bSubmitToHISM;
		Defaults->ShowCollisionDebugBoxes = Scene.Options.bDebugBoxes;
	}

	for (int32 I = 0; I < Scene.Track.Num(); ++I)
	{
		const UBoxComponent* Box = Cast<UBoxComponent>(Scene.Track[I]->GetRootComponent());
		const FVector Extent = Box->GetScaledBoxExtent();
		FWorldExportBox Out = FWorldExportBox::FromBounds(FBox(-Extent, Extent), FTransform(Box->GetComponentQuat(), Box->GetComponentLocation()),
			TrackColor, FString::Printf(TEXT("Track.%d"), I));
		Out.Group = TEXT("Track");
		Export.AddBox(MoveTemp(Out));
	}
	// The first failed write stops the chain and its reason is left in OutError; files written
	// before it stay on disk.
	return Export.WriteObj(Folder / TEXT("SpaceStation.obj"), OutError) &&
		Export.WritePng(Folder / TEXT("SpaceStationTop.png"), 1024, 1024, OutError, FWorldExport::EView::TopDown) &&
		Export.WritePng(Folder / TEXT("SpaceStationSide.png"), 1024, 1024, OutError, FWorldExport::EView::Side);
}
