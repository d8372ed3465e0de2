/*
 * Keeps elements in one heap block owned by a single TArray and offers adding, inserting,
 * removing, searching, sorting and binary-heap calls on it, plus a view that owns nothing. Adding
 * at the end checks the new size, reallocates if the block is full, constructs into raw slots and
 * then raises ArrayNum. Removing closes the hole by move assignment, destroys the tail and lowers
 * ArrayNum, but leaves the block at its size; Shrink and Empty are the calls that give memory
 * back. Sorting and heap calls pass the raw block to AlgoImpl with the predicate wrapped in
 * TDereferenceWrapper. A reallocation or a shift of elements invalidates pointers, references and
 * views taken earlier.
 */
#pragma once

// TArray: a contiguous array with int32 sizes. Every index is checked: a bad
// one stops the program with a message rather than touching foreign memory.
// Ranged-for over an array that changes size during the loop stops too.

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>

#include "Algo/IntroSort.h"
#include "Containers/ContainerAllocationPolicies.h"
#include "CoreTypes.h"
#include "Templates/TypeHash.h"
#include "Templates/UnrealTemplate.h"

enum class EAllowShrinking : uint8
{
	No,
	Yes
};

// Random-access iterator that notices when the array it walks has changed size.
template <typename ElementType, typename ArrayType>
class TCheckedArrayIterator
{
public:
	using iterator_category = std::random_access_iterator_tag;
	using value_type = std::remove_const_t<ElementType>;
	using difference_type = std::ptrdiff_t;
	using pointer = ElementType*;
	using reference = ElementType&;

	TCheckedArrayIterator() = default;
	// Takes a snapshot of the element count, which later comparisons test against. A null array
	// counts as size 0.
	TCheckedArrayIterator(ArrayType* InArray, ElementType* InPtr)
		: Array(InArray), Ptr(InPtr), InitialNum(InArray ? InArray->Num() : 0)
	{
	}

	reference operator*() const { return *Ptr; }
	pointer operator->() const { return Ptr; }
	reference operator[](difference_type N) const { return Ptr[N]; }
	TCheckedArrayIterator& operator++() { ++Ptr; return *this; }
	TCheckedArrayIterator operator++(int) { TCheckedArrayIterator T = *this; ++Ptr; return T; }
	TCheckedArrayIterator& operator--() { --Ptr; return *this; }
	TCheckedArrayIterator operator--(int) { TCheckedArrayIterator T = *this; --Ptr; return T; }
	TCheckedArrayIterator& operator+=(difference_type N) { Ptr += N; return *this; }
	TCheckedArrayIterator& operator-=(difference_type N) { Ptr -= N; return *this; }
	friend TCheckedArrayIterator operator+(TCheckedArrayIterator I, difference_type N) { I.Ptr += N; return I; }
	friend TCheckedArrayIterator operator+(difference_type N, TCheckedArrayIterator I) { I.Ptr += N; return I; }
	friend TCheckedArrayIterator operator-(TCheckedArrayIterator I, difference_type N) { I.Ptr -= N; return I; }
	friend difference_type operator-(const TCheckedArrayIterator& A, const TCheckedArrayIterator& B) { return A.Ptr - B.Ptr; }

	// Ranged-for evaluates begin != end before each pass, so putting the size test here catches a
	// change made in the loop body at the next step. Only the left operand is tested, which in
	// ranged-for is the moving iterator. The ordering operators below compare pointers without
	// this test.
	friend bool operator==(const TCheckedArrayIterator& A, const TCheckedArrayIterator& B)
	{
		A.CheckUnchanged();
		return A.Ptr == B.Ptr;
	}
	friend bool operator!=(const TCheckedArrayIterator& A, const TCheckedArrayIterator& B) { return !(A == B); }
	friend bool operator<(const TCheckedArrayIterator& A, const TCheckedArrayIterator& B) { return A.Ptr < B.Ptr; }
	friend bool operator>(const TCheckedArrayIterator& A, const TCheckedArrayIterator& B) { return A.Ptr > B.Ptr; }
	friend bool operator<=(const TCheckedArrayIterator& A, const TCheckedArrayIterator& B) { return A.Ptr <= B.Ptr; }
	friend bool operator>=(const TCheckedArrayIterator& A, const TCheckedArrayIterator& B) { return A.Ptr >= B.Ptr; }

	// Lets a mutable iterator be used where a const one is expected. The new iterator takes its
	// own snapshot of the array's size at the moment of conversion.
	operator TCheckedArrayIterator<const ElementType, const ArrayType>() const
	{
		TCheckedArrayIterator<const ElementType, const ArrayType> R(Array, Ptr);
		return R;
	}

private:
	void CheckUnchanged() const
	{
		// Compares counts, not contents: assigning to elements during a loop is allowed, and so is
		// a change that leaves the count as it was. A default-constructed iterator has no array
		// and passes.
		checkf(!Array || Array->Num() == InitialNum, TEXT("Array has changed during ranged-for iteration!"));
	}

	ArrayType* Array = nullptr;
	ElementType* Ptr = nullptr;
	int32 InitialNum = 0;
};

// Slots [0, ArrayNum) hold live objects and slots [ArrayNum, ArrayMax) are raw memory; every
// method must restore this before it returns to the caller. The allocator parameter only
// distinguishes types: memory comes from Allocate whatever it is, which is why arrays with
// different allocators can hand blocks to each other.
template <typename InElementType, typename InAllocatorType = FDefaultAllocator>
class TArray
{
	// Gives the move constructor below access to the private fields of a TArray with another
	// allocator, which is a different class.
	template <typename, typename>
	friend class TArray;

public:
	using ElementType = InElementType;
	using AllocatorType = InAllocatorType;
	using SizeType = int32;
	using RangedForIteratorType = TCheckedArrayIterator<ElementType, TArray>;
	using RangedForConstIteratorType = TCheckedArrayIterator<const ElementType, const TArray>;
	using value_type = ElementType;

	static_assert(!std::is_reference_v<ElementType>, "TArray of references");

	TArray() = default;

	TArray(std::initializer_list<ElementType> InitList)
	{
		AppendCopies(InitList.begin(), static_cast<SizeType>(InitList.size()));
	}

	TArray(const ElementType* Ptr, SizeType Count)
	{
		// A null pointer is accepted only together with a count of zero.
		check(Count >= 0 && (Ptr != nullptr || Count == 0));
		AppendCopies(Ptr, Count);
	}

	TArray(const TArray& Other)
	{
		AppendCopies(Other.Data, Other.ArrayNum);
	}

