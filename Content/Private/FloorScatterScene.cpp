/*
 * Lays an S-shaped spline track, builds a noisy floor around it, scatters trees, rocks and bushes
 * over that floor, and draws the result from above. The build order is fixed: the floor follows
 * the track's manager, and the filler needs both. RenderFloorScatter only reads the finished
 * arrays and paints floor, centre line and instances in turn, each over the last. The three assets
 * share one index order across names, colours, filler assets and instanced components.
 */
#include "FloorScatterScene.h"

#include <cmath>

#include "CPP_BaseSplineFloor.h"
#include "CPP_BaseSplineManager.h"
#include "CPP_BaseSplineTile.h"
#include "CPP_BaseStaticFloorFiller.h"
#include "CPP_BaseZone.h"
#include "ContentScene.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Components/SplineComponent.h"
#include "Curves/CurveFloat.h"
#include "Engine/World.h"
#include "Misc/FileHelper.h"
#include "StandInMesh.h"
#include "UObject/Package.h"
#include "WorldExport.h"
#include "ZephyrunNames.h"

const TCHAR* const FFloorScatterScene::AssetNames[3] = {TEXT("Trees"), TEXT("Rocks"), TEXT("Bushes")};
// Indexed like Filler->FloorAssets in FillFloor: trees green, rocks blue, bushes yellow.
// Reordering one means reordering the other.
const FColor FFloorScatterScene::AssetColors[3] = {FColor(20, 120, 40), FColor(70, 110, 255), FColor(250, 190, 30)};

namespace
{
	const TCHAR* const FillerClassPath = TEXT("/Game/FloorScatter.FloorScatterFiller");
	const TCHAR* const ForestClassPath = TEXT("/Game/FloorScatter.ForestZone");

	// The forest zone, and a filler that keeps the start of the track clear.
	FRegisterContentClasses GFloorScatterClasses([] {
		UPackage* Package = CreatePackage(TEXT("/Game/FloorScatter"));
		UClass::CreateRuntimeClass(FName("ForestZone"), UCPP_BaseZone::StaticClass(), Package);
		UClass* Filler = UClass::CreateRuntimeClass(FName("FloorScatterFiller"), ACPP_BaseStaticFloorFiller::StaticClass(), Package);
		ImplementEvent(Filler, NAME_CPP_BaseStaticFloorFiller_CustomSpawnCondition,
			[](UObject*, int32, float CurrentDistance, FTransform) { return CurrentDistance < FFloorScatterScene::ClearStart; });
	});

	// The centre line: a wide S along X.
	FVector CentreAt(double X)
	{
		// Swings 4000 to either side, with a full wave every 2π x 5000, about 31400 units. The
		// first peak, Y = 4000, is near X = 7854.
		return FVector(X, 4000.0 * std::sin(X / 5000.0), 0.0);
	}

	UCurveFloat* MakeCurve(UObject* Outer, const TCHAR* Name, std::initializer_list<std::pair<float, float>> Keys)
	{
		UCurveFloat* Curve = NewObject<UCurveFloat>(Outer, Name);
		for (const auto& [Time, Value] : Keys)
		{
			// AddKey returns the handle that SetKeyInterpMode needs. Linear keys give straight
			// lines between points: ForestEdge is 0.5 at time 10.
			Curve->FloatCurve.SetKeyInterpMode(Curve->FloatCurve.AddKey(Time, Value), RCIM_Linear);
		}
		return Curve;
	}

