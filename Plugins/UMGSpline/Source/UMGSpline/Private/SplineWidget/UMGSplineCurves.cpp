/*
 * Turns the editable points into a position curve keyed 0, 1, 2 and so on, plus a table from
 * distance to key, then answers length and position queries from the two. UpdateSpline fills
 * Position before the table, because GetSegmentLength reads Position while the table is being
 * summed. Distance to key is a table lookup, while key to distance starts from a table row and
 * integrates the rest of the segment.
 */
#include "UMGSplineTypes.h"

#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, UMGSpline)

namespace
{
	constexpr int32 StepsPerSegment = 10;

	// The five-point Gauss-Legendre rule on [-1, 1], summed in this order.
	constexpr float LegendreAbscissae[5] = {0.f, -0.5384693f, 0.5384693f, -0.90617985f, 0.90617985f};
	constexpr float LegendreWeights[5] = {0.5688889f, 0.47862867f, 0.47862867f, 0.23692688f, 0.23692688f};

	EInterpCurveMode ModeFor(EUMGSplineType Type)
	{
		switch (Type)
		{
		case EUMGSplineType::Linear:
			return CIM_Linear;
		case EUMGSplineType::Curve:
			return CIM_CurveUser;
		default:
			// A stored value outside the enumeration: evaluated as a curve.
			return CIM_Unknown;
		}
	}
}

void FUMGSplineCurves::UpdateSpline(const FUMGSplineInfo& Info)
{
	ReparamStepsPerSegment = StepsPerSegment;
	const EInterpCurveMode Mode = ModeFor(Info.SplineType);

	Position.Points.Reset();
	for (int32 i = 0; i < Info.Points.Num(); ++i)
	{
		const FUMGSplinePoint& Point = Info.Points[i];
		Position.Points.Add(FInterpCurvePointVector2D(float(i), Point.Location, Point.Direction, Point.Direction, Mode));
	}
	if (Info.bClosedLoop)
	{
		// The loop key lies one past the last key: points at 0, 1 and 2 give 3, so the closing
		// segment also spans 1.
		Position.SetLoopKey(Position.Points.Num() > 0 ? Position.Points.Last().InVal + 1.f : 1.f);
	}
	else
	{
		Position.ClearLoopKey();
	}

	const int32 NumKeys = Position.Points.Num();
	const int32 Segments = Info.bClosedLoop ? NumKeys : FMath::Max(NumKeys - 1, 0);
	ReparamTable.Points.Reset(Segments * StepsPerSegment + 1);
	float Accumulated = 0.f;
	for (int32 s = 0; s < Segments; ++s)
	{
		// The step at parameter 1 is left out because it is the next segment's first row. Two
		// points on an open curve give 1 * 10 + 1 = 11 rows.
		for (int32 j = 0; j < StepsPerSegment; ++j)
		{
			const float Param = float(j) / float(StepsPerSegment);
			// Each row is integrated from the start of its segment, so the errors of the steps
			// before it don't add up.
			const float Distance = j == 0 ? Accumulated : Accumulated + GetSegmentLength(s, Param);
			ReparamTable.Points.Add(FInterpCurvePointFloat(Distance, float(s) + Param, 0.f, 0.f, CIM_Linear));
		}
		Accumulated += GetSegmentLength(s, 1.f);
	}
	ReparamTable.Points.Add(FInterpCurvePointFloat(Accumulated, float(Segments), 0.f, 0.f, CIM_Linear));
	++Version;
}

float FUMGSplineCurves::GetSegmentLength(int32 Index, float Param) const
{
	const int32 NumKeys = Position.Points.Num();
	check(Index >= 0 && Index < NumKeys);
	const FInterpCurvePointVector2D& K0 = Position.Points[Index];
	const FInterpCurvePointVector2D& K1 = Position.Points[Index + 1 < NumKeys ? Index + 1 : 0];
	const FVector2f Scale(1.f, 1.f);
	if (K0.InterpMode == CIM_Linear)
	{
		return ((FVector2f(K1.OutVal) - FVector2f(K0.OutVal)) * Scale).Size() * Param;
	}
	if (K0.InterpMode == CIM_Constant)
	{
		return 0.f;
	}
	const FVector2f P0(K0.OutVal);
	const FVector2f T0(K0.LeaveTangent);
	const FVector2f P1(K1.OutVal);
	const FVector2f T1(K1.ArriveTangent);
	// Coefficients of the Hermite derivative (C1 * t + C2) * t + C3, which is T0 at t = 0 and T1
	// at t = 1.
	const FVector2f C1 = ((P0 - P1) * 2.f + T0 + T1) * 3.f;
	const FVector2f C2 = (P1 - P0) * 6.f - T0 * 4.f - T1 * 2.f;
	const FVector2f C3 = T0;
	// Maps [-1, 1] onto [0, Param]. The weights add up to 2, so a constant speed of 500 with Param
	// = 1 gives 500 * 2 * 0.5 = 500.
	const float HalfParam = 0.5f * Param;
	float Sum = 0.f;
	for (int32 i = 0; i < 5; ++i)
	{
		const float T = HalfParam * (1.f + LegendreAbscissae[i]);
		const FVector2f Derivative = ((C1 * T + C2) * T + C3) * Scale;
		Sum += Derivative.Size() * LegendreWeights[i];
	}
	return Sum * HalfParam;
}

float FUMGSplineCurves::GetSplineLength() const
{
	return ReparamTable.Points.Num() > 0 ? ReparamTable.Points.Last().InVal : 0.f;
}

float FUMGSplineCurves::GetInputKeyAtDistance(float Distance) const
{
	return ReparamTable.Eval(Distance, 0.f);
}

float FUMGSplineCurves::GetDistanceAtInputKey(float InKey, bool bClosedLoop) const
{
	const int32 NumKeys = Position.Points.Num();
	const int32 Segments = bClosedLoop ? NumKeys : NumKeys - 1;
	if (InKey >= 0.f && InKey < float(Segments))
	{
		const int32 Index = FMath::FloorToInt32(InKey);
		// With 10 steps, key 1.25 starts from row 10, the start of segment 1, and adds that
		// segment's length up to 0.25.
		const int32 TableIndex = Index * ReparamStepsPerSegment;
		// The table always has a row at every segment start up to the last key.
		if (Index < NumKeys && TableIndex < ReparamTable.Points.Num())
		{
			return ReparamTable.Points[TableIndex].InVal + GetSegmentLength(Index, InKey - float(Index));
		}
	}
	if (InKey >= float(Segments) || InKey >= 0.f)
	{
		return GetSplineLength();
	}
	return 0.f;
}

FInterpCurvePointVector2D FUMGSplineCurves::GetPointAt(int32 PointIndex, bool bClosedLoop) const
{
	const int32 NumKeys = Position.Points.Num();
	if (NumKeys == 0)
	{
		return FInterpCurvePointVector2D(0.f, FVector2D(0, 0), FVector2D(0, 0), FVector2D(0, 0), CIM_Constant);
	}
	// With three points, index 3 gives key 0 when closed and key 2 when open; -1 gives key 0 in
	// both.
	const int32 Index = bClosedLoop && PointIndex >= NumKeys ? 0 : FMath::Clamp(PointIndex, 0, NumKeys - 1);
	return Position.Points[Index];
}
