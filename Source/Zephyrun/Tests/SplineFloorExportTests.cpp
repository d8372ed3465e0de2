// A floor on a tight bend: the overlap fix, and the three stages (base, with
// profile, with noise) written as OBJ and as a height map with the track drawn on
// it, for a person to look at. KESTO_FLOOR_EXPORT=<folder> keeps the files.
#include "SplineFloorTestWorld.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "ProceduralMeshComponent.h"
#include "WorldExport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace
{
	// Each test calls BuildBend first, then sets the options it studies, then calls Rebuild, which
	// computes the vertices from the floor's fields as they stand at that moment.
	class FBendFloorTest : public FSplineFloorTest
	{
	protected:
		// Half a circle of radius 10000 turning towards +Y, in one tile.
		void BuildBend()
		{
			ACPP_BaseSplineTile* Tile = World->SpawnActor<ACPP_BaseSplineTile>(ACPP_BaseSplineTile::StaticClass(), FTransform::Identity);
			TArray<FVector> Points;
			for (int32 K = 0; K <= 8; ++K)
			{
				const double A = PI * K / 8.0;
				Points.Add(FVector(10000.0 * std::sin(A), 10000.0 - 10000.0 * std::cos(A), 0.0));
			}
			Tile->SplineComponent->SetSplinePoints(Points, ESplineCoordinateSpace::Local);
			// One roll value per step plus one for the far end: a length of 2.5 steps rounds up to
			// 3 and gives 4 values.
			const int32 Samples = static_cast<int32>(std::ceil(Tile->GetTileLength() / Tile->RollResolution)) + 1;
			for (int32 S = 0; S < Samples; ++S)
			{
				Tile->RollValues.Add(0.1f);
			}
			Manager->SplineTiles.Add(Tile);
			Manager->TotalSplineLength = Tile->GetTileLength();
			Floor->DistalVertexRule = DistalVertexRule::Follow;
			Floor->RollFalloff = MakeCurve({{0.0f, 1.0f}, {1.0f, 0.0f}});
			Floor->XSectionSize = 1000.0f;
		}
		void Rebuild()
		{
			// Emptied first so that a rebuild starts without the previous vertices; the overlap
			// test compares rebuilds index by index.
			Floor->FloorVertices.Reset();
			Floor->Vertices.Reset();
			Floor->UVs.Reset();
			Floor->CalcBasicFloorMeshVertexLocations();
		}
	};

	// Top-down grey levels of the floor's height (lowest black) with the track in red.
	TArray<uint8> HeightMap(const ACPP_BaseSplineFloor* Floor, const UCPP_BaseSplineManager* Manager, int32 Size)
	{
		FBox Box(ForceInit);
		for (const FVector& V : Floor->Vertices)
		{
			Box += V;
		}
		// The longer side plus 5 % serves both axes, which keeps the scale equal: a box of 20000
		// by 30000 gives 31500, so 750 stays free at each end of the long side.
		const double Span = FMath::Max(Box.Max.X - Box.Min.X, Box.Max.Y - Box.Min.Y) * 1.05;
		const FVector2D Origin((Box.Min.X + Box.Max.X) / 2 - Span / 2, (Box.Min.Y + Box.Max.Y) / 2 - Span / 2);
		const double Low = Box.Min.Z;
		// At least 1, so that a level floor does not divide by zero.
		const double Range = FMath::Max(Box.Max.Z - Box.Min.Z, 1.0);
		const auto ToPixel = [&](const FVector& V) { return FVector2D((V.X - Origin.X) / Span * Size, (V.Y - Origin.Y) / Span * Size); };
		TArray<uint8> Rgba;
		Rgba.SetNumZeroed(Size * Size * 4);
		for (int32 P = 0; P < Size * Size; ++P)
		{
			Rgba[P * 4 + 2] = 60;
			Rgba[P * 4 + 3] = 255;
		}
		for (int32 T = 0; T + 2 < Floor->Triangles.Num(); T += 3)
		{
			const FVector& A = Floor->Vertices[Floor->Triangles[T]];
			const FVector& B = Floor->Vertices[Floor->Triangles[T + 1]];
			const FVector& C = Floor->Vertices[Floor->Triangles[T + 2]];
			const FVector2D Pa = ToPixel(A), Pb = ToPixel(B), Pc = ToPixel(C);
			// Twice the signed area. The weights below are divided by it with its sign, so they
			// are positive inside the triangle for either winding. Triangles with hardly any area
			// are skipped because of that division.
			const double Area = (Pb.X - Pa.X) * (Pc.Y - Pa.Y) - (Pc.X - Pa.X) * (Pb.Y - Pa.Y);
			if (FMath::Abs(Area) < 1e-12)
			{
				continue;
			}
			const int32 X0 = FMath::Max(0, static_cast<int32>(std::floor(FMath::Min3(Pa.X, Pb.X, Pc.X))));
			const int32 X1 = FMath::Min(Size - 1, static_cast<int32>(std::ceil(FMath::Max3(Pa.X, Pb.X, Pc.X))));
			const int32 Y0 = FMath::Max(0, static_cast<int32>(std::floor(FMath::Min3(Pa.Y, Pb.Y, Pc.Y))));
			const int32 Y1 = FMath::Min(Size - 1, static_cast<int32>(std::ceil(FMath::Max3(Pa.Y, Pb.Y, Pc.Y))));
			for (int32 Y = Y0; Y <= Y1; ++Y)
			{
				for (int32 X = X0; X <= X1; ++X)
				{
					// The pixel's centre is tested; a negative weight means it lies outside. Where
					// triangles overlap in plan, the later one overwrites the earlier, whatever
					// their heights.
					const double Px = X + 0.5, Py = Y + 0.5;
					const double Wa = ((Pb.X - Px) * (Pc.Y - Py) - (Pc.X - Px) * (Pb.Y - Py)) / Area;
					const double Wb = ((Pc.X - Px) * (Pa.Y - Py) - (Pa.X - Px) * (Pc.Y - Py)) / Area;
					const double Wc = 1.0 - Wa - Wb;
					if (Wa < 0 || Wb < 0 || Wc < 0)
					{
						continue;
					}
					const double Z = Wa * A.Z + Wb * B.Z + Wc * C.Z;
					const uint8 Grey = static_cast<uint8>(FMath::Clamp((Z - Low) / Range * 255.0, 0.0, 255.0));
					uint8* Pixel = &Rgba[(Y * Size + X) * 4];
					Pixel[0] = Pixel[1] = Pixel[2] = Grey;
				}
			}
		}
		// Drawn after the triangles so that the grey does not cover it. At a span of 21000 a pixel
		// is about 82 units wide, so steps of 50 leave no gaps.
		for (float D = 0.0f; D <= Manager->TotalSplineLength; D += 50.0f)
		{
			const FVector2D P = ToPixel(Manager->GetLocationAtDistance(D));
			const int32 X = static_cast<int32>(P.X), Y = static_cast<int32>(P.Y);
			if (X >= 0 && Y >= 0 && X < Size && Y < Size)
			{
				uint8* Pixel = &Rgba[(Y * Size + X) * 4];
				Pixel[0] = 255;
				Pixel[1] = Pixel[2] = 0;
			}
		}
		return Rgba;
	}

	uint32 BigEndian(const std::string& Bytes, size_t At)
	{
		uint32 Value = 0;
		for (size_t K = 0; K < 4; ++K)
		{
			// The cast comes first because char may be signed, and a byte of 0x80 or more would
			// then set the upper bits too. Bytes 0, 0, 1, 0 give 256.
			Value = (Value << 8) | static_cast<uint8>(Bytes[At + K]);
		}
		return Value;
	}
}

