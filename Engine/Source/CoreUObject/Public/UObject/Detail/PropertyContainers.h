/*
 * Gives access to values of reference, container and delegate type when just their property and
 * address are known. Properties hold no value themselves: callers pass an address, and the
 * reference classes turn it into a UObject pointer or back through one pair of virtual accessors,
 * whatever the stored form is. A container property pairs an operation table, which handles memory
 * and slots, with child properties, which describe the elements. The script helpers bind one
 * property to one container address and forward to that table, so both must outlive the helper.
 * TFieldIterator finds the properties or functions to work on, walking up the super chain unless
 * told not to.
 */
#pragma once

// Object references, containers and delegates as properties. Containers are
// reached through type-erased operation tables that the registering template
// makes from the C++ container type, so code that knows only the property
// (the structure converters, the map-by-index library) can still grow an
// array or reach a map's entry by its storage index.

#include "UObject/Detail/PropertyBase.h"
#include "UObject/Detail/ScriptDelegatesBase.h"
#include "UObject/Detail/SoftObjectBase.h"

// ---- object references ----
class FObjectPropertyBase : public FProperty
{
	KESTO_DECLARE_FIELD(FObjectPropertyBase, FProperty)

public:
	FObjectPropertyBase(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, int32 InSize, int32 InAlignment,
		UClass* InPropertyClass)
		: FProperty(InOwner, InName, InFlags, InOffset, InSize, InAlignment), PropertyClass(InPropertyClass)
	{
	}

	// Null means no restriction: WriteArgument stores an object when this is null or when the
	// object IsA this class, and otherwise refuses the argument.
	UClass* PropertyClass = nullptr;
	void SetPropertyClass(UClass* NewClass) { PropertyClass = NewClass; }

	// Takes the address of the value itself, not of the object that contains it. ArgumentStorage
	// uses this to accept a weak or soft reference where a function wants a plain pointer: it
	// reads the pointer here and then tests its class.
	virtual UObject* GetObjectPropertyValue(const void* PropertyValueAddress) const = 0;
	// Converts the plain pointer to the stored form, so a caller can fill a raw, weak or soft
	// reference alike. The overrides in this header do not compare Value with PropertyClass; that
	// test belongs to the caller, before the store.
	virtual void SetObjectPropertyValue(void* PropertyValueAddress, UObject* Value) const = 0;
	// ArrayIndex picks an element of a C array member (T[N], recorded as ArrayDim N by
	// CreateMemberProperty), not an element of a TArray.
	UObject* GetObjectPropertyValue_InContainer(const void* Container, int32 ArrayIndex = 0) const
	{
		return GetObjectPropertyValue(ContainerPtrToValuePtr<void>(Container, ArrayIndex));
	}
	void SetObjectPropertyValue_InContainer(void* Container, UObject* Value, int32 ArrayIndex = 0) const
	{
		SetObjectPropertyValue(ContainerPtrToValuePtr<void>(Container, ArrayIndex), Value);
	}

	bool SameType(const FProperty* Other) const override;
	// The object's path name, or "None".
	void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
		int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
	// A path of a living object of the property's class, or "None".
	const TCHAR* ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags) const override;

protected:
	FString ClassCppName(const UClass* Class) const;
};

class FObjectProperty : public TProperty<UObject*, FObjectPropertyBase>
{
	KESTO_DECLARE_FIELD(FObjectProperty, FObjectPropertyBase)

public:
	using TProperty<UObject*, FObjectPropertyBase>::TProperty;

	// The member may be declared as a pointer to a derived class but is read as UObject*. That
	// works while the UObject part starts at the object's own address, which NativeConstruct
	// relies on too.
	UObject* GetObjectPropertyValue(const void* A) const override { return *static_cast<UObject* const*>(A); }
	void SetObjectPropertyValue(void* A, UObject* Value) const override { *static_cast<UObject**>(A) = Value; }
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override;
	// The weak and soft classes keep the inherited answer instead. Containers pass the question to
	// their children, so a TMap<FName, UObject*> answers true through its value property.
	bool ContainsObjectReference() const override { return true; }
	// IsDead is a plain function pointer, so it cannot carry captured state.
	void ClearDeadReferences(void* Value, bool (*IsDead)(const UObject*)) const override;
};

