// The floor filler: what each candidate draws from the stream, where instances
// land, zones, content's veto, the pool and the guarded reads.
#include "StaticFloorFillerTestWorld.h"

#include "CPP_BaseZone.h"
#include "UObject/UObjectIterator.h"

#include <cmath>
#include <numbers>
#include <set>

namespace
{
	// |p2 - p1| * |p3 - p1| * 5e-11 in double: the weight as the formula states it.
	double Weight(const FVector& P1, const FVector& P2, const FVector& P3)
	{
		return (P2 - P1).Size() * (P3 - P1).Size() * 5e-11;
	}

	// Inside the triangle seen from above, and on its plane.
	bool OnTriangle(const FVector& P, const FVector& A, const FVector& B, const FVector& C, double Tolerance)
	{
		const double Area = (B.X - A.X) * (C.Y - A.Y) - (C.X - A.X) * (B.Y - A.Y);
		if (std::abs(Area) < 1e-9)
		{
			return false;
		}
		const double Wa = ((B.X - P.X) * (C.Y - P.Y) - (C.X - P.X) * (B.Y - P.Y)) / Area;
		const double Wb = ((C.X - P.X) * (A.Y - P.Y) - (A.X - P.X) * (C.Y - P.Y)) / Area;
		const double Wc = 1.0 - Wa - Wb;
		const double Slack = 1e-9;
		if (Wa < -Slack || Wb < -Slack || Wc < -Slack)
		{
			return false;
		}
		return std::abs(Wa * A.Z + Wb * B.Z + Wc * C.Z - P.Z) <= Tolerance;
	}

	const FVector P1(1000.0, 2000.0, 0.0);
	const FVector P2(3000.0, 2000.0, 0.0);
	const FVector P3(1000.0, 5000.0, 0.0);
}

// Each candidate takes the draws of its path: the point (2), the noise's keep
// draw when the noise is above 0, the scale (Random only), height and yaw (2)
// once in the band, the tilt (2) with a cone; one more per triangle for the count.
TEST_F(FStaticFloorFillerTest, EachPathTakesItsDrawsFromTheStream)
{
	struct FCase
	{
		const char* Name;
		std::function<void(FStaticFloorFillerAsset&)> Setup;
		int32 DrawsPerCandidate;
		bool bPlaced;
	};
	const FCase Cases[] = {
		{"accepted", [](FStaticFloorFillerAsset&) {}, 5, true},
		{"accepted with a tilt cone", [](FStaticFloorFillerAsset& A) { A.RandomizeUpVector = 10.0f; }, 7, true},
		{"accepted, scale from the distance", [](FStaticFloorFillerAsset& A) { A.ScaleMode = EScaleMode::DistanceToTrack; }, 4, true},
		{"noise value 0", [](FStaticFloorFillerAsset& A) { A.UseNoise = true; A.NoiseAdd = -1.0f; }, 2, false},
		{"noise keeps", [](FStaticFloorFillerAsset& A) { A.UseNoise = true; A.NoiseAdd = 1.0f; }, 6, true},
		{"outside the band", [](FStaticFloorFillerAsset& A) { A.DistanceToTrack = FVector2D(10000.0, 20000.0); }, 3, false},
		{"outside the band, scale from the distance", [](FStaticFloorFillerAsset& A) {
			 A.DistanceToTrack = FVector2D(10000.0, 20000.0);
			 A.ScaleMode = EScaleMode::DistanceToTrack;
		 }, 2, false},
	};
	BuildOneTriangle(P1, P2, P3);
	// F = 4.5: four candidates, five when the count draw is at most 0.5.
	const float Density = static_cast<float>(4.5 / Weight(P1, P2, P3));
	std::set<int32> Counts;
	for (const FCase& Case : Cases)
	{
		// Seeds whose count draw falls below and above 0.5.
		for (const int32 Seed : {1, 7, 12})
		{
			ACPP_BaseStaticFloorFiller* Each = SpawnFiller(ACPP_BaseStaticFloorFiller::StaticClass(), Seed);
			FStaticFloorFillerAsset Asset;
			Asset.Density = Density;
			Case.Setup(Asset);
			Each->FloorAssets = {Asset};
			Each->CreatePool();
			Each->FillFloor();

			FRandomStream Copy(Seed);
			const int32 Expected = 4 + (Copy.GetFraction() <= 0.5f ? 1 : 0);
			Counts.insert(Expected);
			EXPECT_EQ(DrawsMade(Each), 1 + Expected * Case.DrawsPerCandidate) << Case.Name << " seed " << Seed;
			EXPECT_EQ(Instances(Each, 0).Num(), Case.bPlaced ? Expected : 0) << Case.Name << " seed " << Seed;
			Each->Destroy();
		}
	}
	EXPECT_EQ(Counts, (std::set<int32>{4, 5}));
}

