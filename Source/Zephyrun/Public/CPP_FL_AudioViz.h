#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

class UHierarchicalInstancedStaticMeshComponent;
class UMaterialParameterCollection;

// Spectrum arrays from the audio analysis turned into visuals. Smoothing is
// FMath::FInterpTo per element; its state is the arrays content passes back.
class UCPP_FL_AudioViz : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UCPP_FL_AudioViz, UBlueprintFunctionLibrary)

public:
	static TArray<float> MultiplyFloatArray(const TArray<float>& In, float Factor);
	// Clamped to the out range; a degenerate in range is a step at InRangeB.
	static TArray<float> RemapFloatArrayClamped(const TArray<float>& In, float InRangeA, float InRangeB, float OutRangeA, float OutRangeB);
	// ParameterPrefix + index for each value, in the world of WorldContextObject.
	static void SetMultipleScalarParameterValues(UObject* WorldContextObject, UMaterialParameterCollection* Collection,
		const FString& ParameterPrefix, const TArray<float>& ParameterValues);
	// Only for arrays of the same non-zero length.
	static void SpectrumInterpTo(TArray<float>& Spectrum, const TArray<float>& Target, float DeltaTime, float InterpSpeed);
	// Peak hold: the larger of Current and Last decayed towards 0; Current when the lengths differ.
	static TArray<float> SpectrumInterpToZero(const TArray<float>& Current, const TArray<float>& Last, float DeltaTime, float InterpSpeed);
};

// The music-driven monolith grid: rows of 12, a wave travelling from the front row back.
class UCPP_FL_VariousFunctions : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UCPP_FL_VariousFunctions, UBlueprintFunctionLibrary)

public:
	static FVector GetMonolithLocation(int32 Index, float AudioValue, float Width, float MaxAudioHeight);
	// One frame of the grid. Only monoliths that have a previous value are moved; the
	// result has AudioValues' length. A front-row monolith without a spectrum value keeps its value.
	static TArray<float> InterpolateMonolithAnimation(const TArray<int32>& Ids, UHierarchicalInstancedStaticMeshComponent* Hism,
		FVector MonolithScale, const TArray<float>& AudioValues, const TArray<float>& SpectrumValues, float InterpolationSpeed,
		float InterpolationSpeedSubtractPerRow, float Width, float MaxAudioHeight, float AudioMultiply, float AudioSubtract,
		float WorldDeltaSeconds);
};
