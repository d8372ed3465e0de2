// The track manager and tiles on closed-form tracks, the world-object base.
#include "CPP_BaseAdditionalBP.h"
#include "CPP_BaseSplineManager.h"
#include "CPP_BaseSplineTile.h"
#include "Components/RuntimeVirtualTextureComponent.h"
#include "Components/SplineComponent.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "UObject/Reflection.h"
#include "VT/RuntimeVirtualTextureVolume.h"
#include "ZephyrunNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
	using FZones = TArray<TSubclassOf<UCPP_BaseZone>>;

	// Each test gets its own world, an actor that owns the manager, and no tiles. A test builds
	// its track by calling AddTile, which fills in the tile links and manager fields directly, so
	// the expected numbers follow from simple arithmetic on start distances and lengths.
	class TrackTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			World = UWorld::CreateWorld(TEXT("TrackWorld"));
			Holder = World->SpawnActor<AActor>();
			Manager = NewObject<UCPP_BaseSplineManager>(Holder, TEXT("SplineManager"));
			Manager->RegisterComponent();
		}
		void TearDown() override
		{
			// The world is torn down before the collection, so that its actors are no longer held
			// by it when garbage is gathered and nothing carries over into the next test.
			World->DestroyWorld();
			CollectGarbage();
		}

		// A straight tile from Start along +X, linked after the last one.
		ACPP_BaseSplineTile* AddTile(double Start, double Length, const FVector& Offset = FVector::ZeroVector)
		{
			ACPP_BaseSplineTile* Tile =
				World->SpawnActor<ACPP_BaseSplineTile>(ACPP_BaseSplineTile::StaticClass(), FTransform(FVector(Start, 0.0, 0.0) + Offset));
			// The points are local to the tile, so Offset shifts the track in the world without
			// touching any distance along it.
			Tile->SplineComponent->SetSplinePoints({FVector::ZeroVector, FVector(Length, 0.0, 0.0)}, ESplineCoordinateSpace::Local);
			Tile->StartDistance = static_cast<float>(Start);
			// The chain is kept twice: the links serve the zone walks from tile to tile, the
			// SplineTiles array serves the lookup by bisection. Tiles must therefore be added in
			// ascending order of Start.
			if (Manager->SplineTiles.Num() > 0)
			{
				ACPP_BaseSplineTile* Last = Manager->SplineTiles.Last();
				Last->NextBaseSplineTile = Tile;
				Tile->PreviousBaseSplineTile = Last;
			}
			Manager->SplineTiles.Add(Tile);
			// The total is the end of the newest tile, not the sum of the lengths. Tiles at
			// 0-1000, 1500-1800 and 2000-3000 give 3000, so a gap still lies within the track.
			Manager->TotalSplineLength = static_cast<float>(Start + Length);
			return Tile;
		}

		UWorld* World = nullptr;
		AActor* Holder = nullptr;
		UCPP_BaseSplineManager* Manager = nullptr;
	};
}