	// Chains the tiles along CentreAt. Start accumulates the measured spline lengths, so a tile's
	// StartDistance is the sum of those before it.
	void BuildTrack(UWorld* World, FFloorScatterScene& Scene, UClass* Forest)
	{
		AActor* Track = World->SpawnActor<AActor>();
		Track->Tags.Add(NAME_Trackmesh);
		Scene.Manager = NewObject<UCPP_BaseSplineManager>(Track, TEXT("SplineManager"));
		Scene.Manager->RegisterComponent();
		float Start = 0.0f;
		ACPP_BaseSplineTile* Previous = nullptr;
		for (int32 T = 0; T < FFloorScatterScene::TileCount; ++T)
		{
			const double X0 = FFloorScatterScene::TileSpan * T;
			ACPP_BaseSplineTile* Tile = World->SpawnActor<ACPP_BaseSplineTile>(ACPP_BaseSplineTile::StaticClass(), FTransform(CentreAt(X0)));
			Tile->Tags.Add(NAME_Trackmesh);
			USplineComponent* Spline = Tile->SplineComponent;
			// Drops any points the component came with, so that the tile's curve consists of the
			// seven added below.
			Spline->ClearSplinePoints(false);
			for (int32 P = 0; P <= 6; ++P)
			{
				// Points 0 and 6 lie on the tile's two ends, so the last point of one tile is the
				// first of the next and the track has no gap. The false puts off the update until
				// all points are in.
				Spline->AddSplinePoint(CentreAt(X0 + FFloorScatterScene::TileSpan * P / 6.0), ESplineCoordinateSpace::World, false);
			}
			// Must come before GetSplineLength is used below, as the points were added without
			// updating.
			Spline->UpdateSpline();
			Tile->StartDistance = Start;
			// Runs one step beyond the length, so the last roll value lies past the end of the
			// spline: a length of 1000 at a resolution of 100 gives 12 values, for 0 to 1100. The
			// resolution must be above zero or the loop never ends.
			for (float D = 0.0f; D <= Spline->GetSplineLength() + Tile->RollResolution; D += Tile->RollResolution)
			{
				Tile->RollValues.Add(0.0f);
			}
			// Only the second and third tiles carry the forest zone, the same class that
			// Trees.Zones names.
			if (T == 1 || T == 2)
			{
				Tile->AddZone(Forest);
			}
			if (Previous != nullptr)
			{
				Previous->NextBaseSplineTile = Tile;
				Tile->PreviousBaseSplineTile = Previous;
			}
			Scene.Manager->SplineTiles.Add(Tile);
			Start += Spline->GetSplineLength();
			Previous = Tile;
		}
		// After the loop Start is the length of all tiles together; RenderFloorScatter walks the
		// centre line up to it.
		Scene.Manager->TotalSplineLength = Start;
	}

	void BuildFloor(UWorld* World, FFloorScatterScene& Scene)
	{
		ACPP_BaseSplineFloor* Floor = World->SpawnActor<ACPP_BaseSplineFloor>(ACPP_BaseSplineFloor::StaticClass(), FTransform::Identity);
		Scene.Floor = Floor;
		Floor->SplineManager = Scene.Manager;
		Floor->VertexDistancesFromSpline = {-16000.0f, -9000.0f, -4000.0f, -1500.0f, -500.0f, 500.0f, 1500.0f, 4000.0f, 9000.0f, 16000.0f};
		// Indices into the list above: 4 is -500 and 5 is 500, the two rows next to the spline.
		// Adding a distance to the left of them shifts both.
		Floor->ProximalLeftVertexRowIndex = 4;
		Floor->ProximalRightVertexRowIndex = 5;
		Floor->VerticesPerRow = Floor->VertexDistancesFromSpline.Num();
		Floor->XSectionSize = 500.0f;
		Floor->CreateTriangleDistBuffer = true;
		Floor->EnableNoise = true;
		Floor->Noise1Scale = 1.5f;
		Floor->Noise1Amplitude = 12.0f;
		// Seeded before the vertices and the noise are made, so the stream starts from the same
		// state in each build.
		Floor->SetRandomStream(2026);
		Floor->CalcBasicFloorMeshVertexLocations();
		Floor->ApplyNoise();
		// Wound so that the filler's surface normal, (V1 - V2) x (V3 - V2), points up:
		// the rocks laid on the ground stand on it, not under it.
		const int32 N = Floor->VerticesPerRow;
		// Integer division ignores an incomplete last row, and with fewer than two rows no
		// triangles are made.
		for (int32 R = 0; R + 1 < Floor->Vertices.Num() / N; ++R)
		{
			for (int32 K = 0; K + 1 < N; ++K)
			{
				const int32 A = R * N + K;
				// Splits one grid cell along the diagonal from A + 1 to A + N. With N = 10, row 2
				// and column 3 give A = 23 and the triangles 23, 24, 33 and 24, 34, 33.
				Floor->Triangles.Append({A, A + 1, A + N, A + 1, A + N + 1, A + N});
			}
		}
		// Comes last, when vertices and triangles are both final.
		Floor->CreateTriDistBuffer();
	}

