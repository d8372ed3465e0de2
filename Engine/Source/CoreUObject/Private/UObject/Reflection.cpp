/*
 * Turns native types, script functions and delegate signatures into reflection objects.
 * Compiled-in types are first recorded with a builder callback, and ProcessNewlyLoadedUObjects
 * later runs the callbacks that have not run yet. Native classes, structs and enums are made in
 * two steps: a Construct call allocates and roots the object, and the matching Finish call fills
 * in what depends on other types or on the type's operations. Script functions go through
 * BeginScriptFunction, then their parameters, then EndScriptFunction. Recording, building and
 * delegate signature lookup share the object table's recursive lock.
 */
#include <map>
#include <string>
#include <vector>

#include "ObjectInternals.h"

namespace
{
	struct FRecordedType
	{
		FString PackageName;
		FString TypeName;
		// Run at most once, by ProcessNewlyLoadedUObjects.
		KestoReflection::FTypeBuilderFunc Builder = nullptr;
		// Set just before Builder runs, so a type whose build is under way already counts as
		// built.
		bool bBuilt = false;
	};

	std::vector<FRecordedType>& RecordedTypes()
	{
		// The vector is created on first use, so it is ready for a caller that runs during static
		// initialization, and it is never deleted, so it outlives static destruction.
		// DelegatePackages works the same way.
		static std::vector<FRecordedType>* Types = new std::vector<FRecordedType>();
		return *Types;
	}

	std::map<std::u16string, FString>& DelegatePackages()
	{
		static std::map<std::u16string, FString>* Packages = new std::map<std::u16string, FString>();
		return *Packages;
	}

	// Read and written only under RegistrationMutex, so it needs no atomic. It stops a builder
	// that re-enters ProcessNewlyLoadedUObjects on the same thread, which the recursive lock would
	// let through.
	bool GProcessingRecordedTypes = false;
	// Nothing recorded waits to be built (the common case for every lookup).
	std::atomic<bool> GAllRecordedTypesBuilt{false};
}

std::recursive_mutex& KestoReflection::RegistrationMutex()
{
	// One lock for building types and for the object table: building a type
	// makes objects, and making an object may build its class's defaults.
	return FObjectTable::Get().GetMutex();
}

void KestoReflection::RecordCompiledInType(const TCHAR* PackageName, const TCHAR* TypeName, FTypeBuilderFunc Builder)
{
	std::lock_guard<std::recursive_mutex> Lock(RegistrationMutex());
	RecordedTypes().push_back(FRecordedType{FString(PackageName), FString(TypeName), Builder, false});
	// Reopens the slow path. Types recorded after an earlier pass would otherwise stay unbuilt,
	// because the early return in ProcessNewlyLoadedUObjects would keep hiding them.
	GAllRecordedTypesBuilt.store(false, std::memory_order_release);
}

void ProcessNewlyLoadedUObjects()
{
	// Lock-free fast path. The acquire pairs with the release store at the end of the pass, so a
	// thread that reads true also sees the objects the builders made.
	if (GAllRecordedTypesBuilt.load(std::memory_order_acquire))
	{
		return;
	}
	std::lock_guard<std::recursive_mutex> Lock(KestoReflection::RegistrationMutex());
	if (GProcessingRecordedTypes)
	{
		// Reached when a builder triggers a lookup. The outer call is still walking the list, so
		// the nested one leaves the rest to it.
		return;
	}
	GProcessingRecordedTypes = true;
	// Builders may record nothing new, but index access stays safe if they do.
	for (size_t I = 0; I < RecordedTypes().size(); ++I)
	{
		if (!RecordedTypes()[I].bBuilt)
		{
			// Marked before the call, and the entry is indexed afresh each time, because a builder
			// that records another type can reallocate the vector and leave a held reference
			// dangling.
			RecordedTypes()[I].bBuilt = true;
			RecordedTypes()[I].Builder();
		}
	}
	GProcessingRecordedTypes = false;
	// Stored after the loop, which rereads the size on each step and so also covers types recorded
	// during the pass.
	GAllRecordedTypesBuilt.store(true, std::memory_order_release);
}

