#pragma once

// Registration of reflected types without a header tool. Each class,
// structure and enumeration registers itself in one function next to its
// definition; templates deduce every property's kind, offset and size from a
// member pointer and every function's parameters and native entry from its
// C++ signature, so a registration cannot disagree with the declaration.
// Registration at static initialisation only records the type; the
// reflection object is built on first demand (StaticClass() and friends).

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Containers/Map.h"
#include "Containers/Set.h"
#include "UObject/Detail/GlobalsBase.h"

template <typename T>
class TClassBuilder;
template <typename T>
class TStructBuilder;
template <typename T>
class TEnumBuilder;

// Specialised by KESTO_DECLARE_ENUM for each reflected enumeration.
template <typename T>
struct TKestoEnumInfo
{
	static constexpr bool bReflected = false;
};

template <typename T>
UEnum* StaticEnum()
{
	static_assert(TKestoEnumInfo<T>::bReflected, "the enumeration is not reflected (KESTO_DECLARE_ENUM)");
	return TKestoEnumInfo<T>::Get();
}

// Specialised (KESTO_DECLARE_EXTERNAL_STRUCT) for structures declared
// elsewhere without a StaticStruct(): vectors, colours, date-times.
template <typename T>
struct TBaseStructure
{
	static constexpr bool bReflected = false;
};

template <typename T>
UScriptStruct* StaticStruct();

// One parameter's name in a function's registration, with optional extra
// flags (UP::Ref for a reference that content passes in).
struct FParamSpec
{
	FParamSpec(const char* InName) : Name(InName) {}
	FParamSpec(const char* InName, EPropertyFlags InFlags) : Name(InName), ExtraFlags(InFlags) {}

	const char* Name;
	EPropertyFlags ExtraFlags = CPF_None;
};

struct FPropertyHandle
{
	FProperty* Property = nullptr;
	FPropertyHandle& Meta(const char* Key, const char* Value);
	FProperty* operator->() const { return Property; }
};

struct FFunctionHandle
{
	UFunction* Function = nullptr;
	FFunctionHandle& Meta(const char* Key, const char* Value);
	UFunction* operator->() const { return Function; }
};

namespace KestoReflection
{
	// ---- registry of what modules registered ----
	std::recursive_mutex& RegistrationMutex();
	using FTypeBuilderFunc = UObject* (*)();
	void RecordCompiledInType(const TCHAR* PackageName, const TCHAR* TypeName, FTypeBuilderFunc Builder);

	struct FRegistrar
	{
		FRegistrar(const TCHAR* PackageName, const TCHAR* TypeName, FTypeBuilderFunc Builder)
		{
			RecordCompiledInType(PackageName, TypeName, Builder);
		}
	};

	// Lazy construction state of one reflected type.
	template <typename TObj>
	struct TLazyState
	{
		std::atomic<TObj*> Done{nullptr};
		TObj* InProgress = nullptr;
	};

	// "UMyLib" -> "MyLib": the engine's reflected names drop the C++ prefix.
	FName NameWithoutPrefix(const TCHAR* CppName);
	FName NameFromAnsi(const char* Name);

	// Low-level constructors of reflection objects (their own class may not exist yet).
	UClass* ConstructNativeClass(UPackage* Package, FName Name, int32 Size, int32 Alignment, EClassFlags Flags, FClassConstructorPtr Constructor);
	UScriptStruct* ConstructNativeStruct(UPackage* Package, FName Name);
	UEnum* ConstructNativeEnum(UPackage* Package, FName Name);
	UFunction* ConstructFunction(UObject* Outer, FName Name, EFunctionFlags Flags, bool bDelegateSignature);
	void FinishNativeClass(UClass* Class, UClass* SuperClass);
	// A property of the same kind, name, flags and offset for another owner.
	FProperty* DuplicateProperty(const FProperty* Source, FFieldVariant NewOwner);

	// ---- member offsets ----
	// A data member pointer holds the member's offset (the Itanium C++ ABI this
	// layer is built for), which avoids touching an object that does not exist.
	template <typename FieldT, typename OwnerT>
	int32 MemberOffset(FieldT OwnerT::*Member)
	{
		static_assert(sizeof(Member) == sizeof(std::ptrdiff_t), "data member pointers hold the offset");
		std::ptrdiff_t Offset = 0;
		std::memcpy(&Offset, &Member, sizeof(Offset));
		return static_cast<int32>(Offset);
	}

	// ---- type traits of reflected kinds ----
	template <typename T> struct TIsTArray : std::false_type {};
	template <typename E, typename A> struct TIsTArray<TArray<E, A>> : std::true_type { using Element = E; };
	template <typename T> struct TIsTSet : std::false_type {};
	template <typename E, typename K, typename A> struct TIsTSet<TSet<E, K, A>> : std::true_type { using Element = E; };
	template <typename T> struct TIsTMap : std::false_type {};
	template <typename K, typename V, typename A, typename F> struct TIsTMap<TMap<K, V, A, F>> : std::true_type { using Key = K; using Value = V; };
	template <typename T> struct TIsSubclassOf : std::false_type {};
	template <typename U> struct TIsSubclassOf<TSubclassOf<U>> : std::true_type { using Class = U; };
	template <typename T> struct TIsWeakObjectPtr : std::false_type {};
	template <typename U> struct TIsWeakObjectPtr<TWeakObjectPtr<U>> : std::true_type { using Class = U; };
	template <typename T> struct TIsSoftObjectPtr : std::false_type {};
	template <typename U> struct TIsSoftObjectPtr<TSoftObjectPtr<U>> : std::true_type { using Class = U; };
	template <typename T> struct TIsSoftClassPtr : std::false_type {};
	template <typename U> struct TIsSoftClassPtr<TSoftClassPtr<U>> : std::true_type { using Class = U; };

	template <typename T>
	concept CHasStaticStruct = requires { { T::StaticStruct() } -> std::convertible_to<UScriptStruct*>; };
	template <typename T>
	concept CHasBaseStructure = requires { { TBaseStructure<T>::Get() } -> std::convertible_to<UScriptStruct*>; };
	template <typename T>
	concept CReflectedStruct = CHasStaticStruct<T> || CHasBaseStructure<T>;
	template <typename T>
	concept CDynamicDelegate = requires { T::KestoIsDynamicDelegate; };
	template <typename T>
	concept CObjectPointer = std::is_pointer_v<T> && std::is_base_of_v<UObject, std::remove_cv_t<std::remove_pointer_t<T>>>;

	template <typename T>
	UScriptStruct* StructOf()
	{
		if constexpr (CHasStaticStruct<T>) { return T::StaticStruct(); }
		else { return TBaseStructure<T>::Get(); }
	}

	// ---- container operations over the C++ container types ----
	template <typename TBase, typename TContainer>
	class TContainerOps : public TBase
	{
	public:
		TContainerOps() : TBase(sizeof(TContainer), alignof(TContainer)) {}
		void Construct(void* P) const override { new (P) TContainer(); }
		void Destruct(void* P) const override { static_cast<TContainer*>(P)->~TContainer(); }
		void Copy(void* D, const void* S) const override { *static_cast<TContainer*>(D) = *static_cast<const TContainer*>(S); }
	};

	template <typename ArrayT>
	class TScriptArrayOps final : public TContainerOps<FScriptArrayOps, ArrayT>
	{
		using E = typename ArrayT::ElementType;
		static ArrayT& A(void* P) { return *static_cast<ArrayT*>(P); }
		static const ArrayT& A(const void* P) { return *static_cast<const ArrayT*>(P); }

