#pragma once

// The reflection objects: structures (UStruct and its kinds UScriptStruct,
// UClass, UFunction), enumerations (UEnum) and packages (UPackage). They are
// objects themselves, with the package of the module that registered them as
// outer. Properties (UObject/UnrealType.h) are plain C++ objects owned by the
// structure that declares them.

#include <atomic>
#include <functional>
#include <map>

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/UnrealString.h"
#include "Internationalization/Text.h"
#include "Templates/Tuple.h"
#include "UObject/Detail/ObjectBase.h"

class FProperty;
class FField;
struct FFrame;

// A native entry: the form every callable function has at the bottom.
// Stack gives the arguments (their properties and addresses); Result points
// at the return value's storage (or is null when the function returns nothing).
using FNativeFuncPtr = void (*)(UObject* Context, FFrame& Stack, void* const Result);

// A body written by content: runs on the parameter block of the function.
using FScriptFunctionBody = std::function<void(UObject* Self, void* Parms)>;

// Metadata keyed by name (DisplayName, ToolTip, ...).
class FMetaDataMap
{
public:
	const FString* Find(FName Key) const;
	bool Has(FName Key) const { return Find(Key) != nullptr; }
	void Set(FName Key, const FString& Value);
	void Remove(FName Key);
	const TArray<TPair<FName, FString>>& GetPairs() const { return Pairs; }

private:
	TArray<TPair<FName, FString>> Pairs;
};

class UField : public UObject
{
	KESTO_DECLARE_CLASS(UField, UObject)

	const FString* FindMetaData(FName Key) const { return MetaData.Find(Key); }
	bool HasMetaData(FName Key) const { return MetaData.Has(Key); }
	FString GetMetaData(FName Key) const;
	void SetMetaData(FName Key, const FString& Value) { MetaData.Set(Key, Value); }
	const FMetaDataMap& GetMetaDataMap() const { return MetaData; }
	// The class, structure or function that declares this field (its outer).
	UStruct* GetOwnerStruct() const;
	UClass* GetOwnerClass() const;

protected:
	FMetaDataMap MetaData;
};

class UStruct : public UField
{
	KESTO_DECLARE_CLASS(UStruct, UField)

	~UStruct() override;

	UStruct* GetSuperStruct() const { return SuperStruct; }
	void SetSuperStruct(UStruct* NewSuper);
	bool IsChildOf(const UStruct* SomeBase) const;
	template <typename T>
	bool IsChildOf() const { return IsChildOf(T::StaticClass()); }

	// Size of the storage this structure describes, and its alignment.
	int32 GetPropertiesSize() const { return PropertiesSize; }
	int32 GetMinAlignment() const { return MinAlignment; }
	// The size rounded up to the alignment (a C++ sizeof).
	int32 GetStructureSize() const;
	void SetPropertiesSize(int32 Size) { PropertiesSize = Size; }
	void SetMinAlignment(int32 Alignment) { MinAlignment = Alignment; }

	// Own properties in declaration order (without those of the super structure).
	const TArray<FProperty*>& GetOwnProperties() const { return OwnProperties; }
	// Own, then inherited (the order of TFieldIterator).
	TArray<FProperty*> GetAllProperties() const;
	FProperty* FindPropertyByName(FName InName) const;

	// Adds a property; the structure owns it from now on. A property made for
	// a run-time structure or class gets its place when the structure is linked.
	void AddCppProperty(FProperty* Property);

	// Lays out the properties that have no place yet (run-time definitions)
	// behind the super structure's storage, each at its alignment.
	virtual void StaticLink(bool bRelinkExistingProperties = false);
	bool IsLinked() const { return bLinked; }

	// Initialises / destroys the properties this structure declares beyond its
	// native part (all of them for a structure defined at run time).
	void InitializeNonNativeProperties(void* Data) const;
	void DestroyNonNativeProperties(void* Data) const;
	// The first structure on the super chain that is native (or none).
	const UStruct* GetFirstNativeStruct() const;
	virtual bool IsNativeStruct() const { return false; }

protected:
	UStruct* SuperStruct = nullptr;
	TArray<FProperty*> OwnProperties;
	int32 PropertiesSize = 0;
	int32 MinAlignment = 1;
	bool bLinked = false;
};

// Operations on a native structure's C++ type, made by a template from the type.
struct ICppStructOps
{
	ICppStructOps(int32 InSize, int32 InAlignment) : Size(InSize), Alignment(InAlignment) {}
	virtual ~ICppStructOps() = default;

