#pragma once

// Creating, finding and collecting objects.

#include <functional>

#include "UObject/Detail/FrameBase.h"
#include "UObject/Detail/SubclassOfBase.h"

// Creates an object of Class (which must be T or derived from it) in Outer
// (the transient package when none), named Name (ClassName_N when none).
// An abstract class, a class not derived from T, or a name already taken in
// Outer is refused: the answer is null and an error is logged.
UObject* StaticConstructObject(const UClass* Class, UObject* Outer = nullptr, FName Name = FName(), EObjectFlags Flags = RF_NoFlags,
	UObject* Template = nullptr);

template <typename T>
T* NewObject(UObject* Outer = nullptr, const UClass* Class = nullptr, FName Name = FName(), EObjectFlags Flags = RF_NoFlags,
	UObject* Template = nullptr)
{
	const UClass* UseClass = Class ? Class : T::StaticClass();
	if (Class != nullptr && !Class->IsChildOf(T::StaticClass()))
	{
		return nullptr;
	}
	return static_cast<T*>(StaticConstructObject(UseClass, Outer, Name, Flags, Template));
}

template <typename T>
T* NewObject(UObject* Outer, FName Name, EObjectFlags Flags = RF_NoFlags)
{
	return static_cast<T*>(StaticConstructObject(T::StaticClass(), Outer, Name, Flags));
}

template <typename T>
T* UObject::CreateDefaultSubobject(FName SubobjectName, bool bTransient)
{
	EObjectFlags Flags = RF_DefaultSubObject | (GetFlags() & (RF_Public | RF_Transient));
	if (IsTemplate())
	{
		Flags |= RF_ArchetypeObject;
	}
	if (bTransient)
	{
		Flags |= RF_Transient;
	}
	return static_cast<T*>(StaticConstructObject(T::StaticClass(), this, SubobjectName, Flags));
}

// A name not yet used in Outer: BaseName (the class name when none) with the
// class's next number, "ClassName_0", "ClassName_1"...
FName MakeUniqueObjectName(UObject* Outer, const UClass* Class, FName BaseName = FName());

// Finds an object by outer and name, or (Outer null) by its path
// "/Script/Pkg.Name" or "/Script/Pkg.Outer:Inner". Class restricts the kind.
UObject* StaticFindObject(const UClass* Class, UObject* InOuter, const TCHAR* Name, bool bExactClass = false);
UObject* StaticFindObjectFast(const UClass* Class, UObject* InOuter, FName InName, bool bExactClass = false);
// The first object with this short name in any package.
UObject* StaticFindFirstObject(const UClass* Class, const TCHAR* Name);

template <typename T>
T* FindObject(UObject* Outer, const TCHAR* Name, bool bExactClass = false)
{
	return static_cast<T*>(StaticFindObject(T::StaticClass(), Outer, Name, bExactClass));
}

template <typename T>
T* FindObjectFast(UObject* Outer, FName Name, bool bExactClass = false)
{
	return static_cast<T*>(StaticFindObjectFast(T::StaticClass(), Outer, Name, bExactClass));
}

template <typename T>
T* FindFirstObject(const TCHAR* Name)
{
	return static_cast<T*>(StaticFindFirstObject(T::StaticClass(), Name));
}

enum ELoadFlags : uint32
{
	LOAD_None = 0x00000000,
	LOAD_NoWarn = 0x00000002,
	LOAD_Quiet = 0x00002000,
};

// Finds an object by path ("/Game/Path/Name.Name", also "Class'/Game/...'")
// among the living objects, else asks the object loaders (a content-package
// layer registers one), in the order they were added. The result must be of
// Class; a miss is logged as a warning unless LOAD_NoWarn is given.
UObject* StaticLoadObject(const UClass* Class, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename = nullptr,
	uint32 LoadFlags = LOAD_None);
// A class that derives from BaseClass ("/Game/Path/Name.Name_C").
UClass* StaticLoadClass(const UClass* BaseClass, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename = nullptr,
	uint32 LoadFlags = LOAD_None);

// An object loader: answers the object for a path, or none.
using FObjectLoaderFunc = std::function<UObject*(const UClass* Class, const FString& Path)>;
int32 AddObjectLoader(FObjectLoaderFunc Loader);
void RemoveObjectLoader(int32 LoaderId);

template <typename T>
T* LoadObject(UObject* Outer, const TCHAR* Name, const TCHAR* Filename = nullptr, uint32 LoadFlags = LOAD_None)
{
	return static_cast<T*>(StaticLoadObject(T::StaticClass(), Outer, Name, Filename, LoadFlags));
}

