#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"

class UStaticMeshComponent;

// An actor of ordinary static mesh components that becomes instances of the
// level's optimiser on the first tick of play: optionally tested against the
// track and against other such actors first, and optionally left behind for a
// while as an invisible marker that later actors keep clear of.
class AHISMActor : public AActor
{
	KESTO_DECLARE_CLASS(AHISMActor, AActor)

public:
	AHISMActor();

	bool deleteSelf = true;
	bool collisionCheck = false;
	bool collisionCheckPerComponent = false;
	bool spawnHISMCollisionMarkers = false;
	float markerLifespan = 5.0f;
	float collisionAdditionalExtend = 200.0f;
	TArray<UStaticMeshComponent*> StaticMeshComponents;

	// Runs once, from the next-tick timer that begin-play sets.
	void ConvertToInstances();

	bool FoundCollision() const { return bCollisionFound; }

protected:
	void BeginPlay() override;

private:
	bool CollidesAt(const FVector& Origin, const FVector& Extent) const;
	void SpawnMarker(const FVector& Origin, const FVector& Extent);

	bool bCollisionFound = false;
};