// Drops the first letter when it is U, A, F, S or I: "FVector" gives "Vector", while "EColor"
// stays whole because E is not in the list. The test looks at that letter alone, not at what
// follows it. A one-character name is kept, since First is then 0 and removing the letter would
// leave nothing.
FName KestoReflection::NameWithoutPrefix(const TCHAR* CppName)
{
	const FString Name(CppName);
	const TCHAR First = Name.Len() > 1 ? Name[0] : 0;
	if (First == TEXT('U') || First == TEXT('A') || First == TEXT('F') || First == TEXT('S') || First == TEXT('I'))
	{
		return FName(Name.Mid(1));
	}
	return FName(Name);
}

FName KestoReflection::NameFromAnsi(const char* Name)
{
	return FName(Name);
}

namespace
{
	// Two registrations of one name in one package are a programming error.
	void CheckNameIsFree(UPackage* Package, FName Name)
	{
		checkf(FObjectTable::Get().FindName(Package, Name) == nullptr, TEXT("%s is registered twice in %s"), *Name.ToString(),
			*Package->GetName());
	}
}

// Allocates with a null class pointer; FinishNativeClass sets it later, together with the super
// class. Until then the class has its size, alignment, flags and constructor but no place in the
// hierarchy.
UClass* KestoReflection::ConstructNativeClass(UPackage* Package, FName Name, int32 Size, int32 Alignment, EClassFlags Flags,
	FClassConstructorPtr Constructor)
{
	CheckNameIsFree(Package, Name);
	UClass* Class = static_cast<UClass*>(KestoObjects::AllocateObject(nullptr, sizeof(UClass), alignof(UClass),
		&NativeConstruct<UClass>, Package, Name, RF_Public | RF_MarkAsNative | RF_Standalone));
	Class->ClassFlags = Flags;
	Class->ClassConstructor = Constructor;
	Class->SetPropertiesSize(Size);
	Class->SetMinAlignment(Alignment);
	// Rooted so that garbage collection keeps the class even when nothing refers to it.
	Class->AddToRoot();
	return Class;
}

// SuperClass must already be finished, because its flags, ClassWithin and config name are copied
// here once and later changes to it do not reach this class.
void KestoReflection::FinishNativeClass(UClass* Class, UClass* SuperClass)
{
	Class->SetClassInternal(UClass::StaticClass());
	Class->SetSuperStruct(SuperClass);
	if (SuperClass)
	{
		// Only the bits in CLASS_Inherit pass down, and they are added to the class's own flags
		// rather than replacing them.
		Class->ClassFlags |= static_cast<EClassFlags>(SuperClass->ClassFlags & CLASS_Inherit);
		Class->ClassWithin = SuperClass->ClassWithin;
		// A config name the class already has wins over the inherited one.
		if (Class->ClassConfigName.IsNone())
		{
			Class->ClassConfigName = SuperClass->ClassConfigName;
		}
	}
	else
	{
		// A class without a super class has nothing to inherit from, so it becomes its own
		// ClassWithin, and its subclasses take that value over.
		Class->ClassWithin = Class;
	}
}

UScriptStruct* KestoReflection::ConstructNativeStruct(UPackage* Package, FName Name)
{
	CheckNameIsFree(Package, Name);
	UScriptStruct* Struct = static_cast<UScriptStruct*>(KestoObjects::AllocateObject(nullptr, sizeof(UScriptStruct),
		alignof(UScriptStruct), &NativeConstruct<UScriptStruct>, Package, Name, RF_Public | RF_MarkAsNative | RF_Standalone));
	Struct->AddToRoot();
	Struct->SetClassInternal(UScriptStruct::StaticClass());
	return Struct;
}

