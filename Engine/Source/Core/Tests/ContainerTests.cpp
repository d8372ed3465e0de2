/*
 * Pins down the behaviour of the sparse map, set and array, the dynamic array, the smart pointers,
 * the function wrappers, the optional and the check macros. Slot numbers are treated as part of
 * the contract: freed slots are reused, and iteration follows slot order. Where a result can be
 * derived independently, the tests compare against the standard library or a small model. Failing
 * checks are exercised with death tests, which run the statement in a child process. The
 * containers are local to each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Algo/IntroSort.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/UnrealString.h"
#include "Logging/LogMacros.h"
#include "Misc/Optional.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"

namespace
{
	// Lists slot index and key in iteration order. Holes are skipped, so they show up only as gaps
	// in the slot numbers, as in {0, 0}, {1, 10}, {3, 30} when slot 2 is free.
	template <typename K, typename V>
	std::vector<std::pair<int32, K>> SlotsOf(const TMap<K, V>& Map)
	{
		std::vector<std::pair<int32, K>> Out;
		for (auto It = Map.CreateConstIterator(); It; ++It)
		{
			Out.emplace_back(It.GetId().AsInteger(), It.Key());
		}
		return Out;
	}

	using FSlots = std::vector<std::pair<int32, int32>>;
}

TEST(SparseMap, RemovalLeavesHolesThatAddsReuseLastFreedFirst)
{
	TMap<int32, int32> Map;
	for (int32 K = 0; K < 5; ++K)
	{
		Map.Add(K * 10, K);
	}
	EXPECT_EQ(Map.FindId(20).AsInteger(), 2);

	EXPECT_EQ(Map.Remove(20), 1);
	EXPECT_EQ(Map.Remove(40), 1);
	EXPECT_EQ(Map.Remove(40), 0);
	// Num counts live pairs while GetMaxIndex also spans holes: five adds less two removals give 3
	// pairs over 5 slots. The second Remove(40) finds nothing and must not free slot 4 twice.
	EXPECT_EQ(Map.Num(), 3);
	EXPECT_EQ(Map.GetMaxIndex(), 5);
	EXPECT_FALSE(Map.IsValidId(FSetElementId::FromInteger(2)));
	EXPECT_FALSE(Map.IsValidId(FSetElementId::FromInteger(4)));
	EXPECT_EQ(SlotsOf(Map), (FSlots{{0, 0}, {1, 10}, {3, 30}}));

	// The most recently freed slot (4) is filled first, then 2, then a new slot.
	Map.Add(100, 0);
	EXPECT_EQ(Map.FindId(100).AsInteger(), 4);
	Map.Add(200, 0);
	EXPECT_EQ(Map.FindId(200).AsInteger(), 2);
	Map.Add(300, 0);
	EXPECT_EQ(Map.FindId(300).AsInteger(), 5);
	EXPECT_EQ(SlotsOf(Map), (FSlots{{0, 0}, {1, 10}, {2, 200}, {3, 30}, {4, 100}, {5, 300}}));

	// Other slots never move; the pair at a slot is reachable by its id.
	EXPECT_EQ(Map.Get(FSetElementId::FromInteger(3)).Key, 30);
	// A value may be changed in place because the pair is found by its key alone; changing the key
	// here would break later lookups.
	Map.Get(FSetElementId::FromInteger(3)).Value = 33;
	EXPECT_EQ(Map.FindRef(30), 33);
}

TEST(SparseMap, AddOnExistingKeyReplacesInItsSlot)
{
	TMap<FString, int32> Map;
	Map.Add(TEXT("a"), 1);
	Map.Add(TEXT("b"), 2);
	// FString keys match without regard to case, so "A" lands on the pair stored for "a".
	Map.Add(TEXT("A"), 3);
	EXPECT_EQ(Map.Num(), 2);
	EXPECT_EQ(Map.FindId(TEXT("a")).AsInteger(), 0);
	EXPECT_EQ(Map.FindRef(TEXT("a")), 3);
	// The key spelling is replaced along with the value.
	EXPECT_EQ(Map.Get(FSetElementId::FromInteger(0)).Key.ToUTF8(), "A");
	// The slot taken for the duplicate was handed back as a hole at the end, which the next add fills.
	EXPECT_EQ(Map.GetMaxIndex(), 3);
	Map.Add(TEXT("c"), 4);
	EXPECT_EQ(Map.FindId(TEXT("c")).AsInteger(), 2);
	EXPECT_EQ(Map.GetMaxIndex(), 3);

	int32& Added = Map.FindOrAdd(TEXT("d"));
	EXPECT_EQ(Added, 0);
	// "B" finds the existing "b" and returns its 2, whereas the missing "d" above was added with a
	// zeroed value.
	EXPECT_EQ(Map.FindOrAdd(TEXT("B")), 2);
	EXPECT_EQ(Map.Find(TEXT("zz")), nullptr);
	EXPECT_EQ(Map.FindRef(TEXT("zz")), 0);
}

TEST(SparseMap, MatchesSlotModelUnderRandomAddRemove)
{
	// Reference model: a slot vector plus a LIFO free list.
	std::vector<int32> SlotKeys;
	// Slots are pushed as they are freed and popped from the back, which gives the
	// last-freed-first order the map must show.
	std::vector<int32> FreeList;
	std::map<int32, int32> KeyToSlot;
	TMap<int32, int32> Map;
	std::mt19937 Rng(12345);
	for (int32 Step = 0; Step < 4000; ++Step)
	{
		// Only 64 keys over 4000 steps, so duplicates, hits and misses all occur often. The fixed
		// seed makes a failure repeatable.
		const int32 Key = static_cast<int32>(Rng() % 64);
		if (Rng() % 3 != 0)
		{
			const bool bExisted = KeyToSlot.count(Key) != 0;
			Map.Add(Key, Step);
			// A new key takes the latest hole or else a new slot. An existing key with holes
			// available needs no branch: its temporary slot is taken from the free list and put
			// straight back, so the list ends as it began.
			if (!bExisted)
			{
				int32 Slot;
				if (!FreeList.empty())
				{
					Slot = FreeList.back();
					FreeList.pop_back();
					SlotKeys[static_cast<size_t>(Slot)] = Key;
				}
				else
				{
					Slot = static_cast<int32>(SlotKeys.size());
					SlotKeys.push_back(Key);
				}
				KeyToSlot[Key] = Slot;
			}
			else if (FreeList.empty())
			{
				// The duplicate's own new slot is freed again at the end.
				SlotKeys.push_back(-1);
				FreeList.push_back(static_cast<int32>(SlotKeys.size()) - 1);
			}
		}
		else
		{
			const auto It = KeyToSlot.find(Key);
			EXPECT_EQ(Map.Remove(Key), It != KeyToSlot.end() ? 1 : 0);
			if (It != KeyToSlot.end())
			{
				SlotKeys[static_cast<size_t>(It->second)] = -1;
				FreeList.push_back(It->second);
				KeyToSlot.erase(It);
			}
		}
		// Compared after every step, with ASSERT, so the test stops at the first step where map
		// and model part ways.
		ASSERT_EQ(Map.Num(), static_cast<int32>(KeyToSlot.size()));
		ASSERT_EQ(Map.GetMaxIndex(), static_cast<int32>(SlotKeys.size()));
	}
	for (const auto& [Key, Slot] : KeyToSlot)
	{
		EXPECT_EQ(Map.FindId(Key).AsInteger(), Slot);
	}
	std::vector<std::pair<int32, int32>> Expected;
	for (size_t Slot = 0; Slot < SlotKeys.size(); ++Slot)
	{
		// Holes hold -1, which cannot clash with a key because keys run from 0 to 63.
		if (SlotKeys[Slot] >= 0)
		{
			Expected.emplace_back(static_cast<int32>(Slot), SlotKeys[Slot]);
		}
	}
	EXPECT_EQ(SlotsOf(Map), Expected);
}

TEST(SparseMap, IteratorRemoveCurrentAndCompact)
{
	TMap<int32, FString> Map;
	for (int32 K = 0; K < 6; ++K)
	{
		Map.Add(K, FString::FromInt(K));
	}
	for (auto It = Map.CreateIterator(); It; ++It)
	{
		if (It.Key() % 2 == 0)
		{
			// Removal leaves the other slots where they are, so the iterator can step on from the
			// hole it has just made.
			It.RemoveCurrent();
		}
	}
	EXPECT_EQ(SlotsOf(Map), (std::vector<std::pair<int32, int32>>{{1, 1}, {3, 3}, {5, 5}}));
	TArray<int32> Keys;
	Map.GetKeys(Keys);
	EXPECT_EQ(Keys, (TArray<int32>{1, 3, 5}));
	TArray<FString> Values;
	Map.GenerateValueArray(Values);
	EXPECT_EQ(Values, (TArray<FString>{TEXT("1"), TEXT("3"), TEXT("5")}));

	// Closing the holes moves pairs to new slots: the bound drops from 6 to 3. The lookups below
	// show that the hash follows the moved pairs.
	Map.Compact();
	EXPECT_EQ(Map.GetMaxIndex(), 3);
	EXPECT_EQ(Map.Num(), 3);
	for (int32 K : {1, 3, 5})
	{
		ASSERT_NE(Map.Find(K), nullptr);
		EXPECT_EQ(*Map.Find(K), FString::FromInt(K));
	}
	// Sorting rewrites the slot order itself, so key 5 now sits in slot 0 and iteration runs 5, 3,
	// 1.
	Map.KeySort([](int32 A, int32 B) { return A > B; });
	EXPECT_EQ(SlotsOf(Map), (std::vector<std::pair<int32, int32>>{{0, 5}, {1, 3}, {2, 1}}));
}

TEST(SparseSet, SlotsAndAlgebra)
{
	TSet<FString> Set;
	EXPECT_EQ(Set.Add(TEXT("x")).AsInteger(), 0);
	EXPECT_EQ(Set.Add(TEXT("y")).AsInteger(), 1);
	bool bAlready = false;
	// "X" equals the stored "x", so the call reports slot 0 and sets the flag instead of taking a
	// slot.
	EXPECT_EQ(Set.Add(TEXT("X"), &bAlready).AsInteger(), 0);
	EXPECT_TRUE(bAlready);
	EXPECT_EQ(Set.Num(), 2);
	EXPECT_TRUE(Set.Contains(TEXT("Y")));
	Set.Remove(TEXT("x"));
	EXPECT_FALSE(Set.IsValidId(FSetElementId::FromInteger(0)));
	// Slot 0 was freed by removing "x", so the next new element goes there rather than to slot 2.
	EXPECT_EQ(Set.Add(TEXT("z")).AsInteger(), 0);

	const TSet<int32> A{1, 2, 3};
	const TSet<int32> B{2, 3, 4};
	// With {1, 2, 3} and {2, 3, 4}, the intersection is {2, 3}, the union has 4 elements and the
	// difference leaves only 1.
	EXPECT_EQ(A.Intersect(B).Num(), 2);
	EXPECT_EQ(A.Union(B).Num(), 4);
	EXPECT_EQ(A.Difference(B).Array(), (TArray<int32>{1}));
	EXPECT_TRUE(A.Union(B).Includes(A));
}

TEST(MultiMap, KeepsDuplicatesInSlotOrder)
{
	TMultiMap<FString, int32> Map;
	Map.Add(TEXT("k"), 1);
	Map.Add(TEXT("j"), 2);
	Map.Add(TEXT("K"), 3);
	EXPECT_EQ(Map.Num(), 3);
	// "k" and "K" are the same key held twice, in slots 0 and 2, and MultiFind returns their
	// values in that order.
	EXPECT_EQ(Map.Num(TEXT("k")), 2);
	TArray<int32> Values;
	Map.MultiFind(TEXT("k"), Values);
	EXPECT_EQ(Values, (TArray<int32>{1, 3}));
	TArray<FString> Keys;
	// GetKeys reports distinct keys: three pairs, but only two keys.
	EXPECT_EQ(Map.GetKeys(Keys), 2);
	// RemoveSingle takes the one pair whose key and value both match. That leaves (k, 1), so the
	// Remove below finds just one pair.
	EXPECT_EQ(Map.RemoveSingle(TEXT("k"), 3), 1);
	EXPECT_EQ(Map.Remove(TEXT("k")), 1);
	EXPECT_EQ(Map.Num(), 1);
}

// Removing with a key or value read from the map itself: the element it came
// from goes first, so the removal must keep comparing against a copy.
TEST(MultiMap, RemoveWithAKeyOrValueThatLivesInTheMap)
{
	// Strings of this length own heap memory, so a comparison against an already destroyed key
	// would read freed memory rather than pass by luck.
	const FString Long(TEXT("a key long enough for the heap"));
	const FString Other(TEXT("another key long enough for the heap"));
	const FString Value(TEXT("a value long enough for the heap"));
	struct FCase
	{
		const char* What;
		bool bWithValue;
		int32 Removed;
	};
	for (const FCase& C : {FCase{"Remove(It.Key())", false, 3}, FCase{"Remove(It.Key(), It.Value())", true, 2}})
	{
		TMultiMap<FString, FString> Map;
		Map.Add(Long, Value);
		Map.Add(Other, Value);
		Map.Add(Long, Value);
		Map.Add(Long, TEXT("a different value of some length"));
		// The iterator stands on slot 0, itself one of the pairs to be removed. Three pairs have
		// the key Long, and two of them also have this value, which gives the expected counts 3
		// and 2.
		auto It = Map.CreateConstIterator();
		const int32 Removed = C.bWithValue ? Map.Remove(It.Key(), It.Value()) : Map.Remove(It.Key());
		EXPECT_EQ(Removed, C.Removed) << C.What;
		EXPECT_EQ(Map.Num(Long), 3 - C.Removed) << C.What;
		EXPECT_EQ(Map.Num(Other), 1) << C.What;
	}
}

// A map appended to itself keeps what it has, copied or moved.
TEST(SparseMap, AppendOfItselfChangesNothing)
{
	TMap<FString, int32> Map = {{TEXT("one"), 1}, {TEXT("two"), 2}};
	Map.Append(Map);
	EXPECT_EQ(Map.Num(), 2);
	// Source and destination are the same object here, so the usual emptying of a moved-from map
	// would lose both pairs.
	Map.Append(MoveTemp(Map));
	ASSERT_EQ(Map.Num(), 2);
	EXPECT_EQ(Map[TEXT("one")], 1);
	EXPECT_EQ(Map[TEXT("two")], 2);
}

TEST(Array, BasicOperations)
{
	TArray<int32> A = {5, 1, 4};
	EXPECT_EQ(A.Add(2), 3);
	// AddUnique returns the index of the 4 that is already present and adds nothing.
	EXPECT_EQ(A.AddUnique(4), 2);
	A.Insert(9, 0);
	EXPECT_EQ(A, (TArray<int32>{9, 5, 1, 4, 2}));
	A.RemoveAt(1, 2);
	EXPECT_EQ(A, (TArray<int32>{9, 4, 2}));
	A.Append({4, 4});
	// The array is {9, 4, 2, 4, 4} at this point; Remove takes out every match and returns how
	// many there were.
	EXPECT_EQ(A.Remove(4), 3);
	EXPECT_EQ(A, (TArray<int32>{9, 2}));
	EXPECT_EQ(A.Pop(), 2);
	EXPECT_EQ(A.Last(), 9);
	A.SetNumZeroed(3);
	EXPECT_EQ(A, (TArray<int32>{9, 0, 0}));
	A.Init(7, 2);
	EXPECT_EQ(A, (TArray<int32>{7, 7}));
	// The result is the index of the first new element, not the count. Both are 2 here.
	EXPECT_EQ(A.AddDefaulted(2), 2);
	EXPECT_EQ(A.Num(), 4);
	EXPECT_EQ(A.RemoveAll([](int32 V) { return V == 0; }), 2);
	EXPECT_EQ(A.IndexOfByPredicate([](int32 V) { return V == 7; }), 0);
	EXPECT_EQ(A.Find(3), INDEX_NONE);
	// Empty gives up the storage, while Reset further down drops the elements but keeps the
	// reserved capacity.
	A.Empty();
	EXPECT_EQ(A.Max(), 0);
	A.Reserve(10);
	A.Add(1);
	A.Reset();
	EXPECT_GE(A.Max(), 10);

	// Adding an element of the array itself while it grows.
	TArray<FString> S;
	S.Add(TEXT("first"));
	for (int32 I = 0; I < 40; ++I)
	{
		// The argument refers to the array's own storage. When the add reallocates, the value must
		// still be read correctly, and 40 adds force this several times over.
		S.Add(S[0]);
	}
	EXPECT_EQ(S.Last().ToUTF8(), "first");
	// The same hazard for Insert, which also shifts the element that the argument refers to.
	S.Insert(S[3], 0);
	EXPECT_EQ(S[0].ToUTF8(), "first");
}

TEST(Array, PointerSortComparesPointees)
{
	int32 Values[] = {3, 1, 2};
	TArray<int32*> Ptrs = {&Values[0], &Values[1], &Values[2]};
	// Sorting an array of pointers hands the predicate the pointed-to values, so it takes int32
	// references and not pointers. The sort without a predicate below also orders by pointee.
	Ptrs.Sort([](const int32& A, const int32& B) { return A < B; });
	EXPECT_EQ(*Ptrs[0], 1);
	EXPECT_EQ(*Ptrs[2], 3);
	Ptrs.Sort();
	EXPECT_EQ(*Ptrs[0], 1);
}

TEST(Array, SortsAgreeWithStdAndStayPermutationsUnderBadPredicates)
{
	std::mt19937 Rng(7);
	for (int32 N : {0, 1, 2, 8, 9, 33, 500, 5000})
	{
		TArray<int32> A;
		std::vector<int32> Ref;
		for (int32 I = 0; I < N; ++I)
		{
			const int32 V = static_cast<int32>(Rng() % 100000);
			A.Add(V);
			Ref.push_back(V);
		}
		TArray<int32> B = A;
		// Equal integers cannot be told apart, so a stable and an unstable sort must both
		// reproduce this reference exactly.
		std::stable_sort(Ref.begin(), Ref.end());
		A.Sort();
		B.StableSort();
		EXPECT_TRUE(std::equal(A.begin(), A.end(), Ref.begin(), Ref.end())) << N;
		EXPECT_TRUE(std::equal(B.begin(), B.end(), Ref.begin(), Ref.end())) << N;
	}

	// Stable sort keeps equal keys in input order.
	TArray<std::pair<int32, int32>> Pairs;
	for (int32 I = 0; I < 200; ++I)
	{
		// The second member records the input position. With 200 pairs over 5 keys there are many
		// ties, and a rising second member within each tie proves stability.
		Pairs.Add({static_cast<int32>(Rng() % 5), I});
	}
	Pairs.StableSort([](const std::pair<int32, int32>& X, const std::pair<int32, int32>& Y) { return X.first < Y.first; });
	for (int32 I = 1; I < Pairs.Num(); ++I)
	{
		EXPECT_TRUE(Pairs[I - 1].first < Pairs[I].first || (Pairs[I - 1].first == Pairs[I].first && Pairs[I - 1].second < Pairs[I].second));
	}

	// Random answers and NaN: no out-of-range access (ASan watches), still a permutation.
	for (int32 Round = 0; Round < 20; ++Round)
	{
		TArray<int32> A;
		for (int32 I = 0; I < 300; ++I)
		{
			A.Add(I);
		}
		TArray<int32> B = A;
		// A coin-flip predicate breaks the ordering rules a sort relies on, so no particular order
		// can be expected afterwards.
		A.Sort([&Rng](int32, int32) { return (Rng() & 1) != 0; });
		B.StableSort([&Rng](int32, int32) { return (Rng() & 1) != 0; });
		// Sorting again with a proper order exposes a lost or doubled element: the result must be
		// exactly 0 to 299.
		A.Sort();
		B.Sort();
		for (int32 I = 0; I < 300; ++I)
		{
			ASSERT_EQ(A[I], I);
			ASSERT_EQ(B[I], I);
		}
	}
	// Every comparison with NaN is false, so the order is left unchecked; only the element count
	// and the two NaNs must survive.
	TArray<float> F = {3.f, std::numeric_limits<float>::quiet_NaN(), 1.f, 2.f, std::numeric_limits<float>::quiet_NaN(), 0.f, 5.f, 4.f, 9.f, 7.f, 8.f, 6.f};
	F.Sort();
	EXPECT_EQ(F.Num(), 12);
	EXPECT_EQ(F.FilterByPredicate([](float V) { return std::isnan(V); }).Num(), 2);
}

TEST(Array, HeapKeepsLeastOnTop)
{
	TArray<int32> Heap;
	for (int32 V : {5, 3, 8, 1, 9, 2})
	{
		Heap.HeapPush(V);
	}
	EXPECT_EQ(Heap.HeapTop(), 1);
	std::vector<int32> Popped;
	// The heap hands out its least element first, so popping until empty must give the input in
	// ascending order.
	while (Heap.Num() > 0)
	{
		int32 V = 0;
		Heap.HeapPop(V);
		Popped.push_back(V);
	}
	EXPECT_EQ(Popped, (std::vector<int32>{1, 2, 3, 5, 8, 9}));
}

TEST(ArrayDeath, OutOfRangeIndexStops)
{
	TArray<int32> A = {1, 2, 3};
	// The statement dies in a child process, so A still has three elements for each check below.
	EXPECT_DEATH((void)A[3], "Array index out of bounds: 3 into an array of size 3");
	EXPECT_DEATH((void)A[-1], "Array index out of bounds");
	// Index 2 is valid by itself; the range fails because 2 + 2 passes the size of 3.
	EXPECT_DEATH(A.RemoveAt(2, 2), "Array index out of bounds");
	TArray<int32> Empty;
	EXPECT_DEATH((void)Empty.Last(), "Array index out of bounds");
	EXPECT_DEATH(Empty.Pop(), "Array index out of bounds");
	// Adding inside the loop could move the storage under the iterator, so the loop must notice
	// the changed size and stop.
	EXPECT_DEATH(
		{
			for (int32 V : A)
			{
				A.Add(V);
			}
		},
		"Array has changed during ranged-for iteration");
	TMap<int32, int32> Map;
	EXPECT_DEATH((void)Map[5], "Key not found");
}

// Counts near the type's limit fail their check with its message instead of
// overflowing inside it.
TEST(ArrayDeath, HugeCountsFailTheirChecks)
{
	TArray<int32> A = {1, 2, 3};
	FString S(TEXT("abc"));
	// Computing 1 + 2147483647 in 32 bits would wrap to a negative number and slip through an "end
	// within size" test.
	EXPECT_DEATH(A.RemoveAt(1, MAX_int32), "Array index out of bounds: 2147483647 into an array of size 3");
	EXPECT_DEATH(A.RemoveAtSwap(1, MAX_int32), "Array index out of bounds: 2147483647 into an array of size 3");
	EXPECT_DEATH(A.AddDefaulted(MAX_int32), "Array size overflow");
	EXPECT_DEATH(A.AddZeroed(MAX_int32), "Array size overflow");
	EXPECT_DEATH(A.InsertDefaulted(1, MAX_int32), "Array size overflow");
	EXPECT_DEATH((void)TArrayView<int32>(A).Slice(1, MAX_int32), "Assertion failed");
	EXPECT_DEATH(S.RemoveAt(1, MAX_int32), "String index out of bounds: Index 1, count 2147483647");
}

TEST(SharedPointers, OwnershipAndWeakness)
{
	struct FBase
	{
		virtual ~FBase() = default;
		int32 Value = 1;
	};
	struct FDerived : FBase
	{
		FDerived() { Value = 2; }
	};
	TSharedPtr<FBase> Base;
	EXPECT_FALSE(Base.IsValid());
	TWeakPtr<FBase> Weak;
	{
		// Ref holds one strong reference and assigning it to Base adds the second. The weak
		// pointer adds none, hence the count of 2.
		TSharedRef<FDerived> Ref = MakeShared<FDerived>();
		Base = Ref;
		Weak = Base;
		EXPECT_EQ(Base->Value, 2);
		EXPECT_EQ(Base.GetSharedReferenceCount(), 2);
		EXPECT_TRUE(Weak.Pin().IsValid());
	}
	// Ref has gone out of scope, but Base still owns the object. Resetting Base drops the last
	// strong reference and expires the weak pointer.
	EXPECT_TRUE(Weak.IsValid());
	Base.Reset();
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_FALSE(Weak.Pin().IsValid());

	TSharedPtr<FBase> FromRaw = MakeShareable(new FDerived());
	EXPECT_EQ(StaticCastSharedPtr<FDerived>(FromRaw)->Value, 2);

	// The object is destroyed through a base pointer, which is why FBase needs its virtual
	// destructor.
	TUniquePtr<FBase> Unique = MakeUnique<FDerived>();
	EXPECT_TRUE(Unique.IsValid());
	Unique.Reset();
	EXPECT_FALSE(Unique.IsValid());

	// The closure owns a unique pointer and cannot be copied, so it needs the move-only wrapper
	// rather than TFunction.
	TUniqueFunction<int32()> MoveOnly = [P = MakeUnique<int32>(5)] { return *P; };
	EXPECT_EQ(MoveOnly(), 5);
	TFunction<int32(int32)> Twice = [](int32 X) { return 2 * X; };
	EXPECT_EQ(Twice(4), 8);
}

namespace
{
	// A type holding arrays and maps of itself must compile (JSON-like trees).
	struct FTreeNode
	{
		TArray<FTreeNode> Children;
		TMap<FString, FTreeNode*> Index;
		int32 Value = 0;
	};

	// Reporting once is tied to the place of the ensure in the code. Both failing calls therefore
	// have to go through this one function for the second to stay silent.
	bool EnsureOnce(bool bValue)
	{
		return ensureMsgf(bValue, TEXT("value %d"), 7);
	}
}

TEST(Checks, EnsureYieldsTheValueAndReportsOnce)
{
	FTreeNode Root;
	Root.Children.AddDefaulted(2);
	Root.Children[1].Children.AddDefaulted_GetRef().Value = 5;
	EXPECT_EQ(Root.Children[1].Children[0].Value, 5);

	// Must be alive before the first failing ensure, since that is the only one that logs.
	FLogCapture Capture;
	const bool bFirst = EnsureOnce(false);
	const bool bSecond = EnsureOnce(false);
	const bool bTrue = EnsureOnce(true);
	EXPECT_FALSE(bFirst);
	EXPECT_FALSE(bSecond);
	EXPECT_TRUE(bTrue);
	EXPECT_EQ(Capture.Count(TEXT("value 7"), ELogVerbosity::Error), 1);
	EXPECT_EQ(Capture.Count(TEXT("Ensure condition failed: bValue")), 1);

	int32 Evaluations = 0;
	// The increment inside verify must run, and just once; the next line would see 0 if the
	// expression were dropped.
	verify(++Evaluations == 1);
	EXPECT_EQ(Evaluations, 1);
	// The pattern spans two lines: the text of the failed expression, then the formatted message.
	EXPECT_DEATH(checkf(Evaluations == 2, TEXT("got %d"), Evaluations), "Evaluations == 2.*\n.*got 1");
	EXPECT_DEATH(checkNoEntry(), "should never be called");
}

TEST(SparseSet, LookupsWithLiteralsHashAsTheKeyType)
{
	// Enough elements for several hash buckets.
	TSet<FString> Set;
	TMap<FString, int32> Map;
	for (int32 I = 0; I < 100; ++I)
	{
		Set.Add(FString::Printf(TEXT("Key%d"), I));
		Map.Add(FString::Printf(TEXT("Key%d"), I), I);
	}
	// The literal has to become an FString before hashing. Hashing the pointer, or the exact
	// letters, would look in the wrong bucket and miss "Key42".
	EXPECT_TRUE(Set.Contains(TEXT("key42")));
	EXPECT_NE(Set.Find(TEXT("KEY7")), nullptr);
	EXPECT_EQ(Set.Remove(TEXT("Key9")), 1);
	EXPECT_FALSE(Set.Contains(TEXT("Key9")));
	EXPECT_EQ(Map.FindRef(TEXT("KEY77")), 77);
	EXPECT_TRUE(Map.Contains(TEXT("key99")));
	EXPECT_EQ(Map.Remove(TEXT("kEy50")), 1);
	EXPECT_EQ(Map.Num(), 99);
}

TEST(SharedPointers, SharedFromThisAndOptional)
{
	struct FNode : TSharedFromThis<FNode>
	{
		int32 Value = 3;
	};
	TSharedRef<FNode> Node = MakeShared<FNode>();
	// AsShared joins the ownership that already exists instead of starting a second one, so the
	// count becomes 2 and the object is deleted once.
	TSharedRef<FNode> Again = Node->AsShared();
	EXPECT_EQ(&Again.Get(), &Node.Get());
	EXPECT_EQ(Node.GetSharedReferenceCount(), 2);
	TWeakPtr<FNode> Weak = Node->AsWeak();
	EXPECT_EQ(Weak.Pin()->Value, 3);
	TSharedPtr<FNode> Ptr = Node;
	EXPECT_TRUE(Ptr == Node);
	EXPECT_EQ(Ptr.ToSharedRef()->Value, 3);

	TOptional<FString> Empty;
	EXPECT_FALSE(Empty.IsSet());
	// Get takes a fallback for the unset case, whereas GetValue on an unset optional stops the
	// program, as checked at the end.
	EXPECT_EQ(Empty.Get(TEXT("fallback")).ToUTF8(), "fallback");
	TOptional<FString> Set = FString(TEXT("v"));
	EXPECT_TRUE(Set.IsSet());
	EXPECT_EQ(Set.GetValue().ToUTF8(), "v");
	Set.Reset();
	EXPECT_DEATH((void)Set.GetValue(), "unset TOptional");
}

TEST(SparseMap, CustomKeyFuncsMakeKeysCaseSensitive)
{
	// Matching and hashing have to agree: keys that match must hash alike. Both work on the exact
	// characters here, so "a" and "A" become separate keys.
	struct FCaseSensitiveKeyFuncs : BaseKeyFuncs<TPair<FString, int32>, FString, false>
	{
		static const FString& GetSetKey(const TPair<FString, int32>& Pair) { return Pair.Key; }
		static bool Matches(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::CaseSensitive); }
		static uint32 GetKeyHash(const FString& Key) { return std::hash<std::u16string>()(Key.GetStdString()); }
	};
	TMap<FString, int32, FDefaultSetAllocator, FCaseSensitiveKeyFuncs> Map;
	Map.Add(TEXT("a"), 1);
	Map.Add(TEXT("A"), 2);
	EXPECT_EQ(Map.Num(), 2);
	EXPECT_EQ(Map.FindRef(TEXT("A")), 2);
}

TEST(SparseArray, InsertAtHolesAndCompactStable)
{
	TSparseArray<FString> Array;
	Array.Add(TEXT("a"));
	Array.Add(TEXT("b"));
	Array.Add(TEXT("c"));
	Array.RemoveAt(0);
	Array.RemoveAt(1);
	// Put an element into a chosen hole, and past the end (the gap becomes holes).
	Array.Insert(1, TEXT("B"));
	Array.Insert(5, TEXT("F"));
	// The slots now read hole, B, c, hole, hole, F: three elements under a bound of 6.
	EXPECT_EQ(Array.GetMaxIndex(), 6);
	EXPECT_EQ(Array.Num(), 3);
	EXPECT_TRUE(Array.IsValidIndex(5));
	EXPECT_FALSE(Array.IsValidIndex(3));
	EXPECT_DEATH(Array.Insert(2, TEXT("x")), "already in use");
	// Remaining holes 0, 3, 4 still serve adds.
	std::vector<int32> Filled;
	for (int32 I = 0; I < 3; ++I)
	{
		Filled.push_back(Array.Add(TEXT("n")));
	}
	// Sorted first because the order in which these holes are filled is not part of this check.
	std::sort(Filled.begin(), Filled.end());
	EXPECT_EQ(Filled, (std::vector<int32>{0, 3, 4}));
	EXPECT_EQ(Array.Add(TEXT("end")), 6);

	// The slots were n, B, c, n, n, F, end. Dropping 0 and 3 and closing the gaps in order gives
	// the list expected below.
	Array.RemoveAt(0);
	Array.RemoveAt(3);
	EXPECT_TRUE(Array.CompactStable());
	std::vector<std::string> Order;
	for (const FString& S : Array)
	{
		Order.push_back(S.ToUTF8());
	}
	EXPECT_EQ(Order, (std::vector<std::string>{"B", "c", "n", "F", "end"}));
	EXPECT_EQ(Array.GetMaxIndex(), 5);
}

TEST(Array, InsertRemoveSwapAndHeapRemove)
{
	TArray<int32> A = {1, 2, 3, 4, 5};
	A.Insert({8, 9}, 2);
	EXPECT_EQ(A, (TArray<int32>{1, 2, 8, 9, 3, 4, 5}));
	A.Insert(A, 0); // inserting the array into itself copies first
	EXPECT_EQ(A.Num(), 14);
	// Seven copied elements now stand in front, so index 7 is the start of the original sequence.
	EXPECT_EQ(A[7], 1);
	A = {1, 2, 3, 4, 5, 6};
	// The gap left by 2 and 3 is filled from the tail with 5 and 6, which avoids shifting but
	// gives up the order.
	A.RemoveAtSwap(1, 2);
	EXPECT_EQ(A, (TArray<int32>{1, 5, 6, 4}));
	EXPECT_EQ(A.RemoveAllSwap([](int32 V) { return V > 4; }), 2);
	EXPECT_EQ(A.Num(), 2);
	// Two elements remain, so 2 is the last valid insert position and 3 is out of range.
	EXPECT_DEATH(A.Insert(0, 3), "Array index out of bounds");

	TArray<int32> Heap;
	for (int32 V : {7, 3, 9, 1, 5, 8})
	{
		Heap.HeapPush(V);
	}
	// Which value stands at index 2 depends on the heap's layout, so only the order and number of
	// the remaining five are checked.
	Heap.HeapRemoveAt(2);
	std::vector<int32> Popped;
	while (!Heap.IsEmpty())
	{
		int32 V = 0;
		Heap.HeapPop(V);
		Popped.push_back(V);
	}
	EXPECT_TRUE(std::is_sorted(Popped.begin(), Popped.end()));
	EXPECT_EQ(Popped.size(), 5u);
}

TEST(SparseMap, PointerKeysSortByPointees)
{
	int32 Values[] = {30, 10, 20};
	TMap<int32*, int32> Map;
	for (int32 I = 0; I < 3; ++I)
	{
		Map.Add(&Values[I], I);
	}
	// The predicate sees the pointed-to keys: 10, 20 and 30 carry the values 1, 2 and 0.
	Map.KeySort([](const int32& A, const int32& B) { return A < B; });
	TArray<int32> Order;
	Map.GenerateValueArray(Order);
	EXPECT_EQ(Order, (TArray<int32>{1, 2, 0}));
	Map.ValueSort([](int32 A, int32 B) { return A > B; });
	Map.GenerateValueArray(Order);
	EXPECT_EQ(Order, (TArray<int32>{2, 1, 0}));

	TSet<int32*> Set;
	for (int32& V : Values)
	{
		Set.Add(&V);
	}
	Set.Sort([](const int32& A, const int32& B) { return A > B; });
	// The first dereference yields the stored pointer and the second its integer.
	EXPECT_EQ(**Set.CreateConstIterator(), 30);
	EXPECT_TRUE(Set.Contains(&Values[1]));
}
