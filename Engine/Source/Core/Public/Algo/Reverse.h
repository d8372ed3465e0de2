/*
 * Reverses a range in place by swapping from both ends inwards; empty and one-item ranges stay
 * unchanged.
 */
#pragma once

#include "CoreTypes.h"
#include "Templates/UnrealTemplate.h"

namespace Algo
{
	template <typename RangeType>
	void Reverse(RangeType&& Range)
	{
		auto* Data = GetData(Range);
		const int64 Num = static_cast<int64>(GetNum(Range));
		for (int64 I = 0, J = Num - 1; I < J; ++I, --J)
		{
			Swap(Data[I], Data[J]);
		}
	}
}
