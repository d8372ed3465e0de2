/*
 * Builds a repeatable city and railway in a world, advances them in fixed ticks and exports the
 * outcome as a model and as pictures. BuildRailwayScene places the bounds and a foreign track,
 * spawns the city and then the railway, and ticks until generation starts; PlayRailwayScene
 * carries on from there. The export functions need a railway and draw it with TopView, from above,
 * or SideView, as height over distance. The scene refers to actors that live in the world, so it
 * is of use only as long as that world exists.
 */
#include "RailwayScene.h"

#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/SplineComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Solarpunk_CityCreator.h"
#include "Solarpunk_Railway.h"
#include "StandInMesh.h"
#include "WorldExport.h"
#include "ZephyrunNames.h"

#include <cmath>

namespace
{
	const FColor TrackColor(150, 150, 150, 255);
	const FColor ClearanceColor(200, 200, 200, 255);
	const FColor TowerColor(110, 110, 120, 255);
	const FColor BandColor(0, 0, 0, 255);

	AActor* PlaceBox(UWorld* World, const FVector& At, const FVector& Extent, bool bTrack)
	{
		AActor* Actor = World->SpawnActor<AActor>();
		if (bTrack)
		{
			// The tag and the component name are what set the track apart from a bounds box; the
			// two are otherwise built alike.
			Actor->Tags.Add(NAME_Trackmesh);
		}
		UBoxComponent* Box = NewObject<UBoxComponent>(Actor, bTrack ? TEXT("Track") : TEXT("Bounds"));
		Box->SetBoxExtent(Extent);
		Actor->SetRootComponent(Box);
		// The box is already the root here, so moving it places the whole actor.
		Box->SetWorldLocation(At);
		Box->RegisterComponent();
		return Actor;
	}

	FColor RailwayColor(const FRailwayScene& Scene, int32 Index)
	{
		// The true asks for sRGB conversion of the linear colour, as picture files expect.
		return Scene.Railway->GetRailwayColor(Index, Scene.Railway->GetSplineCount()).ToFColor(true);
	}

	FWorldExportBox Marker(const FVector& Centre, const FVector& Extent, const FColor& Color, const TCHAR* Name)
	{
		FWorldExportBox Box;
		Box.Center = Centre;
		Box.Extent = Extent;
		Box.Color = Color;
		Box.Name = Name;
		return Box;
	}

	// A horizontal circle as a polyline.
	FWorldExportPolyline Circle(const FVector& Centre, double Radius, const FColor& Color, const FString& Name)
	{
		FWorldExportPolyline Line;
		Line.Color = Color;
		Line.Name = Name;
		constexpr int32 Steps = 48;
		// Runs to Steps inclusive: the 49th point falls on the first and closes the circle.
		for (int32 I = 0; I <= Steps; ++I)
		{
			const double A = 2.0 * UE_DOUBLE_PI * I / Steps;
			Line.Points.Add(Centre + FVector(std::cos(A) * Radius, std::sin(A) * Radius, 0.0));
		}
		return Line;
	}

	// The railways in their colours, their stations and trains; towers and their
	// clearances when asked.
	FWorldExport TopView(const FRailwayScene& Scene, bool bWithTowers, bool bWithArrows)
	{
		FWorldExport Export(nullptr);
		const ASolarpunk_Railway* Railway = Scene.Railway;
		if (bWithTowers)
		{
			// The clearance is buffer plus track width, scaled: 200 and 300 at scale 2 give 1000.
			// The scale is held at 0.001 or more, so a scale of 0 does not wipe out the margin.
			const float Margin = (Railway->CityCollisionBuffer + Railway->RailwayWidth) * FMath::Max(Railway->GlobalScale, 0.001f);
			for (const UCapsuleComponent* Tower : Railway->CachedTowerColliders)
			{
				if (IsValid(Tower))
				{
					const FVector At = Tower->GetComponentLocation();
					const double Radius = Tower->GetScaledCapsuleRadius();
					Export.AddPolyline(Circle(At, Radius + Margin, ClearanceColor, TEXT("Clearance")));
					// The extent is a half size, so the tower appears as a square whose sides
					// touch its circle.
					Export.AddBox(Marker(At, FVector(Radius, Radius, 10.0), TowerColor, TEXT("Tower")));
				}
			}
		}
		if (Scene.Track != nullptr)
		{
			const FBox Box = Scene.Track->GetComponentsBoundingBox(true);
			Export.AddBox(Marker(Box.GetCenter(), Box.GetExtent(), TrackColor, TEXT("Track")));
		}
		for (int32 S = 0; S < Railway->GetSplineCount(); ++S)
		{
			const FColor Color = RailwayColor(Scene, S);
			Export.AddSpline(*Railway->GetSplineByIndex(S), 200.0, Color, FString::Printf(TEXT("Railway_%d"), S));
			// Checked because a railway may have no station tour at its index.
			if (Railway->GetStationTours().IsValidIndex(S))
			{
				for (const FVector& Station : Railway->GetStationTours()[S])
				{
					Export.AddBox(Marker(Station, FVector(900.0, 900.0, 100.0), Color, TEXT("Station")));
				}
			}
		}
		const TArray<int32>& Offsets = Railway->GetTrainOffsets();
		for (int32 Row = 0; Row < Railway->GetTrainPieceComponents().Num(); ++Row)
		{
			int32 S = 0;
			// Finds the railway a train row belongs to, taking Offsets as the first row of each.
			// With offsets 0, 3 and 5, row 2 belongs to railway 0 and row 3 to railway 1; an empty
			// list leaves S at 0.
			while (S + 1 < Offsets.Num() && Row >= Offsets[S + 1])
			{
				++S;
			}
			const TArray<UStaticMeshComponent*>& Pieces = Railway->GetTrainPieceComponents()[Row];
			for (const UStaticMeshComponent* Piece : Pieces)
			{
				if (IsValid(Piece) && Piece->GetStaticMesh() != nullptr)
				{
					Export.AddBox(FWorldExportBox::FromBounds(Piece->GetStaticMesh()->GetBoundingBox(), Piece->GetComponentTransform(),
						FColor(0, 0, 0, 255), TEXT("TrainPiece")));
				}
			}
			// One arrow per train, placed at its first piece; it carries the railway's colour, as
			// the pieces themselves are black.
			if (bWithArrows && !Pieces.IsEmpty() && IsValid(Pieces[0]))
			{
				Export.AddArrow(Pieces[0]->GetComponentTransform(), 2500.0, RailwayColor(Scene, S), TEXT("Train"));
			}
		}
		return Export;
	}

