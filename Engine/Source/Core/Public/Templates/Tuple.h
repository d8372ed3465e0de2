/*
 * Supplies the pair that can be hashed, ordered and compared as a map entry, next to aliases for
 * the standard tuple. A pair can be built from two values, from a pair of other types or from a
 * two-element tuple, and its hash and order both start with the key and then take in the value.
 */
#pragma once

// TPair is a plain struct with Key and Value (what maps hold); TTuple is the
// standard tuple.

#include <tuple>
#include <type_traits>

#include "CoreTypes.h"
#include "Templates/TypeHash.h"
#include "Templates/UnrealTemplate.h"

template <typename... Types>
using TTuple = std::tuple<Types...>;

// Stores decayed copies, so an lvalue argument is copied and not referred to.
template <typename... Types>
constexpr auto MakeTuple(Types&&... Args)
{
	return std::make_tuple(Forward<Types>(Args)...);
}

template <typename KeyType, typename ValueType>
struct TPair
{
	KeyType Key;
	ValueType Value;

	// Leaves members such as int uninitialised in a plain declaration; empty parentheses or braces
	// zero them.
	TPair() = default;
	TPair(const TPair&) = default;
	TPair(TPair&&) = default;
	TPair& operator=(const TPair&) = default;
	TPair& operator=(TPair&&) = default;

	template <typename K, typename V>
	TPair(K&& InKey, V&& InValue) : Key(Forward<K>(InKey)), Value(Forward<V>(InValue))
	{
	}

	template <typename K, typename V>
	TPair(const TPair<K, V>& Other) : Key(Other.Key), Value(Other.Value)
	{
	}

	template <typename K, typename V>
	TPair(const std::tuple<K, V>& Tuple) : Key(std::get<0>(Tuple)), Value(std::get<1>(Tuple))
	{
	}

	template <int32 Index>
	auto& Get()
	{
		static_assert(Index == 0 || Index == 1);
		if constexpr (Index == 0) { return Key; } else { return Value; }
	}

	template <int32 Index>
	const auto& Get() const
	{
		static_assert(Index == 0 || Index == 1);
		if constexpr (Index == 0) { return Key; } else { return Value; }
	}

	friend bool operator==(const TPair& A, const TPair& B) { return A.Key == B.Key && A.Value == B.Value; }
	friend bool operator!=(const TPair& A, const TPair& B) { return !(A == B); }
	// Uses only operator< of the members. {2, 3} is below {2, 5} because neither key is less and 3
	// < 5; {3, 0} is not below {2, 5}, as the second test stops at the smaller key.
	friend bool operator<(const TPair& A, const TPair& B)
	{
		return A.Key < B.Key || (!(B.Key < A.Key) && A.Value < B.Value);
	}
	friend uint32 GetTypeHash(const TPair& P) { return HashCombine(GetTypeHash(P.Key), GetTypeHash(P.Value)); }
};

// Needed because the forwarding constructor's K and V say nothing about KeyType and ValueType.
template <typename K, typename V>
TPair(K, V) -> TPair<K, V>;
