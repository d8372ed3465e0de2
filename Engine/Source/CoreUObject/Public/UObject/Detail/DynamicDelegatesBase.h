/*
 * Turns a declared delegate type into a class that knows its C++ parameters, on top of the untyped
 * script delegates that store the bindings. A declaration macro derives the new class from one of
 * two templates and gives it its name and parameter names as text. The first call that needs the
 * signature builds it from these and caches it for the type. Binding macros store only an object
 * and a function name; the function itself is looked up and compared with the signature when the
 * delegate is called.
 */
#pragma once

// Typed dynamic delegates (DECLARE_DYNAMIC_DELEGATE_... and
// DECLARE_DYNAMIC_MULTICAST_DELEGATE_...). Each declared type has a
// signature function "<Name>__DelegateSignature" built from its C++
// parameters; a call packs the arguments into a parameter block laid out as
// that signature and calls the bound function through ProcessEvent. A bound
// function whose parameters differ from the signature is not called (a
// mismatched block would corrupt memory); the mismatch is logged.

#include "UObject/Detail/ReflectionBase.h"

namespace KestoReflection
{
	// Where a delegate type's signature lives: the package given by
	// KESTO_IMPLEMENT_DELEGATE_SIGNATURE, else the transient package.
	void RecordDelegateSignaturePackage(const TCHAR* CppName, const TCHAR* PackageName);
	// A plain function cannot know the C++ parameter types, so the caller passes AddParams, which
	// adds the typed parameters to the new signature.
	UDelegateFunction* BuildDelegateSignature(const TCHAR* CppName, bool bMulticast, const char* ParamNames,
		void (*AddParams)(UFunction*, std::initializer_list<FParamSpec>));
	// "&UMyClass::OnThing" -> "OnThing".
	FName FunctionNameFromQualified(const TCHAR* Qualified);
	// Serves both failures of Execute: no function found, and a function that does not fit the
	// signature.
	void LogUnboundExecute(const FScriptDelegate& Delegate, const UFunction* Signature);

	struct FDelegateSignatureRegistrar
	{
		// The package is recorded before the builder, so that the builder finds it whenever it
		// runs.
		FDelegateSignatureRegistrar(const TCHAR* PackageName, const TCHAR* CppName, FTypeBuilderFunc Builder)
		{
			RecordDelegateSignaturePackage(CppName, PackageName);
			RecordCompiledInType(PackageName, CppName, Builder);
		}
	};

	// Returns the one signature of a delegate type, building it on the first call from any thread.
	// Only the building call uses bMulticast; later calls get the cached function whatever they
	// pass.
	template <typename Derived, typename RetT, typename... ArgTs>
	UFunction* DelegateSignatureOf(bool bMulticast)
	{
		// Each combination of template arguments has its own static State, and since Derived is
		// among them, two delegate types with equal parameters still have separate signatures.
		static TLazyState<UFunction> State;
		// The usual path takes no lock. The acquire pairs with the release below, so a thread that
		// sees the pointer also sees the finished function behind it.
		if (UFunction* Done = State.Done.load(std::memory_order_acquire))
		{
			return Done;
		}
		// The mutex is recursive, so a build that comes back to registration on the same thread
		// does not block itself.
		std::lock_guard<std::recursive_mutex> Lock(RegistrationMutex());
		// Another thread may have built the signature while this one waited for the lock; without
		// this second look it would be built twice.
		if (UFunction* Done = State.Done.load(std::memory_order_acquire))
		{
			return Done;
		}
		// The lambda captures nothing, which is what lets it convert to the plain function pointer
		// that BuildDelegateSignature takes. The types reach it through the template arguments
		// instead.
		UFunction* Sig = BuildDelegateSignature(Derived::KestoDelegateName, bMulticast, Derived::KestoParamNames,
			[](UFunction* F, std::initializer_list<FParamSpec> Specs) { AddParameters<RetT, ArgTs...>(F, Specs); });
		// Stored only after the build is complete, because readers on the path without the lock
		// use the pointer at once.
		State.Done.store(Sig, std::memory_order_release);
		return Sig;
	}
}