	void FillFloor(UWorld* World, FFloorScatterScene& Scene, UClass* Forest)
	{
		UClass* Class = StaticLoadClass(ACPP_BaseStaticFloorFiller::StaticClass(), nullptr, FillerClassPath);
		// Falls back to the base class if the runtime class is not found. The spawn condition is
		// implemented on the runtime class alone, so the fallback fills without it.
		ACPP_BaseStaticFloorFiller* Filler =
			World->SpawnActor<ACPP_BaseStaticFloorFiller>(Class != nullptr ? Class : ACPP_BaseStaticFloorFiller::StaticClass(), FTransform::Identity);
		Scene.Filler = Filler;
		Filler->SplineManager = Scene.Manager;
		Filler->SplineFloor = Scene.Floor;
		Filler->SetGFXQuality(3);
		Filler->SetRandomStream(19);

		// Trees: the forest, deepening over its first 20 m, in clumps.
		FStaticFloorFillerAsset Trees;
		Trees.Mesh = MakeStandInMesh(TEXT("FillerTree"), FBox(FVector(-150.0, -150.0, 0.0), FVector(150.0, 150.0, 900.0)));
		Trees.Density = 60000.0f;
		Trees.DistanceToTrack = FVector2D(1000.0, 15000.0);
		Trees.DistanceMode = EDistanceMode::BoundingBox;
		Trees.Scale = FVector2D(0.8, 1.4);
		Trees.RandomizeUpVector = 4.0f;
		Trees.Zones = {Forest};
		Trees.ZoneBlend = MakeCurve(Filler, TEXT("ForestEdge"), {{0.0f, 0.0f}, {20.0f, 1.0f}});
		Trees.UseNoise = true;
		Trees.NoiseScale = 0.4f;
		Trees.NoiseAdd = 0.1f;
		// Rocks: near the track, laid on the ground, smaller further out.
		FStaticFloorFillerAsset Rocks;
		// Centred on its origin, whereas the tree and the bush stand on theirs, so a rock placed
		// at ground height is half buried even before the displacement below.
		Rocks.Mesh = MakeStandInMesh(TEXT("FillerRock"), FBox(FVector(-80.0), FVector(80.0)));
		Rocks.Density = 40000.0f;
		Rocks.DistanceToTrack = FVector2D(100.0, 5000.0);
		Rocks.DistanceMode = EDistanceMode::RadiusScaled;
		Rocks.AssetRadius = 120.0f;
		Rocks.ScaleMode = EScaleMode::DistanceToTrack;
		Rocks.Scale = FVector2D(0.5, 1.5);
		// The keys run from 0 to 1, unlike those of BushesFade, which are distances up to 16000.
		Rocks.DistanceScaleCurve = MakeCurve(Filler, TEXT("RocksShrink"), {{0.0f, 1.0f}, {1.0f, 0.0f}});
		Rocks.AlignToSurface = true;
		Rocks.ScaledZDisplace = FVector2D(-40.0, 0.0);
		// Bushes: everywhere, fading with the distance, in patches.
		FStaticFloorFillerAsset Bushes;
		Bushes.Mesh = MakeStandInMesh(TEXT("FillerBush"), FBox(FVector(-60.0, -60.0, 0.0), FVector(60.0, 60.0, 120.0)));
		Bushes.Density = 30000.0f;
		// Reaches the outermost vertex rows of the floor, 16000 from the spline. The fade below
		// ends at the same distance and is 0.55 halfway, at 8000.
		Bushes.DistanceToTrack = FVector2D(300.0, 16000.0);
		Bushes.DistanceDensityCurve = MakeCurve(Filler, TEXT("BushesFade"), {{0.0f, 1.0f}, {16000.0f, 0.1f}});
		Bushes.UseNoise = true;
		Bushes.NoiseScale = 0.25f;
		Bushes.NoiseAdd = -0.15f;
		// This order decides which colour an asset gets in RenderFloorScatter. The array holds
		// copies, so later changes to the local structs have no effect.
		Filler->FloorAssets = {Trees, Rocks, Bushes};

		Filler->CreatePool();
		Filler->FillFloor();
	}

	// The floor's box seen from above, as a square of Size pixels with a margin.
	struct FView
	{
		FVector2D Origin;
		double Span = 1.0;
		int32 Size = 0;
		// With Origin.X = -1000, Span = 2000 and Size = 100, X = 0 lands on pixel 50. World Y
		// grows down the image. Span must not be zero.
		FVector2D ToPixel(const FVector& V) const { return FVector2D((V.X - Origin.X) / Span * Size, (V.Y - Origin.Y) / Span * Size); }
	};

