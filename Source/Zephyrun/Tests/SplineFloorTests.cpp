// The floor grid on closed-form straight tracks.
#include "SplineFloorTestWorld.h"

#include "ProceduralMeshComponent.h"
#include "UObject/Reflection.h"

namespace
{
	// In radians. At offset 500 this bank moves a vertex about 99 units in height and 10 sideways,
	// far above the tolerance used below.
	constexpr float Roll = 0.2f;
}

TEST_F(FSplineFloorTest, RowsIncludeTheTrackEndAndCarryRecordsAndTextureCoordinates)
{
	BuildTrack(3, 1000.0);
	Floor->UV_Scale = FVector2D(2.0, 0.5);
	EXPECT_EQ(Floor->GetRootComponent(), Floor->ProceduralMesh);
	EXPECT_EQ(Floor->ProceduralMesh->GetFName(), FName(TEXT("Procedural Mesh")));
	EXPECT_EQ(Floor->CustomTags, (TArray<FName>{FName(TEXT("floor"))}));

	Floor->CalcBasicFloorMeshVertexLocations();
	// Rows lie at 0, 1500 and 3000. The last falls exactly on the track's end and still counts, so
	// 3 rows of 6 columns give 18.
	ASSERT_EQ(Floor->Vertices.Num(), 18);
	ASSERT_EQ(Floor->FloorVertices.Num(), 18);
	ASSERT_EQ(Floor->UVs.Num(), 18);
	for (int32 J = 0; J < 18; ++J)
	{
		const FFloorVertexData& Record = Floor->FloorVertices[J];
		// Vertices are stored row after row, so J = row * 6 + column: J = 8 is row 1, column 2.
		EXPECT_EQ(Record.CurrentXIndex, J / 6);
		EXPECT_EQ(Record.CurrentYIndex, J % 6);
		EXPECT_EQ(Record.Type, (J % 6 == 2 || J % 6 == 3) ? FloorVertexType::Proximal : FloorVertexType::Distal);
		EXPECT_EQ(Record.Location, Floor->Vertices[J]);
		EXPECT_NEAR(Record.Location.X, 1500.0 * (J / 6), 1e-3);
		// Texture coordinates scale the row and column numbers, not distances. J = 8 gives (2.0 *
		// 1, 0.5 * 2) = (2, 1).
		EXPECT_EQ(Floor->UVs[J], FVector2D(2.0 * (J / 6), 0.5 * (J % 6)));
	}
	// The arrays are appended to: content empties them before a rebuild.
	Floor->CalcBasicFloorMeshVertexLocations();
	EXPECT_EQ(Floor->Vertices.Num(), 36);
}

// Every rule and falloff on a banked straight track: S = (d, 0, 0), the rolled
// right vector (0, cos r, -sin r), the flat one (0, 1, 0).
TEST_F(FSplineFloorTest, VertexPositionsFollowEachRuleOnABankedTrack)
{
	BuildTrack(3, 1000.0, Roll);
	const double C = std::cos(Roll);
	const double S = std::sin(Roll);
	// A single key holds its value for every input, so this curve gives weight 0 everywhere, while
	// Linear returns its input between 0 and 1.
	UCurveFloat* Zero = MakeCurve({{0.0f, 0.0f}});
	UCurveFloat* Linear = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}});
	struct FCase
	{
		DistalVertexRule Rule;
		UCurveFloat* Falloff;
		int32 Column;
	};
	// Columns 2 and 3 are the track's edges and must come out the same under either rule and any
	// falloff. The other columns are distal, where both settings matter.
	const FCase Cases[] = {
		{DistalVertexRule::FixedAxis, nullptr, 2}, {DistalVertexRule::FixedAxis, Zero, 3}, {DistalVertexRule::Follow, Linear, 2},
		{DistalVertexRule::FixedAxis, nullptr, 0}, {DistalVertexRule::FixedAxis, Zero, 1}, {DistalVertexRule::FixedAxis, Linear, 5},
		{DistalVertexRule::Follow, nullptr, 0}, {DistalVertexRule::Follow, Zero, 4}, {DistalVertexRule::Follow, Linear, 1},
		{DistalVertexRule::Follow, Linear, 5},
	};
	const float D = 1500.0f;
	for (const FCase& Case : Cases)
	{
		Floor->DistalVertexRule = Case.Rule;
		Floor->RollFalloff = Case.Falloff;
		const double O = Floor->VertexDistancesFromSpline[Case.Column];
		const bool Proximal = Case.Column == 2 || Case.Column == 3;
		// The edge on the column's own side of the track: -500 for columns 0 to 2, 500 for columns
		// 3 to 5.
		const double Op = Floor->VertexDistancesFromSpline[Case.Column > 2 ? 3 : 2];
		// No curve means full weight. Otherwise the curve is read at the offset as a share of the
		// outermost one, so Linear gives 5000 / 30000 = 1/6 in column 1.
		const double W = Case.Falloff == nullptr ? 1.0 : Case.Falloff == Zero ? 0.0 : std::abs(O / 30000.0);
		FVector Expected;
		if (Proximal)
		{
			Expected = FVector(D, O * C, -O * S);
		}
		else if (Case.Rule == DistalVertexRule::FixedAxis)
		{
			// Y keeps the plain offset. Only the height blends, from the track edge's height at
			// weight 0 to the banked plane's height at weight 1.
			Expected = FVector(D, O, static_cast<float>(-Op * S + (-O * S + Op * S) * W));
		}
		else
		{
			// Here Y blends as well, from the flat offset to the banked one. Column 1 with Linear
			// gets Y = -5000 + 99.7 / 6 = -4983.4 and, before the drop, Z = 1250 * sin r = 248.3.
			Expected = FVector(D, O + (O * C - O) * W, -Op * S + (-O * S + Op * S) * W);
		}
		// The floor lies 50 below the track, and the drop is along world Z, not along the banked
		// up axis.
		Expected.Z -= 50.0;
		const FVector Got = Floor->CalcBaseVertexLocation(D, Case.Column);
		EXPECT_TRUE(Got.Equals(Expected, 2e-3)) << "column " << Case.Column << " rule " << static_cast<int>(Case.Rule) << ": "
												 << Got.X << " " << Got.Y << " " << Got.Z;
	}
}

