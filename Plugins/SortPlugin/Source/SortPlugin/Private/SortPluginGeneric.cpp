/*
 * Implements the array functions that work for any element type, along with string splitting and
 * regular-expression matching. For arrays, two kinds of entry meet in the helpers ending in Of:
 * C++ callers pass int32 containers with a cached property describing them, while script calls
 * pass the property and address found in the frame. The helpers check that the element types agree
 * and then copy through the property. The script entries have to take their arguments from the
 * frame in the registered order before they call a helper.
 */
#include "HAL/UnrealMemory.h"
#include "Internationalization/Regex.h"
#include "SortPluginBPLibrary.h"

namespace
{
	// A value of a reflected type outside any container: built from the
	// property, destroyed with it.
	class FScratchValue
	{
	public:
		// InitializeValue has to run before anything reads or assigns the value, because Malloc
		// leaves the memory unconstructed. The property is only borrowed and has to outlive this
		// object, whose destructor needs it.
		explicit FScratchValue(const FProperty* InProperty)
			: Property(InProperty), Memory(FMemory::Malloc(static_cast<SIZE_T>(InProperty->GetSize()), static_cast<uint32>(InProperty->GetMinAlignment())))
		{
			Property->InitializeValue(Memory);
		}
		~FScratchValue()
		{
			Property->DestroyValue(Memory);
			FMemory::Free(Memory);
		}
		FScratchValue(const FScratchValue&) = delete;
		FScratchValue& operator=(const FScratchValue&) = delete;

		void* Get() const { return Memory; }

	private:
		const FProperty* Property;
		void* Memory;
	};

	// ArrayB becomes Count copies of ArrayA's elements, element k taken from
	// SourceIndex(k). Built apart and assigned at the end, because ArrayB may be
	// ArrayA itself.
	template <typename IndexFunc>
	void FillFrom(const FArrayProperty* ArrayAProperty, const void* ArrayA, const FArrayProperty* ArrayBProperty, void* ArrayB, int32 Count,
		IndexFunc SourceIndex)
	{
		// Callers have already made sure that the element types match and that SourceIndex stays
		// inside ArrayA for each k below Count.
		const FScriptArrayHelper Source(ArrayAProperty, ArrayA);
		FScratchValue Built(ArrayBProperty);
		FScriptArrayHelper Target(ArrayBProperty, Built.Get());
		Target.EmptyAndAddValues(Count);
		for (int32 K = 0; K < Count; ++K)
		{
			ArrayBProperty->Inner->CopySingleValue(Target.GetRawPtr(K), Source.GetRawPtr(SourceIndex(K)));
		}
		ArrayBProperty->CopyCompleteValue(ArrayB, Built.Get());
	}

	void ExtractArrayOf(const FArrayProperty* ArrayAProperty, const void* ArrayA, const FArrayProperty* ArrayBProperty, void* ArrayB, int32 StartIndex,
		int32 EndIndex)
	{
		if (!ArrayAProperty->Inner->SameType(ArrayBProperty->Inner))
		{
			return;
		}
		const int32 Num = FScriptArrayHelper(ArrayAProperty, ArrayA).Num();
		// Both ends are included, and EndIndex has to be greater than StartIndex, so a request for
		// a single element (2 to 2) is refused like one outside the array, and ArrayB keeps its
		// contents. From [10, 20, 30, 40], 1 to 3 gives 3 - 1 + 1 = 3 elements: 20, 30, 40.
		if (StartIndex < 0 || StartIndex >= EndIndex || EndIndex >= Num)
		{
			return;
		}
		FillFrom(ArrayAProperty, ArrayA, ArrayBProperty, ArrayB, EndIndex - StartIndex + 1, [StartIndex](int32 K) { return StartIndex + K; });
	}