	// Converts element by element through ElementType's constructor. It is explicit, so a
	// conversion that costs a full copy has to be written out. The Reserve beforehand gives an
	// exact fit and a single allocation.
	template <typename OtherElementType, typename OtherAllocator>
	explicit TArray(const TArray<OtherElementType, OtherAllocator>& Other)
	{
		Reserve(Other.Num());
		for (const OtherElementType& E : Other)
		{
			Emplace(E);
		}
	}

	template <typename OtherAllocator>
	TArray(TArray<ElementType, OtherAllocator>&& Other) noexcept
		: Data(Other.Data), ArrayNum(Other.ArrayNum), ArrayMax(Other.ArrayMax)
	{
		// The source must forget the block, or both destructors would free it. It is left as a
		// valid empty array that can be filled again.
		Other.Data = nullptr;
		Other.ArrayNum = 0;
		Other.ArrayMax = 0;
	}

	TArray(TArray&& Other) noexcept
		: Data(Other.Data), ArrayNum(Other.ArrayNum), ArrayMax(Other.ArrayMax)
	{
		Other.Data = nullptr;
		Other.ArrayNum = 0;
		Other.ArrayMax = 0;
	}

	~TArray()
	{
		DestructItems(Data, ArrayNum);
		Free(Data);
	}

	TArray& operator=(std::initializer_list<ElementType> InitList)
	{
		// The list is copied into a temporary whose block is then taken over, so the old block is
		// freed rather than reused.
		TArray Tmp(InitList);
		*this = MoveTemp(Tmp);
		return *this;
	}

	TArray& operator=(const TArray& Other)
	{
		// Without this test, self-assignment would destroy the elements before copying from them.
		if (this != &Other)
		{
			DestructItems(Data, ArrayNum);
			ArrayNum = 0;
			// The block is reused when it is large enough. Otherwise it is freed before the new
			// one is allocated, which is possible because the old elements are already destroyed
			// and need no relocation. ArrayNum is 0 here, so AppendCopies then allocates exactly
			// the size needed.
			if (ArrayMax < Other.ArrayNum)
			{
				Free(Data);
				Data = nullptr;
				ArrayMax = 0;
			}
			AppendCopies(Other.Data, Other.ArrayNum);
		}
		return *this;
	}

	TArray& operator=(TArray&& Other) noexcept
	{
		if (this != &Other)
		{
			DestructItems(Data, ArrayNum);
			Free(Data);
			Data = Other.Data;
			ArrayNum = Other.ArrayNum;
			ArrayMax = Other.ArrayMax;
			Other.Data = nullptr;
			Other.ArrayNum = 0;
			Other.ArrayMax = 0;
		}
		return *this;
	}

	// ---- size and storage ----
	SizeType Num() const { return ArrayNum; }
	SizeType Max() const { return ArrayMax; }
	SizeType GetSlack() const { return ArrayMax - ArrayNum; }
	bool IsEmpty() const { return ArrayNum == 0; }
	ElementType* GetData() { return Data; }
	const ElementType* GetData() const { return Data; }
	static constexpr uint32 GetTypeSize() { return sizeof(ElementType); }
	SIZE_T GetAllocatedSize() const { return static_cast<SIZE_T>(ArrayMax) * sizeof(ElementType); }
	bool IsValidIndex(SizeType Index) const { return Index >= 0 && Index < ArrayNum; }

	// Tests only the counts; it does not look at the elements.
	void CheckInvariants() const { check(ArrayNum >= 0 && ArrayMax >= ArrayNum); }

	void RangeCheck(SizeType Index) const
	{
		checkf(Index >= 0 && Index < ArrayNum, TEXT("Array index out of bounds: %lld into an array of size %lld"),
			static_cast<long long>(Index), static_cast<long long>(ArrayNum));
	}

	ElementType& operator[](SizeType Index)
	{
		RangeCheck(Index);
		return Data[Index];
	}

	const ElementType& operator[](SizeType Index) const
	{
		RangeCheck(Index);
		return Data[Index];
	}

	ElementType& Last(SizeType IndexFromTheEnd = 0)
	{
		// A bad offset turns into a bad index and is caught here: on an empty array Last() checks
		// index 0 - 0 - 1 = -1 and stops. With 5 elements, Last(1) reads index 3.
		RangeCheck(ArrayNum - IndexFromTheEnd - 1);
		return Data[ArrayNum - IndexFromTheEnd - 1];
	}

	const ElementType& Last(SizeType IndexFromTheEnd = 0) const
	{
		RangeCheck(ArrayNum - IndexFromTheEnd - 1);
		return Data[ArrayNum - IndexFromTheEnd - 1];
	}

	ElementType& Top() { return Last(); }
	const ElementType& Top() const { return Last(); }

	void Reserve(SizeType Number)
	{
		// Grows to exactly Number, with no slack, and never shrinks. Reserving one more element
		// before each add therefore reallocates every time; the private overload with bGrow is the
		// one that adds slack.
		check(Number >= 0);
		if (Number > ArrayMax)
		{
			Reallocate(Number);
		}
	}

	void Shrink()
	{
		if (ArrayMax != ArrayNum)
		{
			// With no elements this reallocates to 0, which frees the block and leaves Data null.
			Reallocate(ArrayNum);
		}
	}

	// Removes every element; keeps room for Slack elements and frees the rest.
	void Empty(SizeType Slack = 0)
	{
		check(Slack >= 0);
		DestructItems(Data, ArrayNum);
		ArrayNum = 0;
		// The capacity becomes exactly Slack, whether that is more or less than before. ArrayNum
		// is already 0, so Reallocate has nothing to relocate.
		if (ArrayMax != Slack)
		{
			Reallocate(Slack);
		}
	}

	// Removes every element and keeps the memory (at least NewSize).
	void Reset(SizeType NewSize = 0)
	{
		DestructItems(Data, ArrayNum);
		ArrayNum = 0;
		if (NewSize > ArrayMax)
		{
			Reallocate(NewSize);
		}
	}

	// ---- adding ----
	template <typename... ArgsType>
	SizeType Emplace(ArgsType&&... Args)
	{
		// The count before the add is the new element's index.
		const SizeType Index = ArrayNum;
		if (ArrayNum == ArrayMax)
		{
			// Build the new element in the new block before the old one goes,
			// so arguments that refer into this array stay valid.
			const SizeType NewMax = CalculateGrowth(ArrayNum + 1);
			ElementType* NewData = Allocate(NewMax);
			new (NewData + Index) ElementType(Forward<ArgsType>(Args)...);
			// Must follow the construction above, since relocating moves out of and destroys the
			// old elements that the arguments may refer to.
			RelocateItems(NewData, Data, ArrayNum);
			Free(Data);
			Data = NewData;
			ArrayMax = NewMax;
		}
		else
		{
			// No block changes hands here, so arguments that refer to existing elements remain
			// valid without further care.
			new (Data + Index) ElementType(Forward<ArgsType>(Args)...);
		}
		++ArrayNum;
		return Index;
	}

