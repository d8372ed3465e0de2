// Containers whose element types exist only at run time. Native code never
// names such a container, so no C++ TArray/TSet/TMap has to share their
// layout; their elements are made, copied and destroyed through the inner
// properties.

#include <unordered_map>
#include <vector>

#include "ObjectInternals.h"

namespace
{
	// Aligned operator new needs an alignment of at least 1. A block has to be released with the
	// alignment it was allocated with, so allocation and release both go through this function.
	std::align_val_t AlignOf(const FProperty* P)
	{
		return std::align_val_t(static_cast<size_t>(std::max(1, P->GetMinAlignment())));
	}

	// ---- arrays: data, count, capacity ----
	struct FRuntimeArray
	{
		// Elements 0 to Num - 1 are initialized; the room from Num to Max - 1 holds no live
		// values. Data moves when the array grows, so element pointers do not survive a Reserve
		// that reallocates.
		uint8* Data = nullptr;
		int32 Num = 0;
		int32 Max = 0;
	};

	class FRuntimeArrayOps final : public FScriptArrayOps
	{
	public:
		explicit FRuntimeArrayOps(const FProperty* InInner) : FScriptArrayOps(sizeof(FRuntimeArray), alignof(FRuntimeArray)), Inner(InInner) {}

		int32 Num(const void* P) const override { return static_cast<const FRuntimeArray*>(P)->Num; }
		uint8* GetData(void* P) const override { return static_cast<FRuntimeArray*>(P)->Data; }
		// Shrinking destroys the tail but keeps the capacity. Growing may move the buffer, then
		// initializes the new elements, so everything below Num stays a live value.
		void Resize(void* P, int32 NewNum) const override
		{
			FRuntimeArray& A = *static_cast<FRuntimeArray*>(P);
			if (NewNum < A.Num)
			{
				for (int32 I = NewNum; I < A.Num; ++I) { Inner->DestroyValue(Element(A, I)); }
				A.Num = NewNum;
				return;
			}
			Reserve(A, NewNum);
			for (int32 I = A.Num; I < NewNum; ++I) { Inner->InitializeValue(Element(A, I)); }
			A.Num = NewNum;
		}
		// With 4 elements, Insert(1, 2) resizes to 6, copies 3 to 5, 2 to 4 and 1 to 3, then
		// clears 1 and 2. Going from the top down keeps a source from being overwritten before it
		// is read.
		void Insert(void* P, int32 Index, int32 Count) const override
		{
			FRuntimeArray& A = *static_cast<FRuntimeArray*>(P);
			check(Index >= 0 && Index <= A.Num && Count >= 0);
			const int32 OldNum = A.Num;
			Resize(P, OldNum + Count);
			// Elements are not known to be relocatable bytewise: copy the tail up.
			for (int32 I = OldNum - 1; I >= Index; --I) { Inner->CopyCompleteValue(Element(A, I + Count), Element(A, I)); }
			// Stops at OldNum because slots from there on were freshly initialized by Resize.
			// Inserting 3 at index 1 of 2 elements clears slot 1 only; slots 2 and 3 are already
			// default.
			for (int32 I = Index; I < Index + Count && I < OldNum; ++I) { Inner->ClearValue(Element(A, I)); }
		}
		// Copies the tail down from the front, then lets Resize destroy the surplus. Removing 2 at
		// index 1 of 5 copies 3 to 1 and 4 to 2, and the old 3 and 4 are destroyed.
		void Remove(void* P, int32 Index, int32 Count) const override
		{
			FRuntimeArray& A = *static_cast<FRuntimeArray*>(P);
			check(Index >= 0 && Count >= 0 && Index + Count <= A.Num);
			for (int32 I = Index; I + Count < A.Num; ++I) { Inner->CopyCompleteValue(Element(A, I), Element(A, I + Count)); }
			Resize(P, A.Num - Count);
		}
		void Empty(void* P, int32 Slack) const override
		{
			FRuntimeArray& A = *static_cast<FRuntimeArray*>(P);
			Resize(P, 0);
			// Slack 0 gives the memory back. Otherwise the present buffer is kept and grows only
			// if it is smaller than Slack.
			if (Slack == 0) { FreeData(A); }
			else { Reserve(A, Slack); }
		}
		void Swap(void* P, int32 X, int32 Y) const override
		{
			FRuntimeArray& A = *static_cast<FRuntimeArray*>(P);
			if (X == Y) { return; }
			std::vector<uint8> Temp(static_cast<size_t>(Inner->GetSize()));
			// The vector holds plain bytes, so the temporary element has to be initialized before
			// it is copied into and destroyed by hand afterwards; the vector frees the memory
			// alone.
			Inner->InitializeValue(Temp.data());
			Inner->CopyCompleteValue(Temp.data(), Element(A, X));
			Inner->CopyCompleteValue(Element(A, X), Element(A, Y));
			Inner->CopyCompleteValue(Element(A, Y), Temp.data());
			Inner->DestroyValue(Temp.data());
		}
		void Construct(void* P) const override { new (P) FRuntimeArray(); }
		void Destruct(void* P) const override
		{
			// Elements go first, since freeing the buffer does not run their destructors. The
			// header is left as an empty array.
			Resize(P, 0);
			FreeData(*static_cast<FRuntimeArray*>(P));
		}
		void Copy(void* D, const void* S) const override
		{
			if (D == S) { return; }
			const FRuntimeArray& Src = *static_cast<const FRuntimeArray*>(S);
			// Destination elements that already exist are assigned over rather than rebuilt, and a
			// large enough buffer is reused. D must therefore be a constructed array. The
			// self-copy test above spares needless element copies.
			Resize(D, Src.Num);
			FRuntimeArray& Dst = *static_cast<FRuntimeArray*>(D);
			for (int32 I = 0; I < Src.Num; ++I) { Inner->CopyCompleteValue(Element(Dst, I), Src.Data + I * Stride()); }
		}