using FObjectPtrProperty = FObjectProperty;

// UClass* or TSubclassOf<MetaClass>.
class FClassProperty : public FObjectProperty
{
	KESTO_DECLARE_FIELD(FClassProperty, FObjectProperty)

public:
	// Takes the metaclass where the base takes a property class. CreateProperty passes UObject's
	// class for a bare UClass* and U's class for TSubclassOf<U>, and adds CPF_UObjectWrapper in
	// the second case, so the flag marks the wrapped form.
	FClassProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, UClass* InMetaClass);

	UClass* MetaClass = nullptr;
	void SetMetaClass(UClass* NewMetaClass) { MetaClass = NewMetaClass; }
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override;
	bool SameType(const FProperty* Other) const override;
	const TCHAR* ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags) const override;
};

class FWeakObjectProperty : public TProperty<FWeakObjectPtr, FObjectPropertyBase>
{
	KESTO_DECLARE_FIELD(FWeakObjectProperty, FObjectPropertyBase)

public:
	using TProperty<FWeakObjectPtr, FObjectPropertyBase>::TProperty;

	// Null both when nothing was assigned and when the target is gone. ArgumentStorage lets null
	// through, so a stale weak reference reaches the called function as a null pointer.
	UObject* GetObjectPropertyValue(const void* A) const override { return static_cast<const FWeakObjectPtr*>(A)->Get(); }
	void SetObjectPropertyValue(void* A, UObject* Value) const override { *static_cast<FWeakObjectPtr*>(A) = Value; }
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override;
};

class FSoftObjectProperty : public TProperty<FSoftObjectPtr, FObjectPropertyBase>
{
	KESTO_DECLARE_FIELD(FSoftObjectProperty, FObjectPropertyBase)

public:
	using TProperty<FSoftObjectPtr, FObjectPropertyBase>::TProperty;

	// Null does not prove that the reference is empty, since the path may name an object that
	// cannot be found now. Code that needs the path has to read the FSoftObjectPtr at the address.
	UObject* GetObjectPropertyValue(const void* A) const override { return static_cast<const FSoftObjectPtr*>(A)->Get(); }
	// Replaces the whole reference, path included. Do not copy a soft reference by getting and
	// setting the object: an unresolved path reads as null, and writing that null back drops the
	// path.
	void SetObjectPropertyValue(void* A, UObject* Value) const override { *static_cast<FSoftObjectPtr*>(A) = FSoftObjectPtr(Value); }
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override;
	// The path text is kept even while no object has that path.
	void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
		int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
	const TCHAR* ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags) const override;
};

class FSoftClassProperty : public FSoftObjectProperty
{
	KESTO_DECLARE_FIELD(FSoftClassProperty, FSoftObjectProperty)

public:
	// The base is the soft object property, not FClassProperty, so a cast to FClassProperty does
	// not find this kind. Code that handles both kinds of class reference must test for both.
	FSoftClassProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, UClass* InMetaClass);

	UClass* MetaClass = nullptr;
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override;
	bool SameType(const FProperty* Other) const override;
};

// ---- containers: operation tables ----
// What every container value offers: made, destroyed, copied as a whole.
class FScriptContainerOps
{
public:
	// Size and alignment are those of the container object, not of its elements: TContainerOps
	// passes sizeof and alignof of the TArray, TSet or TMap. FContainerPropertyBase hands them on
	// as the property's own.
	FScriptContainerOps(int32 InSize, int32 InAlignment) : Size(InSize), Alignment(InAlignment) {}
	// Virtual because FContainerPropertyBase deletes the table through this type.
	virtual ~FScriptContainerOps() = default;

