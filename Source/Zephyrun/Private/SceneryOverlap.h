#pragma once

#include "CollisionQueryParams.h"
#include "CollisionShape.h"
#include "Engine/OverlapResult.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"

// Whether Shape at At (turned by Rotation) overlaps a world-static or world-dynamic object whose actor
// Blocks accepts; Self is left out. Generated scenery keeps clear of such places. A caller that
// knows every actor Blocks can accept passes them as Among, and only those are asked.
template <typename FBlocks>
bool OverlapsBlockingActor(const AActor* Self, const FVector& At, const FCollisionShape& Shape, FBlocks&& Blocks,
	const FQuat& Rotation = FQuat::Identity, const TArray<AActor*>* Among = nullptr)
{
	const UWorld* World = Self->GetWorld();
	if (World == nullptr)
	{
		return false;
	}
	FCollisionObjectQueryParams Types;
	Types.AddObjectTypesToQuery(ECC_WorldStatic);
	Types.AddObjectTypesToQuery(ECC_WorldDynamic);
	FCollisionQueryParams Params;
	Params.AddIgnoredActor(Self);
	TArray<FOverlapResult> Overlaps;
	if (Among != nullptr)
	{
		World->OverlapMultiByObjectTypeAmong(Overlaps, *Among, At, Rotation, Types, Shape, Params);
	}
	else
	{
		World->OverlapMultiByObjectType(Overlaps, At, Rotation, Types, Shape, Params);
	}
	for (const FOverlapResult& Overlap : Overlaps)
	{
		const AActor* Other = Overlap.GetActor();
		if (Other != nullptr && Blocks(*Other))
		{
			return true;
		}
	}
	return false;
}
