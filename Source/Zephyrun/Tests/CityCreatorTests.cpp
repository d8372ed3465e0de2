// The city creator's pass: the world's extent, the inner and outer city
// centres, the towers and their colliders, the draws they cost (checked by
// stepping a copy of the stream), completion and the collider clean-up.
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "InstancedMeshTestWorld.h"
#include "SmallCityTestSettings.h"
#include "Solarpunk_CityCreator.h"
#include "UObject/UnrealType.h"
#include "ZephyrunNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

// Listens for completion and may destroy the creator from its handler.
class UCityCompletionListener : public UObject
{
	KESTO_DECLARE_CLASS(UCityCompletionListener, UObject)

public:
	// Null leaves the listener as a plain call counter; when set, the creator is destroyed while
	// its own broadcast is still running.
	ASolarpunk_CityCreator* ToDestroy = nullptr;
	int32 Calls = 0;

	void OnDone()
	{
		++Calls;
		if (ToDestroy != nullptr)
		{
			ToDestroy->Destroy();
		}
	}
};

KESTO_IMPLEMENT_CLASS(UCityCompletionListener, "/Script/ZephyrunTests", CLASS_None)
{
	// Dynamic delegates find their handler by its reflected name, so OnDone has to be registered
	// before AddDynamic can bind it.
	B.Function<&UCityCompletionListener::OnDone>("OnDone", FUNC_None, {});
}

namespace
{
	// Places reference boxes and track boxes, spawns creators with a fixed seed, and reads back
	// the instances they laid. Tests change the settings of a creator before its pass runs, then
	// compare its results and the final state of its random stream.
	class FCityCreatorTest : public FInstancedMeshWorldTest
	{
	protected:

		// A reference actor: a box of half size Extent at Location.
		AActor* PlaceBounds(const FVector& Location, double Extent = 100.0)
		{
			AActor* Actor = World->SpawnActor<AActor>();
			UBoxComponent* Box = NewObject<UBoxComponent>(Actor, TEXT("Box"));
			Box->SetBoxExtent(FVector(Extent));
			// The box becomes the root before it is moved, so moving it moves the actor. Both
			// sources of the world's extent then agree: the root's height, and the box that
			// reaches Extent past the location on each side.
			Actor->SetRootComponent(Box);
			Box->SetWorldLocation(Location);
			Box->RegisterComponent();
			return Actor;
		}

		// Centres only unless Setup asks for towers.
		ASolarpunk_CityCreator* MakeCreator(const std::function<void(ASolarpunk_CityCreator*)>& Setup)
		{
			ASolarpunk_CityCreator* Creator = World->SpawnActor<ASolarpunk_CityCreator>();
			// A fixed seed makes the pass repeatable, so the tests can predict how far the stream
			// has moved by the end.
			Creator->bUseRandomSeed = true;
			// Equal minimum and maximum fix a count but still cost a draw, because the range is
			// drawn even when it holds one value. The draw totals in the tests include these.
			Creator->MinTowerCount = Creator->MaxTowerCount = 0;
			Creator->MinInnerSmallTowerCount = Creator->MaxInnerSmallTowerCount = 0;
			Creator->MinOuterTowerCount = Creator->MaxOuterTowerCount = 0;
			Creator->MinOuterSmallTowerCount = Creator->MaxOuterSmallTowerCount = 0;
			Creator->MinShipLocationCount = Creator->MaxShipLocationCount = 0; // one draw, the pass's last
			// Runs last, so a test's own settings replace the zero counts above.
			Setup(Creator);
			return Creator;
		}

		// A box of half size Extent at Location, tagged as track or not.
		AActor* PlaceTrack(const FVector& Location, const FVector& Extent, bool bTagged = true)
		{
			AActor* Actor = World->SpawnActor<AActor>();
			if (bTagged)
			{
				// The tag is the sole difference between a box that keeps towers away and one that
				// is ignored; TowerInvariantsOverSeeds places one of each kind.
				Actor->Tags.Add(NAME_Trackmesh);
			}
			UBoxComponent* Box = NewObject<UBoxComponent>(Actor, TEXT("Track"));
			Box->SetBoxExtent(Extent);
			Actor->SetRootComponent(Box);
			Box->SetWorldLocation(Location);
			Box->RegisterComponent();
			return Actor;
		}

		// World instances the optimiser holds for Mesh from index From on.
		static TArray<FTransform> InstancesOf(const ACPP_Additional_HISMOptimizer* Optimizer, const UStaticMesh* Mesh, int32 From = 0)
		{
			TArray<FTransform> Result;
			const UHierarchicalInstancedStaticMeshComponent* Component = ComponentOf(Optimizer, Mesh);
			// A mesh the optimiser has no component for gives an empty list. From lets several
			// passes share one optimiser: the caller notes the count before a pass and reads just
			// what was added after it.
			for (int32 I = From; Component != nullptr && I < Component->GetInstanceCount(); ++I)
			{
				FTransform Instance;
				// The last argument asks for world space, so the result can be compared with tower
				// locations directly.
				Component->GetInstanceTransform(I, Instance, true);
				Result.Add(Instance);
			}
			return Result;
		}
	};

	// Gives the state a stream has after the given number of draws. Comparing it with the
	// creator's stream proves how many draws a pass made, whatever they were used for; one draw
	// too many or too few gives a different seed.
	FRandomStream Stepped(int32 Seed, int32 Draws)
	{
		FRandomStream Copy(Seed);
		for (int32 I = 0; I < Draws; ++I)
		{
			Copy.GetFraction();
		}
		return Copy;
	}

	FVector2D Flat(const FVector& V) { return FVector2D(V.X, V.Y); }

	// Degrees from the +X axis towards +Y, in -180 to 180. Straight along -Y, the sun side, is
	// -90.
	double AngleOf(const FVector& Location, const FVector& Center)
	{
		return std::atan2(Location.Y - Center.Y, Location.X - Center.X) * 180.0 / 3.14159265358979;
	}
}

TEST(CityCreatorClassTest, SettingsAndResultsAreReflectedInTheirOrder)
{
	// The list fixes both the names and the order of declaration: adding, renaming or moving a
	// reflected property of the creator has to be repeated here.
	const std::vector<FString> Expected = {
		"InnerCityLocations",
		"OuterCityLocations",
		"bGenerationComplete",
		"OnGenerationComplete",
		"TowerColliders",
		"BigTowerLocations",
		"InnerCityTowerLocations",
		"ShipLocations",
		"WorldBoundsActors",
		"MinVerticalDepth",
		"MapDiameterPerCity",
		"MinTowerCount",
		"MaxTowerCount",
		"MinInnerSmallTowerCount",
		"MaxInnerSmallTowerCount",
		"InnerCityWidthFalloffRadiusMultiplier",
		"InnerCityWidthFalloffStrength",
		"MinOuterCityCount",
		"MaxOuterCityCount",
		"MinOuterCityDistance",
		"MaxOuterCityDistance",
		"MinOuterCitySeparation",
		"MaxOuterCityCenterAttempts",
		"MinOuterTowerCount",
		"MaxOuterTowerCount",
		"MinOuterSmallTowerCount",
		"MaxOuterSmallTowerCount",
		"SunForbiddenAngle",
		"OuterCityRingUniformity",
		"OuterCitySpreadMultiplier",
		"OuterCityWidthFalloffRadiusMultiplier",
		"OuterCityWidthFalloffStrength",
		"OuterCityMiddleTowerProbability",
		"OuterCityMiddleTowerRadiusMinMax",
		"TowerClasses",
		"MaxSpawnAttempts",
		"StartOffset",
		"AdditionalDepth",
		"RadiusGrowthPerAttempt",
		"NoiseScale",
		"NoiseStrength",
		"AnisotropyStrength",
		"TrackColliderRadius",
		"bShowTrackColliderDebug",
		"InnerCityTowerColliderRadius",
		"OuterCityTowerColliderRadius",
		"TowerColliderHeightMultiplier",
		"AdditionalTowerSpacing",
		"bShowTowerColliderDebug",
		"SmallTowerColliderRadiusMin",
		"SmallTowerColliderRadiusMax",
		"SmallTowerColliderHeightMultiplier",
		"SmallTowerAdditionalSpacing",
		"MinSmallTowerTreeSpreadRadius",
		"MaxSmallTowerTreeSpreadRadius",
		"bSpawnVegetationForOuterCities",
		"OuterCityVegetationGridSpacing",
		"OuterCityBushScaleSmallMinMax",
		"OuterCityBushScaleBigMinMax",
		"OuterCityGroundGridSpacing",
		"OuterCityGroundScaleMinMax",
		"MinTreeSpreadRadius",
		"MaxTreeSpreadRadius",
		"TreeGridSpacing",
		"TreeGridJitter",
		"TreeNoiseScale",
		"TreeNoiseStrength",
		"BushMeshes",
		"InnerCityBushScaleSmallMinMax",
		"InnerCityBushScaleBigMinMax",
		"VegetationClusterSize",
		"VegetationClusterNoiseThreshold",
		"GroundMeshes",
		"GroundGridSpacing",
		"GroundScaleMinMax",
		"GroundZOffsetMinMax",
		"GroundMeshDiameter",
		"BridgeMeshes",
		"BridgeMeshLength",
		"BridgeMeshScale",
		"BridgeConnectionProbability",
		"MaxBridgesPerTower",
		"BridgeLengthPreference",
		"BridgeHeightOffset",
		"bPreventBridgeCrossings",
		"BridgeSmallTowerClearance",
		"BridgeTrackMinDistance",
		"MinShipLocationCount",
		"MaxShipLocationCount",
		"ShipLocationDistanceGrowthPerAttempt",
		"ShipLocationMinDistanceToTower",
		"ShipLocationMinDistanceBetweenShips",
		"ShipLocationNoiseStrength",
		"ShipLocationHeightOffset",
		"bShowShipLocationDebug",
		"ShipClass",
		"SpawnedShipActor",
		"DebugLineThickness",
		"DebugColorSaturation",
		"DebugColorValue",
		"bUseRandomSeed",
		"RandomSeed",
		"TowerColliderCleanupDelay",
		"TrackColliderDebugCapsules",
		"ShipLocationDebugSpheres"
	};
	std::vector<FString> Names;
	// Inherited actor properties are left out, so changes to the base class do not disturb the
	// list.
	for (TFieldIterator<FProperty> It(ASolarpunk_CityCreator::StaticClass(), EIncludeSuperFlag::ExcludeSuper); It; ++It)
	{
		Names.push_back(It->GetName());
	}
	EXPECT_EQ(Names, Expected);
	const ASolarpunk_CityCreator* Defaults = ASolarpunk_CityCreator::StaticClass()->GetDefaultObject<ASolarpunk_CityCreator>();
	// The creator does its work in one pass and has no per-frame update.
	EXPECT_FALSE(Defaults->PrimaryActorTick.bCanEverTick);
	ASSERT_NE(Defaults->GetRootComponent(), nullptr);
	EXPECT_EQ(Defaults->GetRootComponent()->GetFName(), FName(TEXT("DefaultSceneRoot")));
}

