#pragma once

#include "CPP_BaseZone.h"
#include "Components/ActorComponent.h"
#include "CoreMinimal.h"
#include "Templates/SubclassOf.h"

class ACPP_BaseSplineTile;
class USplineComponent;

// Everything about the track at one distance.
struct FSplinePointData
{
	KESTO_DECLARE_STRUCT(FSplinePointData)

	FVector Location = FVector::ZeroVector;
	FVector UpVector = FVector::ZeroVector;
	FVector ForwardVector = FVector::ZeroVector;
	FVector RightVector = FVector::ZeroVector;
	FVector Tangent = FVector::ZeroVector;
	FRotator Rotation = FRotator::ZeroRotator;
	FTransform Transform = FTransform::Identity;
};

// Answers questions asked by a distance along the whole track: which tile covers
// it and what the track is like there. Content fills SplineTiles (ascending by
// StartDistance) and TotalSplineLength. A distance that finds no usable tile (an
// empty chain, a gap, a null or destroyed tile, a tile without a spline) gives
// the neutral answers: zero vectors and rotators, identity transforms, roll 0,
// empty lists, no tile.
class UCPP_BaseSplineManager : public UActorComponent
{
	KESTO_DECLARE_CLASS(UCPP_BaseSplineManager, UActorComponent)

public:
	UCPP_BaseSplineManager();

	TArray<ACPP_BaseSplineTile*> SplineTiles;
	float TotalSplineLength = 0.0f;

	ACPP_BaseSplineTile* GetBaseSplineTileAtDistance(float Distance) const;
	// min(Distance - the tile's start, its length), at least 0; 0 for no tile.
	float DistanceToSplineTileDistance(float Distance, ACPP_BaseSplineTile* SplineTile) const;

	FVector GetLocationAtDistance(float Distance) const;
	FVector GetDirectionAtDistance(float Distance) const;
	FVector GetRightVectorAtDistance(float Distance) const;
	FVector GetUpVectorAtDistance(float Distance) const;
	FVector GetTangentAtDistance(float Distance) const;
	FRotator GetRotationAtDistance(float Distance) const;
	FTransform GetTransformAtDistance(float Distance) const;
	FTransform GetScaledTransformAtDistance(float Distance, float Scale) const;
	FSplinePointData GetSplinePointDataAtDistance(float Distance) const;
	TArray<FName> GetTagsAtDistance(float Distance) const;
	TArray<TSubclassOf<UCPP_BaseZone>> GetZonesAtDistance(float Distance) const;
	float GetMeshRollAtDistanceRad(float Distance) const;
	float GetMeshRollAtDistanceDeg(float Distance) const;
	// The spline's right vector with its Z replaced by -tan(roll), normalised.
	FVector GetRolledMeshRightVectorAtDistance(float Distance) const;
	// Negative inside the zones (minus the distance to the nearer edge), positive
	// outside (the distance to the nearest zone), 1e9 when no tile is in them. The
	// walks along the tile links only go on along the track (each step to a later,
	// or earlier, start distance), so a chain that links back onto itself ends.
	float GetDistanceToClosestZone(float Distance, const TArray<TSubclassOf<UCPP_BaseZone>>& Zones) const;

	// Content tells the intensity level at a distance; 0 when it does not.
	int32 GetIntensityAtDistance(float Distance);

private:
	// The usable tile at the distance and the distance inside it.
	ACPP_BaseSplineTile* FindTile(float Distance, float& OutInside) const;
	// Ask(spline, inside distance) of the tile at the distance, else Fallback.
	template <typename T, typename FAsk>
	T AskSpline(float Distance, const T& Fallback, FAsk&& Ask) const;
};
