/*
 * Gives engine code one set of integer, character and limit names, with tag enums and compiler
 * hints beside them. TCHAR and the literals made by TEXT are both char16_t and must change
 * together. The assertion header comes last, so these names exist when it is read.
 */
#pragma once

// Basic types of the engine layer: fixed-size integers, the UTF-16 character
// type, and the check/ensure macros.

#include <cstddef>
#include <cstdint>

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using SIZE_T = std::size_t;
using SSIZE_T = std::ptrdiff_t;
using PTRINT = std::intptr_t;
using UPTRINT = std::uintptr_t;

// Strings are UTF-16 code units, as on the platform the product was written for.
using TCHAR = char16_t;
using WIDECHAR = char16_t;
using ANSICHAR = char;
using UTF8CHAR = char8_t;
using UTF16CHAR = char16_t;
using UTF32CHAR = char32_t;

// The extra step expands a macro argument before the prefix is glued on: with NAME defined as "a",
// TEXT(NAME) gives u"a", not uNAME.
#define TEXT_PASTE(x) u##x
#define TEXT(x) TEXT_PASTE(x)

inline constexpr int32 INDEX_NONE = -1;

inline constexpr int8 MIN_int8 = INT8_MIN;
inline constexpr int16 MIN_int16 = INT16_MIN;
inline constexpr int32 MIN_int32 = INT32_MIN;
inline constexpr int64 MIN_int64 = INT64_MIN;
inline constexpr int8 MAX_int8 = INT8_MAX;
inline constexpr int16 MAX_int16 = INT16_MAX;
inline constexpr int32 MAX_int32 = INT32_MAX;
inline constexpr int64 MAX_int64 = INT64_MAX;
inline constexpr uint8 MAX_uint8 = UINT8_MAX;
inline constexpr uint16 MAX_uint16 = UINT16_MAX;
inline constexpr uint32 MAX_uint32 = UINT32_MAX;
inline constexpr uint64 MAX_uint64 = UINT64_MAX;
inline constexpr float MAX_flt = 3.402823466e+38F;
inline constexpr double MAX_dbl = 1.7976931348623158e+308;

enum class ESearchCase : uint8
{
	CaseSensitive,
	IgnoreCase,
};

enum class ESearchDir : uint8
{
	FromStart,
	FromEnd,
};

enum EForceInit
{
	ForceInit,
	ForceInitToZero
};

enum ENoInit
{
	NoInit
};

#define FORCEINLINE inline
#define FORCENOINLINE __attribute__((noinline))
// The double negation turns a nonzero value into 1, so LIKELY(4) compares 1 with 1, not 4.
#define UNLIKELY(x) __builtin_expect(!!(x), 0)
#define LIKELY(x) __builtin_expect(!!(x), 1)
// Needs a real array, not a pointer; a literal's terminator counts, so TEXT("ab") gives 3.
#define UE_ARRAY_COUNT(a) (sizeof(a) / sizeof((a)[0]))
#define ARRAY_COUNT(a) UE_ARRAY_COUNT(a)

#include "Misc/AssertionMacros.h"
