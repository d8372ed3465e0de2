/*
 * Sorts contiguous ranges in place, with a predicate that answers whether its first argument
 * belongs before its second. The Algo functions turn a range into a pointer and a count through
 * GetData and GetNum and pass them to the AlgoImpl templates. Sort goes through IntroSort, which
 * may reorder equal items and hands a range to HeapSort when its depth budget is spent. StableSort
 * is a separate path that keeps equal items in order at the price of a temporary buffer.
 */
#pragma once

// The engine's introspective sort: quicksort on the middle element, ranges of
// eight or fewer finished by moving the greatest element to the end, heap sort
// once 2*ln(n) levels are used up. Every scan is bounded by the range, so an
// inconsistent predicate (NaN, content callbacks) still yields a permutation and
// never reads outside the range.

#include <cmath>

#include "CoreTypes.h"
#include "Templates/UnrealTemplate.h"

namespace AlgoImpl
{
	inline int32 HeapGetLeftChildIndex(int32 Index) { return Index * 2 + 1; }
	inline bool HeapIsLeaf(int32 Index, int32 Count) { return HeapGetLeftChildIndex(Index) >= Count; }
	inline int32 HeapGetParentIndex(int32 Index) { return (Index - 1) / 2; }

	// Both subtrees of Index must already be heaps. The child that belongs first moves up, so the
	// heap rule holds again along the path taken.
	template <typename T, typename PredicateType>
	void HeapSiftDown(T* Heap, int32 Index, const int32 Count, const PredicateType& Predicate)
	{
		while (!HeapIsLeaf(Index, Count))
		{
			const int32 LeftChildIndex = HeapGetLeftChildIndex(Index);
			const int32 RightChildIndex = LeftChildIndex + 1;
			int32 MinChildIndex = LeftChildIndex;
			if (RightChildIndex < Count)
			{
				MinChildIndex = Predicate(Heap[LeftChildIndex], Heap[RightChildIndex]) ? LeftChildIndex : RightChildIndex;
			}
			if (!Predicate(Heap[MinChildIndex], Heap[Index]))
			{
				break;
			}
			Swap(Heap[Index], Heap[MinChildIndex]);
			Index = MinChildIndex;
		}
	}

	// The rest of the heap must already be in order. Stops at RootIndex or at a parent the node
	// does not precede, and returns where the node ended up.
	template <typename T, typename PredicateType>
	int32 HeapSiftUp(T* Heap, int32 RootIndex, int32 NodeIndex, const PredicateType& Predicate)
	{
		while (NodeIndex > RootIndex)
		{
			const int32 ParentIndex = HeapGetParentIndex(NodeIndex);
			if (!Predicate(Heap[NodeIndex], Heap[ParentIndex]))
			{
				break;
			}
			Swap(Heap[NodeIndex], Heap[ParentIndex]);
			NodeIndex = ParentIndex;
		}
		return NodeIndex;
	}

	template <typename T, typename PredicateType>
	void Heapify(T* First, int32 Num, const PredicateType& Predicate)
	{
		// Works from the last parent back to the root, so the subtrees below are heaps when a node
		// is sifted. With Num 0 the start is -1 and nothing runs.
		for (int32 Index = HeapGetParentIndex(Num - 1); Index >= 0; Index--)
		{
			HeapSiftDown(First, Index, Num, Predicate);
		}
	}

	template <typename T, typename PredicateType>
	void HeapSort(T* First, int32 Num, const PredicateType& Predicate)
	{
		if (Num < 2)
		{
			return;
		}
		// A max-heap under the predicate, popped to the back.
		TReversePredicate<PredicateType> Reverse(Predicate);
		Heapify(First, Num, Reverse);
		// The root is the greatest item left, so the swap puts it in its final place and the heap
		// shrinks to Index items: {3,1,2} becomes {2,1,3}, then {1,2,3}.
		for (int32 Index = Num - 1; Index > 0; Index--)
		{
			Swap(First[0], First[Index]);
			HeapSiftDown(First, 0, Index, Reverse);
		}
	}