// A delegate with at most one binding. Derived is the declared class itself, passed down so that
// the signature code can read its KestoDelegateName and KestoParamNames.
template <typename Derived, typename RetT, typename... ArgTs>
class TBaseDynamicDelegate : public FScriptDelegate
{
public:
	// These two constants let templates recognise a dynamic delegate, and tell the single from the
	// multicast kind, from the type alone.
	static constexpr bool KestoIsDynamicDelegate = true;
	static constexpr bool KestoIsMulticast = false;

	TBaseDynamicDelegate() = default;
	// Takes over an untyped binding without comparing it with this type's signature; that happens
	// when the delegate is called.
	explicit TBaseDynamicDelegate(const FScriptDelegate& Other) : FScriptDelegate(Other) {}

	// The false marks the signature as that of a single delegate; the multicast template passes
	// true.
	static UFunction* StaticSignature() { return KestoReflection::DelegateSignatureOf<Derived, RetT, ArgTs...>(false); }

	// Calls the bound function; the type's default result when not bound.
	RetT Execute(ArgTs... Args) const
	{
		UObject* Object = GetUObject();
		// The name is looked up again on every call, so nothing has to be updated here between
		// binding and calling. Without an object there is no lookup and Target stays null.
		UFunction* Target = Object ? Object->FindFunction(GetFunctionName()) : nullptr;
		// The null test has to come first, since the comparison is made on Target.
		if (!Target || !Target->IsSignatureCompatibleWith(StaticSignature()))
		{
			KestoReflection::LogUnboundExecute(*this, StaticSignature());
			// A void delegate has no value to return, so the branch is chosen at compile time. An
			// int32 delegate returns 0 here.
			if constexpr (!std::is_void_v<RetT>) { return RetT{}; }
			else { return; }
		}
		if constexpr (std::is_void_v<RetT>)
		{
			// A void function has no result storage, hence the null pointer.
			KestoReflection::CallWithArguments<void>(Object, Target, nullptr, Args...);
		}
		else
		{
			// Starts from the default value, so a call that writes no result still returns
			// something defined, such as 0 for int32. This requires RetT to be constructible from
			// empty braces.
			RetT Result{};
			KestoReflection::CallWithArguments<RetT>(Object, Target, &Result, Args...);
			return Result;
		}
	}

	// Calls the bound function when there is one; answers whether it did.
	bool ExecuteIfBound(ArgTs... Args) const
	{
		// Makes the same checks as Execute but logs nothing: a missing object, an unknown function
		// and a mismatched signature all answer false.
		UObject* Object = GetUObject();
		UFunction* Target = Object ? Object->FindFunction(GetFunctionName()) : nullptr;
		if (!Target || !Target->IsSignatureCompatibleWith(StaticSignature()))
		{
			return false;
		}
		if constexpr (std::is_void_v<RetT>)
		{
			return KestoReflection::CallWithArguments<void>(Object, Target, nullptr, Args...);
		}
		else
		{
			// The call needs storage for the function's return value even though the value is
			// dropped; only the success flag goes back to the caller.
			RetT Result{};
			return KestoReflection::CallWithArguments<RetT>(Object, Target, &Result, Args...);
		}
	}

	void __Internal_BindDynamic(UObject* InObject, FName InFunctionName) { BindUFunction(InObject, InFunctionName); }
};

// A delegate with a list of bindings. There is no RetT: the signature is built with void, so its
// parameters correspond one to one to ArgTs.
template <typename Derived, typename... ArgTs>
class TBaseDynamicMulticastDelegate : public FMulticastScriptDelegate
{
public:
	static constexpr bool KestoIsDynamicDelegate = true;
	static constexpr bool KestoIsMulticast = true;

	static UFunction* StaticSignature() { return KestoReflection::DelegateSignatureOf<Derived, void, ArgTs...>(true); }