// Kept as content has it: distal vertices go along world +Y whatever the heading,
// so on a track heading -X the left columns land on the right of the track.
TEST_F(FSplineFloorTest, TheFixedAxisRuleOffsetsAlongWorldYWhateverTheHeading)
{
	BuildTrack(2, 1000.0, 0.0f, -1.0);
	const FVector ProximalLeft = Floor->CalcBaseVertexLocation(500.0f, 2);
	const FVector DistalLeft = Floor->CalcBaseVertexLocation(500.0f, 1);
	// Heading -X, the track's right is world -Y, so the edge offset of -500 lands at Y = +500.
	EXPECT_TRUE(ProximalLeft.Equals(FVector(-500.0, 500.0, -50.0), 1e-3)) << ProximalLeft.Y;
	EXPECT_TRUE(DistalLeft.Equals(FVector(-500.0, -5000.0, -50.0), 1e-3)) << DistalLeft.Y;
	// Follow takes the track's own right vector for distal columns too, which puts column 1 back
	// on the same side as column 2.
	Floor->DistalVertexRule = DistalVertexRule::Follow;
	EXPECT_TRUE(Floor->CalcBaseVertexLocation(500.0f, 1).Equals(FVector(-500.0, 5000.0, -50.0), 1e-3));
}

TEST_F(FSplineFloorTest, SettingsThatCannotMakeAGridBuildNothing)
{
	BuildTrack(3, 1000.0);
	const ACPP_BaseSplineFloor* Defaults = GetDefault<ACPP_BaseSplineFloor>();
	struct FCase
	{
		const char* What;
		// A plain function pointer, so the lambdas cannot capture the fixture. The endless track
		// case therefore reaches the manager through the floor.
		void (*Spoil)(ACPP_BaseSplineFloor*);
	};
	// With a spacing of 1e-4 a float sum stalls at 2048: neighbouring floats there are about
	// 2.4e-4 apart, so each addition rounds back to the same value.
	const FCase Cases[] = {
		{"no manager", [](ACPP_BaseSplineFloor* F) { F->SplineManager = nullptr; }},
		{"spacing 0", [](ACPP_BaseSplineFloor* F) { F->XSectionSize = 0.0f; }},
		{"negative spacing", [](ACPP_BaseSplineFloor* F) { F->XSectionSize = -1500.0f; }},
		{"spacing NaN", [](ACPP_BaseSplineFloor* F) { F->XSectionSize = NAN; }},
		{"spacing that stops advancing", [](ACPP_BaseSplineFloor* F) { F->XSectionSize = 1e-4f; }},
		{"no columns", [](ACPP_BaseSplineFloor* F) { F->VerticesPerRow = 0; }},
		{"fewer offsets than columns", [](ACPP_BaseSplineFloor* F) { F->VertexDistancesFromSpline.Pop(); }},
		{"left edge outside", [](ACPP_BaseSplineFloor* F) { F->ProximalLeftVertexRowIndex = -1; }},
		{"right edge outside", [](ACPP_BaseSplineFloor* F) { F->ProximalRightVertexRowIndex = 6; }},
		{"endless track", [](ACPP_BaseSplineFloor* F) { F->SplineManager->TotalSplineLength = INFINITY; }},
	};
	for (const FCase& Case : Cases)
	{
		// Every setting that a case spoils is restored first, so each case fails for its own
		// reason. The manager must be back before the last case writes through it.
		Floor->SplineManager = Manager;
		Floor->XSectionSize = Defaults->XSectionSize;
		Floor->VerticesPerRow = Defaults->VerticesPerRow;
		Floor->VertexDistancesFromSpline = {-30000.0f, -5000.0f, -500.0f, 500.0f, 5000.0f, 30000.0f};
		Floor->ProximalLeftVertexRowIndex = 2;
		Floor->ProximalRightVertexRowIndex = 3;
		Manager->TotalSplineLength = 3000.0f;
		Case.Spoil(Floor);
		Floor->CalcBasicFloorMeshVertexLocations();
		// The arrays are not emptied between cases, so a case that appended anything would make
		// the later ones fail as well.
		EXPECT_EQ(Floor->Vertices.Num(), 0) << Case.What;
		EXPECT_EQ(Floor->FloorVertices.Num(), 0) << Case.What;
		EXPECT_EQ(Floor->UVs.Num(), 0) << Case.What;
	}
	// Content may ask for a single vertex with any column or distance.
	Floor->VertexDistancesFromSpline.Empty();
	// Column 9 has no offset and counts as offset 0, directly under the track. The track length is
	// still infinite from the last case, which a single lookup tolerates.
	EXPECT_TRUE(Floor->CalcBaseVertexLocation(1500.0f, 9).Equals(FVector(1500.0, 0.0, -50.0), 1e-3));
	Floor->DistalVertexRule = DistalVertexRule::Follow;
	Floor->VertexDistancesFromSpline = {-30000.0f, -5000.0f, -500.0f, 500.0f, 5000.0f, 30000.0f};
	EXPECT_TRUE(Floor->CalcBaseVertexLocation(1500.0f, 0).Equals(FVector(1500.0, -30000.0, -50.0), 1e-3));
	Floor->SplineManager = nullptr;
	// Without a track there is nothing to offset from, so the result is the plain zero vector,
	// without the drop of 50.
	EXPECT_EQ(Floor->CalcBaseVertexLocation(1500.0f, 0), FVector::ZeroVector);
}

