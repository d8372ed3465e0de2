// Map entries by storage slot, called as content calls them (through the frame),
// checked against a model of the slot rules: a removal frees its slot, the next
// addition takes the most recently freed one, the others never move.

#include <map>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "FindRefForMapBPLibrary.h"
#include "UObject/Script.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	UFunction* Fn(const char* Name)
	{
		UFunction* Function = UFindRefForMapBPLibrary::StaticClass()->FindFunctionByName(FName(Name));
		EXPECT_NE(Function, nullptr) << Name;
		return Function;
	}

	// The functions are static, so the class default object is enough as the object to call them
	// on.
	UObject* Lib()
	{
		return GetMutableDefault<UFindRefForMapBPLibrary>();
	}

	// K is deduced from both the map and the key, so callers must pass an actual FString; a bare
	// literal would not compile.
	template <typename K, typename V>
	bool FindIndex(TMap<K, V>& Map, K Key, int32& OutIndex)
	{
		TFrameVariable<TMap<K, V>> MapVar("Scores", Map);
		TFrameVariable<K> KeyVar("Key", Key);
		TFrameVariable<int32> IndexVar("OutIndex", OutIndex);
		bool bFound = false;
		// True here means that the call ran to its end, not that the key was found; that answer is
		// in bFound.
		EXPECT_TRUE(CallFunctionWithFrame(Lib(), Fn("Map_InternalFindIndex"), {MapVar, KeyVar, IndexVar}, &bFound));
		return bFound;
	}

	template <typename K, typename V>
	bool RemoveAt(TMap<K, V>& Map, int32 Index)
	{
		TFrameVariable<TMap<K, V>> MapVar("Scores", Map);
		TFrameVariable<int32> IndexVar("Index", Index);
		bool bRemoved = false;
		EXPECT_TRUE(CallFunctionWithFrame(Lib(), Fn("Map_RemoveByIndex"), {MapVar, IndexVar}, &bRemoved));
		return bRemoved;
	}

	// What the by-reference call leaves in the frame, and the exception it raised.
	struct FRefResult
	{
		// Null after a refused slot, otherwise the address of the value inside the map.
		void* Address = nullptr;
		FProperty* Property = nullptr;
		FString Exception;
		// Stays -1 when no exception was raised.
		int32 ExceptionType = -1;
	};

	// Builds the frame itself because the reference is read from the frame after the call. Without
	// Copy the result pointer is null and the function skips its copy.
	template <typename K, typename V>
	FRefResult RefAt(TMap<K, V>& Map, int32 Index, V* Copy = nullptr)
	{
		TFrameVariable<TMap<K, V>> MapVar("Scores", Map);
		TFrameVariable<int32> IndexVar("Index", Index);
		FRefResult Result;
		// The handler writes to a local variable, so it has to be removed again before this
		// function returns.
		const FDelegateHandle Handle = FBlueprintCoreDelegates::OnScriptException.AddLambda(
			[&Result](const UObject*, const FFrame&, const FBlueprintExceptionInfo& Info) {
				Result.Exception = Info.GetDescription().ToString();
				Result.ExceptionType = static_cast<int32>(Info.GetType());
			});
		UFunction* Function = Fn("Map_InternalFindRefByIndex");
		FFrame Stack(Lib(), Function, TArray<FFrameArgument>{MapVar, IndexVar});
		Function->Invoke(Lib(), Stack, Copy);
		FBlueprintCoreDelegates::OnScriptException.Remove(Handle);
		Result.Address = Stack.MostRecentPropertyAddress;
		Result.Property = Stack.MostRecentProperty;
		return Result;
	}
}

