/*
 * Describes values in raw memory at run time, so that code which knows only a container's address
 * can reach, build, copy, compare, hash and print what is inside. A field knows its owner and has
 * a class object for its kind; a property adds offset, size, alignment and flags. Public value
 * operations take plain addresses, and protected virtual hooks do the typed work. A template
 * supplies those hooks for a known C++ type, and the number, string, name and text kinds are built
 * on it, while bool, enumeration and structure kinds bring their own. A value must be initialized
 * before it is copied to, and destroyed once at the end.
 */
#pragma once

// The property family: one object per reflected field or parameter, telling
// where the value lives (offset in its container), how big it is, what flags
// it carries and how to make, copy, compare and destroy it. Properties are
// plain C++ objects (not UObjects), owned by the structure that declares
// them; container properties own their inner properties.

#include <limits>
#include <memory>
#include <type_traits>

#include "Containers/UnrealString.h"
#include "Internationalization/Text.h"
#include "UObject/Detail/ClassBase.h"
#include "UObject/Detail/WeakObjectPtrBase.h"

// Declared ahead because the owner type below holds a pointer to a field, while a field holds an
// owner by value.
class FField;
class FProperty;

// What owns a field: a structure (class, function...) or another field.
class FFieldVariant
{
public:
	FFieldVariant() = default;
	// Without this overload a literal nullptr would be ambiguous between the two pointer
	// constructors.
	FFieldVariant(std::nullptr_t) {}
	// These constructors are implicit, so an object or field pointer can be passed directly where
	// an owner is expected. Each sets one pointer only, which keeps the rule that at most one of
	// the two is non-null.
	FFieldVariant(UObject* InObject) : Object(InObject) {}
	FFieldVariant(FField* InField) : Field(InField) {}

	// Null when the owner is a field or there is none, so a caller can probe with ToUObject and
	// then ToField.
	UObject* ToUObject() const { return Object; }
	FField* ToField() const { return Field; }
	// False also for an empty variant, so it doesn't prove that the owner is a field.
	bool IsUObject() const { return Object != nullptr; }
	bool IsValid() const { return Object != nullptr || Field != nullptr; }

private:
	// A back link only: the variant deletes neither pointer.
	UObject* Object = nullptr;
	FField* Field = nullptr;
};

// The kind of a field, with its name without prefix ("IntProperty").
class FFieldClass
{
public:
	FFieldClass(const TCHAR* InName, FFieldClass* InSuper) : Name(InName), Super(InSuper) {}
	FName GetFName() const { return Name; }
	FString GetName() const { return Name.ToString(); }
	FFieldClass* GetSuperClass() const { return Super; }
	// Climbs from this class to the root, so a class counts as a child of itself. By the declared
	// parents, FIntProperty passes FNumericProperty and FProperty on its way to FField. A null
	// Other gives false, because the loop ends before null is compared.
	bool IsChildOf(const FFieldClass* Other) const
	{
		for (const FFieldClass* C = this; C; C = C->Super)
		{
			if (C == Other) { return true; }
		}
		return false;
	}

private:
	FName Name;
	FFieldClass* Super;
};

// TSuperClass is the parent in the field class chain, which may pass over C++ layers: FIntProperty
// names FNumericProperty although it derives from TProperty_Numeric<int32>. The macro leaves the
// access at public, so a class that wants another must state it afterwards.
#define KESTO_DECLARE_FIELD(TClass, TSuperClass) \
public: \
	using Super = TSuperClass; \
	static FFieldClass* StaticClass(); \
	FFieldClass* GetClass() const override { return StaticClass(); }