TEST_F(FSplineFloorTest, TriangleRowsAndDistancesFromTheTrack)
{
	BuildTrack(3, 1000.0);
	Floor->CalcBasicFloorMeshVertexLocations();
	AddTriangles();
	// Three rows make 2 strips of 5 cells, with 2 triangles per cell: 20 triangles, 60 indices.
	ASSERT_EQ(Floor->Triangles.Num(), 60);
	// Ten triangles share a row, so index / 10 is the row. Index 20, one past the last triangle,
	// still answers for the end row; 21 and -1 give 0.
	const std::pair<int32, float> Rows[] = {{0, 0.0f}, {9, 0.0f}, {10, 1500.0f}, {19, 1500.0f}, {20, 3000.0f}, {21, 0.0f}, {-1, 0.0f}};
	for (const auto& [Index, Distance] : Rows)
	{
		EXPECT_EQ(Floor->GetDistByTriangleIndex(Index), Distance) << Index;
	}

	// Each triangle is measured against the tile at its row's distance (a straight
	// segment along X): the corners beyond the tile's end measure to that end.
	Floor->CreateTriDistBuffer();
	ASSERT_EQ(Floor->TriDistBuffer.Num(), 20);
	for (int32 T = 0; T < 20; ++T)
	{
		const ACPP_BaseSplineTile* Tile = Manager->GetBaseSplineTileAtDistance(Floor->GetDistByTriangleIndex(T));
		const double Start = Tile->StartDistance;
		double Nearest = INFINITY;
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			const FVector& V = Floor->Vertices[Floor->Triangles[T * 3 + Corner]];
			// Zero beside the tile, otherwise the overshoot past its end. Row 0 belongs to the
			// tile on [0, 1000], so its corners at X = 1500 overshoot by 500.
			const double Along = V.X - FMath::Clamp(V.X, Start, Start + 1000.0);
			Nearest = FMath::Min(Nearest, std::sqrt(Along * Along + V.Y * V.Y + V.Z * V.Z));
		}
		EXPECT_NEAR(Floor->TriDistBuffer[T], Nearest, 0.05) << T;
	}
	// A triangle naming a vertex that is not there still gets its entry.
	Floor->TriDistBuffer.Empty();
	Floor->Triangles = {0, 1, 500, 900, 901, 902};
	Floor->CreateTriDistBuffer();
	ASSERT_EQ(Floor->TriDistBuffer.Num(), 2);
	// Only vertices 0 and 1 exist among the three corners. The nearer one, at Y = -5000 and Z =
	// -50, decides the distance.
	EXPECT_NEAR(Floor->TriDistBuffer[0], std::hypot(5000.0, 50.0), 0.05);
	// With no valid corner at all the entry is 0, which keeps the buffer at one entry per
	// triangle.
	EXPECT_EQ(Floor->TriDistBuffer[1], 0.0f);
}