// Size, alignment and traits all come from Ops, which must not be null. StructFlags is replaced as
// a whole, so flags set on the struct earlier are lost.
void KestoReflection::FinishNativeStruct(UScriptStruct* Struct, ICppStructOps* Ops)
{
	Struct->SetCppStructOps(Ops);
	Struct->SetPropertiesSize(Ops->GetSize());
	Struct->SetMinAlignment(Ops->GetAlignment());
	uint32 Flags = STRUCT_Native;
	if (Ops->IsPlainOldData()) { Flags |= STRUCT_IsPlainOldData; }
	if (!Ops->HasDestructor()) { Flags |= STRUCT_NoDestructor; }
	if (Ops->HasIdentical()) { Flags |= STRUCT_IdenticalNative; }
	Flags |= STRUCT_CopyNative;
	Struct->StructFlags = static_cast<EStructFlags>(Flags);
}

UEnum* KestoReflection::ConstructNativeEnum(UPackage* Package, FName Name)
{
	CheckNameIsFree(Package, Name);
	UEnum* Enum = static_cast<UEnum*>(KestoObjects::AllocateObject(nullptr, sizeof(UEnum), alignof(UEnum), &NativeConstruct<UEnum>,
		Package, Name, RF_Public | RF_MarkAsNative | RF_Standalone));
	Enum->AddToRoot();
	Enum->SetClassInternal(UEnum::StaticClass());
	return Enum;
}

void KestoReflection::FinishNativeEnum(UEnum* Enum, const TArray<TPair<FName, int64>>& Entries, UEnum::ECppForm Form,
	const TArray<TPair<int32, TPair<FName, FString>>>& EntryMeta)
{
	// The entries go in before the metadata, whose Meta.Key is the index of the entry it belongs
	// to.
	Enum->SetEnums(Entries, Form);
	for (const TPair<int32, TPair<FName, FString>>& Meta : EntryMeta)
	{
		Enum->SetMetaData(*Meta.Value.Key.ToString(), *Meta.Value.Value, Meta.Key);
	}
}

// The allocated size, the alignment and the constructor must fit the class, hence the two
// branches. The result is not rooted: BuildDelegateSignature does that for signatures, and
// EndScriptFunction enters script functions in their class.
UFunction* KestoReflection::ConstructFunction(UObject* Outer, FName Name, EFunctionFlags Flags, bool bDelegateSignature)
{
	UClass* FunctionClass = bDelegateSignature ? UDelegateFunction::StaticClass() : UFunction::StaticClass();
	UFunction* Function;
	if (bDelegateSignature)
	{
		Function = static_cast<UFunction*>(KestoObjects::AllocateObject(FunctionClass, sizeof(UDelegateFunction), alignof(UDelegateFunction),
			&NativeConstruct<UDelegateFunction>, Outer, Name, RF_Public));
	}
	else
	{
		Function = static_cast<UFunction*>(KestoObjects::AllocateObject(FunctionClass, sizeof(UFunction), alignof(UFunction),
			&NativeConstruct<UFunction>, Outer, Name, RF_Public));
	}
	Function->FunctionFlags = Flags;
	return Function;
}

// Copies a property for a new owner. Recreate is preferred when the source has one; otherwise
// structs, arrays, sets and maps are rebuilt by type, and other kinds end in the check below.
// Container elements are copied recursively with a null owner before the container property is
// made around them.
FProperty* KestoReflection::DuplicateProperty(const FProperty* Source, FFieldVariant NewOwner)
{
	FProperty* Copy = nullptr;
	if (Source->Recreate)
	{
		Copy = Source->Recreate(NewOwner, Source->GetFName(), Source->GetOffset_ForInternal(), Source->PropertyFlags);
	}
	else if (const FStructProperty* StructProp = CastField<FStructProperty>(Source))
	{
		Copy = new FStructProperty(NewOwner, Source->GetFName(), Source->PropertyFlags, Source->GetOffset_ForInternal(), StructProp->Struct);
	}
	else if (const FArrayProperty* ArrayProp = CastField<FArrayProperty>(Source))
	{
		Copy = MakeRuntimeArrayProperty(NewOwner, Source->GetFName(), DuplicateProperty(ArrayProp->Inner, nullptr), Source->PropertyFlags);
	}
	else if (const FSetProperty* SetProp = CastField<FSetProperty>(Source))
	{
		Copy = MakeRuntimeSetProperty(NewOwner, Source->GetFName(), DuplicateProperty(SetProp->ElementProp, nullptr), Source->PropertyFlags);
	}
	else if (const FMapProperty* MapProp = CastField<FMapProperty>(Source))
	{
		Copy = MakeRuntimeMapProperty(NewOwner, Source->GetFName(), DuplicateProperty(MapProp->KeyProp, nullptr),
			DuplicateProperty(MapProp->ValueProp, nullptr), Source->PropertyFlags);
	}
	if (Copy)
	{
		// The MakeRuntime functions create properties at offset 0, so an array copied from offset
		// 16 gets its 16 back here.
		Copy->SetOffset_Internal(Source->GetOffset_ForInternal());
	}
	checkf(Copy != nullptr, TEXT("Cannot copy property %s"), *Source->GetName());
	Copy->ArrayDim = Source->ArrayDim;
	for (const TPair<FName, FString>& Meta : Source->GetMetaDataMap().GetPairs())
	{
		Copy->SetMetaData(Meta.Key, Meta.Value);
	}
	// A source without a place must not gain one through the offset just set.
	if (!Source->HasPlace())
	{
		Copy->ClearPlace();
	}
	return Copy;
}

