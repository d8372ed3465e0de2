/*
 * Stores key/value pairs and answers lookups by key, leaving storage, hashing and slots to one
 * member set, Pairs. TMapBase forwards calls there and unwraps the found pair so callers get its
 * value. The key-function structs make the set hash and compare just the Key half, and their
 * duplicate flag decides whether an add replaces the entry under an equal key or sits beside it.
 * TMap turns the flag off and adds find-or-add, append and checked access; TMultiMap turns it on
 * and adds searches by key and value. References handed out point into the set's storage, so
 * growing, sorting or compacting can leave them stale.
 */
#pragma once

// TMap and TMultiMap: a TSet of TPair<Key, Value> keyed on the pair's Key.
// Slot indices are those of the underlying set: FindId, GetMaxIndex, IsValidId
// and Get(FSetElementId) reach entries by slot; iteration runs in slot order.
// Add on an existing key replaces the stored pair (key spelling included) in
// its slot.

#include <initializer_list>
#include <type_traits>

#include "Containers/Array.h"
#include "Containers/Set.h"
#include "CoreTypes.h"
#include "Templates/Tuple.h"
#include "Templates/UnrealTemplate.h"

// These functions are what make a set of pairs behave as a map: the set asks GetSetKey for the
// part to hash, so two pairs with equal keys and different values count as the same element. A
// replacement must keep one rule: keys that Matches calls equal must get equal hashes, or lookups
// search the wrong bucket.
template <typename KeyType, typename ValueType, bool bInAllowDuplicateKeys>
struct TDefaultMapKeyFuncs : BaseKeyFuncs<TPair<KeyType, ValueType>, KeyType, bInAllowDuplicateKeys>
{
	using KeyInitType = const KeyType&;
	using ElementInitType = const TPair<KeyType, ValueType>&;

	static KeyInitType GetSetKey(ElementInitType Element) { return Element.Key; }
	// B may be another type than the key, which lets the set's by-hash lookups compare without
	// building a KeyType.
	template <typename ComparableKey>
	static bool Matches(KeyInitType A, const ComparableKey& B) { return A == B; }
	template <typename ComparableKey>
	static uint32 GetKeyHash(const ComparableKey& Key) { return GetTypeHash(Key); }
};

template <typename KeyType, typename ValueType, bool bInAllowDuplicateKeys>
struct TDefaultMapHashableKeyFuncs : TDefaultMapKeyFuncs<KeyType, ValueType, bInAllowDuplicateKeys>
{
};

template <typename KeyType, typename ValueType, typename SetAllocator, typename KeyFuncs>
class TMapBase
{
public:
	using KeyConstPointerType = const KeyType&;
	using KeyInitType = const KeyType&;
	using ValueInitType = const ValueType&;
	using ElementType = TPair<KeyType, ValueType>;
	using ElementSetType = TSet<ElementType, KeyFuncs, SetAllocator>;

	TMapBase() = default;
	TMapBase(const TMapBase&) = default;
	TMapBase(TMapBase&&) noexcept = default;
	TMapBase& operator=(const TMapBase&) = default;
	TMapBase& operator=(TMapBase&&) noexcept = default;

	// Reserves for the full list up front. When keys must be unique, a later pair replaces an
	// earlier one with an equal key: {{1, A}, {1, B}} ends as one entry holding B.
	TMapBase(std::initializer_list<ElementType> InitList)
	{
		Pairs.Reserve(static_cast<int32>(InitList.size()));
		for (const ElementType& Pair : InitList)
		{
			Pairs.Emplace(Pair);
		}
	}

	// ---- sizes and slots ----
	int32 Num() const { return Pairs.Num(); }
	bool IsEmpty() const { return Pairs.IsEmpty(); }
	int32 GetMaxIndex() const { return Pairs.GetMaxIndex(); }
	bool IsValidId(FSetElementId Id) const { return Pairs.IsValidId(Id); }
	ElementType& Get(FSetElementId Id) { return Pairs.Get(Id); }
	const ElementType& Get(FSetElementId Id) const { return Pairs.Get(Id); }
	// A miss comes back as an id whose IsValidId() is false, so test it before passing it to Get
	// or Remove.
	FSetElementId FindId(KeyInitType Key) const { return Pairs.FindId(Key); }