// The + 1 drops the leading letter, so FIntProperty is registered as "IntProperty". The class
// object is a local static, made once on the first call, and its initializer calls the parent's
// StaticClass first, so the chain above it exists by then. Its address is what IsChildOf compares.
// The function isn't inline, so expand this in one source file for each class.
#define KESTO_IMPLEMENT_FIELD(TClass) \
	FFieldClass* TClass::StaticClass() \
	{ \
		static FFieldClass Class(TEXT(#TClass) + 1, Super::StaticClass()); \
		return &Class; \
	}

// Identity of a C++ type, shared by every property made for that type (so a
// typed call can check its arguments against a function's parameters).
template <typename T>
const void* KestoTypeId()
{
	// Each T gets its own static, and its address is the identity; the stored 0 means nothing. T
	// counts exactly as written, so int32 and const int32 have different ids.
	static const char Id = 0;
	return &Id;
}

// The base of everything that can be declared inside a structure. Copying is disabled, so fields
// are handled by pointer, and a second property of the same kind is made through a factory such as
// FProperty::Recreate.
class FField
{
public:
	FField(FFieldVariant InOwner, FName InName) : Owner(InOwner), NamePrivate(InName) {}
	// Virtual because fields are held through base pointers and some kinds own further fields that
	// must go with them.
	virtual ~FField() = default;
	FField(const FField&) = delete;
	FField& operator=(const FField&) = delete;

	static FFieldClass* StaticClass();
	// Gives the class of the actual kind even through a base pointer, whereas StaticClass answers
	// for the type it is called on.
	virtual FFieldClass* GetClass() const { return StaticClass(); }

	FName GetFName() const { return NamePrivate; }
	FString GetName() const { return NamePrivate.ToString(); }
	// Structure path plus ':' and the field name ("/Script/Pkg.Struct:Field").
	FString GetPathName() const;
	FString GetFullName() const;
	FFieldVariant GetOwnerVariant() const { return Owner; }
	// Changes the back link only. It neither enters the field in the new owner's list nor removes
	// it from the old one.
	void SetOwner(FFieldVariant InOwner) { Owner = InOwner; }
	// The structure the field belongs to, through any owning fields.
	UStruct* GetOwnerStruct() const;
	UClass* GetOwnerClass() const;
	UObject* GetOwnerUObject() const;

	const FString* FindMetaData(FName Key) const { return MetaData.Find(Key); }
	bool HasMetaData(FName Key) const { return MetaData.Has(Key); }
	FString GetMetaData(FName Key) const;
	void SetMetaData(FName Key, const FString& Value) { MetaData.Set(Key, Value); }
	const FMetaDataMap& GetMetaDataMap() const { return MetaData; }

	template <typename T>
	bool IsA() const { return dynamic_cast<const T*>(this) != nullptr; }

protected:
	FFieldVariant Owner;
	FName NamePrivate;
	FMetaDataMap MetaData;
};

template <typename T>
T* CastField(FField* Field)
{
	// Gives null for a field of another kind and for a null Field, so the result has to be tested.
	return dynamic_cast<T*>(Field);
}

template <typename T>
const T* CastField(const FField* Field)
{
	return dynamic_cast<const T*>(Field);
}

template <typename T>
T* CastFieldChecked(FField* Field)
{
	T* Result = dynamic_cast<T*>(Field);
	// A null Field fails here too, since casting null gives null. The message calls
	// T::StaticClass, so T must be a declared field class.
	checkf(Result != nullptr, TEXT("CastFieldChecked to %s failed"), *T::StaticClass()->GetName());
	return Result;
}

template <typename T>
const T* CastFieldChecked(const FField* Field)
{
	// Constness is removed only to share the check above; the result is const again.
	return CastFieldChecked<T>(const_cast<FField*>(Field));
}

// Port flags of text export/import (only the ones this layer looks at).
enum EPropertyPortFlags : uint32
{
	// An unscoped enumeration, so it passes without a cast both as the int32 of the text methods
	// and as the uint32 of Identical.
	PPF_None = 0,
	PPF_Delimited = 0x00000002,
};

class FProperty : public FField
{
	KESTO_DECLARE_FIELD(FProperty, FField)

public:
	FProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, int32 InElementSize, int32 InAlignment);

	// Number of elements for a member that is a C array, else 1. An int32[4] has ElementSize 4 and
	// ArrayDim 4, so GetSize gives 16.
	int32 ArrayDim = 1;
	// Size of one element and also the step from one to the next, so it must include the type's
	// padding, as sizeof does.
	int32 ElementSize = 0;
	EPropertyFlags PropertyFlags = CPF_None;
	uint16 RepIndex = 0;

	int32 GetOffset_ForInternal() const { return Offset_Internal; }
	// The same number under a second name: for a function the container is its parameter block.
	int32 GetOffset_ForUFunction() const { return Offset_Internal; }
	// Storing an offset also marks the property as placed, so linking needs no second call.
	void SetOffset_Internal(int32 NewOffset) { Offset_Internal = NewOffset; bHasPlace = true; }
	// A run-time property gets its place when its structure is linked.
	bool HasPlace() const { return bHasPlace; }
	// The old offset stays in Offset_Internal and the getters go on returning it, so ask HasPlace
	// before relying on one.
	void ClearPlace() { bHasPlace = false; }
	int32 GetSize() const { return ElementSize * ArrayDim; }
	int32 GetMinAlignment() const { return Alignment; }
	// Makes a property of the same kind (for a copy of a parameter list).
	using FRecreateFunc = FProperty* (*)(FFieldVariant Owner, FName Name, int32 Offset, EPropertyFlags Flags);
	// A plain function pointer, so it can't carry captured state; all it needs comes through its
	// arguments. It is null until set, so test it before the call.
	FRecreateFunc Recreate = nullptr;

	// The C++ type the property was made for (null for run-time-only types).
	const void* GetNativeTypeId() const { return NativeTypeId; }
	void SetNativeTypeId(const void* Id) { NativeTypeId = Id; }

	EPropertyFlags GetPropertyFlags() const { return PropertyFlags; }
	// With Flags of zero this gives false, while HasAllPropertyFlags gives true.
	bool HasAnyPropertyFlags(uint64 Flags) const { return (PropertyFlags & Flags) != 0; }
	bool HasAllPropertyFlags(uint64 Flags) const { return (PropertyFlags & Flags) == Flags; }
	// Adds to the flags already there and doesn't replace them. To give an exact set, clear the
	// unwanted bits as well.
	void SetPropertyFlags(uint64 Flags) { PropertyFlags = static_cast<EPropertyFlags>(PropertyFlags | Flags); }
	void ClearPropertyFlags(uint64 Flags) { PropertyFlags = static_cast<EPropertyFlags>(PropertyFlags & ~Flags); }

	template <typename ValueType = void>
	ValueType* ContainerPtrToValuePtr(void* Container, int32 ArrayIndex = 0) const
	{
		// The bound is ArrayDim, so index 0 is the only one allowed for a plain member.
		check(ArrayIndex >= 0 && ArrayIndex < ArrayDim);
		// Works in bytes from the start of the container. With offset 16, element size 4 and index
		// 2, the value is at 16 + 2 * 4 = 24. ValueType is taken on trust and isn't compared with
		// the property's type.
		return reinterpret_cast<ValueType*>(static_cast<uint8*>(Container) + Offset_Internal + ArrayIndex * ElementSize);
	}

	template <typename ValueType = void>
	const ValueType* ContainerPtrToValuePtr(const void* Container, int32 ArrayIndex = 0) const
	{
		check(ArrayIndex >= 0 && ArrayIndex < ArrayDim);
		return reinterpret_cast<const ValueType*>(static_cast<const uint8*>(Container) + Offset_Internal + ArrayIndex * ElementSize);
	}

	// Value operations; Dest and Src point at the value (all ArrayDim elements).
	void InitializeValue(void* Dest) const;
	void DestroyValue(void* Dest) const;
	// Dest must already hold initialized values: the typed hook assigns to them, which on raw
	// memory would be undefined for a type such as FString.
	void CopyCompleteValue(void* Dest, const void* Src) const;
	void CopySingleValue(void* Dest, const void* Src) const;
	// Back to the value a fresh one has.
	void ClearValue(void* Dest) const;

	// The container forms start at element 0, as the whole-value operations expect.
	void InitializeValue_InContainer(void* Container) const { InitializeValue(ContainerPtrToValuePtr<void>(Container)); }
	void DestroyValue_InContainer(void* Container) const { DestroyValue(ContainerPtrToValuePtr<void>(Container)); }
	void CopyCompleteValue_InContainer(void* Dest, const void* Src) const
	{
		// One offset serves both sides, so Dest and Src must be containers of the same layout.
		CopyCompleteValue(ContainerPtrToValuePtr<void>(Dest), ContainerPtrToValuePtr<void>(Src));
	}
	bool Identical_InContainer(const void* A, const void* B, int32 ArrayIndex = 0, uint32 PortFlags = 0) const
	{
		// Compares a single element, so an array member needs a loop over its indices. B must be a
		// real container here: the offset is added before Identical sees the pointer, so a null
		// container doesn't stand for the default value.
		return Identical(ContainerPtrToValuePtr<void>(A, ArrayIndex), ContainerPtrToValuePtr<void>(B, ArrayIndex), PortFlags);
	}

	// Compares one element; a null B stands for the default value.
	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const = 0;
	// Hash of one element, for keys of sets and maps (CPF_HasGetValueTypeHash).
	virtual uint32 GetValueTypeHash(const void* Src) const;
	// Ask this before using the property as a key.
	bool HasGetValueTypeHash() const { return HasAnyPropertyFlags(CPF_HasGetValueTypeHash); }

	// The C++ spelling of the type ("int32", "TArray<FString>").
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const = 0;
	// Same kind and same inner types (for checking arguments).
	virtual bool SameType(const FProperty* Other) const;

	// Text form of one element (numbers, names, strings, enumerations, object
	// paths). Kinds without a text form export nothing and import nothing.
	virtual void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
		int32 PortFlags, UObject* ExportRootScope = nullptr) const;
	// Returns the position after what it read, or null when the text is no value of this kind.
	virtual const TCHAR* ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags) const;

	// For kinds without operator==: the same storage only.
	bool IdenticalFallback(const void* A, const void* B, uint32 /*PortFlags*/) const { return A == B; }

	// References to objects the collector must clear when the objects go.
	virtual bool ContainsObjectReference() const { return false; }
	// Clears (in one element) every reference to an object for which IsDead answers true.
	virtual void ClearDeadReferences(void* /*Value*/, bool (* /*IsDead*/)(const UObject*)) const {}