	virtual bool HasZeroConstructor() const = 0;
	virtual bool IsPlainOldData() const = 0;
	virtual bool HasDestructor() const = 0;
	virtual bool HasIdentical() const = 0;
	virtual bool HasGetTypeHash() const = 0;
	virtual void Construct(void* Dest) const = 0;
	virtual void Destruct(void* Dest) const = 0;
	virtual void Copy(void* Dest, const void* Src, int32 ArrayDim) const = 0;
	virtual bool Identical(const void* A, const void* B) const = 0;
	virtual uint32 GetStructTypeHash(const void* Src) const = 0;

	int32 GetSize() const { return Size; }
	int32 GetAlignment() const { return Alignment; }

private:
	int32 Size;
	int32 Alignment;
};

class UScriptStruct : public UStruct
{
	KESTO_DECLARE_CLASS(UScriptStruct, UStruct)

	~UScriptStruct() override;

	EStructFlags StructFlags = STRUCT_NoFlags;

	// A structure defined at run time (content's structures): add properties,
	// then Finalize() lays them out. Its values are made through its properties.
	static UScriptStruct* CreateRuntimeStruct(UObject* Outer, FName Name, UScriptStruct* Super = nullptr);
	void Finalize() { StaticLink(); }

	void SetCppStructOps(ICppStructOps* Ops);
	ICppStructOps* GetCppStructOps() const { return CppStructOps; }
	bool IsNativeStruct() const override { return CppStructOps != nullptr; }

	void InitializeStruct(void* Dest, int32 ArrayDim = 1) const;
	void DestroyStruct(void* Dest, int32 ArrayDim = 1) const;
	void CopyScriptStruct(void* Dest, const void* Src, int32 ArrayDim = 1) const;
	void ClearScriptStruct(void* Dest, int32 ArrayDim = 1) const;
	// Native operator== when the type has one, else property by property.
	bool CompareScriptStruct(const void* A, const void* B, uint32 PortFlags = 0) const;
	uint32 GetStructTypeHash(const void* Src) const;
	bool HasStructTypeHash() const;

	// The default values of a run-time structure (what InitializeStruct copies
	// into each new value); content sets its defaults here. Null for native ones.
	void* GetDefaultInstance() const { return DefaultInstance; }

	void StaticLink(bool bRelinkExistingProperties = false) override;

	// A text form of the structure's own (a date-time's "2024.01.31-10.00.00"
	// rather than "(Ticks=...)"). Import answers the position after what it
	// read, or null when the text is not a value.
	using FExportTextFunc = void (*)(FString& Out, const void* Value);
	using FImportTextFunc = const TCHAR* (*)(const TCHAR* Buffer, void* Value);
	void SetTextForm(FExportTextFunc Export, FImportTextFunc Import);
	FExportTextFunc GetExportTextHook() const { return ExportTextHook; }
	FImportTextFunc GetImportTextHook() const { return ImportTextHook; }

private:
	FExportTextFunc ExportTextHook = nullptr;
	FImportTextFunc ImportTextHook = nullptr;
	ICppStructOps* CppStructOps = nullptr;
	uint8* DefaultInstance = nullptr;
};

// How a native function's parameters are named in its registration.
enum class EIncludeSuperFlag
{
	ExcludeSuper,
	IncludeSuper
};

class UFunction : public UStruct
{
	KESTO_DECLARE_CLASS(UFunction, UStruct)

	EFunctionFlags FunctionFlags = FUNC_None;
	uint8 NumParms = 0;
	uint16 ParmsSize = 0;
	uint16 ReturnValueOffset = MAX_uint16;

	bool HasAnyFunctionFlags(EFunctionFlags Flags) const { return (FunctionFlags & Flags) != 0; }
	bool HasAllFunctionFlags(EFunctionFlags Flags) const { return (FunctionFlags & Flags) == Flags; }

	FProperty* GetReturnProperty() const;
	// The parameters in order (the return value last).
	TArray<FProperty*> GetParameters() const;
	UClass* GetOuterUClass() const;
	UFunction* GetSuperFunction() const;

	FNativeFuncPtr GetNativeFunc() const { return Func; }
	void SetNativeFunc(FNativeFuncPtr InFunc) { Func = InFunc; }
	const FScriptFunctionBody& GetScriptBody() const { return ScriptBody; }
	void SetScriptBody(FScriptFunctionBody Body) { ScriptBody = MoveTemp(Body); }
	// Has a native entry or a content body; otherwise calling it does nothing.
	bool IsImplemented() const { return Func != nullptr || static_cast<bool>(ScriptBody); }

	// Calls the function: its native entry, else its content body, else nothing.
	void Invoke(UObject* Object, FFrame& Stack, void* const Result);

	// Same parameters in order: types, and the parameter flags (in, out,
	// reference, return). A bound delegate must be compatible with its signature.
	bool IsSignatureCompatibleWith(const UFunction* OtherFunction) const;
	bool IsSignatureCompatibleWith(const UFunction* OtherFunction, uint64 IgnoreFlags) const;
	static uint64 GetDefaultIgnoredSignatureCompatibilityFlags();