	void Empty(int32 ExpectedNumElements = 0) { Pairs.Empty(ExpectedNumElements); }
	void Reset() { Pairs.Reset(); }
	void Reserve(int32 Number) { Pairs.Reserve(Number); }
	void Shrink() { Pairs.Shrink(); }
	void Compact() { Pairs.Compact(); }
	void CompactStable() { Pairs.CompactStable(); }

	// ---- adding ----
	ValueType& Add(const KeyType& InKey, const ValueType& InValue) { return Emplace(InKey, InValue); }
	ValueType& Add(const KeyType& InKey, ValueType&& InValue) { return Emplace(InKey, MoveTemp(InValue)); }
	ValueType& Add(KeyType&& InKey, const ValueType& InValue) { return Emplace(MoveTemp(InKey), InValue); }
	ValueType& Add(KeyType&& InKey, ValueType&& InValue) { return Emplace(MoveTemp(InKey), MoveTemp(InValue)); }
	// Adding a key alone stores a default value. In a TMap this also overwrites the value of a key
	// that is already present; FindOrAdd is the call that keeps it.
	ValueType& Add(const KeyType& InKey) { return Emplace(InKey); }
	ValueType& Add(KeyType&& InKey) { return Emplace(MoveTemp(InKey)); }
	ValueType& Add(const TPair<KeyType, ValueType>& InPair) { return Emplace(InPair.Key, InPair.Value); }

	// Builds the whole pair first, then moves it into the set. The id returned by the set names
	// either the new slot or, for a replaced key, the old one, so reading the value back through
	// it is right in both cases.
	template <typename InitKeyType, typename InitValueType>
	ValueType& Emplace(InitKeyType&& InKey, InitValueType&& InValue)
	{
		const FSetElementId Id = Pairs.Emplace(ElementType(Forward<InitKeyType>(InKey), Forward<InitValueType>(InValue)));
		return Pairs.Get(Id).Value;
	}

	template <typename InitKeyType>
	ValueType& Emplace(InitKeyType&& InKey)
	{
		// ValueType() value-initializes, so a plain number starts at zero and a pointer at null.
		const FSetElementId Id = Pairs.Emplace(ElementType(Forward<InitKeyType>(InKey), ValueType()));
		return Pairs.Get(Id).Value;
	}

	// ---- finding ----
	ValueType* Find(KeyConstPointerType Key)
	{
		ElementType* Pair = Pairs.Find(Key);
		return Pair ? &Pair->Value : nullptr;
	}

	const ValueType* Find(KeyConstPointerType Key) const
	{
		const ElementType* Pair = Pairs.Find(Key);
		return Pair ? &Pair->Value : nullptr;
	}

	ValueType& FindChecked(KeyConstPointerType Key)
	{
		ElementType* Pair = Pairs.Find(Key);
		checkf(Pair != nullptr, TEXT("Key not found in map"));
		return Pair->Value;
	}

	const ValueType& FindChecked(KeyConstPointerType Key) const
	{
		const ElementType* Pair = Pairs.Find(Key);
		checkf(Pair != nullptr, TEXT("Key not found in map"));
		return Pair->Value;
	}

	// Returns a copy, so the result outlives later changes to the map. A missing key and a stored
	// default value look the same here; use Find or Contains to tell them apart.
	ValueType FindRef(KeyConstPointerType Key) const
	{
		const ElementType* Pair = Pairs.Find(Key);
		return Pair ? Pair->Value : ValueType();
	}

	ValueType FindRef(KeyConstPointerType Key, ValueType Default) const
	{
		const ElementType* Pair = Pairs.Find(Key);
		return Pair ? Pair->Value : Default;
	}

	bool Contains(KeyConstPointerType Key) const { return Pairs.Contains(Key); }

