// Zeppelin loops: counts, draws, heights and motion from scripted runtime draws.

#include <gtest/gtest.h>

#include "Components/SplineComponent.h"
#include "InstancedMeshTestWorld.h"
#include "Math/CRand.h"
#include "Solarpunk_Zeppelin.h"
#include "ZephyrunNames.h"

namespace
{
	class ZeppelinTest : public FInstancedMeshWorldTest
	{
	protected:
		// Spawned deferred so the settings are in place before construction builds the loops.
		ASolarpunk_Zeppelin* Spawn(const std::function<void(ASolarpunk_Zeppelin*)>& Setup)
		{
			const FTransform Where(FVector(500, -700, 10000));
			auto* Zeppelin = World->SpawnActorDeferred<ASolarpunk_Zeppelin>(ASolarpunk_Zeppelin::StaticClass(), Where);
			USceneComponent* Root = NewObject<USceneComponent>(Zeppelin, TEXT("DefaultSceneRoot"));
			Zeppelin->SetRootComponent(Root);
			Root->SetWorldTransform(Where);
			Root->RegisterComponent();
			Setup(Zeppelin);
			Zeppelin->FinishSpawning(Where);
			return Zeppelin;
		}
	};
}

TEST_F(ZeppelinTest, CountsAndDraws)
{
	struct FCase
	{
		int32 Min, Max;
		int32 Tiles;
		int32 Expected;
	};
	const FCase Cases[] = {{0, 0, 4, 1}, {4, 2, 4, 4}, {2, 2, 1, 2}};
	for (const FCase& Case : Cases)
	{
		const uint64 Before = FCRand::GetDrawCount();
		ASolarpunk_Zeppelin* Zeppelin = Spawn([&](ASolarpunk_Zeppelin* Z) {
			Z->ZeppelinCountMin = Case.Min;
			Z->ZeppelinCountMax = Case.Max;
			Z->SplineTiles = Case.Tiles;
		});
		ASSERT_EQ(Zeppelin->GetSplineCount(), Case.Expected) << Case.Min << " " << Case.Max;
		// count and base diameter; per loop a, b, c, two per point, start, speed, direction, height step.
		const uint64 PerLoop = 3 + 2 * FMath::Max(Case.Tiles, 3) + 3 + 1;
		EXPECT_EQ(FCRand::GetDrawCount() - Before, 2 + Case.Expected * PerLoop);
		for (int32 K = 1; K < Zeppelin->GetSplineCount(); ++K)
		{
			EXPECT_GT(Zeppelin->BaseSplineRelZ[K], Zeppelin->BaseSplineRelZ[K - 1]);
		}
	}
}

TEST_F(ZeppelinTest, AScriptedLoopAndItsHeight)
{
	// One zeppelin, no diameter variation, no offset, flat points: a loop of radius
	// (base diameter / 2) around the actor, at height 0.
	FCRand::FScopedScript Script({0, 32767, /* a b c */ 16383, 0, 0, /* points: noise, height */ 16383, 16383, 16383, 16383,
		16383, 16383, 16383, 16383, /* start speed direction */ 0, 32767, 32767, /* step */ 0});
	ASolarpunk_Zeppelin* Zeppelin = Spawn([](ASolarpunk_Zeppelin* Z) {
		Z->ZeppelinCountMin = 1;
		Z->ZeppelinCountMax = 1;
		Z->SplineTiles = 4;
		Z->HorizontalNoise = 0.0f;
		Z->DiameterPerSplineVariation = 0.0f;
		Z->HorizontalSplineOffsetMax = 0.0f;
		Z->HeightMin = 0.0f;
		Z->HeightMax = 0.0f;
	});
	EXPECT_EQ(Script.Remaining(), 0);
	ASSERT_EQ(Zeppelin->GetSplineCount(), 1);
	const USplineComponent* Loop = Zeppelin->SplineComponents[0];
	EXPECT_EQ(Loop->GetFName(), FName(TEXT("ZeppelinSpline_0")));
	// Base diameter at fraction 1.0 is DiameterMax: radius 4000.
	const FVector First = Loop->GetLocationAtSplinePoint(0, ESplineCoordinateSpace::World);
	EXPECT_NEAR(First.X, 4500.0, 0.01);
	EXPECT_NEAR(First.Y, -700.0, 0.01);
	EXPECT_NEAR(First.Z, 10000.0, 0.01);
	EXPECT_FLOAT_EQ(Zeppelin->ZeppelinSpeeds[0], 500.0f);
	EXPECT_EQ(Zeppelin->ZeppelinDirections[0], 1);

	// Each height call starts from the construction height.
	for (int32 Call = 0; Call < 2; ++Call)
	{
		FCRand::FScopedScript Height({32767});
		Zeppelin->SetSplineHeight(2000.0f);
		EXPECT_NEAR(Loop->GetRelativeLocation().Z, 3000.0 * 1.0 + 2000.0, 0.01) << Call;
	}
}

