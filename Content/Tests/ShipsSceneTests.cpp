// The ships and zeppelins scene: the city hands its waypoints to the content's ship
// class, a minute of play moves every ship by its speed along its loop, the driver lifts
// the zeppelins once after the city is complete and keeps their hulls on their poses,
// and the pictures are written.
#include "Components/SplineComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "FileTestSupport.h"
#include "Misc/FileHelper.h"
#include "ShipsScene.h"
#include "Solarpunk_CityCreator.h"
#include "Solarpunk_Ships.h"
#include "Solarpunk_Zeppelin.h"
#include "ZephyrunNames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
	class ShipsSceneTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			World = UWorld::CreateWorld(TEXT("ShipsSceneWorld"));
			Scene = BuildShipsScene(World);
			ASSERT_NE(Scene.City, nullptr);
		}
		void TearDown() override
		{
			World->DestroyWorld();
			CollectGarbage();
		}

		UWorld* World = nullptr;
		FShipsScene Scene;
	};

	// Where a ship at distance D of loop K stands and which way it faces.
	FTransform OnLoop(const USplineComponent* Loop, float D, bool bBackwards)
	{
		const FTransform T = Loop->GetTransformAtDistanceAlongSpline(D, ESplineCoordinateSpace::World, true);
		return bBackwards ? ZR_Yaw180Transform * T : T;
	}
}

TEST_F(ShipsSceneTest, AMinuteOfShipsAlongTheirLoops)
{
	const ASolarpunk_Ships* Ships = Scene.City->SpawnedShipActor;
	ASSERT_NE(Ships, nullptr);
	EXPECT_EQ(Ships->GetClass(), SolarpunkShipClass());
	const int32 Count = Ships->GetSplineCount();
	ASSERT_GE(Count, 5);
	EXPECT_EQ(Count, Scene.City->ShipLocations.Num());
	const TArray<float> Start = Ships->CurrentDistances;
	for (const UStaticMeshComponent* Ship : Ships->ShipMeshComponents)
	{
		ASSERT_NE(Ship, nullptr);
		EXPECT_EQ(Ship->GetStaticMesh(), Ships->ShipMeshes[0]);
	}

	PlayShipsScene(World, 60.0);
	for (int32 K = 0; K < Count; ++K)
	{
		SCOPED_TRACE(K);
		const USplineComponent* Loop = Ships->SplineComponents[K];
		const double L = Loop->GetSplineLength();
		const double Expected = std::fmod(Start[K] + Ships->ShipDirections[K] * Ships->ShipSpeeds[K] * 60.0 + 100.0 * L, L);
		const double D = Ships->CurrentDistances[K];
		// 1800 steps in float: a few centimetres of drift.
		const double Off = std::fabs(D - Expected);
		EXPECT_LT(FMath::Min(Off, L - Off), 5.0);
		const FTransform Pose = OnLoop(Loop, Ships->CurrentDistances[K], Ships->ShipDirections[K] == -1);
		const FTransform Actual = Ships->ShipMeshComponents[K]->GetComponentTransform();
		EXPECT_TRUE(Actual.GetLocation().Equals(Pose.GetLocation(), 1e-2));
		EXPECT_GT(Actual.GetRotation().GetForwardVector().Dot(Pose.GetRotation().GetForwardVector()), 0.9999);
		// Waypoints at the reference roots' level.
		EXPECT_NEAR(Loop->GetComponentLocation().Z, Scene.City->ShipLocations[K].Z, 1e-3);
	}
}

TEST_F(ShipsSceneTest, TheDriverLiftsTheZeppelinsOnceAndCarriesTheirHulls)
{
	const ASolarpunk_Zeppelin* Zeppelins = Scene.Zeppelins;
	PlayShipsScene(World, 1.0);
	ASSERT_TRUE(Scene.City->bGenerationComplete);
	ASSERT_TRUE(ZeppelinsLifted(Scene.Driver));
	const int32 Count = Zeppelins->GetSplineCount();
	ASSERT_GE(Count, 3);
	EXPECT_DOUBLE_EQ(Scene.HighestPoint, 10000.0); // the second box: root 4000, half height 6000
	TArray<double> Lifted;
	for (int32 K = 0; K < Count; ++K)
	{
		const double Z = Zeppelins->SplineComponents[K]->GetRelativeLocation().Z;
		const double Extra = Z - Zeppelins->BaseSplineRelZ[K] - Scene.HighestPoint;
		const double Scale = Zeppelins->GlobalScale;
		EXPECT_GE(Extra, Zeppelins->HeightOffsetMin * Scale - 1e-2);
		EXPECT_LE(Extra, Zeppelins->HeightOffsetMax * Scale + 1e-2);
		Lifted.Add(Z);
	}

	PlayShipsScene(World, 30.0);
	const TArray<UStaticMeshComponent*> Hulls = ZeppelinHulls(Zeppelins);
	for (int32 K = 0; K < Count; ++K)
	{
		SCOPED_TRACE(K);
		// Lifted once: the height stays.
		EXPECT_EQ(Zeppelins->SplineComponents[K]->GetRelativeLocation().Z, Lifted[K]);
		ASSERT_NE(Hulls[K], nullptr);
		EXPECT_EQ(Hulls[K]->GetStaticMesh(), ZeppelinHullMesh());
		const FTransform Pose = OnLoop(Zeppelins->SplineComponents[K], Zeppelins->CurrentDistances[K], Zeppelins->ZeppelinDirections[K] == -1);
		EXPECT_TRUE(Hulls[K]->GetComponentLocation().Equals(Pose.GetLocation(), 1e-2));
	}
}

TEST_F(ShipsSceneTest, PicturesAtTheStartAndAfterAMinute)
{
	KestoTest::FScopedTempDir Dir;
	FString Error;
	ASSERT_TRUE(ExportShipsTopDown(World, Scene, Dir.Path("Top0.png"), Error)) << Error.ToUTF8();
	PlayShipsScene(World, 60.0);
	ASSERT_TRUE(ExportShipsTopDown(World, Scene, Dir.Path("Top60.png"), Error)) << Error.ToUTF8();
	ASSERT_TRUE(ExportZeppelinsSide(Scene, Dir.Path("Side.png"), Error)) << Error.ToUTF8();
	TArray<uint8> Top0, Top60, Side;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Top0, *Dir.Path("Top0.png")));
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Top60, *Dir.Path("Top60.png")));
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Side, *Dir.Path("Side.png")));
	EXPECT_NE(Top0, Top60); // the ships have moved
	EXPECT_GT(Side.Num(), 1000);
}
