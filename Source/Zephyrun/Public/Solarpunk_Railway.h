#pragma once

#include "CoreMinimal.h"
#include "CPP_BaseAdditionalBP.h"
#include "TimerManager.h"

class ASolarpunk_CityCreator;
class UCapsuleComponent;
class USplineComponent;
class USplineMeshComponent;
class UStaticMesh;
class UStaticMeshComponent;

// How a railway's loop visits its stations.
enum class ERailwayTourPattern : uint8
{
	Ring = 0,
	Cross = 1,
	Random = 2,
};
KESTO_DECLARE_ENUM(ERailwayTourPattern)

// One train's motion along its closed spline.
struct FRailwayTrainState
{
	// Along the spline, of the front piece, in [0, length).
	float Distance = 0.0f;
	// +1 or -1: the sense of travel along the spline.
	float Direction = 1.0f;
	float Speed = 0.0f;
	bool bVisible = true;
};

// The arithmetic of a network that does not need an actor, one piece per rule so
// that each can be checked on its own.
namespace SolarpunkRailway
{
	// The height layer of railway Index of Count inside the band [Lo, Hi].
	void LayerOf(int32 Index, int32 Count, float Lo, float Hi, float LayerOverlap, float& OutLo, float& OutHi);
	// The visiting order of d stations in angle order for a cross variant:
	// entries are indices into the angle order.
	TArray<int32> CrossOrder(int32 Count, int32 Variant);
	// The railway each of Count angle-sorted city locations goes to, from Offset on.
	TArray<int32> AssignRailways(int32 Count, int32 Offset, int32 RailwayCount);
	// Every railway's cross variant: 0, except the Cross railways, which take
	// entries of shuffled triples (two draws per triple) in turn.
	TArray<int32> CrossVariants(const TArray<ERailwayTourPattern>& Patterns, const FRandomStream& Stream);
	// Drops each station closer than MinSpacing (horizontally) to its predecessor
	// in the loop; the walk ends once station 0 has gone.
	void DropCloseStations(TArray<FVector>& Tour, float MinSpacing);
	// How many outer stations follow each inner station when they are interleaved.
	TArray<int32> InterleaveRun(int32 InnerCount, int32 OuterCount);
	// Interior points of a leg (at least Lo, at most Hi; any leg too long to count
	// in 32 bits gets Hi).
	int32 LegInteriorPoints(float Length, float Step, int32 Lo, int32 Hi);
	// Trains on a spline of Length.
	int32 TrainCount(float Length, float SpacingCm, int32 MinTrains, int32 MaxTrains);
	// The spline distance of each piece's centre for a train whose front is at
	// Distance on a loop of Length.
	TArray<float> PieceCentres(float Distance, float Direction, const TArray<float>& PieceLengths, float Length);
	// The speed after one step of DeltaSeconds toward Target; negative rates count as 0.
	float StepSpeed(float Speed, float Target, float AccelerationRate, float BrakeRate, float DeltaSeconds);
	// The float polar angle of Location around Center.
	float PolarAngle(const FVector& Location, const FVector& Center);
}

// Closed-loop railways through and around the city: waits for the city creator,
// lays one railway per entry of RailwayPatterns through a tour of stations, bends
// track pieces along each, and runs trains on them. Every draw comes from
// GenerationStream in a fixed order, so the same seed and city repeat the network.
class ASolarpunk_Railway : public ACPP_BaseAdditionalBP
{
	KESTO_DECLARE_CLASS(ASolarpunk_Railway, ACPP_BaseAdditionalBP)

public:
	// Settings that could ask for unbounded work stop here.
	static constexpr int32 MaxRailways = 1024;
	static constexpr int32 MaxTrainsPerSpline = 4096;
	static constexpr int32 MaxMiddlePieces = 4096;

	ASolarpunk_Railway();