TEST_F(FCityCreatorTest, WorldBoundsFromRootHeightsAndTheHorizontalBoxes)
{
	AActor* Low = PlaceBounds(FVector(-1000, 0, -500));
	AActor* High = PlaceBounds(FVector(3000, 400, 2000));
	AActor* Gone = PlaceBounds(FVector(90000, 90000, 90000));
	// Destroyed before the pass. If it still counted, its height of 90000 would take over the top
	// and its box would stretch the world far past 3100.
	Gone->Destroy();
	ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
		// The null and the destroyed entry must be skipped without shifting the result, leaving
		// Low and High as the two anchors.
		C->WorldBoundsActors = {nullptr, Low, High, Gone};
		C->MinVerticalDepth = 1000.0f;
		C->MaxOuterCityCount = 0;
	});
	Creator->GenerateCity();
	ASSERT_TRUE(Creator->HasWorldBounds());
	EXPECT_EQ(Creator->GetWorldTopZ(), 2000.0f);
	EXPECT_EQ(Creator->GetWorldBottomZ(), -500.0f); // the lower root, below top - depth
	EXPECT_EQ(Creator->GetWorldMidZ(), 750.0f);
	// X spans -1100 .. 3100, Y -100 .. 500.
	EXPECT_EQ(Creator->GetWorldCenter(), FVector(1000, 200, 0));
	// The size is the larger horizontal span: 4200 along X against 600 along Y.
	EXPECT_EQ(Creator->GetWorldSize(), 4200.0f);
	ASSERT_EQ(Creator->InnerCityLocations.Num(), 1);
	// One city, on the anchor at floor(0.5 * 2) = 1: High.
	EXPECT_EQ(Creator->InnerCityLocations[0], FVector(3000, 400, 750));
	EXPECT_TRUE(Creator->bGenerationComplete);

	// The same creator can run again with new settings. Now top minus depth, 2000 - 120000 =
	// -118000, lies below the lower root at -500, so the minimum depth decides the bottom.
	Creator->MinVerticalDepth = 120000.0f;
	Creator->GenerateCity();
	EXPECT_EQ(Creator->GetWorldBottomZ(), 2000.0f - 120000.0f);
}

TEST_F(FCityCreatorTest, NoBoundsStillCompletesWithEverythingEmpty)
{
	AActor* NoBox = World->SpawnActor<AActor>(); // no primitive: no valid box
	// Play has begun, so a creator spawned from here on schedules its own pass instead of waiting
	// for a call to GenerateCity.
	World->BeginPlay();
	for (const TArray<AActor*>& Actors : {TArray<AActor*>{}, TArray<AActor*>{nullptr}, TArray<AActor*>{NoBox}})
	{
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) { C->WorldBoundsActors = Actors; });
		// The delay of one tick is what lets MakeCreator set the properties after spawning and
		// still have the pass see them.
		EXPECT_FALSE(Creator->bGenerationComplete); // the pass waits for the next tick
		World->Tick(0.1f);
		EXPECT_TRUE(Creator->bGenerationComplete);
		EXPECT_FALSE(Creator->HasWorldBounds());
		EXPECT_TRUE(Creator->InnerCityLocations.IsEmpty());
		EXPECT_TRUE(Creator->OuterCityLocations.IsEmpty());
		// No draw without bounds: the stream stands at its seed.
		EXPECT_EQ(Creator->GetGenerationStream().GetCurrentSeed(), 1337);
	}
}

TEST_F(FCityCreatorTest, InnerCityCountAndItsDraws)
{
	struct FCase
	{
		float Diameter;
		int32 Cities;
		double FarX;
	};
	// Two anchors FarX apart with boxes of 100: a world FarX + 200 wide.
	constexpr int32 Limit = ASolarpunk_CityCreator::MaxInnerCityCount;
	// The count is floor(size / diameter) + 1, capped at Limit. For a world 2000 wide, 2001 gives
	// 0 + 1 = 1, and both 1000 and 999 give 2 + 1 = 3. A world of 200000 at diameter 1 would give
	// 200001 and is cut to Limit; diameter 0 ends at Limit too, without a division that fails.
	for (const FCase& Case : {FCase{200000.0f, 1, 1800.0}, FCase{2001.0f, 1, 1800.0}, FCase{1000.0f, 3, 1800.0},
			 FCase{999.0f, 3, 1800.0}, FCase{1.0f, 2001, 1800.0}, FCase{1.0f, Limit, 199800.0}, FCase{0.0f, Limit, 199800.0}})
	{
		AActor* A = PlaceBounds(FVector(0, 0, 0));
		AActor* B = PlaceBounds(FVector(Case.FarX, 0, 0));
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
			C->WorldBoundsActors = {A, B};
			C->MapDiameterPerCity = Case.Diameter;
			C->MinOuterCityCount = C->MaxOuterCityCount = 0;
			C->RandomSeed = 77;
			C->MinShipLocationCount = C->MaxShipLocationCount = 0;
		});
		Creator->GenerateCity();
		// An assertion that stops the test here keeps the loop below from reading past the array
		// when the count is wrong.
		ASSERT_EQ(Creator->InnerCityLocations.Num(), Case.Cities) << Case.Diameter;
		ASSERT_EQ(Creator->GetInnerCityRecords().Num(), Case.Cities);
		// The outer count is drawn although it can only be 0, then two counts a city,
		// then the ship count.
		EXPECT_EQ(Creator->GetGenerationStream().GetCurrentSeed(), Stepped(77, 1 + 2 * Case.Cities + 1).GetCurrentSeed());
		// Anchors in order: the first half of the cities on A, the rest on B.
		for (int32 I = 0; I < Case.Cities; ++I)
		{
			const double Expected = (I + 0.5) * 2.0 / Case.Cities < 1.0 ? 0.0 : Case.FarX;
			ASSERT_EQ(Creator->InnerCityLocations[I].X, Expected) << I;
		}
	}
}

TEST_F(FCityCreatorTest, OuterCitiesKeepOutOfTheSunAndApart)
{
	const FVector Center(1000, -2000, 0);
	// A single anchor puts the world centre and the one inner city at the same point, so distances
	// and angles can be measured from Center alone.
	AActor* Anchor = PlaceBounds(Center);
	struct FCase
	{
		float SunAngle;
		float Uniformity;
		float Separation;
	};
	// The cases run from no forbidden sector to one that leaves a single degree, with free and
	// evenly spread placement. Separation 0 takes away the one reason for rejecting a candidate.
	for (const FCase& Case : {FCase{0.0f, 0.0f, 80000.0f}, FCase{90.0f, 0.5f, 80000.0f}, FCase{359.0f, 0.0f, 0.0f},
			 FCase{180.0f, 1.0f, 0.0f}})
	{
		for (int32 Seed = 1; Seed <= 20; ++Seed)
		{
			ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
				C->WorldBoundsActors = {Anchor};
				C->RandomSeed = Seed;
				C->MinOuterCityCount = 2;
				C->MaxOuterCityCount = 6;
				C->SunForbiddenAngle = Case.SunAngle;
				C->OuterCityRingUniformity = Case.Uniformity;
				C->MinOuterCitySeparation = Case.Separation;
			});
			Creator->GenerateCity();
			// Replay the count with a copy: draw 1 is the outer count.
			FRandomStream Copy(Seed);
			const int32 OuterCount = Copy.RandRange(2, 6);
			const TArray<FVector>& Outer = Creator->OuterCityLocations;
			// A slot whose tries all come too close to another city is given up, so fewer cities
			// than drawn are allowed.
			ASSERT_LE(Outer.Num(), OuterCount);
			if (Case.Separation == 0.0f)
			{
				ASSERT_EQ(Outer.Num(), OuterCount); // nothing rejects a candidate
			}
			const double Half = Case.SunAngle * 0.5;
			for (int32 I = 0; I < Outer.Num(); ++I)
			{
				const double Distance = FVector2D::Distance(FVector2D(Outer[I].X, Outer[I].Y), FVector2D(Center.X, Center.Y));
				// The distance counts from the world centre, not from the edge of the world. The
				// 0.1 allows for rounding in single precision at this range.
				ASSERT_GE(Distance, 50000.0 - 0.1);
				ASSERT_LE(Distance, 200000.0 + 0.1);
				ASSERT_EQ(Outer[I].Z, Creator->GetWorldMidZ());
				// Angle from -Y (the sun side), in (-180, 180].
				double FromSun = AngleOf(Outer[I], Center) + 90.0;
				// The sum can reach 270, so values above 180 wrap round: a city at angle 180 gives
				// 270, which becomes -90, a quarter turn from the sun. Without the wrap the test
				// against Half would measure the long way round.
				FromSun = FromSun > 180.0 ? FromSun - 360.0 : FromSun;
				ASSERT_GE(std::abs(FromSun), Half - 1e-3) << Seed << " " << Case.SunAngle;
				for (int32 J = 0; J < I; ++J)
				{
					ASSERT_GE(FVector2D::Distance(Flat(Outer[I]), Flat(Outer[J])), Case.Separation);
				}
				// The inner city stands on Center, so outer cities have to keep the separation
				// from it as well as from one another.
				ASSERT_GE(FVector2D::Distance(Flat(Outer[I]), Flat(Center)), Case.Separation);
				ASSERT_EQ(Creator->GetOuterCityRecords()[I].Center, FVector(Outer[I].X, Outer[I].Y, 0));
			}
			if (Case.Uniformity == 1.0f)
			{
				// Evenly spread in slot order over the allowed half circle.
				for (int32 I = 0; I < Outer.Num(); ++I)
				{
					// With 180 degrees forbidden around -90, the allowed arc runs from 0 to 180.
					// Six cities split it into slots of 30 degrees and stand in the middle of
					// them: 15, 45, up to 165. No slot is lost at separation 0, so the index is
					// the slot number.
					const double Expected = (I + 0.5) * 180.0 / OuterCount;
					double Angle = AngleOf(Outer[I], Center);
					// Rounding may put an angle near 0 slightly below it, and such a value must
					// not be turned into almost 360.
					Angle = Angle < -1e-3 ? Angle + 360.0 : Angle;
					ASSERT_NEAR(Angle, Expected, 1e-3) << Seed << " slot " << I;
				}
			}
		}
	}
}

TEST_F(FCityCreatorTest, OuterDrawsTwoPerTryAndTwoPerCity)
{
	AActor* Anchor = PlaceBounds(FVector::ZeroVector);
	// Every try fails when the separation exceeds the largest distance.
	for (const bool bBlocked : {false, true})
	{
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
			C->WorldBoundsActors = {Anchor};
			C->RandomSeed = 5;
			C->MinOuterCityCount = C->MaxOuterCityCount = 3;
			C->MaxOuterCityCenterAttempts = 4;
			// Ten million is more than two cities or a city and the centre can be apart here, so
			// all four tries of a slot are used up.
			C->MinOuterCitySeparation = bBlocked ? 1e7f : 0.0f;
			C->MinShipLocationCount = C->MaxShipLocationCount = 0;
		});
		Creator->GenerateCity();
		// The last draw is the ship count.
		const int32 Draws = 1 + 2 + (bBlocked ? 3 * 4 * 2 : 3 * (2 + 2)) + 1;
		// Blocked: 1 + 2 + 3 * 4 * 2 + 1 = 28 draws. Open: 1 + 2 + 3 * 4 + 1 = 16, since the first
		// try succeeds. A slot that found no place does not draw its two tower counts.
		EXPECT_EQ(Creator->GetGenerationStream().GetCurrentSeed(), Stepped(5, Draws).GetCurrentSeed());
		EXPECT_EQ(Creator->OuterCityLocations.Num(), bBlocked ? 0 : 3);
	}
}

