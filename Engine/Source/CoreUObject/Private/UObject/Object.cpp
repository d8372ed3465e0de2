/*
 * Implements the life of an object, from its slot in a global table through construction, lookup,
 * renaming and configuration to collection. StaticConstructObject allocates a block and passes
 * class, outer, name and flags to the UObject constructor through a thread-local context; the
 * constructor then registers the object in FObjectTable. Lookups, weak pointers and iterators read
 * that table, whose recursive mutex guards names and creation. MarkAsGarbage just sets a flag;
 * CollectGarbage later gathers the marked objects and what depends on them, runs the destroy
 * hooks, clears reflected references and frees the memory in dependency order.
 */
#include <algorithm>
#include <cstring>
#include <new>
#include <tuple>

#include "Logging/LogMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "ObjectInternals.h"

// ---- the object table ----
FObjectTable& FObjectTable::Get()
{
	// Never destroyed: weak pointers in static objects may ask it at exit.
	static FObjectTable* Table = new FObjectTable();
	return *Table;
}

// Takes the most recently freed slot if there is one, otherwise the next unused index. Growth adds
// a chunk and leaves the older ones in place, so FItem pointers held without the lock stay valid.
int32 FObjectTable::Allocate(UObject* Object)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	int32 Index;
	if (!FreeSlots.empty())
	{
		Index = FreeSlots.back();
		FreeSlots.pop_back();
	}
	else
	{
		Index = NumSlots.load(std::memory_order_relaxed);
		const int32 Chunk = Index / ChunkSize;
		checkf(Chunk < MaxChunks, TEXT("Too many objects"));
		if (!Chunks[Chunk].load(std::memory_order_relaxed))
		{
			// Published before NumSlots grows, because GetItem reads both without the mutex: an
			// index it accepts then has its chunk in place.
			Chunks[Chunk].store(new FItem[ChunkSize], std::memory_order_release);
		}
		NumSlots.store(Index + 1, std::memory_order_release);
	}
	FItem* Item = GetItem(Index);
	// A fresh serial tells this occupant from earlier ones of the slot. Object is stored last,
	// with release order, so a reader that loads it with acquire also sees the new serial and the
	// cleared flags.
	Item->SerialNumber.store(NextSerial++, std::memory_order_relaxed);
	Item->Flags.store(0, std::memory_order_relaxed);
	Item->Object.store(Object, std::memory_order_release);
	LiveCount.fetch_add(1, std::memory_order_relaxed);
	return Index;
}

void FObjectTable::Free(int32 Index)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	FItem* Item = GetItem(Index);
	// A second call for the same slot, or an index out of range, ends here. Otherwise the slot
	// could enter FreeSlots twice and be given to two objects.
	if (!Item || !Item->Object.load(std::memory_order_relaxed))
	{
		return;
	}
	Item->Object.store(nullptr, std::memory_order_release);
	// A new serial number makes every weak pointer to the old object stale.
	Item->SerialNumber.store(0, std::memory_order_release);
	Item->Flags.store(0, std::memory_order_relaxed);
	FreeSlots.push_back(Index);
	LiveCount.fetch_sub(1, std::memory_order_relaxed);
}

// Takes no lock. If ChunkSize were 1000, index 2500 would be item 500 of chunk 2. A freed slot
// still yields an item, with a null Object, so callers have to test that as well.
FObjectTable::FItem* FObjectTable::GetItem(int32 Index) const
{
	if (Index < 0 || Index >= NumSlots.load(std::memory_order_acquire))
	{
		return nullptr;
	}
	FItem* Chunk = Chunks[Index / ChunkSize].load(std::memory_order_acquire);
	return Chunk ? &Chunk[Index % ChunkSize] : nullptr;
}

// Files the object under outer plus name for FindName, and under the name alone for FindFirstName.
// Name and outer must be set before this call.
void FObjectTable::AddName(UObject* Object)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	const uint64 Key = NameKey(Object->GetFName());
	NamesInOuter.emplace(FOuterName{Object->GetOuter(), Key}, Object);
	Names[Key].insert(Object);
}

void FObjectTable::RemoveName(UObject* Object)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	const uint64 Key = NameKey(Object->GetFName());
	auto Range = NamesInOuter.equal_range(FOuterName{Object->GetOuter(), Key});
	for (auto It = Range.first; It != Range.second; ++It)
	{
		// Several objects may share the key, so the entry is picked by pointer; erasing by key
		// would drop the others too.
		if (It->second == Object)
		{
			NamesInOuter.erase(It);
			break;
		}
	}
	auto Named = Names.find(Key);
	if (Named != Names.end())
	{
		Named->second.erase(Object);
		if (Named->second.empty())
		{
			Names.erase(Named);
		}
	}
}

UObject* FObjectTable::FindName(const UObject* Outer, FName Name) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	// Normally one; should several share the name, the lowest index, so that the
	// answer does not depend on the table's order.
	UObject* Found = nullptr;
	auto Range = NamesInOuter.equal_range(FOuterName{Outer, NameKey(Name)});
	for (auto It = Range.first; It != Range.second; ++It)
	{
		if (Found == nullptr || It->second->GetUniqueID() < Found->GetUniqueID())
		{
			Found = It->second;
		}
	}
	return Found;
}

// Passes over garbage objects, which FindName does not. A null Class accepts any object, and the
// lowest index wins.
UObject* FObjectTable::FindFirstName(FName Name, const UClass* Class) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	UObject* Best = nullptr;
	auto Named = Names.find(NameKey(Name));
	if (Named == Names.end())
	{
		return nullptr;
	}
	for (UObject* Candidate : Named->second)
	{
		if ((!Class || Candidate->IsA(Class)) && !Candidate->IsGarbage()
			&& (!Best || Candidate->GetUniqueID() < Best->GetUniqueID()))
		{
			Best = Candidate;
		}
	}
	return Best;
}