	template <typename T, typename PredicateType>
	void IntroSort(T* First, SIZE_T Num, const PredicateType& Predicate)
	{
		struct FStack
		{
			T* Min;
			T* Max;
			uint32 MaxDepth;
		};

		if (Num < 2)
		{
			return;
		}

		// Max is inclusive. For 1000 items the depth is 13 (2*ln(1000) is about 13.8); for 2 items
		// it is 1, so the first range never starts at zero.
		FStack RecursionStack[32] = {{First, First + Num - 1, static_cast<uint32>(std::log(static_cast<float>(Num)) * 2.f)}};
		FStack Current;
		FStack Inner;
		// Current is a copy, so the slot at StackTop is free for the next push. A push moves
		// StackTop one past the new entry, and the decrement here brings it back.
		for (FStack* StackTop = RecursionStack; StackTop >= RecursionStack; --StackTop)
		{
			Current = *StackTop;

		Loop:
			const PTRINT Count = Current.Max - Current.Min + 1;

			if (Current.MaxDepth == 0)
			{
				HeapSort(Current.Min, static_cast<int32>(Count), Predicate);
				continue;
			}

			if (Count <= 8)
			{
				while (Current.Max > Current.Min)
				{
					T* Max = Current.Min;
					for (T* Item = Current.Min + 1; Item <= Current.Max; Item++)
					{
						if (Predicate(*Max, *Item))
						{
							Max = Item;
						}
					}
					Swap(*Max, *Current.Max--);
				}
			}
			else
			{
				// The pivot waits in the first slot, where the scans never move it.
				// {9,1,8,2,5,7,3,6,4} becomes {5,1,8,2,9,7,3,6,4} here and {5,1,4,2,3,7,9,6,8}
				// after the scans.
				Swap(Current.Min[Count / 2], Current.Min[0]);

				// Partition around *Current.Min: items not after it to the left, the others to the right.
				Inner.Min = Current.Min;
				// One past the end, because the scan decrements before it reads.
				Inner.Max = Current.Max + 1;
				for (;;)
				{
					while (++Inner.Min <= Current.Max && !Predicate(*Current.Min, *Inner.Min))
					{
					}
					while (--Inner.Max > Current.Min && !Predicate(*Inner.Max, *Current.Min))
					{
					}
					if (Inner.Min > Inner.Max)
					{
						break;
					}
					Swap(*Inner.Min, *Inner.Max);
				}
				// Inner.Max now marks the last item of the left part, so this swap gives the pivot
				// its final place: {3,1,4,2,5,7,9,6,8}. Neither half includes it again.
				Swap(*Current.Min, *Inner.Max);

				--Current.MaxDepth;

				// Push the bigger half, go on with the smaller one: the stack stays below log2(n).
				if (Inner.Max - 1 - Current.Min >= Current.Max - Inner.Min)
				{
					// Halves with fewer than two items are dropped. If all items are equal, both
					// halves are empty and one pass is enough.
					if (Current.Min + 1 < Inner.Max)
					{
						StackTop->Min = Current.Min;
						StackTop->Max = Inner.Max - 1;
						StackTop->MaxDepth = Current.MaxDepth;
						StackTop++;
					}
					if (Current.Max > Inner.Min)
					{
						Current.Min = Inner.Min;
						goto Loop;
					}
				}
				else
				{
					if (Current.Max > Inner.Min)
					{
						StackTop->Min = Inner.Min;
						StackTop->Max = Current.Max;
						StackTop->MaxDepth = Current.MaxDepth;
						StackTop++;
					}
					if (Current.Min + 1 < Inner.Max)
					{
						Current.Max = Inner.Max - 1;
						goto Loop;
					}
				}
			}
		}
	}

