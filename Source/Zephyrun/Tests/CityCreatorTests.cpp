// The city creator's pass without towers: the world's extent, the inner and
// outer city centres, the draws they cost (checked by stepping a copy of the
// stream), completion and the collider clean-up.
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Engine/World.h"
#include "Solarpunk_CityCreator.h"
#include "UObject/UnrealType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

// Listens for completion and may destroy the creator from its handler.
class UCityCompletionListener : public UObject
{
	KESTO_DECLARE_CLASS(UCityCompletionListener, UObject)

public:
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
	B.Function<&UCityCompletionListener::OnDone>("OnDone", FUNC_None, {});
}

namespace
{
	class FCityCreatorTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			World = UWorld::CreateWorld(TEXT("CityWorld"));
			ASSERT_NE(World, nullptr);
		}
		void TearDown() override { World->DestroyWorld(); }

		// A reference actor: a box of half size Extent at Location.
		AActor* PlaceBounds(const FVector& Location, double Extent = 100.0)
		{
			AActor* Actor = World->SpawnActor<AActor>();
			UBoxComponent* Box = NewObject<UBoxComponent>(Actor, TEXT("Box"));
			Box->SetBoxExtent(FVector(Extent));
			Actor->SetRootComponent(Box);
			Box->SetWorldLocation(Location);
			Box->RegisterComponent();
			return Actor;
		}

		ASolarpunk_CityCreator* MakeCreator(const std::function<void(ASolarpunk_CityCreator*)>& Setup)
		{
			ASolarpunk_CityCreator* Creator = World->SpawnActor<ASolarpunk_CityCreator>();
			Creator->bUseRandomSeed = true;
			Setup(Creator);
			return Creator;
		}

		UWorld* World = nullptr;
	};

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

	double AngleOf(const FVector& Location, const FVector& Center)
	{
		return std::atan2(Location.Y - Center.Y, Location.X - Center.X) * 180.0 / 3.14159265358979;
	}
}

TEST(CityCreatorClassTest, SettingsAndResultsAreReflectedInTheirOrder)
{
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
	for (TFieldIterator<FProperty> It(ASolarpunk_CityCreator::StaticClass(), EIncludeSuperFlag::ExcludeSuper); It; ++It)
	{
		Names.push_back(It->GetName());
	}
	EXPECT_EQ(Names, Expected);
	const ASolarpunk_CityCreator* Defaults = ASolarpunk_CityCreator::StaticClass()->GetDefaultObject<ASolarpunk_CityCreator>();
	EXPECT_FALSE(Defaults->PrimaryActorTick.bCanEverTick);
	ASSERT_NE(Defaults->GetRootComponent(), nullptr);
	EXPECT_EQ(Defaults->GetRootComponent()->GetFName(), FName(TEXT("DefaultSceneRoot")));
}

TEST_F(FCityCreatorTest, WorldBoundsFromRootHeightsAndTheHorizontalBoxes)
{
	AActor* Low = PlaceBounds(FVector(-1000, 0, -500));
	AActor* High = PlaceBounds(FVector(3000, 400, 2000));
	AActor* Gone = PlaceBounds(FVector(90000, 90000, 90000));
	Gone->Destroy();
	ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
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
	EXPECT_EQ(Creator->GetWorldSize(), 4200.0f);
	ASSERT_EQ(Creator->InnerCityLocations.Num(), 1);
	// One city, on the anchor at floor(0.5 * 2) = 1: High.
	EXPECT_EQ(Creator->InnerCityLocations[0], FVector(3000, 400, 750));
	EXPECT_TRUE(Creator->bGenerationComplete);

	Creator->MinVerticalDepth = 120000.0f;
	Creator->GenerateCity();
	EXPECT_EQ(Creator->GetWorldBottomZ(), 2000.0f - 120000.0f);
}