TEST_F(FCityCreatorTest, SameSeedSameCity)
{
	AActor* A = PlaceBounds(FVector(0, 0, 0));
	AActor* B = PlaceBounds(FVector(450000, 10000, 300));
	// Both creators stay in the same world, so this also shows that the first city does not
	// influence the second.
	auto Run = [&](int32 Seed) {
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
			C->WorldBoundsActors = {A, B};
			C->RandomSeed = Seed;
		});
		Creator->GenerateCity();
		return Creator;
	};
	const ASolarpunk_CityCreator* First = Run(9);
	const ASolarpunk_CityCreator* Second = Run(9);
	EXPECT_EQ(First->InnerCityLocations, Second->InnerCityLocations);
	EXPECT_EQ(First->OuterCityLocations, Second->OuterCityLocations);
	// Equal final seeds mean that the two passes also made the same number of draws, including
	// those that left no visible result.
	EXPECT_EQ(First->GetGenerationStream().GetCurrentSeed(), Second->GetGenerationStream().GetCurrentSeed());
	EXPECT_EQ(First->InnerCityLocations.Num(), 3);
}

TEST_F(FCityCreatorTest, ColliderCleanUpAfterTheDelay)
{
	AActor* Anchor = PlaceBounds(FVector::ZeroVector);
	struct FCase
	{
		// Negative keeps the colliders for good, 0 removes them inside the pass, and a positive
		// value is a delay in seconds.
		float Delay;
		bool bGoneAtOnce;
		bool bGoneAfterSixSeconds;
	};
	// The pass and the delayed removal both depend on world ticks, so play has to begin before the
	// first creator is spawned.
	World->BeginPlay();
	for (const FCase& Case : {FCase{-1.0f, false, false}, FCase{0.0f, true, true}, FCase{5.0f, false, true}})
	{
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
			C->WorldBoundsActors = {Anchor};
			C->TowerColliderCleanupDelay = Case.Delay;
			C->MinTowerCount = C->MaxTowerCount = 3;
			C->MaxSpawnAttempts = 1000;
		});
		World->Tick(0.1f); // the pass
		ASSERT_TRUE(Creator->bGenerationComplete);
		// A delay of 0 leaves nothing for anyone who looks after the pass (a
		// railway starts later).
		ASSERT_EQ(Creator->GetInnerCityRecords()[0].BigTowerEnd, 3);
		// A weak pointer, because the capsule may be destroyed while the test still holds it. In
		// the case of delay 0 the array is empty and index 0 must not be read.
		const TWeakObjectPtr<UCapsuleComponent> Capsule = Case.bGoneAtOnce ? nullptr : Creator->TowerColliders[0];
		EXPECT_EQ(Creator->TowerColliders.IsEmpty(), Case.bGoneAtOnce) << Case.Delay;
		// Four seconds pass, short of the delay of 5, so nothing may have changed yet. The two
		// further seconds below take the total past it.
		for (int32 I = 0; I < 4; ++I)
		{
			World->Tick(1.0f);
		}
		EXPECT_EQ(Creator->TowerColliders.IsEmpty(), Case.bGoneAtOnce) << Case.Delay;
		for (int32 I = 0; I < 2; ++I)
		{
			World->Tick(1.0f);
		}
		EXPECT_EQ(Creator->TowerColliders.IsEmpty(), Case.bGoneAfterSixSeconds) << Case.Delay;
		if (!Case.bGoneAtOnce)
		{
			// The array being empty does not prove that the components were destroyed, so the
			// capsule itself is checked. It may be collected already or just marked, and both
			// count as gone.
			EXPECT_EQ(!Capsule.IsValid() || Capsule->IsBeingDestroyed(), Case.bGoneAfterSixSeconds) << Case.Delay;
		}
	}
}

TEST_F(FCityCreatorTest, AHandlerThatDestroysTheCreatorEndsThePass)
{
	AActor* Anchor = PlaceBounds(FVector::ZeroVector);
	for (const bool bDestroy : {false, true})
	{
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
			C->WorldBoundsActors = {Anchor};
			// Delay 0 places the clean-up in the same pass, straight after the broadcast. That is
			// the step which must not run once a handler has destroyed the creator.
			C->TowerColliderCleanupDelay = 0.0f;
		});
		// Owned elsewhere, so only the clean-up could destroy it.
		UCapsuleComponent* Capsule = NewObject<UCapsuleComponent>(Anchor, TEXT("Capsule"));
		Capsule->RegisterComponent();
		// Added by hand, so the clean-up has something to destroy although no tower is asked for.
		Creator->TowerColliders.Add(Capsule);
		UCityCompletionListener* Listener = NewObject<UCityCompletionListener>();
		Listener->ToDestroy = bDestroy ? Creator : nullptr;
		Creator->OnGenerationComplete.AddDynamic(Listener, &UCityCompletionListener::OnDone);
		Creator->GenerateCity();
		EXPECT_EQ(Listener->Calls, 1);
		EXPECT_TRUE(Creator->bGenerationComplete);
		EXPECT_EQ(Creator->IsPendingKillPending(), bDestroy);
		// If the handler leaves the creator alone the clean-up destroys the capsule; if it
		// destroys the creator, the pass has to stop and the capsule survives.
		EXPECT_EQ(Capsule->IsBeingDestroyed(), !bDestroy) << bDestroy;
		Listener->MarkAsGarbage();
	}
}

namespace
{
	// Horizontal distance from a point to a box's rectangle (0 inside).
	double DistanceToRect(const FVector& P, const FBox& Box)
	{
		// On each axis the gap is positive on the outer side of the box and clamped to 0 between
		// its edges. For a box from 0 to 10 and the point (13, 14) the gaps are 3 and 4, so the
		// distance is 5.
		const double DX = FMath::Max(FMath::Max(Box.Min.X - P.X, P.X - Box.Max.X), 0.0);
		const double DY = FMath::Max(FMath::Max(Box.Min.Y - P.Y, P.Y - Box.Max.Y), 0.0);
		return std::sqrt(DX * DX + DY * DY);
	}

	bool IsMiddleTower(const ASolarpunk_CityCreator* Creator, const UCapsuleComponent* Collider)
	{
		// An exact comparison works because the landmark's location and its capsule's location are
		// expected to be the same values, not merely close ones.
		return Creator->BigTowerLocations.Contains(Collider->GetComponentLocation());
	}

	// Two inner cities 15000 apart and up to three outer ones around them, with
	// small settings.
	void SmallTowns(ASolarpunk_CityCreator* C) { SetSmallTownSettings(C); }
}

TEST(CityGridTest, JitterHashAndCellsAgreeWithTheScript)
{
	struct FCase
	{
		int64 I;
		int64 J;
		uint32 Seed;
		float Expected;
	};
	// From Tests/Data/city_golden.py.
	for (const FCase& Case : {FCase{0LL, 0LL, 1u, 0.98787415f}, FCase{1LL, 0LL, 1u, 0.0489388704f}, FCase{0LL, 1LL, 1u, 0.43995887f},
			 FCase{-1LL, -1LL, 12345u, 0.647177041f}, FCase{7LL, -3LL, 2147483647u, 0.935629725f},
			 FCase{4294967296LL, 5LL, 99u, 0.490086079f}, FCase{4294967299LL, -8589934585LL, 42u, 0.724925935f}})
	{
		// Compared exactly, not within a tolerance: jitter places vegetation, so a difference in
		// the last bit would move the city grown from a given seed.
		EXPECT_EQ(SolarpunkCity::CellJitter(Case.I, Case.J, Case.Seed), Case.Expected) << Case.I << " " << Case.J;
	}
	// Only the low 32 bits enter the hash; the cells themselves stay apart.
	EXPECT_EQ(SolarpunkCity::CellJitter(4294967296LL, 5, 99u), SolarpunkCity::CellJitter(0, 5, 99u));
	// The division rounds down, not towards zero. Truncation would put -0.5 and 0.5 into the same
	// cell and make the cells at the origin twice as wide.
	EXPECT_EQ(SolarpunkCity::CellCoordinate(-0.5, 1.0), -1);
	// Cell numbers go past 32 bits, so cells far from the origin stay distinct although their
	// jitter repeats.
	EXPECT_EQ(SolarpunkCity::CellCoordinate(1.0e12, 1.0), 1000000000000LL);
	// Coordinates too large for a cell number end at one common limit instead of overflowing in
	// the conversion.
	EXPECT_EQ(SolarpunkCity::CellCoordinate(-1.0e300, 1.0), SolarpunkCity::CellCoordinate(-1.0e301, 1.0));
	// The horizontal test rounds each difference to float before squaring.
	EXPECT_EQ(SolarpunkCity::HorizontalDistanceSquared(FVector(1.0e8 + 1.0, 0, 5), FVector(1.0e8, 0, -7)), 1.0f);
	EXPECT_EQ(SolarpunkCity::HorizontalDistanceSquared(FVector(0.1, 0, 0), FVector(0, 0, 0)), 0.1f * 0.1f);
}

TEST_F(FCityCreatorTest, GoldenTowerCase)
{
	// Derived by hand: one city at the anchor, tries growing 70 a try, no noise.
	AActor* Anchor = PlaceBounds(FVector(1000, 2000, 0));
	ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
		C->WorldBoundsActors = {Anchor};
		C->MinOuterCityCount = C->MaxOuterCityCount = 0;
		C->MinTowerCount = C->MaxTowerCount = 2;
		// Without noise and anisotropy the distance of a try depends just on its number, which is
		// what makes the result possible to derive by hand.
		C->NoiseStrength = 0.0f;
		C->AnisotropyStrength = 0.0f;
		C->StartOffset = 0.0f;
		C->AdditionalTowerSpacing = 0.0f;
		C->RadiusGrowthPerAttempt = 70.0f;
		C->TowerColliderCleanupDelay = -1.0f;
	});
	Creator->GenerateCity();
	ASSERT_EQ(Creator->TowerColliders.Num(), 2);
	// Tower 1 on the centre; tries 2-18 (70 .. 1190 out) touch it (600 + 600);
	// try 19 lands 18 * 70 = 1260 out along draw 41. From Tests/Data/city_golden.py:
	const FVector Second(198.02892446517944, 1028.175721168518, -120500.0);
	// The try that succeeds uses draw 41: three counts, one anisotropy angle, two draws for each
	// of the 18 tries before it, then its own angle.
	const int32 SeedAfterPass = 1212687954;
	// The base lies 500 below the world's bottom: top 0, minus the depth 120000, minus 500.
	EXPECT_EQ(Creator->TowerColliders[0]->GetComponentLocation(), FVector(1000, 2000, -120500));
	// Two towers of radius 600 need 1200 between their centres. Growing by 70 a try, 17 * 70 =
	// 1190 is still too close and 18 * 70 = 1260 is the first distance that fits.
	EXPECT_EQ(Creator->TowerColliders[1]->GetComponentLocation(), Second);
	EXPECT_EQ(Creator->InnerCityTowerLocations, (TArray<FVector>{FVector(1000, 2000, -120500), Second}));
	EXPECT_EQ(Creator->GetGenerationStream().GetCurrentSeed(), SeedAfterPass);
	EXPECT_NEAR(FVector2D::Distance(Flat(Second), FVector2D(1000, 2000)), 1260.0, 1e-3);
	for (const UCapsuleComponent* Collider : Creator->TowerColliders)
	{
		EXPECT_EQ(Collider->GetUnscaledCapsuleRadius(), 600.0f);
		// The half height is four times the radius: 4 * 600 = 2400.
		EXPECT_EQ(Collider->GetUnscaledCapsuleHalfHeight(), 2400.0f);
		EXPECT_TRUE(Collider->ComponentHasTag(NAME_City));
		// Colliders answer overlap queries but take no part in the physics simulation.
		EXPECT_EQ(Collider->GetCollisionEnabled(), ECollisionEnabled::QueryOnly);
		EXPECT_EQ(Collider->GetAttachParent(), Creator->GetRootComponent());
		EXPECT_TRUE(Collider->IsRegistered());
	}
	const FSolarpunkCityRecord& Record = Creator->GetInnerCityRecords()[0];
	// First is included and End is not, so End minus First is the number of towers.
	EXPECT_EQ(Record.BigTowerFirst, 0);
	EXPECT_EQ(Record.BigTowerEnd, 2);
	// No small towers: both small indices at the end of the big range.
	EXPECT_EQ(Record.SmallTowerFirst, 2);
	EXPECT_EQ(Record.SmallTowerEnd, 2);
	// Landmarks belong to outer cities, and here there are none, so the inner big towers do not
	// appear in this list.
	EXPECT_TRUE(Creator->BigTowerLocations.IsEmpty());
}