	// The key of the first entry (in slot order) holding Value.
	const KeyType* FindKey(ValueInitType Value) const
	{
		// Values are not hashed, so this walks the slots one after another and its cost grows with
		// the map. ValueType needs operator==.
		for (const ElementType& Pair : Pairs)
		{
			if (Pair.Value == Value)
			{
				return &Pair.Key;
			}
		}
		return nullptr;
	}

	// ---- removing ----
	// Removes the entries under Key; returns how many went.
	int32 Remove(KeyConstPointerType Key) { return Pairs.Remove(Key); }
	// The id must name an occupied slot, as the set checks this; the key overload accepts a
	// missing key and returns 0.
	void Remove(FSetElementId Id) { Pairs.Remove(Id); }

	// ---- arrays ----
	template <typename Allocator>
	void GenerateKeyArray(TArray<KeyType, Allocator>& OutArray) const
	{
		// Drops what the caller had in the array and makes room for one key per entry. Keys repeat
		// here when a multimap holds several values under one key, unlike in GetKeys.
		OutArray.Empty(Pairs.Num());
		for (const ElementType& Pair : Pairs)
		{
			OutArray.Add(Pair.Key);
		}
	}

	template <typename Allocator>
	void GenerateValueArray(TArray<ValueType, Allocator>& OutArray) const
	{
		OutArray.Empty(Pairs.Num());
		for (const ElementType& Pair : Pairs)
		{
			OutArray.Add(Pair.Value);
		}
	}

	// The distinct keys, in slot order; returns their number.
	template <typename Allocator>
	int32 GetKeys(TArray<KeyType, Allocator>& OutKeys) const
	{
		OutKeys.Reset();
		// Visited remembers the keys already written, so the output keeps the order of first
		// appearance. Slots holding keys 1, 1, 2 give {1, 2} and a return value of 2.
		TSet<KeyType> Visited;
		for (const ElementType& Pair : Pairs)
		{
			bool bAlready = false;
			Visited.Add(Pair.Key, &bAlready);
			if (!bAlready)
			{
				OutKeys.Add(Pair.Key);
			}
		}
		return OutKeys.Num();
	}

	int32 GetKeys(TSet<KeyType>& OutKeys) const
	{
		// The output set drops repeated keys by itself, so no second set is needed, and the
		// returned count is that of distinct keys.
		OutKeys.Reset();
		for (const ElementType& Pair : Pairs)
		{
			OutKeys.Add(Pair.Key);
		}
		return OutKeys.Num();
	}

	// ---- ordering (rebuilds the slots densely; pointer keys or values sort by the pointees) ----
	template <typename PredicateType>
	void KeySort(const PredicateType& Predicate)
	{
		Pairs.Sort(FKeyCompare<PredicateType>{Predicate});
	}

	template <typename PredicateType>
	void ValueSort(const PredicateType& Predicate)
	{
		Pairs.Sort(FValueCompare<PredicateType>{Predicate});
	}

	template <typename PredicateType>
	void KeyStableSort(const PredicateType& Predicate)
	{
		Pairs.StableSort(FKeyCompare<PredicateType>{Predicate});
	}

	template <typename PredicateType>
	void ValueStableSort(const PredicateType& Predicate)
	{
		Pairs.StableSort(FValueCompare<PredicateType>{Predicate});
	}

	bool OrderIndependentCompareEqual(const TMapBase& Other) const
	{
		// With unique keys, equal counts make a one-way check enough: if each pair here has its
		// match in Other, Other has no room for an extra key.
		if (Num() != Other.Num())
		{
			return false;
		}
		for (const ElementType& Pair : Pairs)
		{
			const ValueType* OtherValue = Other.Find(Pair.Key);
			if (!OtherValue || !(*OtherValue == Pair.Value))
			{
				return false;
			}
		}
		return true;
	}

	// ---- iteration (slot order) ----
	template <bool bConst>
	class TBaseIterator
	{
	public:
		using SetItType = std::conditional_t<bConst, typename ElementSetType::TConstIterator, typename ElementSetType::TIterator>;
		using ItKeyType = std::conditional_t<bConst, const KeyType, KeyType>;
		using ItValueType = std::conditional_t<bConst, const ValueType, ValueType>;
		using ItPairType = std::conditional_t<bConst, const ElementType, ElementType>;

