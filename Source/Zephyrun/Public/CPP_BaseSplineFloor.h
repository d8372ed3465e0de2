#pragma once

#include "CoreMinimal.h"
#include "CPP_BaseAdditionalBP.h"
#include "Templates/SubclassOf.h"
#include "UObject/Reflection.h"

class ACPP_BaseSplineTile;
class UCPP_BaseSplineManager;
class UCurveFloat;
class UMaterialInterface;
class UProceduralMeshComponent;

enum class FloorVertexType : uint8
{
	Proximal,
	Distal,
};
KESTO_DECLARE_ENUM(FloorVertexType)

enum class DistalVertexRule : uint8
{
	Follow,
	FixedAxis,
};
KESTO_DECLARE_ENUM(DistalVertexRule)

enum class FloorHeightProfileSectionOrder : uint8
{
	Constant,
	Cycle,
	Random,
	Custom,
};
KESTO_DECLARE_ENUM(FloorHeightProfileSectionOrder)

enum class FloorHeightProfileSectionLength : uint8
{
	Equal,
	RandomRange,
	Custom,
};
KESTO_DECLARE_ENUM(FloorHeightProfileSectionLength)

// One vertex of the floor grid as it was laid out, before heights are added.
struct FFloorVertexData
{
	KESTO_DECLARE_STRUCT(FFloorVertexData)

	FloorVertexType Type = FloorVertexType::Proximal;
	int32 CurrentXIndex = 0;
	int32 CurrentYIndex = 0;
	FVector Location = FVector::ZeroVector;
};

// A marker at a floor vertex; content gives it a visual.
class ACPP_BaseSplineFloorVertexDummy : public AActor
{
	KESTO_DECLARE_CLASS(ACPP_BaseSplineFloorVertexDummy, AActor)

public:
	ACPP_BaseSplineFloorVertexDummy();

	FFloorVertexData vertexData;
};

// A marker at the end of a height-profile section.
class ACPP_FloorHeightSectionDummy : public AActor
{
	KESTO_DECLARE_CLASS(ACPP_FloorHeightSectionDummy, AActor)

public:
	ACPP_FloorHeightSectionDummy();
};

// The procedural floor beside the track: a grid of rows every XSectionSize along
// the track with VerticesPerRow columns at the lateral offsets content gives.
// The two proximal columns follow the banked track; the others blend towards a
// flat continuation. Content fills the offsets and triangles, calls the steps in
// its order (grid, height profile, noise, outer vertices, distances) and hands
// the arrays to ProceduralMesh.
class ACPP_BaseSplineFloor : public ACPP_BaseAdditionalBP
{
	KESTO_DECLARE_CLASS(ACPP_BaseSplineFloor, ACPP_BaseAdditionalBP)

public:
	ACPP_BaseSplineFloor();

	UProceduralMeshComponent* ProceduralMesh = nullptr;
	UCPP_BaseSplineManager* SplineManager = nullptr;
	TArray<float> VertexDistancesFromSpline;
	TArray<FName> CustomTags;
	bool CreateTriangleDistBuffer = false;
	UMaterialInterface* Material = nullptr;
	UCurveFloat* YDistributionCurve = nullptr;
	float XSectionSize = 1500.0f;
	int32 VerticesPerRow = 6;
	float ProximalDistanceFromSpline = 500.0f;
	float DistalDistanceFromSpline = 30000.0f;
	::DistalVertexRule DistalVertexRule = ::DistalVertexRule::FixedAxis;
	bool FixOverlappingAreas = true;
	UCurveFloat* RollFalloff = nullptr;
	float FloorOffset = -50.0f;
	FVector2D UV_Scale = FVector2D(1.0, 1.0);
	bool GenerateCollision = false;
	bool CreateTangentsAndNormals = false;
	TArray<FFloorVertexData> FloorVertices;
	TArray<FVector> Vertices;
	TArray<int32> Triangles;
	TArray<FVector2D> UVs;
	TArray<float> TriDistBuffer;
	bool EnableHeightProfile = false;
	FVector2D ProfileHeight = FVector2D(-10000.0, 10000.0);
	bool ApplyHeightProfileToProximalVertices = false;
	TArray<UCurveFloat*> HeightProfiles;
	FloorHeightProfileSectionOrder HeightProfileCurveOrderType = FloorHeightProfileSectionOrder::Random;
	FloorHeightProfileSectionLength HeightProfileSectionLengthType = FloorHeightProfileSectionLength::RandomRange;
	FVector2D HeightProfileSectionLength = FVector2D(20000.0, 50000.0);
	UCurveFloat* HeightProfileSectionBlending = nullptr;
	float HeightProfileSectionLerpDistance = 10000.0f;
	UCurveFloat* CurrentHeightProfileCurve = nullptr;
	UCurveFloat* NextHeightProfileCurve = nullptr;
	float CurrentHeightProfileSectionEnd = 0.0f;
	float CurrentHeightProfileSectionTransitionPercent = 0.0f;
	int32 CurrentHeightProfileSectionIndex = 0;
	int32 ProximalLeftVertexRowIndex = 0;
	int32 ProximalRightVertexRowIndex = 0;
	bool EnableNoise = false;
	bool ApplyNoiseToProximalVertices = false;
	float Noise1Scale = 5.0f;
	float Noise1Amplitude = 100.0f;
	int32 Noise1Levels = 1;
	UCurveFloat* Noise1DistanceMultiplier = nullptr;
	bool EnableSecondNoise = false;
	float Noise2Scale = 1.0f;
	float Noise2Amplitude = 10.0f;
	int32 Noise2Levels = 1;
	UCurveFloat* Noise2DistanceMultiplier = nullptr;
	bool UseDebugVertexDistance = false;
	TArray<float> DebugVertexDistancesFromSpline;
	bool SpawnVertexDummies = false;
	TSubclassOf<ACPP_BaseSplineFloorVertexDummy> VertexDummy;
	bool SpawnHeightProfileSectionDummies = false;
	TSubclassOf<ACPP_FloorHeightSectionDummy> HeightProfileSectionDummy;
	TArray<AActor*> VertexDummies;
	TArray<AActor*> HeightProfileSectionDummies;

