#include "CPP_FL_DataSummary.h"

#include "Zephyrun.h"

#include <limits>

KESTO_IMPLEMENT_CLASS(UCPP_FL_DataSummary, ZEPHYRUN_PACKAGE, CLASS_None)
{
	B.Function<&UCPP_FL_DataSummary::GetNiceYRange>("GetNiceYRange", FUNC_BlueprintCallable,
		{"MinValue", "MaxValue", "OutNiceMin", "OutNiceMax", "OutStep", "MaxNumLabels"});
	B.Function<&UCPP_FL_DataSummary::SetPixelBar>("SetPixelBar", FUNC_BlueprintCallable,
		{{"Pixels", UP::Ref}, "MinValue", "MaxValue", "Value", "Column", "BaseColor", "HighlightColor", "GraphHeight", "GraphLength", "InvertY"});
}

namespace
{
	int32 SaturateToInt32(int64 Value)
	{
		return static_cast<int32>(FMath::Clamp<int64>(Value, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()));
	}

	int64 FloorDiv(int64 A, int64 B)
	{
		const int64 Q = A / B;
		return (A % B != 0 && A < 0) ? Q - 1 : Q;
	}

	int64 CeilDiv(int64 A, int64 B)
	{
		const int64 Q = A / B;
		return (A % B != 0 && A > 0) ? Q + 1 : Q;
	}
}

void UCPP_FL_DataSummary::GetNiceYRange(int32 MinValue, int32 MaxValue, int32& OutNiceMin, int32& OutNiceMax, int32& OutStep, int32 MaxNumLabels)
{
	if (MinValue == MaxValue)
	{
		OutNiceMin = SaturateToInt32(static_cast<int64>(MinValue) - 1);
		OutNiceMax = SaturateToInt32(static_cast<int64>(MinValue) + 1);
		OutStep = 1;
		return;
	}
	const int64 Low = FMath::Min(MinValue, MaxValue);
	const int64 High = FMath::Max(MinValue, MaxValue);
	const int64 Span = High - Low;
	const int64 Divisions = FMath::Max<int64>(static_cast<int64>(MaxNumLabels) - 1, 1);

	// The smallest 1, 2 or 5 x 10^k whose Divisions steps reach the span: the same
	// choice as rounding span / Divisions up by its decade, without the rounding of
	// a logarithm. The span is below 2^32, so 5 x 10^9 always ends the search.
	int64 Step = 1;
	for (int64 Decade = 1; Step * Divisions < Span; Decade *= 10)
	{
		for (const int64 Mantissa : {1, 2, 5})
		{
			Step = Mantissa * Decade;
			if (Step * Divisions >= Span)
			{
				break;
			}
		}
	}
	// Integer floor and ceiling: a multiple of the step stays the end itself, where a
	// product with the reciprocal can land beyond it and add an empty step.
	OutNiceMin = SaturateToInt32(FloorDiv(Low, Step) * Step);
	OutNiceMax = SaturateToInt32(CeilDiv(High, Step) * Step);
	OutStep = SaturateToInt32(Step);
}

void UCPP_FL_DataSummary::SetPixelBar(TArray<FColor>& Pixels, float MinValue, float MaxValue, float Value, int32 Column, FLinearColor BaseColor,
	FLinearColor HighlightColor, int32 GraphHeight, int32 GraphLength, bool InvertY)
{
	// A column outside the graph would land in a neighbouring row.
	if (Column < 0 || Column >= GraphLength || GraphHeight <= 0)
	{
		return;
	}
	const float Range = FMath::Max(MaxValue - MinValue, 1.0f);
	const float Offset = InvertY ? MaxValue - Value : Value - MinValue;
	const float Length = FMath::FloorToFloat(Offset * static_cast<float>(GraphHeight) / Range);
	// NaN fails this test too; the clamp keeps a huge bar to the rows that exist
	// before it becomes an integer.
	if (!(Length >= 0.0f))
	{
		return;
	}
	const int64 LastPixel = FMath::Min(static_cast<int64>(FMath::Min(Length, static_cast<float>(GraphHeight))), static_cast<int64>(GraphHeight) - 1);
	// Rows below the end of a short buffer are skipped without walking them.
	const int64 LastRowInBuffer = FloorDiv(static_cast<int64>(Pixels.Num()) - 1 - Column, GraphLength);
	const int64 FirstPixel = FMath::Max<int64>(0, static_cast<int64>(GraphHeight) - 1 - LastRowInBuffer);
	const float Denominator = static_cast<float>(GraphHeight);
	const FLinearColor Difference = HighlightColor - BaseColor;
	for (int64 I = FirstPixel; I <= LastPixel; ++I)
	{
		const int64 Index = (static_cast<int64>(GraphHeight) - 1 - I) * GraphLength + Column;
		const FLinearColor Color = BaseColor + Difference * (static_cast<float>(I) / Denominator);
		Pixels[static_cast<int32>(Index)] = Color.ToFColor(true);
	}
}
