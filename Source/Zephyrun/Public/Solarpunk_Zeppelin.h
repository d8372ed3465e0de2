#pragma once

#include "CPP_BaseAdditionalBP.h"

class USplineComponent;

// Zeppelins circling above the scene: a stack of closed loops, one per zeppelin, built at
// construction. Content lifts the stack with SetSplineHeight, moves the zeppelins each frame
// with MoveZeppelins (one world transform per loop) and places its own meshes there.
class ASolarpunk_Zeppelin : public ACPP_BaseAdditionalBP
{
	KESTO_DECLARE_CLASS(ASolarpunk_Zeppelin, ACPP_BaseAdditionalBP)

public:
	ASolarpunk_Zeppelin();

	float GlobalScale = 1.0f;
	float DiameterMin = 5000.0f;
	float DiameterMax = 8000.0f;
	float HeightMin = -150.0f;
	float HeightMax = 150.0f;
	int32 SplineTiles = 16;
	float HorizontalNoise = 1500.0f;
	int32 ZeppelinCountMin = 1;
	int32 ZeppelinCountMax = 3;
	float VerticalSeparationMin = 800.0f;
	float VerticalSeparationMax = 1500.0f;
	float DiameterPerSplineVariation = 1000.0f;
	float HorizontalSplineOffsetMin = 0.0f;
	float HorizontalSplineOffsetMax = 1500.0f;
	float HeightOffsetMin = 1000.0f;
	float HeightOffsetMax = 3000.0f;
	bool bCastShadow = false;
	float SpeedMin = 200.0f;
	float SpeedMax = 500.0f;
	FTransform OffsetTransform;

	void ApplyShadowSettings();
	int32 GetSplineCount() const;
	TArray<FTransform> MoveZeppelins();
	void SetSplineHeight(float HighestPoint);

	void OnConstruction(const FTransform& Transform) override;
	void GenerateZeppelins();

	TArray<USplineComponent*> SplineComponents;
	TArray<float> CurrentDistances;
	TArray<float> ZeppelinSpeeds;
	TArray<int32> ZeppelinDirections;
	TArray<float> CachedSplineLengths;
	TArray<float> BaseSplineRelZ;

private:
	float Scale() const { return FMath::Max(GlobalScale, 0.001f); }
};