	// Pixels outside the image are dropped, so callers may draw over the edge without clipping.
	void Put(TArray<uint8>& Rgba, int32 Size, int32 X, int32 Y, const FColor& Color)
	{
		if (X >= 0 && Y >= 0 && X < Size && Y < Size)
		{
			uint8* Pixel = &Rgba[(Y * Size + X) * 4];
			Pixel[0] = Color.R;
			Pixel[1] = Color.G;
			Pixel[2] = Color.B;
			Pixel[3] = 255;
		}
	}

	// Fills a triangle by testing each pixel in its bounding box, clipped to the image, and shades
	// it by interpolated height from 70 at Low to 210 at Low + Range.
	void ShadeTriangle(TArray<uint8>& Rgba, const FView& View, const FVector& A, const FVector& B, const FVector& C, double Low, double Range)
	{
		const FVector2D Pa = View.ToPixel(A), Pb = View.ToPixel(B), Pc = View.ToPixel(C);
		// Twice the signed area. Dividing the weights by it makes them positive inside the
		// triangle for either winding.
		const double Area = (Pb.X - Pa.X) * (Pc.Y - Pa.Y) - (Pc.X - Pa.X) * (Pb.Y - Pa.Y);
		// Written as a negation so that NaN is rejected along with triangles that have no area.
		if (!(std::abs(Area) > 1e-12))
		{
			return;
		}
		const int32 X0 = FMath::Max(0, static_cast<int32>(std::floor(FMath::Min3(Pa.X, Pb.X, Pc.X))));
		const int32 X1 = FMath::Min(View.Size - 1, static_cast<int32>(std::ceil(FMath::Max3(Pa.X, Pb.X, Pc.X))));
		const int32 Y0 = FMath::Max(0, static_cast<int32>(std::floor(FMath::Min3(Pa.Y, Pb.Y, Pc.Y))));
		const int32 Y1 = FMath::Min(View.Size - 1, static_cast<int32>(std::ceil(FMath::Max3(Pa.Y, Pb.Y, Pc.Y))));
		for (int32 Y = Y0; Y <= Y1; ++Y)
		{
			for (int32 X = X0; X <= X1; ++X)
			{
				const double Px = X + 0.5, Py = Y + 0.5;
				const double Wa = ((Pb.X - Px) * (Pc.Y - Py) - (Pc.X - Px) * (Pb.Y - Py)) / Area;
				const double Wb = ((Pc.X - Px) * (Pa.Y - Py) - (Pa.X - Px) * (Pc.Y - Py)) / Area;
				// Edges count as inside, so neighbouring triangles leave no gap along a shared
				// edge.
				if (Wa < 0.0 || Wb < 0.0 || Wa + Wb > 1.0)
				{
					continue;
				}
				const double Z = Wa * A.Z + Wb * B.Z + (1.0 - Wa - Wb) * C.Z;
				const uint8 Grey = static_cast<uint8>(70.0 + FMath::Clamp((Z - Low) / Range, 0.0, 1.0) * 140.0);
				Put(Rgba, View.Size, X, Y, FColor(Grey, Grey, Grey));
			}
		}
	}
}

FFloorScatterScene BuildFloorScatterScene(UWorld* World)
{
	FFloorScatterScene Scene;
	if (World == nullptr)
	{
		return Scene;
	}
	// The runtime classes are only looked up here, so FContentClasses::MakeAll, which module
	// start-up calls, must have run before.
	UClass* Forest = StaticLoadClass(UCPP_BaseZone::StaticClass(), nullptr, ForestClassPath);
	BuildTrack(World, Scene, Forest);
	BuildFloor(World, Scene);
	FillFloor(World, Scene, Forest);
	return Scene;
}

