/*
 * Classifies and case-maps single code units without using the C locale. Each test first widens
 * the unit to an unsigned 32-bit value; ASCII is then settled by range arithmetic, and the letter,
 * case, punctuation and print tests pass higher values to the KestoChar functions. Digit tests and
 * case mapping stay within ASCII.
 */
#pragma once

// Character classification. Case mapping folds only the ASCII letters A-Z/a-z,
// as the engine does; every case-insensitive comparison in the engine layer
// rests on that rule. Letter and digit classes beyond ASCII follow Unicode.

#include <type_traits>

#include "CoreTypes.h"

namespace KestoChar
{
	// TChar calls these with one code unit at a time, so with a 16-bit type each half of a
	// surrogate pair is looked up separately.
	bool IsUnicodeAlpha(uint32 C);
	bool IsUnicodeUpper(uint32 C);
	bool IsUnicodeLower(uint32 C);
	bool IsUnicodePunct(uint32 C);
	bool IsUnicodePrint(uint32 C);
}

template <typename CharType>
struct TChar
{
	using UnsignedType = std::make_unsigned_t<CharType>;
	// Without the unsigned step a signed char such as 0xE9 would widen to 0xFFFFFFE9 rather than
	// 0xE9.
	static constexpr uint32 ToUnsigned(CharType C) { return static_cast<UnsignedType>(C); }

	static constexpr CharType ToUpper(CharType C)
	{
		// One unsigned comparison checks both ends of the range: 'g' gives 103 - 97 = 6 and is
		// mapped, while '5' lies below 'a', wraps to a huge value and stays as it is.
		return (ToUnsigned(C) - 'a' < 26u) ? static_cast<CharType>(C - ('a' - 'A')) : C;
	}
	static constexpr CharType ToLower(CharType C)
	{
		return (ToUnsigned(C) - 'A' < 26u) ? static_cast<CharType>(C + ('a' - 'A')) : C;
	}
	static bool IsUpper(CharType C)
	{
		return ToUnsigned(C) < 128 ? (ToUnsigned(C) - 'A' < 26u) : KestoChar::IsUnicodeUpper(ToUnsigned(C));
	}
	static bool IsLower(CharType C)
	{
		return ToUnsigned(C) < 128 ? (ToUnsigned(C) - 'a' < 26u) : KestoChar::IsUnicodeLower(ToUnsigned(C));
	}
	static bool IsAlpha(CharType C)
	{
		// Setting bit 0x20 moves upper-case letters onto lower case, so one range serves both: 'Q'
		// (0x51) becomes 'q' (0x71), while '@' becomes 0x60, just below 'a', and fails.
		return ToUnsigned(C) < 128 ? ((ToUnsigned(C) | 0x20) - 'a' < 26u) : KestoChar::IsUnicodeAlpha(ToUnsigned(C));
	}
	static constexpr bool IsDigit(CharType C) { return ToUnsigned(C) - '0' < 10u; }
	static bool IsAlnum(CharType C) { return IsAlpha(C) || IsDigit(C); }
	static constexpr bool IsHexDigit(CharType C)
	{
		return IsDigit(C) || ((ToUnsigned(C) | 0x20) - 'a' < 6u);
	}
	static constexpr bool IsOctDigit(CharType C) { return ToUnsigned(C) - '0' < 8u; }
	static bool IsPunct(CharType C)
	{
		const uint32 U = ToUnsigned(C);
		if (U < 128)
		{
			// These are the four gaps that digits and letters leave among the visible ASCII
			// characters; space is excluded.
			return (U >= 0x21 && U <= 0x2F) || (U >= 0x3A && U <= 0x40) || (U >= 0x5B && U <= 0x60) || (U >= 0x7B && U <= 0x7E);
		}
		return KestoChar::IsUnicodePunct(U);
	}
	static bool IsPrint(CharType C)
	{
		const uint32 U = ToUnsigned(C);
		return U < 128 ? (U >= 0x20 && U < 0x7F) : KestoChar::IsUnicodePrint(U);
	}
	static constexpr bool IsUnderscore(CharType C) { return C == CharType('_'); }
	// The Unicode White_Space characters (tab, line feed ... ideographic space).
	static constexpr bool IsWhitespace(CharType C)
	{
		switch (ToUnsigned(C))
		{
		case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0020:
		case 0x0085: case 0x00A0: case 0x1680:
		case 0x2000: case 0x2001: case 0x2002: case 0x2003: case 0x2004: case 0x2005:
		case 0x2006: case 0x2007: case 0x2008: case 0x2009: case 0x200A:
		case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
			return true;
		default:
			return false;
		}
	}
	static constexpr bool IsLinebreak(CharType C)
	{
		const uint32 U = ToUnsigned(C);
		// Judges one unit at a time, so a carriage return and line feed pair counts as two breaks.
		return (U >= 0x0A && U <= 0x0D) || U == 0x85 || U == 0x2028 || U == 0x2029;
	}
	// Does not check its input: '7' gives 7 but 'A' gives 17, so test with IsDigit first.
	static constexpr int32 ConvertCharDigitToInt(CharType C) { return static_cast<int32>(ToUnsigned(C)) - '0'; }
};

using FChar = TChar<TCHAR>;
using FCharWide = TChar<WIDECHAR>;
using FCharAnsi = TChar<ANSICHAR>;