	private:
		// Elements lie GetSize bytes apart with no padding added, so an element's size has to be a
		// multiple of its alignment.
		int32 Stride() const { return Inner->GetSize(); }
		uint8* Element(FRuntimeArray& A, int32 I) const { return A.Data + I * Stride(); }
		void Reserve(FRuntimeArray& A, int32 Capacity) const
		{
			if (Capacity <= A.Max) { return; }
			// At least doubles the capacity so that repeated appends seldom reallocate: with Max
			// 4, a request for 5 gives 8, while a request for 20 gives 20.
			const int32 NewMax = std::max(Capacity, A.Max * 2);
			const size_t Bytes = static_cast<size_t>(NewMax) * static_cast<size_t>(Stride());
			uint8* NewData = static_cast<uint8*>(::operator new(Bytes, AlignOf(Inner)));
			std::memset(NewData, 0, Bytes);
			for (int32 I = 0; I < A.Num; ++I)
			{
				// Each element is made anew, copied and then destroyed at its old address, because
				// a bytewise move could break a type that points into itself.
				Inner->InitializeValue(NewData + I * Stride());
				Inner->CopyCompleteValue(NewData + I * Stride(), Element(A, I));
				Inner->DestroyValue(Element(A, I));
			}
			if (A.Data) { ::operator delete(A.Data, AlignOf(Inner)); }
			A.Data = NewData;
			A.Max = NewMax;
		}
		void FreeData(FRuntimeArray& A) const
		{
			if (A.Data) { ::operator delete(A.Data, AlignOf(Inner)); }
			A.Data = nullptr;
			A.Max = 0;
		}

		// Not deleted here, so it must outlive this object.
		const FProperty* Inner;
	};

	// ---- sets and maps: slots with holes ----
	// Each slot is a block of its own (key, then the value at its alignment),
	// so an entry never moves while it lives, and a pointer to it stays good
	// until it is removed.
	struct FRuntimeSparse
	{
		// The position in this vector is the index that callers see. Null marks a hole, so
		// removing one entry does not shift the others.
		std::vector<uint8*> Slots;
		// Indices of the holes, the last one freed being reused first. Num equals the size of
		// Slots minus the size of this list.
		std::vector<int32> FreeSlots;
		// Maps a key's hash to its slot index. Different keys can share a hash, hence a multimap
		// and the comparison in Find.
		std::unordered_multimap<uint32, int32> Hash;
		int32 Num = 0;
	};