	public:
		int32 Num(const void* P) const override { return A(P).Num(); }
		uint8* GetData(void* P) const override { return reinterpret_cast<uint8*>(A(P).GetData()); }
		void Resize(void* P, int32 NewNum) const override
		{
			ArrayT& Arr = A(P);
			if (NewNum < Arr.Num()) { Arr.RemoveAt(NewNum, Arr.Num() - NewNum); }
			else if (NewNum > Arr.Num()) { Arr.AddDefaulted(NewNum - Arr.Num()); }
		}
		void Insert(void* P, int32 Index, int32 Count) const override
		{
			ArrayT& Arr = A(P);
			for (int32 I = 0; I < Count; ++I) { Arr.Insert(E(), Index); }
		}
		void Remove(void* P, int32 Index, int32 Count) const override { A(P).RemoveAt(Index, Count); }
		void Empty(void* P, int32 Slack) const override { A(P).Empty(Slack); }
		void Swap(void* P, int32 X, int32 Y) const override { std::swap(A(P)[X], A(P)[Y]); }
	};

	template <typename SetT>
	class TScriptSetOps final : public TContainerOps<FScriptSetOps, SetT>
	{
		using E = typename SetT::ElementType;
		static SetT& S(void* P) { return *static_cast<SetT*>(P); }
		static const SetT& S(const void* P) { return *static_cast<const SetT*>(P); }

	public:
		int32 Num(const void* P) const override { return S(P).Num(); }
		int32 GetMaxIndex(const void* P) const override { return S(P).GetMaxIndex(); }
		bool IsValidIndex(const void* P, int32 Index) const override { return S(P).IsValidId(FSetElementId::FromInteger(Index)); }
		uint8* GetElementPtr(void* P, int32 Index) const override
		{
			return reinterpret_cast<uint8*>(&S(P).Get(FSetElementId::FromInteger(Index)));
		}
		int32 FindElementIndex(const void* P, const void* Element) const override
		{
			return S(P).FindId(*static_cast<const E*>(Element)).AsInteger();
		}
		int32 AddElement(void* P, const void* Element) const override
		{
			const FSetElementId Existing = S(P).FindId(*static_cast<const E*>(Element));
			return S(P).IsValidId(Existing) ? Existing.AsInteger() : S(P).Add(*static_cast<const E*>(Element)).AsInteger();
		}
		void RemoveAt(void* P, int32 Index) const override { S(P).Remove(FSetElementId::FromInteger(Index)); }
		void Empty(void* P, int32 Slack) const override { S(P).Empty(Slack); }
	};

	template <typename MapT>
	class TScriptMapOps final : public TContainerOps<FScriptMapOps, MapT>
	{
		using K = typename MapT::KeyType;
		using V = typename MapT::ValueType;
		static MapT& M(void* P) { return *static_cast<MapT*>(P); }
		static const MapT& M(const void* P) { return *static_cast<const MapT*>(P); }

	public:
		int32 Num(const void* P) const override { return M(P).Num(); }
		int32 GetMaxIndex(const void* P) const override { return M(P).GetMaxIndex(); }
		bool IsValidIndex(const void* P, int32 Index) const override { return M(P).IsValidId(FSetElementId::FromInteger(Index)); }
		uint8* GetKeyPtr(void* P, int32 Index) const override
		{
			return reinterpret_cast<uint8*>(const_cast<K*>(&M(P).Get(FSetElementId::FromInteger(Index)).Key));
		}
		uint8* GetValuePtr(void* P, int32 Index) const override
		{
			return reinterpret_cast<uint8*>(&M(P).Get(FSetElementId::FromInteger(Index)).Value);
		}
		int32 FindMapIndexWithKey(const void* P, const void* Key) const override
		{
			return M(P).FindId(*static_cast<const K*>(Key)).AsInteger();
		}
		int32 AddPair(void* P, const void* Key, const void* Value) const override
		{
			M(P).Add(*static_cast<const K*>(Key), *static_cast<const V*>(Value));
			return M(P).FindId(*static_cast<const K*>(Key)).AsInteger();
		}
		int32 FindOrAdd(void* P, const void* Key) const override
		{
			M(P).FindOrAdd(*static_cast<const K*>(Key));
			return M(P).FindId(*static_cast<const K*>(Key)).AsInteger();
		}
		void RemoveAt(void* P, int32 Index) const override { M(P).Remove(FSetElementId::FromInteger(Index)); }
		void Empty(void* P, int32 Slack) const override { M(P).Empty(Slack); }
	};

	// ---- the property for a C++ type ----
	template <typename T>
	FProperty* CreateProperty(FFieldVariant Owner, FName Name, int32 Offset, EPropertyFlags Flags);

