/*
 * Finds elements by key through bucket chains threaded through a sparse array. Elements holds each
 * value with its bucket number and the slot of the next element in its chain; Hash holds the first
 * slot of each chain, and HashSize is a power of two so that a mask picks the bucket. Emplace is
 * the path behind the adds: it takes a slot, looks for an equal key, then links the slot or
 * rebuilds the table. Since chains store slot numbers, code that moves elements must call Rehash,
 * and code that frees a linked slot must unlink it first.
 */
#pragma once

// TSet: a hash set over a TSparseArray. An element keeps its slot (its
// FSetElementId) until it is removed; removal leaves a hole that a later add
// fills. Adding an element whose key is already present replaces the stored
// element in place, as the engine does.

#include <initializer_list>
#include <type_traits>

#include "Containers/Array.h"
#include "Containers/ContainerAllocationPolicies.h"
#include "Containers/SparseArray.h"
#include "CoreTypes.h"
#include "Templates/TypeHash.h"
#include "Templates/UnrealTemplate.h"

// The storage index of an element in a set or map.
class FSetElementId
{
public:
	constexpr FSetElementId() = default;

	// Tells a found id from a miss and nothing more. Whether the slot is still occupied is a
	// question for TSet::IsValidId.
	constexpr bool IsValidId() const { return Index != INDEX_NONE; }
	constexpr int32 AsInteger() const { return Index; }
	// The constructor is private and explicit, so a plain integer cannot pass as an id by
	// accident. INDEX_NONE is accepted and gives the invalid id, which the lookups rely on for a
	// miss.
	static constexpr FSetElementId FromInteger(int32 Integer) { return FSetElementId(Integer); }

	friend constexpr bool operator==(const FSetElementId& A, const FSetElementId& B) { return A.Index == B.Index; }
	friend constexpr bool operator!=(const FSetElementId& A, const FSetElementId& B) { return A.Index != B.Index; }
	friend uint32 GetTypeHash(const FSetElementId& Id) { return static_cast<uint32>(Id.Index); }

private:
	explicit constexpr FSetElementId(int32 InIndex) : Index(InIndex) {}
	int32 Index = INDEX_NONE;
};

// Base for custom key functions (a case-sensitive FString key, say):
// derive, then give GetSetKey, Matches and GetKeyHash.
template <typename ElementType, typename InKeyType, bool bInAllowDuplicateKeys = false>
struct BaseKeyFuncs
{
	using KeyType = InKeyType;
	using KeyInitType = const InKeyType&;
	using ElementInitType = const ElementType&;
	// Read by Emplace, which skips the search for an equal key when this is true, and by Remove,
	// which then goes on past the first match.
	static constexpr bool bAllowDuplicateKeys = bInAllowDuplicateKeys;
};

// The element is its own key here, so the element type needs operator== and a GetTypeHash, and
// equal elements must hash alike.
template <typename ElementType, bool bInAllowDuplicateKeys = false>
struct DefaultKeyFuncs : BaseKeyFuncs<ElementType, ElementType, bInAllowDuplicateKeys>
{
	using KeyInitType = const ElementType&;
	using ElementInitType = const ElementType&;

	static KeyInitType GetSetKey(ElementInitType Element) { return Element; }
	template <typename ComparableKey>
	static bool Matches(KeyInitType A, const ComparableKey& B) { return A == B; }
	template <typename ComparableKey>
	static uint32 GetKeyHash(const ComparableKey& Key) { return GetTypeHash(Key); }
};

template <typename InElementType, typename KeyFuncs = DefaultKeyFuncs<InElementType>, typename Allocator = FDefaultSetAllocator>
class TSet
{
	template <typename, typename, typename>
	friend class TSet;

	// Named by the iterators before its definition; clang looks the name up there.
	struct FSetElement;

public:
	using ElementType = InElementType;
	using KeyFuncsType = KeyFuncs;
	using KeyInitType = typename KeyFuncs::KeyInitType;
	using SizeType = int32;