// The first accepted candidate rebuilt from the stream by hand: the point, the
// scale, and a yaw that carries the -90 degrees of the rotation built from +Z.
TEST_F(FStaticFloorFillerTest, AnInstanceIsItsDrawsPutTogether)
{
	BuildOneTriangle(P1, P2, P3);
	FStaticFloorFillerAsset& Asset = AddAsset(static_cast<float>(1.2 / Weight(P1, P2, P3)));
	Asset.ScaleModification = FVector(1.0, 2.0, 3.0);
	Asset.ScaledZDisplace = FVector2D(10.0, 20.0);
	Filler->CreatePool();
	Filler->FillFloor();
	const TArray<FTransform> Placed = Instances(Filler, 0);
	ASSERT_GE(Placed.Num(), 1);

	FRandomStream Copy(7);
	Copy.GetFraction();
	float F1 = Copy.GetFraction();
	float F2 = Copy.GetFraction();
	if (F1 + F2 > 1.0f)
	{
		F1 = 1.0f - F1;
		F2 = 1.0f - F2;
	}
	const double S = Copy.GetFraction() * 0.2 + 0.9;
	const double Z = (10.0 * Copy.GetFraction() + 10.0) * 3.0 * S;
	const double Yaw = Copy.GetFraction() * 360.0 - 90.0;
	const FVector Point = P1 + (P2 - P1) * F1 + (P3 - P1) * F2 + FVector(0.0, 0.0, Z);

	const FTransform& First = Placed[0];
	EXPECT_TRUE(First.GetTranslation().Equals(Point, 1e-3)) << First.GetTranslation().ToString().ToUTF8();
	EXPECT_TRUE(First.GetScale3D().Equals(FVector(S, 2.0 * S, 3.0 * S), 1e-5));
	const double Radians = Yaw * std::numbers::pi / 180.0;
	const FVector Forward = First.GetRotation().RotateVector(FVector(1.0, 0.0, 0.0));
	EXPECT_TRUE(Forward.Equals(FVector(std::cos(Radians), std::sin(Radians), 0.0), 1e-5)) << Forward.ToString().ToUTF8();
	EXPECT_TRUE(First.GetRotation().RotateVector(FVector(0.0, 0.0, 1.0)).Equals(FVector(0.0, 0.0, 1.0), 1e-6));
}

// On a real floor every instance stands on a triangle of the floor and inside its
// band: half the track plus the band's ends, narrowed by the scaled radius.
TEST_F(FStaticFloorFillerTest, InstancesStandOnTheFloorInsideTheirBand)
{
	BuildFloor(3, 3000.0);
	FStaticFloorFillerAsset& Asset = AddAsset(100000.0f);
	Asset.DistanceMode = EDistanceMode::RadiusScaled;
	Asset.AssetRadius = 100.0f;
	Asset.DistanceToTrack = FVector2D(1000.0, 12000.0);
	Filler->CreatePool();
	Filler->FillFloor();
	const TArray<FTransform> Placed = Instances(Filler, 0);
	ASSERT_GT(Placed.Num(), 500);

	int32 Left = 0;
	int32 Right = 0;
	for (const FTransform& Instance : Placed)
	{
		const FVector P = Instance.GetTranslation();
		bool bOnFloor = false;
		for (int32 T = 0; T + 2 < Floor->Triangles.Num() && !bOnFloor; T += 3)
		{
			bOnFloor = OnTriangle(P, Floor->Vertices[Floor->Triangles[T]], Floor->Vertices[Floor->Triangles[T + 1]],
				Floor->Vertices[Floor->Triangles[T + 2]], 1e-3);
		}
		EXPECT_TRUE(bOnFloor) << P.ToString().ToUTF8();
		// The track runs along the X axis at height 0.
		const double W = std::sqrt(P.Y * P.Y + P.Z * P.Z);
		const double Reach = 100.0 * Instance.GetScale3D().X;
		EXPECT_GE(W, 500.0 + 1000.0 + Reach - 0.01) << P.ToString().ToUTF8();
		EXPECT_LE(W, 500.0 + 12000.0 - Reach + 0.01) << P.ToString().ToUTF8();
		(P.Y < 0.0 ? Left : Right) += 1;
	}
	EXPECT_GT(Left, Placed.Num() / 4);
	EXPECT_GT(Right, Placed.Num() / 4);
}

// Laid on the triangle, the up axis is the triangle's normal as its corners wind;
// with a cone it stays within the cone's half-angle of +Z.
TEST_F(FStaticFloorFillerTest, SurfaceAlignmentAndTiltTurnTheUpAxis)
{
	const FVector A(1000.0, 2000.0, 0.0), B(3000.0, 2000.0, 500.0), C(1000.0, 5000.0, 300.0);
	BuildOneTriangle(A, B, C);
	const FVector Normal = ((A - B) ^ (C - B)).GetSafeNormal();
	FStaticFloorFillerAsset& Aligned = AddAsset(static_cast<float>(40.0 / Weight(A, B, C)));
	Aligned.AlignToSurface = true;
	FStaticFloorFillerAsset& Tilted = AddAsset(static_cast<float>(40.0 / Weight(A, B, C)));
	Tilted.RandomizeUpVector = 15.0f;
	Filler->CreatePool();
	Filler->FillFloor();

	const TArray<FTransform> OnSurface = Instances(Filler, 0);
	ASSERT_GT(OnSurface.Num(), 20);
	for (const FTransform& Instance : OnSurface)
	{
		EXPECT_TRUE(Instance.GetRotation().RotateVector(FVector(0.0, 0.0, 1.0)).Equals(Normal, 1e-5));
	}
	const TArray<FTransform> Tilt = Instances(Filler, 1);
	ASSERT_GT(Tilt.Num(), 20);
	double Widest = 0.0;
	for (const FTransform& Instance : Tilt)
	{
		const FVector Up = Instance.GetRotation().RotateVector(FVector(0.0, 0.0, 1.0));
		Widest = FMath::Max(Widest, std::acos(FMath::Clamp(Up.Z, -1.0, 1.0)) * 180.0 / std::numbers::pi);
	}
	EXPECT_LE(Widest, 15.0 + 1e-3);
	EXPECT_GT(Widest, 5.0);
}