	// Calls every live binding in order, all on one parameter block (a later
	// binding sees what an earlier one wrote into out parameters).
	void Broadcast(ArgTs... Args) const
	{
		// Out parameters are read back before a listener's collection runs.
		FCollectGarbageDeferral Deferral;
		UFunction* Signature = StaticSignature();
		// The block comes with its parameters already initialised and belongs to this call, which
		// must give it back through FreeParms. It is made even when nothing is bound.
		uint8* Block = static_cast<uint8*>(Signature->AllocateParms());
		const TArray<FProperty*> Params = Signature->GetParameters();
		// Index walks through Params in step with ArgTs. The comma fold runs strictly left to
		// right, so for (int32, float&) the int32 goes to Params[0] and the float to Params[1].
		int32 Index = 0;
		((KestoReflection::WriteArgument<KestoReflection::TParamValue<ArgTs>>(Params[Index++], Block, Args)), ...);
		ProcessMulticastDelegate(Block, Signature);
		// The fold above left Index at the number of parameters; the second walk must start at 0
		// again.
		Index = 0;
		(
			[&]
			{
				// Advances for parameters that are not read back too. With (int32, float&) the
				// int32 moves Index from 0 to 1 and does nothing else, so the float is matched
				// with Params[1].
				const FProperty* P = Params[Index++];
				// Decided at compile time, so that no ReadBack is instantiated for arguments that
				// cannot be written to.
				if constexpr (KestoReflection::IsWritableRef<ArgTs>)
				{
					// The property flags must agree as well: an output that is not const.
					if (P->HasAnyPropertyFlags(CPF_OutParm) && !P->HasAnyPropertyFlags(CPF_ConstParm))
					{
						// Args is a reference to the caller's own variable here, so this write is
						// what the caller of Broadcast sees.
						KestoReflection::ReadBack<KestoReflection::TParamValue<ArgTs>>(P, Block, Args);
					}
				}
			}(),
			...);
		// Has to follow the read-back, which still takes its values from the block.
		Signature->FreeParms(Block);
	}

	using FMulticastScriptDelegate::ProcessMulticastDelegate;

	// Declaring this name would hide the base class's functions of the same name; the using
	// declaration above keeps them reachable.
	void ProcessMulticastDelegate(void* Parameters, const UFunction* Signature) const;

	bool IsAlreadyBound(const UObject* InObject, FName InFunctionName) const { return Contains(InObject, InFunctionName); }
	void __Internal_AddDynamic(UObject* InObject, FName InFunctionName)
	{
		// Wraps the object and name in a single delegate, the form in which the list takes its
		// entries.
		FScriptDelegate D;
		D.BindUFunction(InObject, InFunctionName);
		Add(D);
	}
	void __Internal_AddUniqueDynamic(UObject* InObject, FName InFunctionName)
	{
		FScriptDelegate D;
		D.BindUFunction(InObject, InFunctionName);
		// AddUnique rather than Add, so that binding the same object and function again does not
		// make a second entry.
		AddUnique(D);
	}
	// Needs the same object and function name that were given when binding.
	void __Internal_RemoveDynamic(UObject* InObject, FName InFunctionName) { Remove(InObject, InFunctionName); }
	// The function behind the IsAlreadyBound macro, which takes over two-argument calls written
	// with the plain name.
	bool __Internal_IsAlreadyBound(UObject* InObject, FName InFunctionName) const { return Contains(InObject, InFunctionName); }
};

namespace KestoReflection
{
	// Broadcast over a copy of the list; bindings whose function does not
	// match the signature are skipped; dead bindings are dropped afterwards.
	void ProcessMulticastWithSignature(const FMulticastScriptDelegate& Delegate, void* Parameters, const UFunction* Signature);
}

// Defined outside the class because ProcessMulticastWithSignature is declared only just above, and
// a qualified name must be known where the template is defined.
template <typename Derived, typename... ArgTs>
void TBaseDynamicMulticastDelegate<Derived, ArgTs...>::ProcessMulticastDelegate(void* Parameters, const UFunction* Signature) const
{
	// Both the caller's block and its signature are passed on, as each binding is checked against
	// the signature before it runs on the block.
	KestoReflection::ProcessMulticastWithSignature(*this, Parameters, Signature);
}

