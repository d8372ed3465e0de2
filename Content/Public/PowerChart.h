#pragma once

// The ride's power graph as the summary screen draws it: content's class
// "/Game/Summary.PowerChart" picks the value axis with CPP_FL_DataSummary's
// GetNiceYRange and paints one SetPixelBar per column, both called by name.

#include "CoreMinimal.h"

struct FPowerChart
{
	int32 Width = 0;
	int32 Height = 0;
	int32 AxisMin = 0;
	int32 AxisMax = 0;
	int32 AxisStep = 0;
	// Row by row from the top.
	TArray<FColor> Pixels;
};

// One column per Width-th of the ride: the mean power of its seconds (a ride shorter
// than the chart repeats seconds). False, with a message, for no samples or a size
// below 1 x 1 or above 8192 x 8192.
bool DrawPowerChart(const TArray<int32>& Watts, int32 Width, int32 Height, FPowerChart& Chart, FString& Error);

// The chart as a PNG, written whole or not at all.
bool WritePowerChartPng(const FPowerChart& Chart, const FString& Path, FString& Error);

// Beside the summary, its name without the extension and "Power.png" after it
// ("Saved/RideSummary.json" gives "Saved/RideSummaryPower.png").
FString PowerChartPathFor(const FString& SummaryFile);