	// Expects raw memory. TContainerOps uses placement new, so running it over a live container
	// would lose that container's allocation without freeing it.
	virtual void Construct(void* Container) const = 0;
	virtual void Destruct(void* Container) const = 0;
	// Dest must already be constructed: TContainerOps assigns to it, which releases what it held.
	// Raw memory needs Construct first.
	virtual void Copy(void* Dest, const void* Src) const = 0;

	int32 GetSize() const { return Size; }
	int32 GetAlignment() const { return Alignment; }

private:
	int32 Size;
	int32 Alignment;
};

// The tables made by TScriptArrayOps hold no container pointer; the address comes with the call,
// so one table serves many arrays of the same C++ type.
class FScriptArrayOps : public FScriptContainerOps
{
public:
	using FScriptContainerOps::FScriptContainerOps;

	virtual int32 Num(const void* Array) const = 0;
	virtual uint8* GetData(void* Array) const = 0;
	// New elements are default values; surplus elements are destroyed.
	virtual void Resize(void* Array, int32 NewNum) const = 0;
	// TScriptArrayOps inserts one default element at Index, Count times over. Two inserted at 1
	// into [a, b] give [a, new, new, b]. The tail moves on each round, which makes a large Count
	// in a long array costly.
	virtual void Insert(void* Array, int32 Index, int32 Count) const = 0;
	virtual void Remove(void* Array, int32 Index, int32 Count) const = 0;
	// Slack is room to reserve, not a number of elements: Num is 0 afterwards whatever Slack was.
	virtual void Empty(void* Array, int32 Slack) const = 0;
	virtual void Swap(void* Array, int32 A, int32 B) const = 0;
};

// Sets and maps sit on sparse storage: slots with holes, reached by index.
class FScriptSparseOps : public FScriptContainerOps
{
public:
	using FScriptContainerOps::FScriptContainerOps;

	// Holes are not counted. With slots [a, hole, c] this gives 2 and GetMaxIndex gives 3, so a
	// loop over slots must run to GetMaxIndex and skip those where IsValidIndex is false. A loop
	// that stops at Num would miss c.
	virtual int32 Num(const void* Container) const = 0;
	// Storage slots (holes included).
	virtual int32 GetMaxIndex(const void* Container) const = 0;
	virtual bool IsValidIndex(const void* Container, int32 Index) const = 0;
	// Takes a storage slot, not a position among the entries. In [a, hole, c] the second entry is
	// in slot 2; FindInternalIndex does the conversion.
	virtual void RemoveAt(void* Container, int32 Index) const = 0;
	virtual void Empty(void* Container, int32 Slack) const = 0;

	// The slot of the LogicalIndex-th entry in storage order, or INDEX_NONE.
	int32 FindInternalIndex(const void* Container, int32 LogicalIndex) const;
	// Removes Count entries from slot Index on (each must be one; checked).
	void RemoveRange(void* Container, int32 Index, int32 Count) const;
};

class FScriptSetOps : public FScriptSparseOps
{
public:
	using FScriptSparseOps::FScriptSparseOps;

	// The pointer is writable although the element is hashed. Writing a value that hashes or
	// compares differently makes later lookups miss it; remove the element and add the new value
	// instead.
	virtual uint8* GetElementPtr(void* Set, int32 Index) const = 0;
	// Element must point to a value of the set's exact element type, because TScriptSetOps casts
	// the address without a test.
	virtual int32 FindElementIndex(const void* Set, const void* Element) const = 0;
	// Copies the element in unless an equal one is there; returns its slot.
	virtual int32 AddElement(void* Set, const void* Element) const = 0;
};

class FScriptMapOps : public FScriptSparseOps
{
public:
	using FScriptSparseOps::FScriptSparseOps;

	// TScriptMapOps strips const from the key to return this pointer. The key must keep its hash
	// and equality while it is in the map.
	virtual uint8* GetKeyPtr(void* Map, int32 Index) const = 0;
	// The value takes no part in hashing, so it may be changed in place. Adding entries can move
	// the storage, after which the pointer is stale; the slot index is not.
	virtual uint8* GetValuePtr(void* Map, int32 Index) const = 0;
	virtual int32 FindMapIndexWithKey(const void* Map, const void* Key) const = 0;
	// Adds the pair, or replaces the value when the key is there; returns the slot.
	virtual int32 AddPair(void* Map, const void* Key, const void* Value) const = 0;
	// The key's slot, added with a default value when missing.
	virtual int32 FindOrAdd(void* Map, const void* Key) const = 0;
};

