#pragma once

#include "CoreMinimal.h"
#include "CPP_BaseAdditionalBP.h"

class ACPP_Additional_HISMOptimizer;
class UCurveFloat;
class UStaticMesh;

// What one layer scatters around every cluster centre.
struct FHISMScatterLayer
{
	KESTO_DECLARE_STRUCT(FHISMScatterLayer)

	FName LayerName = FName(TEXT("Collection"));
	TArray<UStaticMesh*> Meshes;
	int32 SecondScatterCountMin = 3;
	int32 SecondScatterCountMax = 8;
	float SecondScatterRadius = 500.0f;
	// Maps a uniform draw to the fraction of the radius (none: even in the volume).
	UCurveFloat* ScatterDistributionCurve = nullptr;
	float ScaleMin = 0.8f;
	float ScaleMax = 2.0f;
	UCurveFloat* ScaleDistributionCurve = nullptr;
	float ScaleAxisVariation = 0.2f;
	bool bCheckCollision = true;
	float CollisionBaseRadius = 100.0f;
	float CollisionAdditionalExtent = 50.0f;
	FName CollisionTag = FName(TEXT("Trackmesh"));
};

// Scatters clusters of meshes in a sphere around itself on the first tick of
// play, hands them to the level's optimiser and destroys itself. Its draws
// continue the process-wide random sequence.
class AHISMSpawnerSpherical : public ACPP_BaseAdditionalBP
{
	KESTO_DECLARE_CLASS(AHISMSpawnerSpherical, ACPP_BaseAdditionalBP)

public:
	AHISMSpawnerSpherical();

	float ScatterRange = 5000.0f;
	int32 FirstScatterCount = 20;
	TArray<FHISMScatterLayer> ScatterLayers;
	ACPP_Additional_HISMOptimizer* HISMOptimizer = nullptr;

	// Runs once, from the next-tick timer that begin-play sets.
	void FindOptimiserAndScatter();

	// A point in the sphere: a direction from rejection-sampled draws (three per
	// try), then one draw for the radius fraction.
	static FVector PointInSphere(const FVector& Centre, float Radius, const UCurveFloat* Curve);

protected:
	void BeginPlay() override;

private:
	bool IsBlocked(const FVector& Point, float Radius, FName Tag) const;
};
