/*
 * Wraps an FRichCurve in an object and forwards value and range queries to it.
 */
#pragma once

#include "Curves/RichCurve.h"
#include "UObject/Object.h"

// A float curve asset.
class UCurveFloat : public UObject
{
	KESTO_DECLARE_CLASS(UCurveFloat, UObject)

public:
	FRichCurve FloatCurve;
	bool bIsEventCurve = false;

	// Passes no default, so a curve without keys and with DefaultValue unset gives 0.
	float GetFloatValue(float InTime) const { return FloatCurve.Eval(InTime); }
	void GetTimeRange(float& MinTime, float& MaxTime) const { FloatCurve.GetTimeRange(MinTime, MaxTime); }
	void GetValueRange(float& MinValue, float& MaxValue) const { FloatCurve.GetValueRange(MinValue, MaxValue); }
};