protected:
	// Hooks of the kinds: Count consecutive elements.
	virtual void InitializeValueInternal(void* Dest, int32 Count) const = 0;
	// Hooks get a count and no offset: Dest is the first element, and the count may be any run of
	// neighbours, not only ArrayDim.
	virtual void DestroyValueInternal(void* Dest, int32 Count) const = 0;
	virtual void CopyValuesInternal(void* Dest, const void* Src, int32 Count) const = 0;

	int32 Offset_Internal = 0;
	int32 Alignment = 1;
	// True from the start, since a property made with a known offset needs no linking. One whose
	// offset comes later calls ClearPlace first.
	bool bHasPlace = true;
	const void* NativeTypeId = nullptr;
};

namespace KestoReflection
{
	// The general case answers false; the specialization below wins when == compiles for two const
	// values. It sees only that the operator is declared, not that its body compiles.
	template <typename T, typename = void>
	struct THasEquality : std::false_type {};
	template <typename T>
	struct THasEquality<T, std::void_t<decltype(std::declval<const T&>() == std::declval<const T&>())>> : std::true_type {};

	// The same technique for GetTypeHash. The call is unqualified, so an overload in the type's
	// own namespace is found, but it must be declared before the type is first tested, because the
	// answer is settled once per type.
	template <typename T, typename = void>
	struct THasTypeHash : std::false_type {};
	template <typename T>
	struct THasTypeHash<T, std::void_t<decltype(GetTypeHash(std::declval<const T&>()))>> : std::true_type {};