		explicit TBaseIterator(const SetItType& InIt) : It(InIt) {}

		TBaseIterator& operator++()
		{
			++It;
			return *this;
		}
		explicit operator bool() const { return static_cast<bool>(It); }
		bool operator!() const { return !static_cast<bool>(It); }
		// The mutable iterator gives a writable key, but writing to it does not move the entry to
		// another bucket. Its hash and equality must stay as they were.
		ItKeyType& Key() const { return It->Key; }
		ItValueType& Value() const { return It->Value; }
		ItPairType& operator*() const { return *It; }
		ItPairType* operator->() const { return &*It; }
		FSetElementId GetId() const { return It.GetId(); }

	protected:
		SetItType It;
	};

	class TIterator : public TBaseIterator<false>
	{
	public:
		explicit TIterator(TMapBase& InMap) : TBaseIterator<false>(InMap.Pairs.CreateIterator()) {}
		// Frees the slot under the iterator, so Key() and Value() must not be read again until ++
		// has moved on. This is the way to remove during a loop; ranged-for checks that the count
		// stays the same.
		void RemoveCurrent() { this->It.RemoveCurrent(); }
	};

	class TConstIterator : public TBaseIterator<true>
	{
	public:
		explicit TConstIterator(const TMapBase& InMap) : TBaseIterator<true>(InMap.Pairs.CreateConstIterator()) {}
	};

	TIterator CreateIterator() { return TIterator(*this); }
	TConstIterator CreateConstIterator() const { return TConstIterator(*this); }

	// Ranged-for uses the set's own iterators, so the loop variable is the pair itself and the
	// set's check against changes during the loop applies.
	auto begin() { return Pairs.begin(); }
	auto end() { return Pairs.end(); }
	auto begin() const { return Pairs.begin(); }
	auto end() const { return Pairs.end(); }

protected:
	template <typename PredicateType>
	struct FKeyCompare
	{
		const PredicateType& Predicate;
		bool operator()(const ElementType& A, const ElementType& B) const
		{
			return TDereferenceWrapper<KeyType, PredicateType>(Predicate)(A.Key, B.Key);
		}
	};

	template <typename PredicateType>
	struct FValueCompare
	{
		const PredicateType& Predicate;
		bool operator()(const ElementType& A, const ElementType& B) const
		{
			return TDereferenceWrapper<ValueType, PredicateType>(Predicate)(A.Value, B.Value);
		}
	};

	// The map's whole state. Derived classes work on it directly when they need ids or removal
	// while iterating.
	ElementSetType Pairs;
};

// The false in the default key functions forbids duplicate keys, which is why an add on a present
// key replaces its pair.
template <typename InKeyType, typename InValueType, typename SetAllocator = FDefaultSetAllocator,
	typename KeyFuncs = TDefaultMapHashableKeyFuncs<InKeyType, InValueType, false>>
class TMap : public TMapBase<InKeyType, InValueType, SetAllocator, KeyFuncs>
{
	using Super = TMapBase<InKeyType, InValueType, SetAllocator, KeyFuncs>;

public:
	using KeyType = InKeyType;
	using ValueType = InValueType;
	using typename Super::ElementType;
	using typename Super::KeyConstPointerType;

	TMap() = default;
	TMap(const TMap&) = default;
	TMap(TMap&&) noexcept = default;
	TMap& operator=(const TMap&) = default;
	TMap& operator=(TMap&&) noexcept = default;

	TMap(std::initializer_list<TPair<KeyType, ValueType>> InitList) : Super(InitList) {}

	// The value under Key; adds a default value when the key is missing.
	ValueType& FindOrAdd(const KeyType& Key)
	{
		// The search must come first: going straight to Add would replace the stored value with a
		// default one.
		if (ValueType* Found = this->Find(Key))
		{
			return *Found;
		}
		return this->Add(Key);
	}