// ---- construction ----
namespace
{
	// Carries the arguments of AllocateObject to the UObject constructor, which takes none, and
	// brings the address of the new object back in Constructed.
	struct FConstructionContext
	{
		UClass* Class = nullptr;
		UObject* Outer = nullptr;
		FName Name;
		EObjectFlags Flags = RF_NoFlags;
		bool bActive = false;
		UObject* Constructed = nullptr;
	};

	thread_local FConstructionContext GConstruction;

	// Raises a smaller request to that of UObject: if alignof(UObject) is 8, then 4 becomes 8 and
	// 16 stays 16. Allocation and release both use this, since aligned operator delete needs the
	// alignment given to new.
	std::align_val_t ObjectAlignment(int32 Alignment)
	{
		return std::align_val_t(std::max<size_t>(static_cast<size_t>(Alignment), alignof(UObject)));
	}
}

DEFINE_LOG_CATEGORY_STATIC(LogUObject, Log, All)

void KestoObjects::WriteLog(ELogLevel Level, const FString& Message)
{
	if (Level == ELogLevel::Error)
	{
		UE_LOG(LogUObject, Error, TEXT("%s"), *Message);
	}
	else
	{
		UE_LOG(LogUObject, Warning, TEXT("%s"), *Message);
	}
}

UObject* KestoObjects::AllocateObject(UClass* Class, int32 Size, int32 Alignment, FClassConstructorPtr Constructor, UObject* Outer,
	FName Name, EObjectFlags Flags)
{
	check(Constructor != nullptr && Size >= static_cast<int32>(sizeof(UObject)));
	void* Memory = ::operator new(static_cast<size_t>(Size), ObjectAlignment(Alignment));
	std::memset(Memory, 0, static_cast<size_t>(Size));

	// Saved and restored because a constructor may create further objects on the same thread, and
	// each of those calls overwrites the context.
	const FConstructionContext Saved = GConstruction;
	GConstruction = FConstructionContext{Class, Outer, Name, Flags, true, nullptr};
	Constructor(Memory);
	UObject* Object = GConstruction.Constructed;
	GConstruction = Saved;
	// FreeObject passes the object pointer to operator delete, so it has to be the start of the
	// block.
	checkf(Object == Memory, TEXT("UObject must be the first base of every object class"));
	return Object;
}

void KestoObjects::FreeObject(UObject* Object)
{
	// Read before the destructor runs, since the object's class pointer is gone afterwards. The
	// class itself must still exist here, which CollectNow ensures by its order of freeing.
	const int32 Alignment = Object->GetClass() ? Object->GetClass()->GetMinAlignment() : static_cast<int32>(alignof(UObject));
	// Stops at the first native class: properties added by run-time classes have no C++ destructor
	// to end them, while native members are left to the destructor call below.
	for (const UClass* C = Object->GetClass(); C && !C->IsNative(); C = C->GetSuperClass())
	{
		C->DestroyNonNativeProperties(Object);
	}
	Object->~UObject();
	::operator delete(static_cast<void*>(Object), ObjectAlignment(Alignment));
}

UObject::UObject()
{
	checkf(GConstruction.bActive, TEXT("Objects are made by NewObject, not by their constructor"));
	// Cleared at once, so that one prepared context serves one object. An object type constructed
	// by hand inside a constructor then fails the check above instead of taking this object's name
	// and outer.
	GConstruction.bActive = false;
	GConstruction.Constructed = this;
	ClassPrivate = GConstruction.Class;
	OuterPrivate = GConstruction.Outer;
	NamePrivate = GConstruction.Name;
	ObjectFlags = GConstruction.Flags;
	FObjectTable& Table = FObjectTable::Get();
	// Once registered here and by name below, the object can be found although the constructors of
	// derived classes have not run yet.
	InternalIndex = Table.Allocate(this);
	Table.AddName(this);
}

UObject::~UObject()
{
	FObjectTable& Table = FObjectTable::Get();
	Table.RemoveName(this);
	Table.Free(InternalIndex);
}

// ---- identity ----
FString UObject::GetPathName(const UObject* StopOuter) const
{
	if (this == StopOuter)
	{
		return FString(TEXT("None"));
	}
	FString Result;
	if (OuterPrivate && OuterPrivate != StopOuter)
	{
		// For C in B in A in the package /Script/Pkg, the recursion gives /Script/Pkg, then .A,
		// then :B because A lies directly in the package, then .C: /Script/Pkg.A:B.C.
		Result = OuterPrivate->GetPathName(StopOuter);
		// The first object below a package is separated by ':' from its own inners.
		const bool bSubobjectDelimiter = !OuterPrivate->IsA(UPackage::StaticClass()) && OuterPrivate->GetOuter()
			&& OuterPrivate->GetOuter()->IsA(UPackage::StaticClass());
		Result += bSubobjectDelimiter ? TEXT(":") : TEXT(".");
	}
	Result += GetName();
	return Result;
}

FString UObject::GetFullName() const
{
	return (ClassPrivate ? ClassPrivate->GetName() : FString(TEXT("None"))) + TEXT(" ") + GetPathName();
}

// Climbs to the outermost object. If that is not a package, the answer is null.
UPackage* UObject::GetPackage() const
{
	const UObject* Top = this;
	while (Top->OuterPrivate)
	{
		Top = Top->OuterPrivate;
	}
	return Top->IsA(UPackage::StaticClass()) ? const_cast<UPackage*>(static_cast<const UPackage*>(Top)) : nullptr;
}

UObject* UObject::GetTypedOuter(const UClass* Target) const
{
	for (UObject* O = OuterPrivate; O; O = O->OuterPrivate)
	{
		if (O->IsA(Target))
		{
			return O;
		}
	}
	return nullptr;
}

