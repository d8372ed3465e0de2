#pragma once

#include "CoreMinimal.h"
#include "CPP_BaseAdditionalBP.h"
#include "CPP_BaseZone.h"
#include "Templates/SubclassOf.h"
#include "UObject/Reflection.h"

#include <array>

class ACPP_BaseSplineFloor;
class ACPP_BaseSplineTile;
class UCPP_BaseSplineManager;
class UCurveFloat;
class UHierarchicalInstancedStaticMeshComponent;
class UStaticMesh;

// For content only; the filler does not read it.
enum class EDensityMode : uint8
{
	Uniform,
	Advanced,
};
KESTO_DECLARE_ENUM(EDensityMode)

// How a mesh's footprint narrows the band of distances where it may stand.
enum class EDistanceMode : uint8
{
	Origin,
	RadiusScaled,
	BoundingBox,
};
KESTO_DECLARE_ENUM(EDistanceMode)

enum class EScaleMode : uint8
{
	Random,
	DistanceToTrack,
};
KESTO_DECLARE_ENUM(EScaleMode)

// One kind of mesh scattered over the floor, and how.
struct FStaticFloorFillerAsset
{
	KESTO_DECLARE_STRUCT(FStaticFloorFillerAsset)

	// Instances per weight unit of a triangle (see CalculateTriangleArea).
	float Density = 1000.0f;
	UStaticMesh* Mesh = nullptr;
	EDensityMode DensityMode = EDensityMode::Uniform;
	UCurveFloat* DistanceDensityCurve = nullptr;
	UCurveFloat* IntensityDensityCurve = nullptr;
	EDistanceMode DistanceMode = EDistanceMode::Origin;
	// (min, max) distance from the track's edge.
	FVector2D DistanceToTrack = FVector2D(0.0, 50000.0);
	float AssetRadius = 100.0f;
	EScaleMode ScaleMode = EScaleMode::Random;
	FVector2D Scale = FVector2D(0.9, 1.1);
	UCurveFloat* DistanceScaleCurve = nullptr;
	FVector ScaleModification = FVector(1.0, 1.0, 1.0);
	bool AlignToSurface = false;
	// Half-angle in degrees of the random tilt of the up axis.
	float RandomizeUpVector = 0.0f;
	FVector2D ScaledZDisplace = FVector2D(0.0, 0.0);
	FVector2D CullDistance = FVector2D(50000.0, 50000.0);
	bool HasCollision = false;
	bool CastShadow = false;
	TArray<TSubclassOf<UCPP_BaseZone>> Zones;
	UCurveFloat* ZoneBlend = nullptr;
	bool UseNoise = false;
	float NoiseScale = 1.0f;
	FVector NoiseOffset = FVector(0.0, 0.0, 0.0);
	float NoiseAdd = 0.0f;
};

// Scatters static meshes over the triangles of a procedural floor, one
// hierarchical instanced mesh component per asset. Every random choice is a draw
// from RandomStream in a fixed order (the density noise aside, whose hash runs on
// the process-wide generator), so the same seed on the same floor gives the same
// scatter. Content follows and vetoes the placement through three events.
class ACPP_BaseStaticFloorFiller : public ACPP_BaseAdditionalBP
{
	KESTO_DECLARE_CLASS(ACPP_BaseStaticFloorFiller, ACPP_BaseAdditionalBP)

public:
	ACPP_BaseStaticFloorFiller();

	// More candidates than this in one triangle are not drawn: a density that asks
	// for more (or is not finite) would otherwise hold the game thread without end.
	static constexpr int32 MaxCandidatesPerTriangle = 100000;

	UCPP_BaseSplineManager* SplineManager = nullptr;
	ACPP_BaseSplineFloor* SplineFloor = nullptr;
	TArray<UHierarchicalInstancedStaticMeshComponent*> HISMCs;
	FVector2D GFX_DensityMultiplier = FVector2D(0.25, 1.0);
	FVector2D GFX_CullDistanceMultiplier = FVector2D(0.25, 1.0);
	float TrackWidth = 1000.0f;
	TArray<FStaticFloorFillerAsset> FloorAssets;
	bool DebugMode = false;
	int32 DebugTrianglesToFill = 1000;
	int32 EditorSolo = -1;

	// One component per asset ("HISM 0", ...), at the world origin. The components
	// of an earlier pool are destroyed first, with their instances.
	void CreatePool();
	// Fills every triangle of the floor.
	void FillFloor();
	// Fills the triangles whose row lies in [DistanceStart, DistanceEnd) along the
	// track, so that filling piece by piece fills each row once.
	void FillFloorArea(float DistanceStart, float DistanceEnd);
	// |p2 - p1| * |p3 - p1| * 5e-11 in single precision: the density weight (for a
	// right angle at p1, the area in square kilometres when a unit is a centimetre).
	float CalculateTriangleArea(FVector p1, FVector p2, FVector p3);
	// Two stream draws.
	FVector GetRandomPointInTriangle(FVector p1, FVector p2, FVector p3);

	void OnNextAsset(int32 CurrentAssetIndex);
	void OnNextXSection(int32 CurrentAssetIndex, float CurrentDistance);
	// True stops the instance; not implemented, every instance stays.
	bool CustomSpawnCondition(int32 CurrentAssetIndex, float CurrentDistance, FTransform SpawnTransform);

	// q = clamp(GFX_Quality / 3, 0, 1); q * (y - x) + x.
	double QualityFactor(const FVector2D& Multiplier) const;

private:
	// Everything the fill of one asset keeps while it walks the triangles.
	struct FAssetFill;

	void FillRows(float DistanceStart, float DistanceEnd, bool bWholeFloor);
	void FillAsset(int32 AssetIndex, float DistanceStart, float DistanceEnd, bool bWholeFloor);
	// False once the filler is being destroyed (content may do so in an event).
	bool StillFilling() const;

	// The density noise's own hash table, filled at the start of every fill.
	std::array<float, 11> NoiseTable{};
};