	// A parameter block for this function: allocated at the function's
	// alignment, every parameter initialised. Destroy with DestroyParms.
	void* AllocateParms() const;
	void InitializeParms(void* Parms) const;
	void DestroyParms(void* Parms) const;
	void FreeParms(void* Parms) const;

	void StaticLink(bool bRelinkExistingProperties = false) override;

private:
	FNativeFuncPtr Func = nullptr;
	FScriptFunctionBody ScriptBody;
};

// A delegate's signature: "<Name>__DelegateSignature" in its package or class.
class UDelegateFunction : public UFunction
{
	KESTO_DECLARE_CLASS(UDelegateFunction, UFunction)
};

struct FNativeFunctionLookup
{
	FName Name;
	FNativeFuncPtr Pointer = nullptr;
};

using FClassConstructorPtr = void (*)(void* Memory);

class UClass : public UStruct
{
	KESTO_DECLARE_CLASS(UClass, UStruct)

	EClassFlags ClassFlags = CLASS_None;
	UClass* ClassWithin = nullptr;
	FName ClassConfigName;
	// Placement-constructs the native part of an object of this class.
	FClassConstructorPtr ClassConstructor = nullptr;
	// Counter behind the generated object names (ClassName_N).
	int32 ClassUnique = 0;
	TArray<FNativeFunctionLookup> NativeFunctionLookupTable;

	UClass* GetSuperClass() const { return static_cast<UClass*>(GetSuperStruct()); }
	bool HasAnyClassFlags(EClassFlags Flags) const { return (ClassFlags & Flags) != 0; }
	bool HasAllClassFlags(EClassFlags Flags) const { return (ClassFlags & Flags) == Flags; }
	EClassFlags GetClassFlags() const { return ClassFlags; }
	bool IsNative() const { return HasAnyClassFlags(CLASS_Native); }
	bool IsNativeStruct() const override { return IsNative(); }

	// The class default object, made on first demand (for abstract classes too).
	UObject* GetDefaultObject(bool bCreateIfNeeded = true) const;
	template <typename T>
	T* GetDefaultObject() const { return static_cast<T*>(GetDefaultObject()); }
	FName GetDefaultObjectName() const;

	// Functions declared by this class, in registration order.
	const TArray<UFunction*>& GetOwnFunctions() const { return OwnFunctions; }
	UFunction* FindFunctionByName(FName InName, EIncludeSuperFlag IncludeSuper = EIncludeSuperFlag::IncludeSuper) const;
	// Enters a function into this class's function table (the class owns it).
	void AddFunctionToFunctionMap(UFunction* Function, FName FuncName);
	void AddNativeFunction(FName Name, FNativeFuncPtr Pointer);

	// A class made at run time (content's classes). It takes over the native
	// constructor and inheritable flags of Super; properties and functions can
	// be added until the first object (or the default object) is made.
	static UClass* CreateRuntimeClass(FName Name, UClass* Super, UPackage* Package = nullptr, EClassFlags Flags = CLASS_None);

	// Content's implementation of an event this class inherits: a function of
	// the same name and parameters whose body content writes. Returns null
	// when no super class declares the event.
	UFunction* OverrideFunction(FName Name, FScriptFunctionBody Body);
	// A new function of this run-time class with a content body.
	UFunction* AddScriptFunction(FName Name, EFunctionFlags Flags, const TArray<FProperty*>& Parameters, FScriptFunctionBody Body);

	void StaticLink(bool bRelinkExistingProperties = false) override;

	// A type by short name ("Vector") or by path ("/Script/CoreUObject.Vector").
	template <typename T>
	static T* TryFindTypeSlow(const FString& TypeName);

	// Properties to copy from the class default object into each new object.
	const TArray<FProperty*>& GetPropertiesCopiedFromDefaults() const;

private:
	friend class FObjectTable;
	// Published once made: any thread may read it without the lock.
	mutable std::atomic<UObject*> ClassDefaultObject{nullptr};
	TArray<UFunction*> OwnFunctions;
	TMap<FName, UFunction*> FuncMap;
	mutable TArray<FProperty*> CopiedFromDefaults;
	mutable bool bCopiedFromDefaultsBuilt = false;
};

enum class EGetByNameFlags
{
	None = 0,
	ErrorIfNotFound = 1 << 0,
	CaseSensitive = 1 << 1,
	CheckAuthoredName = 1 << 2,
};
KESTO_ENUM_CLASS_FLAGS(EGetByNameFlags)

class UEnum : public UField
{
	KESTO_DECLARE_CLASS(UEnum, UField)