	// Appends the grid (FloorVertices, Vertices, UVs, markers) row after row up to
	// and including the track's end. Builds nothing, with a warning, without a
	// manager, with a row spacing that is not positive or does not advance the
	// distance, with fewer than one column, with fewer offsets than columns or
	// with a proximal column outside the row.
	void CalcBasicFloorMeshVertexLocations();
	// The vertex of column CurrentY at a track distance, before heights. A column
	// without an offset counts as offset 0.
	FVector CalcBaseVertexLocation(float CurrentDistance, int32 CurrentY) const;
	FloorVertexType GetVertexTypeByYIndex(int32 y) const;
	void SetupUVs(int32 x, int32 y);
	// Gives every tile the floor width and the first and last column's vertices
	// (before heights) of the rows whose lookup distance lies on it; the last
	// column is looked up (N - 1) / N of a row further along.
	void AddOuterFloorVerticesToSplineTiles();
	// Appends per triangle the smallest distance of its corners from the spline
	// of the tile at the triangle's row (0 when the row has no tile or the
	// triangle names no vertex that exists).
	void CreateTriDistBuffer();
	// The track distance of the triangle's row; 0 past the triangles, for a
	// negative index and for a single column (no triangles).
	float GetDistByTriangleIndex(int32 index) const;

	// Height profiles: sections along the track, each with one profile across the
	// floor, blending into the next over the last HeightProfileSectionLerpDistance.
	// Raises every processed vertex from its base location (skipping proximal ones
	// unless asked); nothing without profiles.
	void ApplyHeightProfile();
	// Both do nothing to the profiles when there are none to choose from; an
	// Equal section is then the whole track.
	void PrepareHeightProfileValues();
	void StartNextHeightProfileSection();
	// Starts the next section when the row reaches the section's end. Without
	// HeightProfileSectionBlending the transition is linear.
	float GetProfileCurveHeightVariation(int32 CurrentX, int32 CurrentY);
	float CustomHeightProfileLength(float CurrentDistance, ACPP_BaseSplineTile* CurrentBaseSplineTile);
	UCurveFloat* CustomHeightProfileSelection(float CurrentDistance, ACPP_BaseSplineTile* CurrentBaseSplineTile, const TArray<UCurveFloat*>& Profiles);

	// Adds one or two layers of seeded gradient noise (from RandomStream's initial
	// seed) to the heights, weighted by the column's distance when a curve is set;
	// both layers sample the vertex as it was. Leaves the process-wide generator
	// where the last corner left it.
	void ApplyNoise();

private:
	// One stream draw: an entry of HeightProfiles (not empty).
	UCurveFloat* PickRandomProfile();
	// The offset of column k, 0 outside the offsets.
	float ColumnOffset(int32 k) const;
	// Why the grid cannot be built, or none.
	const TCHAR* GridProblem() const;
	// The overlap fix of a Follow distal vertex; false when it does not apply.
	bool FixOverlap(float Distance, int32 Column, const FVector& S, const FVector& R, float H, float W, FVector& Out) const;

	float CurrentProfileDistance = 0.0f;
	ACPP_BaseSplineTile* CurrentProfileTile = nullptr;
};