	template <typename T>
	FProperty* CreatePropertyUntagged(FFieldVariant Owner, FName Name, int32 Offset, EPropertyFlags Flags)
	{
		if constexpr (std::is_same_v<T, bool>) { return new FBoolProperty(Owner, Name, Flags, Offset); }
		else if constexpr (std::is_same_v<T, int8>) { return new FInt8Property(Owner, Name, Flags, Offset); }
		else if constexpr (std::is_same_v<T, int16>) { return new FInt16Property(Owner, Name, Flags, Offset); }
		else if constexpr (std::is_same_v<T, int32>) { return new FIntProperty(Owner, Name, Flags, Offset); }
		else if constexpr (std::is_same_v<T, int64> || std::is_same_v<T, long long>) { return new FInt64Property(Owner, Name, Flags, Offset); }
		else if constexpr (std::is_same_v<T, uint8>) { return new FByteProperty(Owner, Name, Flags, Offset); }
		else if constexpr (std::is_same_v<T, uint16>) { return new FUInt16Property(Owner, Name, Flags, Offset); }
		else if constexpr (std::is_same_v<T, uint32>) { return new FUInt32Property(Owner, Name, Flags, Offset); }
		else if constexpr (std::is_same_v<T, uint64> || std::is_same_v<T, unsigned long long>) { return new FUInt64Property(Owner, Name, Flags, Offset); }
		else if constexpr (std::is_same_v<T, float>) { return new FFloatProperty(Owner, Name, Flags, Offset); }
		else if constexpr (std::is_same_v<T, double>) { return new FDoubleProperty(Owner, Name, Flags, Offset); }
		else if constexpr (std::is_enum_v<T>)
		{
			static_assert(TKestoEnumInfo<T>::bReflected, "the enumeration is not reflected (KESTO_DECLARE_ENUM)");
			using U = std::underlying_type_t<T>;
			FNumericProperty* Underlying = static_cast<FNumericProperty*>(CreateProperty<U>(nullptr, FName("UnderlyingType"), 0, CPF_None));
			return new FEnumProperty(Owner, Name, Flags, Offset, StaticEnum<T>(), Underlying);
		}
		else if constexpr (std::is_same_v<T, FString>) { return new FStrProperty(Owner, Name, Flags, Offset); }
		else if constexpr (std::is_same_v<T, FName>) { return new FNameProperty(Owner, Name, Flags, Offset); }
		else if constexpr (std::is_same_v<T, FText>) { return new FTextProperty(Owner, Name, Flags, Offset); }
		else if constexpr (std::is_same_v<T, UClass*>) { return new FClassProperty(Owner, Name, Flags, Offset, UObject::StaticClass()); }
		else if constexpr (CObjectPointer<T>)
		{
			return new FObjectProperty(Owner, Name, Flags, Offset, std::remove_cv_t<std::remove_pointer_t<T>>::StaticClass());
		}
		else if constexpr (TIsSubclassOf<T>::value)
		{
			return new FClassProperty(Owner, Name, Flags | CPF_UObjectWrapper, Offset, TIsSubclassOf<T>::Class::StaticClass());
		}
		else if constexpr (std::is_same_v<T, FWeakObjectPtr>)
		{
			return new FWeakObjectProperty(Owner, Name, Flags, Offset, UObject::StaticClass());
		}
		else if constexpr (TIsWeakObjectPtr<T>::value)
		{
			return new FWeakObjectProperty(Owner, Name, Flags | CPF_UObjectWrapper, Offset, TIsWeakObjectPtr<T>::Class::StaticClass());
		}
		else if constexpr (std::is_same_v<T, FSoftObjectPtr>)
		{
			return new FSoftObjectProperty(Owner, Name, Flags, Offset, UObject::StaticClass());
		}
		else if constexpr (TIsSoftObjectPtr<T>::value)
		{
			return new FSoftObjectProperty(Owner, Name, Flags | CPF_UObjectWrapper, Offset, TIsSoftObjectPtr<T>::Class::StaticClass());
		}
		else if constexpr (TIsSoftClassPtr<T>::value)
		{
			return new FSoftClassProperty(Owner, Name, Flags | CPF_UObjectWrapper, Offset, TIsSoftClassPtr<T>::Class::StaticClass());
		}
		else if constexpr (TIsTArray<T>::value)
		{
			using E = typename TIsTArray<T>::Element;
			FProperty* Inner = CreateProperty<E>(nullptr, Name, 0, static_cast<EPropertyFlags>(Flags & CPF_PropagateToArrayInner));
			return new FArrayProperty(Owner, Name, Flags, Offset, Inner, new TScriptArrayOps<T>());
		}
		else if constexpr (TIsTSet<T>::value)
		{
			using E = typename TIsTSet<T>::Element;
			FProperty* Element = CreateProperty<E>(nullptr, Name, 0, static_cast<EPropertyFlags>(Flags & CPF_PropagateToSetElement));
			return new FSetProperty(Owner, Name, Flags, Offset, Element, new TScriptSetOps<T>());
		}
		else if constexpr (TIsTMap<T>::value)
		{
			using K = typename TIsTMap<T>::Key;
			using V = typename TIsTMap<T>::Value;
			const FString KeyName = Name.ToString() + TEXT("_Key");
			FProperty* KeyProp = CreateProperty<K>(nullptr, FName(KeyName), 0, static_cast<EPropertyFlags>(Flags & CPF_PropagateToMapKey));
			FProperty* ValueProp = CreateProperty<V>(nullptr, Name, 0, static_cast<EPropertyFlags>(Flags & CPF_PropagateToMapValue));
			return new FMapProperty(Owner, Name, Flags, Offset, KeyProp, ValueProp, new TScriptMapOps<T>());
		}
		else if constexpr (CDynamicDelegate<T>)
		{
			if constexpr (T::KestoIsMulticast)
			{
				return new FMulticastInlineDelegateProperty(Owner, Name, Flags, Offset, T::StaticSignature());
			}
			else
			{
				return new FDelegateProperty(Owner, Name, Flags, Offset, T::StaticSignature());
			}
		}
		else if constexpr (std::is_same_v<T, FScriptDelegate>) { return new FDelegateProperty(Owner, Name, Flags, Offset, nullptr); }
		else if constexpr (std::is_same_v<T, FMulticastScriptDelegate>)
		{
			return new FMulticastInlineDelegateProperty(Owner, Name, Flags, Offset, nullptr);
		}
		else if constexpr (CReflectedStruct<T>) { return new FStructProperty(Owner, Name, Flags, Offset, StructOf<T>()); }
		else
		{
			static_assert(sizeof(T) == 0, "this type cannot be reflected");
			return nullptr;
		}
	}

	template <typename T>
	FProperty* CreateProperty(FFieldVariant Owner, FName Name, int32 Offset, EPropertyFlags Flags)
	{
		FProperty* Property = CreatePropertyUntagged<T>(Owner, Name, Offset, Flags);
		Property->SetNativeTypeId(KestoTypeId<T>());
		Property->Recreate = &CreateProperty<T>;
		if (!(Flags & CPF_NativeAccessSpecifiers))
		{
			Property->SetPropertyFlags(CPF_NativeAccessSpecifierPublic);
		}
		if (Flags & CPF_ExposeOnSpawn)
		{
			Property->SetMetaData(FName("ExposeOnSpawn"), FString(TEXT("true")));
		}
		return Property;
	}

	// A member, C arrays (T[N]) giving ArrayDim N.
	template <typename FieldT>
	FProperty* CreateMemberProperty(FFieldVariant Owner, FName Name, int32 Offset, EPropertyFlags Flags)
	{
		if constexpr (std::is_array_v<FieldT>)
		{
			using E = std::remove_all_extents_t<FieldT>;
			static_assert(std::rank_v<FieldT> == 1, "one array dimension");
			FProperty* Property = CreateProperty<E>(Owner, Name, Offset, Flags);
			Property->ArrayDim = static_cast<int32>(std::extent_v<FieldT>);
			return Property;
		}
		else
		{
			return CreateProperty<FieldT>(Owner, Name, Offset, Flags);
		}
	}

	// ---- functions from C++ signatures ----
	template <typename F>
	struct TFunctionTraits;

	template <typename R, typename... A>
	struct TFunctionTraits<R (*)(A...)>
	{
		using Ret = R;
		using Args = std::tuple<A...>;
		using Class = void;
		static constexpr bool bStatic = true;
		static constexpr bool bConst = false;
	};
	template <typename R, typename... A>
	struct TFunctionTraits<R (*)(A...) noexcept> : TFunctionTraits<R (*)(A...)> {};
	template <typename R, typename C, typename... A>
	struct TFunctionTraits<R (C::*)(A...)>
	{
		using Ret = R;
		using Args = std::tuple<A...>;
		using Class = C;
		static constexpr bool bStatic = false;
		static constexpr bool bConst = false;
	};
	template <typename R, typename C, typename... A>
	struct TFunctionTraits<R (C::*)(A...) const> : TFunctionTraits<R (C::*)(A...)>
	{
		static constexpr bool bConst = true;
	};
	template <typename R, typename C, typename... A>
	struct TFunctionTraits<R (C::*)(A...) noexcept> : TFunctionTraits<R (C::*)(A...)> {};
	template <typename R, typename C, typename... A>
	struct TFunctionTraits<R (C::*)(A...) const noexcept> : TFunctionTraits<R (C::*)(A...) const> {};

	template <typename A>
	using TParamValue = std::remove_cv_t<std::remove_reference_t<A>>;

	// Flags a parameter has by the way C++ passes it.
	template <typename A>
	constexpr EPropertyFlags ParamFlagsFor()
	{
		if constexpr (std::is_lvalue_reference_v<A> && std::is_const_v<std::remove_reference_t<A>>)
		{
			return CPF_Parm | CPF_OutParm | CPF_ConstParm | CPF_ReferenceParm;
		}
		else if constexpr (std::is_lvalue_reference_v<A>)
		{
			return CPF_Parm | CPF_OutParm;
		}
		else
		{
			return CPF_Parm;
		}
	}

	void AddParameterNamesCheck(const TCHAR* FunctionName, size_t NumNames, size_t NumParams);

	template <typename R, typename... A>
	void AddParameters(UFunction* Function, std::initializer_list<FParamSpec> Specs)
	{
		AddParameterNamesCheck(*Function->GetName(), Specs.size(), sizeof...(A));
		const FParamSpec* Spec = Specs.begin();
		(void)Spec;
		(
			[&]
			{
				using V = TParamValue<A>;
				FProperty* P = CreateProperty<V>(Function, NameFromAnsi(Spec->Name), 0,
					static_cast<EPropertyFlags>(ParamFlagsFor<A>() | Spec->ExtraFlags));
				P->ClearPlace();
				Function->AddCppProperty(P);
				++Spec;
			}(),
			...);
		if constexpr (!std::is_void_v<R>)
		{
			FProperty* P = CreateProperty<TParamValue<R>>(Function, FName("ReturnValue"), 0, CPF_Parm | CPF_OutParm | CPF_ReturnParm);
			P->ClearPlace();
			Function->AddCppProperty(P);
		}
	}