	TSet() = default;
	TSet(const TSet&) = default;
	TSet(TSet&&) noexcept = default;
	TSet& operator=(const TSet&) = default;
	TSet& operator=(TSet&&) noexcept = default;

	TSet(std::initializer_list<ElementType> InitList)
	{
		for (const ElementType& E : InitList)
		{
			Add(E);
		}
	}

	// Repeated array items collapse to one element, so Num() can be smaller than the array's.
	explicit TSet(const TArray<ElementType>& InArray)
	{
		Append(InArray);
	}

	// ---- sizes and slots ----
	int32 Num() const { return Elements.Num(); }
	bool IsEmpty() const { return Elements.Num() == 0; }
	int32 GetMaxIndex() const { return Elements.GetMaxIndex(); }
	bool IsValidId(FSetElementId Id) const { return Elements.IsValidIndex(Id.AsInteger()); }

	ElementType& operator[](FSetElementId Id) { return Elements[Id.AsInteger()].Value; }
	const ElementType& operator[](FSetElementId Id) const { return Elements[Id.AsInteger()].Value; }
	// The id must name an occupied slot. Changing the part of the element that serves as key would
	// leave it linked in the old bucket.
	ElementType& Get(FSetElementId Id) { return Elements[Id.AsInteger()].Value; }
	const ElementType& Get(FSetElementId Id) const { return Elements[Id.AsInteger()].Value; }

	void Empty(int32 ExpectedNumElements = 0)
	{
		Elements.Empty(ExpectedNumElements);
		Hash.Empty();
		// Zero marks the bucket table as not built, so the next add makes a new one.
		// ExpectedNumElements sizes the element storage alone.
		HashSize = 0;
	}

	void Reset()
	{
		Elements.Reset();
		// The table keeps its size for reuse, but the chain heads must be cleared, or they would
		// still name slots that were just emptied.
		for (FSetElementId& Bucket : Hash)
		{
			Bucket = FSetElementId();
		}
	}

	// Number is the total wanted, not an extra amount. Sizing the buckets now spares rebuilds
	// during the adds: Reserve(100) wants 100 / 2 + 8 = 58 and gets 64 buckets.
	void Reserve(int32 Number)
	{
		if (Number > Elements.Num())
		{
			Elements.Reserve(Number);
			ConditionalRehash(Number);
		}
	}

	void Shrink()
	{
		Elements.Shrink();
		// Rehash keeps a nonzero HashSize, so the bucket count does not go down here.
		Rehash();
	}

	// Fills holes; elements may change slot.
	void Compact()
	{
		// Chains refer to elements by slot number, so once elements have moved, the links are
		// wrong until they are rebuilt.
		if (Elements.Compact())
		{
			Rehash();
		}
	}

	void CompactStable()
	{
		if (Elements.CompactStable())
		{
			Rehash();
		}
	}

	// ---- adding ----
	FSetElementId Add(const ElementType& InElement, bool* bIsAlreadyInSetPtr = nullptr)
	{
		return Emplace(InElement, bIsAlreadyInSetPtr);
	}

	FSetElementId Add(ElementType&& InElement, bool* bIsAlreadyInSetPtr = nullptr)
	{
		return Emplace(MoveTemp(InElement), bIsAlreadyInSetPtr);
	}