TEST(FindRefForMap, SlotsAfterARemoval)
{
	TMap<FString, int32> Map;
	// Three additions to a fresh map take slots 0, 1 and 2.
	Map.Add(TEXT("a"), 10);
	Map.Add(TEXT("b"), 20);
	Map.Add(TEXT("c"), 30);
	int32 Index = 99;
	EXPECT_TRUE(FindIndex(Map, FString(TEXT("b")), Index));
	EXPECT_EQ(Index, 1);
	EXPECT_FALSE(FindIndex(Map, FString(TEXT("zz")), Index));
	EXPECT_EQ(Index, -1);

	// Frees slot 0; "b" must still be found in slot 1, not moved down.
	EXPECT_TRUE(RemoveAt(Map, 0));
	EXPECT_TRUE(FindIndex(Map, FString(TEXT("b")), Index));
	EXPECT_EQ(Index, 1);
	// One below the range, the slot just freed, one past the last slot and one far beyond.
	for (int32 Bad : {-1, 0, 3, 1000})
	{
		const TMap<FString, int32> Before = Map;
		EXPECT_FALSE(RemoveAt(Map, Bad)) << Bad;
		EXPECT_EQ(Map.Num(), Before.Num());
	}

	const FRefResult Free = RefAt(Map, 0);
	EXPECT_EQ(Free.Address, nullptr);
	EXPECT_EQ(Free.ExceptionType, static_cast<int32>(EBlueprintExceptionType::AccessViolation));
	EXPECT_EQ(Free.Exception, TEXT("Attempted to access index 0 from map Scores of length 2!"));

	// The reference is the map's own value: writing through it changes the entry.
	int32 Copy = 0;
	// Index 2 equals the number of entries by now, yet "c" still sits there: validity goes by
	// slot, not by count.
	const FRefResult Live = RefAt(Map, 2, &Copy);
	EXPECT_EQ(Copy, 30);
	ASSERT_NE(Live.Address, nullptr);
	EXPECT_TRUE(Live.Exception.IsEmpty());
	*static_cast<int32*>(Live.Address) = 31;
	EXPECT_EQ(Map[TEXT("c")], 31);
}

TEST(FindRefForMap, NumbersInTheMessageAreGrouped)
{
	// Enough entries for the length itself to need a thousands separator.
	TMap<int32, FString> Map;
	for (int32 I = 0; I < 1500; ++I)
	{
		Map.Add(I, FString::FromInt(I));
	}
	EXPECT_EQ(RefAt(Map, 12345).Exception, TEXT("Attempted to access index 12,345 from map Scores of length 1,500!"));
	EXPECT_EQ(RefAt(Map, -7).Exception, TEXT("Attempted to access index -7 from map Scores of length 1,500!"));
}

TEST(FindRefForMap, WrongArgumentsAbandonTheCall)
{
	TArray<int32> NotAMap{1, 2};
	int32 Index = 5;
	TFrameVariable<TArray<int32>> ArrayVar("Scores", NotAMap);
	TFrameVariable<int32> IndexVar("Index", Index);
	// Starts as true so that a false written by an abandoned call would be noticed.
	bool bResult = true;
	EXPECT_FALSE(CallFunctionWithFrame(Lib(), Fn("Map_RemoveByIndex"), {ArrayVar, IndexVar}, &bResult));
	EXPECT_TRUE(bResult);
	EXPECT_EQ(NotAMap.Num(), 2);

	// A key of another type than the map's.
	TMap<FString, int32> Map;
	Map.Add(TEXT("a"), 1);
	TFrameVariable<TMap<FString, int32>> MapVar("Scores", Map);
	int32 WrongKey = 0;
	TFrameVariable<int32> KeyVar("Key", WrongKey);
	TFrameVariable<int32> OutVar("OutIndex", Index);
	// An int32 key fails the type comparison with the map's string key. The call ends before
	// OutIndex is stepped, so Index keeps its 5.
	EXPECT_FALSE(CallFunctionWithFrame(Lib(), Fn("Map_InternalFindIndex"), {MapVar, KeyVar, OutVar}, &bResult));
	EXPECT_EQ(Index, 5);
}