	enum class ECppForm
	{
		Regular,
		Namespaced,
		EnumClass
	};

	// Names are full names ("EName::Value" for the scoped forms). The hidden
	// "<EnumName>_MAX" entry (value = largest value + 1) is added unless present.
	bool SetEnums(const TArray<TPair<FName, int64>>& InNames, ECppForm InCppForm, bool bAddMaxKeyIfMissing = true);

	ECppForm GetCppForm() const { return CppForm; }
	FString CppType;

	// The number of entries, the hidden _MAX one included (as the engine counts).
	int32 NumEnums() const { return Names.Num(); }
	FName GetNameByIndex(int32 Index) const;
	int64 GetValueByIndex(int32 Index) const;
	FName GetNameByValue(int64 InValue) const;
	// Short names: without the "EName::" part.
	FString GetNameStringByIndex(int32 Index) const;
	FString GetNameStringByValue(int64 InValue) const;
	bool FindNameStringByValue(FString& Out, int64 InValue) const;
	FString GetAuthoredNameStringByIndex(int32 Index) const { return GetNameStringByIndex(Index); }
	FString GetAuthoredNameStringByValue(int64 InValue) const { return GetNameStringByValue(InValue); }

	int32 GetIndexByValue(int64 InValue) const;
	// A short name is accepted for the scoped forms; names compare without case
	// unless asked otherwise. INDEX_NONE when there is no such entry.
	int32 GetIndexByName(FName InName, EGetByNameFlags Flags = EGetByNameFlags::None) const;
	int32 GetIndexByNameString(const FString& SearchString, EGetByNameFlags Flags = EGetByNameFlags::None) const;
	int64 GetValueByName(FName InName, EGetByNameFlags Flags = EGetByNameFlags::None) const;
	int64 GetValueByNameString(const FString& SearchString, EGetByNameFlags Flags = EGetByNameFlags::None) const;

	bool IsValidEnumValue(int64 InValue) const;
	bool IsValidEnumName(FName InName) const;
	int64 GetMaxEnumValue() const;
	bool ContainsExistingMax() const;
	FString GenerateFullEnumName(const TCHAR* InEnumName) const;

	// The DisplayName metadata of the entry, else its short name.
	virtual FText GetDisplayNameTextByIndex(int32 Index) const;
	FText GetDisplayNameTextByValue(int64 InValue) const;

	// Per-entry metadata (DisplayName, ToolTip, Hidden).
	FString GetMetaData(const TCHAR* Key, int32 NameIndex = INDEX_NONE) const;
	bool HasMetaData(const TCHAR* Key, int32 NameIndex = INDEX_NONE) const;
	void SetMetaData(const TCHAR* Key, const TCHAR* InValue, int32 NameIndex = INDEX_NONE);

protected:
	TArray<TPair<FName, int64>> Names;
	ECppForm CppForm = ECppForm::Regular;
	// Index -> metadata of that entry.
	std::map<int32, FMetaDataMap> EntryMetaData;
};

// An enumeration defined by content: entries "<EnumName>::NewEnumerator<N>"
// with display names given by the designer.
class UUserDefinedEnum : public UEnum
{
	KESTO_DECLARE_CLASS(UUserDefinedEnum, UEnum)

	// Creates the enumeration with the display names given in order; the
	// entries are named NewEnumerator0, NewEnumerator1... with values 0, 1...
	static UUserDefinedEnum* CreateRuntimeEnum(UObject* Outer, FName Name, const TArray<FText>& InDisplayNames);

	TMap<FName, FText> DisplayNameMap;
	FText GetDisplayNameTextByIndex(int32 Index) const override;
};

class UPackage : public UObject
{
	KESTO_DECLARE_CLASS(UPackage, UObject)

	EPackageFlags GetPackageFlags() const { return PackageFlags; }
	bool HasAnyPackageFlags(EPackageFlags Flags) const { return (PackageFlags & Flags) != 0; }
	bool HasAllPackageFlags(EPackageFlags Flags) const { return (PackageFlags & Flags) == Flags; }
	void SetPackageFlags(EPackageFlags Flags) { PackageFlags |= Flags; }
	void ClearPackageFlags(EPackageFlags Flags) { PackageFlags &= ~Flags; }

private:
	EPackageFlags PackageFlags = PKG_None;
};

// Packages are found or created by name ("/Script/Zephyrun").
UPackage* CreatePackage(const TCHAR* PackageName);
UPackage* FindPackage(UObject* InOuter, const TCHAR* PackageName);
// The package of a module's reflected types: made on first use, flagged as
// compiled in, the same object on every later call.
UPackage* FindOrCreateScriptPackage(const TCHAR* PackageName);
// Where objects go that have no outer of their own ("/Engine/Transient").
UPackage* GetTransientPackage();