	template <typename ArgsType>
	FSetElementId Emplace(ArgsType&& Args, bool* bIsAlreadyInSetPtr = nullptr)
	{
		// The new element takes a slot first; when its key is already present it
		// replaces the old element there and its own slot is freed again (a new
		// slot at the end thus leaves a hole that the next add fills).
		FSetElement NewElement(Forward<ArgsType>(Args));
		// Args has already been turned into a complete element above. It may refer to something
		// inside this set, and taking a slot can move the storage under it.
		FSparseArrayAllocationInfo Allocation = Elements.AddUninitialized();
		FSetElement& Element = *new (Allocation.Pointer) FSetElement(MoveTemp(NewElement));
		int32 ResultIndex = Allocation.Index;

		const uint32 KeyHash = KeyFuncs::GetKeyHash(KeyFuncs::GetSetKey(Element.Value));
		bool bIsAlreadyInSet = false;
		// The count already includes the new element, so 1 means there is nothing to clash with.
		// The new element is not linked yet, so the search cannot find it and take it for a
		// duplicate.
		if (!KeyFuncs::bAllowDuplicateKeys && Elements.Num() != 1)
		{
			const int32 ExistingIndex = FindIndexByHash(KeyHash, KeyFuncs::GetSetKey(Element.Value));
			bIsAlreadyInSet = ExistingIndex != INDEX_NONE;
			if (bIsAlreadyInSet)
			{
				// Just Value is replaced. The old element's bucket and chain link stay right,
				// because an equal key has an equal hash.
				Elements[ExistingIndex].Value = MoveTemp(Element.Value);
				// RemoveAt is called directly, without unlinking, because this slot was never put
				// into a chain.
				Elements.RemoveAt(ResultIndex);
				ResultIndex = ExistingIndex;
			}
		}
		if (!bIsAlreadyInSet)
		{
			// A rebuild links the new element along with the rest. Linking it again would make the
			// chain loop back on itself, so LinkElement runs just when no rebuild took place.
			if (!ConditionalRehash(Elements.Num()))
			{
				LinkElement(ResultIndex, Elements[ResultIndex], KeyHash);
			}
		}
		if (bIsAlreadyInSetPtr)
		{
			*bIsAlreadyInSetPtr = bIsAlreadyInSet;
		}
		return FSetElementId::FromInteger(ResultIndex);
	}

	// Leaves an element that is already present untouched, where Add would replace it. The flag is
	// written here, before the add, so Emplace is called without it.
	ElementType& FindOrAdd(const ElementType& InElement, bool* bIsAlreadyInSetPtr = nullptr)
	{
		const int32 Existing = FindIndexByHash(KeyFuncs::GetKeyHash(KeyFuncs::GetSetKey(InElement)), KeyFuncs::GetSetKey(InElement));
		if (bIsAlreadyInSetPtr)
		{
			*bIsAlreadyInSetPtr = Existing != INDEX_NONE;
		}
		if (Existing != INDEX_NONE)
		{
			return Elements[Existing].Value;
		}
		return Elements[Emplace(InElement).AsInteger()].Value;
	}

	template <typename OtherKeyFuncs, typename OtherAllocator>
	void Append(const TSet<ElementType, OtherKeyFuncs, OtherAllocator>& OtherSet)
	{
		// Reserves for the case where nothing overlaps, so the table is not rebuilt in the loop.
		// For equal keys the incoming element replaces the stored one.
		Reserve(Num() + OtherSet.Num());
		for (const ElementType& E : OtherSet)
		{
			Add(E);
		}
	}

	template <typename ArrayAllocator>
	void Append(const TArray<ElementType, ArrayAllocator>& InElements)
	{
		Reserve(Num() + InElements.Num());
		for (const ElementType& E : InElements)
		{
			Add(E);
		}
	}

	void Append(std::initializer_list<ElementType> InitList)
	{
		for (const ElementType& E : InitList)
		{
			Add(E);
		}
	}

	// ---- finding ----
	// Keys convert to the key type before hashing (a TSet<FString> looked up with a TCHAR literal).
	FSetElementId FindId(KeyInitType Key) const
	{
		// FindIndexByHash reports a miss as INDEX_NONE, which becomes an invalid id. If duplicates
		// are allowed, the match nearest the head of the chain is returned.
		return FSetElementId::FromInteger(FindIndexByHash(KeyFuncs::GetKeyHash(Key), Key));
	}

	// Lets a caller hash once and search several times. KeyHash must equal what
	// KeyFuncs::GetKeyHash gives for the stored key; another value can select another bucket and
	// miss the element.
	template <typename ComparableKey>
	FSetElementId FindIdByHash(uint32 KeyHash, const ComparableKey& Key) const
	{
		return FSetElementId::FromInteger(FindIndexByHash(KeyHash, Key));
	}

