// Float curves and spline meshes.
#include "Components/SplineMeshComponent.h"
#include "Curves/CurveFloat.h"
#include "Curves/RichCurve.h"
#include "Engine/StaticMesh.h"
#include "UObject/Reflection.h"

KESTO_IMPLEMENT_CLASS(UCurveFloat, "/Script/Engine", CLASS_None)
{
	B.Function<&UCurveFloat::GetFloatValue>("GetFloatValue", FUNC_BlueprintCallable | FUNC_BlueprintPure, {"InTime"});
}
KESTO_IMPLEMENT_CLASS(USplineMeshComponent, "/Script/Engine", CLASS_None) {}

// ---- float curves ----
FKeyHandle FRichCurve::AddKey(float InTime, float InValue, bool /*bUnwindRotation*/)
{
	// Finds the first key that is not earlier than InTime. Inserting there keeps Keys sorted by
	// time, which EvalInside and GetTimeRange rely on.
	int32 Index = 0;
	while (Index < Keys.Num() && Keys[Index].Time < InTime)
	{
		++Index;
	}
	// A key at exactly this time only takes the new value and keeps its interpolation and tangent
	// modes, so no two keys added here share a time.
	if (Index < Keys.Num() && Keys[Index].Time == InTime)
	{
		Keys[Index].Value = InValue;
	}
	else
	{
		FRichCurveKey Key(InTime, InValue);
		Key.InterpMode = RCIM_Cubic;
		Keys.Insert(Key, Index);
	}
	AutoSetTangents();
	// The handle is the key's index at this moment, so it names this key until another one is
	// inserted before it.
	return FKeyHandle{Index};
}

void FRichCurve::SetKeyInterpMode(FKeyHandle Handle, ERichCurveInterpMode NewInterpMode)
{
	if (Keys.IsValidIndex(Handle.Index))
	{
		Keys[Handle.Index].InterpMode = NewInterpMode;
		AutoSetTangents();
	}
}

void FRichCurve::SetKeyTangentMode(FKeyHandle Handle, ERichCurveTangentMode NewTangentMode)
{
	if (Keys.IsValidIndex(Handle.Index))
	{
		Keys[Handle.Index].TangentMode = NewTangentMode;
		AutoSetTangents();
	}
}

void FRichCurve::SetKeyTangents(FKeyHandle Handle, float ArriveTangent, float LeaveTangent)
{
	if (Keys.IsValidIndex(Handle.Index))
	{
		FRichCurveKey& Key = Keys[Handle.Index];
		Key.ArriveTangent = ArriveTangent;
		Key.LeaveTangent = LeaveTangent;
		// User mode makes AutoSetTangents pass over this key, so the given tangents outlast later
		// edits of the curve. The neighbours' tangents depend on key times and values only and
		// need no update.
		Key.TangentMode = RCTM_User;
	}
}

void FRichCurve::GetTimeRange(float& MinTime, float& MaxTime) const
{
	MinTime = Keys.Num() > 0 ? Keys[0].Time : 0.0f;
	MaxTime = Keys.Num() > 0 ? Keys.Last().Time : 0.0f;
}

void FRichCurve::GetValueRange(float& MinValue, float& MaxValue) const
{
	MinValue = MaxValue = Keys.Num() > 0 ? Keys[0].Value : 0.0f;
	for (const FRichCurveKey& Key : Keys)
	{
		MinValue = FMath::Min(MinValue, Key.Value);
		MaxValue = FMath::Max(MaxValue, Key.Value);
	}
}

// Gives each automatic key the slope between its two neighbours, reduced by Tension. With keys
// (0,0), (1,5) and (4,8) and no tension, the middle one gets 8 / 4 = 2. End keys and keys that are
// not cubic get 0. It must run again whenever a key or its mode changes.
void FRichCurve::AutoSetTangents(float Tension)
{
	for (int32 i = 0; i < Keys.Num(); ++i)
	{
		FRichCurveKey& Key = Keys[i];
		if (Key.TangentMode != RCTM_Auto && Key.TangentMode != RCTM_SmartAuto)
		{
			continue;
		}
		float Tangent = 0.0f;
		if (i > 0 && i + 1 < Keys.Num() && Key.InterpMode == RCIM_Cubic)
		{
			const FRichCurveKey& Prev = Keys[i - 1];
			const FRichCurveKey& Next = Keys[i + 1];
			const float Span = FMath::Max(Next.Time - Prev.Time, 1.0e-4f);
			Tangent = (1.0f - Tension) * (Next.Value - Prev.Value) / Span;
		}
		Key.ArriveTangent = Key.LeaveTangent = Tangent;
	}
}

