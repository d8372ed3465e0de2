/*
 * Lets scripts find, read by reference and remove map entries by storage slot, whatever the key
 * and value types. Registration binds each function to an entry that reads its own arguments: the
 * map is stepped first, then the rest in declared order, and the work is done through
 * FScriptMapHelper on the caller's map. An argument of the wrong type marks the frame as failed
 * and ends the call before the result is written. Nothing is kept between calls.
 */
#include "FindRefForMapBPLibrary.h"

#include "HAL/UnrealMemory.h"
#include "Internationalization/Text.h"
#include "Modules/ModuleManager.h"
#include "UObject/Script.h"
#include "UObject/UnrealType.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, FindRefForMap)

KESTO_IMPLEMENT_CLASS(UFindRefForMapBPLibrary, "/Script/FindRefForMap", CLASS_None)
{
	using L = UFindRefForMapBPLibrary;
	// Used for the two lookups. Removal changes the caller's map, so it is registered as callable
	// without the pure flag.
	const EFunctionFlags Pure = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure);
	B.CustomThunk<&L::Map_InternalFindIndex>("Map_InternalFindIndex", &L::execMap_InternalFindIndex, Pure,
		{"TargetMap", "Key", "OutIndex"});
	B.CustomThunk<&L::Map_InternalFindRefByIndex>("Map_InternalFindRefByIndex", &L::execMap_InternalFindRefByIndex, Pure,
		{"TargetMap", "Index"});
	B.CustomThunk<&L::Map_RemoveByIndex>("Map_RemoveByIndex", &L::execMap_RemoveByIndex, FUNC_BlueprintCallable,
		{"TargetMap", "Index"});
}

// The declared bodies are placeholders: content reaches these functions through
// their frame-reading entries only.
bool UFindRefForMapBPLibrary::Map_InternalFindIndex(const TMap<int32, int32>&, const int32&, int32&)
{
	return false;
}

void UFindRefForMapBPLibrary::Map_InternalFindRefByIndex(const TMap<int32, int32>&, int32)
{
}

bool UFindRefForMapBPLibrary::Map_RemoveByIndex(const TMap<int32, int32>&, int32)
{
	return false;
}

namespace
{
	// Steps the map argument; null (and the call abandoned) when it is not a map.
	const FMapProperty* StepMap(FFrame& Stack, void*& OutAddress)
	{
		// No destination is given because the map is not to be copied. The step leaves its
		// property and address in the frame, and they must be picked up before the next argument
		// replaces them.
		Stack.StepCompiledIn<FMapProperty>(nullptr);
		const FMapProperty* MapProperty = CastField<FMapProperty>(Stack.MostRecentProperty);
		OutAddress = Stack.MostRecentPropertyAddress;
		if (!MapProperty || !OutAddress)
		{
			// The flag tells the caller that the call was abandoned; the entry functions return at
			// once when they get null.
			Stack.bArrayContextFailed = true;
			return nullptr;
		}
		return MapProperty;
	}

	// A key of the map's key type, made and destroyed with the property's rules.
	class FTemporaryKey
	{
	public:
		explicit FTemporaryKey(const FProperty* InProperty) : Property(InProperty)
		{
			// Raw memory of the property's size and alignment is zeroed and then initialized as a
			// value. The destructor goes the other way: a key such as a string may own memory, so
			// its value is destroyed before the storage is freed.
			Storage = FMemory::Malloc(static_cast<SIZE_T>(Property->GetSize()), static_cast<uint32>(Property->GetMinAlignment()));
			FMemory::Memzero(Storage, static_cast<SIZE_T>(Property->GetSize()));
			Property->InitializeValue(Storage);
		}
		~FTemporaryKey()
		{
			Property->DestroyValue(Storage);
			FMemory::Free(Storage);
		}
		// A copy would destroy and free the same storage a second time.
		FTemporaryKey(const FTemporaryKey&) = delete;
		FTemporaryKey& operator=(const FTemporaryKey&) = delete;

		void* Get() const { return Storage; }

	private:
		const FProperty* Property;
		void* Storage;
	};
}