// Starts at the outer, so an object is not in itself, and a null SomeOuter gives false.
bool UObject::IsIn(const UObject* SomeOuter) const
{
	for (UObject* O = OuterPrivate; O; O = O->OuterPrivate)
	{
		if (O == SomeOuter)
		{
			return true;
		}
	}
	return false;
}

// A null SomeBase gives false; it does not stand for any class as it does in the find functions.
bool UObject::IsA(const UClass* SomeBase) const
{
	return SomeBase != nullptr && ClassPrivate != nullptr && ClassPrivate->IsChildOf(SomeBase);
}

// Passes the question outwards, so an answer has to come from an outer with its own version;
// without one the result is null.
UWorld* UObject::GetWorld() const
{
	return OuterPrivate ? OuterPrivate->GetWorld() : nullptr;
}

// ---- internal flags ----
EInternalObjectFlags UObject::GetInternalFlags() const
{
	FObjectTable::FItem* Item = FObjectTable::Get().GetItem(InternalIndex);
	return Item ? static_cast<EInternalObjectFlags>(Item->Flags.load(std::memory_order_acquire)) : EInternalObjectFlags::None;
}

bool UObject::HasAnyInternalFlags(EInternalObjectFlags Flags) const
{
	return (static_cast<int32>(GetInternalFlags()) & static_cast<int32>(Flags)) != 0;
}

// Const because the flags sit in the table item and not in the object. The atomic OR lets several
// threads set different bits without losing any.
void UObject::SetInternalFlags(EInternalObjectFlags Flags) const
{
	if (FObjectTable::FItem* Item = FObjectTable::Get().GetItem(InternalIndex))
	{
		Item->Flags.fetch_or(static_cast<int32>(Flags), std::memory_order_acq_rel);
	}
}

void UObject::ClearInternalFlags(EInternalObjectFlags Flags) const
{
	if (FObjectTable::FItem* Item = FObjectTable::Get().GetItem(InternalIndex))
	{
		Item->Flags.fetch_and(~static_cast<int32>(Flags), std::memory_order_acq_rel);
	}
}

void UObject::MarkAsGarbage()
{
	SetInternalFlags(EInternalObjectFlags::Garbage);
}

// A null NewOuter keeps the present outer, and a null NewName asks for a generated name. When it
// returns false, name and outer are unchanged. The mutex is held from the test for a free name
// until AddName, so another thread cannot claim the name in between.
bool UObject::Rename(const TCHAR* NewName, UObject* NewOuter)
{
	FObjectTable& Table = FObjectTable::Get();
	std::lock_guard<std::recursive_mutex> Lock(Table.GetMutex());
	UObject* TargetOuter = NewOuter ? NewOuter : OuterPrivate;
	// Refuses to put the object inside itself or one of its inners. With B inside A, moving A
	// under B would close the outer chain into a ring, and loops that climb it would not end.
	for (const UObject* O = TargetOuter; O; O = O->GetOuter())
	{
		if (O == this)
		{
			return false;
		}
	}
	FName TargetName;
	if (NewName != nullptr)
	{
		TargetName = FName(NewName);
		UObject* Holder = Table.FindName(TargetOuter, TargetName);
		if (TargetName.IsNone() || (Holder != nullptr && Holder != this))
		{
			return false;
		}
	}
	else
	{
		TargetName = MakeUniqueObjectName(TargetOuter, ClassPrivate);
	}
	// Must come before the two assignments: RemoveName builds its keys from the current name and
	// outer and would miss the old entries afterwards.
	Table.RemoveName(this);
	NamePrivate = TargetName;
	OuterPrivate = TargetOuter;
	Table.AddName(this);
	return true;
}

// Frees the object's name for a newcomer while the object itself lives on, under an unused TRASH_
// name in the same outer.
void UObject::ReleaseName()
{
	FObjectTable& Table = FObjectTable::Get();
	std::lock_guard<std::recursive_mutex> Lock(Table.GetMutex());
	// A counter of its own, so that the class's numbering of new objects is
	// not moved by destructions.
	static int32 TrashNumber = 0;
	const FName Base(*(FString(TEXT("TRASH_")) + NamePrivate.ToString()));
	FName Trash;
	do
	{
		Trash = FName(Base, ++TrashNumber);
	} while (Table.FindName(OuterPrivate, Trash));
	Table.RemoveName(this);
	NamePrivate = Trash;
	Table.AddName(this);
}

void UObject::ClearGarbage()
{
	ClearInternalFlags(EInternalObjectFlags::Garbage);
}

void UObject::AddToRoot()
{
	SetInternalFlags(EInternalObjectFlags::RootSet);
}

void UObject::RemoveFromRoot()
{
	ClearInternalFlags(EInternalObjectFlags::RootSet);
}

// Compares the slot's occupant with this object. The index is read from the object itself, so its
// memory must still be there; for an object that may have been freed, use a weak pointer.
bool UObject::IsValidLowLevel() const
{
	FObjectTable::FItem* Item = FObjectTable::Get().GetItem(InternalIndex);
	return Item && Item->Object.load(std::memory_order_acquire) == this;
}

void UObject::BeginDestroy()
{
}

void UObject::FinishDestroy()
{
}

// Sets the flag before the call, so a BeginDestroy that comes back here does not run a second
// time. True means that this call ran the hook.
bool UObject::ConditionalBeginDestroy()
{
	if (HasAnyFlags(RF_BeginDestroyed))
	{
		return false;
	}
	SetFlags(RF_BeginDestroyed);
	BeginDestroy();
	return true;
}

bool UObject::ConditionalFinishDestroy()
{
	if (HasAnyFlags(RF_FinishDestroyed))
	{
		return false;
	}
	SetFlags(RF_FinishDestroyed);
	FinishDestroy();
	return true;
}