// Zones decide per row: without a blend curve a row is filled when its tile has
// one of the asset's zones; with one the density follows the curve at minus a
// hundredth of the signed distance to the zones (the depth inside them).
TEST_F(FStaticFloorFillerTest, ZonesChooseAndWeightTheRows)
{
	UClass* Forest = UClass::CreateRuntimeClass(TEXT("FillerForestZone"), UCPP_BaseZone::StaticClass());
	UClass* Desert = UClass::CreateRuntimeClass(TEXT("FillerDesertZone"), UCPP_BaseZone::StaticClass());
	// Rows every 1400 (none on a tile's end), the forest on [3000, 9000].
	BuildFloor(4, 3000.0, 1400.0f);
	Manager->SplineTiles[1]->AddZone(Forest);
	Manager->SplineTiles[2]->AddZone(Forest);
	UCurveFloat* Blend = MakeCurve({{0.0f, 0.0f}, {20.0f, 1.0f}});

	struct FCase
	{
		const char* Name;
		TArray<TSubclassOf<UCPP_BaseZone>> Zones;
		UCurveFloat* ZoneBlend;
		std::map<float, double> WeightByRow;
	};
	const std::map<float, double> Everywhere = {{0.0f, 1.0}, {1400.0f, 1.0}, {2800.0f, 1.0}, {4200.0f, 1.0}, {5600.0f, 1.0}, {7000.0f, 1.0},
		{8400.0f, 1.0}, {9800.0f, 1.0}};
	const std::map<float, double> InForest = {{4200.0f, 1.0}, {5600.0f, 1.0}, {7000.0f, 1.0}, {8400.0f, 1.0}};
	const FCase Cases[] = {
		{"no zones", {}, nullptr, Everywhere},
		{"the forest", {Forest}, nullptr, InForest},
		{"desert or forest", {Desert, Forest}, nullptr, InForest},
		{"a zone nowhere", {Desert}, nullptr, {}},
		{"the forest, blended", {Forest}, Blend, {{4200.0f, 0.6}, {5600.0f, 1.0}, {7000.0f, 1.0}, {8400.0f, 0.3}}},
	};
	const float Density = 100000.0f;
	UClass* Content = RecordingFillerClass();
	for (const FCase& Case : Cases)
	{
		ACPP_BaseStaticFloorFiller* Each = SpawnFiller(Content);
		FStaticFloorFillerAsset Asset;
		Asset.Density = Density;
		Asset.DistanceToTrack = FVector2D(-1.0e9, 1.0e9);
		Asset.Zones = Case.Zones;
		Asset.ZoneBlend = Case.ZoneBlend;
		Each->FloorAssets = {Asset};
		Each->CreatePool();
		Spawns.clear();
		Each->FillFloor();

		// Everything in the band: the candidates of a row are its counts.
		const std::map<float, int32> Got = SpawnsPerRow();
		std::set<float> Filled;
		for (const auto& [Row, Count] : Got)
		{
			Filled.insert(Row);
		}
		std::set<float> Wanted;
		for (const auto& [Row, RowWeight] : Case.WeightByRow)
		{
			Wanted.insert(Row);
		}
		EXPECT_EQ(Filled, Wanted) << Case.Name;
		const int32 PerRow = 2 * Floor->VerticesPerRow - 2;
		for (const auto& [Row, RowWeight] : Case.WeightByRow)
		{
			const int32 First = static_cast<int32>(Row / 1400.0f) * PerRow;
			double Expected = 0.0;
			for (int32 K = First; K < First + PerRow; ++K)
			{
				const FVector& A = Floor->Vertices[Floor->Triangles[3 * K]];
				const FVector& B = Floor->Vertices[Floor->Triangles[3 * K + 1]];
				const FVector& C = Floor->Vertices[Floor->Triangles[3 * K + 2]];
				Expected += Weight(A, B, C) * Density * RowWeight;
			}
			const auto Found = Got.find(Row);
			const int32 Count = Found == Got.end() ? 0 : Found->second;
			// Each triangle rounds its count up or down.
			EXPECT_NEAR(Count, Expected, PerRow + 1) << Case.Name << " row " << Row;
		}
		Each->Destroy();
	}
}