// Needs at least one key and a time that is not before the first. Halving the index range leaves
// Lo and Hi as neighbours around the time, or equal when there is a single key.
float FRichCurve::EvalInside(float InTime) const
{
	// The last key at or before the time.
	int32 Lo = 0;
	int32 Hi = Keys.Num() - 1;
	while (Hi - Lo > 1)
	{
		const int32 Mid = (Lo + Hi) / 2;
		if (Keys[Mid].Time <= InTime)
		{
			Lo = Mid;
		}
		else
		{
			Hi = Mid;
		}
	}
	const FRichCurveKey& A = Keys[Lo];
	const FRichCurveKey& B = Keys[Hi];
	const float Span = B.Time - A.Time;
	if (InTime >= B.Time)
	{
		return B.Value;
	}
	if (Lo == Hi || Span <= 0.0f)
	{
		return InTime < B.Time ? A.Value : B.Value;
	}
	const float Alpha = (InTime - A.Time) / Span;
	// The mode of the earlier key rules the whole segment up to the next one.
	switch (A.InterpMode)
	{
	case RCIM_Constant:
		return A.Value;
	case RCIM_Linear:
		return A.Value + (B.Value - A.Value) * Alpha;
	default:
	{
		// Cubic Hermite blend of both values and tangents. The tangents are slopes per unit of
		// time, so they are multiplied by Span to fit Alpha's range. From 0 to 10 with flat
		// tangents, an Alpha of 0.25 gives 1.5625.
		const float T2 = Alpha * Alpha;
		const float T3 = T2 * Alpha;
		return A.Value * (2.0f * T3 - 3.0f * T2 + 1.0f) + A.LeaveTangent * Span * (T3 - 2.0f * T2 + Alpha) +
			B.Value * (-2.0f * T3 + 3.0f * T2) + B.ArriveTangent * Span * (T3 - T2);
	}
	}
}

float FRichCurve::Eval(float InTime, float InDefaultValue) const
{
	if (Keys.Num() == 0)
	{
		// A DefaultValue equal to the largest float counts as not set, and the caller's default is
		// used instead.
		return DefaultValue != 3.402823466e+38f ? DefaultValue : InDefaultValue;
	}
	// Every comparison with NaN is false, so such a time would otherwise pass as lying inside the
	// key range.
	if (FMath::IsNaN(InTime))
	{
		return Keys[0].Value;
	}
	const FRichCurveKey& First = Keys[0];
	const FRichCurveKey& Last = Keys.Last();
	const float Range = Last.Time - First.Time;
	const bool bBefore = InTime < First.Time;
	const bool bAfter = InTime > Last.Time;
	if (!bBefore && !bAfter)
	{
		return EvalInside(InTime);
	}
	const ERichCurveExtrapolation Mode = bBefore ? PreInfinityExtrap : PostInfinityExtrap;
	// A range of 0, as with a single key, must stop here: the code below reads a second key and
	// divides by the range.
	if (Range <= 0.0f || Mode == RCCE_Constant || Mode == RCCE_None)
	{
		return bBefore ? First.Value : Last.Value;
	}
	if (Mode == RCCE_Linear)
	{
		const FRichCurveKey& End = bBefore ? First : Last;
		const FRichCurveKey& Near = bBefore ? Keys[1] : Keys[Keys.Num() - 2];
		// The end's tangent for a cubic end, else the slope of the end segment.
		const bool bCubicEnd = (bBefore ? First.InterpMode : Near.InterpMode) == RCIM_Cubic;
		const float Slope = bCubicEnd ? (bBefore ? First.ArriveTangent : Last.LeaveTangent)
									  : (End.Value - Near.Value) / (End.Time - Near.Time);
		return End.Value + Slope * (InTime - End.Time);
	}
	// Cycles: the time is brought into the key range.
	const double Offset = static_cast<double>(InTime) - First.Time;
	// Rounding down also works before the first key. With keys from 0 to 4, time 9 gives 2 cycles
	// and 1 inside; time -1 gives -1 cycles and 3 inside.
	const double Cycles = FMath::FloorToDouble(Offset / Range);
	double Inside = Offset - Cycles * Range;
	// Odd cycles run backwards, so time -1 in that example is read at 4 - 3 = 1. The test is
	// against 0 because the remainder of a negative odd number is -1.
	if (Mode == RCCE_Oscillate && static_cast<int64>(Cycles) % 2 != 0)
	{
		Inside = Range - Inside;
	}
	const float Value = EvalInside(static_cast<float>(First.Time + Inside));
	if (Mode == RCCE_CycleWithOffset)
	{
		// Each full cycle adds the curve's total rise: if the values go from 0 to 10, time 9 above
		// adds 20 and time -1 subtracts 10.
		return Value + static_cast<float>(Cycles) * (Last.Value - First.Value);
	}
	return Value;
}

// ---- spline meshes ----
#define KESTO_SPLINE_MESH_SETTER(Name, Type, Field)              \
	void USplineMeshComponent::Name(Type Value, bool bUpdateMesh) \
	{                                                            \
		SplineParams.Field = Value;                              \
		if (bUpdateMesh)                                         \
		{                                                        \
			UpdateMesh();                                        \
		}                                                        \
	}
