// The ship actor: loops and ships built from scripted runtime draws, their motion, and
// rebuilding. Positions are checked against values worked out by hand or computed
// here from the loop's own spline queries.

#include <cmath>

#include <gtest/gtest.h>

#include "Components/SplineComponent.h"
#include "Components/StaticMeshComponent.h"
#include "InstancedMeshTestWorld.h"
#include "Math/CRand.h"
#include "Solarpunk_Ships.h"
#include "ZephyrunNames.h"

namespace
{
	class ShipsTest : public FInstancedMeshWorldTest
	{
	protected:
		ASolarpunk_Ships* Spawn(const TArray<FVector>& Waypoints, const FTransform& Where = FTransform::Identity)
		{
			auto* Ships = World->SpawnActorDeferred<ASolarpunk_Ships>(ASolarpunk_Ships::StaticClass(), Where);
			USceneComponent* Root = NewObject<USceneComponent>(Ships, TEXT("DefaultSceneRoot"));
			Ships->SetRootComponent(Root);
			Root->SetWorldTransform(Where);
			Root->RegisterComponent();
			Ships->bAutoMove = false;
			Ships->FinishSpawning(Where);
			Ships->ShipLocations = Waypoints;
			return Ships;
		}

		static void ExpectNear(const FVector& A, const FVector& B, double Tolerance, const char* What)
		{
			EXPECT_NEAR(A.X, B.X, Tolerance) << What;
			EXPECT_NEAR(A.Y, B.Y, Tolerance) << What;
			EXPECT_NEAR(A.Z, B.Z, Tolerance) << What;
		}
	};
}