void KestoReflection::AddParameterNamesCheck(const TCHAR* FunctionName, size_t NumNames, size_t NumParams)
{
	checkf(NumNames == NumParams, TEXT("Function %s: %d parameter names for %d parameters"), FunctionName, static_cast<int32>(NumNames),
		static_cast<int32>(NumParams));
}

void KestoReflection::LogArgumentMismatch(const UFunction* Function, int32 ArgumentIndex)
{
	KestoObjects::LogError(TEXT("%s: argument %d is missing or of another type; the call is abandoned"),
		Function ? *Function->GetPathName() : TEXT("(function)"), ArgumentIndex);
}

void KestoReflection::LogCallMismatch(const UFunction* Function, const TCHAR* Why)
{
	KestoObjects::LogError(TEXT("Calling %s: %s"), *Function->GetPathName(), Why);
}

void KestoReflection::LogOverrideMismatch(const UClass* Class, FName Name)
{
	KestoObjects::LogError(TEXT("%s cannot implement %s: no such event in its super classes, or other parameters"),
		Class ? *Class->GetName() : TEXT("(no class)"), *Name.ToString());
}

UFunction* KestoReflection::BeginScriptFunction(UClass* Class, FName Name, EFunctionFlags Flags)
{
	// Clears the native flag whatever the caller passed, and falls back to public access when no
	// access specifier is given.
	uint32 F = Flags & ~FUNC_Native;
	if (!(F & FUNC_AccessSpecifiers))
	{
		F |= FUNC_Public;
	}
	return ConstructFunction(Class, Name, static_cast<EFunctionFlags>(F), false);
}

// Call this once the parameters have been added, because linking lays them out. The function
// enters the class's map already linked.
void KestoReflection::EndScriptFunction(UClass* Class, UFunction* Function)
{
	Function->StaticLink();
	Class->AddFunctionToFunctionMap(Function, Function->GetFName());
}

FPropertyHandle& FPropertyHandle::Meta(const char* Key, const char* Value)
{
	Property->SetMetaData(FName(Key), FString(Value));
	return *this;
}

FFunctionHandle& FFunctionHandle::Meta(const char* Key, const char* Value)
{
	Function->SetMetaData(FName(Key), FString(Value));
	return *this;
}

// ---- delegate signatures ----
void KestoReflection::RecordDelegateSignaturePackage(const TCHAR* CppName, const TCHAR* PackageName)
{
	std::lock_guard<std::recursive_mutex> Lock(RegistrationMutex());
	// Recording the same delegate name again replaces its package. It must happen before
	// BuildDelegateSignature looks the name up, or the signature lands in the transient package.
	DelegatePackages()[std::u16string(CppName)] = FString(PackageName);
}