	// Flags a property of C++ type T has by its type.
	template <typename T>
	constexpr EPropertyFlags ComputedFlagsFor()
	{
		uint64 Flags = 0;
		if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>)
		{
			// Numbers, enumerations and pointers start as zero, copy as bytes and need no
			// destructor. An int32 gets bits 9, 30 and 36 here.
			Flags |= CPF_ZeroConstructor | CPF_IsPlainOldData | CPF_NoDestructor;
		}
		else if constexpr (std::is_trivially_destructible_v<T>)
		{
			// A class type gets this one flag only: its constructor may set something other than
			// zero, so zeroed memory can't be assumed to equal a fresh value. FString, which frees
			// memory in its destructor, gets neither group.
			Flags |= CPF_NoDestructor;
		}
		// Independent of the storage flags, so FString can be a key although it has a destructor.
		if constexpr (THasTypeHash<T>::value)
		{
			Flags |= CPF_HasGetValueTypeHash;
		}
		return static_cast<EPropertyFlags>(Flags);
	}
}

// Value operations of a property whose value is the C++ type InTCppType.
template <typename InTCppType, typename TInPropertyBaseClass>
class TProperty : public TInPropertyBaseClass
{
public:
	using TCppType = InTCppType;

	// Size and alignment come from the C++ type, and the computed flags are joined to those passed
	// in, so a declaration can't switch them off. Further arguments go on to the base constructor
	// after the alignment.
	template <typename... ArgTypes>
	TProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, ArgTypes&&... Args)
		: TInPropertyBaseClass(InOwner, InName, static_cast<EPropertyFlags>(InFlags | KestoReflection::ComputedFlagsFor<TCppType>()),
			InOffset, static_cast<int32>(sizeof(TCppType)), static_cast<int32>(alignof(TCppType)), Forward<ArgTypes>(Args)...)
	{
		// The this-> is required because the base is a template parameter and its members aren't
		// looked up otherwise.
		this->SetNativeTypeId(KestoTypeId<TCppType>());
	}

	// The static accessors take the address of the value itself, not of its container. The
	// reference lives only as long as that value.
	static const TCppType& GetPropertyValue(const void* A) { return *static_cast<const TCppType*>(A); }
	static TCppType GetDefaultPropertyValue() { return TCppType(); }
	static TCppType* GetPropertyValuePtr(void* A) { return static_cast<TCppType*>(A); }
	static const TCppType* GetPropertyValuePtr(const void* A) { return static_cast<const TCppType*>(A); }
	// Assigns, so A must point at a constructed value.
	static void SetPropertyValue(void* A, const TCppType& Value) { *static_cast<TCppType*>(A) = Value; }

	TCppType GetPropertyValue_InContainer(const void* Container, int32 ArrayIndex = 0) const
	{
		// Returns a copy. The template keyword tells the compiler that < opens an argument list on
		// this dependent name.
		return *this->template ContainerPtrToValuePtr<TCppType>(Container, ArrayIndex);
	}
	void SetPropertyValue_InContainer(void* Container, const TCppType& Value, int32 ArrayIndex = 0) const
	{
		*this->template ContainerPtrToValuePtr<TCppType>(Container, ArrayIndex) = Value;
	}
	TCppType* GetPropertyValuePtr_InContainer(void* Container, int32 ArrayIndex = 0) const
	{
		return this->template ContainerPtrToValuePtr<TCppType>(Container, ArrayIndex);
	}

	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override
	{
		if constexpr (KestoReflection::THasEquality<TCppType>::value)
		{
			// Stands in when B is null: for int32, a value of 0 then counts as identical and 5
			// doesn't. It is built on each call, so the type must be default constructible.
			const TCppType Default{};
			return *static_cast<const TCppType*>(A) == (B ? *static_cast<const TCppType*>(B) : Default);
		}
		else
		{
			// Compares addresses, so a value of such a type equals only itself, and two equal
			// copies count as different.
			return TInPropertyBaseClass::IdenticalFallback(A, B, PortFlags);
		}
	}

	uint32 GetValueTypeHash(const void* Src) const override
	{
		// Decided by the same test that sets CPF_HasGetValueTypeHash, so flag and function agree
		// for the type.
		if constexpr (KestoReflection::THasTypeHash<TCppType>::value)
		{
			return GetTypeHash(*static_cast<const TCppType*>(Src));
		}
		else
		{
			return TInPropertyBaseClass::GetValueTypeHash(Src);
		}
	}

