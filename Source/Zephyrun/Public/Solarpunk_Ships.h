#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"

class UStaticMesh;
class UStaticMeshComponent;
class USplineComponent;

// Ships circling the city: one closed spline loop around each waypoint and one ship mesh
// moving along each loop, forwards or backwards, at its own speed. Random numbers come
// from the process-wide generator (FMath::Rand), which nothing here seeds.
class ASolarpunk_Ships : public AActor
{
	KESTO_DECLARE_CLASS(ASolarpunk_Ships, AActor)

public:
	ASolarpunk_Ships();

	TArray<FVector> ShipLocations;
	float MinDistanceToTower = 15000.0f;
	TArray<UStaticMesh*> ShipMeshes;
	float ShipScale = 1.0f;
	float DiameterMultiplierMin = 0.5f;
	float DiameterMultiplierMax = 1.0f;
	int32 SplineTiles = 16;
	float HorizontalNoise = 1000.0f;
	bool bAutoMove = true;
	float SpeedMin = 80.0f;
	float SpeedMax = 250.0f;
	FTransform OffsetTransform;

	void GenerateSplines();
	int32 GetSplineCount() const;
	void MoveShips(float DeltaTime);

	void Tick(float DeltaSeconds) override;
	void OnConstruction(const FTransform& Transform) override;

	// The loops, the ships and their motion; entry k of each belongs to loop k.
	TArray<USplineComponent*> SplineComponents;
	TArray<UStaticMeshComponent*> ShipMeshComponents;
	TArray<float> CurrentDistances;
	TArray<float> ShipSpeeds;
	TArray<int32> ShipDirections;

private:
	USplineComponent* BuildShipSpline(int32 Index, float Diameter, const FVector& LocalCentre);
	FTransform ShipTransform(int32 Loop, float Distance, bool bFlipped) const;
};