// Content's veto stops an instance and nothing else: the stream advances as if it
// had stayed, and what stays is what content was shown, in order.
TEST_F(FStaticFloorFillerTest, ContentVetoesInstancesWithoutChangingTheDraws)
{
	struct FCase
	{
		const char* Name;
		std::function<bool(int32, float)> Veto;
	};
	const FCase Cases[] = {
		{"keeps all", nullptr},
		{"stops all", [](int32, float) { return true; }},
		{"stops the second asset", [](int32 Asset, float) { return Asset == 1; }},
		{"stops from 3000 on", [](int32, float Distance) { return Distance >= 3000.0f; }},
	};
	BuildFloor(3, 3000.0);
	UClass* Content = RecordingFillerClass();
	auto Prepare = [&](ACPP_BaseStaticFloorFiller* Each) {
		FStaticFloorFillerAsset Asset;
		Asset.Density = 20000.0f;
		Each->FloorAssets = {Asset, Asset};
		Each->CreatePool();
	};
	ACPP_BaseStaticFloorFiller* Plain = SpawnFiller(ACPP_BaseStaticFloorFiller::StaticClass());
	Prepare(Plain);
	Plain->FillFloor();
	for (const FCase& Case : Cases)
	{
		ACPP_BaseStaticFloorFiller* Each = SpawnFiller(Content);
		Prepare(Each);
		Veto = Case.Veto;
		Spawns.clear();
		Each->FillFloor();
		EXPECT_EQ(Each->RandomStream.GetCurrentSeed(), Plain->RandomStream.GetCurrentSeed()) << Case.Name;
		for (int32 AssetIndex = 0; AssetIndex < 2; ++AssetIndex)
		{
			TArray<FTransform> Kept;
			int32 Asked = 0;
			for (const FRaised& Spawn : Spawns)
			{
				if (Spawn.Asset == AssetIndex)
				{
					++Asked;
					if (!Case.Veto || !Case.Veto(Spawn.Asset, Spawn.Distance))
					{
						Kept.Add(Spawn.Transform);
					}
				}
			}
			EXPECT_EQ(Asked, Instances(Plain, AssetIndex).Num()) << Case.Name;
			const TArray<FTransform> Placed = Instances(Each, AssetIndex);
			ASSERT_EQ(Placed.Num(), Kept.Num()) << Case.Name << " asset " << AssetIndex;
			for (int32 I = 0; I < Placed.Num(); ++I)
			{
				EXPECT_TRUE(Placed[I].Equals(Kept[I], 0.0)) << Case.Name;
			}
		}
		Each->Destroy();
	}
	Veto = nullptr;
}

// Every asset raises OnNextAsset, a solo asset in debug mode is the only one filled,
// each row raises OnNextXSection with its distance, and the debug triangle limit
// stops the walk.
TEST_F(FStaticFloorFillerTest, EventsFollowAssetsAndRowsAndDebugModeLimitsTheFill)
{
	BuildFloor(2, 3000.0);
	ACPP_BaseStaticFloorFiller* Each = SpawnFiller(RecordingFillerClass());
	FStaticFloorFillerAsset Asset;
	Asset.Density = 20000.0f;
	Each->FloorAssets = {Asset, Asset, Asset};
	Each->CreatePool();
	Each->FillFloor();
	EXPECT_EQ(AssetsRaised, (std::vector<int32>{0, 1, 2}));
	std::vector<float> RowsOfFirst;
	for (const FRaised& Row : Rows)
	{
		if (Row.Asset == 0)
		{
			RowsOfFirst.push_back(Row.Distance);
		}
	}
	EXPECT_EQ(RowsOfFirst, (std::vector<float>{0.0f, 1500.0f, 3000.0f, 4500.0f}));
	EXPECT_EQ(Rows.size(), 12u);

	Each->CreatePool();
	AssetsRaised.clear();
	Rows.clear();
	Each->DebugMode = true;
	Each->EditorSolo = 2;
	Each->DebugTrianglesToFill = 15;
	Each->FillFloor();
	EXPECT_EQ(AssetsRaised, (std::vector<int32>{0, 1, 2}));
	ASSERT_EQ(Rows.size(), 2u);
	EXPECT_EQ(Rows[0].Asset, 2);
	EXPECT_EQ(Rows[1].Distance, 1500.0f);
	EXPECT_EQ(Instances(Each, 0).Num(), 0);
	EXPECT_EQ(Instances(Each, 1).Num(), 0);
	EXPECT_GT(Instances(Each, 2).Num(), 0);
}

