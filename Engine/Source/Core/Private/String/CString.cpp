/*
 * Parses integers and floating-point numbers from wide or narrow strings with the same result
 * under any user locale. Each call copies the leading ASCII characters into a narrow string, runs
 * the C library parser on it with a fixed "C" locale, and can report how many characters were
 * consumed.
 */
#include "Misc/CString.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace
{
	// Number parsing never depends on the user's locale.
	locale_t CLocale()
	{
		// Created on first use and kept for the life of the program.
		static locale_t Locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
		return Locale;
	}

	// The ASCII prefix of the string: the C parsers only ever consume ASCII.
	template <typename CharType>
	std::string AsciiPrefix(const CharType* Str)
	{
		std::string Out;
		// A null string acts as an empty one: the result is 0 and the end offset 0.
		if (!Str)
		{
			return Out;
		}
		for (; *Str; ++Str)
		{
			const uint32 C = static_cast<std::make_unsigned_t<CharType>>(*Str);
			if (C >= 128)
			{
				break;
			}
			// One char per input unit, so an offset in the copy is also an offset in the caller's
			// string.
			Out.push_back(static_cast<char>(C));
		}
		return Out;
	}

	template <typename CharType>
	int64 ParseInt64Impl(const CharType* Str, int32* OutEndOffset, int32 Base)
	{
		const std::string Ascii = AsciiPrefix(Str);
		char* End = nullptr;
		// Out-of-range input clamps to the int64 limits. "12px" gives 12 with offset 2; an offset
		// of 0 means no number was found.
		const long long V = strtoll_l(Ascii.c_str(), &End, Base, CLocale());
		if (OutEndOffset)
		{
			*OutEndOffset = static_cast<int32>(End - Ascii.c_str());
		}
		return static_cast<int64>(V);
	}

	template <typename CharType>
	uint64 ParseUInt64Impl(const CharType* Str, int32* OutEndOffset, int32 Base)
	{
		const std::string Ascii = AsciiPrefix(Str);
		char* End = nullptr;
		// A minus sign is accepted and wraps: "-1" gives the largest uint64.
		const unsigned long long V = strtoull_l(Ascii.c_str(), &End, Base, CLocale());
		if (OutEndOffset)
		{
			*OutEndOffset = static_cast<int32>(End - Ascii.c_str());
		}
		return static_cast<uint64>(V);
	}

	template <typename CharType>
	double ParseDoubleImpl(const CharType* Str, int32* OutEndOffset)
	{
		const std::string Ascii = AsciiPrefix(Str);
		char* End = nullptr;
		// The decimal separator is '.', so "1,5" stops at the comma with value 1 and offset 1.
		const double V = strtod_l(Ascii.c_str(), &End, CLocale());
		if (OutEndOffset)
		{
			*OutEndOffset = static_cast<int32>(End - Ascii.c_str());
		}
		return V;
	}
}

namespace KestoCString
{
	int64 ParseInt64(const TCHAR* Str, int32* OutEndOffset, int32 Base) { return ParseInt64Impl(Str, OutEndOffset, Base); }
	uint64 ParseUInt64(const TCHAR* Str, int32* OutEndOffset, int32 Base) { return ParseUInt64Impl(Str, OutEndOffset, Base); }
	double ParseDouble(const TCHAR* Str, int32* OutEndOffset) { return ParseDoubleImpl(Str, OutEndOffset); }
	int64 ParseInt64(const ANSICHAR* Str, int32* OutEndOffset, int32 Base) { return ParseInt64Impl(Str, OutEndOffset, Base); }
	uint64 ParseUInt64(const ANSICHAR* Str, int32* OutEndOffset, int32 Base) { return ParseUInt64Impl(Str, OutEndOffset, Base); }
	double ParseDouble(const ANSICHAR* Str, int32* OutEndOffset) { return ParseDoubleImpl(Str, OutEndOffset); }
}