TEST_F(TrackTest, TheLookupFindsTheTileByDistanceAndEveryQueryIsExactOnStraightTiles)
{
	const FVector Offset(0.0, 50.0, 20.0);
	ACPP_BaseSplineTile* T0 = AddTile(0.0, 1000.0, Offset);
	ACPP_BaseSplineTile* T1 = AddTile(1000.0, 1000.0, Offset);
	ACPP_BaseSplineTile* T2 = AddTile(2000.0, 1000.0, Offset);
	T1->Tags = {FName("Bridge")};

	struct FLookup
	{
		float Distance;
		ACPP_BaseSplineTile* Tile;
		float Inside;
	};
	// Distances outside the track belong to the nearest end tile and are clamped inside it: 5000
	// is 3000 past the start of T2 and becomes 1000, its length. NaN counts as the start of the
	// track.
	const FLookup Lookups[] = {
		{-10.0f, T0, 0.0f},
		{0.0f, T0, 0.0f},
		{500.0f, T0, 500.0f},
		// A shared boundary: the first tile the bisection probes (the middle one).
		{1000.0f, T1, 0.0f},
		{2999.0f, T2, 999.0f},
		{3000.0f, T2, 1000.0f},
		{5000.0f, T2, 1000.0f},
		{NAN, T0, 0.0f},
	};
	for (const FLookup& L : Lookups)
	{
		EXPECT_EQ(Manager->GetBaseSplineTileAtDistance(L.Distance), L.Tile) << L.Distance;
		EXPECT_FLOAT_EQ(Manager->DistanceToSplineTileDistance(L.Distance, L.Tile), L.Inside) << L.Distance;
		// NaN is mapped to 0 by hand because clamping works by comparisons, and those are false
		// for NaN. 3000 is the end of T2.
		const float Along = std::isnan(L.Distance) ? 0.0f : FMath::Clamp(L.Distance, 0.0f, 3000.0f);
		EXPECT_TRUE(Manager->GetLocationAtDistance(L.Distance).Equals(FVector(Along, 0.0, 0.0) + Offset, 1e-3)) << L.Distance;
	}
	// This lies 234.5 into T1, the tile with the tag, and is exact as a float, so it adds no
	// rounding of its own to the expected locations.
	const float D = 1234.5f;
	EXPECT_TRUE(Manager->GetDirectionAtDistance(D).Equals(FVector(1.0, 0.0, 0.0), 1e-12));
	EXPECT_TRUE(Manager->GetRightVectorAtDistance(D).Equals(FVector(0.0, 1.0, 0.0), 1e-12));
	EXPECT_TRUE(Manager->GetUpVectorAtDistance(D).Equals(FVector(0.0, 0.0, 1.0), 1e-12));
	// Unlike the direction, the tangent is not normalised: on a straight tile with one segment it
	// is as long as the segment, here 1000.
	EXPECT_TRUE(Manager->GetTangentAtDistance(D).Equals(FVector(1000.0, 0.0, 0.0), 1e-9));
	EXPECT_TRUE(Manager->GetRotationAtDistance(D).Equals(FRotator::ZeroRotator, 1e-9));
	const FTransform Scaled = Manager->GetScaledTransformAtDistance(D, 3.0f);
	EXPECT_EQ(Scaled.GetScale3D(), FVector(3.0, 3.0, 3.0));
	EXPECT_TRUE(Scaled.GetLocation().Equals(FVector(D, 0.0, 0.0) + Offset, 1e-3));
	const FSplinePointData Data = Manager->GetSplinePointDataAtDistance(D);
	EXPECT_TRUE(Data.Location.Equals(FVector(D, 0.0, 0.0) + Offset, 1e-3));
	EXPECT_TRUE(Data.ForwardVector.Equals(FVector(1.0, 0.0, 0.0), 1e-12));
	EXPECT_TRUE(Data.Transform.GetLocation().Equals(Data.Location, 1e-9));
	EXPECT_EQ(Manager->GetTagsAtDistance(D), (TArray<FName>{FName("Bridge")}));
}

TEST_F(TrackTest, WithoutAUsableTileEveryQueryGivesTheNeutralAnswer)
{
	// Runs the queries at one distance and expects the fallback of each: null, zero, identity, an
	// empty array, or 1.0e9 for a zone that is not found.
	auto ExpectNeutral = [&](float Distance, const char* What) {
		EXPECT_EQ(Manager->GetBaseSplineTileAtDistance(Distance), nullptr) << What;
		EXPECT_EQ(Manager->GetLocationAtDistance(Distance), FVector::ZeroVector) << What;
		EXPECT_EQ(Manager->GetRotationAtDistance(Distance), FRotator::ZeroRotator) << What;
		// The requested scale of 4 must not show up: without a tile the result is the plain
		// identity, with scale 1.
		EXPECT_TRUE(Manager->GetScaledTransformAtDistance(Distance, 4.0f).Equals(FTransform::Identity)) << What;
		const FSplinePointData Data = Manager->GetSplinePointDataAtDistance(Distance);
		EXPECT_EQ(Data.Location, FVector::ZeroVector) << What;
		EXPECT_TRUE(Data.Transform.Equals(FTransform::Identity)) << What;
		EXPECT_EQ(Manager->GetMeshRollAtDistanceRad(Distance), 0.0f) << What;
		EXPECT_EQ(Manager->GetRolledMeshRightVectorAtDistance(Distance), FVector::ZeroVector) << What;
		EXPECT_EQ(Manager->GetTagsAtDistance(Distance).Num(), 0) << What;
		EXPECT_EQ(Manager->GetZonesAtDistance(Distance).Num(), 0) << What;
		EXPECT_EQ(Manager->GetDistanceToClosestZone(Distance, {}), 1.0e9f) << What;
	};
	ExpectNeutral(100.0f, "empty chain");

	AddTile(0.0, 1000.0);
	ACPP_BaseSplineTile* Short = AddTile(1500.0, 300.0);
	ACPP_BaseSplineTile* Last = AddTile(2000.0, 1000.0);
	ExpectNeutral(1200.0f, "gap");
	Short->SplineComponent = nullptr;
	ExpectNeutral(1600.0f, "tile without a spline");
	// The first tile ends at exactly 1000, but the bisection probes the middle tile first. That
	// one has no spline, so the lookup gives up instead of trying its neighbours.
	ExpectNeutral(1000.0f, "the probe meets a tile without a spline");
	Last->Destroy();
	ExpectNeutral(2500.0f, "destroyed tile");
	Manager->SplineTiles[0] = nullptr;
	ExpectNeutral(-5.0f, "no first tile");
	EXPECT_EQ(Manager->DistanceToSplineTileDistance(10.0f, nullptr), 0.0f);
}