// Each generated setter stores one field. Passing false for bUpdateMesh lets several changes be
// made in a row, but bounds and render state stay as they were until an update follows.
KESTO_SPLINE_MESH_SETTER(SetStartPosition, const FVector&, StartPos)
KESTO_SPLINE_MESH_SETTER(SetStartTangent, const FVector&, StartTangent)
KESTO_SPLINE_MESH_SETTER(SetEndPosition, const FVector&, EndPos)
KESTO_SPLINE_MESH_SETTER(SetEndTangent, const FVector&, EndTangent)
KESTO_SPLINE_MESH_SETTER(SetStartScale, const FVector2D&, StartScale)
KESTO_SPLINE_MESH_SETTER(SetEndScale, const FVector2D&, EndScale)
KESTO_SPLINE_MESH_SETTER(SetStartRoll, float, StartRoll)
KESTO_SPLINE_MESH_SETTER(SetEndRoll, float, EndRoll)
KESTO_SPLINE_MESH_SETTER(SetStartOffset, const FVector2D&, StartOffset)
KESTO_SPLINE_MESH_SETTER(SetEndOffset, const FVector2D&, EndOffset)
#undef KESTO_SPLINE_MESH_SETTER

void USplineMeshComponent::SetStartAndEnd(const FVector& StartPos, const FVector& StartTangent, const FVector& EndPos,
	const FVector& EndTangent, bool bUpdateMesh)
{
	SplineParams.StartPos = StartPos;
	SplineParams.StartTangent = StartTangent;
	SplineParams.EndPos = EndPos;
	SplineParams.EndTangent = EndTangent;
	if (bUpdateMesh)
	{
		UpdateMesh();
	}
}

void USplineMeshComponent::SetForwardAxis(ESplineMeshAxis::Type InForwardAxis, bool bUpdateMesh)
{
	ForwardAxis = InForwardAxis;
	if (bUpdateMesh)
	{
		UpdateMesh();
	}
}

void USplineMeshComponent::SetSplineUpDir(const FVector& InSplineUpDir, bool bUpdateMesh)
{
	// Stored at unit length; a direction too short to normalise becomes the zero vector.
	SplineUpDir = InSplineUpDir.GetSafeNormal();
	if (bUpdateMesh)
	{
		UpdateMesh();
	}
}

void USplineMeshComponent::UpdateMesh()
{
	UpdateBounds();
	MarkRenderStateDirty();
}

// Hermite curve through both ends for T from 0 to 1. The tangents are used at full length, so a
// straight run of 100 at even speed needs tangents of 100 at both ends.
FVector USplineMeshComponent::EvalPosition(double T) const
{
	const FSplineMeshParams& P = SplineParams;
	const double T2 = T * T;
	const double T3 = T2 * T;
	return P.StartPos * (2.0 * T3 - 3.0 * T2 + 1.0) + P.StartTangent * (T3 - 2.0 * T2 + T) + P.EndPos * (-2.0 * T3 + 3.0 * T2) +
		P.EndTangent * (T3 - T2);
}

FBoxSphereBounds USplineMeshComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	// The mesh's largest reach across its forward axis, at the larger scale.
	double Across = 0.0;
	if (StaticMesh != nullptr)
	{
		const FBox MeshBox = StaticMesh->GetBoundingBox();
		for (int32 Axis = 0; Axis < 3; ++Axis)
		{
			// The forward axis is stretched along the spline, so only the two other axes add to
			// the width.
			if (Axis != static_cast<int32>(ForwardAxis))
			{
				Across = FMath::Max(Across, FMath::Max(FMath::Abs(MeshBox.Min[Axis]), FMath::Abs(MeshBox.Max[Axis])));
			}
		}
	}
	const FSplineMeshParams& P = SplineParams;
	const double Scale = FMath::Max(FMath::Max(FMath::Abs(P.StartScale.X), FMath::Abs(P.StartScale.Y)),
		FMath::Max(FMath::Abs(P.EndScale.X), FMath::Abs(P.EndScale.Y)));
	// The square root of 2 covers the corner of the cross section, which may point any way once
	// rolled: a reach of 10 at scale 2 gives about 28.3.
	const double Reach = Across * Scale * 1.4142135623730951;
	FBox Box(ForceInit);
	constexpr int32 Samples = 16;
	// Joins cubes around 17 evenly spaced points, both ends included. The box is built in local
	// space and transformed once at the end.
	for (int32 i = 0; i <= Samples; ++i)
	{
		Box += FBox::BuildAABB(EvalPosition(static_cast<double>(i) / Samples), FVector(Reach, Reach, Reach));
	}
	return FBoxSphereBounds(Box).TransformBy(LocalToWorld);
}

void USplineMeshComponent::GetWorldCollisionShapes(TArray<FPlacedCollisionShape>& OutShapes) const
{
	// The qualified name selects UPrimitiveComponent's version directly, bypassing any override in
	// a class between the two.
	UPrimitiveComponent::GetWorldCollisionShapes(OutShapes);
}