	template <typename R, typename Tuple>
	struct TAddParametersFromTuple;
	template <typename R, typename... A>
	struct TAddParametersFromTuple<R, std::tuple<A...>>
	{
		static void Add(UFunction* F, std::initializer_list<FParamSpec> Specs) { AddParameters<R, A...>(F, Specs); }
	};

	void LogArgumentMismatch(const UFunction* Function, int32 ArgumentIndex);

	// The storage of argument I for a parameter of type V: the frame's next
	// argument when its type is V (or, for object pointers, any object
	// reference that holds a V or none).
	template <typename V>
	V* ArgumentStorage(FFrame& Stack, int32 Index, V& ObjectTemp)
	{
		if (!Stack.HasMoreArguments())
		{
			return nullptr;
		}
		FFrameArgument& Arg = Stack.Arguments[Stack.NextArgument++];
		Stack.MostRecentProperty = Arg.Property;
		Stack.MostRecentPropertyAddress = static_cast<uint8*>(Arg.Address);
		if (Arg.Property && Arg.Property->GetNativeTypeId() == KestoTypeId<V>())
		{
			return static_cast<V*>(Arg.Address);
		}
		if constexpr (CObjectPointer<V>)
		{
			if (const FObjectPropertyBase* ObjProp = CastField<FObjectPropertyBase>(Arg.Property))
			{
				UObject* Value = ObjProp->GetObjectPropertyValue(Arg.Address);
				if (Value == nullptr || Value->IsA(std::remove_cv_t<std::remove_pointer_t<V>>::StaticClass()))
				{
					ObjectTemp = static_cast<V>(Value);
					return &ObjectTemp;
				}
			}
		}
		(void)Index;
		return nullptr;
	}

	template <auto Fn, typename Traits, typename R, typename... A, size_t... I>
	void InvokeTyped(UObject* Context, FFrame& Stack, void* const Result, std::index_sequence<I...>)
	{
		std::tuple<TParamValue<A>...> ObjectTemps{};
		void* Storage[sizeof...(A) + 1] = {nullptr};
		bool bOk = true;
		(
			[&]
			{
				if (bOk)
				{
					Storage[I] = ArgumentStorage<TParamValue<A>>(Stack, static_cast<int32>(I), std::get<I>(ObjectTemps));
					if (!Storage[I])
					{
						LogArgumentMismatch(Stack.Node, static_cast<int32>(I));
						bOk = false;
					}
				}
			}(),
			...);
		if (!bOk)
		{
			Stack.bAbortingExecution = true;
			return;
		}
		auto Call = [&]() -> decltype(auto)
		{
			if constexpr (Traits::bStatic)
			{
				return Fn(static_cast<A>(*static_cast<TParamValue<A>*>(Storage[I]))...);
			}
			else
			{
				using C = typename Traits::Class;
				C* Self = static_cast<C*>(Context);
				return (Self->*Fn)(static_cast<A>(*static_cast<TParamValue<A>*>(Storage[I]))...);
			}
		};
		if constexpr (std::is_void_v<R>)
		{
			Call();
		}
		else if (Result)
		{
			*static_cast<TParamValue<R>*>(Result) = Call();
		}
		else
		{
			(void)Call();
		}
	}

	template <auto Fn, typename Traits, typename Tuple>
	struct TThunk;
	template <auto Fn, typename Traits, typename... A>
	struct TThunk<Fn, Traits, std::tuple<A...>>
	{
		static void Call(UObject* Context, FFrame& Stack, void* const Result)
		{
			InvokeTyped<Fn, Traits, typename Traits::Ret, A...>(Context, Stack, Result, std::index_sequence_for<A...>{});
		}
	};

	// The native entry of Fn: reads the arguments from the frame, calls Fn
	// and stores its result.
	template <auto Fn>
	void NativeThunk(UObject* Context, FFrame& Stack, void* const Result)
	{
		using Traits = TFunctionTraits<decltype(Fn)>;
		TThunk<Fn, Traits, typename Traits::Args>::Call(Context, Stack, Result);
	}

	template <auto Fn>
	UFunction* BuildFunction(UClass* Class, const char* Name, EFunctionFlags Flags, std::initializer_list<FParamSpec> Params, FNativeFuncPtr Thunk)
	{
		using Traits = TFunctionTraits<decltype(Fn)>;
		uint32 F = Flags;
		if constexpr (Traits::bStatic) { F |= FUNC_Static; }
		if constexpr (Traits::bConst) { F |= FUNC_Const; }
		if (Thunk) { F |= FUNC_Native; }
		if (!(F & FUNC_AccessSpecifiers)) { F |= FUNC_Public; }
		UFunction* Function = ConstructFunction(Class, NameFromAnsi(Name), static_cast<EFunctionFlags>(F), false);
		TAddParametersFromTuple<typename Traits::Ret, typename Traits::Args>::Add(Function, Params);
		Function->SetNativeFunc(Thunk);
		Function->StaticLink();
		Class->AddFunctionToFunctionMap(Function, Function->GetFName());
		if (Thunk)
		{
			Class->AddNativeFunction(Function->GetFName(), Thunk);
		}
		return Function;
	}