// ---- functions ----
UFunction* UObject::FindFunction(FName InName) const
{
	return ClassPrivate ? ClassPrivate->FindFunctionByName(InName) : nullptr;
}

UFunction* UObject::FindFunctionChecked(FName InName) const
{
	UFunction* Result = FindFunction(InName);
	checkf(Result != nullptr, TEXT("Failed to find function %s in %s"), *InName.ToString(), *GetFullName());
	return Result;
}

// Calls Function on this object with Parms as its packed parameter block. A null function is
// ignored silently; an instance function of an unrelated class, or a missing block where one is
// needed, is logged and not run.
void UObject::ProcessEvent(UFunction* Function, void* Parms)
{
	if (!Function)
	{
		return;
	}
	const UClass* Owner = Function->GetOuterUClass();
	if (Owner && !Function->HasAnyFunctionFlags(FUNC_Static) && !IsA(Owner))
	{
		KestoObjects::LogError(TEXT("ProcessEvent: %s is not a function of %s"), *Function->GetPathName(), *GetFullName());
		return;
	}
	if (Function->ParmsSize > 0 && Parms == nullptr)
	{
		KestoObjects::LogError(TEXT("ProcessEvent: %s needs a parameter block"), *Function->GetPathName());
		return;
	}
	FFrame Stack(this, Function, Parms);
	// An offset of MAX_uint16 means that there is no return value. Otherwise the result is written
	// into the caller's block: offset 8 puts it at Parms + 8.
	void* Result = (Parms && Function->ReturnValueOffset != MAX_uint16) ? static_cast<uint8*>(Parms) + Function->ReturnValueOffset : nullptr;
	Function->Invoke(this, Stack, Result);
}

// ---- configuration ----
FString UObject::GetDefaultConfigFilename() const
{
	const FName ConfigName = ClassPrivate ? ClassPrivate->ClassConfigName : FName();
	if (ConfigName.IsNone())
	{
		return FString();
	}
	if (ConfigName == FName("Game"))
	{
		return GGameIni;
	}
	if (ConfigName == FName("Engine"))
	{
		return GEngineIni;
	}
	// Another file beside the game's: "Default<Name>.ini".
	const int32 Slash = GGameIni.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
	// With GGameIni at Config/DefaultGame.ini the slash is at index 6, so the folder is the first
	// 7 characters, and the config name Input gives Config/DefaultInput.ini.
	const FString Folder = Slash == INDEX_NONE ? FString() : GGameIni.Left(Slash + 1);
	return Folder + TEXT("Default") + ConfigName.ToString() + TEXT(".ini");
}

// Overwrites the CPF_Config properties with the values found in the file. A key the file lacks
// leaves its property alone, so defaults set earlier survive. Does nothing when no file name can
// be worked out.
void UObject::LoadConfig(UClass* ConfigClass, const TCHAR* Filename)
{
	UClass* Class = ConfigClass ? ConfigClass : ClassPrivate;
	const FString File = Filename ? FString(Filename) : GetDefaultConfigFilename();
	if (!Class || File.IsEmpty())
	{
		return;
	}
	for (TFieldIterator<FProperty> It(Class); It; ++It)
	{
		FProperty* P = *It;
		if (!P->HasAnyPropertyFlags(CPF_Config))
		{
			continue;
		}
		// Global config values live in the section of the class that declares them.
		const UClass* SectionClass = P->HasAnyPropertyFlags(CPF_GlobalConfig) && P->GetOwnerClass() ? P->GetOwnerClass() : Class;
		const FString Section = SectionClass->GetPathName();
		const FString Key = P->GetName();
		if (FArrayProperty* ArrayProp = CastField<FArrayProperty>(P))
		{
			TArray<FString> Values;
			// Old elements are dropped only once the file has offered new ones. An entry that
			// fails to import is taken out again: of three entries with a bad second one, two
			// remain.
			if (GConfig->GetArray(*Section, *Key, Values, File) > 0)
			{
				FScriptArrayHelper Helper(ArrayProp, ArrayProp->ContainerPtrToValuePtr<void>(this));
				Helper.EmptyValues();
				for (const FString& Value : Values)
				{
					const int32 Index = Helper.AddValue();
					if (!ArrayProp->Inner->ImportText_Direct(*Value, Helper.GetRawPtr(Index), this, PPF_None))
					{
						Helper.RemoveValues(Index);
					}
				}
			}
			continue;
		}
		for (int32 I = 0; I < P->ArrayDim; ++I)
		{
			FString Value;
			// A fixed array Speed of 3 elements reads the keys Speed[0], Speed[1] and Speed[2]; a
			// single value reads plain Speed.
			const FString ElementKey = P->ArrayDim > 1 ? FString::Printf(TEXT("%s[%d]"), *Key, I) : Key;
			if (GConfig->GetString(*Section, *ElementKey, Value, File))
			{
				P->ImportText_Direct(*Value, P->ContainerPtrToValuePtr<void>(this, I), this, PPF_None);
			}
		}
	}
}

// ---- weak pointers ----
FWeakObjectPtr& FWeakObjectPtr::operator=(const UObject* Object)
{
	if (Object && Object->GetUniqueID() != INDEX_NONE)
	{
		// Index and serial number together identify the object, because the index alone is reused
		// after a free.
		FObjectTable::FItem* Item = FObjectTable::Get().GetItem(Object->GetUniqueID());
		ObjectIndex = Object->GetUniqueID();
		ObjectSerialNumber = Item ? Item->SerialNumber.load(std::memory_order_acquire) : 0;
	}
	else
	{
		Reset();
	}
	return *this;
}