	// Height against the distance along each railway, stretched so that the length
	// fills a wide picture; each railway's layer as two lines of its colour and the
	// network's band in black.
	FWorldExport SideView(const FRailwayScene& Scene)
	{
		FWorldExport Export(nullptr);
		const ASolarpunk_Railway* Railway = Scene.Railway;
		const double MinZ = Railway->GetNetworkMinZ();
		const double MaxZ = Railway->GetNetworkMaxZ();
		// Three times the band's height, so a band of 4000 gives 12000. The minimum of 1000 keeps
		// a level network from shrinking to no width.
		const double Width = 3.0 * FMath::Max(MaxZ - MinZ, 1000.0);
		auto Flat = [&](double X, double Z, const FColor& Color, const FString& Name) {
			FWorldExportPolyline Line;
			Line.Points = {FVector(0.0, 0.0, Z), FVector(X, 0.0, Z)};
			Line.Color = Color;
			Line.Name = Name;
			Export.AddPolyline(MoveTemp(Line));
		};
		const int32 Count = Railway->GetSplineCount();
		for (int32 S = 0; S < Count; ++S)
		{
			const USplineComponent* Spline = Railway->GetSplineByIndex(S);
			const FColor Color = RailwayColor(Scene, S);
			float Lo = 0.0f;
			float Hi = 0.0f;
			// Lo and Hi are outputs: the bottom and top of this railway's share of the band.
			SolarpunkRailway::LayerOf(S, Count, Railway->GetNetworkMinZ(), Railway->GetNetworkMaxZ(), Railway->LayerOverlap, Lo, Hi);
			Flat(Width, Lo, Color, FString::Printf(TEXT("Layer_%d_Low"), S));
			Flat(Width, Hi, Color, FString::Printf(TEXT("Layer_%d_High"), S));
			FWorldExportPolyline Profile;
			Profile.Color = Color;
			Profile.Name = FString::Printf(TEXT("Height_%d"), S);
			const float Length = Spline->GetSplineLength();
			constexpr int32 Samples = 1000;
			for (int32 I = 0; I <= Samples; ++I)
			{
				const float D = Length * static_cast<float>(I) / Samples;
				const double Z = Spline->GetLocationAtDistanceAlongSpline(D, ESplineCoordinateSpace::World).Z;
				// X follows the fraction of the length and not the length itself, so a short and a
				// long railway both span the full width.
				Profile.Points.Add(FVector(Width * I / Samples, 0.0, Z));
			}
			Export.AddPolyline(MoveTemp(Profile));
		}
		Flat(Width, MinZ, BandColor, TEXT("BandLow"));
		Flat(Width, MaxZ, BandColor, TEXT("BandHigh"));
		return Export;
	}
}