protected:
	void InitializeValueInternal(void* Dest, int32 Count) const override
	{
		for (int32 I = 0; I < Count; ++I)
		{
			// The () matters: it zeroes numbers and pointers, which a plain new would leave
			// undefined. Dest must be raw storage, since nothing already there is destroyed.
			new (static_cast<TCppType*>(Dest) + I) TCppType();
		}
	}
	void DestroyValueInternal(void* Dest, int32 Count) const override
	{
		// Ends the values but leaves their storage, which belongs to the container. It may run
		// only once for each initialized element.
		for (int32 I = 0; I < Count; ++I)
		{
			(static_cast<TCppType*>(Dest) + I)->~TCppType();
		}
	}
	void CopyValuesInternal(void* Dest, const void* Src, int32 Count) const override
	{
		for (int32 I = 0; I < Count; ++I)
		{
			// Uses the type's own assignment, so a string gets its own contents and not a shared
			// pointer, as a byte copy would give.
			static_cast<TCppType*>(Dest)[I] = static_cast<const TCppType*>(Src)[I];
		}
	}
};

using FPropertyWithFallbacks = FProperty;

// ---- numbers ----
class FNumericProperty : public FPropertyWithFallbacks
{
	KESTO_DECLARE_FIELD(FNumericProperty, FProperty)

public:
	using FPropertyWithFallbacks::FPropertyWithFallbacks;

	virtual bool IsFloatingPoint() const = 0;
	virtual bool IsInteger() const = 0;
	// True only for a byte with an enumeration. Enumerations kept in an FEnumProperty aren't
	// numeric properties and don't show up here.
	bool IsEnum() const { return GetIntPropertyEnum() != nullptr; }
	// The enumeration of a byte that holds one (else none).
	virtual UEnum* GetIntPropertyEnum() const { return nullptr; }

