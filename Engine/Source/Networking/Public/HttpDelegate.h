#pragma once

// The single-cast native delegates of the HTTP interfaces: a callable plus, when it
// is bound to an object, a test that the object is still there. A delegate bound to
// an object that has gone is not bound any more, so ExecuteIfBound skips it.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "CoreTypes.h"

template <typename FuncType>
class THttpDelegate;

template <typename RetType, typename... ArgTypes>
class THttpDelegate<RetType(ArgTypes...)>
{
public:
	template <typename FunctorType>
	void BindLambda(FunctorType&& Functor)
	{
		Target = std::forward<FunctorType>(Functor);
		IsAlive = nullptr;
	}

	void BindStatic(RetType (*Function)(ArgTypes...))
	{
		Target = Function;
		IsAlive = nullptr;
	}

	// The caller keeps the object alive for as long as the delegate is bound.
	template <typename UserClass, typename MethodType>
	void BindRaw(UserClass* Object, MethodType Method)
	{
		Target = [Object, Method](ArgTypes... Args) -> RetType { return std::invoke(Method, Object, std::forward<ArgTypes>(Args)...); };
		IsAlive = nullptr;
	}

	// Holds the object (a TSharedRef or TSharedPtr) weakly: a call after the last
	// owner let go does nothing.
	template <typename SharedType, typename MethodType>
	void BindSP(const SharedType& Object, MethodType Method)
	{
		using UserClass = typename std::remove_reference_t<decltype(Object.GetStd())>::element_type;
		std::weak_ptr<UserClass> Weak = Object.GetStd();
		Target = [Weak, Method](ArgTypes... Args) -> RetType
		{
			const std::shared_ptr<UserClass> Pinned = Weak.lock();
			if constexpr (std::is_void_v<RetType>)
			{
				if (Pinned)
				{
					std::invoke(Method, Pinned.get(), std::forward<ArgTypes>(Args)...);
				}
			}
			else
			{
				return Pinned ? std::invoke(Method, Pinned.get(), std::forward<ArgTypes>(Args)...) : RetType();
			}
		};
		IsAlive = [Weak] { return !Weak.expired(); };
	}

	// Holds an engine object weakly. Needs the weak object pointer header
	// (UObject/WeakObjectPtr.h) where it is used; the call finds MakeWeakObjectPtr
	// through the object's type.
	template <typename UserClass, typename MethodType>
	void BindUObject(UserClass* Object, MethodType Method)
	{
		auto Weak = MakeWeakObjectPtr(Object);
		Target = [Weak, Method](ArgTypes... Args) -> RetType
		{
			UserClass* Pinned = Weak.Get();
			if constexpr (std::is_void_v<RetType>)
			{
				if (Pinned != nullptr)
				{
					std::invoke(Method, Pinned, std::forward<ArgTypes>(Args)...);
				}
			}
			else
			{
				return Pinned != nullptr ? std::invoke(Method, Pinned, std::forward<ArgTypes>(Args)...) : RetType();
			}
		};
		IsAlive = [Weak] { return Weak.Get() != nullptr; };
	}

	void Unbind()
	{
		Target = nullptr;
		IsAlive = nullptr;
	}

	bool IsBound() const
	{
		return Target && (!IsAlive || IsAlive());
	}

	RetType Execute(ArgTypes... Args) const
	{
		check(IsBound());
		// A copy, so that a target that rebinds this delegate does not destroy itself mid-call.
		const std::function<RetType(ArgTypes...)> Call = Target;
		return Call(std::forward<ArgTypes>(Args)...);
	}

	// Calls the target when it is bound; answers whether it was.
	bool ExecuteIfBound(ArgTypes... Args) const
		requires std::is_void_v<RetType>
	{
		if (!IsBound())
		{
			return false;
		}
		const std::function<RetType(ArgTypes...)> Call = Target;
		Call(std::forward<ArgTypes>(Args)...);
		return true;
	}

private:
	std::function<RetType(ArgTypes...)> Target;
	std::function<bool()> IsAlive;
};