// The same seed on the same floor gives the same scatter; another seed another one.
TEST_F(FStaticFloorFillerTest, TheSameSeedGivesTheSameScatter)
{
	BuildFloor(3, 3000.0);
	auto Scatter = [&](int32 Seed) {
		ACPP_BaseStaticFloorFiller* Each = SpawnFiller(ACPP_BaseStaticFloorFiller::StaticClass(), Seed);
		FStaticFloorFillerAsset Trees;
		Trees.Density = 20000.0f;
		Trees.RandomizeUpVector = 5.0f;
		Trees.AlignToSurface = true;
		FStaticFloorFillerAsset Grass;
		Grass.Density = 50000.0f;
		Grass.UseNoise = true;
		Grass.NoiseScale = 0.2f;
		Grass.ScaledZDisplace = FVector2D(-5.0, 5.0);
		Each->FloorAssets = {Trees, Grass};
		Each->CreatePool();
		Each->FillFloor();
		TArray<FTransform> All = Instances(Each, 0);
		All.Append(Instances(Each, 1));
		return All;
	};
	const TArray<FTransform> First = Scatter(11);
	const TArray<FTransform> Again = Scatter(11);
	const TArray<FTransform> Other = Scatter(12);
	ASSERT_GT(First.Num(), 100);
	ASSERT_EQ(First.Num(), Again.Num());
	for (int32 I = 0; I < First.Num(); ++I)
	{
		ASSERT_TRUE(First[I].Equals(Again[I], 0.0)) << I;
	}
	const bool bSame = First.Num() == Other.Num() && First[0].Equals(Other[0], 1e-6);
	EXPECT_FALSE(bSame);
}

