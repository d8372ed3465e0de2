#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"

class URuntimeVirtualTexture;
class UVirtualTextureBuilder;

// The base of every scenery generator beside the track: a seeded random stream,
// a graphics-quality level, and the construction event content implements.
class ACPP_BaseAdditionalBP : public AActor
{
	KESTO_DECLARE_CLASS(ACPP_BaseAdditionalBP, AActor)

public:
	ACPP_BaseAdditionalBP();

	FRandomStream RandomStream;
	int32 GFX_Quality = 0;

	// Content builds the object's scenery here.
	void ConstructAdditionalBP();
	// Stored as given (no clamping).
	void SetGFXQuality(int32 quality);
	// Both seeds of the stream, so that the draws repeat for the same seed.
	void SetRandomStream(int32 seed);
};

// Adds the spawning of a runtime virtual texture volume.
class ACPP_AdditionalBP_RVTVolume_Base : public ACPP_BaseAdditionalBP
{
	KESTO_DECLARE_CLASS(ACPP_AdditionalBP_RVTVolume_Base, ACPP_BaseAdditionalBP)

public:
	// Spawns a volume at position whose unit box is scaled to bounds, with the
	// texture and its streaming data (none allowed). Nothing without a world.
	void CreateRVTVolume(FVector position, FVector bounds, URuntimeVirtualTexture* VirtualTexture, UVirtualTextureBuilder* VirtualTextureBuilder);
};
