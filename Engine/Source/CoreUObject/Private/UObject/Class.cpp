/*
 * Implements the run-time descriptions of types: structs, functions, classes, enums and the
 * packages that hold them. Properties are added first; StaticLink then gives them offsets and
 * fixes size and alignment, on which construction, copying, comparison and calls depend. Structs
 * with C++ operations leave the work to those, while structs made at run time handle their super
 * struct and then their own properties. Default objects and script packages are made on first
 * request, under the registration lock.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "ObjectInternals.h"

// ---- metadata ----
const FString* FMetaDataMap::Find(FName Key) const
{
	// A linear search. The pointer returned leads into the array, so it must not be kept across a
	// Set or Remove.
	for (const TPair<FName, FString>& Pair : Pairs)
	{
		if (Pair.Key == Key)
		{
			return &Pair.Value;
		}
	}
	return nullptr;
}

void FMetaDataMap::Set(FName Key, const FString& Value)
{
	// Overwrites an existing entry, which keeps each key unique and lets Find stop at its first
	// match.
	for (TPair<FName, FString>& Pair : Pairs)
	{
		if (Pair.Key == Key)
		{
			Pair.Value = Value;
			return;
		}
	}
	Pairs.Add(TPair<FName, FString>(Key, Value));
}

void FMetaDataMap::Remove(FName Key)
{
	Pairs.RemoveAll([&Key](const TPair<FName, FString>& Pair) { return Pair.Key == Key; });
}

// ---- UField ----
FString UField::GetMetaData(FName Key) const
{
	// A missing key and a key with an empty value both give an empty string.
	const FString* Found = MetaData.Find(Key);
	return Found ? *Found : FString();
}

UStruct* UField::GetOwnerStruct() const
{
	// Looks at the direct outer only, so the result is null if that is not a struct.
	return Cast<UStruct>(GetOuter());
}

UClass* UField::GetOwnerClass() const
{
	// Unlike GetOwnerStruct, this climbs the whole chain of outers. It starts above the field, so
	// a class does not name itself as its owner.
	for (UObject* O = GetOuter(); O; O = O->GetOuter())
	{
		if (UClass* C = Cast<UClass>(O))
		{
			return C;
		}
	}
	return nullptr;
}

// ---- UStruct ----
UStruct::~UStruct()
{
	// The struct owns its properties from AddCppProperty on.
	for (FProperty* P : OwnProperties)
	{
		delete P;
	}
}

void UStruct::SetSuperStruct(UStruct* NewSuper)
{
	SuperStruct = NewSuper;
}

// A struct counts as a child of itself; a null base gives false.
bool UStruct::IsChildOf(const UStruct* SomeBase) const
{
	if (!SomeBase)
	{
		return false;
	}
	for (const UStruct* S = this; S; S = S->SuperStruct)
	{
		if (S == SomeBase)
		{
			return true;
		}
	}
	return false;
}

// Rounds up so that elements of an array stay aligned: size 13 with alignment 8 gives (13 + 7) / 8
// * 8 = 16. PropertiesSize itself stays unrounded, and a run-time child's properties start from
// it.
int32 UStruct::GetStructureSize() const
{
	const int32 Align = std::max(1, MinAlignment);
	return (PropertiesSize + Align - 1) / Align * Align;
}

TArray<FProperty*> UStruct::GetAllProperties() const
{
	TArray<FProperty*> Result;
	for (TFieldIterator<FProperty> It(this); It; ++It)
	{
		Result.Add(*It);
	}
	return Result;
}

FProperty* UStruct::FindPropertyByName(FName InName) const
{
	for (TFieldIterator<FProperty> It(this); It; ++It)
	{
		if (It->GetFName() == InName)
		{
			return *It;
		}
	}
	return nullptr;
}

// Takes over the property in every case: it is either kept until the struct dies or deleted on
// refusal, so a caller must not use the pointer after a refusal.
void UStruct::AddCppProperty(FProperty* Property)
{
	check(Property != nullptr);
	// Once linked, the size is fixed and instances may exist. A property that still needs a place
	// would lie beyond their storage, while one that already has an offset changes nothing.
	if (bLinked && !Property->HasPlace())
	{
		KestoObjects::LogError(TEXT("%s is in use; property %s cannot be added any more"), *GetPathName(), *Property->GetName());
		delete Property;
		return;
	}
	Property->SetOwner(this);
	OwnProperties.Add(Property);
}

// Gives the struct's own properties their offsets behind those of the super struct, which must
// therefore have its final size by now.
void UStruct::StaticLink(bool bRelinkExistingProperties)
{
	int32 Offset = SuperStruct ? SuperStruct->GetPropertiesSize() : 0;
	int32 Align = std::max(MinAlignment, SuperStruct ? SuperStruct->GetMinAlignment() : 1);
	if (IsNativeStruct())
	{
		// The C++ type already fills PropertiesSize bytes, super struct included, so properties
		// without a place go behind it.
		Offset = PropertiesSize;
	}
	for (FProperty* P : OwnProperties)
	{
		// A property that already has an offset keeps it and only contributes its alignment.
		if (P->HasPlace() && !bRelinkExistingProperties)
		{
			Align = std::max(Align, P->GetMinAlignment());
			continue;
		}
		const int32 A = std::max(1, P->GetMinAlignment());
		// Rounds up to the property's alignment: after 5 used bytes, a property of size 4 and
		// alignment 4 lands at 8, and the next free byte is 12.
		Offset = (Offset + A - 1) / A * A;
		P->SetOffset_Internal(Offset);
		Offset += P->GetSize();
		Align = std::max(Align, A);
	}
	MinAlignment = Align;
	// The size only grows, so room reserved earlier, for instance by the C++ type, is not lost.
	PropertiesSize = std::max(PropertiesSize, Offset);
	bLinked = true;
}

// Covers only the struct's own properties. Those of a native struct are left to its C++
// constructor.
void UStruct::InitializeNonNativeProperties(void* Data) const
{
	if (IsNativeStruct())
	{
		return;
	}
	for (FProperty* P : OwnProperties)
	{
		P->InitializeValue_InContainer(Data);
	}
}

void UStruct::DestroyNonNativeProperties(void* Data) const
{
	if (IsNativeStruct())
	{
		return;
	}
	// Runs backwards, the reverse of initialization.
	for (int32 I = OwnProperties.Num() - 1; I >= 0; --I)
	{
		OwnProperties[I]->DestroyValue_InContainer(Data);
	}
}

// The search begins with the struct itself, so a native struct returns itself.
const UStruct* UStruct::GetFirstNativeStruct() const
{
	for (const UStruct* S = this; S; S = S->SuperStruct)
	{
		if (S->IsNativeStruct())
		{
			return S;
		}
	}
	return nullptr;
}

// ---- UScriptStruct ----
UScriptStruct::~UScriptStruct()
{
	// Must happen here, since the base destructor deletes the properties that DestroyStruct needs.
	// The alignment passed to delete has to match the one StaticLink allocated with.
	if (DefaultInstance)
	{
		DestroyStruct(DefaultInstance);
		::operator delete(DefaultInstance, std::align_val_t(static_cast<size_t>(std::max(1, GetMinAlignment()))));
	}
	delete CppStructOps;
}

// Takes ownership of Ops and drops the previous set.
void UScriptStruct::SetCppStructOps(ICppStructOps* Ops)
{
	delete CppStructOps;
	CppStructOps = Ops;
}

// Returns an unlinked struct that starts with the super struct's size and alignment. The caller
// adds properties and then calls StaticLink, which places them and builds the default instance.
UScriptStruct* UScriptStruct::CreateRuntimeStruct(UObject* Outer, FName Name, UScriptStruct* Super)
{
	UScriptStruct* Struct = NewObject<UScriptStruct>(Outer, Name, RF_Public);
	if (!Struct)
	{
		return nullptr;
	}
	if (Super)
	{
		// The size copied below is final only after the super struct has been linked.
		if (!Super->IsLinked())
		{
			Super->StaticLink();
		}
		Struct->SetSuperStruct(Super);
		Struct->SetPropertiesSize(Super->GetPropertiesSize());
		Struct->SetMinAlignment(Super->GetMinAlignment());
	}
	return Struct;
}

void UScriptStruct::SetTextForm(FExportTextFunc Export, FImportTextFunc Import)
{
	ExportTextHook = Export;
	ImportTextHook = Import;
	if (Export) { StructFlags |= STRUCT_ExportTextItemNative; }
	if (Import) { StructFlags |= STRUCT_ImportTextItemNative; }
}

void UScriptStruct::StaticLink(bool bRelinkExistingProperties)
{
	// Read before the base call, which sets the linked state; this is how the first link is told
	// from later ones.
	const bool bWasLinked = IsLinked();
	UStruct::StaticLink(bRelinkExistingProperties);
	if (!IsNativeStruct() && !bWasLinked && !DefaultInstance)
	{
		// The defaults start as each property's own default; content may change them.
		const int32 Size = std::max(1, GetStructureSize());
		uint8* Memory = static_cast<uint8*>(::operator new(static_cast<size_t>(Size), std::align_val_t(static_cast<size_t>(std::max(1, GetMinAlignment())))));
		std::memset(Memory, 0, static_cast<size_t>(Size));
		// DefaultInstance is still null during this call, so the memory gets the properties' own
		// defaults. Assigning it earlier would make InitializeStruct copy the block onto itself.
		InitializeStruct(Memory);
		DefaultInstance = Memory;
	}
}

// Expects raw memory for ArrayDim elements, each GetStructureSize bytes apart. Values already
// living there would be overwritten without being destroyed.
void UScriptStruct::InitializeStruct(void* Dest, int32 ArrayDim) const
{
	const int32 Stride = GetStructureSize();
	for (int32 I = 0; I < ArrayDim; ++I)
	{
		uint8* Element = static_cast<uint8*>(Dest) + I * Stride;
		if (CppStructOps)
		{
			CppStructOps->Construct(Element);
			continue;
		}
		// Base part first, as in C++ construction. The call recurses up the chain until a struct
		// with C++ operations or without a super struct ends it.
		if (const UScriptStruct* Super = Cast<UScriptStruct>(GetSuperStruct()))
		{
			Super->InitializeStruct(Element);
		}
		else
		{
			std::memset(Element, 0, static_cast<size_t>(Stride));
		}
		InitializeNonNativeProperties(Element);
		// Null while StaticLink is still building the defaults. Afterwards only the struct's own
		// properties are copied, because the super struct has applied its own defaults.
		if (DefaultInstance)
		{
			for (FProperty* P : OwnProperties)
			{
				P->CopyCompleteValue_InContainer(Element, DefaultInstance);
			}
		}
	}
}

// Mirrors InitializeStruct: own properties first, then the super struct. The memory itself is not
// freed.
void UScriptStruct::DestroyStruct(void* Dest, int32 ArrayDim) const
{
	const int32 Stride = GetStructureSize();
	for (int32 I = 0; I < ArrayDim; ++I)
	{
		uint8* Element = static_cast<uint8*>(Dest) + I * Stride;
		if (CppStructOps)
		{
			CppStructOps->Destruct(Element);
			continue;
		}
		DestroyNonNativeProperties(Element);
		if (const UScriptStruct* Super = Cast<UScriptStruct>(GetSuperStruct()))
		{
			Super->DestroyStruct(Element);
		}
	}
}

// Assigns over existing values, so both sides must be initialized already.
void UScriptStruct::CopyScriptStruct(void* Dest, const void* Src, int32 ArrayDim) const
{
	if (CppStructOps)
	{
		// The C++ operation takes the whole array in one call; the path below goes element by
		// element.
		CppStructOps->Copy(Dest, Src, ArrayDim);
		return;
	}
	const int32 Stride = GetStructureSize();
	for (int32 I = 0; I < ArrayDim; ++I)
	{
		uint8* D = static_cast<uint8*>(Dest) + I * Stride;
		const uint8* S = static_cast<const uint8*>(Src) + I * Stride;
		if (const UScriptStruct* Super = Cast<UScriptStruct>(GetSuperStruct()))
		{
			Super->CopyScriptStruct(D, S);
		}
		for (FProperty* P : OwnProperties)
		{
			P->CopyCompleteValue_InContainer(D, S);
		}
	}
}

// Leaves the default values, not zero bytes. Between the two calls the memory holds no live
// values.
void UScriptStruct::ClearScriptStruct(void* Dest, int32 ArrayDim) const
{
	DestroyStruct(Dest, ArrayDim);
	InitializeStruct(Dest, ArrayDim);
}

// Prefers the C++ comparison. Without one, only described properties decide, so a C++ member that
// was never registered cannot make two values differ.
bool UScriptStruct::CompareScriptStruct(const void* A, const void* B, uint32 PortFlags) const
{
	if (CppStructOps && CppStructOps->HasIdentical())
	{
		return CppStructOps->Identical(A, B);
	}
	for (TFieldIterator<FProperty> It(this); It; ++It)
	{
		// A fixed-size array property is compared element by element; the first difference ends
		// the search.
		for (int32 I = 0; I < It->ArrayDim; ++I)
		{
			if (!It->Identical_InContainer(A, B, I, PortFlags))
			{
				return false;
			}
		}
	}
	return true;
}

// With C++ operations only their answer counts. Otherwise a single property that cannot be hashed
// rules out the struct, and a struct without properties counts as hashable.
bool UScriptStruct::HasStructTypeHash() const
{
	if (CppStructOps)
	{
		return CppStructOps->HasGetTypeHash();
	}
	for (TFieldIterator<FProperty> It(this); It; ++It)
	{
		if (!It->HasGetValueTypeHash())
		{
			return false;
		}
	}
	return true;
}

uint32 UScriptStruct::GetStructTypeHash(const void* Src) const
{
	if (CppStructOps && CppStructOps->HasGetTypeHash())
	{
		return CppStructOps->GetStructTypeHash(Src);
	}
	// Each element's hash is folded into the running value in turn. A struct without properties
	// hashes to 0.
	uint32 Hash = 0;
	for (TFieldIterator<FProperty> It(this); It; ++It)
	{
		for (int32 I = 0; I < It->ArrayDim; ++I)
		{
			Hash = HashCombine(Hash, It->GetValueTypeHash(It->ContainerPtrToValuePtr<void>(Src, I)));
		}
	}
	return Hash;
}

// ---- UFunction ----
FProperty* UFunction::GetReturnProperty() const
{
	// Null means that the function returns nothing.
	for (FProperty* P : OwnProperties)
	{
		if (P->HasAnyPropertyFlags(CPF_ReturnParm))
		{
			return P;
		}
	}
	return nullptr;
}

TArray<FProperty*> UFunction::GetParameters() const
{
	// A return value that carries CPF_Parm is in this list as well, which is why Invoke tests for
	// CPF_ReturnParm while walking it.
	TArray<FProperty*> Result;
	for (FProperty* P : OwnProperties)
	{
		if (P->HasAnyPropertyFlags(CPF_Parm))
		{
			Result.Add(P);
		}
	}
	return Result;
}

UClass* UFunction::GetOuterUClass() const
{
	return Cast<UClass>(GetOuter());
}

UFunction* UFunction::GetSuperFunction() const
{
	// The cast is unchecked: the super struct of a function is the function it overrides, as set
	// by OverrideFunction and AddFunctionToFunctionMap.
	return static_cast<UFunction*>(GetSuperStruct());
}

// Does not call the base version, because the super of a function is the one it overrides, whose
// parameters must not take up room in front of this function's own.
void UFunction::StaticLink(bool bRelinkExistingProperties)
{
	// Parameters lie in declaration order from the start of the block, the
	// return value last, each at its alignment (the layout of a C++ struct).
	int32 Offset = 0;
	int32 Align = 1;
	NumParms = 0;
	// The flag is worked out afresh on each link, so it cannot outlast the parameter that caused
	// it.
	uint32 Flags = FunctionFlags & ~FUNC_HasOutParms;
	// This value stands for "no return value" until one is found below.
	ReturnValueOffset = MAX_uint16;
	for (FProperty* P : OwnProperties)
	{
		const int32 A = std::max(1, P->GetMinAlignment());
		if (!P->HasPlace() || bRelinkExistingProperties)
		{
			// A one-byte parameter followed by a four-byte one gives offsets 0 and (1 + 3) / 4 * 4
			// = 4, and a block of 8 bytes.
			Offset = (Offset + A - 1) / A * A;
			P->SetOffset_Internal(Offset);
		}
		// Takes the larger value because a property that kept its offset may end before one
		// already counted.
		Offset = std::max(Offset, P->GetOffset_ForUFunction() + P->GetSize());
		Align = std::max(Align, A);
		if (P->HasAnyPropertyFlags(CPF_Parm))
		{
			++NumParms;
		}
		if (P->HasAnyPropertyFlags(CPF_ReturnParm))
		{
			ReturnValueOffset = static_cast<uint16>(P->GetOffset_ForUFunction());
		}
		else if (P->HasAnyPropertyFlags(CPF_OutParm) && !P->HasAnyPropertyFlags(CPF_ConstParm))
		{
			// Only parameters the function may write count here; the return value and const
			// references do not.
			Flags |= FUNC_HasOutParms;
		}
	}
	FunctionFlags = static_cast<EFunctionFlags>(Flags);
	MinAlignment = Align;
	PropertiesSize = (Offset + Align - 1) / Align * Align;
	ParmsSize = static_cast<uint16>(PropertiesSize);
	bLinked = true;
}

// Returns an initialized block that must be given back through FreeParms. Its size is at least one
// byte, so a function without parameters gets a valid block too.
void* UFunction::AllocateParms() const
{
	const size_t Size = static_cast<size_t>(std::max<int32>(1, ParmsSize));
	void* Block = ::operator new(Size, std::align_val_t(static_cast<size_t>(std::max(1, GetMinAlignment()))));
	std::memset(Block, 0, Size);
	InitializeParms(Block);
	return Block;
}

void UFunction::InitializeParms(void* Parms) const
{
	for (FProperty* P : OwnProperties)
	{
		P->InitializeValue_InContainer(Parms);
	}
}

// Ends the values but keeps the memory, for blocks that the caller owns.
void UFunction::DestroyParms(void* Parms) const
{
	for (FProperty* P : OwnProperties)
	{
		P->DestroyValue_InContainer(Parms);
	}
}

// The counterpart of AllocateParms, with the same alignment; null is accepted.
void UFunction::FreeParms(void* Parms) const
{
	if (!Parms)
	{
		return;
	}
	DestroyParms(Parms);
	::operator delete(Parms, std::align_val_t(static_cast<size_t>(std::max(1, GetMinAlignment()))));
}

// Runs the native function if there is one and otherwise the script body, either directly on the
// frame's parameter block or on a temporary one filled from the frame's arguments.
void UFunction::Invoke(UObject* Object, FFrame& Stack, void* const Result)
{
	if (Func)
	{
		Func(Object, Stack, Result);
		return;
	}
	if (!ScriptBody)
	{
		// Not implemented: nothing happens, outputs keep their values.
		return;
	}
	// The frame already holds a parameter block laid out for this function. The body works on it
	// in place, so outputs are left there and nothing is copied.
	if (Stack.Node == this && Stack.Locals)
	{
		ScriptBody(Object, Stack.Locals);
		return;
	}
	// Arguments given one by one: run the body on a block of our own.
	uint8* Block = static_cast<uint8*>(AllocateParms());
	const TArray<FProperty*> Params = GetParameters();
	int32 ArgIndex = 0;
	for (FProperty* P : Params)
	{
		// Arguments pair with parameters by position, leaving out the return value. Parameters
		// beyond the last argument keep their initial values.
		if (P->HasAnyPropertyFlags(CPF_ReturnParm) || ArgIndex >= Stack.Arguments.Num())
		{
			continue;
		}
		const FFrameArgument& Arg = Stack.Arguments[ArgIndex++];
		// An argument of another type still uses up its position but is not copied, so the
		// parameter keeps its initial value.
		if (Arg.Property && Arg.Property->SameType(P))
		{
			P->CopyCompleteValue(P->ContainerPtrToValuePtr<void>(Block), Arg.Address);
		}
	}
	ScriptBody(Object, Block);
	// The second pass counts from the start again so that each parameter meets the same argument
	// as before.
	ArgIndex = 0;
	for (FProperty* P : Params)
	{
		if (P->HasAnyPropertyFlags(CPF_ReturnParm))
		{
			// The caller may pass null to ignore the return value.
			if (Result)
			{
				P->CopyCompleteValue(Result, P->ContainerPtrToValuePtr<void>(Block));
			}
			continue;
		}
		if (ArgIndex >= Stack.Arguments.Num())
		{
			continue;
		}
		const FFrameArgument& Arg = Stack.Arguments[ArgIndex++];
		// Only writable outputs of the same type go back to the caller's variables; inputs changed
		// by the body stay in the block.
		if (P->HasAnyPropertyFlags(CPF_OutParm) && !P->HasAnyPropertyFlags(CPF_ConstParm) && Arg.Property && Arg.Property->SameType(P))
		{
			P->CopyCompleteValue(Arg.Address, P->ContainerPtrToValuePtr<void>(Block));
		}
	}
	FreeParms(Block);
}

uint64 UFunction::GetDefaultIgnoredSignatureCompatibilityFlags()
{
	// Two signatures may differ in these flags and still count as compatible.
	return CPF_ConstParm | CPF_ComputedFlags | CPF_NativeAccessSpecifiers | CPF_UObjectWrapper | CPF_ExportObject | CPF_InstancedReference
		| CPF_ContainsInstancedReference | CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_AdvancedDisplay;
}

bool UFunction::IsSignatureCompatibleWith(const UFunction* OtherFunction) const
{
	return IsSignatureCompatibleWith(OtherFunction, GetDefaultIgnoredSignatureCompatibilityFlags());
}

// Asks whether both functions can share one parameter block: same number, types and offsets, and
// equal parameter flags apart from IgnoreFlags.
bool UFunction::IsSignatureCompatibleWith(const UFunction* OtherFunction, uint64 IgnoreFlags) const
{
	if (OtherFunction == this)
	{
		return true;
	}
	if (!OtherFunction)
	{
		return false;
	}
	const TArray<FProperty*> Mine = GetParameters();
	const TArray<FProperty*> Theirs = OtherFunction->GetParameters();
	if (Mine.Num() != Theirs.Num() || ParmsSize != OtherFunction->ParmsSize)
	{
		return false;
	}
	// The XOR below leaves the flags in which two parameters differ, and this mask drops the
	// ignored ones. With the default set, a pair differing only in CPF_ConstParm gives 0 and
	// passes.
	const uint64 Mask = CPF_ParmFlags & ~IgnoreFlags;
	for (int32 I = 0; I < Mine.Num(); ++I)
	{
		if (!Mine[I]->SameType(Theirs[I]) || ((Mine[I]->PropertyFlags ^ Theirs[I]->PropertyFlags) & Mask) != 0
			|| Mine[I]->GetOffset_ForUFunction() != Theirs[I]->GetOffset_ForUFunction())
		{
			return false;
		}
	}
	return true;
}

// ---- UClass ----
UObject* UClass::GetDefaultObject(bool bCreateIfNeeded) const
{
	// The common case takes no lock. The acquire pairs with the release store below, so a thread
	// that sees the pointer also sees a fully constructed object.
	UObject* Defaults = ClassDefaultObject.load(std::memory_order_acquire);
	if (!Defaults && bCreateIfNeeded)
	{
		std::lock_guard<std::recursive_mutex> Lock(KestoReflection::RegistrationMutex());
		// Another thread may have made the object while this one waited for the lock, so the
		// pointer is read again.
		Defaults = ClassDefaultObject.load(std::memory_order_relaxed);
		if (!Defaults)
		{
			UClass* Self = const_cast<UClass*>(this);
			// Linking must come first, as the object's size and property offsets are settled
			// there.
			if (!Self->IsLinked())
			{
				Self->StaticLink();
			}
			Defaults = StaticConstructObject(Self, GetOuter(), GetDefaultObjectName(), RF_Public | RF_ClassDefaultObject | RF_ArchetypeObject);
			// Published only after construction. Until then the slot stays null for other threads,
			// which then wait at the lock.
			ClassDefaultObject.store(Defaults, std::memory_order_release);
		}
	}
	return Defaults;
}

// For the class "Package" this gives "Default__Package".
FName UClass::GetDefaultObjectName() const
{
	return FName(FString(TEXT("Default__")) + GetName());
}

UFunction* UClass::FindFunctionByName(FName InName, EIncludeSuperFlag IncludeSuper) const
{
	// The nearest class wins, so an override hides the version it replaces. Without IncludeSuper
	// the loop ends after this class.
	for (const UClass* C = this; C; C = (IncludeSuper == EIncludeSuperFlag::IncludeSuper) ? C->GetSuperClass() : nullptr)
	{
		if (UFunction* const* Found = C->FuncMap.Find(InName))
		{
			return *Found;
		}
	}
	return nullptr;
}

void UClass::AddFunctionToFunctionMap(UFunction* Function, FName FuncName)
{
	if (!FuncMap.Contains(FuncName))
	{
		OwnFunctions.Add(Function);
	}
	FuncMap.Add(FuncName, Function);
	if (UClass* Super = GetSuperClass())
	{
		if (UFunction* Overridden = Super->FindFunctionByName(FuncName))
		{
			// Links the function to the one it overrides, unless a super function is already set,
			// as OverrideFunction does beforehand.
			if (Overridden != Function && !Function->GetSuperStruct())
			{
				Function->SetSuperStruct(Overridden);
			}
		}
	}
}

void UClass::AddNativeFunction(FName Name, FNativeFuncPtr Pointer)
{
	// Keeps one entry per name; registering again replaces the pointer.
	for (FNativeFunctionLookup& Entry : NativeFunctionLookupTable)
	{
		if (Entry.Name == Name)
		{
			Entry.Pointer = Pointer;
			return;
		}
	}
	NativeFunctionLookupTable.Add(FNativeFunctionLookup{Name, Pointer});
}

// Returns an unlinked class, so properties and functions can still be added. GetDefaultObject
// links it if nobody has done so before.
UClass* UClass::CreateRuntimeClass(FName Name, UClass* Super, UPackage* Package, EClassFlags Flags)
{
	if (!Super)
	{
		KestoObjects::LogError(TEXT("A class made at run time needs a super class: %s"), *Name.ToString());
		return nullptr;
	}
	// Without a package the class goes into the transient one.
	UObject* Outer = Package ? static_cast<UObject*>(Package) : static_cast<UObject*>(GetTransientPackage());
	UClass* Class = NewObject<UClass>(Outer, Name, RF_Public);
	if (!Class)
	{
		return nullptr;
	}
	if (!Super->IsLinked())
	{
		Super->StaticLink();
	}
	Class->SetSuperStruct(Super);
	// Only the inheritable flags come from the super class, and CLASS_Native is removed from the
	// caller's flags.
	Class->ClassFlags = static_cast<EClassFlags>((Super->ClassFlags & CLASS_Inherit) | (Flags & ~CLASS_Native));
	Class->ClassWithin = Super->ClassWithin;
	Class->ClassConfigName = Super->ClassConfigName;
	// Objects of the new class are constructed as the super class's C++ type; the added properties
	// lie behind that part.
	Class->ClassConstructor = Super->ClassConstructor;
	Class->SetPropertiesSize(Super->GetPropertiesSize());
	Class->SetMinAlignment(Super->GetMinAlignment());
	return Class;
}

UFunction* UClass::OverrideFunction(FName Name, FScriptFunctionBody Body)
{
	UClass* Super = GetSuperClass();
	// The search begins at the super class, so a function declared only in this class cannot be
	// overridden here.
	UFunction* Declared = Super ? Super->FindFunctionByName(Name) : nullptr;
	if (!Declared)
	{
		KestoObjects::LogError(TEXT("%s: no super class declares %s"), *GetName(), *Name.ToString());
		return nullptr;
	}
	UFunction* Override = KestoReflection::ConstructFunction(this, Name,
		static_cast<EFunctionFlags>(Declared->FunctionFlags & ~FUNC_Native), false);
	for (FProperty* P : Declared->GetOwnProperties())
	{
		// Each function deletes its own properties, so the declaration's cannot be shared and are
		// duplicated.
		FProperty* Copy = KestoReflection::DuplicateProperty(P, Override);
		Override->AddCppProperty(Copy);
	}
	Override->SetSuperStruct(Declared);
	// Comes after the parameters are in, since linking computes their offsets and the size of the
	// block.
	Override->StaticLink();
	Override->SetScriptBody(MoveTemp(Body));
	AddFunctionToFunctionMap(Override, Name);
	return Override;
}

// Takes ownership of the properties in Parameters; they must not belong to another struct.
UFunction* UClass::AddScriptFunction(FName Name, EFunctionFlags Flags, const TArray<FProperty*>& Parameters, FScriptFunctionBody Body)
{
	UFunction* Function = KestoReflection::BeginScriptFunction(this, Name, Flags);
	for (FProperty* P : Parameters)
	{
		// Drops an offset from any earlier use, so that linking places the parameter inside this
		// function's block.
		P->ClearPlace();
		Function->AddCppProperty(P);
	}
	KestoReflection::EndScriptFunction(this, Function);
	Function->SetScriptBody(MoveTemp(Body));
	return Function;
}

void UClass::StaticLink(bool bRelinkExistingProperties)
{
	if (UClass* Super = GetSuperClass())
	{
		if (!Super->IsLinked())
		{
			Super->StaticLink();
		}
		if (!IsNative())
		{
			// A run-time class's storage follows its super class's (which
			// may have grown since this class was made).
			PropertiesSize = std::max(PropertiesSize, Super->GetPropertiesSize());
			MinAlignment = std::max(MinAlignment, Super->GetMinAlignment());
		}
	}
	UStruct::StaticLink(bRelinkExistingProperties);
	// Linking may follow new properties, so the cached list is rebuilt at the next request.
	bCopiedFromDefaultsBuilt = false;
}

const TArray<FProperty*>& UClass::GetPropertiesCopiedFromDefaults() const
{
	// Built on first use. A reference handed out earlier sees its contents change if the class is
	// linked again and the list rebuilt.
	if (!bCopiedFromDefaultsBuilt)
	{
		CopiedFromDefaults.Reset();
		for (TFieldIterator<FProperty> It(this); It; ++It)
		{
			// Native classes set their members in their constructors; what the
			// default object adds is configuration. Run-time classes take all.
			if (!IsNative() || It->HasAnyPropertyFlags(CPF_Config))
			{
				CopiedFromDefaults.Add(*It);
			}
		}
		bCopiedFromDefaultsBuilt = true;
	}
	return CopiedFromDefaults;
}

// ---- UEnum ----
bool UEnum::SetEnums(const TArray<TPair<FName, int64>>& InNames, ECppForm InCppForm, bool bAddMaxKeyIfMissing)
{
	Names = InNames;
	CppForm = InCppForm;
	// Names and CppForm must be set by now, because the check and the generated name read both.
	if (bAddMaxKeyIfMissing && !ContainsExistingMax())
	{
		const FString MaxName = GenerateFullEnumName(*(GetName() + TEXT("_MAX")));
		// One above the highest value: entries 0, 1 and 2 get a maximum of 3, and an empty list
		// gets 1.
		Names.Add(TPair<FName, int64>(FName(MaxName), GetMaxEnumValue() + 1));
		// Entry metadata is keyed by position in Names, so this marks the entry just added.
		EntryMetaData[Names.Num() - 1].Set(FName("Hidden"), FString());
	}
	return true;
}

// A regular enum uses the short name as it is; other forms put the enum's name in front, as in
// "ESearchCase::IgnoreCase".
FString UEnum::GenerateFullEnumName(const TCHAR* InEnumName) const
{
	if (CppForm == ECppForm::Regular)
	{
		return FString(InEnumName);
	}
	return GetName() + TEXT("::") + InEnumName;
}

bool UEnum::ContainsExistingMax() const
{
	// Only the generated spelling counts: for a namespaced EMode that is "EMode::EMode_MAX", so an
	// entry named just "MAX" is not recognised.
	const FName MaxName(GenerateFullEnumName(*(GetName() + TEXT("_MAX"))));
	for (const TPair<FName, int64>& Entry : Names)
	{
		if (Entry.Key == MaxName)
		{
			return true;
		}
	}
	return false;
}

FName UEnum::GetNameByIndex(int32 Index) const
{
	return Names.IsValidIndex(Index) ? Names[Index].Key : FName();
}

// INDEX_NONE may also be the value of a real entry, so use the index to tell a missing entry from
// that one.
int64 UEnum::GetValueByIndex(int32 Index) const
{
	return Names.IsValidIndex(Index) ? Names[Index].Value : INDEX_NONE;
}

FName UEnum::GetNameByValue(int64 InValue) const
{
	return GetNameByIndex(GetIndexByValue(InValue));
}

FString UEnum::GetNameStringByIndex(int32 Index) const
{
	if (!Names.IsValidIndex(Index))
	{
		return FString();
	}
	FString Full = Names[Index].Key.ToString();
	if (CppForm != ECppForm::Regular)
	{
		// For "EMode::Fast" the separator is at 5, and the text from 7 on is "Fast".
		const int32 Sep = Full.Find(TEXT("::"), ESearchCase::CaseSensitive);
		if (Sep != INDEX_NONE)
		{
			return Full.Mid(Sep + 2);
		}
	}
	return Full;
}

FString UEnum::GetNameStringByValue(int64 InValue) const
{
	return GetNameStringByIndex(GetIndexByValue(InValue));
}

// Out is written only on success, so the caller's text survives an unknown value.
bool UEnum::FindNameStringByValue(FString& Out, int64 InValue) const
{
	const int32 Index = GetIndexByValue(InValue);
	if (Index == INDEX_NONE)
	{
		return false;
	}
	Out = GetNameStringByIndex(Index);
	return true;
}

int32 UEnum::GetIndexByValue(int64 InValue) const
{
	// If several entries share a value, the first one is found.
	for (int32 I = 0; I < Names.Num(); ++I)
	{
		if (Names[I].Value == InValue)
		{
			return I;
		}
	}
	return INDEX_NONE;
}

int32 UEnum::GetIndexByNameString(const FString& SearchString, EGetByNameFlags Flags) const
{
	const bool bCaseSensitive = EnumHasAnyFlags(Flags, EGetByNameFlags::CaseSensitive);
	const ESearchCase Case = bCaseSensitive ? ESearchCase::CaseSensitive : ESearchCase::IgnoreCase;
	const bool bHasScope = SearchString.Contains(TEXT("::"), ESearchCase::CaseSensitive);
	for (int32 I = 0; I < Names.Num(); ++I)
	{
		const FString Full = Names[I].Key.ToString();
		if (Full.Equals(SearchString, Case))
		{
			return I;
		}
		// A short name finds the entry of a scoped enumeration.
		if (!bHasScope && CppForm != ECppForm::Regular && GetNameStringByIndex(I).Equals(SearchString, Case))
		{
			return I;
		}
	}
	// Entries of a regular enum carry no scope, so the scope is cut off and the search repeated.
	// Each round shortens the text, so it comes to an end.
	if (bHasScope && CppForm == ECppForm::Regular)
	{
		const int32 Sep = SearchString.Find(TEXT("::"), ESearchCase::CaseSensitive);
		return GetIndexByNameString(SearchString.Mid(Sep + 2), Flags);
	}
	if (EnumHasAnyFlags(Flags, EGetByNameFlags::ErrorIfNotFound))
	{
		KestoObjects::LogWarning(TEXT("Enum %s has no entry %s"), *GetName(), *SearchString);
	}
	return INDEX_NONE;
}

int32 UEnum::GetIndexByName(FName InName, EGetByNameFlags Flags) const
{
	return GetIndexByNameString(InName.ToString(), Flags);
}

int64 UEnum::GetValueByName(FName InName, EGetByNameFlags Flags) const
{
	return GetValueByIndex(GetIndexByName(InName, Flags));
}

int64 UEnum::GetValueByNameString(const FString& SearchString, EGetByNameFlags Flags) const
{
	return GetValueByIndex(GetIndexByNameString(SearchString, Flags));
}

bool UEnum::IsValidEnumValue(int64 InValue) const
{
	return GetIndexByValue(InValue) != INDEX_NONE;
}

bool UEnum::IsValidEnumName(FName InName) const
{
	return GetIndexByName(InName) != INDEX_NONE;
}

int64 UEnum::GetMaxEnumValue() const
{
	if (Names.Num() == 0)
	{
		return 0;
	}
	// Starts from a real entry rather than 0, so the values -5 and -2 give -2.
	int64 Max = Names[0].Value;
	for (const TPair<FName, int64>& Entry : Names)
	{
		Max = std::max(Max, Entry.Value);
	}
	return Max;
}

FText UEnum::GetDisplayNameTextByIndex(int32 Index) const
{
	// Uses find, because operator[] would add an empty record on a mere lookup.
	auto It = EntryMetaData.find(Index);
	if (It != EntryMetaData.end())
	{
		if (const FString* Display = It->second.Find(FName("DisplayName")))
		{
			return FText::FromString(*Display);
		}
	}
	// Without a display name the short name is shown; an index out of range ends up as an empty
	// text.
	return FText::FromString(GetNameStringByIndex(Index));
}

FText UEnum::GetDisplayNameTextByValue(int64 InValue) const
{
	const int32 Index = GetIndexByValue(InValue);
	return Index == INDEX_NONE ? FText::GetEmpty() : GetDisplayNameTextByIndex(Index);
}

FString UEnum::GetMetaData(const TCHAR* Key, int32 NameIndex) const
{
	// INDEX_NONE addresses the metadata of the enum itself, other values that of one entry.
	if (NameIndex == INDEX_NONE)
	{
		return UField::GetMetaData(FName(Key));
	}
	auto It = EntryMetaData.find(NameIndex);
	if (It == EntryMetaData.end())
	{
		return FString();
	}
	const FString* Found = It->second.Find(FName(Key));
	return Found ? *Found : FString();
}

bool UEnum::HasMetaData(const TCHAR* Key, int32 NameIndex) const
{
	if (NameIndex == INDEX_NONE)
	{
		return UField::HasMetaData(FName(Key));
	}
	auto It = EntryMetaData.find(NameIndex);
	return It != EntryMetaData.end() && It->second.Has(FName(Key));
}

void UEnum::SetMetaData(const TCHAR* Key, const TCHAR* InValue, int32 NameIndex)
{
	if (NameIndex == INDEX_NONE)
	{
		UField::SetMetaData(FName(Key), FString(InValue));
		return;
	}
	// Creates the entry's record if it has none yet.
	EntryMetaData[NameIndex].Set(FName(Key), FString(InValue));
}

// Entries get generated names and their position as value: the first of enum E is
// "E::NewEnumerator0" with value 0. The texts meant for display are kept apart, by entry name.
UUserDefinedEnum* UUserDefinedEnum::CreateRuntimeEnum(UObject* Outer, FName Name, const TArray<FText>& InDisplayNames)
{
	UUserDefinedEnum* Enum = NewObject<UUserDefinedEnum>(Outer, Name, RF_Public);
	if (!Enum)
	{
		return nullptr;
	}
	Enum->CppType = Name.ToString();
	TArray<TPair<FName, int64>> Entries;
	for (int32 I = 0; I < InDisplayNames.Num(); ++I)
	{
		const FName EntryName(Name.ToString() + TEXT("::NewEnumerator") + FString::FromInt(I));
		Entries.Add(TPair<FName, int64>(EntryName, I));
		Enum->DisplayNameMap.Add(EntryName, InDisplayNames[I]);
	}
	Enum->SetEnums(Entries, ECppForm::Namespaced);
	return Enum;
}

FText UUserDefinedEnum::GetDisplayNameTextByIndex(int32 Index) const
{
	// An entry without a text in the map falls back to its metadata or short name.
	if (const FText* Found = DisplayNameMap.Find(GetNameByIndex(Index)))
	{
		return *Found;
	}
	return UEnum::GetDisplayNameTextByIndex(Index);
}

// ---- packages ----
UPackage* CreatePackage(const TCHAR* PackageName)
{
	if (!PackageName || !*PackageName)
	{
		return nullptr;
	}
	// Held across the search and the creation, so two threads asking for one name get the same
	// package.
	std::lock_guard<std::recursive_mutex> Lock(FObjectTable::Get().GetMutex());
	if (UPackage* Existing = FindPackage(nullptr, PackageName))
	{
		return Existing;
	}
	return NewObject<UPackage>(nullptr, FName(PackageName), RF_Public);
}

UPackage* FindPackage(UObject* InOuter, const TCHAR* PackageName)
{
	// FNAME_Find looks the name up without registering it, so asking for an unknown package adds
	// nothing to the name table.
	UObject* Found = FObjectTable::Get().FindName(InOuter, FName(PackageName, FNAME_Find));
	// During start-up a package may not know its class yet; it is a package all the same.
	if (Found && (!Found->GetClass() || Found->IsA(UPackage::StaticClass())))
	{
		return static_cast<UPackage*>(Found);
	}
	return nullptr;
}

UPackage* FindOrCreateScriptPackage(const TCHAR* PackageName)
{
	// Recursive, because describing UPackage further down can lead back here on the same thread.
	std::lock_guard<std::recursive_mutex> Lock(KestoReflection::RegistrationMutex());
	UObject* Found = FObjectTable::Get().FindName(nullptr, FName(PackageName));
	if (Found)
	{
		return static_cast<UPackage*>(Found);
	}
	// Made before its own class exists (the package of the object model
	// itself is needed to build the class "Package").
	UPackage* Package = static_cast<UPackage*>(KestoObjects::AllocateObject(nullptr, sizeof(UPackage), alignof(UPackage),
		&KestoReflection::NativeConstruct<UPackage>, nullptr, FName(PackageName), RF_Public | RF_MarkAsRootSet));
	Package->SetPackageFlags(PKG_CompiledIn | PKG_ContainsScript);
	// Keeps the package from being garbage collected, even when nothing refers to it.
	Package->AddToRoot();
	// Comes last on purpose: building the class may ask for this very package, and the search
	// above then finds it instead of making a second one.
	Package->SetClassInternal(UPackage::StaticClass());
	return Package;
}

UPackage* GetTransientPackage()
{
	// The static is initialized once, even if several threads call at the same time. Rooting keeps
	// the stored pointer valid.
	static UPackage* Transient = []
	{
		UPackage* Package = CreatePackage(TEXT("/Engine/Transient"));
		Package->SetFlags(RF_Transient);
		Package->AddToRoot();
		return Package;
	}();
	return Transient;
}