// Value operations shared by the container properties (over their table).
class FContainerPropertyBase : public FProperty
{
public:
	// InOps must not be null: its size and alignment are read while the base is being constructed.
	FContainerPropertyBase(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, FScriptContainerOps* InOps)
		: FProperty(InOwner, InName, InFlags, InOffset, InOps->GetSize(), InOps->GetAlignment()), ContainerOps(InOps)
	{
	}
	// Frees the table for the derived classes as well, so their destructors must not delete the
	// one they passed up.
	~FContainerPropertyBase() override { delete ContainerOps; }

protected:
	void InitializeValueInternal(void* Dest, int32 Count) const override;
	void DestroyValueInternal(void* Dest, int32 Count) const override;
	void CopyValuesInternal(void* Dest, const void* Src, int32 Count) const override;

private:
	// This loose type is enough to construct, destroy and copy, which work alike for arrays, sets
	// and maps. Work on elements needs the derived classes' typed pointers.
	FScriptContainerOps* ContainerOps;
};

// ---- containers: properties ----
class FArrayProperty : public FContainerPropertyBase
{
	// Names FProperty as the parent, not the C++ base, because FContainerPropertyBase declares no
	// field class of its own.
	KESTO_DECLARE_FIELD(FArrayProperty, FProperty)

public:
	// Takes ownership of the inner property and the operations.
	FArrayProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, FProperty* InInner, FScriptArrayOps* InOps);
	~FArrayProperty() override;

	// Describes one element, starting at the element's own address. CreateProperty makes it with
	// no owner, at offset 0, under the array's name and with just the flags in
	// CPF_PropagateToArrayInner. It must be set before use: ContainsObjectReference and
	// FScriptArrayHelper read it without a null test.
	FProperty* Inner = nullptr;
	// The const covers the table, not the containers: its methods are const yet can change the
	// array whose address they get.
	const FScriptArrayOps& GetOps() const { return *Ops; }

	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override;
	bool SameType(const FProperty* Other) const override;
	bool ContainsObjectReference() const override { return Inner->ContainsObjectReference(); }
	void ClearDeadReferences(void* Value, bool (*IsDead)(const UObject*)) const override;
	// "(A,B,C)"; import replaces the whole array.
	void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
		int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
	const TCHAR* ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags) const override;

private:
	FScriptArrayOps* Ops = nullptr;
};

class FSetProperty : public FContainerPropertyBase
{
	KESTO_DECLARE_FIELD(FSetProperty, FProperty)

public:
	FSetProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, FProperty* InElementProp, FScriptSetOps* InOps);
	~FSetProperty() override;

	FProperty* ElementProp = nullptr;
	const FScriptSetOps& GetOps() const { return *Ops; }

	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override;
	bool SameType(const FProperty* Other) const override;
	bool ContainsObjectReference() const override { return ElementProp->ContainsObjectReference(); }

private:
	FScriptSetOps* Ops = nullptr;
};

class FMapProperty : public FContainerPropertyBase
{
	KESTO_DECLARE_FIELD(FMapProperty, FProperty)

public:
	FMapProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, FProperty* InKeyProp, FProperty* InValueProp,
		FScriptMapOps* InOps);
	~FMapProperty() override;

	// Key and value are two properties, each at offset 0, so use them with the addresses from
	// GetKeyPtr and GetValuePtr and not with the address of the pair. CreateProperty names them
	// apart: a map called Scores gets a key property Scores_Key and a value property Scores.
	FProperty* KeyProp = nullptr;
	FProperty* ValueProp = nullptr;
	const FScriptMapOps& GetOps() const { return *Ops; }

	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override;
	bool SameType(const FProperty* Other) const override;
	bool ContainsObjectReference() const override { return KeyProp->ContainsObjectReference() || ValueProp->ContainsObjectReference(); }
	void ClearDeadReferences(void* Value, bool (*IsDead)(const UObject*)) const override;