	struct FRuntimeSparseValue
	{
		// The container's value inside its owner is this one pointer. It is valid between
		// Construct and Destruct, and the other operations follow it without a test.
		FRuntimeSparse* Storage = nullptr;
	};

	class FRuntimeSparseCore
	{
	public:
		// Works out the layout shared by all slots. A null InValue means a set, whose slots hold
		// the key alone.
		FRuntimeSparseCore(const FProperty* InKey, const FProperty* InValue) : Key(InKey), Value(InValue)
		{
			ValueOffset = 0;
			int32 Size = Key->GetSize();
			Align = std::max(1, Key->GetMinAlignment());
			if (Value)
			{
				const int32 A = std::max(1, Value->GetMinAlignment());
				// Rounds the key size up to the value's alignment: a 4-byte key and a value
				// aligned to 8 give (4 + 7) / 8 * 8 = 8, so an 8-byte value makes a 16-byte slot.
				ValueOffset = (Size + A - 1) / A * A;
				Size = ValueOffset + Value->GetSize();
				Align = std::max(Align, A);
			}
			SlotSize = std::max(1, Size);
		}

		static FRuntimeSparse& S(void* P) { return *static_cast<FRuntimeSparseValue*>(P)->Storage; }
		static const FRuntimeSparse& S(const void* P) { return *static_cast<const FRuntimeSparseValue*>(P)->Storage; }

		void Construct(void* P) const { static_cast<FRuntimeSparseValue*>(P)->Storage = new FRuntimeSparse(); }
		void Destruct(void* P) const
		{
			// Slots holds raw pointers, so deleting the storage alone would leak the blocks and
			// skip the destructors of keys and values.
			Empty(P, 0);
			delete static_cast<FRuntimeSparseValue*>(P)->Storage;
			static_cast<FRuntimeSparseValue*>(P)->Storage = nullptr;
		}
		void Copy(void* D, const void* Src) const
		{
			// Without this test, emptying D would destroy the source of a self-copy.
			if (D == Src) { return; }
			Empty(D, 0);
			const FRuntimeSparse& From = S(Src);
			FRuntimeSparse& To = S(D);
			// The copy keeps the slots (and holes) of the original, as a TSet copy does.
			To.Slots.assign(From.Slots.size(), nullptr);
			for (size_t I = 0; I < From.Slots.size(); ++I)
			{
				if (From.Slots[I])
				{
					uint8* Slot = NewSlot();
					Key->CopyCompleteValue(Slot, From.Slots[I]);
					if (Value) { Value->CopyCompleteValue(Slot + ValueOffset, From.Slots[I] + ValueOffset); }
					To.Slots[I] = Slot;
					// The index is the same as in the source, so with slots a, hole, c the entry c
					// is still found at 2.
					To.Hash.emplace(HashOf(Slot), static_cast<int32>(I));
				}
			}
			// Later additions to the copy fill the same holes in the same order as in the
			// original.
			To.FreeSlots = From.FreeSlots;
			To.Num = From.Num;
		}

		int32 Num(const void* P) const { return S(P).Num; }
		// Counts holes too. A walk over the entries runs up to this value, not up to Num, and
		// skips indices that IsValidIndex rejects.
		int32 GetMaxIndex(const void* P) const { return static_cast<int32>(S(P).Slots.size()); }
		bool IsValidIndex(const void* P, int32 Index) const
		{
			return Index >= 0 && Index < GetMaxIndex(P) && S(P).Slots[static_cast<size_t>(Index)] != nullptr;
		}
		// Index must pass IsValidIndex, as nothing is tested here; the same goes for ValueAt. A
		// key must not be edited in a way that changes its hash, because Hash still files it under
		// the old one and Find and RemoveAt would miss it.
		uint8* KeyAt(void* P, int32 Index) const { return S(P).Slots[static_cast<size_t>(Index)]; }
		uint8* ValueAt(void* P, int32 Index) const { return S(P).Slots[static_cast<size_t>(Index)] + ValueOffset; }

