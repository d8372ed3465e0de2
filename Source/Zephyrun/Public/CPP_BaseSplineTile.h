#pragma once

#include "CPP_BaseZone.h"
#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "Templates/SubclassOf.h"

class USplineComponent;
class USplineMeshComponent;

// One piece of the track: an actor whose root is its spline ("Spline"). Content
// spawns and links the tiles, sets their start distances, roll samples and zones.
class ACPP_BaseSplineTile : public AActor
{
	KESTO_DECLARE_CLASS(ACPP_BaseSplineTile, AActor)

public:
	ACPP_BaseSplineTile();

	ACPP_BaseSplineTile* PreviousBaseSplineTile = nullptr;
	ACPP_BaseSplineTile* NextBaseSplineTile = nullptr;
	float StartDistance = 0.0f;
	USplineComponent* SplineComponent = nullptr;
	// Spacing of the roll samples along the tile's spline.
	float RollResolution = 1000.0f;
	// Banking roll samples, in radians; the last belongs to the tile's end.
	TArray<float> RollValues;
	TArray<TSubclassOf<UCPP_BaseZone>> Zones;
	TArray<USplineMeshComponent*> GeneratedSplineMeshComponents;
	TArray<FVector> LeftMostFloorMeshVertices;
	TArray<FVector> RightMostFloorMeshVertices;
	float FloorWidth = 0.0f;

	// Adds the zone unless the same zone is there already.
	void AddZone(TSubclassOf<UCPP_BaseZone> Zone);
	TArray<TSubclassOf<UCPP_BaseZone>> GetZones() const { return Zones; }

	// The roll at a spline time (0 to 1), interpolated between the samples; 0
	// without samples.
	float GetSplineMeshRollAtTimeRad(float SplineTime) const;
	float GetSplineMeshRollAtTimeDeg(float SplineTime) const;
	// The same at a distance inside this tile.
	float GetSplineMeshRollAtDistanceRad(float Distance) const;
	float GetSplineMeshRollAtDistanceDeg(float Distance) const;

	// The spline's length (0 without a spline).
	float GetTileLength() const;
	// Set, not destroyed, and with a spline: what every query needs.
	static bool IsUsable(const ACPP_BaseSplineTile* Tile);
};
