/*
 * Keeps elements in one raw block of slots, beside a flag per slot that tells whether it holds an
 * element and a doubly linked list that threads the holes. Adding claims a slot and sets its flag
 * before the element is built in place; removal destroys the element first, then clears the flag
 * and links the slot as a hole. Copying, destruction, comparison and iteration all go by the
 * flags, so a flag may be true without a live element only in the short gap around the
 * uninitialized calls. Compacting and sorting close the holes and leave the free list empty.
 */
#pragma once

// TSparseArray: slots with holes. Removing an element leaves a hole and keeps
// every other element at its index; the next add fills the hole freed most
// recently (a LIFO free list), otherwise it appends. Iteration runs in slot
// order and skips the holes. TSet and TMap store their elements here, so slot
// indices of sets and maps are observable and stable.

#include <initializer_list>
#include <new>
#include <type_traits>

#include "Containers/Array.h"
#include "CoreTypes.h"
#include "Templates/UnrealTemplate.h"

// What AddUninitialized hands back. Pointer is raw storage in the slot block: the caller must
// construct an element there before anything else walks the array, and a later reallocation makes
// the pointer stale.
struct FSparseArrayAllocationInfo
{
	int32 Index;
	void* Pointer;
};

template <typename InElementType, typename Allocator = FDefaultSparseArrayAllocator>
class TSparseArray
{
public:
	using ElementType = InElementType;

	TSparseArray() = default;

	TSparseArray(std::initializer_list<ElementType> InitList)
	{
		// One exact allocation up front, so the adds below never reach Grow.
		Reserve(static_cast<int32>(InitList.size()));
		for (const ElementType& E : InitList)
		{
			Add(E);
		}
	}

	TSparseArray(const TSparseArray& Other) { CopyFrom(Other); }

	TSparseArray(TSparseArray&& Other) noexcept { MoveFrom(Other); }

	~TSparseArray()
	{
		// Elements go first, because Free releases the block without running any destructor.
		DestroyAll();
		Free(Slots);
	}

	TSparseArray& operator=(const TSparseArray& Other)
	{
		if (this != &Other)
		{
			// CopyFrom needs an array with no slots: it constructs over raw storage and would not
			// destroy what was there.
			Empty();
			CopyFrom(Other);
		}
		return *this;
	}

	TSparseArray& operator=(TSparseArray&& Other) noexcept
	{
		if (this != &Other)
		{
			// MoveFrom overwrites Slots without freeing it, so the old elements and block have to
			// be released here first.
			DestroyAll();
			Free(Slots);
			Slots = nullptr;
			MoveFrom(Other);
		}
		return *this;
	}

