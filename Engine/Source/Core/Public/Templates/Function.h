/*
 * Type erasure for callables: the two aliases are plain std::function, and TUniqueFunction does
 * the same for callables that can be moved but not copied. Its constructor puts the callable into
 * a heap object behind one virtual call, invoking it forwards the arguments there, and destroying
 * or resetting the wrapper frees it.
 */
#pragma once

// TFunction is std::function. TUniqueFunction holds move-only callables
// (std::move_only_function is not in this standard library yet).

#include <functional>
#include <memory>
#include <type_traits>

#include "CoreTypes.h"

template <typename FuncType>
using TFunction = std::function<FuncType>;

template <typename FuncType>
using TFunctionRef = std::function<FuncType>;

template <typename FuncType>
class TUniqueFunction;

template <typename Ret, typename... ParamTypes>
class TUniqueFunction<Ret(ParamTypes...)>
{
public:
	TUniqueFunction() = default;
	TUniqueFunction(std::nullptr_t) {}
	TUniqueFunction(TUniqueFunction&&) noexcept = default;
	TUniqueFunction& operator=(TUniqueFunction&&) noexcept = default;
	TUniqueFunction(const TUniqueFunction&) = delete;
	TUniqueFunction& operator=(const TUniqueFunction&) = delete;

	// The first condition keeps this template from taking a TUniqueFunction argument, where it
	// would beat the deleted copy constructor for a non-const lvalue.
	template <typename FunctorType,
		typename = std::enable_if_t<!std::is_same_v<std::decay_t<FunctorType>, TUniqueFunction> &&
			std::is_invocable_r_v<Ret, std::decay_t<FunctorType>&, ParamTypes...>>>
	TUniqueFunction(FunctorType&& Functor)
		: Callable(std::make_unique<TModel<std::decay_t<FunctorType>>>(static_cast<FunctorType&&>(Functor)))
	{
	}

	// Const covers only the owning pointer, so a functor with mutable state may still change
	// between calls.
	Ret operator()(ParamTypes... Params) const
	{
		check(Callable != nullptr);
		return Callable->Call(static_cast<ParamTypes&&>(Params)...);
	}

	explicit operator bool() const { return Callable != nullptr; }
	bool IsSet() const { return Callable != nullptr; }
	void Reset() { Callable.reset(); }

private:
	struct FConcept
	{
		// Virtual because Callable deletes the model, and with it the functor, through this base.
		virtual ~FConcept() = default;
		virtual Ret Call(ParamTypes&&... Params) = 0;
	};

	template <typename FunctorType>
	struct TModel final : FConcept
	{
		template <typename F>
		explicit TModel(F&& InFunctor) : Functor(static_cast<F&&>(InFunctor))
		{
		}
		// For a parameter int the argument arrives as int&& and can be moved from; for int& the
		// references collapse and it stays an lvalue.
		Ret Call(ParamTypes&&... Params) override { return std::invoke(Functor, static_cast<ParamTypes&&>(Params)...); }
		FunctorType Functor;
	};

	std::unique_ptr<FConcept> Callable;
};