	void ReverseArrayOf(const FArrayProperty* ArrayAProperty, const void* ArrayA, const FArrayProperty* ArrayBProperty, void* ArrayB)
	{
		if (!ArrayAProperty->Inner->SameType(ArrayBProperty->Inner))
		{
			return;
		}
		const int32 Num = FScriptArrayHelper(ArrayAProperty, ArrayA).Num();
		// With Num 4, k = 0 reads element 3 and k = 3 reads element 0. An empty ArrayA empties
		// ArrayB.
		FillFrom(ArrayAProperty, ArrayA, ArrayBProperty, ArrayB, Num, [Num](int32 K) { return Num - 1 - K; });
	}

	void ToSetOf(const FArrayProperty* ArrayAProperty, const void* ArrayA, const FSetProperty* SetProperty, void* Set)
	{
		if (!ArrayAProperty->Inner->SameType(SetProperty->ElementProp))
		{
			return;
		}
		const FScriptArrayHelper Source(ArrayAProperty, ArrayA);
		FScriptSetHelper Target(SetProperty, Set);
		// Old elements go first, so the set ends up with ArrayA's elements alone. Equal ones are
		// stored once: [3, 3, 5] gives 3 and 5.
		Target.EmptyElements();
		for (int32 I = 0; I < Source.Num(); ++I)
		{
			Target.AddElement(Source.GetRawPtr(I));
		}
		Target.Rehash();
	}

	void RandomItemOf(const FArrayProperty* ArrayAProperty, const void* ArrayA, const TArray<int32>& Weights, const FProperty* ItemProperty, void* Item,
		int32& Index)
	{
		Index = INDEX_NONE;
		// An Item of another type cannot take a copy of an element.
		if (!ItemProperty->SameType(ArrayAProperty->Inner))
		{
			return;
		}
		const FScriptArrayHelper Source(ArrayAProperty, ArrayA);
		if (Source.Num() == 0 || Weights.Num() != Source.Num())
		{
			ItemProperty->ClearValue(Item);
			return;
		}
		// Running totals of the absolute weights, wide enough for any int32 weights.
		TArray<int64> Totals;
		Totals.Reserve(Weights.Num());
		int64 Total = 0;
		for (const int32 Weight : Weights)
		{
			// Widened before negating, because the absolute value of the lowest int32 does not fit
			// in an int32.
			Total += Weight < 0 ? -static_cast<int64>(Weight) : static_cast<int64>(Weight);
			Totals.Add(Total);
		}
		if (Total < 1)
		{
			// Every weight is 0: nothing can be picked.
			ItemProperty->ClearValue(Item);
			return;
		}
		const int64 Drawn = FMath::RandHelper64(Total);
		// Drawn lies in 0 to Total - 1, and the first running total to reach Drawn + 1 wins, so
		// each element gets as many draws as its weight. Weights [2, 0, 3] give totals [2, 2, 5]:
		// draws 0 and 1 pick element 0, draws 2 to 4 pick element 2, and the zero weight is passed
		// over. The last total equals Total, so Index is set before the copy below.
		for (int32 I = 0; I < Totals.Num(); ++I)
		{
			if (Totals[I] >= Drawn + 1)
			{
				Index = I;
				break;
			}
		}
		ItemProperty->CopySingleValue(Item, Source.GetRawPtr(Index));
	}

	// The property C++ callers' int32 arrays are described by.
	const FArrayProperty* IntArrayProperty()
	{
		// Built on first use and kept for the rest of the run. Both arrays of an int32 call are
		// described by it, so their type check succeeds.
		static const FArrayProperty* const Property = CastField<FArrayProperty>(KestoReflection::MakeParameter<TArray<int32>>(FName("Array"), CPF_None));
		return Property;
	}

	const FSetProperty* IntSetProperty()
	{
		static const FSetProperty* const Property = CastField<FSetProperty>(KestoReflection::MakeParameter<TSet<int32>>(FName("Set"), CPF_None));
		return Property;
	}

	const FProperty* IntProperty()
	{
		static const FProperty* const Property = KestoReflection::MakeParameter<int32>(FName("Item"), CPF_None);
		return Property;
	}