	// Integer values are truncated to the property's size; a floating value
	// given to an integer property saturates at its range (NaN gives 0).
	virtual void SetIntPropertyValue(void* Data, uint64 Value) const = 0;
	// Pass a 64-bit type explicitly. A plain int converts equally well to either overload, so the
	// call would be ambiguous.
	virtual void SetIntPropertyValue(void* Data, int64 Value) const = 0;
	virtual void SetFloatingPointPropertyValue(void* Data, double Value) const = 0;
	virtual void SetNumericPropertyValueFromString(void* Data, const TCHAR* Value) const = 0;
	virtual FString GetNumericPropertyValueToString(const void* Data) const = 0;
	virtual int64 GetSignedIntPropertyValue(const void* Data) const = 0;
	virtual uint64 GetUnsignedIntPropertyValue(const void* Data) const = 0;
	virtual double GetFloatingPointPropertyValue(const void* Data) const = 0;

	void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
		int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
	const TCHAR* ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags) const override;
};

namespace KestoReflection
{
	// Callers widen small integers first; an int8 passed as it is would fit several overloads
	// equally well.
	FString NumberToString(int64 Value);
	FString NumberToString(uint64 Value);
	FString NumberToString(float Value);
	FString NumberToString(double Value);
	// Parses a whole number text; false when it is none.
	bool ParseNumber(const TCHAR* Text, int64& OutSigned, uint64& OutUnsigned, double& OutFloat, bool& bOutIsFloat);

	template <typename T>
	T SaturatingFromDouble(double Value)
	{
		if constexpr (std::is_floating_point_v<T>)
		{
			return static_cast<T>(Value);
		}
		else
		{
			// NaN is the one value unequal to itself. It must be caught first, because both range
			// tests are false for it and the final cast would be undefined.
			if (Value != Value) { return T(0); }
			if (Value <= static_cast<double>(std::numeric_limits<T>::min())) { return std::numeric_limits<T>::min(); }
			// The tests come before the cast because casting an out-of-range double is undefined.
			// The >= matters for int64, whose maximum rounds up to 2^63 as a double. For uint8,
			// 300.0 gives 255 and -5.0 gives 0.
			if (Value >= static_cast<double>(std::numeric_limits<T>::max())) { return std::numeric_limits<T>::max(); }
			// Drops the fraction toward zero: 3.9 gives 3 and -3.9 gives -3.
			return static_cast<T>(Value);
		}
	}
}

template <typename T>
class TProperty_Numeric : public TProperty<T, FNumericProperty>
{
public:
	using TProperty<T, FNumericProperty>::TProperty;

	bool IsFloatingPoint() const override { return std::is_floating_point_v<T>; }
	bool IsInteger() const override { return std::is_integral_v<T>; }
	// Keeps the low bits for an integer type: 300 written to a uint8 becomes 300 - 256 = 44.
	void SetIntPropertyValue(void* Data, uint64 Value) const override { *static_cast<T*>(Data) = static_cast<T>(Value); }
	void SetIntPropertyValue(void* Data, int64 Value) const override { *static_cast<T*>(Data) = static_cast<T>(Value); }
	void SetFloatingPointPropertyValue(void* Data, double Value) const override
	{
		*static_cast<T*>(Data) = KestoReflection::SaturatingFromDouble<T>(Value);
	}
	void SetNumericPropertyValueFromString(void* Data, const TCHAR* Value) const override
	{
		int64 S = 0;
		uint64 U = 0;
		double F = 0;
		bool bFloat = false;
		// Text that is no number stores 0 and doesn't keep the old value.
		if (!KestoReflection::ParseNumber(Value, S, U, F, bFloat))
		{
			*static_cast<T*>(Data) = T(0);
		}
		else if (bFloat || std::is_floating_point_v<T>)
		{
			// Taken for a floating property, and also for an integer property given fractional
			// text, which then saturates: "300.5" into a uint8 gives 255. A floating property
			// given "12" relies on F being filled for whole numbers too.
			SetFloatingPointPropertyValue(Data, F);
		}
		else if constexpr (std::is_signed_v<T>)
		{
			// Whole-number text goes this way and is cut to size, so "300" into an int8 gives 44.
			SetIntPropertyValue(Data, S);
		}
		else
		{
			// Uses the unsigned result, so that values above the int64 maximum arrive whole.
			SetIntPropertyValue(Data, U);
		}
	}
	FString GetNumericPropertyValueToString(const void* Data) const override
	{
		const T V = *static_cast<const T*>(Data);
		// Chosen at compile time, so each type reaches exactly one overload and an unsigned value
		// is never printed with a minus sign.
		if constexpr (std::is_floating_point_v<T>) { return KestoReflection::NumberToString(V); }
		else if constexpr (std::is_signed_v<T>) { return KestoReflection::NumberToString(static_cast<int64>(V)); }
		else { return KestoReflection::NumberToString(static_cast<uint64>(V)); }
	}
	int64 GetSignedIntPropertyValue(const void* Data) const override
	{
		const T V = *static_cast<const T*>(Data);
		// Floating values saturate, but a uint64 above the int64 maximum keeps its bits and comes
		// out negative.
		if constexpr (std::is_floating_point_v<T>) { return KestoReflection::SaturatingFromDouble<int64>(V); }
		else { return static_cast<int64>(V); }
	}
	uint64 GetUnsignedIntPropertyValue(const void* Data) const override
	{
		const T V = *static_cast<const T*>(Data);
		// A negative floating value gives 0, while a negative integer wraps: -1 becomes 2^64 - 1.
		if constexpr (std::is_floating_point_v<T>) { return KestoReflection::SaturatingFromDouble<uint64>(V); }
		else { return static_cast<uint64>(V); }
	}
	double GetFloatingPointPropertyValue(const void* Data) const override
	{
		// Exact for integers up to 2^53; larger ones may be rounded.
		return static_cast<double>(*static_cast<const T*>(Data));
	}
};