// A second pool replaces the first: the old components are destroyed with their
// instances, the new ones take the names "HISM 0", ... again.
TEST_F(FStaticFloorFillerTest, ASecondPoolReplacesTheFirst)
{
	BuildFloor(2, 3000.0);
	UStaticMesh* Rock = MakeMesh(TEXT("FillerRock"), FVector(50.0));
	FStaticFloorFillerAsset& First = AddAsset(20000.0f, Rock);
	First.CullDistance = FVector2D(40000.0, 60001.0);
	First.CastShadow = true;
	AddAsset(20000.0f, Rock).HasCollision = true;
	AddAsset(20000.0f, Rock);
	Filler->GFX_Quality = 1;
	Filler->CreatePool();
	ASSERT_EQ(Filler->HISMCs.Num(), 3);
	// (1/3) * (1 - 0.25) + 0.25 = 0.5 of the distances.
	EXPECT_EQ(Filler->HISMCs[0]->InstanceStartCullDistance, 20000);
	EXPECT_EQ(Filler->HISMCs[0]->InstanceEndCullDistance, 30000);
	EXPECT_TRUE(Filler->HISMCs[0]->CastShadow);
	EXPECT_TRUE(Filler->HISMCs[0]->ComponentTags.Contains(FName(TEXT("clear"))));
	EXPECT_EQ(Filler->HISMCs[0]->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
	EXPECT_NE(Filler->HISMCs[1]->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
	EXPECT_EQ(Filler->HISMCs[0]->GetStaticMesh(), Rock);
	EXPECT_EQ(Filler->HISMCs[0]->GetAttachParent(), nullptr);
	Filler->FillFloor();
	const TArray<UHierarchicalInstancedStaticMeshComponent*> Old = Filler->HISMCs;
	ASSERT_GT(Old[0]->GetInstanceCount(), 0);

	Filler->FloorAssets.RemoveAt(2);
	Filler->CreatePool();
	ASSERT_EQ(Filler->HISMCs.Num(), 2);
	for (int32 J = 0; J < 3; ++J)
	{
		EXPECT_TRUE(Old[J]->IsBeingDestroyed()) << J;
	}
	TArray<UHierarchicalInstancedStaticMeshComponent*> Living;
	Filler->GetComponents(Living);
	Living.RemoveAll([](const UHierarchicalInstancedStaticMeshComponent* C) { return C->IsBeingDestroyed(); });
	EXPECT_EQ(Living, Filler->HISMCs);
	for (int32 J = 0; J < 2; ++J)
	{
		ASSERT_NE(Filler->HISMCs[J], nullptr);
		EXPECT_EQ(Filler->HISMCs[J]->GetName(), FString::Printf(TEXT("HISM %i"), J));
		EXPECT_EQ(Filler->HISMCs[J]->GetInstanceCount(), 0);
	}
	Filler->SetRandomStream(7);
	Filler->FillFloor();
	EXPECT_EQ(Filler->HISMCs[0]->GetInstanceCount(), Old[0]->GetInstanceCount());

	// Content dropped the list: the pool's components still go, their names come back.
	UHierarchicalInstancedStaticMeshComponent* Dropped = Filler->HISMCs[0];
	Filler->HISMCs.Reset();
	Filler->CreatePool();
	EXPECT_TRUE(Dropped->IsBeingDestroyed());
	ASSERT_NE(Filler->HISMCs[0], nullptr);
	EXPECT_EQ(Filler->HISMCs[0]->GetName(), FString(TEXT("HISM 0")));
}

// Content may destroy the filler from any of its events: the fill ends there.
TEST_F(FStaticFloorFillerTest, AFillerDestroyedByContentStopsFilling)
{
	BuildFloor(2, 3000.0);
	for (const FName Event : {NAME_CPP_BaseStaticFloorFiller_OnNextAsset, NAME_CPP_BaseStaticFloorFiller_OnNextXSection,
			 NAME_CPP_BaseStaticFloorFiller_CustomSpawnCondition})
	{
		static int32 Made = 0;
		UClass* Class = UClass::CreateRuntimeClass(FName(*FString::Printf(TEXT("DestroyingFloorFiller%d"), Made++)),
			ACPP_BaseStaticFloorFiller::StaticClass());
		int32 Raised = 0;
		if (Event == NAME_CPP_BaseStaticFloorFiller_OnNextAsset)
		{
			ImplementEvent(Class, Event, [&Raised](UObject* Self, int32) { ++Raised; CastChecked<AActor>(Self)->Destroy(); });
		}
		else if (Event == NAME_CPP_BaseStaticFloorFiller_OnNextXSection)
		{
			ImplementEvent(Class, Event, [&Raised](UObject* Self, int32, float) { ++Raised; CastChecked<AActor>(Self)->Destroy(); });
		}
		else
		{
			ImplementEvent(Class, Event, [&Raised](UObject* Self, int32, float, FTransform) {
				++Raised;
				CastChecked<AActor>(Self)->Destroy();
				return false;
			});
		}
		ACPP_BaseStaticFloorFiller* Each = SpawnFiller(Class);
		FStaticFloorFillerAsset Asset;
		Asset.Density = 20000.0f;
		Each->FloorAssets = {Asset, Asset};
		Each->CreatePool();
		const TArray<UHierarchicalInstancedStaticMeshComponent*> Pool = Each->HISMCs;
		Each->FillFloor();
		EXPECT_EQ(Raised, 1) << Event.ToString().ToUTF8();
		EXPECT_EQ(Pool[0]->GetInstanceCount() + Pool[1]->GetInstanceCount(), 0) << Event.ToString().ToUTF8();
	}
}

// Filling piece by piece fills each row once, inside its piece; the whole floor
// in one piece is what FillFloor gives.
TEST_F(FStaticFloorFillerTest, AnAreaFillKeepsToItsRows)
{
	BuildFloor(4, 3000.0);
	UClass* Content = RecordingFillerClass();
	auto Make = [&]() {
		ACPP_BaseStaticFloorFiller* Each = SpawnFiller(Content);
		FStaticFloorFillerAsset Asset;
		Asset.Density = 20000.0f;
		Each->FloorAssets = {Asset};
		Each->CreatePool();
		return Each;
	};
	ACPP_BaseStaticFloorFiller* Pieces = Make();
	const float Cuts[] = {0.0f, 3000.0f, 4500.0f, 12000.0f};
	std::multiset<float> Seen;
	for (int32 P = 0; P + 1 < 4; ++P)
	{
		Rows.clear();
		Spawns.clear();
		Pieces->FillFloorArea(Cuts[P], Cuts[P + 1]);
		for (const FRaised& Row : Rows)
		{
			Seen.insert(Row.Distance);
			EXPECT_GE(Row.Distance, Cuts[P]);
			EXPECT_LT(Row.Distance, Cuts[P + 1]);
		}
		for (const FRaised& Spawn : Spawns)
		{
			EXPECT_GE(Spawn.Distance, Cuts[P]);
			EXPECT_LT(Spawn.Distance, Cuts[P + 1]);
		}
	}
	std::multiset<float> EveryRow;
	for (int32 R = 0; R < 8; ++R)
	{
		EveryRow.insert(1500.0f * R);
	}
	EXPECT_EQ(Seen, EveryRow);

	ACPP_BaseStaticFloorFiller* Whole = Make();
	Whole->FillFloor();
	ACPP_BaseStaticFloorFiller* Area = Make();
	Area->FillFloorArea(0.0f, Manager->TotalSplineLength);
	const TArray<FTransform> A = Instances(Whole, 0);
	const TArray<FTransform> B = Instances(Area, 0);
	ASSERT_EQ(A.Num(), B.Num());
	ASSERT_GT(A.Num(), 0);
	for (int32 I = 0; I < A.Num(); ++I)
	{
		ASSERT_TRUE(A[I].Equals(B[I], 0.0)) << I;
	}
	Rows.clear();
	Area->FillFloorArea(5000.0f, 1000.0f);
	Area->FillFloorArea(std::nanf(""), 1.0e9f);
	EXPECT_TRUE(Rows.empty());
}

// A density beyond any use is held to the bound per triangle; one that is not a
// number asks for nothing. The count draw is made either way.
TEST_F(FStaticFloorFillerTest, TheCandidatesOfATriangleAreBounded)
{
	BuildOneTriangle(P1, P2, P3);
	struct FCase
	{
		float Density;
		int64 Candidates;
	};
	const int64 Most = ACPP_BaseStaticFloorFiller::MaxCandidatesPerTriangle;
	const FCase Cases[] = {
		{1.0e30f, Most},
		{std::numeric_limits<float>::infinity(), Most},
		{std::nanf(""), 0},
		{-1.0e30f, 0},
	};
	for (const FCase& Case : Cases)
	{
		ACPP_BaseStaticFloorFiller* Each = SpawnFiller(ACPP_BaseStaticFloorFiller::StaticClass());
		FStaticFloorFillerAsset Asset;
		Asset.Density = Case.Density;
		// Every candidate stops at the noise: two draws each.
		Asset.UseNoise = true;
		Asset.NoiseAdd = -1.0f;
		Each->FloorAssets = {Asset};
		Each->CreatePool();
		Each->FillFloor();
		EXPECT_EQ(DrawsMade(Each), 1 + 2 * Case.Candidates) << Case.Density;
		Each->Destroy();
	}
}

// Reads the fill cannot make are skipped or take their neutral value.
TEST_F(FStaticFloorFillerTest, MissingPartsAreSkippedOrNeutral)
{
	struct FCase
	{
		const char* Name;
		std::function<void(ACPP_BaseStaticFloorFiller*)> Setup;
		// Instances of assets 0 and 1: none, some (-1).
		int32 First;
		int32 Second;
	};
	const FCase Cases[] = {
		{"a short distance buffer", [this](ACPP_BaseStaticFloorFiller* F) {
			 Floor->TriDistBuffer.SetNum(5);
			 for (FStaticFloorFillerAsset& A : F->FloorAssets)
			 {
				 A.DistanceDensityCurve = MakeCurve({{0.0f, 1.0f}, {50000.0f, 1.0f}});
				 A.ScaleMode = EScaleMode::DistanceToTrack;
				 A.DistanceScaleCurve = A.DistanceDensityCurve;
			 }
		 }, -1, -1},
		{"no tile at a row", [this](ACPP_BaseStaticFloorFiller*) { Manager->SplineTiles[1] = nullptr; }, -1, -1},
		{"no tiles at all", [this](ACPP_BaseStaticFloorFiller*) { Manager->SplineTiles.Reset(); }, 0, 0},
		{"a missing component", [this](ACPP_BaseStaticFloorFiller* F) { F->HISMCs.SetNum(1); }, -1, 0},
		{"a null component", [this](ACPP_BaseStaticFloorFiller* F) { F->HISMCs[0] = nullptr; }, 0, -1},
		{"a box footprint without a mesh", [](ACPP_BaseStaticFloorFiller* F) {
			 F->FloorAssets[0].DistanceMode = EDistanceMode::BoundingBox;
			 F->FloorAssets[0].Mesh = nullptr;
		 }, -1, -1},
		{"a single column", [this](ACPP_BaseStaticFloorFiller*) { Floor->VerticesPerRow = 1; }, 0, 0},
		{"no columns", [this](ACPP_BaseStaticFloorFiller*) { Floor->VerticesPerRow = 0; }, 0, 0},
		{"a triangle naming no vertex", [this](ACPP_BaseStaticFloorFiller*) { Floor->Triangles[4] = 100000; }, -1, -1},
		{"no manager", [this](ACPP_BaseStaticFloorFiller* F) { F->SplineManager = nullptr; }, 0, 0},
		{"no floor", [this](ACPP_BaseStaticFloorFiller* F) { F->SplineFloor = nullptr; }, 0, 0},
	};
	UClass* Content = RecordingFillerClass();
	for (const FCase& Case : Cases)
	{
		TearDown();
		Assets.Reset();
		SetUp();
		BuildFloor(3, 3000.0);
		ACPP_BaseStaticFloorFiller* Each = SpawnFiller(Content);
		FStaticFloorFillerAsset Asset;
		Asset.Density = 20000.0f;
		Asset.Zones = {};
		Each->FloorAssets = {Asset, Asset};
		Each->CreatePool();
		const TArray<UHierarchicalInstancedStaticMeshComponent*> Pool = Each->HISMCs;
		Case.Setup(Each);
		AssetsRaised.clear();
		Each->FillFloor();
		EXPECT_EQ(AssetsRaised, (std::vector<int32>{0, 1})) << Case.Name;
		const int32 Expected[] = {Case.First, Case.Second};
		for (int32 J = 0; J < 2; ++J)
		{
			const int32 Count = Pool[J]->GetInstanceCount();
			if (Expected[J] == 0)
			{
				EXPECT_EQ(Count, 0) << Case.Name << " asset " << J;
			}
			else
			{
				EXPECT_GT(Count, 0) << Case.Name << " asset " << J;
			}
		}
	}
}

TEST_F(FStaticFloorFillerTest, TheQualityPicksTheMultipliers)
{
	Filler->GFX_DensityMultiplier = FVector2D(0.25, 1.0);
	const std::pair<int32, double> Cases[] = {{-2, 0.25}, {0, 0.25}, {1, 0.5}, {2, 0.75}, {3, 1.0}, {9, 1.0}};
	for (const auto& [Quality, Factor] : Cases)
	{
		Filler->GFX_Quality = Quality;
		EXPECT_DOUBLE_EQ(Filler->QualityFactor(Filler->GFX_DensityMultiplier), Factor) << Quality;
	}
	EXPECT_FLOAT_EQ(Filler->CalculateTriangleArea(P1, P2, P3), static_cast<float>(Weight(P1, P2, P3)));
	// Skewed: the product of the two sides from p1, not the area.
	EXPECT_FLOAT_EQ(Filler->CalculateTriangleArea(P1, P2, P2 * 2.0 - P1), static_cast<float>(2000.0 * 4000.0 * 5e-11));
}

// The types content sees, in the order content knows them.
TEST(StaticFloorFillerTypes, AreRegisteredForContent)
{
	auto Names = [](const UStruct* Type, int32 Count) {
		std::vector<std::string> Out;
		for (TFieldIterator<FProperty> It(Type); It && static_cast<int32>(Out.size()) < Count; ++It)
		{
			Out.push_back(It->GetName().ToUTF8());
		}
		return Out;
	};
	EXPECT_EQ(Names(ACPP_BaseStaticFloorFiller::StaticClass(), 10),
		(std::vector<std::string>{"SplineManager", "SplineFloor", "HISMCs", "GFX_DensityMultiplier", "GFX_CullDistanceMultiplier", "TrackWidth",
			"FloorAssets", "DebugMode", "DebugTrianglesToFill", "EditorSolo"}));
	EXPECT_EQ(Names(FStaticFloorFillerAsset::StaticStruct(), 30),
		(std::vector<std::string>{"Density", "Mesh", "DensityMode", "DistanceDensityCurve", "IntensityDensityCurve", "DistanceMode",
			"DistanceToTrack", "AssetRadius", "ScaleMode", "Scale", "DistanceScaleCurve", "ScaleModification", "AlignToSurface",
			"RandomizeUpVector", "ScaledZDisplace", "CullDistance", "HasCollision", "CastShadow", "Zones", "ZoneBlend", "UseNoise", "NoiseScale",
			"NoiseOffset", "NoiseAdd"}));
	EXPECT_EQ(StaticEnum<EDistanceMode>()->GetNameStringByValue(2).ToUTF8(), "BoundingBox");
	EXPECT_EQ(StaticEnum<EScaleMode>()->GetNameStringByValue(1).ToUTF8(), "DistanceToTrack");
	EXPECT_EQ(StaticEnum<EDensityMode>()->GetNameStringByValue(1).ToUTF8(), "Advanced");
	UClass* Class = ACPP_BaseStaticFloorFiller::StaticClass();
	EXPECT_EQ(StaticLoadClass(UObject::StaticClass(), nullptr, TEXT("/Script/Zephyrun.CPP_BaseStaticFloorFiller")), Class);
	EXPECT_EQ(FStaticFloorFillerAsset::StaticStruct()->GetOuter(), Class->GetOuter());
	for (const char* Function : {"CreatePool", "FillFloor", "FillFloorArea", "CalculateTriangleArea", "GetRandomPointInTriangle", "OnNextAsset",
			 "OnNextXSection", "CustomSpawnCondition"})
	{
		EXPECT_NE(Class->FindFunctionByName(FName(Function)), nullptr) << Function;
	}
	EXPECT_TRUE(Class->FindFunctionByName(FName("CustomSpawnCondition"))->HasAnyFunctionFlags(FUNC_BlueprintEvent));
}

// A box footprint needs the mesh's bounds: without a mesh it is none, as at the origin;
// with one it narrows the band by the box's half diagonal.
TEST_F(FStaticFloorFillerTest, ABoxFootprintWithoutAMeshIsNone)
{
	BuildFloor(2, 3000.0);
	auto Scatter = [&](EDistanceMode Mode, UStaticMesh* Mesh) {
		ACPP_BaseStaticFloorFiller* Each = SpawnFiller(ACPP_BaseStaticFloorFiller::StaticClass());
		FStaticFloorFillerAsset Asset;
		Asset.Density = 20000.0f;
		Asset.DistanceMode = Mode;
		Asset.Mesh = Mesh;
		Asset.DistanceToTrack = FVector2D(0.0, 6000.0);
		Each->FloorAssets = {Asset};
		Each->CreatePool();
		Each->FillFloor();
		return Instances(Each, 0);
	};
	const TArray<FTransform> Origin = Scatter(EDistanceMode::Origin, nullptr);
	const TArray<FTransform> NoMesh = Scatter(EDistanceMode::BoundingBox, nullptr);
	ASSERT_EQ(Origin.Num(), NoMesh.Num());
	for (int32 I = 0; I < Origin.Num(); ++I)
	{
		EXPECT_TRUE(Origin[I].Equals(NoMesh[I], 0.0));
	}
	const TArray<FTransform> Boxed = Scatter(EDistanceMode::BoundingBox, MakeMesh(TEXT("FillerBox"), FVector(300.0, 400.0, 50.0)));
	EXPECT_LT(Boxed.Num(), Origin.Num());
	for (const FTransform& Instance : Boxed)
	{
		const FVector P = Instance.GetTranslation();
		const double W = std::sqrt(P.Y * P.Y + P.Z * P.Z);
		EXPECT_GE(W, 500.0 + 500.0 * Instance.GetScale3D().X - 0.01);
		EXPECT_LE(W, 6500.0 - 500.0 * Instance.GetScale3D().X + 0.01);
	}
}
