// The city's ship waypoints: the spiral they lie on, the clearances they keep, the
// draws they cost (checked by stepping a copy of the stream), the ship actor the city
// hands them to, and the debug spheres.
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/SphereComponent.h"
#include "Components/SplineComponent.h"
#include "Engine/World.h"
#include "Solarpunk_CityCreator.h"
#include "Solarpunk_Ships.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
	class FCityShipsTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			World = UWorld::CreateWorld(TEXT("CityShipsWorld"));
			ASSERT_NE(World, nullptr);
			World->BeginPlay();
			// One anchor: the world centre is its X, Y; its root Z is the top.
			Anchor = World->SpawnActor<AActor>();
			UBoxComponent* Box = NewObject<UBoxComponent>(Anchor, TEXT("Box"));
			Box->SetBoxExtent(FVector(100.0));
			Anchor->SetRootComponent(Box);
			Box->SetWorldLocation(Centre);
			Box->RegisterComponent();
		}
		void TearDown() override { World->DestroyWorld(); }

		// A creator with one inner city, no outer city and no towers of its own.
		ASolarpunk_CityCreator* MakeCreator(int32 Seed, const std::function<void(ASolarpunk_CityCreator*)>& Setup)
		{
			auto* Creator = World->SpawnActor<ASolarpunk_CityCreator>();
			Creator->bUseRandomSeed = true;
			Creator->RandomSeed = Seed;
			Creator->WorldBoundsActors = {Anchor};
			Creator->MinOuterCityCount = Creator->MaxOuterCityCount = 0;
			Creator->MinTowerCount = Creator->MaxTowerCount = 0;
			Creator->MinInnerSmallTowerCount = Creator->MaxInnerSmallTowerCount = 0;
			Setup(Creator);
			return Creator;
		}

		// A tower collider of the given radius standing at (X, Y).
		UCapsuleComponent* Tower(ASolarpunk_CityCreator* Creator, double X, double Y, float Radius)
		{
			UCapsuleComponent* Capsule = NewObject<UCapsuleComponent>(Creator);
			Capsule->SetCapsuleSize(Radius, Radius * 4.0f);
			Capsule->RegisterComponent();
			Capsule->SetWorldLocation(FVector(X, Y, 0.0));
			Creator->TowerColliders.Add(Capsule);
			return Capsule;
		}

		TArray<ASolarpunk_Ships*> ShipActors() const
		{
			TArray<ASolarpunk_Ships*> Found;
			for (AActor* Actor : World->GetActors())
			{
				if (auto* Ships = Cast<ASolarpunk_Ships>(Actor); Ships && !Ships->IsActorBeingDestroyed())
				{
					Found.Add(Ships);
				}
			}
			return Found;
		}

		UWorld* World = nullptr;
		AActor* Anchor = nullptr;
		const FVector Centre = FVector(3000.0, -5000.0, 2000.0);
	};

	// The stream after the pass's city draws (the outer count and one inner city's two).
	FRandomStream AfterCities(int32 Seed)
	{
		FRandomStream Copy(Seed);
		for (int32 I = 0; I < 3; ++I)
		{
			Copy.GetFraction();
		}
		return Copy;
	}

	float FlatDistance(const FVector& A, const FVector& B)
	{
		return static_cast<float>(FVector2D(A.X - B.X, A.Y - B.Y).Size());
	}
}

TEST_F(FCityShipsTest, WithoutClearancesOrNoiseTheWaypointsStepOutwards)
{
	ASolarpunk_CityCreator* Creator = MakeCreator(5, [](ASolarpunk_CityCreator* C) {
		C->MinShipLocationCount = 4;
		C->MaxShipLocationCount = 4;
		C->ShipLocationMinDistanceToTower = 0.0f;
		C->ShipLocationMinDistanceBetweenShips = 0.0f;
		C->ShipLocationNoiseStrength = 0.0f;
		C->ShipLocationDistanceGrowthPerAttempt = 2500.0f;
		C->ShipLocationHeightOffset = 300.0f;
		C->AdditionalDepth = 500.0f;
		C->MinVerticalDepth = 120000.0f;
	});
	Creator->GenerateCity();
	ASSERT_EQ(Creator->ShipLocations.Num(), 4);
	FRandomStream Expected = AfterCities(5);
	EXPECT_EQ(Expected.RandRange(4, 4), 4); // the count is drawn although fixed
	const double Z = (2000.0 - 120000.0) - 500.0 + 300.0;
	for (int32 I = 0; I < 4; ++I)
	{
		SCOPED_TRACE(I);
		const FVector& W = Creator->ShipLocations[I];
		const double Radius = 2500.0 * (I + 1);
		EXPECT_NEAR(FlatDistance(W, Centre), Radius, 1e-2);
		const double Angle = Expected.GetFraction() * 6.2831855;
		EXPECT_NEAR(W.X, Centre.X + std::cos(Angle) * Radius, 1e-2);
		EXPECT_NEAR(W.Y, Centre.Y + std::sin(Angle) * Radius, 1e-2);
		EXPECT_DOUBLE_EQ(W.Z, Z);
	}
	// One draw per try, nothing more.
	EXPECT_EQ(Creator->GetGenerationStream().GetCurrentSeed(), Expected.GetCurrentSeed());
	EXPECT_EQ(Creator->SpawnedShipActor, nullptr); // no ship class
}