// Where outer columns of consecutive rows would cross on the inside of the bend,
// the fixed vertices lie on the line from the row's track edge to the previous
// row's outermost vertex; without a distribution curve nothing is moved.
TEST_F(FBendFloorTest, TheOverlapFixPullsCrossingVerticesOntoTheLineToThePreviousRow)
{
	BuildBend();
	Floor->FixOverlappingAreas = false;
	Rebuild();
	const TArray<FVector> Unfixed = Floor->Vertices;
	Floor->FixOverlappingAreas = true;
	Rebuild();
	EXPECT_EQ(Floor->Vertices, Unfixed);

	// The curve maps -1 to -1 and 1 to 1. It has to leave the layout as it was, because the loop
	// below counts every difference from Unfixed as the fix's work.
	Floor->YDistributionCurve = MakeCurve({{-1.0f, -1.0f}, {1.0f, 1.0f}});
	Rebuild();
	ASSERT_EQ(Floor->Vertices.Num(), Unfixed.Num());
	const int32 N = 6;
	int32 Fixed = 0;
	// Starts at the second row, since the first has no previous row to be pulled towards. Columns
	// 0 and 1 are left of the track, 2 and 3 are its edges, 4 and 5 are right of it.
	for (int32 J = N; J < Unfixed.Num(); ++J)
	{
		if (Floor->Vertices[J].Equals(Unfixed[J], 1e-6))
		{
			continue;
		}
		++Fixed;
		// Index 13 is row 2, column 1: its line runs from vertex 14 to vertex 6.
		const int32 Row = J / N;
		const int32 Column = J % N;
		ASSERT_NE(Column, 2);
		ASSERT_NE(Column, 3);
		const bool Left = Column < 2;
		// The line: this row's proximal vertex and the previous row's outermost one.
		const FVector From = Floor->Vertices[Row * N + (Left ? 2 : 3)];
		const FVector To = Floor->Vertices[(Row - 1) * N + (Left ? 0 : N - 1)];
		const FVector2D Along(To.X - From.X, To.Y - From.Y);
		const FVector2D Offset(Floor->Vertices[J].X - From.X, Floor->Vertices[J].Y - From.Y);
		// The cross product divided by the line's length is the distance from the line in plan, so
		// a vertex may be half a unit off. Height plays no part.
		EXPECT_NEAR((Along ^ Offset) / Along.Size(), 0.0, 0.5) << J;
	}
	// Without this the test would also pass if the fix moved nothing.
	EXPECT_GT(Fixed, 0);
}