	// Merge sort with a buffer; bounded under any predicate.
	template <typename T, typename PredicateType>
	void StableSort(T* First, int32 Num, const PredicateType& Predicate)
	{
		if (Num < 2)
		{
			return;
		}
		// Raw memory: items are constructed in it for each merge and destroyed after it. A left
		// run holds Width items, fewer than Num, so it fits.
		T* Buffer = static_cast<T*>(::operator new(sizeof(T) * static_cast<SIZE_T>(Num)));
		for (int32 Width = 1; Width < Num; Width *= 2)
		{
			for (int32 Lo = 0; Lo < Num - Width; Lo += 2 * Width)
			{
				const int32 Mid = Lo + Width;
				// The last run may be short. With 5 items and Width 2, item 4 has no partner and
				// waits for Width 4, where Mid is 4 and Hi is 5.
				const int32 Hi = (Num - Lo > 2 * Width) ? Lo + 2 * Width : Num;
				// Already ordered at the seam: nothing to merge.
				if (!Predicate(First[Mid], First[Mid - 1]))
				{
					continue;
				}
				int32 BufNum = 0;
				for (int32 I = Lo; I < Mid; ++I)
				{
					new (Buffer + BufNum++) T(MoveTemp(First[I]));
				}
				int32 A = 0, B = Mid, Out = Lo;
				while (A < BufNum && B < Hi)
				{
					// On a tie the buffered left item goes first, which keeps the sort stable. Out
					// cannot pass B while left items remain in the buffer, so no unread item is
					// overwritten.
					if (Predicate(First[B], Buffer[A]))
					{
						First[Out++] = MoveTemp(First[B++]);
					}
					else
					{
						First[Out++] = MoveTemp(Buffer[A++]);
					}
				}
				// If the buffer empties first, the rest of the right run is already in place.
				while (A < BufNum)
				{
					First[Out++] = MoveTemp(Buffer[A++]);
				}
				for (int32 I = 0; I < BufNum; ++I)
				{
					Buffer[I].~T();
				}
			}
		}
		::operator delete(Buffer);
	}
}

// Together with GetNum, lets plain arrays be passed as ranges.
template <typename T, SIZE_T N>
constexpr T* GetData(T (&Array)[N])
{
	return Array;
}

template <typename T, SIZE_T N>
constexpr SIZE_T GetNum(T (&)[N])
{
	return N;
}

namespace Algo
{
	template <typename RangeType>
	void IntroSort(RangeType&& Range)
	{
		AlgoImpl::IntroSort(GetData(Range), static_cast<SIZE_T>(GetNum(Range)), TLess<>());
	}

	template <typename RangeType, typename PredicateType>
	void IntroSort(RangeType&& Range, PredicateType Predicate)
	{
		AlgoImpl::IntroSort(GetData(Range), static_cast<SIZE_T>(GetNum(Range)), Predicate);
	}

	template <typename RangeType>
	void Sort(RangeType&& Range)
	{
		IntroSort(Range);
	}

	template <typename RangeType, typename PredicateType>
	void Sort(RangeType&& Range, PredicateType Predicate)
	{
		IntroSort(Range, Predicate);
	}

	template <typename RangeType, typename PredicateType>
	void StableSort(RangeType&& Range, PredicateType Predicate)
	{
		AlgoImpl::StableSort(GetData(Range), static_cast<int32>(GetNum(Range)), Predicate);
	}

	template <typename RangeType>
	void StableSort(RangeType&& Range)
	{
		StableSort(Range, TLess<>());
	}

	template <typename RangeType>
	void HeapSort(RangeType&& Range)
	{
		AlgoImpl::HeapSort(GetData(Range), static_cast<int32>(GetNum(Range)), TLess<>());
	}

	template <typename RangeType, typename PredicateType>
	void HeapSort(RangeType&& Range, PredicateType Predicate)
	{
		AlgoImpl::HeapSort(GetData(Range), static_cast<int32>(GetNum(Range)), Predicate);
	}
}
