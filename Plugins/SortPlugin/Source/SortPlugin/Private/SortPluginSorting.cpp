#include "Algo/IntroSort.h"
#include "SortPluginBPLibrary.h"

// The engine's introsort stays inside the range and keeps every element under
// any predicate, so NaNs and contradicting content answers give a permutation.

namespace
{
	template <typename T>
	void SortByValue(TArray<T>& Array, bool bIsAscending)
	{
		if (bIsAscending)
		{
			Algo::IntroSort(Array, [](const T& A, const T& B) { return A < B; });
		}
		else
		{
			Algo::IntroSort(Array, [](const T& A, const T& B) { return B < A; });
		}
	}

	// One question to content: Result starts false; a delegate that is not bound
	// (or bound to a function of another signature) is not called.
	template <typename DelegateType, typename... ArgTypes>
	bool Ask(const DelegateType& Predicate, bool bInvertResult, const ArgTypes&... Args)
	{
		bool Result = false;
		Predicate.ExecuteIfBound(Args..., Result);
		return Result != bInvertResult;
	}

	// The predicate is copied at entry so that content rebinding the caller's
	// delegate does not affect this call. The caller's array is sorted as a
	// copy and replaced at the end: content runs between comparisons and must
	// not be able to pull the storage from under the sort.
	template <typename T, typename DelegateType>
	void PredicateSortInPlace(TArray<T>& Array, const DelegateType& PredicateFunction, bool bInvertResult)
	{
		const DelegateType Predicate = PredicateFunction;
		TArray<T> Sorted = Array;
		Algo::IntroSort(Sorted, [&Predicate, bInvertResult](const T& A, const T& B) { return Ask(Predicate, bInvertResult, A, B); });
		Array = MoveTemp(Sorted);
	}

	template <typename T, typename DelegateType>
	TArray<T> PredicateFilter(const TArray<T>& Array, const DelegateType& PredicateFunction, bool bInvertResult)
	{
		const DelegateType Predicate = PredicateFunction;
		TArray<T> Kept;
		// By index, each element copied before content runs: content may change
		// the caller's array meanwhile (it must not; if it does, the walk stops
		// at the new end).
		for (int32 Index = 0; Index < Array.Num(); ++Index)
		{
			const T Element = Array[Index];
			if (Ask(Predicate, bInvertResult, Element))
			{
				Kept.Add(Element);
			}
		}
		return Kept;
	}
}

// ---- by value ----
// The by-value form sorts its own copy with the Ref form's rule.
#define SORTPLUGIN_VALUE_SORT(Kind, ElementType) \
	TArray<ElementType> USortPluginBPLibrary::Sort##Kind(TArray<ElementType> Array, bool bIsAscending) \
	{ \
		Sort##Kind##Ref(Array, bIsAscending); \
		return Array; \
	}

SORTPLUGIN_VALUE_SORT(Byte, uint8)
SORTPLUGIN_VALUE_SORT(Integer, int32)
SORTPLUGIN_VALUE_SORT(Integer64, int64)
SORTPLUGIN_VALUE_SORT(Float, float)
SORTPLUGIN_VALUE_SORT(Name, FName)
SORTPLUGIN_VALUE_SORT(String, FString)
#undef SORTPLUGIN_VALUE_SORT

void USortPluginBPLibrary::SortByteRef(TArray<uint8>& Array, bool bIsAscending) { SortByValue(Array, bIsAscending); }
void USortPluginBPLibrary::SortIntegerRef(TArray<int32>& Array, bool bIsAscending) { SortByValue(Array, bIsAscending); }
void USortPluginBPLibrary::SortInteger64Ref(TArray<int64>& Array, bool bIsAscending) { SortByValue(Array, bIsAscending); }
void USortPluginBPLibrary::SortFloatRef(TArray<float>& Array, bool bIsAscending) { SortByValue(Array, bIsAscending); }

void USortPluginBPLibrary::SortNameRef(TArray<FName>& Array, bool bIsAscending)
{
	Algo::IntroSort(Array, [bIsAscending](const FName& A, const FName& B) { return bIsAscending ? A.Compare(B) < 0 : B.Compare(A) < 0; });
}

void USortPluginBPLibrary::SortStringRef(TArray<FString>& Array, bool bIsAscending)
{
	Algo::IntroSort(Array,
		[bIsAscending](const FString& A, const FString& B) { return bIsAscending ? FCString::Stricmp(*A, *B) < 0 : FCString::Stricmp(*B, *A) < 0; });
}

TArray<FVector> USortPluginBPLibrary::SortVector(TArray<FVector> Array, FVector Origin, bool bIsAscending)
{
	SortVectorRef(Array, Origin, bIsAscending);
	return Array;
}

void USortPluginBPLibrary::SortVectorRef(TArray<FVector>& Array, FVector Origin, bool bIsAscending)
{
	// Distances are measured anew for every comparison.
	Algo::IntroSort(Array,
		[&Origin, bIsAscending](const FVector& A, const FVector& B)
		{
			const double DistanceA = FVector::Dist(A, Origin);
			const double DistanceB = FVector::Dist(B, Origin);
			return bIsAscending ? DistanceA < DistanceB : DistanceB < DistanceA;
		});
}

// ---- with content's predicate ----
#define SORTPLUGIN_PREDICATE_FUNCTIONS(Kind, ElementType, SortDelegate, FilterDelegate) \
	TArray<ElementType> USortPluginBPLibrary::PredicateSort##Kind( \
		TArray<ElementType> Array, const SortDelegate& PredicateFunction, bool InvertResult) \
	{ \
		PredicateSortInPlace(Array, PredicateFunction, InvertResult); \
		return Array; \
	} \
	void USortPluginBPLibrary::PredicateSort##Kind##Ref( \
		TArray<ElementType>& Array, const SortDelegate& PredicateFunction, bool InvertResult) \
	{ \
		PredicateSortInPlace(Array, PredicateFunction, InvertResult); \
	} \
	TArray<ElementType> USortPluginBPLibrary::PredicateFilter##Kind( \
		const TArray<ElementType>& Array, const FilterDelegate& PredicateFunction, bool InvertResult) \
	{ \
		return PredicateFilter(Array, PredicateFunction, InvertResult); \
	}

SORTPLUGIN_PREDICATE_FUNCTIONS(Actor, AActor*, FActorSortDelegate, FActorFilterDelegate)
SORTPLUGIN_PREDICATE_FUNCTIONS(Byte, uint8, FByteSortDelegate, FByteFilterDelegate)
SORTPLUGIN_PREDICATE_FUNCTIONS(Float, float, FFloatSortDelegate, FFloatFilterDelegate)
SORTPLUGIN_PREDICATE_FUNCTIONS(Integer, int32, FIntSortDelegate, FIntFilterDelegate)
SORTPLUGIN_PREDICATE_FUNCTIONS(Integer64, int64, FInt64SortDelegate, FInt64FilterDelegate)
SORTPLUGIN_PREDICATE_FUNCTIONS(Name, FName, FNameSortDelegate, FNameFilterDelegate)
SORTPLUGIN_PREDICATE_FUNCTIONS(Object, UObject*, FObjectSortDelegate, FObjectFilterDelegate)
SORTPLUGIN_PREDICATE_FUNCTIONS(String, FString, FStringSortDelegate, FStringFilterDelegate)
SORTPLUGIN_PREDICATE_FUNCTIONS(Vector, FVector, FVectorSortDelegate, FVectorFilterDelegate)

#undef SORTPLUGIN_PREDICATE_FUNCTIONS