	// Settings, in the order content sees them.
	float GlobalScale = 1.0f;
	TArray<ERailwayTourPattern> RailwayPatterns = {ERailwayTourPattern::Ring, ERailwayTourPattern::Cross, ERailwayTourPattern::Random};
	TArray<AActor*> WorldBoundsActors;
	int32 InnerStationCountMin = 6;
	int32 InnerStationCountMax = 12;
	int32 OuterPerInnerGapMin = 2;
	int32 OuterPerInnerGapMax = 3;
	float InnerStationOffset = 2500.0f;
	float MinStationSpacing = 5000.0f;
	float MaxTurnAngle = 100.0f;
	float CornerRoundingStrength = 0.5f;
	float MaxSubdivisionDistance = 1500.0f;
	int32 MinSubdivisionsPerSegment = 4;
	int32 MaxSubdivisionsPerSegment = 64;
	float HorizontalNoise = 1500.0f;
	float VerticalNoise = 100.0f;
	float CurveTangentScale = 1.5f;
	int32 TangentSmoothingIterations = 2;
	float TangentSmoothingStrength = 0.5f;
	float StationVerticalVariation = 1500.0f;
	float LayerOverlap = 0.3f;
	float ZRangePadding = 200.0f;
	float RailwayWidth = 600.0f;
	float CollisionCheckHalfHeight = 300.0f;
	FName TrackmeshTag = FName(TEXT("Trackmesh"));
	bool bDebugDrawCollisions = false;
	float DebugDrawLifetime = 30.0f;
	int32 TrackCollisionMaxTries = 40;
	float TrackVerticalAdjustStep = 150.0f;
	float MaxVerticalDeviation = 6000.0f;
	float TrackAvoidanceVerticalSustain = 0.9f;
	float CityCollisionBuffer = 200.0f;
	int32 CityCollisionMaxTries = 1000;
	float CityHorizontalAdjustStep = 200.0f;
	int32 MaxRetriesPerPoint = 5;
	int32 BacktrackSteps = 2;
	int32 MaxTotalBacktracks = 50;
	float InitializationDelay = 0.5f;
	float MaxAdditionalWaitSeconds = 10.0f;
	bool bUseRandomSeed = false;
	int32 RandomSeed = 1337;
	UStaticMesh* TrackMesh = nullptr;
	FName TrackMeshCollisionProfile = FName(TEXT("NoCollision"));
	float TrainSpacingCm = 50000.0f;
	FVector2D TrainCountMinMax = FVector2D(1.0, 8.0);
	UStaticMesh* TrainStartEndMesh = nullptr;
	UStaticMesh* TrainMiddleMesh = nullptr;
	int32 TrainMiddleCountMin = 1;
	int32 TrainMiddleCountMax = 3;
	float TrainMeshScale = 1.0f;
	float TrainSpeedInner = 600.0f;
	float TrainSpeedOuter = 2000.0f;
	float TrainAccelerationRate = 400.0f;
	float TrainBrakeRate = 800.0f;
	float TrainVisibilityDistance = 250000.0f;
	float SplineColorSaturation = 0.85f;
	float SplineColorValue = 0.3f;
	TArray<USplineComponent*> SplineComponents;
	TArray<USplineMeshComponent*> TrackMeshComponents;
	TArray<UCapsuleComponent*> CachedTowerColliders;

	// Queries content reads the finished network through.
	TArray<USplineComponent*> GetAllSplines() const { return SplineComponents; }
	USplineComponent* GetSplineByIndex(int32 Index) const;
	int32 GetSplineCount() const { return SplineComponents.Num(); }
	// Bound by name to the city creator's completion.
	void OnCityCreatorGenerationComplete();

	// A railway's identification colour (hue by index over the count).
	FLinearColor GetRailwayColor(int32 RailwayIndex, int32 RailwayCount) const;

	// The steps of start-up and generation, in the order they run.
	void OnInitializationDelayElapsed();
	void OnCityWaitTimeout();
	void StartGeneration();
	bool PrepareNetwork();
	void GenerateNetwork();
	ASolarpunk_CityCreator* FindCityCreator() const;
	USplineComponent* CreateRailwaySpline(int32 RailwayIndex, int32 RailwayCount, ERailwayTourPattern Pattern, int32 Variant,
		const TArray<int32>& InnerIndices, const TArray<int32>& OuterIndices);
	TArray<FVector> BuildStationTour(int32 RailwayIndex, int32 RailwayCount, ERailwayTourPattern Pattern, int32 Variant,
		const TArray<int32>& InnerIndices, const TArray<int32>& OuterIndices);
	void ApplyTourPattern(TArray<FVector>& Stations, ERailwayTourPattern Pattern, int32 Variant);
	TArray<FVector> BuildTrackPoints(const TArray<FVector>& Tour);
	// The placed point; false when it could not be cleared.
	bool ResolvePointCollision(const FVector& Candidate, const FVector& WorkingPoint, FVector& OutPoint);
	bool FindTowerPush(const FVector& Point, FVector& OutDirection) const;
	bool OverlapsTrackmesh(const FVector& Point) const;
	void SmoothSplineTangents(USplineComponent* Spline) const;
	void BuildTrackMeshes();
	void SetupTrains();
	void SpawnTrain(int32 SplineIndex, int32 TrainIndex);
	void MoveTrains(float DeltaSeconds);
	void PlaceTrainPieces(int32 Row);