	ElementType* Find(KeyInitType Key)
	{
		const int32 Index = FindIndexByHash(KeyFuncs::GetKeyHash(Key), Key);
		return Index != INDEX_NONE ? &Elements[Index].Value : nullptr;
	}

	const ElementType* Find(KeyInitType Key) const
	{
		const int32 Index = FindIndexByHash(KeyFuncs::GetKeyHash(Key), Key);
		return Index != INDEX_NONE ? &Elements[Index].Value : nullptr;
	}

	template <typename ComparableKey>
	ElementType* FindByHash(uint32 KeyHash, const ComparableKey& Key)
	{
		const int32 Index = FindIndexByHash(KeyHash, Key);
		return Index != INDEX_NONE ? &Elements[Index].Value : nullptr;
	}

	bool Contains(KeyInitType Key) const
	{
		return FindIndexByHash(KeyFuncs::GetKeyHash(Key), Key) != INDEX_NONE;
	}

	ElementType& FindChecked(KeyInitType Key)
	{
		ElementType* Found = Find(Key);
		check(Found != nullptr);
		return *Found;
	}

	const ElementType& FindChecked(KeyInitType Key) const
	{
		const ElementType* Found = Find(Key);
		check(Found != nullptr);
		return *Found;
	}

	// ---- removing ----
	void Remove(FSetElementId Id)
	{
		const int32 Index = Id.AsInteger();
		checkf(Elements.IsValidIndex(Index), TEXT("Set element id %d is not valid"), Index);
		// Unlinking reads the element's bucket and next link, so it has to happen before the slot
		// is freed.
		UnlinkElement(Index);
		Elements.RemoveAt(Index);
	}

	// Removes the elements matching Key; returns how many went.
	int32 Remove(KeyInitType Key)
	{
		int32 NumRemoved = 0;
		// An empty set may have no bucket table, so this return also keeps Hash from being indexed
		// below.
		if (Elements.Num() == 0)
		{
			return 0;
		}
		const uint32 KeyHash = KeyFuncs::GetKeyHash(Key);
		int32 Index = Hash[KeyHash & (HashSize - 1)].AsInteger();
		while (Index != INDEX_NONE)
		{
			FSetElement& Element = Elements[Index];
			// The next link is saved first, because removing the element frees the slot that holds
			// it.
			const int32 Next = Element.HashNextId;
			if (KeyFuncs::Matches(KeyFuncs::GetSetKey(Element.Value), Key))
			{
				Remove(FSetElementId::FromInteger(Index));
				++NumRemoved;
				if (!KeyFuncs::bAllowDuplicateKeys)
				{
					// With unique keys there is at most one match. Stopping here also means Key is
					// not read again, which matters if it referred to the element just removed.
					break;
				}
			}
			Index = Next;
		}
		return NumRemoved;
	}

	// ---- set algebra ----
	TSet Union(const TSet& Other) const
	{
		// Starts from a copy of this set, so its elements come first; where both hold an equal
		// key, the element from Other replaces it.
		TSet Result(*this);
		Result.Append(Other);
		return Result;
	}

	TSet Intersect(const TSet& Other) const
	{
		TSet Result;
		// Membership is decided by key, but the copied element comes from this set. {1, 2, 3} and
		// {2, 3, 4} give {2, 3}.
		for (const ElementType& E : *this)
		{
			if (Other.Contains(KeyFuncs::GetSetKey(E)))
			{
				Result.Add(E);
			}
		}
		return Result;
	}

	TSet Difference(const TSet& Other) const
	{
		TSet Result;
		for (const ElementType& E : *this)
		{
			if (!Other.Contains(KeyFuncs::GetSetKey(E)))
			{
				Result.Add(E);
			}
		}
		return Result;
	}