TEST_F(TrackTest, RollSamplesSpreadTheLastIntervalOverTheRestOfTheTile)
{
	ACPP_BaseSplineTile* Tile = AddTile(0.0, 2500.0);
	Tile->RollValues = {0.0f, 0.1f, 0.2f, 0.4f};
	struct FCase
	{
		float Time;
		float Expected;
	};
	// The samples lie 1000 apart on a tile of 2500, so the last interval has only 500 left, from
	// 2000 to 2500. Time 0.2 is 500, halfway from 0 to 0.1, giving 0.05. Time 0.9 is 2250, halfway
	// from 0.2 to 0.4, giving 0.3. Times outside 0 to 1 are clamped, and NaN reads as 0.
	const FCase Cases[] = {
		{0.0f, 0.0f}, {1.0f, 0.4f}, {0.2f, 0.05f}, {0.4f, 0.1f}, {0.8f, 0.2f}, {0.9f, 0.3f}, {-3.0f, 0.0f}, {7.0f, 0.4f}, {NAN, 0.0f},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_NEAR(Tile->GetSplineMeshRollAtTimeRad(Case.Time), Case.Expected, 1e-6f) << Case.Time;
	}
	EXPECT_NEAR(Tile->GetSplineMeshRollAtDistanceRad(2250.0f), 0.3f, 1e-6f);
	EXPECT_NEAR(Tile->GetSplineMeshRollAtTimeDeg(0.9f), 0.3f * 57.295776f, 1e-4f);
	// The tile starts at 0, so the manager's distance and the tile's own distance are the same
	// number here.
	EXPECT_NEAR(Manager->GetMeshRollAtDistanceDeg(2250.0f), 0.3f * 57.295776f, 1e-4f);

	// One sample holds for the whole tile, and no samples mean no roll.
	Tile->RollValues = {0.25f};
	EXPECT_FLOAT_EQ(Tile->GetSplineMeshRollAtTimeRad(0.6f), 0.25f);
	Tile->RollValues = {};
	EXPECT_EQ(Tile->GetSplineMeshRollAtTimeRad(0.6f), 0.0f);
	// Two samples on a tile of no length: no 0/0.
	Tile->SplineComponent->SetSplinePoints({FVector::ZeroVector, FVector::ZeroVector}, ESplineCoordinateSpace::Local);
	Tile->RollValues = {0.1f, 0.3f};
	// By time the two samples still blend, halfway between 0.1 and 0.3. By distance there is no
	// length to divide by, so the first sample is the answer.
	EXPECT_NEAR(Tile->GetSplineMeshRollAtTimeRad(0.5f), 0.2f, 1e-6f);
	EXPECT_EQ(Tile->GetSplineMeshRollAtDistanceRad(10.0f), 0.1f);
	EXPECT_EQ(Manager->GetMeshRollAtDistanceRad(0.0f), 0.1f);
	// A sample spacing of zero must not turn into NaN either; the value itself is left open.
	Tile->RollResolution = 0.0f;
	EXPECT_FALSE(std::isnan(Tile->GetSplineMeshRollAtTimeRad(0.5f)));
}

TEST_F(TrackTest, TheRolledRightVectorTiltsAcrossTheBankedTrack)
{
	ACPP_BaseSplineTile* Tile = AddTile(0.0, 1000.0);
	for (float Roll : {0.0f, 0.2f, -0.5f})
	{
		// Two equal samples keep the roll constant over the tile, so the query at 400 sees exactly
		// Roll.
		Tile->RollValues = {Roll, Roll};
		const FVector Right = Manager->GetRolledMeshRightVectorAtDistance(400.0f);
		EXPECT_NEAR(Right.X, 0.0, 1e-9);
		// The right vector turns about the track's X axis. A positive roll lowers the right side:
		// 0.2 gives Y about 0.980 and Z about -0.199, while -0.5 raises it to Z about 0.479.
		EXPECT_NEAR(Right.Y, std::cos(Roll), 1e-6);
		EXPECT_NEAR(Right.Z, -std::sin(Roll), 1e-6);
	}
}