// Makes a named kind with its own class object on top of the template. Constructors are inherited,
// so it is built with owner, name, flags and offset.
#define KESTO_NUMERIC_PROPERTY(TClass, TCpp, CppName) \
	class TClass : public TProperty_Numeric<TCpp> \
	{ \
		KESTO_DECLARE_FIELD(TClass, FNumericProperty) \
	public: \
		using TProperty_Numeric<TCpp>::TProperty_Numeric; \
		FString GetCPPType(FString* = nullptr, uint32 = 0) const override { return FString(TEXT(CppName)); } \
	};

// There is no line for uint8, because FByteProperty below covers it and adds the enumeration.
KESTO_NUMERIC_PROPERTY(FInt8Property, int8, "int8")
KESTO_NUMERIC_PROPERTY(FInt16Property, int16, "int16")
KESTO_NUMERIC_PROPERTY(FIntProperty, int32, "int32")
KESTO_NUMERIC_PROPERTY(FInt64Property, int64, "int64")
KESTO_NUMERIC_PROPERTY(FUInt16Property, uint16, "uint16")
KESTO_NUMERIC_PROPERTY(FUInt32Property, uint32, "uint32")
KESTO_NUMERIC_PROPERTY(FUInt64Property, uint64, "uint64")
KESTO_NUMERIC_PROPERTY(FFloatProperty, float, "float")
KESTO_NUMERIC_PROPERTY(FDoubleProperty, double, "double")

// A byte, possibly holding a value of an enumeration (TEnumAsByte, uint8 enums).
class FByteProperty : public TProperty_Numeric<uint8>
{
	KESTO_DECLARE_FIELD(FByteProperty, FNumericProperty)

public:
	FByteProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, UEnum* InEnum = nullptr)
		: TProperty_Numeric<uint8>(InOwner, InName, InFlags, InOffset), Enum(InEnum)
	{
	}

	// Null for a plain number; IsEnum depends on this alone.
	UEnum* Enum = nullptr;
	UEnum* GetIntPropertyEnum() const override { return Enum; }
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override;
	bool SameType(const FProperty* Other) const override;
	void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
		int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
	const TCHAR* ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags) const override;
};

// A C++ bool (one byte; bit fields are not reflected here).
class FBoolProperty : public FPropertyWithFallbacks
{
	KESTO_DECLARE_FIELD(FBoolProperty, FProperty)

public:
	FBoolProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset);

	// With a mask of 0xFF any non-zero byte reads as true. Reading a uint8 also avoids loading a
	// bool whose byte is neither 0 nor 1, which is undefined.
	bool GetPropertyValue(const void* A) const { return (*static_cast<const uint8*>(A) & FieldMask) != 0; }
	// Writes the whole byte as exactly 0 or 1, so it mustn't be used on a byte shared with other
	// bits.
	void SetPropertyValue(void* A, bool bValue) const { *static_cast<uint8*>(A) = bValue ? 1 : 0; }
	bool GetPropertyValue_InContainer(const void* Container, int32 ArrayIndex = 0) const
	{
		return GetPropertyValue(ContainerPtrToValuePtr<void>(Container, ArrayIndex));
	}
	void SetPropertyValue_InContainer(void* Container, bool bValue, int32 ArrayIndex = 0) const
	{
		SetPropertyValue(ContainerPtrToValuePtr<void>(Container, ArrayIndex), bValue);
	}
	bool IsNativeBool() const { return true; }
	uint8 GetFieldMask() const { return FieldMask; }

	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	// Hashes the truth value and not the byte, so 1 and 2, both true, land in the same place.
	uint32 GetValueTypeHash(const void* Src) const override { return GetPropertyValue(Src) ? 1u : 0u; }
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override { return FString(TEXT("bool")); }
	void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
		int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
	const TCHAR* ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags) const override;