	template <typename... ArgsType>
	ElementType& Emplace_GetRef(ArgsType&&... Args)
	{
		// The reference is looked up after Emplace because Data may have changed. It holds until
		// the next call that reallocates or shifts elements.
		const SizeType Index = Emplace(Forward<ArgsType>(Args)...);
		return Data[Index];
	}

	SizeType Add(const ElementType& Item) { return Emplace(Item); }
	SizeType Add(ElementType&& Item) { return Emplace(MoveTemp(Item)); }
	ElementType& Add_GetRef(const ElementType& Item) { return Emplace_GetRef(Item); }
	ElementType& Add_GetRef(ElementType&& Item) { return Emplace_GetRef(MoveTemp(Item)); }
	void Push(const ElementType& Item) { Emplace(Item); }
	void Push(ElementType&& Item) { Emplace(MoveTemp(Item)); }

	SizeType AddUnique(const ElementType& Item)
	{
		// A linear search with operator==, so filling an array this way takes quadratic time. When
		// an equal element exists, its index is returned and the array stays unchanged.
		const SizeType Index = Find(Item);
		return Index != INDEX_NONE ? Index : Emplace(Item);
	}

	SizeType AddUnique(ElementType&& Item)
	{
		const SizeType Index = Find(Item);
		return Index != INDEX_NONE ? Index : Emplace(MoveTemp(Item));
	}

	// Adds Count value-initialised elements; returns the index of the first one.
	SizeType AddDefaulted(SizeType Count = 1)
	{
		const SizeType Index = ArrayNum;
		// NumAfterAdding stops the program on a negative Count as well as on overflow, so the loop
		// and the sum below can rely on a valid Count.
		Reserve(NumAfterAdding(Count), true);
		for (SizeType I = 0; I < Count; ++I)
		{
			// The parentheses matter: ElementType() sets plain types such as int32 to zero,
			// whereas ElementType without them would leave them indeterminate.
			new (Data + ArrayNum + I) ElementType();
		}
		ArrayNum += Count;
		return Index;
	}

	ElementType& AddDefaulted_GetRef()
	{
		const SizeType Index = AddDefaulted(1);
		return Data[Index];
	}

	SizeType AddZeroed(SizeType Count = 1)
	{
		// Goes through AddUninitialized and so inherits its compile-time limit to trivial element
		// types.
		const SizeType Index = AddUninitialized(Count);
		std::memset(static_cast<void*>(Data + Index), 0, sizeof(ElementType) * static_cast<SIZE_T>(Count));
		return Index;
	}

	ElementType& AddZeroed_GetRef()
	{
		const SizeType Index = AddZeroed(1);
		return Data[Index];
	}

	// For element types without constructors: the new elements are zeroed here
	// all the same, so that nothing reads indeterminate memory.
	SizeType AddUninitialized(SizeType Count = 1)
	{
		// Writing bytes over raw storage in place of running a constructor is acceptable only for
		// types that need no construction, so others are rejected at compile time.
		static_assert(std::is_trivially_copyable_v<ElementType> || std::is_trivially_default_constructible_v<ElementType>,
			"AddUninitialized is for trivial element types");
		const SizeType Index = ArrayNum;
		Reserve(NumAfterAdding(Count), true);
		std::memset(static_cast<void*>(Data + Index), 0, sizeof(ElementType) * static_cast<SIZE_T>(Count));
		ArrayNum += Count;
		return Index;
	}

	template <typename OtherAllocator>
	void Append(const TArray<ElementType, OtherAllocator>& Source)
	{
		// Appending an array to itself would let Reserve free the block that is being read. The
		// addresses are compared as void pointers because Source may be a different TArray type.
		// The copy is a separate array, so the nested call takes the ordinary path.
		if (static_cast<const void*>(&Source) == static_cast<const void*>(this))
		{
			TArray Copy(Source);
			Append(MoveTemp(Copy));
			return;
		}
		AppendCopies(Source.GetData(), Source.Num());
	}

	template <typename OtherAllocator>
	void Append(TArray<ElementType, OtherAllocator>&& Source)
	{
		if (static_cast<void*>(&Source) == static_cast<void*>(this))
		{
			// Source is a named variable here and so an lvalue: this copies the array instead of
			// emptying it. Appending an array to itself by move thus doubles its contents.
			TArray Copy(Source);
			Append(MoveTemp(Copy));
			return;
		}
		Reserve(NumAfterAdding(Source.Num()), true);
		for (SizeType I = 0; I < Source.Num(); ++I)
		{
			new (Data + ArrayNum + I) ElementType(MoveTemp(Source.GetData()[I]));
		}
		ArrayNum += Source.Num();
		// Destroys the moved-from elements and frees the source's block, leaving the source empty.
		Source.Empty();
	}

	void Append(const ElementType* Ptr, SizeType Count)
	{
		check(Count >= 0 && (Ptr != nullptr || Count == 0));
		// Detects a range that starts inside this array. It is copied first, because growing would
		// free the memory Ptr points to.
		if (Count > 0 && Ptr >= Data && Ptr < Data + ArrayNum)
		{
			TArray Copy(Ptr, Count);
			Append(MoveTemp(Copy));
			return;
		}
		AppendCopies(Ptr, Count);
	}

	void Append(std::initializer_list<ElementType> InitList)
	{
		AppendCopies(InitList.begin(), static_cast<SizeType>(InitList.size()));
	}

	template <typename OtherAllocator>
	TArray& operator+=(const TArray<ElementType, OtherAllocator>& Other)
	{
		Append(Other);
		return *this;
	}

	template <typename OtherAllocator>
	TArray& operator+=(TArray<ElementType, OtherAllocator>&& Other)
	{
		Append(MoveTemp(Other));
		return *this;
	}

	TArray& operator+=(std::initializer_list<ElementType> InitList)
	{
		Append(InitList);
		return *this;
	}