TEST_F(TrackTest, DistanceToTheClosestZoneFollowsTheLinksAndEndsOnACycle)
{
	UClass* Sprint = UClass::CreateRuntimeClass(TEXT("TrackSprintZone"), UCPP_BaseZone::StaticClass());
	UClass* Climb = UClass::CreateRuntimeClass(TEXT("TrackClimbZone"), UCPP_BaseZone::StaticClass());
	// Five tiles of 1000: -, Z, Z, -, Z.
	for (int32 i = 0; i < 5; ++i)
	{
		ACPP_BaseSplineTile* Tile = AddTile(1000.0 * i, 1000.0);
		if (i == 1 || i == 2 || i == 4)
		{
			// Adding the same zone again must leave a single entry.
			Tile->AddZone(Sprint);
			Tile->AddZone(Sprint);
			EXPECT_EQ(Tile->GetZones().Num(), 1);
		}
	}
	struct FCase
	{
		float Distance;
		FZones Zones;
		float Expected;
	};
	// Outside the zones the result is the distance to the nearest zone edge: 3200 is 200 past the
	// edge at 3000 and 800 short of the one at 4000. Inside it is negative: 2900 is 100 before
	// 3000. The track's end is an edge too, so 4800 gives -200. One matching class in the list is
	// enough, while an empty list matches nothing.
	const FCase Cases[] = {
		{500.0f, {Sprint}, 500.0f},
		{100.0f, {Sprint}, 900.0f},
		{1500.0f, {Sprint}, -500.0f},
		{2900.0f, {Sprint}, -100.0f},
		{3500.0f, {Sprint}, 500.0f},
		{3200.0f, {Climb, Sprint}, 200.0f},
		{4500.0f, {Sprint}, -500.0f},
		{4800.0f, {Sprint}, -200.0f},
		{1500.0f, {Climb}, 1.0e9f},
		{1500.0f, {}, 1.0e9f},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_FLOAT_EQ(Manager->GetDistanceToClosestZone(Case.Distance, Case.Zones), Case.Expected) << Case.Distance;
	}
	EXPECT_EQ(Manager->GetZonesAtDistance(1500.0f), (FZones{Sprint}));

	// A zone over the whole track: minus the distance to the nearer end.
	for (ACPP_BaseSplineTile* Tile : Manager->SplineTiles)
	{
		Tile->AddZone(Climb);
	}
	// Seams between tiles of the same zone do not count as edges. From 1200 the ends are 1200 and
	// 3800 away, from 3900 they are 3900 and 1100 away; the smaller one wins.
	EXPECT_FLOAT_EQ(Manager->GetDistanceToClosestZone(1200.0f, {Climb}), -1200.0f);
	EXPECT_FLOAT_EQ(Manager->GetDistanceToClosestZone(3900.0f, {Climb}), -1100.0f);

	// A closed circuit: the walks end whether or not a tile is in the zones.
	ACPP_BaseSplineTile* First = Manager->SplineTiles[0];
	ACPP_BaseSplineTile* Last = Manager->SplineTiles.Last();
	Last->NextBaseSplineTile = First;
	First->PreviousBaseSplineTile = Last;
	UClass* Nowhere = UClass::CreateRuntimeClass(TEXT("TrackNowhereZone"), UCPP_BaseZone::StaticClass());
	EXPECT_EQ(Manager->GetDistanceToClosestZone(2500.0f, {Nowhere}), 1.0e9f);
	EXPECT_FLOAT_EQ(Manager->GetDistanceToClosestZone(2500.0f, {Climb}), -2500.0f);
	EXPECT_FLOAT_EQ(Manager->GetDistanceToClosestZone(500.0f, {Sprint}), 500.0f);
	// A chain that links back onto itself in its middle ends too.
	Manager->SplineTiles[3]->NextBaseSplineTile = Manager->SplineTiles[1];
	// Following the next links from tile 3 now runs through 1 and 2 back to 3 and never reaches
	// tile 4. The sprint zone is still found 500 behind, at the end of tile 2.
	EXPECT_FLOAT_EQ(Manager->GetDistanceToClosestZone(3500.0f, {Nowhere}), 1.0e9f);
	EXPECT_FLOAT_EQ(Manager->GetDistanceToClosestZone(3500.0f, {Sprint}), 500.0f);
	// A destroyed link ends the walk like the end of the chain.
	Manager->SplineTiles[1]->Destroy();
	// With tile 1 gone, the zone around 2200 begins at 2000, so the nearer edge is 200 back
	// instead of 800 ahead at 3000. The lookup probes tile 2 first, as the middle of five.
	EXPECT_FLOAT_EQ(Manager->GetDistanceToClosestZone(2200.0f, {Sprint}), -200.0f);
}