	ValueType& FindOrAdd(KeyType&& Key)
	{
		if (ValueType* Found = this->Find(Key))
		{
			return *Found;
		}
		// The key is moved from just on this path, so a caller's key is left intact when the entry
		// already exists.
		return this->Add(MoveTemp(Key));
	}

	// Value is used just when the key is missing. With {1: 5} stored, FindOrAdd(1, 9) returns the
	// 5 and FindOrAdd(2, 9) stores the 9.
	template <typename InitValueType>
	ValueType& FindOrAdd(const KeyType& Key, InitValueType&& Value)
	{
		if (ValueType* Found = this->Find(Key))
		{
			return *Found;
		}
		return this->Emplace(Key, Forward<InitValueType>(Value));
	}

	// On a miss it returns false and leaves OutRemovedValue as it was. One lookup serves both the
	// read and the removal, since the id is reused.
	bool RemoveAndCopyValue(KeyConstPointerType Key, ValueType& OutRemovedValue)
	{
		const FSetElementId Id = this->Pairs.FindId(Key);
		if (!Id.IsValidId())
		{
			return false;
		}
		// The value has to be moved out before Remove, which destroys the pair in that slot.
		OutRemovedValue = MoveTemp(this->Pairs.Get(Id).Value);
		this->Pairs.Remove(Id);
		return true;
	}

	ValueType FindAndRemoveChecked(KeyConstPointerType Key)
	{
		const FSetElementId Id = this->Pairs.FindId(Key);
		checkf(Id.IsValidId(), TEXT("Key not found in map"));
		ValueType Result = MoveTemp(this->Pairs.Get(Id).Value);
		this->Pairs.Remove(Id);
		return Result;
	}

	void Append(const TMap& Other)
	{
		// Its own pairs are already here.
		if (&Other == this)
		{
			return;
		}
		// Sized as if no keys overlap: 3 entries plus 5 reserve for 8, even if fewer remain. Where
		// keys do overlap, the value from Other wins.
		this->Reserve(this->Num() + Other.Num());
		for (const ElementType& Pair : Other)
		{
			this->Add(Pair.Key, Pair.Value);
		}
	}

	void Append(TMap&& Other)
	{
		// Without this test, appending a map to itself would end in the Empty() below and lose its
		// contents.
		if (&Other == this)
		{
			return;
		}
		this->Reserve(this->Num() + Other.Num());
		for (ElementType& Pair : Other)
		{
			this->Add(MoveTemp(Pair.Key), MoveTemp(Pair.Value));
		}
		// The loop leaves Other holding moved-from keys that may no longer match their buckets, so
		// its entries are cleared before anyone can look them up.
		Other.Empty();
	}

	template <typename PredicateType>
	TMap FilterByPredicate(PredicateType Pred) const
	{
		// Copies the accepted pairs into a new map, so holes in this map's slots are not carried
		// over and slot ids differ between the two.
		TMap Result;
		for (const ElementType& Pair : *this)
		{
			if (Pred(Pair))
			{
				Result.Add(Pair.Key, Pair.Value);
			}
		}
		return Result;
	}

	// Checked access: the key must be present.
	ValueType& operator[](KeyConstPointerType Key) { return this->FindChecked(Key); }
	const ValueType& operator[](KeyConstPointerType Key) const { return this->FindChecked(Key); }
};

// The true in the default key functions lets equal keys share the map, so Add puts a new entry
// beside the old ones, even for an identical key and value. AddUnique avoids that repeat.
template <typename InKeyType, typename InValueType, typename SetAllocator = FDefaultSetAllocator,
	typename KeyFuncs = TDefaultMapHashableKeyFuncs<InKeyType, InValueType, true>>
class TMultiMap : public TMapBase<InKeyType, InValueType, SetAllocator, KeyFuncs>
{
	using Super = TMapBase<InKeyType, InValueType, SetAllocator, KeyFuncs>;

public:
	using KeyType = InKeyType;
	using ValueType = InValueType;
	using typename Super::ElementType;
	using typename Super::KeyConstPointerType;