	// ---- inserting ----
	template <typename... ArgsType>
	void EmplaceAt(SizeType Index, ArgsType&&... Args)
	{
		checkf(Index >= 0 && Index <= ArrayNum, TEXT("Array index out of bounds: %lld into an array of size %lld"),
			static_cast<long long>(Index), static_cast<long long>(ArrayNum));
		// Built before the gap opens, since the arguments may refer to elements that OpenGap moves
		// or whose block it frees.
		ElementType Tmp(Forward<ArgsType>(Args)...);
		OpenGap(Index, 1);
		// The gap is raw memory, so the element must be constructed there, not assigned.
		new (Data + Index) ElementType(MoveTemp(Tmp));
	}

	SizeType Insert(const ElementType& Item, SizeType Index)
	{
		EmplaceAt(Index, Item);
		return Index;
	}

	SizeType Insert(ElementType&& Item, SizeType Index)
	{
		EmplaceAt(Index, MoveTemp(Item));
		return Index;
	}

	SizeType Insert(const TArray& Items, SizeType Index)
	{
		return Insert(Items.GetData(), Items.Num(), Index);
	}

	SizeType Insert(std::initializer_list<ElementType> Items, SizeType Index)
	{
		return Insert(Items.begin(), static_cast<SizeType>(Items.size()), Index);
	}

	SizeType Insert(const ElementType* Ptr, SizeType Count, SizeType Index)
	{
		// Index may equal ArrayNum, which inserts at the end.
		checkf(Index >= 0 && Index <= ArrayNum, TEXT("Array index out of bounds: %lld into an array of size %lld"),
			static_cast<long long>(Index), static_cast<long long>(ArrayNum));
		check(Count >= 0);
		// Copying first lets Ptr point into this array: the shift and a possible reallocation
		// would otherwise change the source during the insert. The copies are then moved into the
		// gap, so each element is copied only once.
		TArray Copy(Ptr, Count);
		OpenGap(Index, Count);
		for (SizeType I = 0; I < Count; ++I)
		{
			new (Data + Index + I) ElementType(MoveTemp(Copy.Data[I]));
		}
		return Index;
	}

	void InsertDefaulted(SizeType Index, SizeType Count = 1)
	{
		checkf(Index >= 0 && Index <= ArrayNum, TEXT("Array index out of bounds: %lld into an array of size %lld"),
			static_cast<long long>(Index), static_cast<long long>(ArrayNum));
		// OpenGap has already counted the new slots in ArrayNum, so the loop must construct every
		// one of them. A Count of zero or less opens no gap and runs no loop.
		OpenGap(Index, Count);
		for (SizeType I = 0; I < Count; ++I)
		{
			new (Data + Index + I) ElementType();
		}
	}

	ElementType& InsertDefaulted_GetRef(SizeType Index)
	{
		InsertDefaulted(Index, 1);
		return Data[Index];
	}

	void InsertZeroed(SizeType Index, SizeType Count = 1)
	{
		static_assert(std::is_trivially_copyable_v<ElementType>, "InsertZeroed is for trivial element types");
		checkf(Index >= 0 && Index <= ArrayNum, TEXT("Array index out of bounds: %lld into an array of size %lld"),
			static_cast<long long>(Index), static_cast<long long>(ArrayNum));
		OpenGap(Index, Count);
		std::memset(static_cast<void*>(Data + Index), 0, sizeof(ElementType) * static_cast<SIZE_T>(Count));
	}

	void InsertUninitialized(SizeType Index, SizeType Count = 1) { InsertZeroed(Index, Count); }

	// ---- removing ----
	void RemoveAt(SizeType Index, SizeType Count = 1, bool bAllowShrinking = true)
	{
		(void)bAllowShrinking;
		// Zero is accepted with any Index, even one outside the array, because CheckRange would
		// reject an empty range.
		if (Count == 0)
		{
			return;
		}
		CheckRange(Index, Count);
		// Shifts the tail down by Count and keeps the order. Removing 2 at index 1 from
		// {A,B,C,D,E} assigns D to slot 1 and E to slot 2, then destroys slots 3 and 4, leaving
		// {A,D,E}.
		for (SizeType I = Index; I + Count < ArrayNum; ++I)
		{
			Data[I] = MoveTemp(Data[I + Count]);
		}
		DestructItems(Data + ArrayNum - Count, Count);
		ArrayNum -= Count;
	}

	void RemoveAt(SizeType Index, SizeType Count, EAllowShrinking AllowShrinking)
	{
		RemoveAt(Index, Count, AllowShrinking == EAllowShrinking::Yes);
	}

	// Fills the hole with the last elements instead of shifting (order not kept).
	void RemoveAtSwap(SizeType Index, SizeType Count = 1, bool bAllowShrinking = true)
	{
		(void)bAllowShrinking;
		if (Count == 0)
		{
			return;
		}
		CheckRange(Index, Count);
		const SizeType NumAfter = ArrayNum - Index - Count;
		// Moves no more elements than follow the hole. With 10 elements, removing 3 at index 2
		// moves slots 7 to 9 into 2 to 4; removing 3 at index 6 moves only slot 9 into 6, because
		// slots 7 and 8 are being removed too.
		const SizeType NumToMove = NumAfter < Count ? NumAfter : Count;
		for (SizeType I = 0; I < NumToMove; ++I)
		{
			Data[Index + I] = MoveTemp(Data[ArrayNum - NumToMove + I]);
		}
		DestructItems(Data + ArrayNum - Count, Count);
		ArrayNum -= Count;
	}

	template <typename PredicateType>
	SizeType RemoveAll(const PredicateType& Predicate)
	{
		// Compacts in one pass: kept elements slide down to WriteIndex in their original order.
		// For {1,2,3,4} and a predicate that picks even numbers, 3 moves to slot 1, WriteIndex
		// ends at 2 and the last two slots are destroyed. The predicate must not change the array.
		SizeType WriteIndex = 0;
		for (SizeType ReadIndex = 0; ReadIndex < ArrayNum; ++ReadIndex)
		{
			if (!Predicate(Data[ReadIndex]))
			{
				// Avoids moving an element onto itself, which many types do not support.
				if (WriteIndex != ReadIndex)
				{
					Data[WriteIndex] = MoveTemp(Data[ReadIndex]);
				}
				++WriteIndex;
			}
		}
		const SizeType Removed = ArrayNum - WriteIndex;
		DestructItems(Data + WriteIndex, Removed);
		ArrayNum = WriteIndex;
		return Removed;
	}

