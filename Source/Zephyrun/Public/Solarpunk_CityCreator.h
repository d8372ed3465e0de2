#pragma once

#include "CoreMinimal.h"
#include "CPP_BaseAdditionalBP.h"
#include "Solarpunk_Ships.h"
#include "Solarpunk_CityGrid.h"
#include "Templates/SubclassOf.h"
#include "TimerManager.h"
#include "ZephyrunDelegates.h"

class UCapsuleComponent;
class USphereComponent;
class UStaticMesh;

// One city's centre and its half-open ranges in TowerColliders: the big (and
// middle) towers, then the small towers.
struct FSolarpunkCityRecord
{
	FVector Center = FVector::ZeroVector;
	int32 BigTowerFirst = 0;
	int32 BigTowerEnd = 0;
	int32 SmallTowerFirst = 0;
	int32 SmallTowerEnd = 0;
};

// The parameters of one SpawnTower event, queued in placement order.
struct FSolarpunkTowerSpawnRequest
{
	FVector SpawnLocation = FVector::ZeroVector;
	float TowerRadius = 0.0f;
	bool bInnerCity = false;
	bool bIsMiddleTower = false;
	bool bIsSmallTower = false;
};

// Grows a city around the track in one pass on the first tick of play: the
// world's extent from reference actors, inner cities spread over them and outer
// cities on a ring around the world centre, each with its towers (a collider
// apiece), bridges between the outer landmarks, bushes and ground, the tower
// events, the ship waypoints, then completion. Every draw comes from
// GenerationStream, so a fixed seed repeats the city exactly.
class ASolarpunk_CityCreator : public ACPP_BaseAdditionalBP
{
	KESTO_DECLARE_CLASS(ASolarpunk_CityCreator, ACPP_BaseAdditionalBP)

public:
	// Work that settings drive is bounded far above any sensible value.
	static constexpr int32 MaxInnerCityCount = 10000;
	// A bridge longer than this many pieces is not a candidate.
	static constexpr int32 MaxBridgePieces = 100000;
	// A vegetation ring that would visit more cells per tower places nothing.
	static constexpr int32 MaxRingCells = 1000000;
	static constexpr int32 MaxShipWaypoints = 4096;

	ASolarpunk_CityCreator();

	// Results.
	TArray<FVector> InnerCityLocations;
	TArray<FVector> OuterCityLocations;
	bool bGenerationComplete = false;
	FOnCityGenerationComplete OnGenerationComplete;
	TArray<UCapsuleComponent*> TowerColliders;
	TArray<FVector> BigTowerLocations;
	TArray<FVector> InnerCityTowerLocations;
	TArray<FVector> ShipLocations;

	// Content spawns a tower actor here.
	void SpawnTower(FVector SpawnLocation, float TowerRadius, bool bInnerCity, bool bIsMiddleTower, bool bIsSmallTower);

	// The one generation pass (scheduled by begin play for the next tick).
	void GenerateCity();
	void DestroyTowerColliders();

	// True when a live tower collider stands closer than its scaled radius +
	// Radius + Extra (horizontally). Answered from the uniform grid of the pass;
	// the scan over every collider gives the same answer and stays as its check
	// and as the benchmarks' baseline (bUseTowerGrid false).
	bool TowerOverlaps(const FVector& Location, float Radius, float Extra) const;
	bool TowerOverlapsByScan(const FVector& Location, float Radius, float Extra) const;
	bool bUseTowerGrid = true;

	// Read-only views for the generators that follow the city.
	const FRandomStream& GetGenerationStream() const { return GenerationStream; }
	const TArray<FSolarpunkCityRecord>& GetInnerCityRecords() const { return InnerCityRecords; }
	const TArray<FSolarpunkCityRecord>& GetOuterCityRecords() const { return OuterCityRecords; }
	bool HasWorldBounds() const { return bWorldBoundsValid; }
	float GetWorldTopZ() const { return WorldTopZ; }
	float GetWorldBottomZ() const { return WorldBottomZ; }
	float GetWorldMidZ() const { return WorldMidZ; }
	FVector GetWorldCenter() const { return WorldCenter; }
	float GetWorldSize() const { return WorldSize; }
	const TArray<FVector2D>& GetBridgePoints() const { return BridgePoints; }