	// ---- sizes ----
	int32 Num() const { return NumSlots - NumFreeIndices; }
	// One past the last slot, trailing holes included. With slots A, hole, B, hole this is 4 while
	// Num() is 2.
	int32 GetMaxIndex() const { return NumSlots; }
	bool IsEmpty() const { return Num() == 0; }
	// Index must already lie in 0..GetMaxIndex()-1; IsValidIndex tests the range before it reads
	// the flag.
	bool IsAllocated(int32 Index) const { return AllocationFlags[Index]; }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < NumSlots && AllocationFlags[Index]; }
	bool IsCompact() const { return NumFreeIndices == 0; }

	ElementType& operator[](int32 Index)
	{
		CheckIndex(Index);
		return Slots[Index].Get();
	}

	const ElementType& operator[](int32 Index) const
	{
		CheckIndex(Index);
		return Slots[Index].Get();
	}

	// For owners that know the index holds an element (TSet's hash chains).
	ElementType& GetAllocatedUnchecked(int32 Index) { return Slots[Index].Get(); }
	const ElementType& GetAllocatedUnchecked(int32 Index) const { return Slots[Index].Get(); }

	// ---- adding ----
	// Takes a slot (the most recently freed hole, else a new one at the end)
	// without constructing an element in it.
	FSparseArrayAllocationInfo AddUninitialized()
	{
		int32 Index;
		if (NumFreeIndices > 0)
		{
			Index = FirstFreeIndex;
			FirstFreeIndex = Slots[Index].NextFreeIndex;
			--NumFreeIndices;
			if (NumFreeIndices > 0)
			{
				// The list head must have no predecessor, since UnlinkFree recognises the head by
				// exactly that.
				Slots[FirstFreeIndex].PrevFreeIndex = INDEX_NONE;
			}
		}
		else
		{
			if (NumSlots == MaxSlots)
			{
				Grow(NumSlots + 1);
			}
			Index = NumSlots++;
			// Keeps the flags as long as NumSlots, so that the write to the flag below has an
			// entry to hit.
			AllocationFlags.Add(false);
		}
		AllocationFlags[Index] = true;
		return FSparseArrayAllocationInfo{Index, static_cast<void*>(&Slots[Index].Storage)};
	}

	template <typename... ArgsType>
	int32 Emplace(ArgsType&&... Args)
	{
		// Construct first: the arguments may refer to an element that moves when the storage grows.
		ElementType Tmp(Forward<ArgsType>(Args)...);
		FSparseArrayAllocationInfo Info = AddUninitialized();
		new (Info.Pointer) ElementType(MoveTemp(Tmp));
		return Info.Index;
	}

	// Passing an element of this same array works, because Emplace copies it into a temporary
	// before the storage can move.
	int32 Add(const ElementType& Element) { return Emplace(Element); }
	int32 Add(ElementType&& Element) { return Emplace(MoveTemp(Element)); }

	// Puts an element at a given index, which must be a hole or past the end.
	void Insert(int32 Index, const ElementType& Element)
	{
		// Copied before the slot is claimed, as Element may live in this array and Reserve may
		// move it.
		ElementType Tmp(Element);
		InsertUninitialized(Index);
		new (&Slots[Index].Storage) ElementType(MoveTemp(Tmp));
	}

	void InsertUninitialized(int32 Index)
	{
		check(Index >= 0);
		if (Index >= NumSlots)
		{
			// Extend with holes up to Index.
			Reserve(Index + 1);
			while (NumSlots <= Index)
			{
				const int32 NewIndex = NumSlots++;
				AllocationFlags.Add(false);
				// Holes are pushed in ascending order, so the highest ends up at the head.
				// Inserting at 3 into an empty array pushes 0, 1, 2, 3 and unlinks 3; the next
				// adds then take 2, 1 and 0.
				PushFree(NewIndex);
			}
		}
		checkf(!AllocationFlags[Index], TEXT("Sparse array index %d is already in use"), Index);
		UnlinkFree(Index);
		AllocationFlags[Index] = true;
	}

	// ---- removing ----
	void RemoveAt(int32 Index, int32 Count = 1)
	{
		for (int32 I = 0; I < Count; ++I)
		{
			CheckIndex(Index + I);
			// The index check above still runs for trivially destructible types; only the
			// destructor call is compiled out.
			if constexpr (!std::is_trivially_destructible_v<ElementType>)
			{
				Slots[Index + I].Get().~ElementType();
			}
		}
		// Slots are freed in ascending order, so the last one is reused first: after RemoveAt(2,
		// 3) the next add takes slot 4.
		RemoveAtUninitialized(Index, Count);
	}

	// Frees slots whose elements are already destroyed (or were never built).
	void RemoveAtUninitialized(int32 Index, int32 Count = 1)
	{
		for (; Count; --Count, ++Index)
		{
			check(Index >= 0 && Index < NumSlots && AllocationFlags[Index]);
			AllocationFlags[Index] = false;
			PushFree(Index);
		}
	}

	void Empty(int32 ExpectedNumElements = 0)
	{
		// Has to run while the flags and NumSlots still describe the old contents.
		DestroyAll();
		NumSlots = 0;
		FirstFreeIndex = INDEX_NONE;
		NumFreeIndices = 0;
		AllocationFlags.Empty(ExpectedNumElements);
		// A block that already has the requested capacity is kept. Empty() with the default 0
		// gives the memory back, as Allocate(0) returns null.
		if (MaxSlots != ExpectedNumElements)
		{
			Free(Slots);
			Slots = Allocate(ExpectedNumElements);
			MaxSlots = ExpectedNumElements;
		}
	}

	// Destroys the elements but keeps the block and MaxSlots, so refilling up to the old capacity
	// needs no new slot allocation.
	void Reset()
	{
		DestroyAll();
		NumSlots = 0;
		FirstFreeIndex = INDEX_NONE;
		NumFreeIndices = 0;
		AllocationFlags.Reset();
	}

	// Takes a total number of slots, holes included, not a number of extra elements. It never
	// reduces the capacity.
	void Reserve(int32 ExpectedNumElements)
	{
		if (ExpectedNumElements > MaxSlots)
		{
			Reallocate(ExpectedNumElements);
		}
	}

	// Drops the holes at the end.
	void Shrink()
	{
		int32 NewNum = NumSlots;
		while (NewNum > 0 && !AllocationFlags[NewNum - 1])
		{
			--NewNum;
		}
		if (NewNum != NumSlots)
		{
			NumSlots = NewNum;
			AllocationFlags.SetNum(NewNum);
			// The old list may run through slots that were just cut off, so it is linked anew from
			// the flags. With A, hole, B, hole, hole, three slots remain and only slot 1 is
			// listed.
			RebuildFreeList();
		}
		if (MaxSlots != NumSlots)
		{
			Reallocate(NumSlots);
		}
	}

	// Fills the holes with elements from the end; elements may change index.
	bool Compact()
	{
		if (NumFreeIndices == 0)
		{
			return false;
		}
		bool bMoved = false;
		int32 EndIndex = NumSlots;
		// The number of slots after packing. There are as many holes below this index as elements
		// at or above it, so the scan from the end always finds an element for each hole it fills.
		const int32 TargetIndex = NumSlots - NumFreeIndices;
		int32 FreeIndex = FirstFreeIndex;
		while (FreeIndex != INDEX_NONE)
		{
			const int32 NextFree = Slots[FreeIndex].NextFreeIndex;
			// Holes at or past the target are simply cut off. With A, hole, C, hole, E the target
			// is 3: hole 3 is skipped, and hole 1 receives E, giving A, E, C.
			if (FreeIndex < TargetIndex)
			{
				do
				{
					--EndIndex;
				} while (!AllocationFlags[EndIndex]);
				new (&Slots[FreeIndex].Storage) ElementType(MoveTemp(Slots[EndIndex].Get()));
				Slots[EndIndex].Get().~ElementType();
				AllocationFlags[FreeIndex] = true;
				AllocationFlags[EndIndex] = false;
				bMoved = true;
			}
			FreeIndex = NextFree;
		}
		NumSlots = TargetIndex;
		AllocationFlags.SetNum(TargetIndex);
		NumFreeIndices = 0;
		FirstFreeIndex = INDEX_NONE;
		// False when all the holes were at the end, since no element changed index then.
		return bMoved;
	}

	// Fills the holes keeping the order of the elements.
	bool CompactStable()
	{
		if (NumFreeIndices == 0)
		{
			return false;
		}
		int32 Write = 0;
		for (int32 Read = 0; Read < NumSlots; ++Read)
		{
			if (AllocationFlags[Read])
			{
				if (Write != Read)
				{
					// Write trails Read and stands on a hole here, so constructing into it
					// overwrites nothing. With A, hole, C, hole, E, C goes to 1 and E to 2.
					new (&Slots[Write].Storage) ElementType(MoveTemp(Slots[Read].Get()));
					Slots[Read].Get().~ElementType();
					AllocationFlags[Write] = true;
					AllocationFlags[Read] = false;
				}
				++Write;
			}
		}
		NumSlots = Write;
		AllocationFlags.SetNum(Write);
		NumFreeIndices = 0;
		FirstFreeIndex = INDEX_NONE;
		return true;
	}

	// Sorting packs the elements into slots 0..Num-1 first. The predicate gets
	// the elements themselves (pointers are not followed, unlike TArray::Sort).
	template <typename PredicateType>
	void Sort(const PredicateType& Predicate)
	{
		SortWith([&Predicate](TArray<ElementType>& Elements) { AlgoImpl::IntroSort(Elements.GetData(), static_cast<SIZE_T>(Elements.Num()), Predicate); });
	}

	// Equal elements keep their earlier slot order, because the packing before the sort is stable
	// too.
	template <typename PredicateType>
	void StableSort(const PredicateType& Predicate)
	{
		SortWith([&Predicate](TArray<ElementType>& Elements) { AlgoImpl::StableSort(Elements.GetData(), Elements.Num(), Predicate); });
	}

	void Sort() { Sort(TLess<>()); }

	// ---- iteration (slot order) ----
	template <bool bConst>
	class TBaseIterator
	{
	public:
		using ArrayType = std::conditional_t<bConst, const TSparseArray, TSparseArray>;
		using ItElementType = std::conditional_t<bConst, const ElementType, ElementType>;

		// Settle moves a start index that falls on a hole to the next element, or to NumSlots if
		// there is none.
		TBaseIterator(ArrayType& InArray, int32 StartIndex) : Array(&InArray), Index(StartIndex) { Settle(); }

		TBaseIterator& operator++()
		{
			++Index;
			Settle();
			return *this;
		}
		explicit operator bool() const { return Index < Array->NumSlots; }
		bool operator!() const { return !static_cast<bool>(*this); }
		// Goes through the checked operator[], so dereferencing at the end or on a hole fails the
		// index check.
		ItElementType& operator*() const { return (*Array)[Index]; }
		ItElementType* operator->() const { return &(*Array)[Index]; }
		int32 GetIndex() const { return Index; }
		friend bool operator==(const TBaseIterator& A, const TBaseIterator& B) { return A.Array == B.Array && A.Index == B.Index; }
		friend bool operator!=(const TBaseIterator& A, const TBaseIterator& B) { return !(A == B); }

	protected:
		void Settle()
		{
			while (Index < Array->NumSlots && !Array->AllocationFlags[Index])
			{
				++Index;
			}
		}
		ArrayType* Array;
		int32 Index;
	};

	class TIterator : public TBaseIterator<false>
	{
	public:
		TIterator(TSparseArray& InArray, int32 StartIndex = 0) : TBaseIterator<false>(InArray, StartIndex) {}
		// Leaves the iterator on the new hole; advance it before dereferencing again. The slots do
		// not shift, so the following ++ skips no element.
		void RemoveCurrent() { this->Array->RemoveAt(this->Index); }
	};

	class TConstIterator : public TBaseIterator<true>
	{
	public:
		TConstIterator(const TSparseArray& InArray, int32 StartIndex = 0) : TBaseIterator<true>(InArray, StartIndex) {}
	};

	// Ranged-for: stops the program when the array's size changes during the loop.
	template <typename BaseIt>
	class TRangedForIterator : public BaseIt
	{
	public:
		template <typename ArrT>
		TRangedForIterator(ArrT& InArray, int32 StartIndex) : BaseIt(InArray, StartIndex), InitialNum(InArray.Num()) {}
		// Only the left-hand iterator's count is checked; in a ranged-for that is the one that
		// advances.
		friend bool operator!=(const TRangedForIterator& A, const TRangedForIterator& B)
		{
			checkf(A.Array->Num() == A.InitialNum, TEXT("Container has changed during ranged-for iteration!"));
			return A.Index != B.Index;
		}

	private:
		int32 InitialNum;
	};

	using FRangedForIterator = TRangedForIterator<TIterator>;
	using FRangedForConstIterator = TRangedForIterator<TConstIterator>;

	TIterator CreateIterator() { return TIterator(*this); }
	TConstIterator CreateConstIterator() const { return TConstIterator(*this); }
	FRangedForIterator begin() { return FRangedForIterator(*this, 0); }
	// NumSlots is also where Settle stops after trailing holes, so the advancing iterator meets
	// this value exactly.
	FRangedForIterator end() { return FRangedForIterator(*this, NumSlots); }
	FRangedForConstIterator begin() const { return FRangedForConstIterator(*this, 0); }
	FRangedForConstIterator end() const { return FRangedForConstIterator(*this, NumSlots); }

	bool operator==(const TSparseArray& Other) const
	{
		// Equality covers the layout as well: A, hole, B differs from A, B though both hold the
		// same elements. Capacity and the order of the free list do not count.
		if (NumSlots != Other.NumSlots || Num() != Other.Num())
		{
			return false;
		}
		for (int32 I = 0; I < NumSlots; ++I)
		{
			if (AllocationFlags[I] != Other.AllocationFlags[I])
			{
				return false;
			}
			if (AllocationFlags[I] && !(Slots[I].Get() == Other.Slots[I].Get()))
			{
				return false;
			}
		}
		return true;
	}

	bool operator!=(const TSparseArray& Other) const { return !(*this == Other); }