	template <typename PredicateType>
	SizeType RemoveAllSwap(const PredicateType& Predicate, bool bAllowShrinking = true)
	{
		SizeType Removed = 0;
		for (SizeType Index = 0; Index < ArrayNum;)
		{
			if (Predicate(Data[Index]))
			{
				// Index stays put after a removal because the last element has just landed in this
				// slot and has not been tested yet.
				RemoveAtSwap(Index, 1, bAllowShrinking);
				++Removed;
			}
			else
			{
				++Index;
			}
		}
		return Removed;
	}

	// Removes every element equal to Item; returns how many went.
	SizeType Remove(const ElementType& Item)
	{
		// Item may live in this array: compare against a copy.
		const ElementType Copy(Item);
		return RemoveAll([&Copy](const ElementType& E) { return E == Copy; });
	}

	SizeType RemoveSingle(const ElementType& Item)
	{
		// Item may be an element of this array without a copy being made, as it is not read again
		// once the removal starts. The result is 1 or 0.
		const SizeType Index = Find(Item);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		RemoveAt(Index);
		return 1;
	}

	SizeType RemoveSwap(const ElementType& Item)
	{
		// Item may be an element of this array, and swapping would overwrite it while the
		// comparisons still need its value.
		const ElementType Copy(Item);
		return RemoveAllSwap([&Copy](const ElementType& E) { return E == Copy; });
	}

	SizeType RemoveSingleSwap(const ElementType& Item)
	{
		const SizeType Index = Find(Item);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		RemoveAtSwap(Index);
		return 1;
	}

	ElementType Pop(bool bAllowShrinking = true)
	{
		(void)bAllowShrinking;
		// Index 0 is valid only if there is at least one element, so popping an empty array stops
		// here.
		RangeCheck(0);
		// The value is moved out first; RemoveAt then destroys the moved-from object left in the
		// last slot.
		ElementType Result(MoveTemp(Data[ArrayNum - 1]));
		RemoveAt(ArrayNum - 1);
		return Result;
	}

	ElementType Pop(EAllowShrinking AllowShrinking) { return Pop(AllowShrinking == EAllowShrinking::Yes); }

	// ---- sizing ----
	void SetNum(SizeType NewNum, bool bAllowShrinking = true)
	{
		(void)bAllowShrinking;
		// Grows with value-initialised elements, or destroys those beyond NewNum. Shrinking this
		// way leaves the capacity as it is.
		Resize(NewNum, [this](SizeType Count) { AddDefaulted(Count); });
	}

	void SetNum(SizeType NewNum, EAllowShrinking AllowShrinking) { SetNum(NewNum, AllowShrinking == EAllowShrinking::Yes); }

	void SetNumZeroed(SizeType NewNum, bool bAllowShrinking = true)
	{
		(void)bAllowShrinking;
		Resize(NewNum, [this](SizeType Count) { AddZeroed(Count); });
	}

	void SetNumUninitialized(SizeType NewNum, bool bAllowShrinking = true)
	{
		(void)bAllowShrinking;
		Resize(NewNum, [this](SizeType Count) { AddUninitialized(Count); });
	}

	void Init(const ElementType& Element, SizeType Number)
	{
		check(Number >= 0);
		// Element may live in this array, and Empty is about to destroy it.
		const ElementType Copy(Element);
		// Makes the capacity exactly Number, so the loop can construct straight into the block
		// without further checks.
		Empty(Number);
		for (SizeType I = 0; I < Number; ++I)
		{
			new (Data + I) ElementType(Copy);
		}
		ArrayNum = Number;
	}

	// ---- searching ----
	SizeType Find(const ElementType& Item) const
	{
		for (SizeType I = 0; I < ArrayNum; ++I)
		{
			if (Data[I] == Item)
			{
				return I;
			}
		}
		return INDEX_NONE;
	}

	bool Find(const ElementType& Item, SizeType& Index) const
	{
		Index = Find(Item);
		return Index != INDEX_NONE;
	}

	SizeType FindLast(const ElementType& Item) const
	{
		for (SizeType I = ArrayNum - 1; I >= 0; --I)
		{
			if (Data[I] == Item)
			{
				return I;
			}
		}
		return INDEX_NONE;
	}

	bool FindLast(const ElementType& Item, SizeType& Index) const
	{
		Index = FindLast(Item);
		return Index != INDEX_NONE;
	}

	template <typename PredicateType>
	SizeType FindLastByPredicate(PredicateType Pred, SizeType Count) const
	{
		// Count limits the search to the first Count elements. A Count of 3 tests indices 2, 1 and
		// 0, and a Count of 0 finds nothing.
		check(Count >= 0 && Count <= ArrayNum);
		for (SizeType I = Count - 1; I >= 0; --I)
		{
			if (Pred(Data[I]))
			{
				return I;
			}
		}
		return INDEX_NONE;
	}

	template <typename PredicateType>
	SizeType FindLastByPredicate(PredicateType Pred) const
	{
		return FindLastByPredicate(Pred, ArrayNum);
	}

	// KeyType need not be ElementType; it is enough that an element can be compared to it with ==.
	// This allows a search by, say, an identifier without building a whole element.
	template <typename KeyType>
	SizeType IndexOfByKey(const KeyType& Key) const
	{
		for (SizeType I = 0; I < ArrayNum; ++I)
		{
			if (Data[I] == Key)
			{
				return I;
			}
		}
		return INDEX_NONE;
	}

	template <typename PredicateType>
	SizeType IndexOfByPredicate(PredicateType Pred) const
	{
		for (SizeType I = 0; I < ArrayNum; ++I)
		{
			if (Pred(Data[I]))
			{
				return I;
			}
		}
		return INDEX_NONE;
	}

	template <typename KeyType>
	ElementType* FindByKey(const KeyType& Key)
	{
		// The pointer returned refers into the block, so it must not be kept across calls that
		// add, insert or remove. Null means not found.
		const SizeType I = IndexOfByKey(Key);
		return I == INDEX_NONE ? nullptr : Data + I;
	}

	template <typename KeyType>
	const ElementType* FindByKey(const KeyType& Key) const
	{
		const SizeType I = IndexOfByKey(Key);
		return I == INDEX_NONE ? nullptr : Data + I;
	}

	template <typename PredicateType>
	ElementType* FindByPredicate(PredicateType Pred)
	{
		const SizeType I = IndexOfByPredicate(Pred);
		return I == INDEX_NONE ? nullptr : Data + I;
	}

	template <typename PredicateType>
	const ElementType* FindByPredicate(PredicateType Pred) const
	{
		const SizeType I = IndexOfByPredicate(Pred);
		return I == INDEX_NONE ? nullptr : Data + I;
	}

