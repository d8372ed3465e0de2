#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

// Helpers for the workout summary graphs: a value axis with round ends, and one
// vertical gradient bar painted into a pixel buffer that content shows as a texture.
class UCPP_FL_DataSummary : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UCPP_FL_DataSummary, UBlueprintFunctionLibrary)

public:
	// An axis over the two values (either order) with about MaxNumLabels labels: the
	// step is the smallest 1, 2 or 5 x 10^k (at least 1) not below the range divided
	// by MaxNumLabels - 1 (at least 1 division), the ends are the multiples of it
	// just covering the values. Equal values give value - 1 to value + 1, step 1.
	// Computed in 64-bit integers; the outputs saturate to the int32 range.
	static void GetNiceYRange(int32 MinValue, int32 MaxValue, int32& OutNiceMin, int32& OutNiceMax, int32& OutStep, int32 MaxNumLabels);

	// Paints column Column of a GraphLength x GraphHeight buffer (row 0 at the top)
	// from the bottom row up: floor((Value - MinValue) * GraphHeight / range) + 1
	// pixels (from MaxValue down with InvertY), range at least 1, fading from
	// BaseColor towards HighlightColor by i / GraphHeight, encoded as sRGB. Pixels
	// above the bar are left alone. Nothing is painted for a column outside the
	// graph, a bar below the bottom or a NaN; a bar taller than the graph fills the
	// column; pixels beyond the end of a short buffer are skipped.
	static void SetPixelBar(TArray<FColor>& Pixels, float MinValue, float MaxValue, float Value, int32 Column, FLinearColor BaseColor,
		FLinearColor HighlightColor, int32 GraphHeight, int32 GraphLength, bool InvertY);
};
