/*
 * Holds the two filters of a collision query: actors and components to leave out, and object types
 * to look for. The ignore lists are public arrays, so they stay free of nulls and duplicates only
 * while entries go through the Add methods. Object types are bits of one integer, which the
 * adding, removing and testing methods share.
 */
#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"

class AActor;
class UPrimitiveComponent;

// What a query leaves out.
struct FCollisionQueryParams
{
	FName TraceTag;
	bool bTraceComplex = false;
	TArray<const AActor*> IgnoredActors;
	TArray<const UPrimitiveComponent*> IgnoredComponents;

	FCollisionQueryParams() = default;
	FCollisionQueryParams(FName InTraceTag, bool bInTraceComplex = false, const AActor* InIgnoreActor = nullptr)
		: TraceTag(InTraceTag), bTraceComplex(bInTraceComplex)
	{
		// The default null adds nothing, as AddIgnoredActor drops it.
		AddIgnoredActor(InIgnoreActor);
	}

	void AddIgnoredActor(const AActor* Actor)
	{
		if (Actor != nullptr)
		{
			IgnoredActors.AddUnique(Actor);
		}
	}
	void AddIgnoredActors(const TArray<AActor*>& Actors)
	{
		for (const AActor* Actor : Actors)
		{
			AddIgnoredActor(Actor);
		}
	}
	void AddIgnoredComponent(const UPrimitiveComponent* Component)
	{
		if (Component != nullptr)
		{
			IgnoredComponents.AddUnique(Component);
		}
	}
	// Ignored components stay listed.
	void ClearIgnoredActors() { IgnoredActors.Empty(); }

	static const FCollisionQueryParams DefaultQueryParam;
};

// The object types (collision channels) a query looks for.
struct FCollisionObjectQueryParams
{
	enum InitType
	{
		AllObjects,
		AllStaticObjects,
		AllDynamicObjects,
	};

	int32 ObjectTypesToQuery = 0;

	FCollisionObjectQueryParams() = default;
	explicit FCollisionObjectQueryParams(ECollisionChannel QueryChannel) { AddObjectTypesToQuery(QueryChannel); }
	explicit FCollisionObjectQueryParams(int32 InObjectTypesToQuery) : ObjectTypesToQuery(InObjectTypesToQuery) {}
	// AllStaticObjects has the value 1 but picks this overload by its exact type; an int32 of 1
	// would be taken as a raw mask instead.
	explicit FCollisionObjectQueryParams(InitType QueryType)
	{
		switch (QueryType)
		{
		case AllObjects:
			// -1 has all 32 bits set, so Contains holds for each channel.
			ObjectTypesToQuery = -1;
			break;
		case AllStaticObjects:
			AddObjectTypesToQuery(ECC_WorldStatic);
			break;
		case AllDynamicObjects:
			AddObjectTypesToQuery(ECC_WorldDynamic);
			AddObjectTypesToQuery(ECC_Pawn);
			AddObjectTypesToQuery(ECC_PhysicsBody);
			AddObjectTypesToQuery(ECC_Vehicle);
			AddObjectTypesToQuery(ECC_Destructible);
			break;
		}
	}

	void AddObjectTypesToQuery(ECollisionChannel QueryChannel) { ObjectTypesToQuery |= ECC_TO_BITFIELD(QueryChannel); }
	void RemoveObjectTypesToQuery(ECollisionChannel QueryChannel) { ObjectTypesToQuery &= ~ECC_TO_BITFIELD(QueryChannel); }
	// A default-constructed mask is 0 and so not valid until a type is added.
	bool IsValid() const { return ObjectTypesToQuery != 0; }
	bool Contains(ECollisionChannel Channel) const { return (ObjectTypesToQuery & ECC_TO_BITFIELD(Channel)) != 0; }
	static int32 GetCollisionChannelBit(ECollisionChannel Channel) { return ECC_TO_BITFIELD(Channel); }

	static const FCollisionObjectQueryParams DefaultObjectQueryParam;
};