	template <typename PredicateType>
	TArray FilterByPredicate(PredicateType Pred) const
	{
		TArray Result;
		for (SizeType I = 0; I < ArrayNum; ++I)
		{
			if (Pred(Data[I]))
			{
				// Copies the matching elements in order; this array is unchanged.
				Result.Add(Data[I]);
			}
		}
		return Result;
	}

	template <typename ComparisonType>
	bool Contains(const ComparisonType& Item) const
	{
		for (SizeType I = 0; I < ArrayNum; ++I)
		{
			if (Data[I] == Item)
			{
				return true;
			}
		}
		return false;
	}

	template <typename PredicateType>
	bool ContainsByPredicate(PredicateType Pred) const
	{
		return IndexOfByPredicate(Pred) != INDEX_NONE;
	}

	// ---- ordering ----
	void Sort()
	{
		Sort(TLess<>());
	}

	// Arrays of pointers are sorted by the pointees, as the engine's are.
	template <typename PredicateType>
	void Sort(const PredicateType& Predicate)
	{
		// Predicate must be a strict ordering like TLess, returning false for equal elements. Use
		// StableSort when equal elements have to keep their relative order.
		TDereferenceWrapper<ElementType, PredicateType> Wrapper(Predicate);
		AlgoImpl::IntroSort(Data, static_cast<SIZE_T>(ArrayNum), Wrapper);
	}

	void StableSort()
	{
		StableSort(TLess<>());
	}

	template <typename PredicateType>
	void StableSort(const PredicateType& Predicate)
	{
		TDereferenceWrapper<ElementType, PredicateType> Wrapper(Predicate);
		AlgoImpl::StableSort(Data, ArrayNum, Wrapper);
	}

	void Swap(SizeType A, SizeType B)
	{
		RangeCheck(A);
		RangeCheck(B);
		if (A != B)
		{
			::Swap(Data[A], Data[B]);
		}
	}

	void SwapMemory(SizeType A, SizeType B) { Swap(A, B); }

	// ---- binary heap (the top is the least element under the predicate) ----
	template <typename PredicateType>
	void Heapify(const PredicateType& Predicate)
	{
		// Establishes the order the other heap calls depend on. Push, pop and removal must then
		// use the same predicate, and elements must not be changed in ways that affect it.
		TDereferenceWrapper<ElementType, PredicateType> Wrapper(Predicate);
		AlgoImpl::Heapify(Data, ArrayNum, Wrapper);
	}

	void Heapify() { Heapify(TLess<>()); }

	template <typename PredicateType>
	SizeType HeapPush(const ElementType& Item, const PredicateType& Predicate)
	{
		// Appended as the last leaf, then sifted up towards index 0 until the heap order holds
		// again.
		Add(Item);
		TDereferenceWrapper<ElementType, PredicateType> Wrapper(Predicate);
		return AlgoImpl::HeapSiftUp(Data, 0, ArrayNum - 1, Wrapper);
	}

	template <typename PredicateType>
	SizeType HeapPush(ElementType&& Item, const PredicateType& Predicate)
	{
		Add(MoveTemp(Item));
		TDereferenceWrapper<ElementType, PredicateType> Wrapper(Predicate);
		return AlgoImpl::HeapSiftUp(Data, 0, ArrayNum - 1, Wrapper);
	}

	SizeType HeapPush(const ElementType& Item) { return HeapPush(Item, TLess<>()); }
	SizeType HeapPush(ElementType&& Item) { return HeapPush(MoveTemp(Item), TLess<>()); }

	template <typename PredicateType>
	void HeapPop(ElementType& OutItem, const PredicateType& Predicate, bool bAllowShrinking = true)
	{
		RangeCheck(0);
		// Takes the top out, then RemoveAtSwap fills slot 0 with the last leaf and HeapSiftDown
		// sinks it to its place. With a single element nothing is left to fill the slot.
		OutItem = MoveTemp(Data[0]);
		RemoveAtSwap(0, 1, bAllowShrinking);
		TDereferenceWrapper<ElementType, PredicateType> Wrapper(Predicate);
		AlgoImpl::HeapSiftDown(Data, 0, ArrayNum, Wrapper);
	}

	void HeapPop(ElementType& OutItem, bool bAllowShrinking = true) { HeapPop(OutItem, TLess<>(), bAllowShrinking); }

	template <typename PredicateType>
	void HeapPopDiscard(const PredicateType& Predicate, bool bAllowShrinking = true)
	{
		// On an empty heap the range check in RemoveAtSwap stops the program.
		RemoveAtSwap(0, 1, bAllowShrinking);
		TDereferenceWrapper<ElementType, PredicateType> Wrapper(Predicate);
		AlgoImpl::HeapSiftDown(Data, 0, ArrayNum, Wrapper);
	}

	void HeapPopDiscard(bool bAllowShrinking = true) { HeapPopDiscard(TLess<>(), bAllowShrinking); }

	const ElementType& HeapTop() const { return (*this)[0]; }
	ElementType& HeapTop() { return (*this)[0]; }

	template <typename PredicateType>
	void HeapRemoveAt(SizeType Index, const PredicateType& Predicate, bool bAllowShrinking = true)
	{
		RemoveAtSwap(Index, 1, bAllowShrinking);
		TDereferenceWrapper<ElementType, PredicateType> Wrapper(Predicate);
		// When the last element itself was removed, nothing took its place and the heap is still
		// in order.
		if (Index < ArrayNum)
		{
			// The element that fills the hole may come from another branch, so it may have to sink
			// or rise. In the heap {1,10,2,11,12,3,4}, removing index 3 puts 4 beneath its parent
			// 10, and it must rise. At most one of the two calls has work to do at this position.
			AlgoImpl::HeapSiftDown(Data, Index, ArrayNum, Wrapper);
			AlgoImpl::HeapSiftUp(Data, 0, Index < ArrayNum - 1 ? Index : ArrayNum - 1, Wrapper);
		}
	}

	void HeapRemoveAt(SizeType Index, bool bAllowShrinking = true) { HeapRemoveAt(Index, TLess<>(), bAllowShrinking); }

	template <typename PredicateType>
	void HeapSort(const PredicateType& Predicate)
	{
		TDereferenceWrapper<ElementType, PredicateType> Wrapper(Predicate);
		AlgoImpl::HeapSort(Data, ArrayNum, Wrapper);
	}

	void HeapSort() { HeapSort(TLess<>()); }