	// Tests whether Other is a subset of this set, and so returns true when Other is empty.
	bool Includes(const TSet& Other) const
	{
		for (const ElementType& E : Other)
		{
			if (!Contains(KeyFuncs::GetSetKey(E)))
			{
				return false;
			}
		}
		return true;
	}

	TArray<ElementType> Array() const
	{
		TArray<ElementType> Result;
		Result.Reserve(Num());
		for (const ElementType& E : *this)
		{
			Result.Add(E);
		}
		return Result;
	}

	template <typename PredicateType>
	void Sort(const PredicateType& Predicate)
	{
		Elements.Sort(FElementCompare<PredicateType>{Predicate});
		// Sorting gives elements new slots, so the chains must be rebuilt and ids taken earlier no
		// longer name the same elements.
		Rehash();
	}

	template <typename PredicateType>
	void StableSort(const PredicateType& Predicate)
	{
		Elements.StableSort(FElementCompare<PredicateType>{Predicate});
		Rehash();
	}

	template <typename PredicateType>
	TSet FilterByPredicate(PredicateType Pred) const
	{
		TSet Result;
		for (const ElementType& E : *this)
		{
			if (Pred(E))
			{
				Result.Add(E);
			}
		}
		return Result;
	}

	// ---- iteration (slot order) ----
	template <bool bConst>
	class TBaseIterator
	{
	public:
		using SetType = std::conditional_t<bConst, const TSet, TSet>;
		using ItElementType = std::conditional_t<bConst, const ElementType, ElementType>;
		using ElementsIt = std::conditional_t<bConst, typename TSparseArray<typename TSet::FSetElement>::TConstIterator,
			typename TSparseArray<typename TSet::FSetElement>::TIterator>;

		TBaseIterator(SetType& InSet, int32 StartIndex = 0) : Set(&InSet), It(InSet.Elements, StartIndex) {}

		TBaseIterator& operator++()
		{
			++It;
			return *this;
		}
		explicit operator bool() const { return static_cast<bool>(It); }
		bool operator!() const { return !static_cast<bool>(It); }
		ItElementType& operator*() const { return It->Value; }
		ItElementType* operator->() const { return &It->Value; }
		FSetElementId GetId() const { return FSetElementId::FromInteger(It.GetIndex()); }
		int32 GetIndex() const { return It.GetIndex(); }
		friend bool operator==(const TBaseIterator& A, const TBaseIterator& B) { return A.It == B.It; }
		friend bool operator!=(const TBaseIterator& A, const TBaseIterator& B) { return A.It != B.It; }

	protected:
		SetType* Set;
		ElementsIt It;
	};

	class TIterator : public TBaseIterator<false>
	{
	public:
		TIterator(TSet& InSet, int32 StartIndex = 0) : TBaseIterator<false>(InSet, StartIndex) {}
		// Goes through the set, not the sparse array, so that the element also leaves its chain.
		// Move on with ++ before reading the iterator again.
		void RemoveCurrent() { this->Set->Remove(this->GetId()); }
	};

	class TConstIterator : public TBaseIterator<true>
	{
	public:
		TConstIterator(const TSet& InSet, int32 StartIndex = 0) : TBaseIterator<true>(InSet, StartIndex) {}
	};

	// Adds a check to ranged-for loops by remembering the element count from when the iterator was
	// made.
	template <typename BaseIt>
	class TRangedForIterator : public BaseIt
	{
	public:
		template <typename SetT>
		TRangedForIterator(SetT& InSet, int32 StartIndex) : BaseIt(InSet, StartIndex), InitialNum(InSet.Num()) {}
		friend bool operator!=(const TRangedForIterator& A, const TRangedForIterator& B)
		{
			// This runs at each step of the loop. It compares counts alone, so replacing an
			// element under an equal key passes, while a net add or removal fails the check.
			checkf(A.Set->Num() == A.InitialNum, TEXT("Container has changed during ranged-for iteration!"));
			return A.GetIndex() != B.GetIndex();
		}

