#pragma once

#include "CoreMinimal.h"

namespace SortPlugin
{
	inline bool Nearer(float Distance, float Best) { return Distance < Best; }
	inline bool Farther(float Distance, float Best) { return Distance > Best; }

	// The walk of the nearest and farthest searches: element 0 is taken, then
	// each element whose distance Better prefers to the best so far (ties stay
	// with the first). Index -1 and Found untouched for an empty array.
	template <typename T, typename DistanceFunc>
	void SearchExtreme(const TArray<T>& Array, DistanceFunc DistanceOf, T& Found, float& Distance, int32& Index, bool (*Better)(float, float))
	{
		Index = INDEX_NONE;
		float Best = 0.0f;
		for (int32 I = 0; I < Array.Num(); ++I)
		{
			const float D = DistanceOf(Array[I]);
			if (I == 0 || Better(D, Best))
			{
				Best = D;
				Index = I;
				Found = Array[I];
			}
		}
		Distance = Best;
	}
}