TEST_F(FSplineFloorTest, ASingleColumnIsAFloorWithoutTriangles)
{
	BuildTrack(3, 1000.0);
	Floor->VerticesPerRow = 1;
	Floor->VertexDistancesFromSpline = {700.0f};
	Floor->ProximalLeftVertexRowIndex = 0;
	Floor->ProximalRightVertexRowIndex = 0;
	Floor->CalcBasicFloorMeshVertexLocations();
	ASSERT_EQ(Floor->Vertices.Num(), 3);
	EXPECT_TRUE(Floor->Vertices[2].Equals(FVector(3000.0, 700.0, -50.0), 1e-3));
	Floor->Triangles = {0, 1, 2};
	// One column gives 2 * 1 - 2 = 0 triangles per row, so an index cannot be turned into a row,
	// even for a triangle that is listed.
	EXPECT_EQ(Floor->GetDistByTriangleIndex(0), 0.0f);
	EXPECT_EQ(Floor->GetDistByTriangleIndex(1), 0.0f);
}

// Kept as content has it: the last column's tile is looked up (N - 1) / N of a
// row further on, and the lists hold the heights before profile and noise.
TEST_F(FSplineFloorTest, OuterVerticesGoToTheTileFurtherAlongAndKeepTheBaseHeights)
{
	BuildTrack(3, 1000.0);
	Floor->CalcBasicFloorMeshVertexLocations();
	for (FVector& V : Floor->Vertices)
	{
		// Only Vertices is raised. FloorVertices keeps the base heights, so the comparisons below
		// tell which array was copied.
		V.Z += 777.0;
	}
	// A leftover entry that has to be gone afterwards: the call replaces the lists instead of
	// adding to them.
	Manager->SplineTiles[0]->LeftMostFloorMeshVertices.Add(FVector(1.0));
	Floor->AddOuterFloorVerticesToSplineTiles();
	const TArray<ACPP_BaseSplineTile*>& T = Manager->SplineTiles;
	const auto Loc = [&](int32 J) { return Floor->FloorVertices[J].Location; };
	EXPECT_EQ(T[0]->LeftMostFloorMeshVertices, (TArray<FVector>{Loc(0)}));
	EXPECT_EQ(T[0]->RightMostFloorMeshVertices, (TArray<FVector>{}));
	EXPECT_EQ(T[1]->LeftMostFloorMeshVertices, (TArray<FVector>{Loc(6)}));
	// Vertex J is looked up at J / 6 * 1500. Vertex 5 gives 1250, already on tile 1, which leaves
	// tile 0 without a right vertex; 11 gives 2750 and 17 gives 4250, past the end, so both go to
	// the last tile.
	EXPECT_EQ(T[1]->RightMostFloorMeshVertices, (TArray<FVector>{Loc(5)}));
	EXPECT_EQ(T[2]->LeftMostFloorMeshVertices, (TArray<FVector>{Loc(12)}));
	EXPECT_EQ(T[2]->RightMostFloorMeshVertices, (TArray<FVector>{Loc(11), Loc(17)}));
	for (const ACPP_BaseSplineTile* Tile : T)
	{
		EXPECT_EQ(Tile->FloorWidth, 60000.0f);
	}
}

TEST_F(FSplineFloorTest, VertexMarkersCarryTheirRecordOrStayEmptyWithoutAClass)
{
	BuildTrack(1, 1500.0);
	Floor->SpawnVertexDummies = true;
	Floor->VertexDummy = ACPP_BaseSplineFloorVertexDummy::StaticClass();
	Floor->CalcBasicFloorMeshVertexLocations();
	ASSERT_EQ(Floor->VertexDummies.Num(), 12);
	// Markers share the vertices' order, so entry 7 is row 1, column 1.
	const auto* Marker = Cast<ACPP_BaseSplineFloorVertexDummy>(Floor->VertexDummies[7]);
	ASSERT_NE(Marker, nullptr);
	EXPECT_EQ(Marker->vertexData.CurrentXIndex, 1);
	EXPECT_EQ(Marker->vertexData.CurrentYIndex, 1);
	EXPECT_TRUE(Marker->GetActorLocation().Equals(Floor->Vertices[7], 1e-6));

	Floor->VertexDummy = AActor::StaticClass();
	Floor->CalcBasicFloorMeshVertexLocations();
	ASSERT_EQ(Floor->VertexDummies.Num(), 24);
	// A plain actor class is not a marker class, yet each vertex still adds a null entry, so
	// marker and vertex indices stay aligned across both builds.
	EXPECT_EQ(Floor->VertexDummies[12], nullptr);
}