TEST_F(FCityShipsTest, OverSeedsWaypointsKeepTheirClearances)
{
	for (int32 Seed = 1; Seed <= 25; ++Seed)
	{
		SCOPED_TRACE(Seed);
		ASolarpunk_CityCreator* Creator = MakeCreator(Seed, [](ASolarpunk_CityCreator* C) {
			C->MinShipLocationCount = 5;
			C->MaxShipLocationCount = 15;
			C->ShipLocationDistanceGrowthPerAttempt = 1000.0f;
			C->ShipLocationMinDistanceToTower = 15000.0f;
			C->ShipLocationMinDistanceBetweenShips = 50000.0f;
			C->ShipLocationNoiseStrength = 0.3f;
		});
		// Towers around the centre, one scaled up: its scaled radius counts.
		Tower(Creator, Centre.X + 20000.0, Centre.Y, 1200.0f);
		Tower(Creator, Centre.X - 30000.0, Centre.Y + 10000.0, 600.0f)->SetWorldScale3D(FVector(8.0));
		UCapsuleComponent* Gone = Tower(Creator, Centre.X, Centre.Y - 40000.0, 5000.0f);
		Gone->DestroyComponent(); // a destroyed collider no longer blocks
		Creator->GenerateCity();
		const int32 Count = Creator->ShipLocations.Num();
		EXPECT_GE(Count, 5);
		EXPECT_LE(Count, 15);
		for (int32 I = 0; I < Count; ++I)
		{
			const FVector& W = Creator->ShipLocations[I];
			for (const UCapsuleComponent* Collider : Creator->TowerColliders)
			{
				if (IsValid(Collider) && !Collider->IsBeingDestroyed())
				{
					EXPECT_GE(FlatDistance(W, Collider->GetComponentLocation()), Collider->GetScaledCapsuleRadius() + 15000.0f);
				}
			}
			for (int32 J = 0; J < I; ++J)
			{
				EXPECT_GE(FlatDistance(W, Creator->ShipLocations[J]), 50000.0f);
			}
		}
		// Noise moves a waypoint by at most 0.3 of a step off its spiral radius, so
		// consecutive waypoints move outwards.
		for (int32 I = 1; I < Count; ++I)
		{
			EXPECT_GT(FlatDistance(Creator->ShipLocations[I], Centre) + 600.0f, FlatDistance(Creator->ShipLocations[I - 1], Centre));
		}
		Creator->Destroy();
	}
}

TEST_F(FCityShipsTest, TriesAreBoundedAndCountsClamped)
{
	struct FCase
	{
		int32 Count;
		int32 Waypoints;
		int64 Tries;
	};
	// Ships that must all be a light year apart: only the first fits, and the spiral
	// gives up after max(count x 1000, 50000) tries (computed without int32 overflow).
	for (const FCase& Case : {FCase{3, 1, 50000}, FCase{200, 1, 200000}, FCase{std::numeric_limits<int32>::max(), 1,
			 int64{ASolarpunk_CityCreator::MaxShipWaypoints} * 1000}})
	{
		SCOPED_TRACE(Case.Count);
		ASolarpunk_CityCreator* Creator = MakeCreator(11, [&](ASolarpunk_CityCreator* C) {
			C->MinShipLocationCount = Case.Count;
			C->MaxShipLocationCount = Case.Count;
			C->ShipLocationNoiseStrength = 0.0f;
			C->ShipLocationMinDistanceToTower = 0.0f;
			C->ShipLocationMinDistanceBetweenShips = 1e30f;
		});
		Creator->GenerateCity();
		EXPECT_EQ(Creator->ShipLocations.Num(), Case.Waypoints);
		FRandomStream Expected = AfterCities(11);
		Expected.GetFraction();
		for (int64 I = 0; I < Case.Tries; ++I)
		{
			Expected.GetFraction();
		}
		EXPECT_EQ(Creator->GetGenerationStream().GetCurrentSeed(), Expected.GetCurrentSeed());
		Creator->Destroy();
	}
}