	// ---- lazy builders behind StaticClass / StaticStruct / StaticEnum ----
	template <typename T>
	void NativeConstruct(void* Memory)
	{
		if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, const FObjectInitializer&>)
		{
			// The object registers itself in its UObject part before T's constructor body runs.
			new (Memory) T(FObjectInitializer(static_cast<UObject*>(Memory)));
		}
		else if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
		{
			new (Memory) T();
		}
		else
		{
			checkf(false, TEXT("This class cannot be constructed natively"));
		}
	}

	// Builds a reflected type once, on first demand, under the registration lock. A type asked for
	// again while it is being built (a self-reference) gets the object under construction.
	template <typename TObj, typename ConstructT, typename FillT>
	TObj* BuildOnce(TLazyState<TObj>& State, const TCHAR* PackageName, ConstructT&& Construct, FillT&& Fill)
	{
		if (TObj* Done = State.Done.load(std::memory_order_acquire))
		{
			return Done;
		}
		std::lock_guard<std::recursive_mutex> Lock(RegistrationMutex());
		if (TObj* Done = State.Done.load(std::memory_order_acquire))
		{
			return Done;
		}
		if (State.InProgress)
		{
			return State.InProgress;
		}
		UPackage* Package = FindOrCreateScriptPackage(PackageName);
		// Making the package may have built this very type (the object model's own classes).
		if (auto* Built = State.Done.load(std::memory_order_acquire))
		{
			return Built;
		}
		TObj* Made = Construct(Package);
		State.InProgress = Made;
		Fill(Made);
		State.Done.store(Made, std::memory_order_release);
		State.InProgress = nullptr;
		return Made;
	}

	template <typename T>
	UClass* GetOrBuildClass(TLazyState<UClass>& State, const TCHAR* PackageName, const TCHAR* CppName, EClassFlags Flags, const TCHAR* ReflectedName)
	{
		return BuildOnce(State, PackageName,
			[&](UPackage* Package)
			{
				uint32 AllFlags = Flags | CLASS_Native;
				if constexpr (std::is_abstract_v<T>) { AllFlags |= CLASS_Abstract; }
				return ConstructNativeClass(Package, ReflectedName ? FName(ReflectedName) : NameWithoutPrefix(CppName), sizeof(T), alignof(T),
					static_cast<EClassFlags>(AllFlags), &NativeConstruct<T>);
			},
			[](UClass* Class)
			{
				UClass* SuperClass = nullptr;
				if constexpr (!std::is_same_v<T, UObject>)
				{
					static_assert(std::is_base_of_v<typename T::Super, T>, "Super must be the base class");
					SuperClass = T::Super::StaticClass();
				}
				FinishNativeClass(Class, SuperClass);
				TClassBuilder<T> Builder(Class);
				KestoRegisterReflection(Builder);
				Class->StaticLink();
			});
	}

	template <typename T>
	class TCppStructOps final : public ICppStructOps
	{
	public:
		TCppStructOps() : ICppStructOps(sizeof(T), alignof(T)) {}
		bool HasZeroConstructor() const override { return false; }
		bool IsPlainOldData() const override { return std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>; }
		bool HasDestructor() const override { return !std::is_trivially_destructible_v<T>; }
		bool HasIdentical() const override { return THasEquality<T>::value; }
		bool HasGetTypeHash() const override { return THasTypeHash<T>::value; }
		void Construct(void* Dest) const override { new (Dest) T(); }
		void Destruct(void* Dest) const override { static_cast<T*>(Dest)->~T(); }
		void Copy(void* Dest, const void* Src, int32 ArrayDim) const override
		{
			for (int32 I = 0; I < ArrayDim; ++I) { static_cast<T*>(Dest)[I] = static_cast<const T*>(Src)[I]; }
		}
		bool Identical(const void* A, const void* B) const override
		{
			if constexpr (THasEquality<T>::value) { return *static_cast<const T*>(A) == *static_cast<const T*>(B); }
			else { return false; }
		}
		uint32 GetStructTypeHash(const void* Src) const override
		{
			if constexpr (THasTypeHash<T>::value) { return GetTypeHash(*static_cast<const T*>(Src)); }
			else { return 0; }
		}
	};

	void FinishNativeStruct(UScriptStruct* Struct, ICppStructOps* Ops);

	template <typename T>
	UScriptStruct* GetOrBuildStruct(TLazyState<UScriptStruct>& State, const TCHAR* PackageName, const TCHAR* CppName, const TCHAR* ReflectedName)
	{
		return BuildOnce(State, PackageName,
			[&](UPackage* Package) { return ConstructNativeStruct(Package, ReflectedName ? FName(ReflectedName) : NameWithoutPrefix(CppName)); },
			[](UScriptStruct* Struct)
			{
				FinishNativeStruct(Struct, new TCppStructOps<T>());
				TStructBuilder<T> Builder(Struct);
				KestoRegisterReflection(Builder);
				Struct->StaticLink();
			});
	}

	void FinishNativeEnum(UEnum* Enum, const TArray<TPair<FName, int64>>& Entries, UEnum::ECppForm Form,
		const TArray<TPair<int32, TPair<FName, FString>>>& EntryMeta);

	template <typename E>
	UEnum* GetOrBuildEnum(TLazyState<UEnum>& State, const TCHAR* PackageName, const TCHAR* CppName)
	{
		return BuildOnce(State, PackageName,
			[&](UPackage* Package) { return ConstructNativeEnum(Package, FName(CppName)); },
			[&](UEnum* Enum)
			{
				Enum->CppType = FString(CppName);
				TEnumBuilder<E> Builder(Enum);
				KestoRegisterReflection(Builder);
				Builder.Finish();
			});
	}
}

template <typename T>
UScriptStruct* StaticStruct()
{
	return KestoReflection::StructOf<T>();
}

// ---- builders handed to the registration functions ----
// What class and structure builders share: members and metadata.
template <typename TDerived, typename T, typename TReflected>
class TMemberBuilder
{
public:
	explicit TMemberBuilder(TReflected* InTarget) : Target(InTarget) {}

	// A reflected member: Property(&FMyType::Speed, "Speed", UP::EditAnywhere | UP::BlueprintReadWrite).
	template <typename FieldT, typename OwnerT>
	FPropertyHandle Property(FieldT OwnerT::*Member, const char* Name, EPropertyFlags Flags = CPF_None)
	{
		static_assert(std::is_base_of_v<OwnerT, T>, "a member of this type");
		FieldT T::*Own = Member;
		FProperty* P = KestoReflection::CreateMemberProperty<FieldT>(Target, KestoReflection::NameFromAnsi(Name),
			KestoReflection::MemberOffset(Own), Flags);
		Target->AddCppProperty(P);
		return FPropertyHandle{P};
	}

	TDerived& Meta(const char* Key, const char* Value)
	{
		Target->SetMetaData(KestoReflection::NameFromAnsi(Key), FString(Value));
		return static_cast<TDerived&>(*this);
	}

protected:
	TReflected* Target;
};

template <typename T>
class TClassBuilder : public TMemberBuilder<TClassBuilder<T>, T, UClass>
{
public:
	explicit TClassBuilder(UClass* InClass) : TMemberBuilder<TClassBuilder<T>, T, UClass>(InClass), Class(InClass) {}
	UClass* GetClass() const { return Class; }

	// A callable function (static or member) with its native entry.
	template <auto Fn>
	FFunctionHandle Function(const char* Name, EFunctionFlags Flags = FUNC_BlueprintCallable, std::initializer_list<FParamSpec> Params = {})
	{
		return FFunctionHandle{KestoReflection::BuildFunction<Fn>(Class, Name, Flags, Params, &KestoReflection::NativeThunk<Fn>)};
	}

	// An event content implements (Fn only gives the signature): without
	// content's implementation, raising it does nothing.
	template <auto Fn>
	FFunctionHandle Event(const char* Name, EFunctionFlags Flags = FUNC_BlueprintEvent, std::initializer_list<FParamSpec> Params = {})
	{
		return FFunctionHandle{KestoReflection::BuildFunction<Fn>(Class, Name, static_cast<EFunctionFlags>(Flags | FUNC_Event | FUNC_BlueprintEvent),
			Params, nullptr)};
	}

	// An event with a native default (ImplFn, usually Name_Implementation)
	// that content may override.
	template <auto ImplFn>
	FFunctionHandle NativeEvent(const char* Name, EFunctionFlags Flags = FUNC_BlueprintEvent, std::initializer_list<FParamSpec> Params = {})
	{
		return FFunctionHandle{KestoReflection::BuildFunction<ImplFn>(Class, Name,
			static_cast<EFunctionFlags>(Flags | FUNC_Event | FUNC_BlueprintEvent), Params, &KestoReflection::NativeThunk<ImplFn>)};
	}

	// A function whose native entry reads the frame itself (arguments of any
	// type); SignatureFn gives the declared parameters.
	template <auto SignatureFn>
	FFunctionHandle CustomThunk(const char* Name, FNativeFuncPtr Thunk, EFunctionFlags Flags = FUNC_BlueprintCallable,
		std::initializer_list<FParamSpec> Params = {})
	{
		return FFunctionHandle{KestoReflection::BuildFunction<SignatureFn>(Class, Name, Flags, Params, Thunk)};
	}

	TClassBuilder& Flags(EClassFlags InFlags)
	{
		Class->ClassFlags |= InFlags;
		return *this;
	}
	// The configuration file the class's Config properties live in ("Game", "Engine").
	TClassBuilder& Config(const char* ConfigName)
	{
		Class->ClassFlags |= CLASS_Config;
		Class->ClassConfigName = KestoReflection::NameFromAnsi(ConfigName);
		return *this;
	}

private:
	UClass* Class;
};

template <typename T>
class TStructBuilder : public TMemberBuilder<TStructBuilder<T>, T, UScriptStruct>
{
public:
	explicit TStructBuilder(UScriptStruct* InStruct) : TMemberBuilder<TStructBuilder<T>, T, UScriptStruct>(InStruct), Struct(InStruct) {}
	UScriptStruct* GetStruct() const { return Struct; }

