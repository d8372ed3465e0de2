#pragma once

// UObject: the base of every reflected class. An object knows its class, its
// outer (the object it lives in; packages have none), its name and its flags.
// Objects are created only by NewObject, which allocates the class's full size
// (run-time classes add their own properties behind the native part) and
// enters the object into the global object table; weak pointers refer to that
// table by index and serial number.

#include <type_traits>

#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "CoreTypes.h"
#include "UObject/Detail/ObjectFlags.h"
#include "UObject/NameTypes.h"

class UObject;
class UClass;
class UStruct;
class UPackage;
class UFunction;
class UWorld;
struct FFrame;

template <typename T>
class TClassBuilder;

// Declares the reflection hooks of a class: StaticClass(), Super, ThisClass.
// Its partner KESTO_IMPLEMENT_CLASS (UObject/Reflection.h) goes into one .cpp.
#define KESTO_DECLARE_CLASS(TClass, TSuperClass) \
public: \
	using ThisClass = TClass; \
	using Super = TSuperClass; \
	static UClass* StaticClass(); \
	static const TCHAR* StaticPackage(); \
	friend void KestoRegisterReflection(TClassBuilder<TClass>& B); \
public:

class UObject
{
	KESTO_DECLARE_CLASS(UObject, UObject)

public:
	// Only NewObject constructs objects; constructing one directly stops the program.
	UObject();
	virtual ~UObject();

	UObject(const UObject&) = delete;
	UObject& operator=(const UObject&) = delete;

	UClass* GetClass() const { return ClassPrivate; }
	UObject* GetOuter() const { return OuterPrivate; }
	FName GetFName() const { return NamePrivate; }
	FString GetName() const { return NamePrivate.ToString(); }

	// "/Script/Package.Object", with ':' after the first object below the package.
	FString GetPathName(const UObject* StopOuter = nullptr) const;
	// "ClassName /Script/Package.Object".
	FString GetFullName() const;
	// The outermost object (a package) or none when the object has no outer.
	UPackage* GetPackage() const;
	UPackage* GetOutermost() const { return GetPackage(); }
	UObject* GetTypedOuter(const UClass* Target) const;
	template <typename T>
	T* GetTypedOuter() const { return static_cast<T*>(GetTypedOuter(T::StaticClass())); }
	bool IsIn(const UObject* SomeOuter) const;

	EObjectFlags GetFlags() const { return ObjectFlags; }
	void SetFlags(EObjectFlags NewFlags) { ObjectFlags |= NewFlags; }
	void ClearFlags(EObjectFlags Flags) { ObjectFlags &= ~Flags; }
	bool HasAnyFlags(EObjectFlags Flags) const { return (ObjectFlags & Flags) != 0; }
	bool HasAllFlags(EObjectFlags Flags) const { return (ObjectFlags & Flags) == Flags; }
	bool IsTemplate() const { return HasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject); }

	EInternalObjectFlags GetInternalFlags() const;
	bool HasAnyInternalFlags(EInternalObjectFlags Flags) const;
	void SetInternalFlags(EInternalObjectFlags Flags) const;
	void ClearInternalFlags(EInternalObjectFlags Flags) const;

	// Index in the global object table (stable for the object's life).
	int32 GetUniqueID() const { return InternalIndex; }

	bool IsA(const UClass* SomeBase) const;
	template <typename T>
	bool IsA() const { return IsA(T::StaticClass()); }

	// Object lifetime. Marking as garbage takes effect at once: IsValid answers
	// false and weak pointers answer none; CollectGarbage frees the memory.
	void MarkAsGarbage();
	void ClearGarbage();
	bool IsGarbage() const { return HasAnyInternalFlags(EInternalObjectFlags::Garbage); }
	void AddToRoot();
	void RemoveFromRoot();
	bool IsRooted() const { return HasAnyInternalFlags(EInternalObjectFlags::RootSet); }
	bool ConditionalBeginDestroy();
	bool ConditionalFinishDestroy();
	bool HasBegunDestroy() const { return HasAnyFlags(RF_BeginDestroyed); }
	// A pointer that still points at a live object of the table.
	bool IsValidLowLevel() const;

	// Gives the object a new name (a fresh ClassName_N when none) and, when
	// NewOuter is set, a new outer. Refused (false, nothing changes) when the
	// name is taken in the target outer by another object.
	bool Rename(const TCHAR* NewName = nullptr, UObject* NewOuter = nullptr);
	// Frees the object's name at once: it is renamed in its outer to a fresh
	// "TRASH_<Name>_N". Destroyed actors and components do this, so that a new
	// object may take the name before the old one is collected.
	void ReleaseName();

	// The world this object belongs to: the engine's base asks the outer
	// (an object inside an actor belongs to the actor's world); an object with
	// no world along its outers answers none.
	virtual UWorld* GetWorld() const;
	// After construction and the copy of the class defaults.
	virtual void PostInitProperties() {}
	// The first step of destruction (release what the object holds).
	virtual void BeginDestroy();
	virtual void FinishDestroy();

	// Looks a function up by name on this object's class and its super classes
	// (a run-time class's override is found before the native declaration).
	UFunction* FindFunction(FName InName) const;
	UFunction* FindFunctionChecked(FName InName) const;

	// Calls a reflected function with a parameter block laid out as the
	// function's parameters. A function without an implementation does
	// nothing: the block's outputs keep the values they had.
	virtual void ProcessEvent(UFunction* Function, void* Parms);

	// A part made with this object (a component of an actor), in this
	// object; call it from the constructor.
	template <typename T>
	T* CreateDefaultSubobject(FName SubobjectName, bool bTransient = false);

	// Reads the Config properties from the configuration: section "/Script/
	// Pkg.ClassName" of the class's file (ClassConfigName "Game" or "Engine",
	// or Filename), key = property name; "+Key=" lines for arrays. Keys that
	// are missing or do not read as values leave the property as it is. The
	// default object of a Config class does this when it is made.
	void LoadConfig(UClass* ConfigClass = nullptr, const TCHAR* Filename = nullptr);
	// The configuration file of the class ("" when there is none).
	FString GetDefaultConfigFilename() const;

