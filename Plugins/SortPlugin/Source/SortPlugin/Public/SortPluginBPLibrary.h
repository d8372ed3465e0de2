#pragma once

// Array utilities for content: sorting (by value, distance or a content
// predicate), filtering, statistics, clamping, nearest and farthest search,
// random arrays, operations on arrays of any element type and text helpers.
// Functions ending in Ref change the caller's array in place; their twins take
// the array by value and return the changed copy. Nothing here keeps state.

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "UObject/Reflection.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/Stack.h"

#define SORTPLUGIN_PACKAGE "/Script/SortPlugin"

// Content's predicates: a sort delegate answers whether A goes before B, a
// filter delegate whether Value is kept, both through Result.
DECLARE_DYNAMIC_DELEGATE_TwoParams(FActorFilterDelegate, AActor*, Value, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_ThreeParams(FActorSortDelegate, AActor*, A, AActor*, B, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_TwoParams(FByteFilterDelegate, const uint8&, Value, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_ThreeParams(FByteSortDelegate, const uint8&, A, const uint8&, B, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_TwoParams(FFloatFilterDelegate, const float&, Value, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_ThreeParams(FFloatSortDelegate, const float&, A, const float&, B, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_TwoParams(FIntFilterDelegate, const int32&, Value, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_ThreeParams(FIntSortDelegate, const int32&, A, const int32&, B, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_TwoParams(FInt64FilterDelegate, const int64&, Value, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_ThreeParams(FInt64SortDelegate, const int64&, A, const int64&, B, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_TwoParams(FNameFilterDelegate, const FName&, Value, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_ThreeParams(FNameSortDelegate, const FName&, A, const FName&, B, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_TwoParams(FObjectFilterDelegate, UObject*, Value, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_ThreeParams(FObjectSortDelegate, UObject*, A, UObject*, B, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_TwoParams(FStringFilterDelegate, FString, Value, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_ThreeParams(FStringSortDelegate, FString, A, FString, B, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_TwoParams(FVectorFilterDelegate, const FVector&, Value, bool&, Result);
DECLARE_DYNAMIC_DELEGATE_ThreeParams(FVectorSortDelegate, const FVector&, A, const FVector&, B, bool&, Result);

class USortPluginBPLibrary : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(USortPluginBPLibrary, UBlueprintFunctionLibrary)

public:
	// ---- sorting by value and by distance ----
	static TArray<uint8> SortByte(TArray<uint8> Array, bool bIsAscending);
	static void SortByteRef(TArray<uint8>& Array, bool bIsAscending);
	static TArray<int32> SortInteger(TArray<int32> Array, bool bIsAscending);
	static void SortIntegerRef(TArray<int32>& Array, bool bIsAscending);
	static TArray<int64> SortInteger64(TArray<int64> Array, bool bIsAscending);
	static void SortInteger64Ref(TArray<int64>& Array, bool bIsAscending);
	static TArray<float> SortFloat(TArray<float> Array, bool bIsAscending);
	static void SortFloatRef(TArray<float>& Array, bool bIsAscending);
	static TArray<FName> SortName(TArray<FName> Array, bool bIsAscending);
	static void SortNameRef(TArray<FName>& Array, bool bIsAscending);
	static TArray<FString> SortString(TArray<FString> Array, bool bIsAscending);
	static void SortStringRef(TArray<FString>& Array, bool bIsAscending);
	// By distance to Actor; no Actor (or one being destroyed) leaves the order as it is.
	static TArray<AActor*> SortActor(TArray<AActor*> Array, AActor* const& Actor, bool bIsAscending);
	static void SortActorRef(TArray<AActor*>& Array, AActor* const& Actor, bool bIsAscending);
	static TArray<FVector> SortVector(TArray<FVector> Array, FVector Origin, bool bIsAscending);
	static void SortVectorRef(TArray<FVector>& Array, FVector Origin, bool bIsAscending);

	// ---- sorting and filtering with content's predicate ----
	static TArray<AActor*> PredicateSortActor(TArray<AActor*> Array, const FActorSortDelegate& PredicateFunction, bool InvertResult);
	static void PredicateSortActorRef(TArray<AActor*>& Array, const FActorSortDelegate& PredicateFunction, bool InvertResult);
	static TArray<uint8> PredicateSortByte(TArray<uint8> Array, const FByteSortDelegate& PredicateFunction, bool InvertResult);
	static void PredicateSortByteRef(TArray<uint8>& Array, const FByteSortDelegate& PredicateFunction, bool InvertResult);
	static TArray<float> PredicateSortFloat(TArray<float> Array, const FFloatSortDelegate& PredicateFunction, bool InvertResult);
	static void PredicateSortFloatRef(TArray<float>& Array, const FFloatSortDelegate& PredicateFunction, bool InvertResult);
	static TArray<int32> PredicateSortInteger(TArray<int32> Array, const FIntSortDelegate& PredicateFunction, bool InvertResult);
	static void PredicateSortIntegerRef(TArray<int32>& Array, const FIntSortDelegate& PredicateFunction, bool InvertResult);
	static TArray<int64> PredicateSortInteger64(TArray<int64> Array, const FInt64SortDelegate& PredicateFunction, bool InvertResult);
	static void PredicateSortInteger64Ref(TArray<int64>& Array, const FInt64SortDelegate& PredicateFunction, bool InvertResult);
	static TArray<FName> PredicateSortName(TArray<FName> Array, const FNameSortDelegate& PredicateFunction, bool InvertResult);
	static void PredicateSortNameRef(TArray<FName>& Array, const FNameSortDelegate& PredicateFunction, bool InvertResult);
	static TArray<UObject*> PredicateSortObject(TArray<UObject*> Array, const FObjectSortDelegate& PredicateFunction, bool InvertResult);
	static void PredicateSortObjectRef(TArray<UObject*>& Array, const FObjectSortDelegate& PredicateFunction, bool InvertResult);
	static TArray<FString> PredicateSortString(TArray<FString> Array, const FStringSortDelegate& PredicateFunction, bool InvertResult);
	static void PredicateSortStringRef(TArray<FString>& Array, const FStringSortDelegate& PredicateFunction, bool InvertResult);
	static TArray<FVector> PredicateSortVector(TArray<FVector> Array, const FVectorSortDelegate& PredicateFunction, bool InvertResult);
	static void PredicateSortVectorRef(TArray<FVector>& Array, const FVectorSortDelegate& PredicateFunction, bool InvertResult);
	static TArray<AActor*> PredicateFilterActor(const TArray<AActor*>& Array, const FActorFilterDelegate& PredicateFunction, bool InvertResult);
	static TArray<uint8> PredicateFilterByte(const TArray<uint8>& Array, const FByteFilterDelegate& PredicateFunction, bool InvertResult);
	static TArray<float> PredicateFilterFloat(const TArray<float>& Array, const FFloatFilterDelegate& PredicateFunction, bool InvertResult);
	static TArray<int32> PredicateFilterInteger(const TArray<int32>& Array, const FIntFilterDelegate& PredicateFunction, bool InvertResult);
	static TArray<int64> PredicateFilterInteger64(const TArray<int64>& Array, const FInt64FilterDelegate& PredicateFunction, bool InvertResult);
	static TArray<FName> PredicateFilterName(const TArray<FName>& Array, const FNameFilterDelegate& PredicateFunction, bool InvertResult);
	static TArray<UObject*> PredicateFilterObject(const TArray<UObject*>& Array, const FObjectFilterDelegate& PredicateFunction, bool InvertResult);
	static TArray<FString> PredicateFilterString(const TArray<FString>& Array, const FStringFilterDelegate& PredicateFunction, bool InvertResult);
	static TArray<FVector> PredicateFilterVector(const TArray<FVector>& Array, const FVectorFilterDelegate& PredicateFunction, bool InvertResult);

	// ---- statistics ----
	static float SumFloat(const TArray<float>& Array);
	// Wraps on overflow.
	static int32 SumInt(const TArray<int32>& Array);
	// In single precision; 0 for an empty array.
	static float AverageByte(const TArray<uint8>& Array);
	static float AverageFloat(const TArray<float>& Array);
	static float AverageInteger(const TArray<int32>& Array);
	static float AverageInteger64(const TArray<int64>& Array);
	// The first greatest (smallest) element, -1 for an empty array.
	static int32 MaximumByteIndex(const TArray<uint8>& Array);
	static int32 MaximumFloatIndex(const TArray<float>& Array);
	static int32 MaximumIntegerIndex(const TArray<int32>& Array);
	static int32 MaximumInteger64Index(const TArray<int64>& Array);
	static int32 MinimumByteIndex(const TArray<uint8>& Array);
	static int32 MinimumFloatIndex(const TArray<float>& Array);
	static int32 MinimumIntegerIndex(const TArray<int32>& Array);
	static int32 MinimumInteger64Index(const TArray<int64>& Array);
	// (x - smallest) / greatest * (Max - Min) + Min: the divisor is the greatest
	// element (1 when it is 0), not the spread, as content has always had it.
	static TArray<uint8> MinMaxByteNormalization(const TArray<uint8>& Array, uint8 Min, uint8 Max);
	static TArray<float> MinMaxFloatNormalization(const TArray<float>& Array, float Min, float Max);
	static TArray<int32> MinMaxIntegerNormalization(const TArray<int32>& Array, int32 Min, int32 Max);
	static TArray<int64> MinMaxInteger64Normalization(const TArray<int64>& Array, int64 Min, int64 Max);

	// ---- clamping and search ----
	// Nothing changes unless Min < Max.
	static TArray<uint8> ClampByte(TArray<uint8> Array, uint8 Min, uint8 Max);
	static void ClampByteRef(TArray<uint8>& Array, uint8 Min, uint8 Max);
	static TArray<float> ClampFloat(TArray<float> Array, float Min, float Max);
	static void ClampFloatRef(TArray<float>& Array, float Min, float Max);
	static TArray<int32> ClampInteger(TArray<int32> Array, int32 Min, int32 Max);
	static void ClampIntegerRef(TArray<int32>& Array, int32 Min, int32 Max);
	static TArray<int64> ClampInteger64(TArray<int64> Array, int64 Min, int64 Max);
	static void ClampInteger64Ref(TArray<int64>& Array, int64 Min, int64 Max);
	static TArray<FVector> ClampVectorSize(TArray<FVector> Array, float MinSize, float MaxSize, bool bOnly2D);
	static void ClampVectorSizeRef(TArray<FVector>& Array, float MinSize, float MaxSize, bool bOnly2D);
	// Index -1 when nothing was found; the other outputs are then left alone.
	static void ClosestActor(const TArray<AActor*>& Array, AActor* const& Origin, AActor*& Closest, float& Distance, int32& Index);
	static void FarthestActor(const TArray<AActor*>& Array, AActor* const& Origin, AActor*& Farthest, float& Distance, int32& Index);
	static void ClosestLocation(const TArray<FVector>& Array, FVector Origin, FVector& Closest, float& Distance, int32& Index);
	static void FarthestLocation(const TArray<FVector>& Array, FVector Origin, FVector& Farthest, float& Distance, int32& Index);

	// ---- random arrays (the process-wide generator, never seeded here) ----
	static TArray<bool> RandomBoolean(int32 Size);
	static TArray<uint8> RandomByte(int32 Size, uint8 MinValue, uint8 MaxValue);
	static TArray<int32> RandomInteger(int32 Size, int32 MinValue, int32 MaxValue);
	static TArray<int64> RandomInteger64(int32 Size, int64 MinValue, int64 MaxValue);
	static TArray<float> RandomFloat(int32 Size, float MinValue, float MaxValue);
	// Three draws per vector: Z first, then Y, then X.
	static TArray<FVector> RandomVector(int32 Size, FVector MinValue, FVector MaxValue);

	// ---- arrays of any element type (declared with int32; the entries read the
	// caller's actual containers from the script frame) ----
	// An element picked with the chance |weight| / sum of |weights|.
	static void RandomItem(const TArray<int32>& ArrayA, TArray<int32> Weights, int32& Item, int32& Index);
	// ArrayB = ArrayA[StartIndex..EndIndex], both ends included (at least two elements).
	static void ExtractArray(const TArray<int32>& ArrayA, TArray<int32>& ArrayB, int32 StartIndex, int32 EndIndex);
	static void ReverseArray(const TArray<int32>& ArrayA, TArray<int32>& ArrayB);
	static void ToSet(const TArray<int32>& ArrayA, TSet<int32>& ArrayB);
	DECLARE_FUNCTION(execRandomItem);
	DECLARE_FUNCTION(execExtractArray);
	DECLARE_FUNCTION(execReverseArray);
	DECLARE_FUNCTION(execToSet);

	// ---- text ----
	static TArray<FString> SplitString(FString String, FString Separator, ESearchCase SearchCase, bool RemoveEmptyString);
	// The first string in which Pattern matches anywhere.
	static FString FilterMatch(const TArray<FString>& Array, FString Pattern, bool& bFound, int32& Index);
	static TArray<FString> FilterMatches(const TArray<FString>& Array, FString Pattern, bool& bFound, TArray<int32>& Indexes);
};