UDelegateFunction* KestoReflection::BuildDelegateSignature(const TCHAR* CppName, bool bMulticast, const char* ParamNames,
	void (*AddParams)(UFunction*, std::initializer_list<FParamSpec>))
{
	std::lock_guard<std::recursive_mutex> Lock(RegistrationMutex());
	UObject* Outer = nullptr;
	auto Found = DelegatePackages().find(std::u16string(CppName));
	if (Found != DelegatePackages().end())
	{
		Outer = FindOrCreateScriptPackage(*Found->second);
	}
	else
	{
		Outer = GetTransientPackage();
	}
	// "FOnHit" becomes "OnHit__DelegateSignature".
	const FString Name = NameWithoutPrefix(CppName).ToString() + TEXT("__DelegateSignature");
	uint32 Flags = FUNC_Public | FUNC_Delegate;
	if (bMulticast)
	{
		Flags |= FUNC_MulticastDelegate;
	}
	UFunction* Function = ConstructFunction(Outer, FName(Name), static_cast<EFunctionFlags>(Flags), true);
	// A signature is not entered in any class's function map, so the root set keeps it alive.
	Function->AddToRoot();

	// "A,B,C" -> the parameter names (kept alive for the initializer list).
	std::vector<std::string> Names;
	std::string Text(ParamNames ? ParamNames : "");
	size_t Start = 0;
	// For "A,B", Start goes from 0 to 2 and the second pass finds no comma, takes "B" and stops.
	// Empty or null text gives no names. Names are not trimmed, so a space after a comma becomes
	// part of the name.
	while (!Text.empty() && Start <= Text.size())
	{
		const size_t Comma = Text.find(',', Start);
		Names.push_back(Text.substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start));
		if (Comma == std::string::npos)
		{
			break;
		}
		Start = Comma + 1;
	}
	std::vector<FParamSpec> Specs;
	for (const std::string& N : Names)
	{
		Specs.emplace_back(N.c_str());
	}
	// The length of an initializer_list is fixed at compile time, so each number of parameters
	// needs a call of its own.
	switch (Specs.size())
	{
	case 0: AddParams(Function, {}); break;
	case 1: AddParams(Function, {Specs[0]}); break;
	case 2: AddParams(Function, {Specs[0], Specs[1]}); break;
	case 3: AddParams(Function, {Specs[0], Specs[1], Specs[2]}); break;
	case 4: AddParams(Function, {Specs[0], Specs[1], Specs[2], Specs[3]}); break;
	case 5: AddParams(Function, {Specs[0], Specs[1], Specs[2], Specs[3], Specs[4]}); break;
	case 6: AddParams(Function, {Specs[0], Specs[1], Specs[2], Specs[3], Specs[4], Specs[5]}); break;
	case 7: AddParams(Function, {Specs[0], Specs[1], Specs[2], Specs[3], Specs[4], Specs[5], Specs[6]}); break;
	case 8: AddParams(Function, {Specs[0], Specs[1], Specs[2], Specs[3], Specs[4], Specs[5], Specs[6], Specs[7]}); break;
	default: AddParams(Function, {Specs[0], Specs[1], Specs[2], Specs[3], Specs[4], Specs[5], Specs[6], Specs[7], Specs[8]}); break;
	}
	Function->StaticLink();
	return static_cast<UDelegateFunction*>(Function);
}

FName KestoReflection::FunctionNameFromQualified(const TCHAR* Qualified)
{
	const FString Text(Qualified);
	// Searching from the end drops all qualifiers at once: "&AFoo::Bar" has its separator at 5,
	// and the text from 7 on is "Bar". Without a separator, "&Bar" keeps its ampersand until the
	// test further down removes it.
	const int32 Sep = Text.Find(TEXT("::"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
	FString Name = Sep == INDEX_NONE ? Text : Text.Mid(Sep + 2);
	Name = Name.TrimStartAndEnd();
	if (Name.StartsWith(TEXT("&")))
	{
		Name = Name.Mid(1);
	}
	return FName(Name);
}

void KestoReflection::LogUnboundExecute(const FScriptDelegate& Delegate, const UFunction* Signature)
{
	KestoObjects::LogWarning(TEXT("Delegate %s is not bound to a function with the parameters of %s"), *Delegate.ToString(),
		Signature ? *Signature->GetName() : TEXT("(signature)"));
}