FRailwayScene BuildRailwayScene(UWorld* World)
{
	FRailwayScene Scene;
	// Nothing can be spawned without a world; the scene goes back as it was constructed.
	if (World == nullptr)
	{
		return Scene;
	}
	// Lets the caller pass a world that is already playing without starting it twice.
	if (!World->HasBegunPlay())
	{
		World->BeginPlay();
	}
	// Extents are half sizes, so these boxes measure 1000 on a side; their centres spread over
	// heights from 0 to 6000.
	Scene.Bounds = {PlaceBox(World, FVector(-12000.0, -4000.0, 0.0), FVector(500.0), false),
		PlaceBox(World, FVector(12000.0, 2000.0, 6000.0), FVector(500.0), false),
		PlaceBox(World, FVector(0.0, 16000.0, 3000.0), FVector(500.0), false)};
	// Someone else's track across the network, at mid height.
	Scene.Track = PlaceBox(World, FVector(4000.0, 0.0, 3000.0), FVector(400.0, 24000.0, 150.0), true);

	// Spawning is deferred so that the settings below are in place before FinishSpawning completes
	// the actor; set later, they would miss whatever it does on start-up.
	auto* City = World->SpawnActorDeferred<ASolarpunk_CityCreator>(ASolarpunk_CityCreator::StaticClass(), FTransform::Identity);
	City->WorldBoundsActors = Scene.Bounds;
	City->bUseRandomSeed = true;
	// City and railway share one fixed seed, so repeated builds use the same random input.
	City->RandomSeed = FRailwayScene::Seed;
	City->MapDiameterPerCity = 10000.0f;
	City->MinTowerCount = 8;
	City->MaxTowerCount = 14;
	City->MinInnerSmallTowerCount = 3;
	City->MaxInnerSmallTowerCount = 6;
	City->MinOuterCityCount = 2;
	City->MaxOuterCityCount = 3;
	City->MinOuterCityDistance = 25000.0f;
	City->MaxOuterCityDistance = 45000.0f;
	City->MinOuterCitySeparation = 15000.0f;
	City->MinOuterTowerCount = 3;
	City->MaxOuterTowerCount = 6;
	City->MinOuterSmallTowerCount = 2;
	City->MaxOuterSmallTowerCount = 4;
	City->MaxSpawnAttempts = 3000;
	City->FinishSpawning(FTransform::Identity);
	Scene.City = City;

	// Spawned after the city is finished, and deferred for the same reason.
	auto* Railway = World->SpawnActorDeferred<ASolarpunk_Railway>(ASolarpunk_Railway::StaticClass(), FTransform::Identity);
	Railway->WorldBoundsActors = Scene.Bounds;
	Railway->bUseRandomSeed = true;
	Railway->RandomSeed = FRailwayScene::Seed;
	Railway->InnerStationCountMin = 3;
	Railway->InnerStationCountMax = 5;
	Railway->MinStationSpacing = 3000.0f;
	Railway->CityCollisionMaxTries = 300;
	// The three meshes are plain boxes: a track piece 100 long, 300 wide and 40 high, train ends
	// 800 long and middle pieces 1200 long, the train parts with their underside at height 0.
	Railway->TrackMesh = MakeStandInMesh(TEXT("RailwayTrackPiece"), FBox(FVector(-50.0, -150.0, -20.0), FVector(50.0, 150.0, 20.0)));
	Railway->TrainStartEndMesh = MakeStandInMesh(TEXT("RailwayTrainEnd"), FBox(FVector(-400.0, -150.0, 0.0), FVector(400.0, 150.0, 250.0)));
	Railway->TrainMiddleMesh = MakeStandInMesh(TEXT("RailwayTrainMiddle"), FBox(FVector(-600.0, -150.0, 0.0), FVector(600.0, 150.0, 250.0)));
	Railway->TrainSpacingCm = 30000.0f;
	Railway->FinishSpawning(FTransform::Identity);
	Scene.Railway = Railway;

	// Gives the railway at most 60 ticks to start generating and stops as soon as it does. The
	// scene is returned either way, so a caller that depends on the start has to ask
	// IsGenerationStarted.
	for (int32 I = 0; I < 60 && !Railway->IsGenerationStarted(); ++I)
	{
		World->Tick(FRailwayScene::TickSeconds);
	}
	return Scene;
}

void PlayRailwayScene(UWorld* World, double Seconds)
{
	// Rounds to the nearest tick, so a quotient of 29.9999 still gives 30 ticks. Zero or negative
	// seconds give none.
	const int32 Ticks = static_cast<int32>(std::lround(Seconds / FRailwayScene::TickSeconds));
	for (int32 I = 0; I < Ticks; ++I)
	{
		World->Tick(FRailwayScene::TickSeconds);
	}
}

bool ExportRailwayScene(UWorld* World, const FRailwayScene& Scene, const FString& Folder, FString& OutError)
{
	if (Scene.Railway == nullptr)
	{
		OutError = TEXT("no railway to export");
		return false;
	}
	// The exports run in order and stop at the first failure, so OutError describes that one;
	// files written before it stay in the folder.
	return FWorldExport(World).WriteObj(Folder / TEXT("Railway.obj"), OutError) &&
		TopView(Scene, true, false).WritePng(Folder / TEXT("RailwayTop.png"), 1400, 1400, OutError) &&
		SideView(Scene).WritePng(Folder / TEXT("RailwaySide.png"), 1500, 600, OutError, FWorldExport::EView::Side);
}

bool ExportRailwayTrainFrame(const FRailwayScene& Scene, const FString& Folder, int32 Index, FString& OutError)
{
	if (Scene.Railway == nullptr)
	{
		OutError = TEXT("no railway to export");
		return false;
	}
	// Leaves out the towers and adds direction arrows. Index serves just the file name, so a
	// series of frames needs a new one each time to avoid overwriting.
	return TopView(Scene, false, true).WritePng(Folder / FString::Printf(TEXT("RailwayTrains_%d.png"), Index), 1024, 1024, OutError);
}