TEST_F(FBendFloorTest, EachStageIsWrittenAsObjAndHeightMap)
{
	BuildBend();
	Floor->YDistributionCurve = MakeCurve({{-1.0f, -1.0f}, {1.0f, 1.0f}});
	Floor->HeightProfiles = {MakeCurve({{-1.0f, 0.3f}, {1.0f, -0.2f}}), MakeCurve({{-1.0f, -0.4f}, {0.0f, 0.2f}, {1.0f, 0.4f}})};
	Floor->HeightProfileCurveOrderType = FloorHeightProfileSectionOrder::Cycle;
	Floor->HeightProfileSectionLengthType = FloorHeightProfileSectionLength::Equal;
	Floor->HeightProfileSectionLerpDistance = 8000.0f;
	Floor->EnableSecondNoise = true;
	Floor->SetRandomStream(18);
	Rebuild();
	const int32 N = Floor->VerticesPerRow;
	// Two triangles for each cell between neighbouring rows; with six columns the first cell gives
	// 0, 6, 1 and 1, 6, 7.
	for (int32 R = 0; R + 1 < Floor->Vertices.Num() / N; ++R)
	{
		for (int32 K = 0; K + 1 < N; ++K)
		{
			const int32 A = R * N + K;
			Floor->Triangles.Append({A, A + N, A + 1, A + 1, A + N, A + N + 1});
		}
	}

	const char* Kept = std::getenv("KESTO_FLOOR_EXPORT");
	// The process id in the name keeps test runs at the same time out of each other's files.
	const std::filesystem::path Folder = Kept != nullptr ? std::filesystem::path(Kept) : std::filesystem::temp_directory_path() / ("floor-export-" + std::to_string(::getpid()));
	std::filesystem::create_directories(Folder);
	std::set<std::string> Pictures;
	const char* Stages[] = {"Base", "Profile", "Noise"};
	// The stages build on each other: the profile is applied to the base vertices and the noise to
	// the result, so their order matters.
	for (int32 Stage = 0; Stage < 3; ++Stage)
	{
		if (Stage == 1)
		{
			Floor->ApplyHeightProfile();
		}
		if (Stage == 2)
		{
			Floor->ApplyNoise();
		}
		Floor->ProceduralMesh->CreateMeshSection(0, Floor->Vertices, Floor->Triangles, {}, Floor->UVs, {}, {}, false);
		const std::string Stem = (Folder / (std::string("Floor") + Stages[Stage])).string();
		FString Error;
		const FWorldExport Export(World);
		ASSERT_TRUE(Export.WriteObj(FString(UTF8_TO_TCHAR((Stem + ".obj").c_str())), Error));
		const int32 Size = 256;
		const TArray<uint8> Png = FWorldExport::EncodePng(HeightMap(Floor, Manager, Size), Size, Size);
		ASSERT_GT(Png.Num(), 0);
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Png, UTF8_TO_TCHAR((Stem + ".png").c_str())));

		std::ifstream Obj(Stem + ".obj");
		int32 VertexLines = 0;
		for (std::string Line; std::getline(Obj, Line);)
		{
			// The space after the v keeps out the vt and vn lines.
			VertexLines += Line.rfind("v ", 0) == 0 ? 1 : 0;
		}
		EXPECT_GE(VertexLines, Floor->Vertices.Num()) << Stages[Stage];
		std::ifstream Picture(Stem + ".png", std::ios::binary);
		const std::string Bytes((std::istreambuf_iterator<char>(Picture)), std::istreambuf_iterator<char>());
		// A PNG has its signature in bytes 0 to 7, with the letters at 1 to 3, and the width and
		// height at 16 and 20, so 24 bytes are read.
		ASSERT_GT(Bytes.size(), 24u);
		EXPECT_EQ(Bytes.substr(1, 3), "PNG");
		EXPECT_EQ(BigEndian(Bytes, 16), static_cast<uint32>(Size));
		EXPECT_EQ(BigEndian(Bytes, 20), static_cast<uint32>(Size));
		Pictures.insert(Bytes);
	}
	// Each stage changes the ground.
	EXPECT_EQ(Pictures.size(), 3u);
	// A folder the user named is left in place with its files.
	if (Kept == nullptr)
	{
		std::filesystem::remove_all(Folder);
	}
}