// Say the pointer holds slot 7 and serial 41. Freeing the object sets the slot's serial to 0, and
// a later occupant gets a different one, so neither matches 41 and the result is null. An object
// marked as garbage but not yet freed is returned only if bEvenIfGarbage is set.
UObject* FWeakObjectPtr::Get(bool bEvenIfGarbage) const
{
	if (ObjectIndex == INDEX_NONE || ObjectSerialNumber == 0)
	{
		return nullptr;
	}
	FObjectTable::FItem* Item = FObjectTable::Get().GetItem(ObjectIndex);
	if (!Item || Item->SerialNumber.load(std::memory_order_acquire) != ObjectSerialNumber)
	{
		return nullptr;
	}
	if (!bEvenIfGarbage && (Item->Flags.load(std::memory_order_acquire) & static_cast<int32>(EInternalObjectFlags::Garbage)))
	{
		return nullptr;
	}
	return Item->Object.load(std::memory_order_acquire);
}

UObject* FWeakObjectPtr::Get() const
{
	return Get(false);
}

// A pointer without an index was not aimed at anything, so it is not stale. With
// bIncludingGarbage, a target that is merely marked as garbage counts as gone too.
bool FWeakObjectPtr::IsStale(bool bIncludingGarbage) const
{
	if (ObjectIndex == INDEX_NONE)
	{
		return false;
	}
	return Get(!bIncludingGarbage) == nullptr;
}

// ---- creating objects ----
void KestoObjects::InstanceSubobjectReferences(const FProperty* Property, UObject* Object, const UObject* Template)
{
	// Changes references to direct inners of Template. If Template owns a part named Mesh, the
	// slot is switched to the Mesh inside Object, or to null if Object has none; references to
	// anything else stay shared.
	auto Remap = [&](const FObjectProperty* Reference, void* Slot) {
		UObject* Value = Reference->GetObjectPropertyValue(Slot);
		if (Value != nullptr && Value->GetOuter() == Template)
		{
			Reference->SetObjectPropertyValue(Slot, FObjectTable::Get().FindName(Object, Value->GetFName()));
		}
	};
	// FClassProperty is ruled out first because its value is a class, not a part of the template
	// to be swapped for a copy.
	auto AsReference = [](const FProperty* P) -> const FObjectProperty* {
		return CastField<FClassProperty>(P) == nullptr ? CastField<FObjectProperty>(P) : nullptr;
	};
	for (int32 I = 0; I < Property->ArrayDim; ++I)
	{
		void* Value = Property->ContainerPtrToValuePtr<void>(Object, I);
		if (const FObjectProperty* Reference = AsReference(Property))
		{
			Remap(Reference, Value);
		}
		else if (const FArrayProperty* Array = CastField<FArrayProperty>(Property))
		{
			if (const FObjectProperty* Inner = AsReference(Array->Inner))
			{
				FScriptArrayHelper Helper(Array, Value);
				for (int32 E = 0; E < Helper.Num(); ++E)
				{
					Remap(Inner, Helper.GetRawPtr(E));
				}
			}
		}
	}
}

bool KestoObjects::IsAbstractForConstruction(const UClass* Class)
{
	return Class->HasAnyClassFlags(CLASS_Abstract);
}

// The counter belongs to the class even when BaseName is given, so numbers under one base may have
// gaps. The result is not reserved: a caller that must be sure of it holds the table mutex until
// the name is registered, as StaticConstructObject does.
FName MakeUniqueObjectName(UObject* Outer, const UClass* Class, FName BaseName)
{
	check(Class != nullptr);
	// Number 0 strips any number from BaseName, so that the candidates do not stack one suffix on
	// another.
	const FName Base = BaseName.IsNone() ? Class->GetFName() : FName(BaseName, 0);
	UClass* MutableClass = const_cast<UClass*>(Class);
	std::lock_guard<std::recursive_mutex> Lock(FObjectTable::Get().GetMutex());
	for (;;)
	{
		// The engine's number: ClassName_0 for the first, and so on.
		const FName Candidate(Base, ++MutableClass->ClassUnique);
		if (!FObjectTable::Get().FindName(Outer, Candidate))
		{
			return Candidate;
		}
	}
}

