#pragma once

// A curve through keyed values: FInterpCurve<T> for float and FVector2D.
//
// Each key has an input, an output, arrive and leave tangents (change of output
// per unit of input) and a mode that governs the segment it starts:
// CIM_Linear interpolates straight, CIM_Constant holds the start value until the
// next key, every other value (the curve modes, and CIM_Unknown = 6 or any value
// outside the enumeration) is the cubic Hermite segment between the start key's
// leave tangent and the end key's arrive tangent.
//
// Rules at the ends, fixed once:
// - An empty curve answers the caller's default.
// - Before the first key the value is the first key's output; past the last key
//   (past the loop key on a looped curve) it is the output at the end of the
//   last segment, which on a looped curve is key 0's output. NaN input counts as
//   before the first key.
// - The derivative outside the keys is the derivative at the nearest end of the
//   nearest segment (the first segment at its start, the last one at its end),
//   so at and past the open end it stays what it was just before the last key
//   (for a Hermite segment: the last key's arrive tangent). A single key without
//   a loop has derivative zero.
// - A looped curve adds the segment from the last key back to key 0 over
//   LoopKeyOffset units of input; it does not repeat beyond that.
// - Keys with the same input make a step: from that input on, the later key holds.

#include "Containers/Array.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector2D.h"

enum EInterpCurveMode : uint8
{
	CIM_Linear,
	CIM_CurveAuto,
	CIM_Constant,
	CIM_CurveUser,
	CIM_CurveBreak,
	CIM_CurveAutoClamped,
	CIM_Unknown
};

template <typename T>
struct FInterpCurvePoint
{
	float InVal = 0.f;
	T OutVal = T();
	T ArriveTangent = T();
	T LeaveTangent = T();
	EInterpCurveMode InterpMode = CIM_Linear;

	FInterpCurvePoint() = default;
	FInterpCurvePoint(float In, const T& Out) : InVal(In), OutVal(Out) {}
	FInterpCurvePoint(float In, const T& Out, const T& InArriveTangent, const T& InLeaveTangent, EInterpCurveMode InMode)
		: InVal(In), OutVal(Out), ArriveTangent(InArriveTangent), LeaveTangent(InLeaveTangent), InterpMode(InMode)
	{
	}

	bool IsCurveKey() const { return InterpMode != CIM_Linear && InterpMode != CIM_Constant; }
};

template <typename T>
class FInterpCurve
{
public:
	TArray<FInterpCurvePoint<T>> Points;
	bool bIsLooped = false;
	float LoopKeyOffset = 0.f;

	// Inserts a key in input order (after keys with the same input); returns its index.
	int32 AddPoint(float InVal, const T& OutVal)
	{
		int32 Index = 0;
		while (Index < Points.Num() && Points[Index].InVal <= InVal)
		{
			++Index;
		}
		Points.Insert(FInterpCurvePoint<T>(InVal, OutVal), Index);
		return Index;
	}

	void Reset()
	{
		Points.Reset();
		bIsLooped = false;
		LoopKeyOffset = 0.f;
	}

	// Loops the curve when LoopKey lies past the last key; otherwise leaves it open.
	void SetLoopKey(float LoopKey)
	{
		if (Points.Num() > 0 && LoopKey > Points.Last().InVal)
		{
			bIsLooped = true;
			LoopKeyOffset = LoopKey - Points.Last().InVal;
		}
		else
		{
			ClearLoopKey();
		}
	}

	void ClearLoopKey()
	{
		bIsLooped = false;
		LoopKeyOffset = 0.f;
	}

	T Eval(float InVal, const T& Default = T()) const
	{
		FSpan Span;
		if (!Locate(InVal, Span))
		{
			return Points.Num() == 0 ? Default : Points[0].OutVal;
		}
		const FInterpCurvePoint<T>& A = Points[Span.Start];
		const FInterpCurvePoint<T>& B = Points[Span.End];
		switch (A.InterpMode)
		{
		case CIM_Linear:
			return FMath::Lerp(A.OutVal, B.OutVal, Span.Alpha);
		case CIM_Constant:
			return Span.Alpha < 1.f ? A.OutVal : B.OutVal;
		default:
			return FMath::CubicInterp(A.OutVal, A.LeaveTangent * Span.Width, B.OutVal, B.ArriveTangent * Span.Width, Span.Alpha);
		}
	}

	T EvalDerivative(float InVal, const T& Default = T()) const
	{
		FSpan Span;
		if (!Locate(InVal, Span))
		{
			return Points.Num() == 0 ? Default : T();
		}
		const FInterpCurvePoint<T>& A = Points[Span.Start];
		const FInterpCurvePoint<T>& B = Points[Span.End];
		switch (A.InterpMode)
		{
		case CIM_Linear:
			return (B.OutVal - A.OutVal) / Span.Width;
		case CIM_Constant:
			return T();
		default:
			return FMath::CubicInterpDerivative(A.OutVal, A.LeaveTangent * Span.Width, B.OutVal, B.ArriveTangent * Span.Width, Span.Alpha)
				/ Span.Width;
		}
	}

private:
	struct FSpan
	{
		int32 Start = 0;
		int32 End = 0;
		float Width = 1.f;
		float Alpha = 0.f;
	};

	// The segment that answers for InVal, with the position in it clamped to [0, 1];
	// false when the curve has no segment (no key, or one key without a loop).
	bool Locate(float InVal, FSpan& Out) const
	{
		const int32 Num = Points.Num();
		const int32 Segments = bIsLooped ? Num : Num - 1;
		if (Num == 0 || Segments <= 0)
		{
			return false;
		}
		// The last segment that starts at or before InVal (segment 0 before the first key).
		int32 Segment = 0;
		int32 High = Segments - 1;
		while (Segment < High)
		{
			const int32 Mid = (Segment + High + 1) / 2;
			if (Points[Mid].InVal <= InVal)
			{
				Segment = Mid;
			}
			else
			{
				High = Mid - 1;
			}
		}
		Out.Start = Segment;
		Out.End = Segment + 1 < Num ? Segment + 1 : 0;
		Out.Width = Out.End == 0 ? LoopKeyOffset : Points[Out.End].InVal - Points[Segment].InVal;
		if (!(Out.Width > 0.f))
		{
			// A zero-width segment is a step: at and past its input it is its end key.
			Out.Width = 1.f;
			Out.Alpha = InVal >= Points[Segment].InVal ? 1.f : 0.f;
			return true;
		}
		const float Alpha = (InVal - Points[Segment].InVal) / Out.Width;
		Out.Alpha = Alpha > 0.f ? (Alpha < 1.f ? Alpha : 1.f) : 0.f;
		return true;
	}
};

using FInterpCurveFloat = FInterpCurve<float>;
using FInterpCurveVector2D = FInterpCurve<FVector2D>;
using FInterpCurvePointFloat = FInterpCurvePoint<float>;
using FInterpCurvePointVector2D = FInterpCurvePoint<FVector2D>;