private:
	FScriptMapOps* Ops = nullptr;
};

// ---- container helpers (the engine's names) ----
class FScriptArrayHelper
{
public:
	// Strips const so that one helper type serves reading and writing; a caller with a truly const
	// array must keep to the reading methods. Copies of the helper work on the same array.
	FScriptArrayHelper(const FArrayProperty* InProperty, const void* InArray)
		: Property(InProperty), Array(const_cast<void*>(InArray)), ElementSize(InProperty->Inner->ElementSize)
	{
	}
	// Wants the array property, as the constructor does, although the name speaks of the inner
	// one.
	static FScriptArrayHelper CreateHelperFormInnerProperty(const FArrayProperty* InProperty, const void* InArray)
	{
		return FScriptArrayHelper(InProperty, InArray);
	}

	int32 Num() const { return Property->GetOps().Num(Array); }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Num(); }
	// The element at Index (checked).
	uint8* GetRawPtr(int32 Index = 0) const;
	int32 GetElementSize() const { return ElementSize; }
	const FProperty* GetInnerProperty() const { return Property->Inner; }

	// The check keeps negative counts from the table. TScriptArrayOps would take -1 on an array of
	// 3 as shrinking and ask to remove 4 elements from index -1.
	void Resize(int32 NewNum) { check(NewNum >= 0); Property->GetOps().Resize(Array, NewNum); }
	int32 AddValue() { return AddValues(1); }
	int32 AddValues(int32 Count);
	// The element is made just as AddValue makes it, since the table has no operation that yields
	// raw elements. Assign to it; constructing over it would abandon what it already holds.
	int32 AddUninitializedValue() { return AddValues(1); }
	int32 AddUninitializedValues(int32 Count) { return AddValues(Count); }
	void InsertValues(int32 Index, int32 Count = 1);
	void RemoveValues(int32 Index, int32 Count = 1);
	void EmptyValues(int32 Slack = 0) { Property->GetOps().Empty(Array, Slack); }
	// Passing Count as slack first lets the growth that follows use room already reserved. The old
	// elements are gone by then, so no old value survives.
	void EmptyAndAddValues(int32 Count) { EmptyValues(Count); AddValues(Count); }
	void EmptyAndAddUninitializedValues(int32 Count) { EmptyAndAddValues(Count); }
	void SwapValues(int32 A, int32 B);

private:
	const FArrayProperty* Property;
	void* Array;
	int32 ElementSize;
};

class FScriptSetHelper
{
public:
	FScriptSetHelper(const FSetProperty* InProperty, const void* InSet) : Property(InProperty), Set(const_cast<void*>(InSet)) {}

	int32 Num() const { return Property->GetOps().Num(Set); }
	int32 GetMaxIndex() const { return Property->GetOps().GetMaxIndex(Set); }
	bool IsValidIndex(int32 Index) const { return Property->GetOps().IsValidIndex(Set, Index); }
	// The element in storage slot Index (checked).
	uint8* GetElementPtr(int32 Index) const;
	const FProperty* GetElementProperty() const { return Property->ElementProp; }
	// The storage slot of the LogicalIndex-th element, or INDEX_NONE.
	int32 FindInternalIndex(int32 LogicalIndex) const { return Property->GetOps().FindInternalIndex(Set, LogicalIndex); }
	int32 FindElementIndex(const void* Element) const { return Property->GetOps().FindElementIndex(Set, Element); }
	// Adds a copy of Element unless an equal one is there; returns its slot.
	int32 AddElement(const void* Element) { return Property->GetOps().AddElement(Set, Element); }
	bool RemoveElement(const void* Element);
	// A range may not cross a hole: in slots [a, hole, c], RemoveAt(0, 2) fails the check at slot
	// 1.
	void RemoveAt(int32 Index, int32 Count = 1) { Property->GetOps().RemoveRange(Set, Index, Count); }
	void EmptyElements(int32 Slack = 0) { Property->GetOps().Empty(Set, Slack); }
	// Elements are hashed as they are added; nothing is left to do.
	void Rehash() {}

private:
	const FSetProperty* Property;
	void* Set;
};

