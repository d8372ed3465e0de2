/*
 * Checks sorting by distance to an actor and the closest and farthest searches on actors spawned
 * in a world of their own. The fixture makes the world before a test and destroys it afterwards,
 * and Place fills it with actors at chosen points. Small cases are compared with orders written
 * out by hand, while the random one is compared with ScanByDistance over the same locations.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Components/SceneComponent.h"
#include "Engine/World.h"
#include "SortPluginTestSupport.h"

using namespace SortPluginTest;
using Lib = USortPluginBPLibrary;

namespace
{
	class SortPluginActors : public ::testing::Test
	{
	protected:
		void SetUp() override { World = UWorld::CreateWorld(TEXT("SortPluginWorld")); }
		void TearDown() override
		{
			// The world goes first, so that the collection after it can take the actors it held.
			World->DestroyWorld();
			CollectGarbage();
		}

		AActor* Place(const FVector& Location)
		{
			AActor* Actor = World->SpawnActor<AActor>();
			// An actor's location is that of its root component, so the root must be set before
			// SetActorLocation can have an effect.
			USceneComponent* Root = NewObject<USceneComponent>(Actor, TEXT("Root"));
			Actor->SetRootComponent(Root);
			Actor->SetActorLocation(Location);
			return Actor;
		}

		UWorld* World = nullptr;
	};
}

TEST_F(SortPluginActors, SortByDistanceToAnActor)
{
	// Distances from Origin are 5, 1 and 3, and the input order is sorted in neither direction.
	AActor* Origin = Place(FVector(10, 0, 0));
	AActor* Five = Place(FVector(10, 5, 0));
	AActor* One = Place(FVector(10, 0, -1));
	AActor* Three = Place(FVector(7, 0, 0));
	const TArray<AActor*> Actors = {Five, One, Three};
	EXPECT_EQ(Lib::SortActor(Actors, Origin, true), (TArray<AActor*>{One, Three, Five}));
	TArray<AActor*> InPlace = Actors;
	Lib::SortActorRef(InPlace, Origin, false);
	EXPECT_EQ(InPlace, (TArray<AActor*>{Five, Three, One}));
	EXPECT_EQ(Origin->GetDistanceTo(Five), 5.f);
	EXPECT_EQ(Origin->GetDistanceTo(nullptr), 0.f);

	// No Actor (or one being destroyed): no sort at all.
	EXPECT_EQ(Lib::SortActor(Actors, nullptr, true), Actors);
	// Measured from the zero vector, Three (7) would come before One (about 10.05) and Five (about
	// 11.2), so an unchanged order shows that no sort took place.
	AActor* Gone = Place(FVector::ZeroVector);
	Gone->Destroy();
	InPlace = Actors;
	Lib::SortActorRef(InPlace, Gone, true);
	EXPECT_EQ(InPlace, Actors);

	// A none entry counts as distance 0: first when ascending.
	EXPECT_EQ(Lib::SortActor({Five, nullptr, One}, Origin, true), (TArray<AActor*>{nullptr, One, Five}));
	EXPECT_EQ(Lib::SortActor({Five, nullptr, One}, Origin, false), (TArray<AActor*>{Five, One, nullptr}));
}

TEST_F(SortPluginActors, ClosestAndFarthestAgainstAScan)
{
	AActor* Origin = Place(FVector(1, 2, 3));
	std::mt19937 Engine(21);
	TArray<AActor*> Actors;
	for (int32 I = 0; I < 30; ++I)
	{
		// Integer grid points: ties, which go to the first.
		Actors.Add(Place(FVector(Engine() % 5, Engine() % 5, Engine() % 5)));
	}
	TArray<FVector> Locations;
	for (const AActor* Actor : Actors)
	{
		Locations.Add(Actor->GetActorLocation());
	}
	// Locations has the order of Actors, so the scan's indices can be used on both.
	const FScan Scan = ScanByDistance(Locations, Origin->GetActorLocation());
	AActor* Found = nullptr;
	// Neither start value can be a search result, so an output left unwritten would show.
	float Distance = -1.f;
	int32 Index = -2;
	Lib::ClosestActor(Actors, Origin, Found, Distance, Index);
	EXPECT_EQ(Index, Scan.Near);
	EXPECT_EQ(Found, Actors[Scan.Near]);
	EXPECT_EQ(Distance, static_cast<float>(Scan.NearDistance));
	Lib::FarthestActor(Actors, Origin, Found, Distance, Index);
	EXPECT_EQ(Index, Scan.Far);
	EXPECT_EQ(Found, Actors[Scan.Far]);
	EXPECT_EQ(Distance, static_cast<float>(Scan.FarDistance));

	// A none entry before farther actors is the closest, at distance 0.
	Lib::ClosestActor({Place(FVector(100, 0, 0)), nullptr, Place(FVector(200, 0, 0))}, Origin, Found, Distance, Index);
	EXPECT_EQ(Index, 1);
	EXPECT_EQ(Found, nullptr);
	EXPECT_EQ(Distance, 0.f);

	// No Origin, or an empty array: Index -1, the other outputs as they were
	// (an empty array still reports distance 0).
	Found = Origin;
	Distance = 7.f;
	Lib::FarthestActor(Actors, nullptr, Found, Distance, Index);
	EXPECT_EQ(Index, -1);
	EXPECT_EQ(Found, Origin);
	EXPECT_EQ(Distance, 7.f);
	Lib::ClosestActor({}, Origin, Found, Distance, Index);
	EXPECT_EQ(Index, -1);
	EXPECT_EQ(Found, Origin);
	EXPECT_EQ(Distance, 0.f);
}