protected:
	void InitializeValueInternal(void* Dest, int32 Count) const override;
	void DestroyValueInternal(void*, int32) const override {}
	void CopyValuesInternal(void* Dest, const void* Src, int32 Count) const override;

private:
	uint8 FieldMask = 0xFF;
};

// A C++ enumeration of any underlying type, with its UEnum.
class FEnumProperty : public FPropertyWithFallbacks
{
	KESTO_DECLARE_FIELD(FEnumProperty, FProperty)

public:
	// Takes ownership of the underlying numeric property.
	FEnumProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, UEnum* InEnum, FNumericProperty* InUnderlying);
	// The underlying property is held by a raw owning pointer. Copying is disabled in FField, so
	// two enumeration properties can't end up owning the same one by copy.
	~FEnumProperty() override;

	// Use it to read or write the value as a number whatever its width.
	FNumericProperty* GetUnderlyingProperty() const { return UnderlyingProp; }
	UEnum* GetEnum() const { return Enum; }

	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	uint32 GetValueTypeHash(const void* Src) const override;
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override;
	bool SameType(const FProperty* Other) const override;
	void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
		int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
	const TCHAR* ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags) const override;

protected:
	void InitializeValueInternal(void* Dest, int32 Count) const override;
	// Empty because an enumeration value has nothing to release.
	void DestroyValueInternal(void*, int32) const override {}
	void CopyValuesInternal(void* Dest, const void* Src, int32 Count) const override;

private:
	UEnum* Enum = nullptr;
	FNumericProperty* UnderlyingProp = nullptr;
};

// ---- strings ----
class FStrProperty : public TProperty<FString, FPropertyWithFallbacks>
{
	KESTO_DECLARE_FIELD(FStrProperty, FProperty)

public:
	using TProperty<FString, FPropertyWithFallbacks>::TProperty;
	// Identity is FString's ==, without regard to case, as the hash is (so a
	// set of strings made through its property holds "a" and "A" once).
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override { return FString(TEXT("FString")); }
	void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
		int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
	const TCHAR* ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags) const override;
};

class FNameProperty : public TProperty<FName, FPropertyWithFallbacks>
{
	KESTO_DECLARE_FIELD(FNameProperty, FProperty)

public:
	using TProperty<FName, FPropertyWithFallbacks>::TProperty;
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override { return FString(TEXT("FName")); }
	void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
		int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
	const TCHAR* ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags) const override;
};

class FTextProperty : public TProperty<FText, FPropertyWithFallbacks>
{
	KESTO_DECLARE_FIELD(FTextProperty, FProperty)

public:
	using TProperty<FText, FPropertyWithFallbacks>::TProperty;
	// Replaces the inherited comparison, which would use operator== or, for a type without one,
	// only the address.
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override { return FString(TEXT("FText")); }
	void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
		int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
	const TCHAR* ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags) const override;
};

// ---- structures ----
class FStructProperty : public FPropertyWithFallbacks
{
	KESTO_DECLARE_FIELD(FStructProperty, FProperty)

public:
	FStructProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, int32 InOffset, UScriptStruct* InStruct);

	// Names the value's type at run time, where TProperty has it as a template parameter. The kind
	// therefore derives from FProperty directly and supplies its own hooks.
	UScriptStruct* Struct = nullptr;

	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	uint32 GetValueTypeHash(const void* Src) const override;
	FString GetCPPType(FString* = nullptr, uint32 = 0) const override;
	bool SameType(const FProperty* Other) const override;
	// The base answers no and clears nothing. A structure has to override both, because fields
	// inside it may refer to objects.
	bool ContainsObjectReference() const override;
	void ClearDeadReferences(void* Value, bool (*IsDead)(const UObject*)) const override;
	// The structure's own text form, else "(Name=Value,...)" of every field.
	void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
		int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
	// Fields not named keep their values; an unknown name fails the import.
	const TCHAR* ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags) const override;

protected:
	void InitializeValueInternal(void* Dest, int32 Count) const override;
	// Not empty as for bool and enumerations: a structure may hold strings or other members that
	// own memory.
	void DestroyValueInternal(void* Dest, int32 Count) const override;
	void CopyValuesInternal(void* Dest, const void* Src, int32 Count) const override;
};