class FScriptMapHelper
{
public:
	FScriptMapHelper(const FMapProperty* InProperty, const void* InMap) : Property(InProperty), Map(const_cast<void*>(InMap)) {}

	int32 Num() const { return Property->GetOps().Num(Map); }
	int32 GetMaxIndex() const { return Property->GetOps().GetMaxIndex(Map); }
	bool IsValidIndex(int32 Index) const { return Property->GetOps().IsValidIndex(Map, Index); }
	// Key and value in storage slot Index (checked).
	uint8* GetKeyPtr(int32 Index) const;
	uint8* GetValuePtr(int32 Index) const;
	const FProperty* GetKeyProperty() const { return Property->KeyProp; }
	const FProperty* GetValueProperty() const { return Property->ValueProp; }
	int32 FindInternalIndex(int32 LogicalIndex) const { return Property->GetOps().FindInternalIndex(Map, LogicalIndex); }
	// The slot that holds Key, or INDEX_NONE.
	int32 FindMapIndexWithKey(const void* KeyPtr) const { return Property->GetOps().FindMapIndexWithKey(Map, KeyPtr); }
	uint8* FindValueFromKey(const void* KeyPtr) const;
	// The value for Key, added with a default value when missing.
	uint8* FindOrAdd(const void* KeyPtr);
	// Both pointers must be to the map's exact key and value types. TScriptMapOps adds the pair
	// and then looks the key up again to learn its slot, so the key is hashed more than once.
	int32 AddPair(const void* KeyPtr, const void* ValuePtr) { return Property->GetOps().AddPair(Map, KeyPtr, ValuePtr); }
	bool RemovePair(const void* KeyPtr);
	// Removes the entry in slot Index; the other entries keep their slots.
	void RemoveAt(int32 Index, int32 Count = 1) { Property->GetOps().RemoveRange(Map, Index, Count); }
	void EmptyValues(int32 Slack = 0) { Property->GetOps().Empty(Map, Slack); }
	// Does nothing, so it cannot repair a map whose key was changed through GetKeyPtr.
	void Rehash() {}

private:
	const FMapProperty* Property;
	void* Map;
};

// ---- delegates ----
class FDelegateProperty : public TProperty<FScriptDelegate, FProperty>
{
	KESTO_DECLARE_FIELD(FDelegateProperty, FProperty)

public:
	FDelegateProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, UFunction* InSignature)
		: TProperty<FScriptDelegate, FProperty>(InOwner, InName, InFlags, InOffset), SignatureFunction(InSignature)
	{
	}

	// Null for a bare FScriptDelegate, for which CreateProperty has no signature to pass, so test
	// it before reading parameters from it.
	UFunction* SignatureFunction = nullptr;
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override;
	bool SameType(const FProperty* Other) const override;
};

class FMulticastDelegateProperty : public FProperty
{
	KESTO_DECLARE_FIELD(FMulticastDelegateProperty, FProperty)

public:
	// Size and alignment are left to the derived class because the storage is not fixed here. For
	// the inline kind, TProperty supplies those of FMulticastScriptDelegate ahead of the
	// signature.
	FMulticastDelegateProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, int32 InSize, int32 InAlignment,
		UFunction* InSignature)
		: FProperty(InOwner, InName, InFlags, InOffset, InSize, InAlignment), SignatureFunction(InSignature)
	{
	}

	// Null for a bare FMulticastScriptDelegate.
	UFunction* SignatureFunction = nullptr;
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override;
	bool SameType(const FProperty* Other) const override;
};