	// ---- comparison ----
	bool operator==(const TArray& Other) const
	{
		if (ArrayNum != Other.ArrayNum)
		{
			return false;
		}
		for (SizeType I = 0; I < ArrayNum; ++I)
		{
			// Needs only operator== on the element type. Capacity plays no part in equality.
			if (!(Data[I] == Other.Data[I]))
			{
				return false;
			}
		}
		return true;
	}

	bool operator!=(const TArray& Other) const { return !(*this == Other); }

	// ---- iteration ----
	RangedForIteratorType begin() { return RangedForIteratorType(this, Data); }
	RangedForIteratorType end() { return RangedForIteratorType(this, Data + ArrayNum); }
	RangedForConstIteratorType begin() const { return RangedForConstIteratorType(this, Data); }
	RangedForConstIteratorType end() const { return RangedForConstIteratorType(this, Data + ArrayNum); }

	// Walks by index and not by pointer, so it survives reallocation and may remove elements as it
	// goes. The loop condition is the bool conversion, which turns false once the index leaves the
	// array.
	template <typename ContainerType, typename ItElementType>
	class TIndexedIterator
	{
	public:
		explicit TIndexedIterator(ContainerType& InContainer, SizeType StartIndex = 0) : Container(InContainer), Index(StartIndex) {}
		TIndexedIterator& operator++() { ++Index; return *this; }
		TIndexedIterator& operator--() { --Index; return *this; }
		ItElementType& operator*() const { return Container[Index]; }
		ItElementType* operator->() const { return &Container[Index]; }
		explicit operator bool() const { return Container.IsValidIndex(Index); }
		SizeType GetIndex() const { return Index; }
		void Reset() { Index = 0; }
		// Sets the index one past the last element, so step back with -- before dereferencing.
		void SetToEnd() { Index = Container.Num(); }
		void RemoveCurrent()
		{
			Container.RemoveAt(Index);
			// The next element has moved into this slot, so stepping back makes the loop's ++ land
			// on it. After removing at index 0 the index is -1 until then, and the iterator must
			// not be dereferenced.
			Index--;
		}
		void RemoveCurrentSwap()
		{
			Container.RemoveAtSwap(Index);
			// The former last element now sits in this slot, and stepping back makes the loop
			// visit it.
			Index--;
		}

	private:
		ContainerType& Container;
		SizeType Index;
	};

	using TIterator = TIndexedIterator<TArray, ElementType>;
	using TConstIterator = TIndexedIterator<const TArray, const ElementType>;

	TIterator CreateIterator() { return TIterator(*this); }
	TConstIterator CreateConstIterator() const { return TConstIterator(*this); }

	friend uint32 GetTypeHash(const TArray& A)
	{
		uint32 Hash = 0;
		for (SizeType I = 0; I < A.ArrayNum; ++I)
		{
			Hash = HashCombine(Hash, GetTypeHash(A.Data[I]));
		}
		return Hash;
	}

private:
	// Shared by the SetNum family; Grow receives the number of elements to add and must raise
	// ArrayNum itself. An equal size does nothing.
	template <typename GrowType>
	void Resize(SizeType NewNum, GrowType Grow)
	{
		check(NewNum >= 0);
		if (NewNum > ArrayNum)
		{
			Grow(NewNum - ArrayNum);
		}
		else if (NewNum < ArrayNum)
		{
			RemoveAt(NewNum, ArrayNum - NewNum);
		}
	}

	// The size after adding Count elements, checked in a form that cannot overflow.
	SizeType NumAfterAdding(SizeType Count) const
	{
		// Subtracts on the safe side of the limit instead of adding first. The strict comparison
		// keeps the result at MAX_int32 - 1 or less, which CalculateGrowth requires.
		checkf(Count >= 0 && Count < MAX_int32 - ArrayNum, TEXT("Array size overflow: %lld more elements for an array of size %lld"),
			static_cast<long long>(Count), static_cast<long long>(ArrayNum));
		return ArrayNum + Count;
	}

	// [Index, Index + Count) lies inside the array (Count > 0), checked without overflow.
	void CheckRange(SizeType Index, SizeType Count) const
	{
		// Comparing Count with ArrayNum - Index avoids the sum Index + Count, which could
		// overflow. For size 5, Index 3 and Count 3 the test is 3 <= 2, so it stops and reports
		// index 5, the last one asked for.
		checkf(Count > 0 && Index >= 0 && Index <= ArrayNum && Count <= ArrayNum - Index,
			TEXT("Array index out of bounds: %lld into an array of size %lld"),
			static_cast<long long>(Index) + static_cast<long long>(Count) - 1, static_cast<long long>(ArrayNum));
	}

	static SizeType CalculateGrowth(SizeType NeededNum)
	{
		checkf(NeededNum >= 0, TEXT("Array size overflow"));
		// Adds three eighths plus 16, so that repeated adds reallocate rarely. Adding one at a
		// time gives capacities of 17, then 18 + 6 + 16 = 40, then 41 + 15 + 16 = 72. The sum is
		// done in 64 bits because it can exceed int32 before it is capped below.
		const int64 Grow = static_cast<int64>(NeededNum) + 3 * static_cast<int64>(NeededNum) / 8 + 16;
		checkf(NeededNum < MAX_int32, TEXT("Array size overflow"));
		return Grow > MAX_int32 ? MAX_int32 : static_cast<SizeType>(Grow);
	}

	void Reserve(SizeType Number, bool bGrow)
	{
		checkf(Number >= 0, TEXT("Array size overflow"));
		if (Number > ArrayMax)
		{
			// bGrow asks for slack because more adds are likely; without it the capacity is
			// exactly Number.
			Reallocate(bGrow ? CalculateGrowth(Number) : Number);
		}
	}

	static ElementType* Allocate(SizeType Count)
	{
		if (Count <= 0)
		{
			return nullptr;
		}
		// Returns raw memory without constructing anything. The alignment is passed on so that
		// over-aligned element types work, and Free must pass the same one to match.
		return static_cast<ElementType*>(::operator new(sizeof(ElementType) * static_cast<SIZE_T>(Count), std::align_val_t(alignof(ElementType))));
	}

	static void Free(ElementType* Ptr)
	{
		if (Ptr)
		{
			::operator delete(Ptr, std::align_val_t(alignof(ElementType)));
		}
	}

	static void DestructItems(ElementType* Ptr, SizeType Count)
	{
		// For types with a trivial destructor the loop is dropped at compile time, so clearing
		// such an array costs nothing per element.
		if constexpr (!std::is_trivially_destructible_v<ElementType>)
		{
			for (SizeType I = 0; I < Count; ++I)
			{
				Ptr[I].~ElementType();
			}
		}
	}