	// The next frame argument as a container of the kind; a different kind
	// marks the call as a failed array context.
	template <typename PropertyType>
	bool StepContainer(FFrame& Stack, const PropertyType*& OutProperty, void*& OutAddress)
	{
		// The null destination asks for no copy of the argument: its property and address are
		// wanted, so that results can be written into the caller's container. They have to be read
		// before the next step overwrites them.
		Stack.StepCompiledIn<PropertyType>(nullptr);
		OutProperty = CastField<PropertyType>(Stack.MostRecentProperty);
		OutAddress = Stack.MostRecentPropertyAddress;
		if (!OutProperty || !OutAddress)
		{
			Stack.bArrayContextFailed = true;
			return false;
		}
		return true;
	}

	// The caller's ArrayA and ArrayB (an array or a set) from the frame.
	template <typename TargetPropertyType>
	struct FContainerPair
	{
		const FArrayProperty* ArrayAProperty = nullptr;
		void* ArrayA = nullptr;
		const TargetPropertyType* ArrayBProperty = nullptr;
		void* ArrayB = nullptr;

		bool Step(FFrame& Stack) { return StepContainer(Stack, ArrayAProperty, ArrayA) && StepContainer(Stack, ArrayBProperty, ArrayB); }
	};
}

// ---- C++ callers (int32 elements) ----
void USortPluginBPLibrary::ExtractArray(const TArray<int32>& ArrayA, TArray<int32>& ArrayB, int32 StartIndex, int32 EndIndex)
{
	ExtractArrayOf(IntArrayProperty(), &ArrayA, IntArrayProperty(), &ArrayB, StartIndex, EndIndex);
}

void USortPluginBPLibrary::ReverseArray(const TArray<int32>& ArrayA, TArray<int32>& ArrayB)
{
	ReverseArrayOf(IntArrayProperty(), &ArrayA, IntArrayProperty(), &ArrayB);
}

void USortPluginBPLibrary::ToSet(const TArray<int32>& ArrayA, TSet<int32>& ArrayB)
{
	ToSetOf(IntArrayProperty(), &ArrayA, IntSetProperty(), &ArrayB);
}

void USortPluginBPLibrary::RandomItem(const TArray<int32>& ArrayA, TArray<int32> Weights, int32& Item, int32& Index)
{
	RandomItemOf(IntArrayProperty(), &ArrayA, Weights, IntProperty(), &Item, Index);
}

// ---- script entries: the caller's actual containers ----
DEFINE_FUNCTION(USortPluginBPLibrary::execExtractArray)
{
	FContainerPair<FArrayProperty> Arrays;
	if (!Arrays.Step(Stack))
	{
		return;
	}
	P_GET_PROPERTY(FIntProperty, StartIndex);
	P_GET_PROPERTY(FIntProperty, EndIndex);
	P_FINISH;
	ExtractArrayOf(Arrays.ArrayAProperty, Arrays.ArrayA, Arrays.ArrayBProperty, Arrays.ArrayB, StartIndex, EndIndex);
	(void)Context;
	(void)RESULT_PARAM;
}

DEFINE_FUNCTION(USortPluginBPLibrary::execReverseArray)
{
	FContainerPair<FArrayProperty> Arrays;
	if (!Arrays.Step(Stack))
	{
		return;
	}
	P_FINISH;
	ReverseArrayOf(Arrays.ArrayAProperty, Arrays.ArrayA, Arrays.ArrayBProperty, Arrays.ArrayB);
	(void)Context;
	(void)RESULT_PARAM;
}

DEFINE_FUNCTION(USortPluginBPLibrary::execToSet)
{
	FContainerPair<FSetProperty> Containers;
	if (!Containers.Step(Stack))
	{
		return;
	}
	P_FINISH;
	ToSetOf(Containers.ArrayAProperty, Containers.ArrayA, Containers.ArrayBProperty, Containers.ArrayB);
	(void)Context;
	(void)RESULT_PARAM;
}