TEST_F(FCityCreatorTest, NoBoundsStillCompletesWithEverythingEmpty)
{
	AActor* NoBox = World->SpawnActor<AActor>(); // no primitive: no valid box
	World->BeginPlay();
	for (const TArray<AActor*>& Actors : {TArray<AActor*>{}, TArray<AActor*>{nullptr}, TArray<AActor*>{NoBox}})
	{
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) { C->WorldBoundsActors = Actors; });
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
	AActor* Anchor = PlaceBounds(Center);
	struct FCase
	{
		float SunAngle;
		float Uniformity;
		float Separation;
	};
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
			ASSERT_LE(Outer.Num(), OuterCount);
			if (Case.Separation == 0.0f)
			{
				ASSERT_EQ(Outer.Num(), OuterCount); // nothing rejects a candidate
			}
			const double Half = Case.SunAngle * 0.5;
			for (int32 I = 0; I < Outer.Num(); ++I)
			{
				const double Distance = FVector2D::Distance(FVector2D(Outer[I].X, Outer[I].Y), FVector2D(Center.X, Center.Y));
				ASSERT_GE(Distance, 50000.0 - 0.1);
				ASSERT_LE(Distance, 200000.0 + 0.1);
				ASSERT_EQ(Outer[I].Z, Creator->GetWorldMidZ());
				// Angle from -Y (the sun side), in (-180, 180].
				double FromSun = AngleOf(Outer[I], Center) + 90.0;
				FromSun = FromSun > 180.0 ? FromSun - 360.0 : FromSun;
				ASSERT_GE(std::abs(FromSun), Half - 1e-3) << Seed << " " << Case.SunAngle;
				for (int32 J = 0; J < I; ++J)
				{
					ASSERT_GE(FVector2D::Distance(Flat(Outer[I]), Flat(Outer[J])), Case.Separation);
				}
				ASSERT_GE(FVector2D::Distance(Flat(Outer[I]), Flat(Center)), Case.Separation);
				ASSERT_EQ(Creator->GetOuterCityRecords()[I].Center, FVector(Outer[I].X, Outer[I].Y, 0));
			}
			if (Case.Uniformity == 1.0f)
			{
				// Evenly spread in slot order over the allowed half circle.
				for (int32 I = 0; I < Outer.Num(); ++I)
				{
					const double Expected = (I + 0.5) * 180.0 / OuterCount;
					double Angle = AngleOf(Outer[I], Center);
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
			C->MinOuterCitySeparation = bBlocked ? 1e7f : 0.0f;
			C->MinShipLocationCount = C->MaxShipLocationCount = 0;
		});
		Creator->GenerateCity();
		// The last draw is the ship count.
		const int32 Draws = 1 + 2 + (bBlocked ? 3 * 4 * 2 : 3 * (2 + 2)) + 1;
		EXPECT_EQ(Creator->GetGenerationStream().GetCurrentSeed(), Stepped(5, Draws).GetCurrentSeed());
		EXPECT_EQ(Creator->OuterCityLocations.Num(), bBlocked ? 0 : 3);
	}
}

TEST_F(FCityCreatorTest, SameSeedSameCity)
{
	AActor* A = PlaceBounds(FVector(0, 0, 0));
	AActor* B = PlaceBounds(FVector(450000, 10000, 300));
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
	EXPECT_EQ(First->GetGenerationStream().GetCurrentSeed(), Second->GetGenerationStream().GetCurrentSeed());
	EXPECT_EQ(First->InnerCityLocations.Num(), 3);
}

TEST_F(FCityCreatorTest, ColliderCleanUpAfterTheDelay)
{
	AActor* Anchor = PlaceBounds(FVector::ZeroVector);
	struct FCase
	{
		float Delay;
		bool bGoneAtOnce;
		bool bGoneAfterSixSeconds;
	};
	World->BeginPlay();
	for (const FCase& Case : {FCase{-1.0f, false, false}, FCase{0.0f, true, true}, FCase{5.0f, false, true}})
	{
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
			C->WorldBoundsActors = {Anchor};
			C->TowerColliderCleanupDelay = Case.Delay;
		});
		UCapsuleComponent* Capsule = NewObject<UCapsuleComponent>(Creator, TEXT("Capsule"));
		Capsule->RegisterComponent();
		Creator->TowerColliders.Add(Capsule);
		World->Tick(0.1f); // the pass
		ASSERT_TRUE(Creator->bGenerationComplete);
		EXPECT_EQ(Creator->TowerColliders.IsEmpty(), Case.bGoneAtOnce) << Case.Delay;
		EXPECT_EQ(Capsule->IsBeingDestroyed(), Case.bGoneAtOnce) << Case.Delay;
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
	}
}

TEST_F(FCityCreatorTest, AHandlerThatDestroysTheCreatorEndsThePass)
{
	AActor* Anchor = PlaceBounds(FVector::ZeroVector);
	for (const bool bDestroy : {false, true})
	{
		ASolarpunk_CityCreator* Creator = MakeCreator([&](ASolarpunk_CityCreator* C) {
			C->WorldBoundsActors = {Anchor};
			C->TowerColliderCleanupDelay = 0.0f;
		});
		// Owned elsewhere, so only the clean-up could destroy it.
		UCapsuleComponent* Capsule = NewObject<UCapsuleComponent>(Anchor, TEXT("Capsule"));
		Capsule->RegisterComponent();
		Creator->TowerColliders.Add(Capsule);
		UCityCompletionListener* Listener = NewObject<UCityCompletionListener>();
		Listener->ToDestroy = bDestroy ? Creator : nullptr;
		Creator->OnGenerationComplete.AddDynamic(Listener, &UCityCompletionListener::OnDone);
		Creator->GenerateCity();
		EXPECT_EQ(Listener->Calls, 1);
		EXPECT_TRUE(Creator->bGenerationComplete);
		EXPECT_EQ(Creator->IsPendingKillPending(), bDestroy);
		EXPECT_EQ(Capsule->IsBeingDestroyed(), !bDestroy) << bDestroy;
		Listener->MarkAsGarbage();
	}
}