// Builds an object in steps that rely on each other: checks, linking, naming, native constructor,
// run-time properties, values copied from the template or class defaults, config values,
// PostInitProperties. Failed checks are logged and return null.
UObject* StaticConstructObject(const UClass* InClass, UObject* Outer, FName Name, EObjectFlags Flags, UObject* Template)
{
	if (!InClass)
	{
		KestoObjects::LogError(TEXT("NewObject without a class"));
		return nullptr;
	}
	UClass* Class = const_cast<UClass*>(InClass);
	// The default object of an abstract class is still allowed, since derived classes and
	// reflection may need its values.
	if (KestoObjects::IsAbstractForConstruction(Class) && !(Flags & RF_ClassDefaultObject))
	{
		KestoObjects::LogError(TEXT("Class which was marked abstract was trying to be created: %s"), *Class->GetPathName());
		return nullptr;
	}
	if (!Class->ClassConstructor)
	{
		KestoObjects::LogError(TEXT("Class %s cannot be constructed"), *Class->GetPathName());
		return nullptr;
	}
	if (!Outer && !Class->IsChildOf(UPackage::StaticClass()))
	{
		Outer = GetTransientPackage();
	}
	// Held to the end, so the name tested below stays free until the constructor registers it. The
	// mutex is recursive, so constructors may create objects of their own.
	std::lock_guard<std::recursive_mutex> Lock(FObjectTable::Get().GetMutex());
	// Has to precede AllocateObject, which is given the class's size and alignment.
	if (!Class->IsLinked())
	{
		Class->StaticLink();
	}
	if (Name.IsNone())
	{
		Name = MakeUniqueObjectName(Outer, Class);
	}
	else if (FObjectTable::Get().FindName(Outer, Name))
	{
		KestoObjects::LogError(TEXT("An object named %s already exists in %s"), *Name.ToString(),
			Outer ? *Outer->GetPathName() : TEXT("None"));
		return nullptr;
	}

	UObject* Object = KestoObjects::AllocateObject(Class, Class->GetPropertiesSize(), Class->GetMinAlignment(), Class->ClassConstructor,
		Outer, Name, Flags);

	// Properties of the run-time part, outermost class first.
	TArray<const UClass*> RuntimeChain;
	for (const UClass* C = Class; C && !C->IsNative(); C = C->GetSuperClass())
	{
		// Inserting at the front turns the walk around: for a run-time class C over a run-time
		// class B over a native A, the list becomes B, C.
		RuntimeChain.Insert(C, 0);
	}
	for (const UClass* C : RuntimeChain)
	{
		C->InitializeNonNativeProperties(Object);
	}

	const UObject* Source = nullptr;
	if (Flags & RF_ClassDefaultObject)
	{
		// A run-time class's defaults start from its super class's defaults.
		UClass* Super = Class->GetSuperClass();
		if (!Class->IsNative() && Super && !Super->IsNative())
		{
			Source = Super->GetDefaultObject();
		}
	}
	else
	{
		// A template that is not of this class is passed over without a message, and the class
		// defaults are used.
		Source = (Template && Template->IsA(Class)) ? Template : Class->GetDefaultObject();
	}
	if (Source)
	{
		const UClass* SourceClass = Source->GetClass();
		for (FProperty* P : Class->GetPropertiesCopiedFromDefaults())
		{
			// Source can belong to a super class, as when a run-time class's defaults are built.
			// It then lacks the properties that Class adds, and copying those would read beyond
			// its block.
			if (SourceClass->IsChildOf(P->GetOwnerStruct()))
			{
				P->CopyCompleteValue_InContainer(Object, Source);
				// A copied reference to one of the template's own parts (a component
				// its constructor made) means the new object's part of that name.
				KestoObjects::InstanceSubobjectReferences(P, Object, Source);
			}
		}
	}
	// Comes after the copy, so that values from the file win over inherited ones, and before
	// PostInitProperties, which can then rely on them.
	if ((Flags & RF_ClassDefaultObject) && Class->HasAnyClassFlags(CLASS_Config))
	{
		Object->LoadConfig();
	}
	Object->PostInitProperties();
	return Object;
}

// ---- finding objects ----
void ProcessNewlyLoadedUObjects();

// Looks up one plain name directly in InOuter, without splitting a path. If the object there has
// the wrong class the result is null, and no further match is sought.
UObject* StaticFindObjectFast(const UClass* Class, UObject* InOuter, FName InName, bool bExactClass)
{
	UObject* Found = FObjectTable::Get().FindName(InOuter, InName);
	if (!Found)
	{
		return nullptr;
	}
	if (Class && (bExactClass ? Found->GetClass() != Class : !Found->IsA(Class)))
	{
		return nullptr;
	}
	return Found;
}

namespace
{
	// "Class'/Script/Pkg.Name'" -> "/Script/Pkg.Name".
	FString StripClassQuotes(const FString& Path)
	{
		const int32 Quote = Path.Find(TEXT("'"), ESearchCase::CaseSensitive);
		// The length test keeps a lone quote at the end from serving as both opening and closing.
		// In the example above the quote is at 5 and the length is 23, so 16 characters from index
		// 6 remain.
		if (Quote != INDEX_NONE && Path.Len() > Quote + 1 && Path[Path.Len() - 1] == TEXT('\''))
		{
			return Path.Mid(Quote + 1, Path.Len() - Quote - 2);
		}
		return Path;
	}
}

// Resolves a path one object at a time. /Script/Pkg.Name:Part is split into /Script/Pkg, Name and
// Part, as slashes do not separate. Class is tested on the last object alone, not on those passed
// on the way.
UObject* StaticFindObject(const UClass* Class, UObject* InOuter, const TCHAR* Name, bool bExactClass)
{
	if (!Name || !*Name)
	{
		return nullptr;
	}
	ProcessNewlyLoadedUObjects();
	const FString Path = StripClassQuotes(FString(Name));
	if (Path.Equals(TEXT("None"), ESearchCase::IgnoreCase))
	{
		return nullptr;
	}
	// Walk the path: the first part is an object of InOuter (a package when
	// InOuter is none), each '.' or ':' goes one object deeper.
	UObject* Current = InOuter;
	int32 Start = 0;
	const int32 Len = Path.Len();
	UObject* Found = nullptr;
	// Equality is let in to catch a trailing separator: for Pkg. the second round starts at 4, the
	// length, finds an empty part and returns null.
	while (Start <= Len)
	{
		int32 End = Start;
		while (End < Len && Path[End] != TEXT('.') && Path[End] != TEXT(':'))
		{
			++End;
		}
		const FString Part = Path.Mid(Start, End - Start);
		if (Part.IsEmpty())
		{
			return nullptr;
		}
		// FNAME_Find looks the text up without adding it, so failed searches do not fill the name
		// table.
		Found = FObjectTable::Get().FindName(Current, FName(Part, FNAME_Find));
		if (!Found)
		{
			return nullptr;
		}
		Current = Found;
		Start = End + 1;
		if (End >= Len)
		{
			break;
		}
	}
	if (Found && Class && (bExactClass ? Found->GetClass() != Class : !Found->IsA(Class)))
	{
		return nullptr;
	}
	return Found;
}

UObject* StaticFindFirstObject(const UClass* Class, const TCHAR* Name)
{
	if (!Name || !*Name)
	{
		return nullptr;
	}
	const FString Text(Name);
	// Text with a dot or a slash is a path and must match in full. A bare name is searched across
	// all outers.
	if (Text.Contains(TEXT(".")) || Text.Contains(TEXT("/")))
	{
		return StaticFindObject(Class, nullptr, Name);
	}
	ProcessNewlyLoadedUObjects();
	const FName Short(Text, FNAME_Find);
	return Short.IsNone() ? nullptr : FObjectTable::Get().FindFirstName(Short, Class);
}