DEFINE_FUNCTION(USortPluginBPLibrary::execRandomItem)
{
	const FArrayProperty* ArrayAProperty = nullptr;
	void* ArrayA = nullptr;
	if (!StepContainer(Stack, ArrayAProperty, ArrayA))
	{
		return;
	}
	// The weights must be 32-bit integers: they are read as such.
	const FArrayProperty* WeightsProperty = nullptr;
	void* WeightsAddress = nullptr;
	if (!StepContainer(Stack, WeightsProperty, WeightsAddress))
	{
		return;
	}
	if (!WeightsProperty->Inner->SameType(IntProperty()))
	{
		Stack.bArrayContextFailed = true;
		return;
	}
	// Reading the address as an int32 array is valid only after the element check above. The copy
	// keeps the weights independent of the caller's array while the remaining arguments are
	// stepped.
	const TArray<int32> Weights = *static_cast<const TArray<int32>*>(WeightsAddress);
	Stack.StepCompiledIn<FProperty>(nullptr);
	const FProperty* ItemProperty = Stack.MostRecentProperty;
	void* Item = Stack.MostRecentPropertyAddress;
	P_GET_PROPERTY_REF(FIntProperty, Index);
	P_FINISH;
	if (!ItemProperty || !Item)
	{
		Index = INDEX_NONE;
		return;
	}
	RandomItemOf(ArrayAProperty, ArrayA, Weights, ItemProperty, Item, Index);
	(void)Context;
	(void)RESULT_PARAM;
}

// ---- text ----
TArray<FString> USortPluginBPLibrary::SplitString(FString String, FString Separator, ESearchCase SearchCase, bool RemoveEmptyString)
{
	TArray<FString> Pieces;
	const auto Append = [&Pieces, RemoveEmptyString](FString&& Piece)
	{
		if (!(RemoveEmptyString && Piece.IsEmpty()))
		{
			Pieces.Add(MoveTemp(Piece));
		}
	};
	// An empty separator would be found at the start of every rest without
	// consuming anything: the whole text is the one piece.
	if (!Separator.IsEmpty())
	{
		FString Left, Right;
		while (String.Split(Separator, &Left, &Right, SearchCase, ESearchDir::FromStart))
		{
			Append(MoveTemp(Left));
			String = MoveTemp(Right);
		}
	}
	// The rest after the last separator is a piece too: "a,,b" split at "," gives "a", "" and "b",
	// or just "a" and "b" with RemoveEmptyString.
	Append(MoveTemp(String));
	return Pieces;
}

// Compiles the pattern once and tries the strings in order. FindNext searches anywhere in a
// string, so the pattern "an" accepts "banana"; a whole-string match needs anchors in the pattern.
FString USortPluginBPLibrary::FilterMatch(const TArray<FString>& Array, FString Pattern, bool& bFound, int32& Index)
{
	const FRegexPattern Compiled(Pattern);
	bFound = false;
	for (int32 I = 0; I < Array.Num(); ++I)
	{
		FRegexMatcher Matcher(Compiled, Array[I]);
		if (Matcher.FindNext())
		{
			bFound = true;
			Index = I;
			return Array[I];
		}
	}
	Index = INDEX_NONE;
	return FString();
}

TArray<FString> USortPluginBPLibrary::FilterMatches(const TArray<FString>& Array, FString Pattern, bool& bFound, TArray<int32>& Indexes)
{
	const FRegexPattern Compiled(Pattern);
	bFound = false;
	// Cleared so that results of an earlier call do not mix in. Indexes and the returned array
	// then grow together, entry n of one belonging to entry n of the other.
	Indexes.Empty();
	TArray<FString> Matches;
	for (int32 I = 0; I < Array.Num(); ++I)
	{
		FRegexMatcher Matcher(Compiled, Array[I]);
		if (Matcher.FindNext())
		{
			bFound = true;
			Matches.Add(Array[I]);
			Indexes.Add(I);
		}
	}
	return Matches;
}