TArray<uint8> RenderFloorScatter(const FFloorScatterScene& Scene, int32 Size)
{
	TArray<uint8> Rgba;
	// The upper limit also keeps the byte count within int32: 8192 x 8192 x 4 is 268435456.
	if (Scene.Floor == nullptr || Size <= 0 || Size > 8192)
	{
		return Rgba;
	}
	const ACPP_BaseSplineFloor* Floor = Scene.Floor;
	FBox Box(ForceInit);
	for (const FVector& V : Floor->Vertices)
	{
		Box += V;
	}
	if (!Box.IsValid)
	{
		return Rgba;
	}
	FView View;
	View.Size = Size;
	// The longer side plus 5 percent, used both ways so that the scale is equal. A floor of 32000
	// by 20000 gives 33600, a margin of 800 at the ends of the long side.
	View.Span = FMath::Max(FMath::Max(Box.Max.X - Box.Min.X, Box.Max.Y - Box.Min.Y) * 1.05, 1.0);
	View.Origin = FVector2D((Box.Min.X + Box.Max.X - View.Span) / 2.0, (Box.Min.Y + Box.Max.Y - View.Span) / 2.0);
	Rgba.SetNumZeroed(Size * Size * 4);
	for (int32 P = 0; P < Size * Size; ++P)
	{
		Rgba[P * 4 + 0] = 25;
		Rgba[P * 4 + 1] = 25;
		Rgba[P * 4 + 2] = 45;
		Rgba[P * 4 + 3] = 255;
	}
	// At least 1, so that a flat floor does not divide by zero when shaded.
	const double Range = FMath::Max(Box.Max.Z - Box.Min.Z, 1.0);
	for (int32 T = 0; T + 2 < Floor->Triangles.Num(); T += 3)
	{
		const int32 I[3] = {Floor->Triangles[T], Floor->Triangles[T + 1], Floor->Triangles[T + 2]};
		if (Floor->Vertices.IsValidIndex(I[0]) && Floor->Vertices.IsValidIndex(I[1]) && Floor->Vertices.IsValidIndex(I[2]))
		{
			ShadeTriangle(Rgba, View, Floor->Vertices[I[0]], Floor->Vertices[I[1]], Floor->Vertices[I[2]], Box.Min.Z, Range);
		}
	}
	if (Scene.Manager != nullptr)
	{
		// Half a pixel in world units, so that successive samples leave no holes in the line. A
		// span of 33600 at 1024 pixels gives about 16.4.
		const double Step = View.Span / Size / 2.0;
		for (double D = 0.0; D <= Scene.Manager->TotalSplineLength; D += Step)
		{
			const FVector2D P = View.ToPixel(Scene.Manager->GetLocationAtDistance(static_cast<float>(D)));
			for (int32 W = -1; W <= 1; ++W)
			{
				Put(Rgba, Size, static_cast<int32>(P.X), static_cast<int32>(P.Y) + W, FColor(220, 30, 30));
			}
		}
	}
	if (Scene.Filler != nullptr)
	{
		for (int32 A = 0; A < Scene.Filler->HISMCs.Num() && A < 3; ++A)
		{
			const UHierarchicalInstancedStaticMeshComponent* Component = Scene.Filler->HISMCs[A];
			if (!IsValid(Component))
			{
				continue;
			}
			for (const FInstancedStaticMeshInstanceData& Instance : Component->PerInstanceSMData)
			{
				// Instance transforms are relative to the component and are taken to world space
				// first. Only the position is drawn, as a dot of 2 x 2 pixels whatever the
				// instance's scale.
				const FVector2D P = View.ToPixel(Component->GetComponentTransform().TransformPosition(Instance.Transform.GetTranslation()));
				const int32 X = static_cast<int32>(P.X), Y = static_cast<int32>(P.Y);
				Put(Rgba, Size, X, Y, FFloorScatterScene::AssetColors[A]);
				Put(Rgba, Size, X + 1, Y, FFloorScatterScene::AssetColors[A]);
				Put(Rgba, Size, X, Y + 1, FFloorScatterScene::AssetColors[A]);
				Put(Rgba, Size, X + 1, Y + 1, FFloorScatterScene::AssetColors[A]);
			}
		}
	}
	return Rgba;
}

bool ExportFloorScatterScene(const FFloorScatterScene& Scene, const FString& Folder, FString& OutError)
{
	constexpr int32 Size = 1024;
	const TArray<uint8> Png = FWorldExport::EncodePng(RenderFloorScatter(Scene, Size), Size, Size);
	// RenderFloorScatter reports failure only by returning no pixels, so the emptiness of the
	// encoded image is what is tested here.
	if (Png.Num() == 0)
	{
		OutError = TEXT("no floor to draw");
		return false;
	}
	const FString Path = Folder / TEXT("FloorScatter.png");
	if (!FFileHelper::SaveArrayToFile(Png, *Path))
	{
		OutError = FString::Printf(TEXT("cannot write '%s'"), *Path);
		return false;
	}
	return true;
}