template <typename T>
UClass* LoadClass(UObject* Outer, const TCHAR* Name, const TCHAR* Filename = nullptr, uint32 LoadFlags = LOAD_None)
{
	return StaticLoadClass(T::StaticClass(), Outer, Name, Filename, LoadFlags);
}

template <typename T>
const T* GetDefault()
{
	return static_cast<const T*>(T::StaticClass()->GetDefaultObject());
}

template <typename T>
const T* GetDefault(const UClass* Class)
{
	return static_cast<const T*>(Class->GetDefaultObject());
}

template <typename T>
T* GetMutableDefault()
{
	return static_cast<T*>(T::StaticClass()->GetDefaultObject());
}

template <typename T>
T* GetMutableDefault(UClass* Class)
{
	return static_cast<T*>(Class->GetDefaultObject());
}

// Frees every object marked as garbage (and every object inside one). There
// is no reachability analysis: an object lives until something marks it.
// Before the memory goes, reflected references to the freed objects held by
// the remaining objects (object properties, also inside structures, arrays,
// sets and maps) are set to none, as the engine's collector does; raw C++
// pointers that are not reflected properties are not touched.
// Everything that cannot outlive what goes goes too: objects inside it, objects
// of a freed class, classes and structures derived from a freed one.
void CollectGarbage(EObjectFlags KeepFlags = RF_NoFlags, bool bPerformFullPurge = true);

// While one of these lives on a thread, CollectGarbage on that thread only
// records the request; it runs when the outermost one ends. Broadcasts and the
// world's tick hold one, so a listener or an actor that collects never frees
// what its caller is still walking.
class FCollectGarbageDeferral
{
public:
	FCollectGarbageDeferral();
	~FCollectGarbageDeferral();
	FCollectGarbageDeferral(const FCollectGarbageDeferral&) = delete;
	FCollectGarbageDeferral& operator=(const FCollectGarbageDeferral&) = delete;
};
// Objects in the table right now (the transient package and reflection objects included).
int32 GetNumLiveObjects();

// Every object whose outer chain contains Outer (or only direct inners).
void GetObjectsWithOuter(const UObject* Outer, TArray<UObject*>& Results, bool bIncludeNestedObjects = true);

// Live objects in the table, in table order. Class default objects and
// objects marked as garbage are skipped.
class FObjectIteratorBase
{
public:
	explicit FObjectIteratorBase(const UClass* InClass, bool bIncludeGarbage = false, EObjectFlags ExclusionFlags = RF_ClassDefaultObject);
	explicit operator bool() const { return Current != nullptr; }
	bool operator!() const { return Current == nullptr; }
	UObject* operator*() const { return Current; }
	UObject* operator->() const { return Current; }

protected:
	void Advance();

	const UClass* Class;
	bool bIncludeGarbage;
	EObjectFlags ExclusionFlags;
	int32 Index = -1;
	UObject* Current = nullptr;
};

class FObjectIterator : public FObjectIteratorBase
{
public:
	explicit FObjectIterator(const UClass* InClass = nullptr, bool bIncludeGarbage = false)
		: FObjectIteratorBase(InClass ? InClass : UObject::StaticClass(), bIncludeGarbage)
	{
	}
	FObjectIterator& operator++()
	{
		Advance();
		return *this;
	}
};

template <typename T>
class TObjectIterator : public FObjectIteratorBase
{
public:
	explicit TObjectIterator(EObjectFlags AdditionalExclusionFlags = RF_ClassDefaultObject, bool bIncludeGarbage = false)
		: FObjectIteratorBase(T::StaticClass(), bIncludeGarbage, AdditionalExclusionFlags)
	{
	}
	TObjectIterator& operator++()
	{
		Advance();
		return *this;
	}
	T* operator*() const { return static_cast<T*>(Current); }
	T* operator->() const { return static_cast<T*>(Current); }
};

// Builds every type that modules have registered but nobody has asked for yet
// (lookups by path do this themselves).
void ProcessNewlyLoadedUObjects();

template <typename T>
T* UClass::TryFindTypeSlow(const FString& TypeName)
{
	const bool bIsPath = TypeName.Contains(TEXT(".")) || TypeName.Contains(TEXT("/"));
	UObject* Found = bIsPath ? StaticFindObject(T::StaticClass(), nullptr, *TypeName) : StaticFindFirstObject(T::StaticClass(), *TypeName);
	return static_cast<T*>(Found);
}