	private:
		int32 InitialNum;
	};

	TIterator CreateIterator() { return TIterator(*this); }
	TConstIterator CreateConstIterator() const { return TConstIterator(*this); }
	TRangedForIterator<TIterator> begin() { return TRangedForIterator<TIterator>(*this, 0); }
	// The end is one past the highest slot, not Num(), because holes can put elements at indices
	// beyond the count.
	TRangedForIterator<TIterator> end() { return TRangedForIterator<TIterator>(*this, GetMaxIndex()); }
	TRangedForIterator<TConstIterator> begin() const { return TRangedForIterator<TConstIterator>(*this, 0); }
	TRangedForIterator<TConstIterator> end() const { return TRangedForIterator<TConstIterator>(*this, GetMaxIndex()); }

	// Same elements, in any order.
	bool OrderIndependentCompareEqual(const TSet& Other) const
	{
		// With unique keys, equal counts and Other being contained here leave no element
		// unmatched. The count is tested first because it is cheap.
		return Num() == Other.Num() && Includes(Other);
	}

	friend bool LegacyCompareEqual(const TSet& A, const TSet& B) { return A.Elements == B.Elements; }

private:
	// One slot's content: the value plus its place in a chain. The chain fields are managed by
	// LinkElement and UnlinkElement.
	struct FSetElement
	{
		ElementType Value;
		// Slot of the next element in the same bucket; INDEX_NONE ends the chain.
		int32 HashNextId = INDEX_NONE;
		// The bucket this element was linked into, stored so that unlinking does not have to hash
		// the key again.
		int32 HashIndex = 0;

		// The condition keeps this constructor from taking FSetElement arguments. Without it,
		// copying a non-const FSetElement would prefer this template over the copy constructor.
		template <typename ArgType, typename = std::enable_if_t<!std::is_same_v<std::decay_t<ArgType>, FSetElement>>>
		explicit FSetElement(ArgType&& Arg) : Value(Forward<ArgType>(Arg))
		{
		}
		FSetElement(const FSetElement&) = default;
		FSetElement(FSetElement&&) = default;
		FSetElement& operator=(const FSetElement&) = default;
		FSetElement& operator=(FSetElement&&) = default;
		// Chain fields are left out, since they depend on the table's size and the order of adds,
		// not on the content.
		bool operator==(const FSetElement& Other) const { return Value == Other.Value; }
	};

	// Sets of pointers sort by the pointees, as arrays do.
	template <typename PredicateType>
	struct FElementCompare
	{
		const PredicateType& Predicate;
		bool operator()(const FSetElement& A, const FSetElement& B) const
		{
			return TDereferenceWrapper<ElementType, PredicateType>(Predicate)(A.Value, B.Value);
		}
	};

	// The engine's bucket count: one bucket below four elements, then a power of two.
	static int32 GetNumberOfHashBuckets(int32 NumHashedElements)
	{
		if (NumHashedElements < 4)
		{
			return 1;
		}
		// Three elements use 1 bucket. Four want 4 / 2 + 8 = 10, which rounds up to 16; 17 still
		// want 16, and 18 want 17, which doubles the table to 32. The power of two is what makes
		// the mask HashSize - 1 work.
		uint32 Wanted = static_cast<uint32>(NumHashedElements / 2 + 8);
		uint32 Buckets = 1;
		while (Buckets < Wanted)
		{
			Buckets <<= 1;
		}
		return static_cast<int32>(Buckets);
	}

	template <typename ComparableKey>
	int32 FindIndexByHash(uint32 KeyHash, const ComparableKey& Key) const
	{
		// Covers a set whose bucket table has not been built, where indexing Hash would read past
		// its end.
		if (Elements.Num() == 0 || HashSize == 0)
		{
			return INDEX_NONE;
		}
		// Chain links always point at elements: no per-step checks.
		for (int32 Index = Hash.GetData()[KeyHash & (HashSize - 1)].AsInteger(); Index != INDEX_NONE;)
		{
			// Elements that share a bucket need not have equal hashes, so the key itself is
			// compared at each link. With 16 buckets, hashes 5 and 37 both land in bucket 5.
			const FSetElement& Element = Elements.GetAllocatedUnchecked(Index);
			if (KeyFuncs::Matches(KeyFuncs::GetSetKey(Element.Value), Key))
			{
				return Index;
			}
			Index = Element.HashNextId;
		}
		return INDEX_NONE;
	}