DEFINE_FUNCTION(UFindRefForMapBPLibrary::execMap_InternalFindIndex)
{
	(void)Context;
	void* MapAddress = nullptr;
	const FMapProperty* MapProperty = StepMap(Stack, MapAddress);
	if (!MapProperty)
	{
		return;
	}
	FScriptMapHelper Map(MapProperty, MapAddress);
	FTemporaryKey Key(Map.GetKeyProperty());
	// The key's type is known only at run time, so the argument is stepped untyped and compared
	// with the map's key type before it is copied.
	Stack.StepCompiledIn<FProperty>(nullptr);
	// A key of another type would be read as the map's key type.
	if (!Stack.MostRecentProperty || !Stack.MostRecentPropertyAddress || !Stack.MostRecentProperty->SameType(Map.GetKeyProperty()))
	{
		Stack.bArrayContextFailed = true;
		return;
	}
	// Copied before OutIndex is stepped, because that step replaces the most recent address.
	Map.GetKeyProperty()->CopyCompleteValue(Key.Get(), Stack.MostRecentPropertyAddress);
	P_GET_PROPERTY_REF(FIntProperty, OutIndex);
	P_FINISH;

	const int32 Index = Map.FindMapIndexWithKey(Key.Get());
	// Written on a miss as well, as INDEX_NONE, so the caller never keeps a stale index.
	OutIndex = Index;
	if (RESULT_PARAM)
	{
		*static_cast<bool*>(RESULT_PARAM) = Index != INDEX_NONE;
	}
}

DEFINE_FUNCTION(UFindRefForMapBPLibrary::execMap_InternalFindRefByIndex)
{
	void* MapAddress = nullptr;
	const FMapProperty* MapProperty = StepMap(Stack, MapAddress);
	if (!MapProperty)
	{
		return;
	}
	// The variable's name, for the message: the caller's map property.
	const FName MapName = Stack.MostRecentProperty->GetFName();
	// This step moves the frame's most recent property on to the index, which is why the map's
	// name is taken above it.
	P_GET_PROPERTY(FIntProperty, Index);
	P_FINISH;

	FScriptMapHelper Map(MapProperty, MapAddress);
	if (Map.IsValidIndex(Index))
	{
		uint8* Value = Map.GetValuePtr(Index);
		// These two fields are the returned reference, so they are set after the last argument has
		// been read. The optional copy below is separate: writing to it does not change the map.
		Stack.MostRecentProperty = const_cast<FProperty*>(Map.GetValueProperty());
		Stack.MostRecentPropertyAddress = Value;
		if (RESULT_PARAM)
		{
			Map.GetValueProperty()->CopyCompleteValue(RESULT_PARAM, Value);
		}
		return;
	}
	// Without this the fields would still describe the last argument, and a caller could take that
	// for the reference.
	Stack.MostRecentProperty = nullptr;
	Stack.MostRecentPropertyAddress = nullptr;
	// The length is the number of entries, not of slots: after one of three entries is removed it
	// says 2, although slot 2 may still be valid.
	const FBlueprintExceptionInfo Info(EBlueprintExceptionType::AccessViolation,
		FText::Format(FText::FromString(TEXT("Attempted to access index {0} from map {1} of length {2}!")),
			FText::AsNumber(Index), FText::FromName(MapName), FText::AsNumber(Map.Num())));
	FBlueprintCoreDelegates::ThrowScriptException(Context, Stack, Info);
}

DEFINE_FUNCTION(UFindRefForMapBPLibrary::execMap_RemoveByIndex)
{
	(void)Context;
	void* MapAddress = nullptr;
	const FMapProperty* MapProperty = StepMap(Stack, MapAddress);
	if (!MapProperty)
	{
		return;
	}
	P_GET_PROPERTY(FIntProperty, Index);
	P_FINISH;

	FScriptMapHelper Map(MapProperty, MapAddress);
	// False for negative, freed and too large slots alike. Unlike the lookup by reference, this
	// reports them through the result and raises no exception.
	const bool bRemoved = Map.IsValidIndex(Index);
	if (bRemoved)
	{
		Map.RemoveAt(Index);
	}
	if (RESULT_PARAM)
	{
		*static_cast<bool*>(RESULT_PARAM) = bRemoved;
	}
}