		int32 Find(const void* P, const void* InKey) const
		{
			const FRuntimeSparse& Storage = S(P);
			// The hash narrows the search and Identical decides. For a key type without a hash
			// function every entry is filed under 0, so this becomes a linear search that still
			// gives the right answer.
			auto Range = Storage.Hash.equal_range(HashOf(InKey));
			for (auto It = Range.first; It != Range.second; ++It)
			{
				if (Key->Identical(Storage.Slots[static_cast<size_t>(It->second)], InKey))
				{
					return It->second;
				}
			}
			return INDEX_NONE;
		}

		// The key's slot; a new entry (value default) when the key is missing.
		int32 FindOrAdd(void* P, const void* InKey, bool& bOutAdded) const
		{
			const int32 Existing = Find(P, InKey);
			bOutAdded = Existing == INDEX_NONE;
			if (!bOutAdded)
			{
				return Existing;
			}
			FRuntimeSparse& Storage = S(P);
			uint8* Slot = NewSlot();
			// The slot gets its own copy, so InKey need not outlive the call.
			Key->CopyCompleteValue(Slot, InKey);
			int32 Index;
			if (!Storage.FreeSlots.empty())
			{
				// Filling a hole keeps Slots from growing, but it also means that the index of a
				// removed entry may later name a different one.
				Index = Storage.FreeSlots.back();
				Storage.FreeSlots.pop_back();
				Storage.Slots[static_cast<size_t>(Index)] = Slot;
			}
			else
			{
				Index = static_cast<int32>(Storage.Slots.size());
				Storage.Slots.push_back(Slot);
			}
			Storage.Hash.emplace(HashOf(Slot), Index);
			++Storage.Num;
			return Index;
		}

		void RemoveAt(void* P, int32 Index) const
		{
			checkf(IsValidIndex(P, Index), TEXT("No entry in slot %d"), Index);
			FRuntimeSparse& Storage = S(P);
			uint8* Slot = Storage.Slots[static_cast<size_t>(Index)];
			// The hash is read from the stored key, so this has to come before FreeSlot destroys
			// it. Entries with equal hashes are told apart by their slot index, with no need to
			// compare keys.
			auto Range = Storage.Hash.equal_range(HashOf(Slot));
			for (auto It = Range.first; It != Range.second; ++It)
			{
				if (It->second == Index)
				{
					Storage.Hash.erase(It);
					// The erased iterator cannot be advanced, and a slot has just one hash entry,
					// so the loop ends here.
					break;
				}
			}
			FreeSlot(Slot);
			Storage.Slots[static_cast<size_t>(Index)] = nullptr;
			Storage.FreeSlots.push_back(Index);
			--Storage.Num;
		}

		void Empty(void* P, int32 Slack) const
		{
			FRuntimeSparse& Storage = S(P);
			for (uint8* Slot : Storage.Slots)
			{
				if (Slot) { FreeSlot(Slot); }
			}
			Storage.Slots.clear();
			Storage.FreeSlots.clear();
			Storage.Hash.clear();
			Storage.Num = 0;
			// Reserves room in the pointer vector alone; the slot blocks are still allocated one
			// by one. A negative Slack counts as 0.
			Storage.Slots.reserve(static_cast<size_t>(std::max(0, Slack)));
		}

		const FProperty* Key;
		const FProperty* Value;
		int32 ValueOffset = 0;