TEST_F(ShipsTest, AGoldenLoopFromScriptedDraws)
{
	// Four points, noise 1000 and diameter 15000: r = 0 gives radius 6500, r = 32767 gives 8500.
	ASolarpunk_Ships* Ships = Spawn({FVector(20000, -5000, 300)});
	Ships->SplineTiles = 4;
	Ships->HorizontalNoise = 1000.0f;
	Ships->MinDistanceToTower = 15000.0f;
	Ships->DiameterMultiplierMin = 1.0f;
	Ships->DiameterMultiplierMax = 1.0f;
	Ships->SpeedMin = 100.0f;
	Ships->SpeedMax = 300.0f;
	{
		// diameter, four points, start (1.0: the whole length), speed (0.5), direction (-1).
		FCRand::FScopedScript Script({123, 0, 32767, 0, 32767, 32767, 16383, 0});
		Ships->GenerateSplines();
		EXPECT_EQ(Script.Remaining(), 0);
	}
	ASSERT_EQ(Ships->GetSplineCount(), 1);
	const USplineComponent* Loop = Ships->SplineComponents[0];
	EXPECT_EQ(Loop->GetFName(), FName(TEXT("ShipSpline_0")));
	EXPECT_TRUE(Loop->IsClosedLoop());
	ASSERT_EQ(Loop->GetNumberOfSplinePoints(), 4);
	const FVector Expected[] = {FVector(6500, 0, 0), FVector(0, 8500, 0), FVector(-6500, 0, 0), FVector(0, -8500, 0)};
	for (int32 K = 0; K < 4; ++K)
	{
		ExpectNear(Loop->GetLocationAtSplinePoint(K, ESplineCoordinateSpace::Local), Expected[K], 0.01, "local point");
		ExpectNear(Loop->GetLocationAtSplinePoint(K, ESplineCoordinateSpace::World), Expected[K] + FVector(20000, -5000, 300), 0.01,
			"world point");
	}
	EXPECT_FLOAT_EQ(Ships->CurrentDistances[0], Loop->GetSplineLength());
	EXPECT_FLOAT_EQ(Ships->ShipSpeeds[0], (16383.0f * 3.05185094e-05f * 200.0f + 100.0f));
	EXPECT_EQ(Ships->ShipDirections[0], -1);
	ASSERT_NE(Ships->ShipMeshComponents[0], nullptr);
	EXPECT_FALSE(Ships->ShipMeshComponents[0]->CastShadow);
	EXPECT_FALSE(Ships->ShipMeshComponents[0]->bCastDynamicShadow);
	EXPECT_FALSE(Ships->ShipMeshComponents[0]->bAffectDistanceFieldLighting);
	EXPECT_EQ(Ships->ShipMeshComponents[0]->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
}

TEST_F(ShipsTest, DrawsPerWaypoint)
{
	struct FCase
	{
		int32 Tiles;
		int32 Meshes;
		uint64 PerWaypoint;
	};
	// diameter + points + start, speed, direction (+ the mesh pick when there are meshes).
	const FCase Cases[] = {{16, 0, 16 + 4}, {1, 0, 3 + 4}, {5, 2, 5 + 4 + 1}};
	for (const FCase& Case : Cases)
	{
		ASolarpunk_Ships* Ships = Spawn({FVector(0, 0, 0), FVector(50000, 0, 0), FVector(0, 50000, 0)});
		Ships->SplineTiles = Case.Tiles;
		for (int32 M = 0; M < Case.Meshes; ++M)
		{
			Ships->ShipMeshes.Add(MakeMesh(*FString::Printf(TEXT("Ship%d_%d"), Case.Tiles, M)));
		}
		const uint64 Before = FCRand::GetDrawCount();
		Ships->GenerateSplines();
		EXPECT_EQ(FCRand::GetDrawCount() - Before, 3 * Case.PerWaypoint) << Case.Tiles;
		EXPECT_EQ(Ships->SplineComponents[0]->GetNumberOfSplinePoints(), FMath::Max(Case.Tiles, 3));
		if (Case.Meshes > 0)
		{
			EXPECT_NE(Ships->ShipMeshComponents[0]->GetStaticMesh(), nullptr);
		}
		else
		{
			EXPECT_EQ(Ships->ShipMeshComponents[0]->GetStaticMesh(), nullptr);
		}
	}
}

TEST_F(ShipsTest, ShipsMoveAlongTheirLoopsAndWrap)
{
	const FTransform Where(FRotator(0, 30, 0).Quaternion(), FVector(1000, 2000, 0), FVector(2, 2, 2));
	ASolarpunk_Ships* Ships = Spawn({FVector(30000, 0, 500), FVector(-30000, 10000, 500)}, Where);
	Ships->ShipScale = 1.5f;
	Ships->OffsetTransform = FTransform(FRotator(10, 20, 30).Quaternion(), FVector(100, 200, 300), FVector(1, 2, 3));
	FCRand::Srand(7);
	Ships->GenerateSplines();
	ASSERT_EQ(Ships->GetSplineCount(), 2);
	Ships->ShipDirections[0] = 1;
	Ships->ShipDirections[1] = -1;
	for (int32 Step = 0; Step < 200; ++Step)
	{
		const TArray<float> Before = Ships->CurrentDistances;
		Ships->MoveShips(0.5f);
		for (int32 K = 0; K < 2; ++K)
		{
			const USplineComponent* Loop = Ships->SplineComponents[K];
			const float L = Loop->GetSplineLength();
			const float D = Ships->CurrentDistances[K];
			ASSERT_GE(D, 0.0f);
			ASSERT_LE(D, L);
			// The distance moved by direction x speed x time, modulo the length.
			const double Moved = std::fmod(double(D) - double(Before[K]) - Ships->ShipDirections[K] * Ships->ShipSpeeds[K] * 0.5 + 4.0 * L, L);
			ASSERT_TRUE(Moved < 1.0 || Moved > L - 1.0) << Moved;
			// The ship stands on its loop: the offset applied first, in the ship's frame.
			FTransform T = Loop->GetTransformAtDistanceAlongSpline(D, ESplineCoordinateSpace::World, true);
			if (Ships->ShipDirections[K] == -1)
			{
				T = ZR_Yaw180Transform * T;
			}
			T.SetScale3D(FVector(1.5));
			const FTransform Want = Ships->OffsetTransform * T;
			const FTransform Got = Ships->ShipMeshComponents[K]->GetComponentTransform();
			ExpectNear(Got.GetLocation(), Want.GetLocation(), 0.05, "location");
			ExpectNear(Got.GetScale3D(), Want.GetScale3D(), 1e-6, "scale");
			ASSERT_TRUE(Got.GetRotation().Equals(Want.GetRotation(), 1e-5));
		}
	}
	// Offset then loop is not loop then offset here: the test above would catch the other order.
	const FTransform T = Ships->SplineComponents[0]->GetTransformAtDistanceAlongSpline(0, ESplineCoordinateSpace::World, true);
	EXPECT_FALSE((Ships->OffsetTransform * T).GetLocation().Equals((T * Ships->OffsetTransform).GetLocation(), 1.0));

	// Without an offset, a backward ship faces against the loop's direction, a forward one along it.
	Ships->OffsetTransform = FTransform::Identity;
	Ships->MoveShips(0.5f);
	for (int32 K = 0; K < 2; ++K)
	{
		const FVector Facing = Ships->ShipMeshComponents[K]->GetComponentTransform().GetRotation().GetForwardVector();
		const FVector Along =
			Ships->SplineComponents[K]->GetDirectionAtDistanceAlongSpline(Ships->CurrentDistances[K], ESplineCoordinateSpace::World);
		EXPECT_NEAR(FVector::DotProduct(Facing, Along), Ships->ShipDirections[K] == 1 ? 1.0 : -1.0, 1e-3) << K;
	}

	// A non-finite step keeps every ship where it was.
	const TArray<float> Kept = Ships->CurrentDistances;
	Ships->MoveShips(std::nanf(""));
	Ships->MoveShips(INFINITY);
	EXPECT_EQ(Ships->CurrentDistances, Kept);
}

TEST_F(ShipsTest, RebuildingTwiceWithoutCollecting)
{
	ASolarpunk_Ships* Ships = Spawn({FVector(0, 0, 0), FVector(40000, 0, 0)});
	Ships->GenerateSplines();
	Ships->GenerateSplines();
	Ships->GenerateSplines();
	ASSERT_EQ(Ships->GetSplineCount(), 2);
	EXPECT_EQ(Ships->SplineComponents[1]->GetFName(), FName(TEXT("ShipSpline_1")));
	EXPECT_EQ(Ships->ShipMeshComponents[1]->GetFName(), FName(TEXT("ShipMesh_1")));
	int32 Live = 0;
	for (UActorComponent* Component : Ships->GetComponents())
	{
		Live += Cast<USplineComponent>(Component) && !Component->IsBeingDestroyed() ? 1 : 0;
	}
	EXPECT_EQ(Live, 2);

	// No waypoints: nothing is built and nothing is drawn.
	Ships->ShipLocations.Empty();
	const uint64 Before = FCRand::GetDrawCount();
	Ships->GenerateSplines();
	EXPECT_EQ(Ships->GetSplineCount(), 0);
	EXPECT_EQ(FCRand::GetDrawCount(), Before);
}

TEST_F(ShipsTest, ALoopThatCannotBeMadeDrawsOnlyItsDiameter)
{
	ASolarpunk_Ships* Ships = Spawn({FVector(0, 0, 0), FVector(40000, 0, 0)});
	Ships->SplineTiles = 5;
	// The first loop's name is held by another part of the actor.
	ASSERT_NE(NewObject<USceneComponent>(Ships, TEXT("ShipSpline_0")), nullptr);
	const uint64 Before = FCRand::GetDrawCount();
	Ships->GenerateSplines();
	EXPECT_EQ(FCRand::GetDrawCount() - Before, 1u + (5 + 4));
	ASSERT_EQ(Ships->GetSplineCount(), 1);
	EXPECT_EQ(Ships->SplineComponents[0]->GetFName(), FName(TEXT("ShipSpline_1")));
	// The per-ship arrays stay aligned with the loops.
	EXPECT_EQ(Ships->ShipMeshComponents.Num(), 1);
	EXPECT_EQ(Ships->CurrentDistances.Num(), 1);
}

TEST_F(ShipsTest, ABackwardStepJustBelowZeroWrapsOntoTheLength)
{
	ASolarpunk_Ships* Ships = Spawn({FVector(0, 0, 0)});
	Ships->GenerateSplines();
	const float L = Ships->SplineComponents[0]->GetSplineLength();
	Ships->CurrentDistances[0] = 0.0f;
	Ships->ShipDirections[0] = -1;
	Ships->ShipSpeeds[0] = 1e-9f;
	Ships->MoveShips(1.0f);
	// -1e-9 + L rounds to L in float: still on the loop, at its end.
	EXPECT_EQ(Ships->CurrentDistances[0], L);
	Ships->MoveShips(1.0f);
	EXPECT_LE(Ships->CurrentDistances[0], L);
	EXPECT_GE(Ships->CurrentDistances[0], 0.0f);
}