	// The structure this one derives from (its fields come after this one's own in iteration).
	template <typename TParent>
	TStructBuilder& Super()
	{
		static_assert(std::is_base_of_v<TParent, T>, "a base of this structure");
		Struct->SetSuperStruct(KestoReflection::StructOf<TParent>());
		return *this;
	}

	// The structure's own text form (see UScriptStruct::SetTextForm).
	TStructBuilder& TextForm(UScriptStruct::FExportTextFunc Export, UScriptStruct::FImportTextFunc Import)
	{
		Struct->SetTextForm(Export, Import);
		return *this;
	}

private:
	UScriptStruct* Struct;
};

template <typename E>
class TEnumBuilder
{
public:
	explicit TEnumBuilder(UEnum* InEnum) : Enum(InEnum) {}

	// An entry by its short name; DisplayName becomes its DisplayName metadata.
	TEnumBuilder& Value(E InValue, const char* ShortName, const char* DisplayName = nullptr)
	{
		FString Full = FString(ShortName);
		if (Form != UEnum::ECppForm::Regular)
		{
			Full = Enum->CppType + TEXT("::") + Full;
		}
		const int32 Index = Entries.Add(TPair<FName, int64>(FName(Full), static_cast<int64>(InValue)));
		if (DisplayName)
		{
			EntryMetaList.Add(TPair<int32, TPair<FName, FString>>(Index, TPair<FName, FString>(FName("DisplayName"), FString(DisplayName))));
		}
		return *this;
	}
	TEnumBuilder& EntryMeta(const char* Key, const char* MetaValue)
	{
		check(Entries.Num() > 0);
		EntryMetaList.Add(TPair<int32, TPair<FName, FString>>(Entries.Num() - 1,
			TPair<FName, FString>(KestoReflection::NameFromAnsi(Key), FString(MetaValue))));
		return *this;
	}
	TEnumBuilder& Meta(const char* Key, const char* MetaValue)
	{
		Enum->UField::SetMetaData(KestoReflection::NameFromAnsi(Key), FString(MetaValue));
		return *this;
	}
	// Namespaced (namespace E { enum Type }) enumerations name their entries "E::Value".
	TEnumBuilder& CppForm(UEnum::ECppForm InForm)
	{
		Form = InForm;
		return *this;
	}

	void Finish() { KestoReflection::FinishNativeEnum(Enum, Entries, Form, EntryMetaList); }

private:
	UEnum* Enum;
	UEnum::ECppForm Form = !std::is_convertible_v<E, std::underlying_type_t<E>> ? UEnum::ECppForm::EnumClass : UEnum::ECppForm::Regular;
	TArray<TPair<FName, int64>> Entries;
	TArray<TPair<int32, TPair<FName, FString>>> EntryMetaList;
};

#define KESTO_CONCAT_INNER(A, B) A##B
#define KESTO_CONCAT(A, B) KESTO_CONCAT_INNER(A, B)