	// Puts the element at the head of its chain, so no walk is needed. The element must not be in
	// a chain already, because its old next link is overwritten.
	void LinkElement(int32 Index, const FSetElement& Element, uint32 KeyHash) const
	{
		FSetElement& Mutable = const_cast<FSetElement&>(Element);
		Mutable.HashIndex = static_cast<int32>(KeyHash & (HashSize - 1));
		Mutable.HashNextId = Hash[Mutable.HashIndex].AsInteger();
		Hash[Mutable.HashIndex] = FSetElementId::FromInteger(Index);
	}

	void UnlinkElement(int32 ElementIndex)
	{
		FSetElement& Element = Elements[ElementIndex];
		FSetElementId& Bucket = Hash[Element.HashIndex];
		// A head element is referred to by the bucket, not by another element, so the bucket
		// itself moves on to the next one.
		if (Bucket.AsInteger() == ElementIndex)
		{
			Bucket = FSetElementId::FromInteger(Element.HashNextId);
			return;
		}
		for (int32 Index = Bucket.AsInteger(); Index != INDEX_NONE; Index = Elements[Index].HashNextId)
		{
			// The links run one way, so the walk looks for the element just before this one. In a
			// chain 7, 4, 2, removing 4 makes slot 7 point to 2.
			if (Elements[Index].HashNextId == ElementIndex)
			{
				Elements[Index].HashNextId = Element.HashNextId;
				return;
			}
		}
	}

	// Grows the bucket table when the element count calls for it; true if it rehashed.
	bool ConditionalRehash(int32 NumHashedElements)
	{
		const int32 Desired = GetNumberOfHashBuckets(NumHashedElements);
		// The table grows but does not shrink here, so removing elements causes no rebuild.
		// HashSize is set before the call because Rehash keeps a nonzero size.
		if (NumHashedElements > 0 && (HashSize == 0 || HashSize < Desired))
		{
			HashSize = Desired;
			Rehash();
			return true;
		}
		return false;
	}

	void Rehash()
	{
		if (HashSize == 0)
		{
			HashSize = GetNumberOfHashBuckets(Elements.Num());
		}
		// Emptying the array first makes SetNum create fresh, invalid heads. Resizing alone would
		// keep the old ones and chain elements to outdated slots.
		Hash.Reset();
		Hash.SetNum(HashSize);
		for (auto It = Elements.CreateIterator(); It; ++It)
		{
			// Keys are hashed again because the stored bucket numbers belong to the old table.
			// Slots are visited in order, so the highest slot in a bucket ends up at its head.
			LinkElement(It.GetIndex(), *It, KeyFuncs::GetKeyHash(KeyFuncs::GetSetKey(It->Value)));
		}
	}

	TSparseArray<FSetElement> Elements;
	// Chain heads by bucket number. It is mutable because LinkElement is const and still writes
	// here.
	mutable TArray<FSetElementId> Hash;
	int32 HashSize = 0;
};

template <typename ElementType, typename KeyFuncs, typename Allocator>
uint32 GetTypeHash(const TSet<ElementType, KeyFuncs, Allocator>& Set)
{
	// Adding the hashes makes the result independent of slot order, so sets with equal keys hash
	// alike however they were built. The unsigned sum may wrap, and an empty set gives 0.
	uint32 Hash = 0;
	for (const ElementType& E : Set)
	{
		Hash += KeyFuncs::GetKeyHash(KeyFuncs::GetSetKey(E));
	}
	return Hash;
}