// ---- collecting ----
namespace
{
	// Set just while CollectNow clears references, as IsDeadObject is passed as a plain function
	// pointer and cannot carry the list itself. The list must be sorted for the binary search.
	const std::vector<const UObject*>* GDeadObjects = nullptr;

	bool IsDeadObject(const UObject* Object)
	{
		return Object && std::binary_search(GDeadObjects->begin(), GDeadObjects->end(), Object);
	}

	int32 OuterDepth(const UObject* Object)
	{
		int32 Depth = 0;
		for (const UObject* O = Object->GetOuter(); O; O = O->GetOuter())
		{
			++Depth;
		}
		return Depth;
	}

	// Visits reflected properties alone; a raw pointer that is not reflected keeps its old value.
	void ClearReferencesIn(void* Container, const UStruct* Struct)
	{
		for (TFieldIterator<FProperty> It(Struct); It; ++It)
		{
			FProperty* P = *It;
			if (!P->ContainsObjectReference())
			{
				continue;
			}
			for (int32 I = 0; I < P->ArrayDim; ++I)
			{
				P->ClearDeadReferences(P->ContainerPtrToValuePtr<void>(Container, I), &IsDeadObject);
			}
		}
	}
}

namespace
{
	// Collections asked for on this thread while a broadcast, a world tick or
	// a collection runs wait for the outermost of them to end.
	thread_local int32 GCollectionDeferrals = 0;
	thread_local bool GCollectionPending = false;
	thread_local EObjectFlags GPendingKeepFlags = RF_NoFlags;

	// Begins at the super structure, as the object itself is tested by the caller. Objects that
	// are not structures give false.
	bool IsStructBelow(const UObject* Object, const std::vector<char>& DeadByIndex)
	{
		const UStruct* Struct = Object->IsA(UStruct::StaticClass()) ? static_cast<const UStruct*>(Object) : nullptr;
		for (const UStruct* S = Struct ? Struct->GetSuperStruct() : nullptr; S; S = S->GetSuperStruct())
		{
			if (DeadByIndex[static_cast<size_t>(S->GetUniqueID())])
			{
				return true;
			}
		}
		return false;
	}

	// Something the object cannot outlive goes: its outer, its class (or a
	// super class of it), or, for a structure or class, a super structure.
	bool DependsOnDead(const UObject* Object, const std::vector<char>& DeadByIndex)
	{
		const UObject* Outer = Object->GetOuter();
		if (Outer && DeadByIndex[static_cast<size_t>(Outer->GetUniqueID())])
		{
			return true;
		}
		for (const UClass* C = Object->GetClass(); C; C = C->GetSuperClass())
		{
			if (DeadByIndex[static_cast<size_t>(C->GetUniqueID())])
			{
				return true;
			}
		}
		return IsStructBelow(Object, DeadByIndex);
	}

