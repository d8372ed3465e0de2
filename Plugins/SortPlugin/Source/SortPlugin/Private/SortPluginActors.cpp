#include "Algo/IntroSort.h"
#include "SortPluginBPLibrary.h"
#include "SortPluginSearch.h"

namespace
{
	// GetDistanceTo; an actor that is none or being destroyed is not used, so
	// it counts as distance 0.
	float DistanceBetween(const AActor* From, const AActor* To)
	{
		return (IsValid(From) && IsValid(To)) ? From->GetDistanceTo(To) : 0.0f;
	}

	void SearchActor(const TArray<AActor*>& Array, AActor* Origin, AActor*& Found, float& Distance, int32& Index, bool (*Better)(float, float))
	{
		if (!IsValid(Origin))
		{
			Index = INDEX_NONE;
			return;
		}
		SortPlugin::SearchExtreme(Array, [Origin](const AActor* Element) { return DistanceBetween(Origin, Element); }, Found, Distance, Index, Better);
	}
}

TArray<AActor*> USortPluginBPLibrary::SortActor(TArray<AActor*> Array, AActor* const& Actor, bool bIsAscending)
{
	SortActorRef(Array, Actor, bIsAscending);
	return Array;
}

void USortPluginBPLibrary::SortActorRef(TArray<AActor*>& Array, AActor* const& Actor, bool bIsAscending)
{
	if (!IsValid(Actor))
	{
		return;
	}
	// The references themselves are sorted (not what they point at); distances
	// are measured anew for every comparison.
	const AActor* Target = Actor;
	Algo::IntroSort(Array,
		[Target, bIsAscending](const AActor* A, const AActor* B)
		{
			const float DistanceA = DistanceBetween(A, Target);
			const float DistanceB = DistanceBetween(B, Target);
			return bIsAscending ? DistanceA < DistanceB : DistanceB < DistanceA;
		});
}

void USortPluginBPLibrary::ClosestActor(const TArray<AActor*>& Array, AActor* const& Origin, AActor*& Closest, float& Distance, int32& Index)
{
	SearchActor(Array, Origin, Closest, Distance, Index, SortPlugin::Nearer);
}

void USortPluginBPLibrary::FarthestActor(const TArray<AActor*>& Array, AActor* const& Origin, AActor*& Farthest, float& Distance, int32& Index)
{
	SearchActor(Array, Origin, Farthest, Distance, Index, SortPlugin::Farther);
}