TEST(FindRefForMap, AgreesWithASlotModelUnderRandomChanges)
{
	// The fixed seed repeats the same sequence of changes on each run, so a failing step can be
	// reproduced.
	std::mt19937 Random(20261219);
	TMap<int32, FString> Map;
	// The three containers must agree: a key held in Slots[S] has SlotOfKey[key] == S, and the
	// empty slots are exactly those listed in Free.
	std::vector<std::optional<int32>> Slots; // the key in each slot
	std::vector<int32> Free;                 // freed slots, most recent last
	std::map<int32, int32> SlotOfKey;

	for (int32 Step = 0; Step < 3000; ++Step)
	{
		// With only 64 keys, additions often meet a key that is already present.
		const int32 Key = static_cast<int32>(Random() % 64);
		if (Random() % 3 != 0)
		{
			const FString Value = FString::Printf(TEXT("v%d"), Step);
			if (SlotOfKey.count(Key))
			{
				// A second add takes a slot and hands it straight back.
				if (Free.empty())
				{
					// With slots 0 to 2 all held, adding an existing key leaves an empty slot 3
					// behind, which the next new key takes. If a slot was already free, it is
					// taken and returned, so the model needs no change.
					Slots.push_back(std::nullopt);
					Free.push_back(static_cast<int32>(Slots.size()) - 1);
				}
			}
			else
			{
				int32 Slot;
				if (!Free.empty())
				{
					// Last freed, first reused: after slots 4 and 7 are freed in that order, the
					// next new key goes to 7.
					Slot = Free.back();
					Free.pop_back();
				}
				else
				{
					Slot = static_cast<int32>(Slots.size());
					Slots.push_back(std::nullopt);
				}
				Slots[Slot] = Key;
				SlotOfKey[Key] = Slot;
			}
			Map.Add(Key, Value);
		}
		else
		{
			// Ranges from -1 to the number of slots, so both ends just outside are tried: with
			// three slots, -1 to 3.
			const int32 Slot = static_cast<int32>(Random() % (Slots.size() + 2)) - 1;
			const bool bHeld = Slot >= 0 && Slot < static_cast<int32>(Slots.size()) && Slots[Slot].has_value();
			ASSERT_EQ(RemoveAt(Map, Slot), bHeld) << "step " << Step << " slot " << Slot;
			if (bHeld)
			{
				// The key is read out of the slot here, so this must come before the slot is
				// reset.
				SlotOfKey.erase(*Slots[Slot]);
				Slots[Slot].reset();
				Free.push_back(Slot);
			}
		}
		// Every fiftieth step, starting with the first, compares all keys and slots with the
		// model.
		if (Step % 50 == 0)
		{
			for (int32 K = 0; K < 64; ++K)
			{
				// Neither a slot nor the -1 of a miss, so an output left unwritten fails the
				// check.
				int32 Index = -2;
				const bool bFound = FindIndex(Map, K, Index);
				ASSERT_EQ(bFound, SlotOfKey.count(K) == 1) << "key " << K;
				// SlotOfKey is indexed only when the key was found; on a missing key the operator
				// would insert an entry and spoil the model.
				ASSERT_EQ(Index, bFound ? SlotOfKey[K] : -1) << "key " << K;
			}
			for (int32 Slot = -1; Slot <= static_cast<int32>(Slots.size()); ++Slot)
			{
				const bool bHeld = Slot >= 0 && Slot < static_cast<int32>(Slots.size()) && Slots[Slot].has_value();
				FString Copy;
				const FRefResult Ref = RefAt(Map, Slot, &Copy);
				ASSERT_EQ(Ref.Address != nullptr, bHeld) << "slot " << Slot;
				ASSERT_EQ(Ref.Exception.IsEmpty(), bHeld) << "slot " << Slot;
				if (bHeld)
				{
					// Comparing with the value looked up by key shows that the slot holds that
					// key's entry, including a value replaced by a later add.
					ASSERT_EQ(Copy, Map[*Slots[Slot]]);
				}
			}
		}
	}
}
