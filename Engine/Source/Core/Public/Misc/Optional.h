/*
 * Adds checked, defaulted and pointer access to std::optional by public inheritance, with no data
 * of its own. Construction, assignment and storage stay with the base, and the new members forward
 * to it.
 */
#pragma once

// TOptional: std::optional with the engine's member names.

#include <optional>
#include <type_traits>
#include <utility>

#include "CoreTypes.h"

template <typename OptionalType>
class TOptional : public std::optional<OptionalType>
{
	using Super = std::optional<OptionalType>;

public:
	using Super::Super;
	using Super::operator=;
	TOptional() = default;
	TOptional(const TOptional&) = default;
	TOptional(TOptional&&) = default;
	TOptional& operator=(const TOptional&) = default;
	TOptional& operator=(TOptional&&) = default;

	bool IsSet() const { return Super::has_value(); }
	explicit operator bool() const { return Super::has_value(); }

	const OptionalType& GetValue() const
	{
		checkf(IsSet(), TEXT("It is an error to call GetValue() on an unset TOptional. Please either check IsSet() or use Get(DefaultValue) instead."));
		// Dereferencing an empty std::optional is undefined, so the check has to come first.
		return *static_cast<const Super&>(*this);
	}

	OptionalType& GetValue()
	{
		checkf(IsSet(), TEXT("It is an error to call GetValue() on an unset TOptional. Please either check IsSet() or use Get(DefaultValue) instead."));
		return *static_cast<Super&>(*this);
	}

	// Returns a reference, not a copy: when unset, the result is DefaultValue itself, so a
	// temporary passed here must not be referred to after the calling expression ends.
	const OptionalType& Get(const OptionalType& DefaultValue) const { return IsSet() ? **this : DefaultValue; }
	const OptionalType* GetPtrOrNull() const { return IsSet() ? &**this : nullptr; }
	OptionalType* GetPtrOrNull() { return IsSet() ? &**this : nullptr; }

	void Reset() { Super::reset(); }

	template <typename... ArgTypes>
	OptionalType& Emplace(ArgTypes&&... Args)
	{
		return Super::emplace(std::forward<ArgTypes>(Args)...);
	}

	friend bool operator==(const TOptional& A, const TOptional& B)
	{
		// The casts select std::optional's comparison; a plain A == B would call this operator
		// again. Two unset values compare equal, and an unset one differs from any set one.
		return static_cast<const Super&>(A) == static_cast<const Super&>(B);
	}
	friend bool operator!=(const TOptional& A, const TOptional& B) { return !(A == B); }
};

template <typename T>
TOptional<std::decay_t<T>> MakeOptional(T&& Value)
{
	return TOptional<std::decay_t<T>>(std::forward<T>(Value));
}
