/*
 * Lays a sine-shaped track of linked spline tiles, dresses it with trees, houses, a floor strip
 * and a start marker, and exports the world as OBJ and PNG. The tiles are built first, each
 * starting at the distance where the one before ended. The scenery is then placed by asking the
 * spline manager for positions and directions at a distance along the whole track, so the
 * manager's tile list and total length must be filled in before that part runs.
 */
#include "TrackScene.h"

#include <cmath>

#include "CPP_BaseSplineManager.h"
#include "CPP_BaseSplineTile.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Components/SphereComponent.h"
#include "Components/SplineComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "ProceduralMeshComponent.h"
#include "StandInMesh.h"
#include "WorldExport.h"
#include "ZephyrunNames.h"

// Tile starts and spline points both come from this one curve, which keeps them in line. It stays
// at Z = 0 and passes through the origin at X = 0.
FVector FTrackScene::CentreAt(double X)
{
	return FVector(X, Amplitude * std::sin(X / Wavelength), 0.0);
}

FTrackScene BuildTrackScene(UWorld* World)
{
	FTrackScene Scene;
	if (World == nullptr)
	{
		return Scene;
	}
	AActor* Track = World->SpawnActor<AActor>();
	Track->Tags.Add(NAME_Trackmesh);
	Scene.Manager = NewObject<UCPP_BaseSplineManager>(Track, TEXT("SplineManager"));
	Scene.Manager->RegisterComponent();

	// Four tiles, each with points every 2500 along X; banking follows the curve.
	constexpr int32 TileCount = 4;
	constexpr int32 PointsPerTile = 5;
	const double TileSpan = FTrackScene::Length / TileCount;
	float Start = 0.0f;
	for (int32 t = 0; t < TileCount; ++t)
	{
		const double X0 = TileSpan * t;
		ACPP_BaseSplineTile* Tile = World->SpawnActor<ACPP_BaseSplineTile>(ACPP_BaseSplineTile::StaticClass(), FTransform(FTrackScene::CentreAt(X0)));
		Tile->Tags.Add(NAME_Trackmesh);
		USplineComponent* Spline = Tile->SplineComponent;
		Spline->ClearSplinePoints(false);
		for (int32 p = 0; p < PointsPerTile; ++p)
		{
			// The divisor is one less than the point count, so the last point lands exactly on the
			// next tile's first. With a span of 10000 the points lie at 0, 2500, 5000, 7500 and
			// 10000. Passing false puts off the rebuild until UpdateSpline, which must run before
			// the length is read.
			Spline->AddSplinePoint(FTrackScene::CentreAt(X0 + TileSpan * p / (PointsPerTile - 1)), ESplineCoordinateSpace::World, false);
		}
		Spline->UpdateSpline();
		Tile->StartDistance = Start;
		const float Length = Spline->GetSplineLength();
		// One roll value per RollResolution of length, which must be above zero for the loop to
		// end. A length of 1050 at a resolution of 100 gives 11 values here, and the one added
		// after the loop makes 12.
		for (float D = 0.0f; D < Length; D += Tile->RollResolution)
		{
			Tile->RollValues.Add(0.15f * std::cos(static_cast<float>((X0 + D) / FTrackScene::Wavelength)));
		}
		// The closing value uses the X where the next tile starts, so it equals that tile's first
		// value and the banking has no jump at the joint.
		Tile->RollValues.Add(0.15f * std::cos(static_cast<float>((X0 + TileSpan) / FTrackScene::Wavelength)));
		if (Scene.Tiles.Num() > 0)
		{
			// Neighbours are linked both ways. The first tile gets no previous one and the last no
			// next one, so the track is open.
			Scene.Tiles.Last()->NextBaseSplineTile = Tile;
			Tile->PreviousBaseSplineTile = Scene.Tiles.Last();
		}
		Scene.Tiles.Add(Tile);
		Scene.Manager->SplineTiles.Add(Tile);
		Start += Length;
	}
	Scene.Manager->TotalSplineLength = Start;

	// Trees both sides every 800 units, 1500 out, leaning with the banking.
	AActor* Forest = World->SpawnActor<AActor>();
	Scene.Trees = NewObject<UHierarchicalInstancedStaticMeshComponent>(Forest, TEXT("HISM_Tree"));
	Forest->SetRootComponent(Scene.Trees);
	Scene.Trees->SetStaticMesh(MakeStandInMesh(TEXT("Tree"), FBox(FVector(-150.0, -150.0, 0.0), FVector(150.0, 150.0, 900.0))));
	Scene.Trees->RegisterComponent();
	Forest->AddInstanceComponent(Scene.Trees);
	TArray<FTransform> TreeTransforms;
	for (float D = 400.0f; D < Start; D += 800.0f)
	{
		const FTransform At = Scene.Manager->GetTransformAtDistance(D);
		const FVector Right = Scene.Manager->GetRightVectorAtDistance(D);
		for (double Side : {-1.0, 1.0})
		{
			// Side also changes the height: trees on the left are scaled to 0.7 and those on the
			// right to 1.3, so the 900 high mesh stands 630 and 1170 tall.
			TreeTransforms.Add(FTransform(At.GetRotation(), At.GetLocation() + Right * (1500.0 * Side), FVector(1.0, 1.0, 1.0 + 0.3 * Side)));
		}
	}
	// The transforms are in world space, as the final true says; no indices are asked for.
	Scene.Trees->AddInstances(TreeTransforms, false, true);

	// Houses outside the bends, turned with the track.
	UStaticMesh* House = MakeStandInMesh(TEXT("House"), FBox(FVector(-600.0, -400.0, 0.0), FVector(600.0, 400.0, 500.0)));
	for (float D = 2000.0f; D < Start; D += 5000.0f)
	{
		AActor* Building = World->SpawnActor<AActor>();
		UStaticMeshComponent* Mesh = NewObject<UStaticMeshComponent>(Building, TEXT("House"));
		Building->SetRootComponent(Mesh);
		Mesh->SetStaticMesh(House);
		const FVector Right = Scene.Manager->GetRightVectorAtDistance(D);
		// The house is 400 deep to each side of its centre, so at 3200 its near wall is 2800 from
		// the track, behind the trees at 1500.
		Mesh->SetWorldTransform(FTransform(Scene.Manager->GetRotationAtDistance(D), Scene.Manager->GetLocationAtDistance(D) + Right * 3200.0));
		Mesh->RegisterComponent();
		++Scene.Houses;
	}

	// A floor strip 2000 wide under the track, rows every 1000.
	AActor* Floor = World->SpawnActor<AActor>();
	UProceduralMeshComponent* Strip = NewObject<UProceduralMeshComponent>(Floor, TEXT("Procedural Mesh"));
	Floor->SetRootComponent(Strip);
	Strip->RegisterComponent();
	TArray<FVector> Vertices;
	TArray<int32> Triangles;
	for (float D = 0.0f; D <= Start; D += 1000.0f)
	{
		const FVector Centre = Scene.Manager->GetLocationAtDistance(D);
		// The rolled right vector tilts the strip with the banking; 1000 to each side makes the
		// full width of 2000.
		const FVector Across = Scene.Manager->GetRolledMeshRightVectorAtDistance(D) * 1000.0;
		Vertices.Add(Centre - Across);
		Vertices.Add(Centre + Across);
		const int32 Row = Vertices.Num() - 2;
		if (Row >= 2)
		{
			// Each row adds a left and a right vertex, so two triangles join it to the row before,
			// and the first row adds none. For Row = 2 they are (0, 2, 1) and (1, 2, 3).
			Triangles.Append({Row - 2, Row, Row - 1, Row - 1, Row, Row + 1});
		}
	}
	Strip->CreateMeshSection(0, Vertices, Triangles, {}, {}, {}, {}, false);

	// The start, marked by a sphere.
	AActor* Marker = World->SpawnActor<AActor>();
	// No location is set, so the ball stays at the origin, which is where CentreAt(0) starts the
	// track.
	USphereComponent* Ball = NewObject<USphereComponent>(Marker, TEXT("StartMarker"));
	Marker->SetRootComponent(Ball);
	Ball->SetSphereRadius(400.0f);
	Ball->RegisterComponent();
	return Scene;
}

bool ExportTrackScene(UWorld* World, const FString& Folder, FString& OutError)
{
	const FWorldExport Export(World);
	// The PNG is attempted only if the OBJ was written, so OutError describes the first failure.
	return Export.WriteObj(Folder / TEXT("TrackScene.obj"), OutError) && Export.WritePng(Folder / TEXT("TrackScene.png"), 1024, 1024, OutError);
}