	// Runs one collection under the table mutex: pick what goes, mark it, call the destroy hooks,
	// clear references in the survivors, then free. Memory is released last because each earlier
	// step still reads the dying objects.
	void CollectNow(EObjectFlags KeepFlags)
	{
		FObjectTable& Table = FObjectTable::Get();
		std::lock_guard<std::recursive_mutex> Lock(Table.GetMutex());

		const int32 Num = Table.Num();
		std::vector<UObject*> Living;
		Living.reserve(static_cast<size_t>(Num));
		for (int32 Index = 0; Index < Num; ++Index)
		{
			FObjectTable::FItem* Item = Table.GetItem(Index);
			if (UObject* Object = Item ? Item->Object.load() : nullptr)
			{
				Living.push_back(Object);
			}
		}

		// What goes: objects marked as garbage, then, until nothing is added,
		// whatever depends on something that goes (a kept object cannot keep a
		// freed outer or class, so the keep flags protect only the marked ones).
		std::vector<char> DeadByIndex(static_cast<size_t>(Num), 0);
		std::vector<UObject*> Dead;
		for (UObject* Object : Living)
		{
			if (Object->IsGarbage() && !Object->HasAnyFlags(KeepFlags))
			{
				DeadByIndex[static_cast<size_t>(Object->GetUniqueID())] = 1;
				Dead.push_back(Object);
			}
		}
		if (Dead.empty())
		{
			return;
		}
		// Repeats because a pass may meet an object before the one it depends on. If B lies in A
		// and A in a marked package, but B comes first in the table, the first pass takes A and
		// the second B; a third adds nothing and ends the loop.
		for (bool bGrew = true; bGrew;)
		{
			bGrew = false;
			for (UObject* Object : Living)
			{
				if (!DeadByIndex[static_cast<size_t>(Object->GetUniqueID())] && DependsOnDead(Object, DeadByIndex))
				{
					DeadByIndex[static_cast<size_t>(Object->GetUniqueID())] = 1;
					Dead.push_back(Object);
					bGrew = true;
				}
			}
		}

		std::vector<const UObject*> Sorted(Dead.begin(), Dead.end());
		std::sort(Sorted.begin(), Sorted.end());
		for (UObject* Object : Dead)
		{
			// Objects drawn in by dependency get the mark as well, so weak pointers to them
			// already resolve to null while the destroy hooks run.
			Object->MarkAsGarbage();
			// A class that stays makes a new default object on its next use.
			UClass* Class = Object->GetClass();
			if (Object->HasAnyFlags(RF_ClassDefaultObject) && Class && !DeadByIndex[static_cast<size_t>(Class->GetUniqueID())]
				&& Class->GetDefaultObject(false) == Object)
			{
				FObjectTable::ForgetDefaultObject(Class);
			}
		}
		for (UObject* Object : Dead)
		{
			Object->ConditionalBeginDestroy();
		}
		// A separate loop, so every object on the list has begun its destruction before the first
		// one finishes.
		for (UObject* Object : Dead)
		{
			Object->ConditionalFinishDestroy();
		}

		// Reflected references to what goes become none.
		GDeadObjects = &Sorted;
		for (UObject* Object : Living)
		{
			if (Object->GetClass() && !DeadByIndex[static_cast<size_t>(Object->GetUniqueID())])
			{
				ClearReferencesIn(Object, Object->GetClass());
			}
		}
		GDeadObjects = nullptr;

		// Plain objects before reflection objects (an object needs its class to
		// be destroyed), inner objects first (a destructor may look at its
		// outer), derived structures before their super structures.
		auto SuperDepth = [](const UObject* O)
		{
			int32 Depth = 0;
			if (O->IsA(UStruct::StaticClass()))
			{
				for (const UStruct* S = static_cast<const UStruct*>(O)->GetSuperStruct(); S; S = S->GetSuperStruct())
				{
					++Depth;
				}
			}
			return Depth;
		};
		// Tuples sort ascending, hence the minus signs. A component at outer depth 2 gives (0, -2,
		// 0) and goes before its owner at (0, -1, 0); a class with two supers gives (1, -1, -2)
		// and goes before its super at (1, -1, -1).
		auto FreeOrder = [&](const UObject* O) { return std::make_tuple(O->IsA(UField::StaticClass()) ? 1 : 0, -OuterDepth(O), -SuperDepth(O)); };
		std::vector<std::pair<std::tuple<int, int32, int32>, UObject*>> Ordered;
		Ordered.reserve(Dead.size());
		for (UObject* Object : Dead)
		{
			// The keys are worked out before anything is freed, because both depths follow
			// pointers to objects that may be on the list themselves.
			Ordered.emplace_back(FreeOrder(Object), Object);
		}
		std::stable_sort(Ordered.begin(), Ordered.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
		for (const auto& Entry : Ordered)
		{
			KestoObjects::FreeObject(Entry.second);
		}
	}
}

FCollectGarbageDeferral::FCollectGarbageDeferral()
{
	++GCollectionDeferrals;
}

FCollectGarbageDeferral::~FCollectGarbageDeferral()
{
	// Nested deferrals just count down; the outermost one runs a collection if one was asked for
	// meanwhile.
	if (--GCollectionDeferrals == 0 && GCollectionPending)
	{
		CollectGarbage(GPendingKeepFlags);
	}
}

// Runs at once unless a deferral is active on this thread, in which case the request is stored.
// Stored requests share the keep flags they have in common: keeping A and B, then B and C, leaves
// B.
void CollectGarbage(EObjectFlags KeepFlags, bool bPerformFullPurge)
{
	(void)bPerformFullPurge;
	if (GCollectionDeferrals > 0)
	{
		// Several requests: free what any of them would free.
		GPendingKeepFlags = GCollectionPending ? (GPendingKeepFlags & KeepFlags) : KeepFlags;
		GCollectionPending = true;
		return;
	}
	GPendingKeepFlags = KeepFlags;
	GCollectionPending = true;
	while (GCollectionPending)
	{
		// BeginDestroy and FinishDestroy may ask for a collection of their own:
		// it runs after this one.
		GCollectionPending = false;
		// Raised during the run, so that a nested request lands in the branch above and sets
		// GCollectionPending again for another round.
		++GCollectionDeferrals;
		CollectNow(GPendingKeepFlags);
		--GCollectionDeferrals;
	}
}

int32 GetNumLiveObjects()
{
	return FObjectTable::Get().NumLive();
}

// Appends to Results without clearing it, in table order and with garbage objects included. A null
// Outer lists the objects without an outer, but finds nothing when nested objects are asked for,
// since IsIn is false for null.
void GetObjectsWithOuter(const UObject* Outer, TArray<UObject*>& Results, bool bIncludeNestedObjects)
{
	FObjectTable& Table = FObjectTable::Get();
	std::lock_guard<std::recursive_mutex> Lock(Table.GetMutex());
	const int32 Num = Table.Num();
	for (int32 Index = 0; Index < Num; ++Index)
	{
		FObjectTable::FItem* Item = Table.GetItem(Index);
		UObject* Object = Item ? Item->Object.load() : nullptr;
		if (Object && (bIncludeNestedObjects ? Object->IsIn(Outer) : Object->GetOuter() == Outer))
		{
			Results.Add(Object);
		}
	}
}

// ---- iteration ----
FObjectIteratorBase::FObjectIteratorBase(const UClass* InClass, bool bInIncludeGarbage, EObjectFlags InExclusionFlags)
	: Class(InClass), bIncludeGarbage(bInIncludeGarbage), ExclusionFlags(InExclusionFlags)
{
	Advance();
}

// Moves to the next matching object, or leaves Current null at the end. It takes no lock and reads
// the table's size afresh at each step, so objects added in higher slots during the iteration are
// still reached. A null Class matches nothing.
void FObjectIteratorBase::Advance()
{
	FObjectTable& Table = FObjectTable::Get();
	Current = nullptr;
	while (++Index < Table.Num())
	{
		FObjectTable::FItem* Item = Table.GetItem(Index);
		UObject* Object = Item ? Item->Object.load(std::memory_order_acquire) : nullptr;
		if (!Object || !Object->GetClass())
		{
			continue;
		}
		if ((!bIncludeGarbage && Object->IsGarbage()) || Object->HasAnyFlags(ExclusionFlags) || !Object->IsA(Class))
		{
			continue;
		}
		Current = Object;
		return;
	}
}