	private:
		uint32 HashOf(const void* InKey) const { return Key->HasGetValueTypeHash() ? Key->GetValueTypeHash(InKey) : 0; }
		// Returns a block whose key and value are both initialized, which lets callers assign with
		// CopyCompleteValue straight away. The caller must store the block in Slots, from where
		// FreeSlot releases it.
		uint8* NewSlot() const
		{
			uint8* Slot = static_cast<uint8*>(::operator new(static_cast<size_t>(SlotSize), std::align_val_t(static_cast<size_t>(Align))));
			std::memset(Slot, 0, static_cast<size_t>(SlotSize));
			Key->InitializeValue(Slot);
			if (Value) { Value->InitializeValue(Slot + ValueOffset); }
			return Slot;
		}
		void FreeSlot(uint8* Slot) const
		{
			// Undoes NewSlot in reverse order: value, key, then the memory with the same Align it
			// was allocated with.
			if (Value) { Value->DestroyValue(Slot + ValueOffset); }
			Key->DestroyValue(Slot);
			::operator delete(Slot, std::align_val_t(static_cast<size_t>(Align)));
		}

		int32 SlotSize = 1;
		int32 Align = 1;
	};

	// What sets and maps of run-time types share.
	template <typename TBase>
	class TRuntimeSparseOps : public TBase
	{
	public:
		// The base class is told the size and alignment of the pointer holder, which is what lies
		// inside the owning object, not those of an element.
		TRuntimeSparseOps(const FProperty* Key, const FProperty* Value)
			: TBase(sizeof(FRuntimeSparseValue), alignof(FRuntimeSparseValue)), Core(Key, Value)
		{
		}
		void Construct(void* P) const override { Core.Construct(P); }
		void Destruct(void* P) const override { Core.Destruct(P); }
		void Copy(void* D, const void* S) const override { Core.Copy(D, S); }
		int32 Num(const void* P) const override { return Core.Num(P); }
		int32 GetMaxIndex(const void* P) const override { return Core.GetMaxIndex(P); }
		bool IsValidIndex(const void* P, int32 Index) const override { return Core.IsValidIndex(P, Index); }
		void RemoveAt(void* P, int32 Index) const override { Core.RemoveAt(P, Index); }
		void Empty(void* P, int32 Slack) const override { Core.Empty(P, Slack); }

	protected:
		FRuntimeSparseCore Core;
	};

	class FRuntimeSetOps final : public TRuntimeSparseOps<FScriptSetOps>
	{
	public:
		explicit FRuntimeSetOps(const FProperty* Element) : TRuntimeSparseOps(Element, nullptr) {}
		uint8* GetElementPtr(void* P, int32 Index) const override { return Core.KeyAt(P, Index); }
		int32 FindElementIndex(const void* P, const void* Element) const override { return Core.Find(P, Element); }
		// An equal element that is already present is left untouched and its index returned, so
		// adding a duplicate changes nothing.
		int32 AddElement(void* P, const void* Element) const override
		{
			bool bAdded = false;
			return Core.FindOrAdd(P, Element, bAdded);
		}
	};

	class FRuntimeMapOps final : public TRuntimeSparseOps<FScriptMapOps>
	{
	public:
		FRuntimeMapOps(const FProperty* Key, const FProperty* Value) : TRuntimeSparseOps(Key, Value) {}
		uint8* GetKeyPtr(void* P, int32 Index) const override { return Core.KeyAt(P, Index); }
		uint8* GetValuePtr(void* P, int32 Index) const override { return Core.ValueAt(P, Index); }
		int32 FindMapIndexWithKey(const void* P, const void* Key) const override { return Core.Find(P, Key); }
		int32 AddPair(void* P, const void* Key, const void* Value) const override
		{
			bool bAdded = false;
			const int32 Index = Core.FindOrAdd(P, Key, bAdded);
			// Runs for new and existing keys alike: adding a key again replaces its value but
			// keeps the stored key and its index.
			Core.Value->CopyCompleteValue(Core.ValueAt(P, Index), Value);
			return Index;
		}
		// Leaves the value of an existing key alone; a new key gets the default value made by
		// NewSlot.
		int32 FindOrAdd(void* P, const void* Key) const override
		{
			bool bAdded = false;
			return Core.FindOrAdd(P, Key, bAdded);
		}
	};