TEST_F(FCityCreatorTest, TowerDrawAccounting)
{
	AActor* Anchor = PlaceBounds(FVector(0, 0, 0));
	struct FCase
	{
		const char* Name;
		std::function<void(ASolarpunk_CityCreator*)> Setup;
		int32 CityDraws;
		int32 Towers;
	};
	// The limit holds for a city's whole placement loop, not for one tower: the last case asks for
	// four small towers and still makes 25 tries in total.
	constexpr int32 Tries = 25;
	const std::vector<FCase> Cases = {
		// L = sqrt(2) * 600 * 0.005 < growth 5: try 1 stands on the centre (theta,
		// extra), every later try has radius 0 and costs its theta only.
		{"full falloff", [](ASolarpunk_CityCreator* C) {
			 // Worked through: L is about 4.24, below the 5 that the second try would need. The
			 // city costs 1 + 25 + 1 = 27 draws and ends with one tower of the two asked for.
			 C->MinTowerCount = C->MaxTowerCount = 2;
			 C->AdditionalTowerSpacing = 0.0f;
			 C->NoiseStrength = 0.0f;
			 C->InnerCityWidthFalloffRadiusMultiplier = 0.005f;
			 C->InnerCityWidthFalloffStrength = 1.0f;
		 }, 1 + Tries + 1, 1},
		// A start offset of infinity: every candidate is spent after its extra.
		{"non-finite candidate", [](ASolarpunk_CityCreator* C) {
			 // An infinite position fails at once, yet it uses up a try, so the loop still ends: 1
			 // + 2 + 2 * 25 = 53 draws and no tower.
			 C->MinTowerCount = C->MaxTowerCount = 2;
			 C->StartOffset = std::numeric_limits<float>::infinity();
		 }, 1 + 2 + 2 * Tries, 0},
		// Small towers only: the big loop makes no try, the first small one
		// stands on the centre; each small try costs theta, radius and extra.
		{"small only", [](ASolarpunk_CityCreator* C) {
			 // The small tower's radius is drawn per tower, which is why its try costs three draws
			 // where a big one costs two.
			 C->MinInnerSmallTowerCount = C->MaxInnerSmallTowerCount = 1;
			 C->NoiseStrength = 0.0f;
		 }, 1 + 3, 1},
		// Small towers of radius 0: every try is spent before its extra.
		{"small radius 0", [](ASolarpunk_CityCreator* C) {
			 // Angle and radius are drawn before the radius is found to be 0, so 25 tries cost 50
			 // draws, and with the anisotropy angle 51.
			 C->MinInnerSmallTowerCount = C->MaxInnerSmallTowerCount = 4;
			 C->SmallTowerColliderRadiusMin = C->SmallTowerColliderRadiusMax = 0.0f;
		 }, 1 + 2 * Tries, 0},
	};
	for (const FCase& Case : Cases)
	{
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
			C->WorldBoundsActors = {Anchor};
			C->MinOuterCityCount = C->MaxOuterCityCount = 0;
			C->MaxSpawnAttempts = Tries;
			C->TowerColliderCleanupDelay = -1.0f;
			Case.Setup(C);
		});
		Creator->GenerateCity();
		// The 3 stands for the outer count and the inner city's two counts, the final 1 for the
		// ship count.
		EXPECT_EQ(Creator->GetGenerationStream().GetCurrentSeed(), Stepped(1337, 3 + Case.CityDraws + 1).GetCurrentSeed()) << Case.Name;
		ASSERT_EQ(Creator->TowerColliders.Num(), Case.Towers) << Case.Name;
		for (const UCapsuleComponent* Collider : Creator->TowerColliders)
		{
			// A tower that was placed stands exactly on the centre, since the first try starts at
			// distance 0.
			EXPECT_EQ(FVector2D(Collider->GetComponentLocation().X, Collider->GetComponentLocation().Y), FVector2D(0, 0)) << Case.Name;
		}
	}
}

TEST_F(FCityCreatorTest, TowerInvariantsOverSeeds)
{
	AActor* West = PlaceBounds(FVector(0, 0, 0));
	AActor* East = PlaceBounds(FVector(15000, 0, 0));
	// The default depth and the 500 below it. Track boxes have to lie at this height to be
	// noticed, because the probe is made at the tower base.
	const double BaseZ = -120000.0 - 500.0;
	const AActor* Track = PlaceTrack(FVector(3000, 0, BaseZ), FVector(300, 8000, 500));
	// The mirror image of the track box without its tag, so both sides of the centre offer the
	// same chance of a hit.
	const AActor* Untagged = PlaceTrack(FVector(-3000, 0, BaseZ), FVector(300, 8000, 500), false);
	const FBox TrackBox = Track->GetComponentsBoundingBox(true);
	const FBox UntaggedBox = Untagged->GetComponentsBoundingBox(true);
	// Counts taken over all seeds, checked at the end. They show that the loops met the situations
	// they are meant to test and did not pass for lack of towers.
	int32 InUntagged = 0;
	int32 Middles = 0;
	for (int32 Seed = 1; Seed <= 20; ++Seed)
	{
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
			C->WorldBoundsActors = {West, East};
			C->RandomSeed = Seed;
			SmallTowns(C);
		});
		Creator->GenerateCity();
		const TArray<UCapsuleComponent*>& Colliders = Creator->TowerColliders;
		ASSERT_EQ(Creator->GetInnerCityRecords().Num(), 2);
		ASSERT_GE(Colliders.Num(), 16);
		for (int32 B = 0; B < Colliders.Num(); ++B)
		{
			const UCapsuleComponent* Later = Colliders[B];
			const FVector P = Later->GetComponentLocation();
			ASSERT_EQ(P.Z, BaseZ);
			if (IsMiddleTower(Creator, Later))
			{
				++Middles;
				// A landmark is placed without tests, so its own distances prove nothing. It stays
				// in the inner loop as collider A, where later towers must keep clear of it.
				continue;
			}
			const double R = Later->GetScaledCapsuleRadius();
			for (int32 A = 0; A < B; ++A)
			{
				const double Apart = R + Colliders[A]->GetScaledCapsuleRadius();
				// The pair is compared by the sum of the two radii alone: any additional spacing
				// may make the gap larger but not smaller.
				ASSERT_GE(FVector2D::Distance(Flat(P), Flat(Colliders[A]->GetComponentLocation())), Apart - 1e-3) << Seed << " " << A << " " << B;
			}
			// A tower keeps its radius plus 800 from the rectangle of a tagged box.
			ASSERT_GT(DistanceToRect(P, TrackBox), R + 800.0 - 1e-3) << Seed << " tower " << B;
			// Counts towers that the track rule would have refused if this box carried the tag.
			InUntagged += DistanceToRect(P, UntaggedBox) < R + 800.0 ? 1 : 0;
		}
		// The records partition the colliders, city by city, in placement order.
		int32 Next = 0;
		int32 InnerBig = 0;
		TArray<FSolarpunkCityRecord> Records = Creator->GetInnerCityRecords();
		// Inner cities are built before outer ones, so joining the records in this order follows
		// the order of the colliders.
		Records.Append(Creator->GetOuterCityRecords());
		for (const FSolarpunkCityRecord& Record : Records)
		{
			// A city's range starts where the previous one ended. With the small range starting at
			// the end of the big one, no collider is left out or counted twice.
			ASSERT_EQ(Record.BigTowerFirst, Next);
			ASSERT_LE(Record.BigTowerFirst, Record.BigTowerEnd);
			ASSERT_EQ(Record.BigTowerEnd, Record.SmallTowerFirst);
			ASSERT_LE(Record.SmallTowerFirst, Record.SmallTowerEnd);
			Next = Record.SmallTowerEnd;
		}
		EXPECT_EQ(Next, Colliders.Num());
		for (const FSolarpunkCityRecord& Record : Creator->GetInnerCityRecords())
		{
			InnerBig += Record.BigTowerEnd - Record.BigTowerFirst;
		}
		// The list holds the big towers of the inner cities; small ones and outer ones are kept
		// out of it.
		EXPECT_EQ(Creator->InnerCityTowerLocations.Num(), InnerBig);
		// The first outer city always has its landmark first in its range.
		const FSolarpunkCityRecord& FirstOuter = Creator->GetOuterCityRecords()[0];
		// The landmark goes first, so the other towers of its city are tested against it and not
		// the other way round.
		EXPECT_EQ(Colliders[FirstOuter.BigTowerFirst]->GetComponentLocation(), Creator->BigTowerLocations[0]);
	}
	EXPECT_GT(InUntagged, 0); // an untagged box blocks nothing
	EXPECT_GT(Middles, 20);
}