// In one .cpp next to the class: the braces that follow are its registration
// function, with the builder B:
//   KESTO_IMPLEMENT_CLASS(UMyLib, "/Script/MyModule", CLASS_None)
//   {
//       B.Function<&UMyLib::Add>("Add", FUNC_BlueprintCallable | FUNC_BlueprintPure, {"A", "B"});
//   }
#define KESTO_IMPLEMENT_CLASS_NAMED(TClass, ReflectedName, PackageName, ClassFlags) \
	UClass* TClass::StaticClass() \
	{ \
		static ::KestoReflection::TLazyState<UClass> State; \
		return ::KestoReflection::GetOrBuildClass<TClass>(State, TEXT(PackageName), TEXT(#TClass), ClassFlags, ReflectedName); \
	} \
	const TCHAR* TClass::StaticPackage() { return TEXT(PackageName); } \
	static ::KestoReflection::FRegistrar KESTO_CONCAT(KestoRegistrar_, TClass)( \
		TEXT(PackageName), TEXT(#TClass), []() -> UObject* { return TClass::StaticClass(); }); \
	void KestoRegisterReflection([[maybe_unused]] TClassBuilder<TClass>& B)

#define KESTO_IMPLEMENT_CLASS(TClass, PackageName, ClassFlags) KESTO_IMPLEMENT_CLASS_NAMED(TClass, nullptr, PackageName, ClassFlags)

// Inside a structure's body: its StaticStruct() and registration hook.
#define KESTO_DECLARE_STRUCT(TStruct) \
public: \
	static UScriptStruct* StaticStruct(); \
	friend void KestoRegisterReflection(TStructBuilder<TStruct>& B); \
public:

#define KESTO_IMPLEMENT_STRUCT_NAMED(TStruct, ReflectedName, PackageName) \
	UScriptStruct* TStruct::StaticStruct() \
	{ \
		static ::KestoReflection::TLazyState<UScriptStruct> State; \
		return ::KestoReflection::GetOrBuildStruct<TStruct>(State, TEXT(PackageName), TEXT(#TStruct), ReflectedName); \
	} \
	static ::KestoReflection::FRegistrar KESTO_CONCAT(KestoRegistrar_, TStruct)( \
		TEXT(PackageName), TEXT(#TStruct), []() -> UObject* { return TStruct::StaticStruct(); }); \
	void KestoRegisterReflection([[maybe_unused]] TStructBuilder<TStruct>& B)

#define KESTO_IMPLEMENT_STRUCT(TStruct, PackageName) KESTO_IMPLEMENT_STRUCT_NAMED(TStruct, nullptr, PackageName)

// For a structure declared elsewhere (no StaticStruct() of its own): declare
// in a header, implement in one .cpp.
#define KESTO_DECLARE_EXTERNAL_STRUCT(TStruct) \
	template <> \
	struct TBaseStructure<TStruct> \
	{ \
		static UScriptStruct* Get(); \
	}; \
	void KestoRegisterReflection(TStructBuilder<TStruct>& B);

#define KESTO_IMPLEMENT_EXTERNAL_STRUCT(TStruct, ReflectedName, PackageName) \
	UScriptStruct* TBaseStructure<TStruct>::Get() \
	{ \
		static ::KestoReflection::TLazyState<UScriptStruct> State; \
		return ::KestoReflection::GetOrBuildStruct<TStruct>(State, TEXT(PackageName), TEXT(#TStruct), TEXT(ReflectedName)); \
	} \
	static ::KestoReflection::FRegistrar KESTO_CONCAT(KestoRegistrar_, TStruct)( \
		TEXT(PackageName), TEXT(#TStruct), []() -> UObject* { return TBaseStructure<TStruct>::Get(); }); \
	void KestoRegisterReflection([[maybe_unused]] TStructBuilder<TStruct>& B)

// After an enumeration's declaration (at global scope).
#define KESTO_DECLARE_ENUM(TEnum) \
	template <> \
	struct TKestoEnumInfo<TEnum> \
	{ \
		static constexpr bool bReflected = true; \
		static UEnum* Get(); \
	}; \
	void KestoRegisterReflection(TEnumBuilder<TEnum>& B);

#define KESTO_IMPLEMENT_ENUM(TEnum, PackageName) \
	UEnum* TKestoEnumInfo<TEnum>::Get() \
	{ \
		static ::KestoReflection::TLazyState<UEnum> State; \
		return ::KestoReflection::GetOrBuildEnum<TEnum>(State, TEXT(PackageName), TEXT(#TEnum)); \
	} \
	static ::KestoReflection::FRegistrar KESTO_CONCAT(KestoRegistrar_, TEnum)( \
		TEXT(PackageName), TEXT(#TEnum), []() -> UObject* { return TKestoEnumInfo<TEnum>::Get(); }); \
	void KestoRegisterReflection([[maybe_unused]] TEnumBuilder<TEnum>& B)

// ---- run-time definitions (content's structures, classes and functions) ----
namespace KestoReflection
{
	// A property of C++ type T for a run-time structure or class: it gets its
	// place when the structure is linked (Finalize / first object).
	template <typename T>
	FProperty* AddRuntimeProperty(UStruct* Struct, FName Name, EPropertyFlags Flags = CPF_None)
	{
		FProperty* P = CreateProperty<T>(Struct, Name, 0, Flags);
		P->ClearPlace();
		Struct->AddCppProperty(P);
		return P;
	}

	// Properties whose types exist only at run time (content's structures).
	// They take ownership of the inner properties given (made with
	// MakeParameter<T>, MakeStructProperty or another of these).
	FProperty* MakeStructProperty(FFieldVariant Owner, FName Name, UScriptStruct* Struct, EPropertyFlags Flags = CPF_None);
	FProperty* MakeRuntimeArrayProperty(FFieldVariant Owner, FName Name, FProperty* Inner, EPropertyFlags Flags = CPF_None);
	// Sets and maps keep the storage rules of TSet/TMap: a removal leaves a
	// hole, the hole freed last is filled first, iteration runs in slot order.
	FProperty* MakeRuntimeSetProperty(FFieldVariant Owner, FName Name, FProperty* Element, EPropertyFlags Flags = CPF_None);
	FProperty* MakeRuntimeMapProperty(FFieldVariant Owner, FName Name, FProperty* Key, FProperty* Value, EPropertyFlags Flags = CPF_None);
	// Adds a property made as above to a run-time structure or class (its place comes when it is linked).
	FProperty* AddRuntimeField(UStruct* Struct, FProperty* Property);

	// Shorthands: a field holding a (possibly run-time) structure, or an array of one.
	FProperty* AddRuntimeStructProperty(UStruct* Struct, FName Name, UScriptStruct* FieldStruct, EPropertyFlags Flags = CPF_None);
	FProperty* MakeRuntimeStructArrayProperty(FFieldVariant Owner, FName Name, UScriptStruct* ElementStruct, EPropertyFlags Flags);
	FProperty* AddRuntimeStructArrayProperty(UStruct* Struct, FName Name, UScriptStruct* ElementStruct, EPropertyFlags Flags = CPF_None);

	// A standalone property of C++ type T (a parameter of a content function).
	template <typename T>
	FProperty* MakeParameter(FName Name, EPropertyFlags Flags = CPF_Parm)
	{
		FProperty* P = CreateProperty<T>(nullptr, Name, 0, Flags);
		P->ClearPlace();
		return P;
	}

	template <typename L>
	struct TLambdaTraits : TLambdaTraits<decltype(&L::operator())> {};
	template <typename R, typename C, typename Self, typename... A>
	struct TLambdaTraits<R (C::*)(Self, A...) const>
	{
		using Ret = R;
		using Args = std::tuple<A...>;
	};
	template <typename R, typename C, typename Self, typename... A>
	struct TLambdaTraits<R (C::*)(Self, A...)>
	{
		using Ret = R;
		using Args = std::tuple<A...>;
	};

	// Calls Body with references into the parameter block of Function.
	template <typename R, typename... A, typename L, size_t... I>
	void CallLambdaOnBlock(L& Body, UObject* Self, void* Parms, const TArray<FProperty*>& Params, std::index_sequence<I...>)
	{
		uint8* Block = static_cast<uint8*>(Parms);
		if constexpr (std::is_void_v<R>)
		{
			Body(Self, static_cast<A>(*reinterpret_cast<TParamValue<A>*>(Block + Params[I]->GetOffset_ForUFunction()))...);
		}
		else
		{
			*reinterpret_cast<TParamValue<R>*>(Block + Params.Last()->GetOffset_ForUFunction()) =
				Body(Self, static_cast<A>(*reinterpret_cast<TParamValue<A>*>(Block + Params[I]->GetOffset_ForUFunction()))...);
		}
	}

	template <typename R, typename Tuple>
	struct TLambdaBinder;
	template <typename R, typename... A>
	struct TLambdaBinder<R, std::tuple<A...>>
	{
		// Checks that the function's parameters are A... (and the return value R).
		static bool Matches(const UFunction* Function)
		{
			const TArray<FProperty*> Params = Function->GetParameters();
			const int32 Expected = static_cast<int32>(sizeof...(A)) + (std::is_void_v<R> ? 0 : 1);
			if (Params.Num() != Expected)
			{
				return false;
			}
			int32 Index = 0;
			bool bOk = true;
			((bOk = bOk && Params[Index++]->GetNativeTypeId() == KestoTypeId<TParamValue<A>>()), ...);
			if constexpr (!std::is_void_v<R>)
			{
				bOk = bOk && Params.Last()->GetNativeTypeId() == KestoTypeId<TParamValue<R>>()
					&& Params.Last()->HasAnyPropertyFlags(CPF_ReturnParm);
			}
			return bOk;
		}

		template <typename L>
		static FScriptFunctionBody Bind(UFunction* Function, L Body)
		{
			return [Function, Body](UObject* Self, void* Parms) mutable
			{
				CallLambdaOnBlock<R, A...>(Body, Self, Parms, Function->GetParameters(), std::index_sequence_for<A...>{});
			};
		}

		static void AddParams(UFunction* Function, std::initializer_list<FParamSpec> Specs) { AddParameters<R, A...>(Function, Specs); }
	};

	UFunction* BeginScriptFunction(UClass* Class, FName Name, EFunctionFlags Flags);
	void EndScriptFunction(UClass* Class, UFunction* Function);
	void LogOverrideMismatch(const UClass* Class, FName Name);
}

// A caller's own variable as an argument of a function of any type: the
// argument carries a property made for T with the variable's name (what such
// functions report in their messages) and the variable's address.
template <typename T>
class TFrameVariable
{
public:
	TFrameVariable(const char* VariableName, T& InVariable)
		: Property(KestoReflection::MakeParameter<T>(FName(VariableName), CPF_None)), Variable(&InVariable)
	{
	}
	~TFrameVariable() { delete Property; }
	TFrameVariable(const TFrameVariable&) = delete;
	TFrameVariable& operator=(const TFrameVariable&) = delete;

	FFrameArgument Argument() const { return FFrameArgument{Property, Variable}; }
	operator FFrameArgument() const { return Argument(); }
	FProperty* GetProperty() const { return Property; }

private:
	FProperty* Property;
	T* Variable;
};

// Calls Function with arguments given as (property, address) pairs of the
// caller's variables (a script frame). False when the function abandoned the
// call (an argument of the wrong kind: the frame's context failure flag).
bool CallFunctionWithFrame(UObject* Object, UFunction* Function, TArray<FFrameArgument> Arguments, void* Result = nullptr);

// Content's implementation of an inherited event, written as a lambda
// (UObject* Self, parameters...) -> return value. Null when no super class
// declares the event or the lambda's parameters differ from the event's.
template <typename L>
UFunction* ImplementEvent(UClass* Class, FName EventName, L Body)
{
	using Traits = KestoReflection::TLambdaTraits<L>;
	using Binder = KestoReflection::TLambdaBinder<typename Traits::Ret, typename Traits::Args>;
	UClass* Super = Class ? Class->GetSuperClass() : nullptr;
	UFunction* Declared = Super ? Super->FindFunctionByName(EventName) : nullptr;
	if (!Declared || !Binder::Matches(Declared))
	{
		KestoReflection::LogOverrideMismatch(Class, EventName);
		return nullptr;
	}
	UFunction* Override = Class->OverrideFunction(EventName, FScriptFunctionBody());
	if (Override)
	{
		Override->SetScriptBody(Binder::Bind(Override, MoveTemp(Body)));
	}
	return Override;
}

// A new function of a run-time class, written as a lambda (UObject* Self, parameters...).
template <typename L>
UFunction* AddScriptFunction(UClass* Class, FName Name, EFunctionFlags Flags, std::initializer_list<FParamSpec> Params, L Body)
{
	using Traits = KestoReflection::TLambdaTraits<L>;
	using Binder = KestoReflection::TLambdaBinder<typename Traits::Ret, typename Traits::Args>;
	UFunction* Function = KestoReflection::BeginScriptFunction(Class, Name, Flags);
	Binder::AddParams(Function, Params);
	KestoReflection::EndScriptFunction(Class, Function);
	Function->SetScriptBody(Binder::Bind(Function, MoveTemp(Body)));
	return Function;
}

// ---- calling reflected functions with C++ arguments ----
namespace KestoReflection
{
	void LogCallMismatch(const UFunction* Function, const TCHAR* Why);

	template <typename V>
	bool WriteArgument(const FProperty* Param, uint8* Block, const V& Value)
	{
		void* Dest = Block + Param->GetOffset_ForUFunction();
		if constexpr (!std::is_array_v<V>)
		{
			if (Param->GetNativeTypeId() == KestoTypeId<V>())
			{
				if constexpr (std::is_same_v<V, bool>) { static_cast<const FBoolProperty*>(Param)->SetPropertyValue(Dest, Value); }
				else { *static_cast<V*>(Dest) = Value; }
				return true;
			}
		}
		// What a C++ call converts on its own: an object pointer to a base's,
		// a number to another number type, a string literal to a string or name.
		if constexpr (CObjectPointer<V> || std::is_same_v<V, std::nullptr_t>)
		{
			if (const FObjectPropertyBase* ObjProp = CastField<FObjectPropertyBase>(Param))
			{
				UObject* Object = static_cast<UObject*>(Value);
				if (Object == nullptr || ObjProp->PropertyClass == nullptr || Object->IsA(ObjProp->PropertyClass))
				{
					ObjProp->SetObjectPropertyValue(Dest, Object);
					return true;
				}
			}
		}
		else if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>)
		{
			const FNumericProperty* Numeric = CastField<FNumericProperty>(Param);
			if (Numeric && !Numeric->IsEnum())
			{
				if constexpr (std::is_floating_point_v<V>) { Numeric->SetFloatingPointPropertyValue(Dest, static_cast<double>(Value)); }
				else if constexpr (std::is_signed_v<V>) { Numeric->SetIntPropertyValue(Dest, static_cast<int64>(Value)); }
				else { Numeric->SetIntPropertyValue(Dest, static_cast<uint64>(Value)); }
				return true;
			}
		}
		else
		{
			if constexpr (std::is_constructible_v<FString, const V&>)
			{
				if (Param->GetNativeTypeId() == KestoTypeId<FString>())
				{
					*static_cast<FString*>(Dest) = FString(Value);
					return true;
				}
			}
			if constexpr (std::is_constructible_v<FName, const V&>)
			{
				if (Param->GetNativeTypeId() == KestoTypeId<FName>())
				{
					*static_cast<FName*>(Dest) = FName(Value);
					return true;
				}
			}
		}
		return false;
	}

	template <typename V>
	void ReadBack(const FProperty* Param, const uint8* Block, V& Out)
	{
		if (Param->GetNativeTypeId() == KestoTypeId<V>())
		{
			Out = *reinterpret_cast<const V*>(Block + Param->GetOffset_ForUFunction());
		}
		else if constexpr (CObjectPointer<V>)
		{
			if (const FObjectPropertyBase* ObjProp = CastField<FObjectPropertyBase>(Param))
			{
				Out = static_cast<V>(ObjProp->GetObjectPropertyValue(Block + Param->GetOffset_ForUFunction()));
			}
		}
		else if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>)
		{
			if (const FNumericProperty* Numeric = CastField<FNumericProperty>(Param))
			{
				const void* Src = Block + Param->GetOffset_ForUFunction();
				if constexpr (std::is_floating_point_v<V>) { Out = static_cast<V>(Numeric->GetFloatingPointPropertyValue(Src)); }
				else if (Numeric->IsFloatingPoint()) { Out = SaturatingFromDouble<V>(Numeric->GetFloatingPointPropertyValue(Src)); }
				else if constexpr (std::is_signed_v<V>) { Out = static_cast<V>(Numeric->GetSignedIntPropertyValue(Src)); }
				else { Out = static_cast<V>(Numeric->GetUnsignedIntPropertyValue(Src)); }
			}
		}
	}

	template <typename A>
	constexpr bool IsWritableRef = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;

	// Fills a parameter block of Function from Args (in parameter order), calls
	// it on Object through ProcessEvent, copies out and reference parameters
	// back into the arguments that are non-const lvalues, and the return value
	// into OutReturn. False (nothing called) when the arguments do not match.
	template <typename RetT, typename... ArgTs>
	bool CallWithArguments(UObject* Object, UFunction* Function, RetT* OutReturn, ArgTs&&... Args)
	{
		if (!Object || !Function)
		{
			return false;
		}
		const TArray<FProperty*> Params = Function->GetParameters();
		FProperty* ReturnProp = Function->GetReturnProperty();
		const int32 NumInputs = Params.Num() - (ReturnProp ? 1 : 0);
		if (NumInputs != static_cast<int32>(sizeof...(ArgTs)))
		{
			LogCallMismatch(Function, TEXT("wrong number of arguments"));
			return false;
		}
		uint8* Block = static_cast<uint8*>(Function->AllocateParms());
		bool bOk = true;
		int32 Index = 0;
		((bOk = bOk && WriteArgument<TParamValue<ArgTs>>(Params[Index++], Block, Args)), ...);
		if (!bOk)
		{
			LogCallMismatch(Function, TEXT("argument types differ from the parameters"));
			Function->FreeParms(Block);
			return false;
		}
		Object->ProcessEvent(Function, Block);
		Index = 0;
		(
			[&]
			{
				const FProperty* P = Params[Index++];
				if constexpr (IsWritableRef<ArgTs>)
				{
					if (P->HasAnyPropertyFlags(CPF_OutParm) && !P->HasAnyPropertyFlags(CPF_ConstParm))
					{
						ReadBack<TParamValue<ArgTs>>(P, Block, Args);
					}
				}
			}(),
			...);
		if constexpr (!std::is_void_v<RetT>)
		{
			if (OutReturn && ReturnProp)
			{
				ReadBack<RetT>(ReturnProp, Block, *OutReturn);
			}
		}
		Function->FreeParms(Block);
		return true;
	}
}

// Raises an event (any reflected function) by name on Object: finds the
// function on the object's class (content's override first), fills its
// parameter block from Args and calls it. Outputs are copied back into the
// arguments passed as non-const lvalues. An event content has not
// implemented does nothing and leaves the outputs as they were. False when
// the object or the function is missing or the arguments do not match.
template <typename... ArgTs>
bool RaiseEvent(UObject* Object, FName EventName, ArgTs&&... Args)
{
	UFunction* Function = IsValid(Object) ? Object->FindFunction(EventName) : nullptr;
	return KestoReflection::CallWithArguments<void>(Object, Function, nullptr, Forward<ArgTs>(Args)...);
}

// As RaiseEvent, for an event with a return value: the value content's
// implementation returned, or the type's default when there is none.
template <typename RetT, typename... ArgTs>
RetT RaiseEventWithResult(UObject* Object, FName EventName, ArgTs&&... Args)
{
	RetT Result{};
	UFunction* Function = IsValid(Object) ? Object->FindFunction(EventName) : nullptr;
	KestoReflection::CallWithArguments<RetT>(Object, Function, &Result, Forward<ArgTs>(Args)...);
	return Result;
}