	FProperty* WithAccess(FProperty* P, EPropertyFlags Flags)
	{
		if (!(Flags & CPF_NativeAccessSpecifiers))
		{
			P->SetPropertyFlags(CPF_NativeAccessSpecifierPublic);
		}
		return P;
	}

	// Called before the container operations are created, because FRuntimeSparseCore reads sizes
	// and alignments once, in its constructor, and a struct has its final ones only when linked.
	void EnsureLinked(const FProperty* P)
	{
		if (const FStructProperty* StructProp = CastField<FStructProperty>(P))
		{
			if (!StructProp->Struct->IsLinked())
			{
				StructProp->Struct->StaticLink();
			}
		}
	}
}

FProperty* KestoReflection::MakeStructProperty(FFieldVariant Owner, FName Name, UScriptStruct* Struct, EPropertyFlags Flags)
{
	if (!Struct->IsLinked())
	{
		Struct->StaticLink();
	}
	return WithAccess(new FStructProperty(Owner, Name, Flags, 0, Struct), Flags);
}

FProperty* KestoReflection::MakeRuntimeArrayProperty(FFieldVariant Owner, FName Name, FProperty* Inner, EPropertyFlags Flags)
{
	EnsureLinked(Inner);
	// The operations pass the element's own address, so the inner property must add no offset of
	// its own.
	Inner->SetOffset_Internal(0);
	return WithAccess(new FArrayProperty(Owner, Name, Flags, 0, Inner, new FRuntimeArrayOps(Inner)), Flags);
}

FProperty* KestoReflection::MakeRuntimeSetProperty(FFieldVariant Owner, FName Name, FProperty* Element, EPropertyFlags Flags)
{
	EnsureLinked(Element);
	Element->SetOffset_Internal(0);
	return WithAccess(new FSetProperty(Owner, Name, Flags, 0, Element, new FRuntimeSetOps(Element)), Flags);
}

FProperty* KestoReflection::MakeRuntimeMapProperty(FFieldVariant Owner, FName Name, FProperty* Key, FProperty* Value, EPropertyFlags Flags)
{
	EnsureLinked(Key);
	EnsureLinked(Value);
	Key->SetOffset_Internal(0);
	FRuntimeMapOps* Ops = new FRuntimeMapOps(Key, Value);
	// ValueAt already adds ValueOffset to the slot address, so an offset on the property would
	// count the distance twice.
	Value->SetOffset_Internal(0);
	return WithAccess(new FMapProperty(Owner, Name, Flags, 0, Key, Value, Ops), Flags);
}

// The place is cleared before the property is added, so AddCppProperty receives it without one.
// Returns the same property for further use.
FProperty* KestoReflection::AddRuntimeField(UStruct* Struct, FProperty* Property)
{
	Property->ClearPlace();
	Struct->AddCppProperty(Property);
	return Property;
}

FProperty* KestoReflection::AddRuntimeStructProperty(UStruct* Struct, FName Name, UScriptStruct* FieldStruct, EPropertyFlags Flags)
{
	return AddRuntimeField(Struct, MakeStructProperty(Struct, Name, FieldStruct, Flags));
}

FProperty* KestoReflection::MakeRuntimeStructArrayProperty(FFieldVariant Owner, FName Name, UScriptStruct* ElementStruct, EPropertyFlags Flags)
{
	// The element takes over just the flags in CPF_PropagateToArrayInner. It carries the array's
	// name and has no owner yet, as the array property does not exist at this point.
	FProperty* Inner = MakeStructProperty(nullptr, Name, ElementStruct, static_cast<EPropertyFlags>(Flags & CPF_PropagateToArrayInner));
	return MakeRuntimeArrayProperty(Owner, Name, Inner, Flags);
}

FProperty* KestoReflection::AddRuntimeStructArrayProperty(UStruct* Struct, FName Name, UScriptStruct* ElementStruct, EPropertyFlags Flags)
{
	return AddRuntimeField(Struct, MakeRuntimeStructArrayProperty(Struct, Name, ElementStruct, Flags));
}