	// Read-only views of the private state.
	const FRandomStream& GetGenerationStream() const { return GenerationStream; }
	FVector GetNetworkCenter() const { return NetworkCenter; }
	float GetNetworkMinZ() const { return NetworkMinZ; }
	float GetNetworkMaxZ() const { return NetworkMaxZ; }
	float GetInnerZoneRadius() const { return InnerZoneRadius; }
	bool IsGenerationStarted() const { return bGenerationStarted; }
	FTimerHandle GetInitTimerHandle() const { return InitTimerHandle; }
	const TArray<FVector>& GetCachedInnerCityLocations() const { return CachedInnerCityLocations; }
	const TArray<FVector>& GetCachedOuterCityLocations() const { return CachedOuterCityLocations; }
	const TArray<FVector>& GetCachedInnerCityTowerLocations() const { return CachedInnerCityTowerLocations; }
	const TArray<float>& GetRailwayDirections() const { return RailwayDirections; }
	const TArray<int32>& GetTrainsPerSpline() const { return TrainsPerSpline; }
	const TArray<int32>& GetTrainOffsets() const { return TrainOffsets; }
	const TArray<FRailwayTrainState>& GetTrainStates() const { return TrainStates; }
	const TArray<TArray<UStaticMeshComponent*>>& GetTrainPieceComponents() const { return TrainPieceComponents; }
	const TArray<TArray<float>>& GetTrainPieceLengths() const { return TrainPieceLengths; }
	// The stations of each railway's last tour, in visiting order (for looking at a network).
	const TArray<TArray<FVector>>& GetStationTours() const { return StationTours; }
	// Points placed although they could not be cleared, in the last generation.
	int32 GetUnclearedPointCount() const { return UnclearedPoints; }

	void Tick(float DeltaSeconds) override;

protected:
	void BeginPlay() override;
	void EndPlay(EEndPlayReason::Type Reason) override;

private:
	float Scale() const { return FMath::Max(GlobalScale, 0.001f); }
	bool IsUsable() const;
	// The height of a station in the layer [LayerLo, LayerHi] (two draws).
	float StationHeight(float LayerLo, float LayerHi);
	FVector CircleStation(const FVector& Center, float LayerLo, float LayerHi);
	void SortByAngle(TArray<FVector>& Points) const;
	void Shuffle(TArray<FVector>& Items);
	// Where the world's first player looks from; false without one.
	bool GetViewPoint(FVector& OutLocation) const;

	TArray<FVector> CachedInnerCityLocations;
	TArray<FVector> CachedOuterCityLocations;
	TArray<FVector> CachedInnerCityTowerLocations;
	FVector NetworkCenter = FVector::ZeroVector;
	float NetworkMinZ = 0.0f;
	float NetworkMaxZ = 0.0f;
	float InnerZoneRadius = 0.0f;
	bool bGenerationStarted = false;
	FRandomStream GenerationStream;
	FTimerHandle InitTimerHandle;
	TArray<float> RailwayDirections;
	TArray<int32> TrainsPerSpline;
	TArray<int32> TrainOffsets;
	TArray<FRailwayTrainState> TrainStates;
	TArray<TArray<UStaticMeshComponent*>> TrainPieceComponents;
	TArray<TArray<float>> TrainPieceLengths;
	TArray<TArray<FVector>> StationTours;
	int32 UnclearedPoints = 0;

	// While a network is generated nothing moves: the towers' clearances and the
	// tagged actors are gathered once instead of asked of the world per test.
	struct FTowerCircle
	{
		FVector Center;
		float Radius = 0.0f;
	};
	void GatherGenerationCaches();
	void ReleaseGenerationCaches();
	bool bGenerationCaches = false;
	TArray<FTowerCircle> TowerCircles;
	TArray<AActor*> TaggedTracks;
};