TEST_F(FCityShipsTest, TheCityHandsItsWaypointsToOneShipActor)
{
	UClass* ShipClass = UClass::CreateRuntimeClass(FName(TEXT("CityTestShips")), ASolarpunk_Ships::StaticClass());
	Cast<ASolarpunk_Ships>(ShipClass->GetDefaultObject())->SplineTiles = 5;
	ASolarpunk_CityCreator* Creator = MakeCreator(21, [&](ASolarpunk_CityCreator* C) {
		C->ShipClass = ShipClass;
		C->MinShipLocationCount = 3;
		C->MaxShipLocationCount = 3;
		C->ShipLocationMinDistanceToTower = 7000.0f;
		C->bShowShipLocationDebug = true;
	});
	World->Tick(0.1f);
	ASSERT_TRUE(Creator->bGenerationComplete);
	ASSERT_EQ(Creator->ShipLocations.Num(), 3);
	ASolarpunk_Ships* Ships = Creator->SpawnedShipActor;
	ASSERT_NE(Ships, nullptr);
	EXPECT_EQ(ShipActors().Num(), 1);
	EXPECT_EQ(Ships->GetClass(), ShipClass);
	EXPECT_EQ(Ships->GetOwner(), Creator);
	EXPECT_TRUE(Ships->GetActorLocation().IsZero());
	EXPECT_EQ(Ships->ShipLocations, Creator->ShipLocations);
	EXPECT_FLOAT_EQ(Ships->MinDistanceToTower, 7000.0f);
	ASSERT_EQ(Ships->GetSplineCount(), 3);
	for (int32 I = 0; I < 3; ++I)
	{
		// Each loop circles its waypoint.
		const USplineComponent* Loop = Ships->SplineComponents[I];
		EXPECT_EQ(Loop->GetNumberOfSplinePoints(), 5);
		EXPECT_TRUE(Loop->GetComponentLocation().Equals(Creator->ShipLocations[I], 1e-3));
	}

	// Three spheres a waypoint in hues around the circle: the waypoint, the tower
	// clearance and half the spacing between ships.
	ASSERT_EQ(Creator->ShipLocationDebugSpheres.Num(), 9);
	auto Srgb = [](double Linear) {
		const double Encoded = Linear <= 0.0031308 ? Linear * 12.92 : 1.055 * std::pow(Linear, 1.0 / 2.4) - 0.055;
		return static_cast<uint8>(std::floor(Encoded * 255.0 + 0.5));
	};
	const uint8 Low = Srgb(0.1); // value 1, saturation 0.9: the other channels at 0.1
	const FColor Hues[3] = {FColor(255, Low, Low), FColor(Low, 255, Low), FColor(Low, Low, 255)};
	const float Radii[3] = {500.0f, 7000.0f, 25000.0f};
	for (int32 I = 0; I < 9; ++I)
	{
		SCOPED_TRACE(I);
		const USphereComponent* Sphere = Creator->ShipLocationDebugSpheres[I];
		EXPECT_EQ(Sphere->GetOwner(), Creator);
		EXPECT_EQ(Sphere->GetAttachParent(), Creator->GetRootComponent());
		EXPECT_TRUE(Sphere->IsRegistered());
		EXPECT_FLOAT_EQ(Sphere->GetUnscaledSphereRadius(), Radii[I % 3]);
		EXPECT_TRUE(Sphere->GetComponentLocation().Equals(Creator->ShipLocations[I / 3], 1e-6));
		EXPECT_EQ(Sphere->ShapeColor, Hues[I / 3]);
		EXPECT_EQ(Sphere->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
		EXPECT_FALSE(Sphere->bHiddenInGame);
		EXPECT_TRUE(Sphere->IsVisible());
	}
}

TEST_F(FCityShipsTest, NoWaypointsNoShipActorAndNoSpheres)
{
	// A class that is not a ship actor spawns nothing.
	ASolarpunk_CityCreator* Creator = MakeCreator(8, [](ASolarpunk_CityCreator* C) {
		C->MinShipLocationCount = C->MaxShipLocationCount = 2;
		C->ShipClass = AActor::StaticClass();
	});
	World->Tick(0.1f);
	EXPECT_EQ(Creator->ShipLocations.Num(), 2);
	EXPECT_EQ(Creator->SpawnedShipActor, nullptr);
	EXPECT_TRUE(ShipActors().IsEmpty());

	// A count below 1 makes no waypoint, no sphere and no actor, and leaves the
	// last spawned actor where it was.
	Creator->ShipClass = ASolarpunk_Ships::StaticClass();
	Creator->bShowShipLocationDebug = true;
	Creator->GenerateCity();
	ASolarpunk_Ships* Before = Creator->SpawnedShipActor;
	ASSERT_NE(Before, nullptr);
	EXPECT_EQ(Creator->ShipLocationDebugSpheres.Num(), 6);
	for (const int32 Count : {0, -3})
	{
		Creator->MinShipLocationCount = Count;
		Creator->MaxShipLocationCount = 0;
		Creator->GenerateCity();
		EXPECT_TRUE(Creator->ShipLocations.IsEmpty());
		EXPECT_TRUE(Creator->ShipLocationDebugSpheres.IsEmpty());
		EXPECT_EQ(Creator->SpawnedShipActor, Before);
		EXPECT_EQ(ShipActors().Num(), 1);
		FRandomStream Expected = AfterCities(8);
		Expected.GetFraction(); // the count, nothing after it
		EXPECT_EQ(Creator->GetGenerationStream().GetCurrentSeed(), Expected.GetCurrentSeed());
	}
}