TEST_F(FCityCreatorTest, TheGridAnswersAsTheScan)
{
	AActor* West = PlaceBounds(FVector(0, 0, 0));
	AActor* East = PlaceBounds(FVector(15000, 0, 0));
	// A stream of its own, so drawing query points does not disturb the creators' streams.
	FRandomStream Queries(4242);
	for (int32 Seed = 1; Seed <= 6; ++Seed)
	{
		// The whole pass with the grid and with the scan: the same city.
		ASolarpunk_CityCreator* Runs[2];
		for (int32 Run = 0; Run < 2; ++Run)
		{
			Runs[Run] = MakeCreator([&](ASolarpunk_CityCreator* C) {
				C->WorldBoundsActors = {West, East};
				C->RandomSeed = Seed;
				// Run 0 looks up neighbours in the grid, run 1 compares with the whole list. One
				// wrong answer would change which tries succeed, and from there all later draws
				// and positions.
				C->bUseTowerGrid = Run == 0;
				SmallTowns(C);
			});
			Runs[Run]->GenerateCity();
		}
		ASSERT_EQ(Runs[0]->TowerColliders.Num(), Runs[1]->TowerColliders.Num());
		for (int32 I = 0; I < Runs[0]->TowerColliders.Num(); ++I)
		{
			ASSERT_EQ(Runs[0]->TowerColliders[I]->GetComponentLocation(), Runs[1]->TowerColliders[I]->GetComponentLocation());
		}
		EXPECT_EQ(Runs[0]->GetGenerationStream().GetCurrentSeed(), Runs[1]->GetGenerationStream().GetCurrentSeed());
		// Queries anywhere, and on the very edge of every collider's reach.
		const ASolarpunk_CityCreator* City = Runs[0];
		for (int32 Q = 0; Q < 2000; ++Q)
		{
			// The area reaches well past the cities, so queries in empty cells and far outside the
			// built region are covered too.
			const FVector P(Queries.FRandRange(-40000.0f, 55000.0f), Queries.FRandRange(-40000.0f, 40000.0f), 0.0);
			const float R = Queries.FRandRange(0.0f, 5000.0f);
			const float Extra = Queries.FRandRange(0.0f, 1000.0f);
			ASSERT_EQ(City->TowerOverlaps(P, R, Extra), City->TowerOverlapsByScan(P, R, Extra)) << P.X << " " << P.Y;
		}
		for (const UCapsuleComponent* Collider : City->TowerColliders)
		{
			// The distance at which the query circle, its extra spacing and the collider just
			// touch.
			const float Reach = Collider->GetScaledCapsuleRadius() + 300.0f + 50.0f;
			// Just inside, on and just outside the limit. Here a grid that visits too few
			// neighbouring cells, or compares with a different rounding, would disagree with the
			// scan.
			for (const double Step : {-0.01, 0.0, 0.01})
			{
				const FVector P = Collider->GetComponentLocation() + FVector(Reach + Step, 0.0, 0.0);
				ASSERT_EQ(City->TowerOverlaps(P, 300.0f, 50.0f), City->TowerOverlapsByScan(P, 300.0f, 50.0f));
			}
		}
	}
}

TEST_F(FCityCreatorTest, MiddleTowersSkipTheOverlapAndTrackTests)
{
	// Uniformity 1 and one slot: the outer city sits at angle 90 degrees, 20000
	// out, right on a track box and on top of an inner tower placed there.
	AActor* Anchor = PlaceBounds(FVector(0, 20000, 0));
	AActor* Centre = PlaceBounds(FVector(0, 0, 0));
	const double BaseZ = -120000.0 - 500.0;
	AActor* Track = PlaceTrack(FVector(0, 20000, BaseZ), FVector(3000, 3000, 500));
	ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
		// Two bounds actors put the world centre halfway, at (0, 10000). The huge diameter per
		// city allows one inner city, which takes the second anchor; it has no towers in this half
		// of the test.
		C->WorldBoundsActors = {Centre, Anchor};
		C->MapDiameterPerCity = 1.0e6f;
		C->MinOuterCityCount = C->MaxOuterCityCount = 1;
		C->MinOuterCityDistance = C->MaxOuterCityDistance = 10000.0f;
		C->OuterCityRingUniformity = 1.0f;
		C->SunForbiddenAngle = 0.0f;
		C->MinOuterCitySeparation = 0.0f;
		// One landmark and up to two ordinary towers, so both rules can be compared within a
		// single city.
		C->MinOuterTowerCount = C->MaxOuterTowerCount = 3;
		C->MaxSpawnAttempts = 2000;
		C->TowerColliderCleanupDelay = -1.0f;
	});
	// The world centre is (0, 10000): the slot's angle (0.5 * 360 - 90 = 90
	// degrees) puts the city at (0, 20000).
	Creator->GenerateCity();
	ASSERT_EQ(Creator->OuterCityLocations.Num(), 1);
	EXPECT_NEAR(Creator->OuterCityLocations[0].X, 0.0, 1e-2);
	EXPECT_NEAR(Creator->OuterCityLocations[0].Y, 20000.0, 1e-2);
	ASSERT_EQ(Creator->BigTowerLocations.Num(), 1);
	const FSolarpunkCityRecord& Record = Creator->GetOuterCityRecords()[0];
	ASSERT_GE(Record.BigTowerEnd - Record.BigTowerFirst, 1);
	// The landmark stands in the track box; the other big towers keep clear.
	const UCapsuleComponent* Middle = Creator->TowerColliders[Record.BigTowerFirst];
	EXPECT_NEAR(Middle->GetComponentLocation().Y, 20000.0, 1e-2);
	const float MiddleRadius = Middle->GetUnscaledCapsuleRadius();
	EXPECT_GE(MiddleRadius, 2000.0f);
	EXPECT_LE(MiddleRadius, 4000.0f);
	// Landmarks use the same factor of 4 between radius and half height as the other big towers.
	EXPECT_EQ(Middle->GetUnscaledCapsuleHalfHeight(), MiddleRadius * 4.0f);
	// Starts after the landmark. The ordinary towers of an outer city have radius 1200 and need
	// 800 more from the track, 2000 in all.
	for (int32 I = Record.BigTowerFirst + 1; I < Record.BigTowerEnd; ++I)
	{
		const FVector P = Creator->TowerColliders[I]->GetComponentLocation();
		EXPECT_GT(DistanceToRect(P, FBox(FVector(-3000, 17000, 0), FVector(3000, 23000, 0))), 1200.0 + 800.0 - 1e-3);
	}

	// An inner tower under the landmark: the landmark is still built there.
	Track->Destroy();
	ASolarpunk_CityCreator* Over = MakeCreator([&](ASolarpunk_CityCreator* C) {
		C->WorldBoundsActors = {Anchor};
		C->NoiseStrength = 0.0f;
		C->MinTowerCount = C->MaxTowerCount = 1;
		C->MinOuterCityCount = C->MaxOuterCityCount = 1;
		// One unit from the centre puts the landmark almost exactly on the inner tower, deep
		// inside its radius.
		C->MinOuterCityDistance = C->MaxOuterCityDistance = 1.0f;
		C->MinOuterCitySeparation = 0.0f;
		C->MinOuterTowerCount = C->MaxOuterTowerCount = 1; // the landmark alone
		C->TowerColliderCleanupDelay = -1.0f;
	});
	Over->GenerateCity();
	ASSERT_EQ(Over->TowerColliders.Num(), 2);
	// Less than 2 apart, where the overlap test would have demanded the sum of both radii.
	EXPECT_LT(FVector2D::Distance(Flat(Over->TowerColliders[0]->GetComponentLocation()), Flat(Over->TowerColliders[1]->GetComponentLocation())), 2.0);
}

TEST_F(FCityCreatorTest, TheTrackProbeSitsAtTheTowerBase)
{
	// A track box around the centre at the world's middle height is far above
	// the probe and blocks nothing; the same box at the base blocks the centre.
	AActor* Anchor = PlaceBounds(FVector(0, 0, 0));
	for (const bool bAtBase : {false, true})
	{
		// The upper box spans -60500 to -59500, about 60000 above the base, so the two runs differ
		// in height alone.
		AActor* Track = PlaceTrack(FVector(0, 0, bAtBase ? -120500.0 : -60000.0), FVector(200, 200, 500));
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
			C->WorldBoundsActors = {Anchor};
			C->MinOuterCityCount = C->MaxOuterCityCount = 0;
			C->MinTowerCount = C->MaxTowerCount = 1;
			C->NoiseStrength = 0.0f;
			C->TowerColliderCleanupDelay = -1.0f;
		});
		Creator->GenerateCity();
		ASSERT_EQ(Creator->TowerColliders.Num(), 1);
		const double FromCentre = FVector2D::Distance(Flat(Creator->TowerColliders[0]->GetComponentLocation()), FVector2D(0, 0));
		if (bAtBase)
		{
			// Half the box 200, plus the radius 600, plus the clearance 800: a tower pushed out
			// from the centre must be more than 1600 away.
			EXPECT_GT(FromCentre, 600.0 + 800.0 + 200.0 - 1e-3);
		}
		else
		{
			EXPECT_EQ(FromCentre, 0.0);
		}
		// A box left in the world would also stand in the way of the next run.
		Track->Destroy();
	}
}

namespace
{
	struct FTowerEvent
	{
		FVector Location;
		float Radius;
		bool bInner;
		bool bMiddle;
		bool bSmall;
	};

	// A content class of the creator that records its tower events; OnEvent may
	// act on the creator.
	UClass* RecordingCityClass(const TCHAR* Name, std::vector<FTowerEvent>& Events, std::function<void(UObject*)> OnEvent = {})
	{
		UClass* Class = UClass::CreateRuntimeClass(Name, ASolarpunk_CityCreator::StaticClass());
		// The event is implemented under its name on a class derived from the creator, which is
		// how native code looks it up. Events is captured by reference and must outlive the
		// creators of this class; OnEvent is copied.
		ImplementEvent(Class, NAME_Solarpunk_CityCreator_SpawnTower,
			[&Events, OnEvent](UObject* Self, FVector Location, float Radius, bool bInner, bool bMiddle, bool bSmall) {
				Events.push_back({Location, Radius, bInner, bMiddle, bSmall});
				// The event is recorded first, so a handler that destroys the creator still leaves
				// a trace of the call.
				if (OnEvent)
				{
					OnEvent(Self);
				}
			});
		return Class;
	}
}

TEST_F(FCityCreatorTest, TowerEventsFollowThePlacement)
{
	AActor* West = PlaceBounds(FVector(0, 0, 0));
	AActor* East = PlaceBounds(FVector(15000, 0, 0));
	std::vector<FTowerEvent> Events;
	UClass* Content = RecordingCityClass(TEXT("CityRecordingTowerEvents"), Events);
	for (const bool bClasses : {true, false})
	{
		Events.clear();
		// Spawned from the content class and not through MakeCreator, which would create the plain
		// native class without an event.
		ASolarpunk_CityCreator* Creator = World->SpawnActor<ASolarpunk_CityCreator>(Content);
		Creator->bUseRandomSeed = true;
		Creator->RandomSeed = 3;
		Creator->WorldBoundsActors = {West, East};
		SmallTowns(Creator);
		if (bClasses)
		{
			Creator->TowerClasses = {AActor::StaticClass()};
		}
		Creator->GenerateCity();
		if (!bClasses)
		{
			// No tower classes: no event, but the same towers.
			EXPECT_TRUE(Events.empty());
			EXPECT_GT(Creator->TowerColliders.Num(), 16);
			continue;
		}
		// One event per collider, in placement order, with its kind.
		ASSERT_EQ(Events.size(), static_cast<size_t>(Creator->TowerColliders.Num()));
		auto Check = [&](const FSolarpunkCityRecord& Record, bool bInner) {
			for (int32 I = Record.BigTowerFirst; I < Record.SmallTowerEnd; ++I)
			{
				const UCapsuleComponent* Collider = Creator->TowerColliders[I];
				const FTowerEvent& Event = Events[I];
				ASSERT_EQ(Event.Location, Collider->GetComponentLocation()) << I;
				ASSERT_EQ(Event.Radius, Collider->GetUnscaledCapsuleRadius()) << I;
				ASSERT_EQ(Event.bInner, bInner) << I;
				ASSERT_EQ(Event.bMiddle, IsMiddleTower(Creator, Collider)) << I;
				ASSERT_EQ(Event.bSmall, I >= Record.SmallTowerFirst) << I;
			}
		};
		for (const FSolarpunkCityRecord& Record : Creator->GetInnerCityRecords())
		{
			Check(Record, true);
		}
		for (const FSolarpunkCityRecord& Record : Creator->GetOuterCityRecords())
		{
			Check(Record, false);
		}
	}
}