	TMultiMap() = default;

	TMultiMap(std::initializer_list<TPair<KeyType, ValueType>> InitList) : Super(InitList) {}

	// The values under Key, in slot order.
	template <typename Allocator>
	void MultiFind(KeyConstPointerType Key, TArray<ValueType, Allocator>& OutValues, bool bMaintainOrder = false) const
	{
		(void)bMaintainOrder;
		// Scans the slots rather than the key's bucket chain, because a chain starts with the last
		// linked entry and would not give slot order. That order holds whatever bMaintainOrder
		// says. Results are appended; the array is not cleared first.
		for (const ElementType& Pair : this->Pairs)
		{
			if (Pair.Key == Key)
			{
				OutValues.Add(Pair.Value);
			}
		}
	}

	template <typename Allocator>
	void MultiFindPointer(KeyConstPointerType Key, TArray<const ValueType*, Allocator>& OutValues) const
	{
		for (const ElementType& Pair : this->Pairs)
		{
			if (Pair.Key == Key)
			{
				// These pointers lead into the map, so they must not be kept across changes to it.
				OutValues.Add(&Pair.Value);
			}
		}
	}

	// Unique means the key and value together. With {1: 5} stored, AddUnique(1, 5) returns the
	// stored value, while AddUnique(1, 6) adds a second entry under 1.
	ValueType& AddUnique(const KeyType& Key, const ValueType& Value)
	{
		if (ValueType* Found = FindPair(Key, Value))
		{
			return *Found;
		}
		return this->Add(Key, Value);
	}

	ValueType* FindPair(KeyConstPointerType Key, const ValueType& Value)
	{
		for (ElementType& Pair : this->Pairs)
		{
			if (Pair.Key == Key && Pair.Value == Value)
			{
				return &Pair.Value;
			}
		}
		return nullptr;
	}

	const ValueType* FindPair(KeyConstPointerType Key, const ValueType& Value) const
	{
		// Casting const away lets both overloads share one loop; the non-const version just reads,
		// and the result becomes const again on return.
		return const_cast<TMultiMap*>(this)->FindPair(Key, Value);
	}

	using Super::Remove;

	// Key and Value may live in the map (It.Key()): copies are compared, as
	// the elements they came from may go first.
	int32 Remove(KeyConstPointerType InKey)
	{
		// With duplicates allowed, the set goes on comparing against the key after its first
		// removal, so a reference into a removed entry would be dead by then.
		const KeyType Key = InKey;
		return Super::Remove(Key);
	}

	int32 Remove(KeyConstPointerType InKey, const ValueType& InValue)
	{
		const KeyType Key = InKey;
		const ValueType Value = InValue;
		int32 NumRemoved = 0;
		// An explicit iterator is needed because entries go during the walk, which ranged-for
		// checks against. Identical pairs are removed together and counted.
		for (auto It = this->Pairs.CreateIterator(); It; ++It)
		{
			if (It->Key == Key && It->Value == Value)
			{
				It.RemoveCurrent();
				++NumRemoved;
			}
		}
		return NumRemoved;
	}

	// Takes the first match in slot order and returns 1, or 0 if there is none. No copies are
	// needed: the loop ends at the removal, so the arguments are not read afterwards.
	int32 RemoveSingle(KeyConstPointerType Key, const ValueType& Value)
	{
		for (auto It = this->Pairs.CreateIterator(); It; ++It)
		{
			if (It->Key == Key && It->Value == Value)
			{
				It.RemoveCurrent();
				return 1;
			}
		}
		return 0;
	}

	// Counts the entries under one key by scanning the whole map, so it costs far more than the
	// total count.
	int32 Num(KeyConstPointerType Key) const
	{
		int32 Count = 0;
		for (const ElementType& Pair : this->Pairs)
		{
			if (Pair.Key == Key)
			{
				++Count;
			}
		}
		return Count;
	}

	// Declaring Num(Key) in this class hides the base's Num(), so the total count is offered again
	// here.
	int32 Num() const { return Super::Num(); }
};
