#pragma once

#include "CoreMinimal.h"

enum ERichCurveInterpMode : uint8
{
	RCIM_Linear,
	RCIM_Constant,
	RCIM_Cubic,
	RCIM_None,
};

enum ERichCurveTangentMode : uint8
{
	RCTM_Auto,
	RCTM_User,
	RCTM_Break,
	RCTM_None,
	RCTM_SmartAuto,
};

enum ERichCurveExtrapolation : uint8
{
	RCCE_Cycle,
	RCCE_CycleWithOffset,
	RCCE_Oscillate,
	RCCE_Linear,
	RCCE_Constant,
	RCCE_None,
};

struct FKeyHandle
{
	int32 Index = INDEX_NONE;
	bool IsValid() const { return Index != INDEX_NONE; }
};

struct FRichCurveKey
{
	ERichCurveInterpMode InterpMode = RCIM_Linear;
	ERichCurveTangentMode TangentMode = RCTM_Auto;
	float Time = 0.0f;
	float Value = 0.0f;
	float ArriveTangent = 0.0f;
	float LeaveTangent = 0.0f;

	FRichCurveKey() = default;
	FRichCurveKey(float InTime, float InValue) : Time(InTime), Value(InValue) {}
	FRichCurveKey(float InTime, float InValue, float InArriveTangent, float InLeaveTangent, ERichCurveInterpMode InInterpMode)
		: InterpMode(InInterpMode), TangentMode(RCTM_User), Time(InTime), Value(InValue), ArriveTangent(InArriveTangent),
		  LeaveTangent(InLeaveTangent)
	{
	}
};

// A curve of float keys in time order. Between two keys the left key's
// interpolation decides: linear, constant (the left value), or cubic Hermite
// with the left key's leave and the right key's arrive tangent (per unit of
// time). Automatic tangents (RCTM_Auto, RCTM_SmartAuto) are the slope from the
// previous to the next key, flat on the first and last key. Before the first
// and after the last key the extrapolation rules hold; a curve without keys
// gives DefaultValue, or the default passed to Eval when that is unset.
struct FRichCurve
{
	TArray<FRichCurveKey> Keys;
	ERichCurveExtrapolation PreInfinityExtrap = RCCE_Constant;
	ERichCurveExtrapolation PostInfinityExtrap = RCCE_Constant;
	float DefaultValue = 3.402823466e+38f;

	// Adds a key in time order (a key at the same time is replaced); cubic, with
	// automatic tangents.
	FKeyHandle AddKey(float InTime, float InValue, bool bUnwindRotation = false);
	void UpdateOrAddKey(float InTime, float InValue) { AddKey(InTime, InValue); }
	void SetKeyInterpMode(FKeyHandle Handle, ERichCurveInterpMode NewInterpMode);
	void SetKeyTangentMode(FKeyHandle Handle, ERichCurveTangentMode NewTangentMode);
	void SetKeyTangents(FKeyHandle Handle, float ArriveTangent, float LeaveTangent);
	void Reset() { Keys.Empty(); }
	int32 GetNumKeys() const { return Keys.Num(); }
	bool HasAnyData() const { return Keys.Num() > 0 || DefaultValue != 3.402823466e+38f; }
	void GetTimeRange(float& MinTime, float& MaxTime) const;
	void GetValueRange(float& MinValue, float& MaxValue) const;
	// Recomputes the automatic tangents.
	void AutoSetTangents(float Tension = 0.0f);
	float Eval(float InTime, float InDefaultValue = 0.0f) const;

private:
	float EvalInside(float InTime) const;
};