TEST_F(FCityCreatorTest, AnEventHandlerThatDestroysTheCreatorStopsTheEvents)
{
	AActor* Anchor = PlaceBounds(FVector(0, 0, 0));
	std::vector<FTowerEvent> Events;
	UClass* Content = RecordingCityClass(TEXT("CityDestroyedByItsTower"), Events, [](UObject* Self) { Cast<AActor>(Self)->Destroy(); });
	ASolarpunk_CityCreator* Creator = World->SpawnActor<ASolarpunk_CityCreator>(Content);
	Creator->bUseRandomSeed = true;
	Creator->WorldBoundsActors = {Anchor};
	Creator->MinTowerCount = Creator->MaxTowerCount = 3;
	Creator->MaxSpawnAttempts = 1000;
	// Two ships are asked for, so an empty list afterwards means that the step was skipped, not
	// that it had nothing to do.
	Creator->MinShipLocationCount = Creator->MaxShipLocationCount = 2;
	Creator->TowerClasses = {AActor::StaticClass()};
	Creator->GenerateCity();
	// Three towers were to be placed, but after the first event the creator is gone and no further
	// event may be raised on it.
	EXPECT_EQ(Events.size(), 1u);
	// Neither the ship step nor the completion ran on the destroyed creator.
	EXPECT_TRUE(Creator->ShipLocations.IsEmpty());
	EXPECT_FALSE(Creator->bGenerationComplete);
}

namespace
{
	// Count outer cities evenly around the world centre at Distance, each its
	// landmark alone; the inner city has no tower.
	void Landmarks(ASolarpunk_CityCreator* C, int32 Count, float Distance)
	{
		C->MinOuterCityCount = C->MaxOuterCityCount = Count;
		C->MinOuterCityDistance = C->MaxOuterCityDistance = Distance;
		C->OuterCityRingUniformity = 1.0f;
		C->SunForbiddenAngle = 0.0f;
		// Separation 0 and uniformity 1 mean that no slot is lost, so Count cities really stand at
		// equal angles and the tests can calculate the distances between them.
		C->MinOuterCitySeparation = 0.0f;
		C->MinOuterTowerCount = C->MaxOuterTowerCount = 1;
		// The first outer city has a landmark in any case; the probability of 1 gives the others
		// theirs.
		C->OuterCityMiddleTowerProbability = 1.0f;
		C->TowerColliderCleanupDelay = -1.0f;
	}

	// The pass's draws before the bridges with Count landmark cities (outer
	// count, inner counts; per city a try, its counts, the anisotropy angle,
	// the landmark's decision and radius), plus the ship count after them.
	int32 LandmarkDraws(int32 Count) { return 1 + 2 + Count * 7 + 1; }
}

TEST(CityGridTest, CrossingsAreStrict)
{
	struct FCase
	{
		FVector2D P1, P2, Q1, Q2;
		bool bCross;
	};
	for (const FCase& Case : {
			 FCase{{0, 0}, {10, 10}, {0, 10}, {10, 0}, true},   // an X
			 FCase{{0, 0}, {10, 0}, {5, -1}, {5, 1}, true},     // a plus
			 FCase{{0, 0}, {10, 0}, {5, 0}, {5, 5}, false},     // a T: one end on the other
			 FCase{{0, 0}, {10, 0}, {10, 0}, {20, 5}, false},   // end to end
			 FCase{{0, 0}, {10, 0}, {5, 0}, {15, 0}, false},    // collinear overlap
			 FCase{{0, 0}, {10, 0}, {0, 1}, {10, 1}, false},    // parallel
			 FCase{{0, 0}, {10, 10}, {11, 0}, {20, -10}, false} // apart
		 })
	{
		EXPECT_EQ(SolarpunkCity::SegmentsCross(Case.P1, Case.P2, Case.Q1, Case.Q2), Case.bCross);
		// The answer must not depend on which of the two segments is named first.
		EXPECT_EQ(SolarpunkCity::SegmentsCross(Case.Q1, Case.Q2, Case.P1, Case.P2), Case.bCross);
	}
}

TEST_F(FCityCreatorTest, BridgePiecesAndTheirDraws)
{
	AActor* Anchor = PlaceBounds(FVector(0, 0, 0));
	UStaticMesh* Piece = MakeMesh(TEXT("BridgePiece"));
	const ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer();
	struct FCase
	{
		const char* Name;
		int32 Cities;
		// From the world centre. Two landmarks stand opposite each other, so the bridge is twice
		// as long: 1250 gives 2500.
		float Distance;
		int32 MaxPerTower;
		bool bTrackBetween;
		bool bEmptyMesh;
		int32 BridgeDraws;
		// Pieces are centred in the length. A bridge of 2500 holds two pieces of 1000, leaves 250
		// at either end, and has piece centres at 250 + 500 = 750 and at 1750.
		std::vector<float> Along; // piece distances from the first landmark
		float PieceLength = 1000.0f;
	};
	// The draws come in three stages: a score for each candidate pair, a decision for each pair
	// after the forced one whose towers may still take a bridge, and a mesh for a bridge that has
	// pieces. For three landmarks at degree 2 that is 3 + 2 + 0.
	const std::vector<FCase> Cases = {
		// 950 apart: built (its draw for the score) without a piece or a mesh draw.
		{"950", 2, 475.0f, 2, false, false, 1, {}},
		{"2500", 2, 1250.0f, 2, false, false, 1 + 1, {750.0f, 1750.0f}},
		// An empty mesh entry: the mesh is drawn, no piece is laid.
		{"empty mesh", 2, 1250.0f, 2, false, true, 1 + 1, {}},
		// A track box between the towers leaves no candidate: no draw at all.
		{"over the track", 2, 1250.0f, 2, true, false, 0, {}},
		// Three landmarks 866 apart: the forced bridge has no piece but counts at
		// its towers, so with one bridge a tower the others are not even drawn.
		{"degree 1", 3, 500.0f, 1, false, false, 3, {}},
		{"degree 2", 3, 500.0f, 2, false, false, 3 + 2, {}},
		{"no limit", 3, 500.0f, 0, false, false, 3 + 2, {}},
		// 120000 pieces of length 1 exceed the limit: no candidate, no draw.
		{"too many pieces", 2, 60000.0f, 2, false, false, 0, {}, 1.0f},
	};
	for (const FCase& Case : Cases)
	{
		// The box lies at height 0, far above the bridge near -120200, and still rules it out: the
		// distance to the track is measured horizontally.
		AActor* Track = Case.bTrackBetween ? PlaceTrack(FVector(0, 0, 0), FVector(10, 10, 10)) : nullptr;
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
			C->WorldBoundsActors = {Anchor};
			Landmarks(C, Case.Cities, Case.Distance);
			C->BridgeMeshes = {Case.bEmptyMesh ? nullptr : Piece};
			C->BridgeConnectionProbability = 1.0f;
			C->MaxBridgesPerTower = Case.MaxPerTower;
			C->BridgeHeightOffset = 300.0f;
			C->BridgeMeshLength = Case.PieceLength;
		});
		// The optimiser is shared by all cases, so just the instances added after this count
		// belong to the current one.
		const int32 Before = InstanceCount(Optimizer, Piece);
		Creator->GenerateCity();
		ASSERT_EQ(Creator->BigTowerLocations.Num(), Case.Cities) << Case.Name;
		EXPECT_EQ(Creator->GetGenerationStream().GetCurrentSeed(), Stepped(1337, LandmarkDraws(Case.Cities) + Case.BridgeDraws).GetCurrentSeed())
			<< Case.Name;
		const TArray<FVector2D>& Points = Creator->GetBridgePoints();
		// The piece locations are kept also as flat points; they and the instances must agree in
		// number and order.
		ASSERT_EQ(Points.Num(), static_cast<int32>(Case.Along.size())) << Case.Name;
		ASSERT_EQ(InstanceCount(Optimizer, Piece) - Before, Points.Num()) << Case.Name;
		const FVector From = Creator->BigTowerLocations[0];
		for (int32 K = 0; K < Points.Num(); ++K)
		{
			EXPECT_NEAR(FVector2D::Distance(Points[K], Flat(From)), Case.Along[K], 1e-2) << Case.Name;
			const FTransform Instance = WorldInstance(Optimizer, Piece, Before + K);
			EXPECT_NEAR(Instance.GetLocation().Z, From.Z + 300.0, 1e-6);
			EXPECT_NEAR(Instance.GetLocation().X, Points[K].X, 1e-6);
			// Turned along the bridge: from (1250, 0) towards (-1250, 0).
			EXPECT_NEAR(std::abs(Instance.Rotator().Yaw), 180.0, 1e-3);
		}
		if (Track != nullptr)
		{
			Track->Destroy();
		}
	}
}

namespace
{
	// Orientation of C against the line A-B, in double.
	double Orient(const FVector2D& A, const FVector2D& B, const FVector2D& C)
	{
		// Twice the signed area of the triangle: positive when C lies left of A to B, 0 when it
		// lies on the line. Divided by the length of A-B it is the distance of C from the line.
		return (B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X);
	}
}