	// Settings, in the order content sees them.
	TArray<AActor*> WorldBoundsActors;
	float MinVerticalDepth = 120000.0f;
	float MapDiameterPerCity = 200000.0f;
	int32 MinTowerCount = 30;
	int32 MaxTowerCount = 60;
	int32 MinInnerSmallTowerCount = 5;
	int32 MaxInnerSmallTowerCount = 15;
	float InnerCityWidthFalloffRadiusMultiplier = 0.0f;
	float InnerCityWidthFalloffStrength = 0.0f;
	int32 MinOuterCityCount = 0;
	int32 MaxOuterCityCount = 3;
	float MinOuterCityDistance = 50000.0f;
	float MaxOuterCityDistance = 200000.0f;
	float MinOuterCitySeparation = 80000.0f;
	int32 MaxOuterCityCenterAttempts = 50;
	int32 MinOuterTowerCount = 15;
	int32 MaxOuterTowerCount = 40;
	int32 MinOuterSmallTowerCount = 3;
	int32 MaxOuterSmallTowerCount = 10;
	float SunForbiddenAngle = 90.0f;
	float OuterCityRingUniformity = 0.5f;
	float OuterCitySpreadMultiplier = 2.0f;
	float OuterCityWidthFalloffRadiusMultiplier = 1.5f;
	float OuterCityWidthFalloffStrength = 0.0f;
	float OuterCityMiddleTowerProbability = 0.0f;
	FVector2D OuterCityMiddleTowerRadiusMinMax = FVector2D(2000.0, 4000.0);
	TArray<TSubclassOf<AActor>> TowerClasses;
	int32 MaxSpawnAttempts = 100000;
	float StartOffset = 0.0f;
	float AdditionalDepth = 500.0f;
	float RadiusGrowthPerAttempt = 5.0f;
	float NoiseScale = 1.5f;
	float NoiseStrength = 1500.0f;
	float AnisotropyStrength = 0.25f;
	float TrackColliderRadius = 800.0f;
	bool bShowTrackColliderDebug = false;
	float InnerCityTowerColliderRadius = 600.0f;
	float OuterCityTowerColliderRadius = 1200.0f;
	float TowerColliderHeightMultiplier = 4.0f;
	float AdditionalTowerSpacing = 500.0f;
	bool bShowTowerColliderDebug = false;
	float SmallTowerColliderRadiusMin = 150.0f;
	float SmallTowerColliderRadiusMax = 400.0f;
	float SmallTowerColliderHeightMultiplier = 3.0f;
	float SmallTowerAdditionalSpacing = 200.0f;
	float MinSmallTowerTreeSpreadRadius = 5000.0f;
	float MaxSmallTowerTreeSpreadRadius = 15000.0f;
	bool bSpawnVegetationForOuterCities = false;
	float OuterCityVegetationGridSpacing = 2000.0f;
	FVector2D OuterCityBushScaleSmallMinMax = FVector2D(0.5, 0.9);
	FVector2D OuterCityBushScaleBigMinMax = FVector2D(1.5, 2.5);
	float OuterCityGroundGridSpacing = 2500.0f;
	FVector2D OuterCityGroundScaleMinMax = FVector2D(0.9, 1.1);
	float MinTreeSpreadRadius = 40000.0f;
	float MaxTreeSpreadRadius = 60000.0f;
	float TreeGridSpacing = 1500.0f;
	float TreeGridJitter = 0.7f;
	float TreeNoiseScale = 1.2f;
	float TreeNoiseStrength = 1500.0f;
	TArray<UStaticMesh*> BushMeshes;
	FVector2D InnerCityBushScaleSmallMinMax = FVector2D(0.5, 0.9);
	FVector2D InnerCityBushScaleBigMinMax = FVector2D(1.5, 2.5);
	float VegetationClusterSize = 200.0f;
	float VegetationClusterNoiseThreshold = 0.0f;
	TArray<UStaticMesh*> GroundMeshes;
	float GroundGridSpacing = 2000.0f;
	FVector2D GroundScaleMinMax = FVector2D(0.9, 1.1);
	FVector2D GroundZOffsetMinMax = FVector2D(0.0, 2.0);
	float GroundMeshDiameter = 200.0f;
	TArray<UStaticMesh*> BridgeMeshes;
	float BridgeMeshLength = 1000.0f;
	float BridgeMeshScale = 1.0f;
	float BridgeConnectionProbability = 0.7f;
	int32 MaxBridgesPerTower = 2;
	float BridgeLengthPreference = 0.5f;
	float BridgeHeightOffset = 0.0f;
	bool bPreventBridgeCrossings = true;
	float BridgeSmallTowerClearance = 1500.0f;
	float BridgeTrackMinDistance = 5000.0f;
	int32 MinShipLocationCount = 5;
	int32 MaxShipLocationCount = 15;
	float ShipLocationDistanceGrowthPerAttempt = 1000.0f;
	float ShipLocationMinDistanceToTower = 15000.0f;
	float ShipLocationMinDistanceBetweenShips = 50000.0f;
	float ShipLocationNoiseStrength = 0.3f;
	float ShipLocationHeightOffset = 0.0f;
	bool bShowShipLocationDebug = false;
	TSubclassOf<ASolarpunk_Ships> ShipClass;
	ASolarpunk_Ships* SpawnedShipActor = nullptr;
	float DebugLineThickness = 5.0f;
	float DebugColorSaturation = 0.85f;
	float DebugColorValue = 1.0f;
	bool bUseRandomSeed = false;
	int32 RandomSeed = 1337;
	float TowerColliderCleanupDelay = 5.0f;
	TArray<UCapsuleComponent*> TrackColliderDebugCapsules;
	TArray<USphereComponent*> ShipLocationDebugSpheres;

protected:
	void BeginPlay() override;

private:
	bool ComputeWorldBounds();
	void PlaceCities();
	// The towers of one city; answers the city's record.
	FSolarpunkCityRecord PlaceCityTowers(const FVector& Center, int32 TowerCount, int32 SmallTowerCount, float Spread,
		float FalloffRadiusFactor, float FalloffStrength, bool bInnerCity, bool bFirstOuterCity);
	// Waypoints on an outward spiral, then the ship actor that circles them.
	void PlaceShipLocations();
	void CreateShipLocationDebugSpheres();
	void DestroyShipLocationDebugSpheres();
	// A query-only capsule reserving a tower (none when it cannot be made).
	UCapsuleComponent* CreateTowerCollider(const FVector& Location, float Height, float Radius);
	// A "Trackmesh" actor within the track clearance of a tower at Location.
	bool IsNearTrack(const FVector& Location, float Height, float Radius) const;
	void AddTowerCollider(UCapsuleComponent* Collider);
	// The grid of the pass, holding the colliders that are already there.
	void ResetTowerGrid();
	// SpawnTower for every pending tower in placement order; false when content
	// destroyed the creator from one of them (the pass stops there).
	bool RaiseTowerEvents();
	// Bridges between the outer cities' landmarks, as instances of the optimiser.
	void PlaceBridges();
	// Bushes and ground tiles around the towers (Solarpunk_CityVegetation.cpp).
	void PlaceVegetation();
	friend class FSolarpunkVegetationPass;
	void FinishGeneration();

	FRandomStream GenerationStream;
	float WorldTopZ = 0.0f;
	float WorldBottomZ = 0.0f;
	float WorldMidZ = 0.0f;
	FVector WorldCenter = FVector::ZeroVector;
	float WorldSize = 0.0f;
	bool bWorldBoundsValid = false;
	TArray<FSolarpunkCityRecord> InnerCityRecords;
	TArray<FSolarpunkCityRecord> OuterCityRecords;
	TArray<FSolarpunkTowerSpawnRequest> PendingTowerSpawns;
	TArray<FVector2D> BridgePoints;
	FTimerHandle ColliderCleanupTimer;
	FSolarpunkTowerGrid TowerGrid;
};