TEST_F(TrackTest, ContentTellsTheIntensity)
{
	// The base class has no intensity of its own and answers 0 until a content class implements
	// the event.
	EXPECT_EQ(Manager->GetIntensityAtDistance(5000.0f), 0);
	UClass* Content = UClass::CreateRuntimeClass(TEXT("IntensityManager"), UCPP_BaseSplineManager::StaticClass());
	ASSERT_NE(ImplementEvent(Content, NAME_CPP_BaseSplineManager_GetIntensityAtDistance,
				  [](UObject*, float Distance) -> int32 { return static_cast<int32>(Distance / 1000.0f); }),
		nullptr);
	// This manager has no tiles, which shows that the intensity comes from the event alone,
	// without a tile lookup.
	UCPP_BaseSplineManager* Implemented = NewObject<UCPP_BaseSplineManager>(Holder, Content);
	EXPECT_EQ(Implemented->GetIntensityAtDistance(5000.0f), 5);
}

TEST_F(TrackTest, TheWorldObjectBaseSeedsItsStreamAndSpawnsVirtualTextureVolumes)
{
	ACPP_AdditionalBP_RVTVolume_Base* Object = World->SpawnActor<ACPP_AdditionalBP_RVTVolume_Base>();
	ASSERT_NE(Object, nullptr);
	Object->SetRandomStream(12345);
	// A braced list is evaluated from left to right, so the three draws are stored in the order in
	// which the stream gave them.
	const float First[3] = {Object->RandomStream.GetFraction(), Object->RandomStream.GetFraction(), Object->RandomStream.GetFraction()};
	Object->SetRandomStream(12345);
	EXPECT_EQ(Object->RandomStream.GetInitialSeed(), 12345);
	for (float Expected : First)
	{
		EXPECT_EQ(Object->RandomStream.GetFraction(), Expected);
	}
	// The replay above would pass with any repeatable generator; this value pins the actual
	// sequence for the seed.
	EXPECT_NEAR(First[0], 0.47600949f, 1e-7f);
	// The quality is stored as given, without clamping to a range.
	for (int32 Quality : {-5, 99})
	{
		Object->SetGFXQuality(Quality);
		EXPECT_EQ(Object->GFX_Quality, Quality);
	}

	int32 Constructions = 0;
	UClass* Content = UClass::CreateRuntimeClass(TEXT("ContentAdditional"), ACPP_BaseAdditionalBP::StaticClass());
	ASSERT_NE(ImplementEvent(Content, NAME_CPP_BaseAdditionalBP_ConstructAdditionalBP, [&Constructions](UObject*) { ++Constructions; }), nullptr);
	ACPP_BaseAdditionalBP* Built = World->SpawnActor<ACPP_BaseAdditionalBP>(Content);
	Built->ConstructAdditionalBP();
	// One explicit call after the spawn gives exactly 1, so spawning does not raise the event by
	// itself.
	EXPECT_EQ(Constructions, 1);

	// Position and size must arrive as the location and scale of the volume's component, and null
	// textures are accepted and stay null.
	Object->CreateRVTVolume(FVector(100.0, 200.0, 0.0), FVector(5000.0, 4000.0, 300.0), nullptr, nullptr);
	TActorIterator<ARuntimeVirtualTextureVolume> It(World);
	ASSERT_TRUE(static_cast<bool>(It));
	const URuntimeVirtualTextureComponent* Volume = It->VirtualTextureComponent;
	EXPECT_EQ(Volume->GetComponentLocation(), FVector(100.0, 200.0, 0.0));
	EXPECT_EQ(Volume->GetComponentScale(), FVector(5000.0, 4000.0, 300.0));
	EXPECT_EQ(Volume->GetVirtualTexture(), nullptr);
	EXPECT_EQ(Volume->StreamingTexture, nullptr);

	// Outside a world nothing is spawned.
	ACPP_AdditionalBP_RVTVolume_Base* Loose = NewObject<ACPP_AdditionalBP_RVTVolume_Base>();
	Loose->CreateRVTVolume(FVector::ZeroVector, FVector::OneVector, nullptr, nullptr);
	int32 Volumes = 0;
	for (ARuntimeVirtualTextureVolume* V : TActorRange<ARuntimeVirtualTextureVolume>(World))
	{
		(void)V;
		++Volumes;
	}
	// The one volume is the one created earlier by Object; Loose has added none.
	EXPECT_EQ(Volumes, 1);
	// Loose belongs to no world, so tearing down the world does not cover it and it is released by
	// hand.
	Loose->MarkAsGarbage();
}