	// Moves Count objects into raw memory and ends their life in Source, so the caller must free
	// the old block without destroying its elements again. The two ranges must not overlap.
	static void RelocateItems(ElementType* Dest, ElementType* Source, SizeType Count)
	{
		if constexpr (std::is_trivially_copyable_v<ElementType>)
		{
			// An empty array has a null Data, and memcpy must not be given null pointers even for
			// zero bytes.
			if (Count > 0 && Dest && Source)
			{
				std::memcpy(static_cast<void*>(Dest), static_cast<const void*>(Source), sizeof(ElementType) * static_cast<SIZE_T>(Count));
			}
		}
		else
		{
			for (SizeType I = 0; I < Count; ++I)
			{
				new (Dest + I) ElementType(MoveTemp(Source[I]));
				Source[I].~ElementType();
			}
		}
	}

	void Reallocate(SizeType NewMax)
	{
		// A smaller block could not hold the live elements, so callers have to destroy the surplus
		// first.
		check(NewMax >= ArrayNum);
		ElementType* NewData = Allocate(NewMax);
		RelocateItems(NewData, Data, ArrayNum);
		Free(Data);
		Data = NewData;
		ArrayMax = NewMax;
	}

	// Ptr must not point into this array, as Reserve may free the block before the copying starts;
	// the public Append overloads make a copy for that case.
	void AppendCopies(const ElementType* Ptr, SizeType Count)
	{
		if (Count <= 0)
		{
			return;
		}
		// The first fill gets an exact fit, since many arrays are copied and never grown. Later
		// appends add slack: appending 5 to a full array of 5 needs 10 and allocates 10 + 3 + 16 =
		// 29.
		Reserve(NumAfterAdding(Count), ArrayNum > 0);
		for (SizeType I = 0; I < Count; ++I)
		{
			new (Data + ArrayNum + I) ElementType(Ptr[I]);
		}
		ArrayNum += Count;
	}

	// Moves [Index, Num) up by Count, leaving raw storage at [Index, Index+Count).
	void OpenGap(SizeType Index, SizeType Count)
	{
		if (Count <= 0)
		{
			return;
		}
		Reserve(NumAfterAdding(Count), true);
		// Runs from the end so that each target slot is raw or already vacated. With 5 elements,
		// Index 2 and Count 2, slot 4 goes to 6, 3 to 5 and 2 to 4, leaving slots 2 and 3 raw.
		for (SizeType I = ArrayNum - 1; I >= Index; --I)
		{
			new (Data + I + Count) ElementType(MoveTemp(Data[I]));
			Data[I].~ElementType();
		}
		// Already counts the raw slots, so the caller must construct all of them before anything
		// else touches the array.
		ArrayNum += Count;
	}

	// Owned by this array; null exactly when ArrayMax is 0.
	ElementType* Data = nullptr;
	SizeType ArrayNum = 0;
	// Slots allocated in Data, counted in elements and not in bytes.
	SizeType ArrayMax = 0;
};

template <typename T, typename A>
T* GetData(TArray<T, A>& Array)
{
	return Array.GetData();
}

template <typename T, typename A>
const T* GetData(const TArray<T, A>& Array)
{
	return Array.GetData();
}

template <typename T, typename A>
int32 GetNum(const TArray<T, A>& Array)
{
	return Array.Num();
}

// Matches TArray itself with any element and allocator type. A const TArray or a reference to one
// gives false, so strip those qualifiers before asking.
template <typename T>
struct TIsTArray
{
	static constexpr bool Value = false;
};

template <typename T, typename A>
struct TIsTArray<TArray<T, A>>
{
	static constexpr bool Value = true;
};

// Only another name for TArray: sizes and indices are still int32.
template <typename T>
using TArray64 = TArray<T>;

// A view of contiguous elements (the engine's TArrayView), bounds-checked.
template <typename ElementType>
class TArrayView
{
public:
	using SizeType = int32;

	TArrayView() = default;
	// The view neither copies nor owns the elements, so the memory must outlive it. A view of a
	// TArray goes stale once that array reallocates, and it does not notice a change in the
	// array's size.
	TArrayView(ElementType* InData, SizeType InNum) : DataPtr(InData), ArrayNum(InNum) { check(InNum >= 0); }
	template <typename OtherElementType, typename A>
	TArrayView(TArray<OtherElementType, A>& Other) : DataPtr(Other.GetData()), ArrayNum(Other.Num()) {}
	// A const array yields const element pointers, so this compiles only for views of const
	// elements.
	template <typename OtherElementType, typename A>
	TArrayView(const TArray<OtherElementType, A>& Other) : DataPtr(Other.GetData()), ArrayNum(Other.Num()) {}
	// The list's storage normally lasts only until the end of the full expression, which suits a
	// function argument but not a view that is kept. It too works only for const elements.
	TArrayView(std::initializer_list<std::remove_const_t<ElementType>> List)
		: DataPtr(List.begin()), ArrayNum(static_cast<SizeType>(List.size())) {}

	SizeType Num() const { return ArrayNum; }
	bool IsEmpty() const { return ArrayNum == 0; }
	ElementType* GetData() const { return DataPtr; }
	bool IsValidIndex(SizeType Index) const { return Index >= 0 && Index < ArrayNum; }
	ElementType& operator[](SizeType Index) const
	{
		checkf(Index >= 0 && Index < ArrayNum, TEXT("Array index out of bounds: %lld into an array of size %lld"),
			static_cast<long long>(Index), static_cast<long long>(ArrayNum));
		return DataPtr[Index];
	}
	// These are plain pointers, so ranged-for over a view has no test for size changes as TArray's
	// has.
	ElementType* begin() const { return DataPtr; }
	ElementType* end() const { return DataPtr + ArrayNum; }
	TArrayView Slice(SizeType Index, SizeType InNum) const
	{
		// Written without Index + InNum to avoid overflow. For a view of 5, Slice(4, 2) tests 2 <=
		// 1 and stops, while Slice(5, 0) is allowed and gives an empty view.
		check(Index >= 0 && InNum >= 0 && Index <= ArrayNum && InNum <= ArrayNum - Index);
		return TArrayView(DataPtr + Index, InNum);
	}

private:
	ElementType* DataPtr = nullptr;
	SizeType ArrayNum = 0;
};

template <typename ElementType>
using TConstArrayView = TArrayView<const ElementType>;

template <typename T>
TArrayView<T> MakeArrayView(T* Data, int32 Num)
{
	return TArrayView<T>(Data, Num);
}