private:
	friend class FObjectTable;

	UClass* ClassPrivate = nullptr;
	UObject* OuterPrivate = nullptr;
	FName NamePrivate;
	EObjectFlags ObjectFlags = RF_NoFlags;
	int32 InternalIndex = INDEX_NONE;

public:
	// For the object model's own bookkeeping (reflection objects are built
	// before their own class exists); not for product code.
	void SetClassInternal(UClass* InClass) { ClassPrivate = InClass; }
};

// What the engine passes to constructors that take it; here it only names
// the object being made (constructors may as well take no argument).
class FObjectInitializer
{
public:
	explicit FObjectInitializer(UObject* InObject) : Object(InObject) {}
	UObject* GetObj() const { return Object; }
	template <typename T>
	T* CreateDefaultSubobject(UObject* Outer, FName SubobjectName, bool bTransient = false) const
	{
		return Outer->CreateDefaultSubobject<T>(SubobjectName, bTransient);
	}

private:
	UObject* Object;
};

// Set and not marked as garbage.
inline bool IsValid(const UObject* Test)
{
	return Test != nullptr && !Test->IsGarbage();
}

inline bool IsValidChecked(const UObject* Test)
{
	return !Test->IsGarbage();
}

// ---- casts ----
template <typename To, typename From>
using TCastResult = std::conditional_t<std::is_const_v<From>, const std::remove_cv_t<To>, To>*;

template <typename To, typename From>
TCastResult<To, From> Cast(From* Src)
{
	static_assert(std::is_base_of_v<UObject, std::remove_cv_t<From>>, "Cast is for objects");
	if (Src != nullptr && Src->IsA(std::remove_cv_t<To>::StaticClass()))
	{
		return static_cast<TCastResult<To, From>>(Src);
	}
	return nullptr;
}

template <typename To, typename From>
TCastResult<To, From> CastChecked(From* Src)
{
	TCastResult<To, From> Result = Cast<To>(Src);
	checkf(Result != nullptr, TEXT("Cast of %s to %s failed"), Src ? *Src->GetFullName() : TEXT("nullptr"),
		*std::remove_cv_t<To>::StaticClass()->GetName());
	return Result;
}

template <typename To, typename From>
TCastResult<To, From> ExactCast(From* Src)
{
	return (Src != nullptr && Src->GetClass() == std::remove_cv_t<To>::StaticClass()) ? static_cast<TCastResult<To, From>>(Src) : nullptr;
}