TEST_F(ZeppelinTest, MotionShadowsAndDestroyedLoops)
{
	ASolarpunk_Zeppelin* Zeppelin = Spawn([](ASolarpunk_Zeppelin* Z) {
		Z->ZeppelinCountMin = 3;
		Z->ZeppelinCountMax = 3;
		Z->bCastShadow = true;
	});
	for (UActorComponent* Component : Zeppelin->GetComponents())
	{
		if (const auto* Primitive = Cast<UPrimitiveComponent>(Component))
		{
			EXPECT_TRUE(Primitive->CastShadow);
		}
	}
	const TArray<float> Start = Zeppelin->CurrentDistances;
	World->Tick(0.5f);
	const TArray<FTransform> Poses = Zeppelin->MoveZeppelins();
	ASSERT_EQ(Poses.Num(), 3);
	for (int32 K = 0; K < 3; ++K)
	{
		const float L = Zeppelin->CachedSplineLengths[K];
		const float D = Zeppelin->CurrentDistances[K];
		EXPECT_GE(D, 0.0f);
		EXPECT_LE(D, L);
		const double Moved = std::fmod(double(D) - double(Start[K]) - Zeppelin->ZeppelinDirections[K] * Zeppelin->ZeppelinSpeeds[K] * 0.5 + 4.0 * L, L);
		EXPECT_TRUE(Moved < 1.0 || Moved > L - 1.0) << Moved;
		FTransform T = Zeppelin->SplineComponents[K]->GetTransformAtDistanceAlongSpline(D, ESplineCoordinateSpace::World, true);
		if (Zeppelin->ZeppelinDirections[K] == -1)
		{
			T = ZR_Yaw180Transform * T;
		}
		EXPECT_TRUE(Poses[K].GetLocation().Equals(T.GetLocation(), 0.01));
	}
	// A destroyed loop answers the identity, and the others go on.
	Zeppelin->SplineComponents[1]->DestroyComponent();
	const TArray<FTransform> After = Zeppelin->MoveZeppelins();
	ASSERT_EQ(After.Num(), 3);
	EXPECT_TRUE(After[1].Equals(FTransform::Identity));
	EXPECT_FALSE(After[0].Equals(FTransform::Identity));
}

TEST_F(ZeppelinTest, WithoutAWorldTheZeppelinsStandButAnswerEveryLoop)
{
	auto* Zeppelin = NewObject<ASolarpunk_Zeppelin>(GetTransientPackage());
	ASSERT_EQ(Zeppelin->GetWorld(), nullptr);
	Zeppelin->ZeppelinCountMin = Zeppelin->ZeppelinCountMax = 3;
	Zeppelin->GenerateZeppelins();
	ASSERT_EQ(Zeppelin->GetSplineCount(), 3);
	const TArray<float> Start = Zeppelin->CurrentDistances;
	const TArray<FTransform> Poses = Zeppelin->MoveZeppelins();
	ASSERT_EQ(Poses.Num(), 3);
	EXPECT_EQ(Zeppelin->CurrentDistances, Start);
	for (int32 K = 0; K < 3; ++K)
	{
		FTransform T = Zeppelin->SplineComponents[K]->GetTransformAtDistanceAlongSpline(Start[K], ESplineCoordinateSpace::World, true);
		if (Zeppelin->ZeppelinDirections[K] == -1)
		{
			T = ZR_Yaw180Transform * T;
		}
		EXPECT_TRUE(Poses[K].Equals(T, 1e-3)) << K;
	}
	Zeppelin->MarkAsGarbage();
}

TEST_F(ZeppelinTest, ALoopThatCannotBeMadeStillStepsTheHeight)
{
	// A second construction finds the first loop's name held.
	ASolarpunk_Zeppelin* Zeppelin = Spawn([](ASolarpunk_Zeppelin* Z) {
		Z->ZeppelinCountMin = Z->ZeppelinCountMax = 2;
		Z->SplineTiles = 4;
	});
	Zeppelin->SplineComponents[0]->DestroyComponent(); // gives up its name ...
	ASSERT_NE(NewObject<USceneComponent>(Zeppelin, TEXT("ZeppelinSpline_0")), nullptr); // ... which another part takes
	const uint64 Before = FCRand::GetDrawCount();
	Zeppelin->GenerateZeppelins();
	// Count and base diameter; the lost loop's a, b, c and height step; the other loop in full.
	EXPECT_EQ(FCRand::GetDrawCount() - Before, 2u + (3 + 1) + (3 + 2 * 4 + 3 + 1));
	ASSERT_EQ(Zeppelin->GetSplineCount(), 1);
	EXPECT_GT(Zeppelin->BaseSplineRelZ[0], 0.0f); // stepped up past the lost one
	const uint64 BeforeHeight = FCRand::GetDrawCount();
	Zeppelin->SetSplineHeight(0.0f);
	EXPECT_EQ(FCRand::GetDrawCount() - BeforeHeight, 1u);
}