TEST_F(FCityCreatorTest, BridgeInvariantsOverSeeds)
{
	AActor* Anchor = PlaceBounds(FVector(0, 0, 0));
	UStaticMesh* Pieces[2] = {MakeMesh(TEXT("BridgeA")), MakeMesh(TEXT("BridgeB"))};
	const ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer();
	std::vector<FTowerEvent> Events;
	UClass* Content = RecordingCityClass(TEXT("CityRecordingBridgeTowers"), Events);
	int32 Skipped = 0;
	// With 0.7 the optional bridges vary from seed to seed; with 0 the forced bridge remains
	// alone.
	for (const float Probability : {0.7f, 0.0f})
	{
		for (int32 Seed = 1; Seed <= 20; ++Seed)
		{
			Events.clear();
			int32 Before[2] = {InstanceCount(Optimizer, Pieces[0]), InstanceCount(Optimizer, Pieces[1])};
			ASolarpunk_CityCreator* Creator = World->SpawnActor<ASolarpunk_CityCreator>(Content);
			Creator->bUseRandomSeed = true;
			Creator->RandomSeed = Seed;
			Creator->WorldBoundsActors = {Anchor};
			Creator->MinTowerCount = Creator->MaxTowerCount = 0;
			Creator->MinInnerSmallTowerCount = Creator->MaxInnerSmallTowerCount = 0;
			Creator->MinShipLocationCount = Creator->MaxShipLocationCount = 0;
			Creator->MinOuterCityCount = 4;
			Creator->MaxOuterCityCount = 8;
			Creator->MinOuterCityDistance = 30000.0f;
			Creator->MaxOuterCityDistance = 60000.0f;
			// Landmarks are at least 20000 apart, so a bridge that was built has at least 20
			// pieces and can be recognised by them.
			Creator->MinOuterCitySeparation = 20000.0f;
			Creator->OuterCityRingUniformity = 0.2f;
			Creator->OuterCityMiddleTowerProbability = 1.0f;
			Creator->MinOuterTowerCount = Creator->MaxOuterTowerCount = 1;
			Creator->MinOuterSmallTowerCount = 5;
			Creator->MaxOuterSmallTowerCount = 10;
			Creator->MaxSpawnAttempts = 3000;
			Creator->BridgeSmallTowerClearance = 4000.0f;
			Creator->BridgeMeshes = {Pieces[0], Pieces[1]};
			Creator->BridgeConnectionProbability = Probability;
			Creator->TowerClasses = {AActor::StaticClass()};
			Creator->TowerColliderCleanupDelay = -1.0f;
			Creator->GenerateCity();

			const TArray<FVector>& Towers = Creator->BigTowerLocations;
			const int32 N = Towers.Num();
			ASSERT_GE(N, 2) << Seed;
			// Every piece lies on the line between two landmarks, turned along it.
			std::vector<std::vector<double>> Along(N * N);
			int32 Total = 0;
			for (int32 M = 0; M < 2; ++M)
			{
				for (int32 K = Before[M]; K < InstanceCount(Optimizer, Pieces[M]); ++K, ++Total)
				{
					const FTransform Instance = WorldInstance(Optimizer, Pieces[M], K);
					const FVector2D P = Flat(Instance.GetLocation());
					const double Yaw = Instance.Rotator().Yaw;
					bool bFound = false;
					for (int32 I = 0; I < N && !bFound; ++I)
					{
						for (int32 J = I + 1; J < N && !bFound; ++J)
						{
							const FVector2D A = Flat(Towers[I]);
							const FVector2D B = Flat(Towers[J]);
							const double Length = FVector2D::Distance(A, B);
							const double Off = std::abs(Orient(A, B, P)) / Length;
							const double Dir = std::atan2(B.Y - A.Y, B.X - A.X) * 180.0 / 3.14159265358979;
							// The remainder brings the difference of the angles into -180 to 180,
							// so 179.9999 and -179.9999 count as equal. A piece turned the other
							// way would be 180 off and fail: bridges run from the earlier landmark
							// to the later one.
							if (Off < 0.05 && std::abs(std::remainder(Yaw - Dir, 360.0)) < 1e-3)
							{
								Along[I * N + J].push_back(FVector2D::Distance(A, P));
								bFound = true;
							}
						}
					}
					ASSERT_TRUE(bFound) << Seed << " piece " << K;
				}
			}
			ASSERT_EQ(Total, Creator->GetBridgePoints().Num());
			// Each bridge: floor(d / 1000) pieces, a piece length apart, centred.
			std::vector<std::pair<int32, int32>> Built;
			std::vector<int32> Degree(N, 0);
			int32 Longest[2] = {0, 1};
			for (int32 I = 0; I < N; ++I)
			{
				for (int32 J = I + 1; J < N; ++J)
				{
					const double Length = FVector::Dist(Towers[I], Towers[J]);
					// Strictly longer, so on a tie the pair met first is kept.
					if (Length > FVector::Dist(Towers[Longest[0]], Towers[Longest[1]]))
					{
						Longest[0] = I;
						Longest[1] = J;
					}
					std::vector<double>& Row = Along[I * N + J];
					if (Row.empty())
					{
						continue;
					}
					// The pieces come from two meshes, and were collected mesh by mesh, so their
					// order does not follow the bridge.
					std::sort(Row.begin(), Row.end());
					ASSERT_EQ(static_cast<double>(Row.size()), std::floor(Length / 1000.0)) << Seed;
					for (size_t K = 0; K < Row.size(); ++K)
					{
						// The remainder is split between both ends. For 2500 and two pieces the
						// first centre is 500 + 250 = 750.
						ASSERT_NEAR(Row[K], (K + 0.5) * 1000.0 + (Length - Row.size() * 1000.0) * 0.5, 0.05) << Seed;
					}
					Built.push_back({I, J});
					++Degree[I];
					++Degree[J];
				}
			}
			// The longest is always there; with probability 0 it is all there is.
			ASSERT_FALSE(Along[Longest[0] * N + Longest[1]].empty()) << Seed;
			if (Probability == 0.0f)
			{
				ASSERT_EQ(Built.size(), 1u) << Seed;
			}
			for (int32 D : Degree)
			{
				// The limit of bridges at one tower is left at its default, and the forced bridge
				// counts towards it as well.
				ASSERT_LE(D, 2) << Seed;
			}
			// With crossings prevented no two bridges cross: the forced one is
			// built first, and every later one is tested against it.
			for (size_t A = 0; A < Built.size(); ++A)
			{
				for (size_t B = A + 1; B < Built.size(); ++B)
				{
					const auto [I, J] = Built[A];
					const auto [K, L] = Built[B];
					// Two bridges that meet at a tower touch at their ends, which is not a
					// crossing.
					if (I == K || I == L || J == K || J == L)
					{
						continue;
					}
					const FVector2D P1 = Flat(Towers[I]), P2 = Flat(Towers[J]), Q1 = Flat(Towers[K]), Q2 = Flat(Towers[L]);
					// They cross when the ends of each lie on different sides of the other; a
					// product of 0, an end on the line, does not count.
					const bool bCross = Orient(Q1, Q2, P1) * Orient(Q1, Q2, P2) < 0.0 && Orient(P1, P2, Q1) * Orient(P1, P2, Q2) < 0.0;
					ASSERT_FALSE(bCross) << Seed;
				}
			}
			// Small towers in a bridge's way get no event; their colliders stay.
			int32 InTheWay = 0;
			for (const FSolarpunkCityRecord& Record : Creator->GetOuterCityRecords())
			{
				for (int32 I = Record.SmallTowerFirst; I < Record.SmallTowerEnd; ++I)
				{
					const FVector2D P = Flat(Creator->TowerColliders[I]->GetComponentLocation());
					for (const FVector2D& Point : Creator->GetBridgePoints())
					{
						if (FVector2D::Distance(P, Point) < 4000.0)
						{
							++InTheWay;
							// One near point is enough; without leaving the loop a tower beside a
							// long bridge would be counted several times.
							break;
						}
					}
				}
			}
			Skipped += InTheWay;
			// Events are therefore raised after the bridges are known, and from here on event
			// numbers no longer match collider numbers.
			ASSERT_EQ(static_cast<int32>(Events.size()), Creator->TowerColliders.Num() - InTheWay) << Seed;
		}
	}
	EXPECT_GT(Skipped, 0);
}

namespace
{
	// One tower on the centre of an inner city and no noise.
	void OneTower(ASolarpunk_CityCreator* C)
	{
		C->MinOuterCityCount = C->MaxOuterCityCount = 0;
		C->MinTowerCount = C->MaxTowerCount = 1;
		// Without noise the tower takes its first try on the centre and costs two draws, which
		// keeps the totals below simple.
		C->NoiseStrength = 0.0f;
		C->TowerColliderCleanupDelay = -1.0f;
		C->MinTreeSpreadRadius = 3000.0f;
		C->MaxTreeSpreadRadius = 5000.0f;
		C->TreeGridSpacing = 400.0f;
		C->TreeNoiseStrength = 500.0f;
	}
}

TEST_F(FCityCreatorTest, ABushPastTheCircleTestDrawsFiveEvenWithoutAMesh)
{
	AActor* Anchor = PlaceBounds(FVector(0, 0, 0));
	UStaticMesh* Bush = MakeMesh(TEXT("CityBush"));
	const ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer();
	int32 Seeds[2];
	int32 Placed[2];
	for (int32 Run = 0; Run < 2; ++Run)
	{
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
			C->WorldBoundsActors = {Anchor};
			OneTower(C);
			// The list has one entry in both runs, so the mesh draw has the same range; just the
			// entry itself differs.
			C->BushMeshes = {Run == 0 ? Bush : nullptr};
		});
		const int32 Before = InstanceCount(Optimizer, Bush);
		Creator->GenerateCity();
		Seeds[Run] = Creator->GetGenerationStream().GetCurrentSeed();
		Placed[Run] = InstanceCount(Optimizer, Bush) - Before;
	}
	// The pass's 3 + 3 tower draws, 4 parameters, the ring radius, five per
	// bush, the ship count; the empty entry draws the same and places nothing.
	ASSERT_GT(Placed[0], 20);
	EXPECT_EQ(Placed[1], 0);
	// With 30 bushes, for example, the total would be 3 + 3 + 4 + 1 + 150 + 1 = 162 draws.
	EXPECT_EQ(Seeds[0], Stepped(1337, 3 + 3 + 4 + 1 + 5 * Placed[0] + 1).GetCurrentSeed());
	// An empty entry must not save draws: if it did, removing one mesh from the list would change
	// what is built after it.
	EXPECT_EQ(Seeds[1], Seeds[0]);
}

TEST_F(FCityCreatorTest, ARingOverTheCellLimitPlacesAndDrawsNothing)
{
	AActor* Anchor = PlaceBounds(FVector(0, 0, 0));
	UStaticMesh* Bush = MakeMesh(TEXT("LimitBush"));
	UStaticMesh* Tile = MakeMesh(TEXT("LimitTile"));
	const ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer();
	// Defaults at spacing 1: a reach of 62100 is 124205^2 cells a tower.
	for (const bool bBushes : {true, false})
	{
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
			C->WorldBoundsActors = {Anchor};
			C->MinOuterCityCount = C->MaxOuterCityCount = 0;
			C->MinTowerCount = C->MaxTowerCount = 1;
			C->TowerColliderCleanupDelay = -1.0f;
			C->TreeGridSpacing = 1.0f;
			// Both spacings are tiny, so bushes and ground tiles go over the limit separately,
			// depending on which list is filled.
			C->GroundGridSpacing = 1.0f;
			if (bBushes)
			{
				C->BushMeshes = {Bush};
			}
			else
			{
				C->GroundMeshes = {Tile};
			}
		});
		Creator->GenerateCity();
		EXPECT_EQ(InstanceCount(Optimizer, Bush) + InstanceCount(Optimizer, Tile), 0);
		// Only the four parameter draws remain of the vegetation.
		EXPECT_EQ(Creator->GetGenerationStream().GetCurrentSeed(), Stepped(1337, 3 + 3 + 4 + 1).GetCurrentSeed()) << bBushes;
	}
}