// Names the package that holds a delegate type's signature (in one .cpp).
#define KESTO_IMPLEMENT_DELEGATE_SIGNATURE(TDelegate, PackageName) \
	static ::KestoReflection::FDelegateSignatureRegistrar KESTO_CONCAT(KestoRegistrar_, TDelegate)( \
		TEXT(PackageName), TEXT(#TDelegate), []() -> UObject* { return TDelegate::StaticSignature(); });

// FuncName is only turned into text, so the compiler does not check that the function exists;
// "&UMyClass::OnThing" is stored as "OnThing". The binding macros are written after a dot or
// arrow, as in Delegate.BindDynamic(this, &UMyClass::OnThing).
#define BindDynamic(UserObject, FuncName) __Internal_BindDynamic(UserObject, ::KestoReflection::FunctionNameFromQualified(TEXT(#FuncName)))
#define AddDynamic(UserObject, FuncName) __Internal_AddDynamic(UserObject, ::KestoReflection::FunctionNameFromQualified(TEXT(#FuncName)))
#define AddUniqueDynamic(UserObject, FuncName) \
	__Internal_AddUniqueDynamic(UserObject, ::KestoReflection::FunctionNameFromQualified(TEXT(#FuncName)))
#define RemoveDynamic(UserObject, FuncName) __Internal_RemoveDynamic(UserObject, ::KestoReflection::FunctionNameFromQualified(TEXT(#FuncName)))
// Must stay below the multicast template: defined earlier, this macro would also expand in the
// declaration of the member function of the same name, which has two parameters as well.
#define IsAlreadyBound(UserObject, FuncName) __Internal_IsAlreadyBound(UserObject, ::KestoReflection::FunctionNameFromQualified(TEXT(#FuncName)))

// The base class comes last as a variable argument because it contains commas, which the
// preprocessor would otherwise take as separate arguments.
// DECLARE_DYNAMIC_DELEGATE_OneParam(FOnHit, int32, Damage) gives class FOnHit, derived from
// TBaseDynamicDelegate<FOnHit, void, int32>, with the texts "FOnHit" and "Damage".
#define KESTO_DYNAMIC_DELEGATE_CLASS(Name, ParamNames, ...) \
	class Name : public __VA_ARGS__ \
	{ \
	public: \
		static constexpr const TCHAR* KestoDelegateName = TEXT(#Name); \
		static constexpr const char* KestoParamNames = ParamNames; \
	};

// The declaration macros, zero to nine parameters (generated list).
#define DECLARE_DYNAMIC_DELEGATE(Name) KESTO_DYNAMIC_DELEGATE_CLASS(Name, "", TBaseDynamicDelegate<Name, void>)
// RetVal forms put RetType where the plain forms have void. Multicast delegates have no such form.
#define DECLARE_DYNAMIC_DELEGATE_RetVal(RetType, Name) KESTO_DYNAMIC_DELEGATE_CLASS(Name, "", TBaseDynamicDelegate<Name, RetType>)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE(Name) KESTO_DYNAMIC_DELEGATE_CLASS(Name, "", TBaseDynamicMulticastDelegate<Name>)
// Sparse forms ignore OwningClass and DelegateName and declare an ordinary multicast delegate,
// with its full list stored in the object.
#define DECLARE_DYNAMIC_MULTICAST_SPARSE_DELEGATE(Name, OwningClass, DelegateName) DECLARE_DYNAMIC_MULTICAST_DELEGATE(Name)
// Type and name are separate macro arguments, so a type with a comma outside parentheses, such as
// TMap<FName, int32>, needs an alias first.
#define DECLARE_DYNAMIC_DELEGATE_OneParam(Name, T1, N1) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1, TBaseDynamicDelegate<Name, void, T1>)
#define DECLARE_DYNAMIC_DELEGATE_RetVal_OneParam(RetType, Name, T1, N1) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1, TBaseDynamicDelegate<Name, RetType, T1>)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(Name, T1, N1) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1, TBaseDynamicMulticastDelegate<Name, T1>)
#define DECLARE_DYNAMIC_MULTICAST_SPARSE_DELEGATE_OneParam(Name, OwningClass, DelegateName, T1, N1) DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(Name, T1, N1)
// Adjacent string literals join, so the names Damage and Time become the single text
// "Damage,Time".
#define DECLARE_DYNAMIC_DELEGATE_TwoParams(Name, T1, N1, T2, N2) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2, TBaseDynamicDelegate<Name, void, T1, T2>)
#define DECLARE_DYNAMIC_DELEGATE_RetVal_TwoParams(RetType, Name, T1, N1, T2, N2) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2, TBaseDynamicDelegate<Name, RetType, T1, T2>)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(Name, T1, N1, T2, N2) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2, TBaseDynamicMulticastDelegate<Name, T1, T2>)
#define DECLARE_DYNAMIC_MULTICAST_SPARSE_DELEGATE_TwoParams(Name, OwningClass, DelegateName, T1, N1, T2, N2) DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(Name, T1, N1, T2, N2)
#define DECLARE_DYNAMIC_DELEGATE_ThreeParams(Name, T1, N1, T2, N2, T3, N3) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3, TBaseDynamicDelegate<Name, void, T1, T2, T3>)
#define DECLARE_DYNAMIC_DELEGATE_RetVal_ThreeParams(RetType, Name, T1, N1, T2, N2, T3, N3) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3, TBaseDynamicDelegate<Name, RetType, T1, T2, T3>)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(Name, T1, N1, T2, N2, T3, N3) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3, TBaseDynamicMulticastDelegate<Name, T1, T2, T3>)
#define DECLARE_DYNAMIC_MULTICAST_SPARSE_DELEGATE_ThreeParams(Name, OwningClass, DelegateName, T1, N1, T2, N2, T3, N3) DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(Name, T1, N1, T2, N2, T3, N3)
#define DECLARE_DYNAMIC_DELEGATE_FourParams(Name, T1, N1, T2, N2, T3, N3, T4, N4) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4, TBaseDynamicDelegate<Name, void, T1, T2, T3, T4>)
#define DECLARE_DYNAMIC_DELEGATE_RetVal_FourParams(RetType, Name, T1, N1, T2, N2, T3, N3, T4, N4) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4, TBaseDynamicDelegate<Name, RetType, T1, T2, T3, T4>)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_FourParams(Name, T1, N1, T2, N2, T3, N3, T4, N4) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4, TBaseDynamicMulticastDelegate<Name, T1, T2, T3, T4>)
#define DECLARE_DYNAMIC_MULTICAST_SPARSE_DELEGATE_FourParams(Name, OwningClass, DelegateName, T1, N1, T2, N2, T3, N3, T4, N4) DECLARE_DYNAMIC_MULTICAST_DELEGATE_FourParams(Name, T1, N1, T2, N2, T3, N3, T4, N4)
// The names and the types must be listed in the same order and number, since they are handed over
// separately: names as one text, types as template arguments.
#define DECLARE_DYNAMIC_DELEGATE_FiveParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4 "," #N5, TBaseDynamicDelegate<Name, void, T1, T2, T3, T4, T5>)
#define DECLARE_DYNAMIC_DELEGATE_RetVal_FiveParams(RetType, Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4 "," #N5, TBaseDynamicDelegate<Name, RetType, T1, T2, T3, T4, T5>)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_FiveParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4 "," #N5, TBaseDynamicMulticastDelegate<Name, T1, T2, T3, T4, T5>)
#define DECLARE_DYNAMIC_MULTICAST_SPARSE_DELEGATE_FiveParams(Name, OwningClass, DelegateName, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5) DECLARE_DYNAMIC_MULTICAST_DELEGATE_FiveParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5)
#define DECLARE_DYNAMIC_DELEGATE_SixParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4 "," #N5 "," #N6, TBaseDynamicDelegate<Name, void, T1, T2, T3, T4, T5, T6>)
#define DECLARE_DYNAMIC_DELEGATE_RetVal_SixParams(RetType, Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4 "," #N5 "," #N6, TBaseDynamicDelegate<Name, RetType, T1, T2, T3, T4, T5, T6>)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_SixParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4 "," #N5 "," #N6, TBaseDynamicMulticastDelegate<Name, T1, T2, T3, T4, T5, T6>)
#define DECLARE_DYNAMIC_MULTICAST_SPARSE_DELEGATE_SixParams(Name, OwningClass, DelegateName, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6) DECLARE_DYNAMIC_MULTICAST_DELEGATE_SixParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6)
#define DECLARE_DYNAMIC_DELEGATE_SevenParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6, T7, N7) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4 "," #N5 "," #N6 "," #N7, TBaseDynamicDelegate<Name, void, T1, T2, T3, T4, T5, T6, T7>)
#define DECLARE_DYNAMIC_DELEGATE_RetVal_SevenParams(RetType, Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6, T7, N7) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4 "," #N5 "," #N6 "," #N7, TBaseDynamicDelegate<Name, RetType, T1, T2, T3, T4, T5, T6, T7>)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_SevenParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6, T7, N7) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4 "," #N5 "," #N6 "," #N7, TBaseDynamicMulticastDelegate<Name, T1, T2, T3, T4, T5, T6, T7>)
#define DECLARE_DYNAMIC_MULTICAST_SPARSE_DELEGATE_SevenParams(Name, OwningClass, DelegateName, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6, T7, N7) DECLARE_DYNAMIC_MULTICAST_DELEGATE_SevenParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6, T7, N7)
#define DECLARE_DYNAMIC_DELEGATE_EightParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6, T7, N7, T8, N8) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4 "," #N5 "," #N6 "," #N7 "," #N8, TBaseDynamicDelegate<Name, void, T1, T2, T3, T4, T5, T6, T7, T8>)
#define DECLARE_DYNAMIC_DELEGATE_RetVal_EightParams(RetType, Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6, T7, N7, T8, N8) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4 "," #N5 "," #N6 "," #N7 "," #N8, TBaseDynamicDelegate<Name, RetType, T1, T2, T3, T4, T5, T6, T7, T8>)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_EightParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6, T7, N7, T8, N8) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4 "," #N5 "," #N6 "," #N7 "," #N8, TBaseDynamicMulticastDelegate<Name, T1, T2, T3, T4, T5, T6, T7, T8>)
#define DECLARE_DYNAMIC_MULTICAST_SPARSE_DELEGATE_EightParams(Name, OwningClass, DelegateName, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6, T7, N7, T8, N8) DECLARE_DYNAMIC_MULTICAST_DELEGATE_EightParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6, T7, N7, T8, N8)
#define DECLARE_DYNAMIC_DELEGATE_NineParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6, T7, N7, T8, N8, T9, N9) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4 "," #N5 "," #N6 "," #N7 "," #N8 "," #N9, TBaseDynamicDelegate<Name, void, T1, T2, T3, T4, T5, T6, T7, T8, T9>)
#define DECLARE_DYNAMIC_DELEGATE_RetVal_NineParams(RetType, Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6, T7, N7, T8, N8, T9, N9) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4 "," #N5 "," #N6 "," #N7 "," #N8 "," #N9, TBaseDynamicDelegate<Name, RetType, T1, T2, T3, T4, T5, T6, T7, T8, T9>)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_NineParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6, T7, N7, T8, N8, T9, N9) KESTO_DYNAMIC_DELEGATE_CLASS(Name, #N1 "," #N2 "," #N3 "," #N4 "," #N5 "," #N6 "," #N7 "," #N8 "," #N9, TBaseDynamicMulticastDelegate<Name, T1, T2, T3, T4, T5, T6, T7, T8, T9>)
// Nine is the largest count here; a longer list needs all four forms: plain, RetVal, multicast and
// sparse.
#define DECLARE_DYNAMIC_MULTICAST_SPARSE_DELEGATE_NineParams(Name, OwningClass, DelegateName, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6, T7, N7, T8, N8, T9, N9) DECLARE_DYNAMIC_MULTICAST_DELEGATE_NineParams(Name, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6, T7, N7, T8, N8, T9, N9)
