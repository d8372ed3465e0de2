#pragma once

// Typed arguments for the printf-style formatters (FString::Printf, checkf,
// ensureMsgf). Each argument keeps its real type, so a conversion that does
// not match it (an int32 for %lld, a 64-bit value for %d, a number for %s)
// is converted as the conversion asks instead of reading the wrong bytes.

#include <type_traits>

#include "CoreTypes.h"

struct FFormatArg
{
	enum class EType : uint8
	{
		Signed,
		Unsigned,
		Double,
		WideString,
		NarrowString,
		Pointer,
	};

	EType Type;
	union
	{
		int64 Signed;
		uint64 Unsigned;
		double Double;
		const TCHAR* WideString;
		const ANSICHAR* NarrowString;
		const void* Pointer;
	};

	template <typename T>
	static FFormatArg Make(T Value)
	{
		using D = std::decay_t<T>;
		FFormatArg Arg;
		if constexpr (std::is_enum_v<D>)
		{
			return Make(static_cast<std::underlying_type_t<D>>(Value));
		}
		else if constexpr (std::is_same_v<D, bool>)
		{
			Arg.Type = EType::Signed;
			Arg.Signed = Value ? 1 : 0;
		}
		else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>)
		{
			Arg.Type = EType::Signed;
			Arg.Signed = static_cast<int64>(Value);
		}
		else if constexpr (std::is_integral_v<D>)
		{
			Arg.Type = EType::Unsigned;
			Arg.Unsigned = static_cast<uint64>(Value);
		}
		else if constexpr (std::is_floating_point_v<D>)
		{
			Arg.Type = EType::Double;
			Arg.Double = static_cast<double>(Value);
		}
		else if constexpr (std::is_same_v<D, const TCHAR*> || std::is_same_v<D, TCHAR*>)
		{
			Arg.Type = EType::WideString;
			Arg.WideString = Value;
		}
		else if constexpr (std::is_same_v<D, const ANSICHAR*> || std::is_same_v<D, ANSICHAR*>)
		{
			Arg.Type = EType::NarrowString;
			Arg.NarrowString = Value;
		}
		else if constexpr (std::is_same_v<D, const UTF8CHAR*> || std::is_same_v<D, UTF8CHAR*>)
		{
			Arg.Type = EType::NarrowString;
			Arg.NarrowString = reinterpret_cast<const ANSICHAR*>(Value);
		}
		else if constexpr (std::is_null_pointer_v<D>)
		{
			Arg.Type = EType::Pointer;
			Arg.Pointer = nullptr;
		}
		else if constexpr (std::is_pointer_v<D>)
		{
			Arg.Type = EType::Pointer;
			Arg.Pointer = static_cast<const void*>(Value);
		}
		else
		{
			static_assert(std::is_pointer_v<D>, "Printf takes numbers, characters and pointers; pass *Str for an FString");
		}
		return Arg;
	}
};

template <typename T>
inline constexpr bool TIsFormatArgType = std::is_arithmetic_v<std::decay_t<T>> || std::is_enum_v<std::decay_t<T>> ||
	std::is_pointer_v<std::decay_t<T>> || std::is_null_pointer_v<std::decay_t<T>>;