TEST_F(FCityCreatorTest, BigTowerGroundCellsAreKeptApartBySpacing)
{
	// An inner tower at the origin and an outer landmark 6000 away, rings of
	// 8000 without noise: each ring fills every cell within ring + tower radius.
	AActor* Anchor = PlaceBounds(FVector(0, 0, 0));
	UStaticMesh* Tile = MakeMesh(TEXT("GroundTile"));
	const ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer();
	// With 2000 the outer city uses the same grid as the inner one, with 2500 a grid of its own.
	for (const float OuterSpacing : {2500.0f, 2000.0f})
	{
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
			C->WorldBoundsActors = {Anchor};
			Landmarks(C, 1, 6000.0f);
			// A fixed radius, so the expected cells can be counted with constants.
			C->OuterCityMiddleTowerRadiusMinMax = FVector2D(1200.0, 1200.0);
			C->MinTowerCount = C->MaxTowerCount = 1;
			C->NoiseStrength = 0.0f;
			C->MinTreeSpreadRadius = C->MaxTreeSpreadRadius = 8000.0f;
			C->TreeNoiseStrength = 0.0f;
			C->GroundMeshes = {Tile};
			C->GroundGridSpacing = 2000.0f;
			C->OuterCityGroundGridSpacing = OuterSpacing;
			C->bSpawnVegetationForOuterCities = true;
		});
		const int32 Before = InstanceCount(Optimizer, Tile);
		Creator->GenerateCity();
		ASSERT_EQ(Creator->TowerColliders.Num(), 2);
		const FVector Inner = Creator->TowerColliders[0]->GetComponentLocation();
		const FVector Outer = Creator->TowerColliders[1]->GetComponentLocation();
		// The only slot of the ring lies at 0.5 * 360 - 90 = 90 degrees, straight up the Y axis.
		ASSERT_NEAR(Outer.Y, 6000.0, 1e-2);
		// Cells of spacing S whose centres lie within Reach of Tower, outside
		// both tower circles.
		auto Cells = [&](const FVector& Tower, double Spacing, double Reach, std::vector<std::pair<double, double>>& Out) {
			// Twenty cells of 2000 reach 40000 from the origin, well past the farthest ring edge
			// at 6000 + 9200.
			for (int64 I = -20; I <= 20; ++I)
			{
				for (int64 J = -20; J <= 20; ++J)
				{
					// A tile stands in the middle of its cell: cell 0 at spacing 2000 is centred
					// on 1000.
					const double X = (I + 0.5) * Spacing;
					const double Y = (J + 0.5) * Spacing;
					const double D = std::hypot(X - Tower.X, Y - Tower.Y);
					// Besides the ring's own limit, cells inside the circle of either tower are
					// left out, whichever tower the ring belongs to.
					if (D <= Reach && std::hypot(X - Inner.X, Y - Inner.Y) >= 600.0 && std::hypot(X - Outer.X, Y - Outer.Y) >= 1200.0)
					{
						Out.push_back({X, Y});
					}
				}
			}
		};
		std::vector<std::pair<double, double>> InnerCells;
		std::vector<std::pair<double, double>> OuterCells;
		// The reach is the ring plus the tower's radius: 8000 + 600 here and 8000 + 1200 for the
		// landmark.
		Cells(Inner, 2000.0, 8600.0, InnerCells);
		Cells(Outer, OuterSpacing, 9200.0, OuterCells);
		size_t Expected = InnerCells.size();
		for (const auto& Cell : OuterCells)
		{
			// Only a cell of the same grid is the same cell.
			const bool bTaken = OuterSpacing == 2000.0f && std::find(InnerCells.begin(), InnerCells.end(), Cell) != InnerCells.end();
			// On a shared grid a cell covered by both rings gets one tile. On different grids
			// equal cell numbers are different places, (1000, 1000) and (1250, 1250) for cell 0,
			// so both tiles are laid.
			Expected += bTaken ? 0 : 1;
		}
		EXPECT_EQ(static_cast<size_t>(InstanceCount(Optimizer, Tile) - Before), Expected) << OuterSpacing;
		EXPECT_GT(OuterCells.size(), 30u);
	}
}

TEST_F(FCityCreatorTest, VegetationInvariantsOverSeeds)
{
	AActor* West = PlaceBounds(FVector(0, 0, 0));
	AActor* East = PlaceBounds(FVector(15000, 0, 0));
	UStaticMesh* Bushes[2] = {MakeMesh(TEXT("VegBushA")), MakeMesh(TEXT("VegBushB"))};
	UStaticMesh* Tiles[2] = {MakeMesh(TEXT("VegTileA")), MakeMesh(TEXT("VegTileB"))};
	const ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer();
	int32 BushTotal = 0;
	int32 TileTotal = 0;
	for (int32 Seed = 1; Seed <= 20; ++Seed)
	{
		// The first two entries are for bushes, the last two for tiles.
		int32 Before[4];
		for (int32 M = 0; M < 2; ++M)
		{
			Before[M] = InstanceCount(Optimizer, Bushes[M]);
			Before[2 + M] = InstanceCount(Optimizer, Tiles[M]);
		}
		// Even seeds grow vegetation around the outer cities too, odd ones around the inner cities
		// alone.
		const bool bOuterToo = Seed % 2 == 0;
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
			C->WorldBoundsActors = {West, East};
			C->RandomSeed = Seed;
			SmallTowns(C);
			C->bSpawnVegetationForOuterCities = bOuterToo;
			C->MinTreeSpreadRadius = 2000.0f;
			C->MaxTreeSpreadRadius = 4000.0f;
			C->MinSmallTowerTreeSpreadRadius = 500.0f;
			C->MaxSmallTowerTreeSpreadRadius = 1500.0f;
			C->TreeGridSpacing = 500.0f;
			C->OuterCityVegetationGridSpacing = 700.0f;
			C->TreeNoiseStrength = 800.0f;
			C->GroundGridSpacing = 900.0f;
			C->OuterCityGroundGridSpacing = 1100.0f;
			C->GroundMeshDiameter = 600.0f;
			// The empty entry in the middle takes its share of the draws but leaves no instance,
			// so the checks below find just the two real meshes.
			C->BushMeshes = {Bushes[0], nullptr, Bushes[1]};
			C->GroundMeshes = {Tiles[0], Tiles[1]};
		});
		Creator->GenerateCity();
		// The circles of the vegetated cities' towers.
		std::vector<std::pair<FVector2D, double>> Circles;
		for (const bool bOuter : {false, true})
		{
			if (bOuter && !bOuterToo)
			{
				// Cities without vegetation do not clear their circles, so an inner ring may reach
				// under an outer tower and those towers must not be tested.
				break;
			}
			for (const FSolarpunkCityRecord& Record : bOuter ? Creator->GetOuterCityRecords() : Creator->GetInnerCityRecords())
			{
				for (int32 I = Record.BigTowerFirst; I < Record.SmallTowerEnd; ++I)
				{
					Circles.push_back({Flat(Creator->TowerColliders[I]->GetComponentLocation()), Creator->TowerColliders[I]->GetScaledCapsuleRadius()});
				}
			}
		}
		const double BaseZ = Creator->GetWorldBottomZ() - 500.0;
		auto Outside = [&](const FVector& P) {
			for (const auto& [Centre, Radius] : Circles)
			{
				if (FVector2D::Distance(Flat(P), Centre) < Radius - 1e-3)
				{
					return false;
				}
			}
			return true;
		};
		for (int32 M = 0; M < 2; ++M)
		{
			for (const FTransform& Instance : InstancesOf(Optimizer, Bushes[M], Before[M]))
			{
				++BushTotal;
				ASSERT_TRUE(Outside(Instance.GetLocation())) << Seed;
				// Bushes stand exactly at the tower base; tiles below may be raised by up to 2
				// through their height offset.
				ASSERT_EQ(Instance.GetLocation().Z, BaseZ);
				const FVector Scale = Instance.GetScale3D();
				ASSERT_GE(Scale.GetMin(), 0.5 - 1e-6);
				// The limits cover the small and the big range of scales for inner and outer
				// cities together.
				ASSERT_LE(Scale.GetMax(), 2.5 + 1e-6);
			}
			for (const FTransform& Instance : InstancesOf(Optimizer, Tiles[M], Before[2 + M]))
			{
				++TileTotal;
				ASSERT_TRUE(Outside(Instance.GetLocation())) << Seed;
				ASSERT_GE(Instance.GetLocation().Z, BaseZ);
				ASSERT_LE(Instance.GetLocation().Z, BaseZ + 2.0);
			}
		}
	}
	EXPECT_GT(BushTotal, 1000);
	EXPECT_GT(TileTotal, 1000);
}

TEST_F(FCityCreatorTest, TheSameSeedGrowsTheSameWholeCity)
{
	AActor* West = PlaceBounds(FVector(0, 0, 0));
	AActor* East = PlaceBounds(FVector(15000, 0, 0));
	UStaticMesh* Meshes[3] = {MakeMesh(TEXT("WholeBush")), MakeMesh(TEXT("WholeTile")), MakeMesh(TEXT("WholeBridge"))};
	std::vector<FTowerEvent> Events;
	UClass* Content = RecordingCityClass(TEXT("CityRecordingWholeRuns"), Events);
	struct FRun
	{
		std::vector<FTowerEvent> Events;
		TArray<FVector> Colliders;
		TArray<FTransform> Instances[3];
		ASolarpunk_CityCreator* Creator = nullptr;
	};
	FRun Runs[2];
	for (FRun& Run : Runs)
	{
		// A fresh optimiser each time: the first of the world takes the instances.
		for (ACPP_Additional_HISMOptimizer* Old : TActorRange<ACPP_Additional_HISMOptimizer>(World))
		{
			// Were the old one left, the second run would add its instances there and the new
			// optimiser would stay empty.
			Old->Destroy();
		}
		const ACPP_Additional_HISMOptimizer* Optimizer = SpawnOptimizer();
		Events.clear();
		Run.Creator = World->SpawnActor<ASolarpunk_CityCreator>(Content);
		ASolarpunk_CityCreator* C = Run.Creator;
		C->bUseRandomSeed = true;
		C->RandomSeed = 11;
		C->WorldBoundsActors = {West, East};
		SmallTowns(C);
		C->MinShipLocationCount = C->MaxShipLocationCount = 3;
		C->OuterCityMiddleTowerProbability = 1.0f;
		C->bSpawnVegetationForOuterCities = true;
		C->MinTreeSpreadRadius = 2000.0f;
		C->MaxTreeSpreadRadius = 3000.0f;
		C->TreeGridSpacing = 600.0f;
		C->BushMeshes = {Meshes[0]};
		C->GroundMeshes = {Meshes[1]};
		C->BridgeMeshes = {Meshes[2]};
		C->TowerClasses = {AActor::StaticClass()};
		C->GenerateCity();
		// Events is shared and emptied at the start of the next run, so its contents are copied.
		Run.Events = Events;
		for (const UCapsuleComponent* Collider : C->TowerColliders)
		{
			Run.Colliders.Add(Collider->GetComponentLocation());
		}
		for (int32 M = 0; M < 3; ++M)
		{
			Run.Instances[M] = InstancesOf(Optimizer, Meshes[M]);
		}
	}
	const ASolarpunk_CityCreator* A = Runs[0].Creator;
	const ASolarpunk_CityCreator* B = Runs[1].Creator;
	EXPECT_EQ(A->InnerCityLocations, B->InnerCityLocations);
	EXPECT_EQ(A->OuterCityLocations, B->OuterCityLocations);
	EXPECT_EQ(A->BigTowerLocations, B->BigTowerLocations);
	EXPECT_EQ(A->InnerCityTowerLocations, B->InnerCityTowerLocations);
	EXPECT_EQ(A->ShipLocations, B->ShipLocations);
	EXPECT_EQ(A->GetBridgePoints(), B->GetBridgePoints());
	EXPECT_EQ(Runs[0].Colliders, Runs[1].Colliders);
	ASSERT_EQ(Runs[0].Events.size(), Runs[1].Events.size());
	for (size_t I = 0; I < Runs[0].Events.size(); ++I)
	{
		ASSERT_EQ(Runs[0].Events[I].Location, Runs[1].Events[I].Location);
		ASSERT_EQ(Runs[0].Events[I].Radius, Runs[1].Events[I].Radius);
	}
	for (int32 M = 0; M < 3; ++M)
	{
		// Two empty lists would also be equal, so each mesh must have been used at least once.
		ASSERT_GT(Runs[0].Instances[M].Num(), 0) << M;
		ASSERT_EQ(Runs[0].Instances[M].Num(), Runs[1].Instances[M].Num()) << M;
		for (int32 I = 0; I < Runs[0].Instances[M].Num(); ++I)
		{
			// Tolerance 0 demands identical transforms, including the rotation and scale drawn for
			// each instance.
			ASSERT_TRUE(Runs[0].Instances[M][I].Equals(Runs[1].Instances[M][I], 0.0)) << M << " " << I;
		}
	}
	EXPECT_EQ(A->GetGenerationStream().GetCurrentSeed(), B->GetGenerationStream().GetCurrentSeed());
}