private:
	// The links sit beside the storage rather than inside it, so building an element leaves them
	// intact. They mean something only while the slot is a hole.
	struct FSlot
	{
		alignas(ElementType) unsigned char Storage[sizeof(ElementType)];
		int32 PrevFreeIndex;
		int32 NextFreeIndex;

		// Valid only while an element lives in the slot. The launder is needed because the object
		// was created by placement new inside a byte array.
		ElementType& Get() { return *std::launder(reinterpret_cast<ElementType*>(Storage)); }
		const ElementType& Get() const { return *std::launder(reinterpret_cast<const ElementType*>(Storage)); }
	};

	template <typename SortType>
	void SortWith(SortType SortElements)
	{
		// Afterwards every slot below NumSlots holds an element, so the loops here need no flag
		// tests.
		CompactStable();
		TArray<ElementType> Elements;
		Elements.Reserve(NumSlots);
		for (int32 I = 0; I < NumSlots; ++I)
		{
			Elements.Add(MoveTemp(Slots[I].Get()));
		}
		SortElements(Elements);
		for (int32 I = 0; I < NumSlots; ++I)
		{
			// Assignment, not placement new: the slots still hold moved-from but live objects.
			Slots[I].Get() = MoveTemp(Elements[I]);
		}
	}

	void CheckIndex(int32 Index) const
	{
		checkf(Index >= 0 && Index < NumSlots && AllocationFlags[Index],
			TEXT("Sparse array index %d is not a valid element (max index %d)"), Index, NumSlots);
	}

	// Puts the slot at the head of the list. The flag is not touched here; it must already be
	// false.
	void PushFree(int32 Index)
	{
		if (NumFreeIndices > 0)
		{
			Slots[FirstFreeIndex].PrevFreeIndex = Index;
		}
		Slots[Index].PrevFreeIndex = INDEX_NONE;
		Slots[Index].NextFreeIndex = NumFreeIndices > 0 ? FirstFreeIndex : INDEX_NONE;
		FirstFreeIndex = Index;
		++NumFreeIndices;
	}

	// Takes a hole out from anywhere in the list without a search, which is why the list has back
	// links. With 4, 2, 1 linked, removing 2 joins 4 to 1. The slot must really be a hole;
	// InsertUninitialized checks that first.
	void UnlinkFree(int32 Index)
	{
		const int32 Prev = Slots[Index].PrevFreeIndex;
		const int32 Next = Slots[Index].NextFreeIndex;
		if (Prev != INDEX_NONE)
		{
			Slots[Prev].NextFreeIndex = Next;
		}
		else
		{
			FirstFreeIndex = Next;
		}
		if (Next != INDEX_NONE)
		{
			Slots[Next].PrevFreeIndex = Prev;
		}
		--NumFreeIndices;
	}

	// Links the holes from the highest index down, so the lowest is reused first.
	void RebuildFreeList()
	{
		FirstFreeIndex = INDEX_NONE;
		NumFreeIndices = 0;
		for (int32 I = NumSlots - 1; I >= 0; --I)
		{
			if (!AllocationFlags[I])
			{
				PushFree(I);
			}
		}
	}

	static FSlot* Allocate(int32 Count)
	{
		if (Count <= 0)
		{
			return nullptr;
		}
		// The aligned form serves element types with stricter alignment than plain new gives, and
		// Free must use the matching aligned delete. The memory is raw: no slot or element is
		// constructed.
		return static_cast<FSlot*>(::operator new(sizeof(FSlot) * static_cast<SIZE_T>(Count), std::align_val_t(alignof(FSlot))));
	}

	static void Free(FSlot* Ptr)
	{
		if (Ptr)
		{
			::operator delete(Ptr, std::align_val_t(alignof(FSlot)));
		}
	}

	void Grow(int32 Needed)
	{
		// Adds three eighths plus 16 to limit how often adding reallocates: needing 1 slot gives
		// 17, needing 18 gives 18 + 6 + 16 = 40. The 64-bit sum lets the check see a result too
		// large for int32.
		const int64 NewMax = static_cast<int64>(Needed) + 3 * static_cast<int64>(Needed) / 8 + 16;
		checkf(NewMax <= MAX_int32, TEXT("Sparse array size overflow"));
		Reallocate(static_cast<int32>(NewMax));
	}

	void Reallocate(int32 NewMax)
	{
		check(NewMax >= NumSlots);
		FSlot* NewSlots = Allocate(NewMax);
		for (int32 I = 0; I < NumSlots; ++I)
		{
			// Links are indices, not pointers, so they stay correct in the new block.
			NewSlots[I].PrevFreeIndex = Slots[I].PrevFreeIndex;
			NewSlots[I].NextFreeIndex = Slots[I].NextFreeIndex;
			if (AllocationFlags[I])
			{
				new (&NewSlots[I].Storage) ElementType(MoveTemp(Slots[I].Get()));
				Slots[I].Get().~ElementType();
			}
		}
		Free(Slots);
		Slots = NewSlots;
		MaxSlots = NewMax;
	}

	// Leaves the flags and counts as they were, so each caller must reset or replace them, or let
	// the array die, before elements could be destroyed twice.
	void DestroyAll()
	{
		if constexpr (!std::is_trivially_destructible_v<ElementType>)
		{
			for (int32 I = 0; I < NumSlots; ++I)
			{
				if (AllocationFlags[I])
				{
					Slots[I].Get().~ElementType();
				}
			}
		}
	}

	void CopyFrom(const TSparseArray& Other)
	{
		Reserve(Other.NumSlots);
		for (int32 I = 0; I < Other.NumSlots; ++I)
		{
			// Holes and their links are copied as they stand, so the copy keeps the same indices
			// and reuses holes in the same order.
			Slots[I].PrevFreeIndex = Other.Slots[I].PrevFreeIndex;
			Slots[I].NextFreeIndex = Other.Slots[I].NextFreeIndex;
			if (Other.AllocationFlags[I])
			{
				new (&Slots[I].Storage) ElementType(Other.Slots[I].Get());
			}
		}
		NumSlots = Other.NumSlots;
		AllocationFlags = Other.AllocationFlags;
		FirstFreeIndex = Other.FirstFreeIndex;
		NumFreeIndices = Other.NumFreeIndices;
	}

	void MoveFrom(TSparseArray& Other)
	{
		Slots = Other.Slots;
		NumSlots = Other.NumSlots;
		MaxSlots = Other.MaxSlots;
		AllocationFlags = MoveTemp(Other.AllocationFlags);
		FirstFreeIndex = Other.FirstFreeIndex;
		NumFreeIndices = Other.NumFreeIndices;
		// Ownership of the block has passed over; clearing the source keeps its destructor from
		// freeing it again.
		Other.Slots = nullptr;
		Other.NumSlots = 0;
		Other.MaxSlots = 0;
		Other.FirstFreeIndex = INDEX_NONE;
		Other.NumFreeIndices = 0;
	}

	FSlot* Slots = nullptr;
	// Slots in use or listed as holes; those from here up to MaxSlots are raw memory.
	int32 NumSlots = 0;
	int32 MaxSlots = 0;
	// One entry per slot below NumSlots; the false entries are the holes, and NumFreeIndices
	// counts them.
	TArray<bool> AllocationFlags;
	// Head of the hole list, INDEX_NONE when there are no holes.
	int32 FirstFreeIndex = INDEX_NONE;
	int32 NumFreeIndices = 0;
};
