/*
 * Basic building blocks that other templates rely on: casts for moving and forwarding, swapping,
 * type traits, a scope guard and comparison functors. The functors can be wrapped in one another,
 * to compare what pointers point at or to reverse an order, and the wrappers refer to the inner
 * predicate without copying it.
 */
#pragma once

#include <type_traits>
#include <utility>

#include "CoreTypes.h"

template <typename T>
constexpr std::remove_reference_t<T>&& MoveTemp(T&& Obj) noexcept
{
	static_assert(!std::is_const_v<std::remove_reference_t<T>>, "MoveTemp of a const object copies it");
	return static_cast<std::remove_reference_t<T>&&>(Obj);
}

// Accepts const objects, unlike MoveTemp; the result is then a const rvalue, which usually ends up
// being copied.
template <typename T>
constexpr std::remove_reference_t<T>&& MoveTempIfPossible(T&& Obj) noexcept
{
	return static_cast<std::remove_reference_t<T>&&>(Obj);
}

template <typename T>
constexpr T&& Forward(std::remove_reference_t<T>& Obj) noexcept
{
	return static_cast<T&&>(Obj);
}

template <typename T>
constexpr T&& Forward(std::remove_reference_t<T>&& Obj) noexcept
{
	return static_cast<T&&>(Obj);
}

// Makes a copy on purpose, for handing to something that takes an rvalue while Val stays intact.
template <typename T>
constexpr T CopyTemp(const T& Val)
{
	return Val;
}

template <typename T>
constexpr void Swap(T& A, T& B) noexcept(std::is_nothrow_move_constructible_v<T>)
{
	T Tmp(static_cast<T&&>(A));
	A = static_cast<T&&>(B);
	B = static_cast<T&&>(Tmp);
}

// Swaps the two objects; ExchangeValue is the one that stores a new value and returns the old.
template <typename T>
constexpr void Exchange(T& A, T& B)
{
	Swap(A, B);
}

template <typename T, typename U = T>
constexpr T ExchangeValue(T& Obj, U&& NewValue)
{
	return std::exchange(Obj, static_cast<U&&>(NewValue));
}

template <typename T>
struct TRemoveReference
{
	using Type = std::remove_reference_t<T>;
};

template <typename T>
struct TDecay
{
	using Type = std::decay_t<T>;
};

// Aliases the standard trait, so the result is read as type, not Type as in the structs above.
template <typename T>
using TRemovePointer = std::remove_pointer<T>;

template <typename A, typename B>
using TIsSame = std::is_same<A, B>;

template <typename T>
using TIsPointer = std::is_pointer<T>;

template <typename T>
struct TIsPODType
{
	// Asks for no trivial default constructor, so a struct with an int member initialised to 1
	// still counts.
	enum { Value = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> };
};

// Keeps a value for the current scope and puts the old one back afterwards.
template <typename T>
class TGuardValue
{
public:
	// OldValue is copied before the body overwrites Ref. The guarded variable must outlive the
	// guard.
	TGuardValue(T& InRef, const T& NewValue) : Ref(InRef), OldValue(InRef) { Ref = NewValue; }
	~TGuardValue() { Ref = OldValue; }
	// A copy would write the old value back a second time.
	TGuardValue(const TGuardValue&) = delete;
	TGuardValue& operator=(const TGuardValue&) = delete;
	const T& GetOriginalValue() const { return OldValue; }

private:
	T& Ref;
	T OldValue;
};

// Lets TArray::Sort and friends on arrays of pointers compare the pointees, as the engine's do.
template <typename T, typename PredicateType>
struct TDereferenceWrapper
{
	const PredicateType& Predicate;
	explicit TDereferenceWrapper(const PredicateType& InPredicate) : Predicate(InPredicate) {}
	bool operator()(const T& A, const T& B) const { return Predicate(A, B); }
};

template <typename T, typename PredicateType>
struct TDereferenceWrapper<T*, PredicateType>
{
	// Only a reference, so the predicate must outlive the wrapper.
	const PredicateType& Predicate;
	explicit TDereferenceWrapper(const PredicateType& InPredicate) : Predicate(InPredicate) {}
	// Both pointers must be non-null, as they are dereferenced without a test.
	bool operator()(T* A, T* B) const { return Predicate(*A, *B); }
};

template <typename T = void>
struct TLess
{
	constexpr bool operator()(const T& A, const T& B) const { return A < B; }
};

template <>
struct TLess<void>
{
	template <typename T, typename U>
	constexpr bool operator()(T&& A, U&& B) const { return static_cast<T&&>(A) < static_cast<U&&>(B); }
};

template <typename T = void>
struct TGreater
{
	// Written with operator< so that T needs no operator>.
	constexpr bool operator()(const T& A, const T& B) const { return B < A; }
};

template <>
struct TGreater<void>
{
	template <typename T, typename U>
	constexpr bool operator()(T&& A, U&& B) const { return static_cast<U&&>(B) < static_cast<T&&>(A); }
};

template <typename PredicateType>
struct TReversePredicate
{
	const PredicateType& Predicate;
	explicit TReversePredicate(const PredicateType& InPredicate) : Predicate(InPredicate) {}
	// Swaps the arguments instead of negating the result. With TLess, equal elements give false
	// both ways, as sorting requires; negation would give true.
	template <typename T, typename U>
	bool operator()(T&& A, U&& B) const { return Predicate(static_cast<U&&>(B), static_cast<T&&>(A)); }
};