class FMulticastInlineDelegateProperty : public TProperty<FMulticastScriptDelegate, FMulticastDelegateProperty>
{
	KESTO_DECLARE_FIELD(FMulticastInlineDelegateProperty, FMulticastDelegateProperty)

public:
	FMulticastInlineDelegateProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, UFunction* InSignature)
		: TProperty<FMulticastScriptDelegate, FMulticastDelegateProperty>(InOwner, InName, InFlags, InOffset, InSignature)
	{
	}
};

// Iterates the properties of a structure: its own in declaration order, then
// those of its super structure (as the engine's iterator walks them).
template <typename T>
class TFieldIterator
{
public:
	explicit TFieldIterator(const UStruct* InStruct, EIncludeSuperFlag IncludeSuper = EIncludeSuperFlag::IncludeSuper)
		: Struct(InStruct), bIncludeSuper(IncludeSuper == EIncludeSuperFlag::IncludeSuper)
	{
		// Settles on the first match at once, so a new iterator is either on a property or
		// finished. It does not step, because index 0 has not been looked at yet.
		Advance(false);
	}

	// Testing Struct is enough: Advance returns with a match or runs on until Struct is null, and
	// then clears Current too.
	explicit operator bool() const { return Struct != nullptr; }
	bool operator!() const { return Struct == nullptr; }
	TFieldIterator& operator++()
	{
		Advance(true);
		return *this;
	}
	T* operator*() const { return Current; }
	T* operator->() const { return Current; }

private:
	// With bStep it first moves past the property given last, which would otherwise match again
	// without end. Take FIntProperty as T, own properties [A int, B float] and a super with [C
	// int]: the first call stops at A; the next skips B, runs off the list, moves to the super and
	// stops at C.
	void Advance(bool bStep)
	{
		if (bStep)
		{
			++Index;
		}
		while (Struct)
		{
			const TArray<FProperty*>& Props = Struct->GetOwnProperties();
			while (Index < Props.Num())
			{
				// CastField also accepts kinds derived from T, so FNumericProperty as T visits the
				// integer and floating-point properties together.
				if (T* Cast = CastField<T>(Props[Index]))
				{
					Current = Cast;
					return;
				}
				++Index;
			}
			// A function's super is the function it overrides, not more parameters.
			Struct = (bIncludeSuper && !Struct->IsA(UFunction::StaticClass())) ? Struct->GetSuperStruct() : nullptr;
			// Index counts within one structure's own list. Carrying it over would skip the first
			// properties of the super.
			Index = 0;
		}
		Current = nullptr;
	}

	const UStruct* Struct;
	bool bIncludeSuper;
	int32 Index = 0;
	T* Current = nullptr;
};

// The functions of a class: its own in registration order, then its super classes'.
template <>
class TFieldIterator<UFunction>
{
public:
	// A structure that is not a class casts to null, which gives an iterator that is finished from
	// the start.
	explicit TFieldIterator(const UStruct* InStruct, EIncludeSuperFlag IncludeSuper = EIncludeSuperFlag::IncludeSuper)
		: Class(Cast<UClass>(const_cast<UStruct*>(InStruct))), bIncludeSuper(IncludeSuper == EIncludeSuperFlag::IncludeSuper)
	{
		Settle();
	}

	explicit operator bool() const { return Class != nullptr; }
	bool operator!() const { return Class == nullptr; }
	TFieldIterator& operator++()
	{
		++Index;
		Settle();
		return *this;
	}
	// Valid just while the iterator converts to true, as Class is not tested here. Names are not
	// filtered: an overridden function comes up first from the derived class and again from the
	// super that declares it.
	UFunction* operator*() const { return Class->GetOwnFunctions()[Index]; }
	UFunction* operator->() const { return **this; }

private:
	void Settle()
	{
		// A loop, because several classes in a row may have no functions of their own. With 2, 0
		// and 1 functions up the chain, stepping off the second one passes the middle class and
		// lands on the last with Index 0.
		while (Class && Index >= Class->GetOwnFunctions().Num())
		{
			Class = bIncludeSuper ? Class->GetSuperClass() : nullptr;
			Index = 0;
		}
	}

	const UClass* Class;
	bool bIncludeSuper;
	int32 Index = 0;
};
