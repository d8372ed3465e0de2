/*
 * Walks zero-terminated text one code unit at a time, with one template for the wide and narrow
 * character types. The substring searches are built on the counted comparisons, so the exact and
 * the case-blind search differ only in which one they call. Number reading goes to the
 * KestoCString parsers, which report how many units they used, and SetEnd turns that count into an
 * end pointer. Strcpy and Strncat both go through Strncpy, which keeps the result terminated
 * within the given size.
 */
#pragma once

// C-string functions over TCHAR (FCString) and char (FCStringAnsi). Case-
// insensitive comparison folds only ASCII letters and otherwise compares code
// units; a prefix sorts first. Number parsing has the C semantics of the
// platform runtime the product was built for, always in the "C" locale:
// Atoi and Strtoi clamp to 32 bits, Atoi64 and Strtoi64 to 64 bits.

#include <type_traits>

#include "CoreTypes.h"
#include "Misc/Char.h"

namespace KestoCString
{
	// Parse the ASCII prefix of a string; End receives the number of code units used.
	int64 ParseInt64(const TCHAR* Str, int32* OutEndOffset, int32 Base);
	uint64 ParseUInt64(const TCHAR* Str, int32* OutEndOffset, int32 Base);
	double ParseDouble(const TCHAR* Str, int32* OutEndOffset);
	int64 ParseInt64(const ANSICHAR* Str, int32* OutEndOffset, int32 Base);
	uint64 ParseUInt64(const ANSICHAR* Str, int32* OutEndOffset, int32 Base);
	double ParseDouble(const ANSICHAR* Str, int32* OutEndOffset);
}

template <typename T>
struct TCString
{
	using CharType = T;
	using UnsignedType = std::make_unsigned_t<CharType>;

	// Null counts as length 0 here, while the comparison functions below read through their
	// pointers without a test.
	static int32 Strlen(const CharType* String)
	{
		if (!String)
		{
			return 0;
		}
		int32 Len = 0;
		while (String[Len])
		{
			++Len;
		}
		return Len;
	}

	static int32 Strcmp(const CharType* String1, const CharType* String2)
	{
		for (;; ++String1, ++String2)
		{
			// Widening through the unsigned type keeps the order independent of whether char is
			// signed: the byte 0xE9 compares as 233 and sorts after 'z' (122), not as a negative
			// number.
			const uint32 C1 = static_cast<UnsignedType>(*String1);
			const uint32 C2 = static_cast<UnsignedType>(*String2);
			if (C1 != C2)
			{
				return C1 < C2 ? -1 : 1;
			}
			// The units are equal here, so one zero means both strings ended together. A shorter
			// string has already returned above, because its terminator differs from the other's
			// next character.
			if (!C1)
			{
				return 0;
			}
		}
	}

	static int32 Strncmp(const CharType* String1, const CharType* String2, SIZE_T Count)
	{
		for (; Count > 0; --Count, ++String1, ++String2)
		{
			const uint32 C1 = static_cast<UnsignedType>(*String1);
			const uint32 C2 = static_cast<UnsignedType>(*String2);
			if (C1 != C2)
			{
				return C1 < C2 ? -1 : 1;
			}
			if (!C1)
			{
				return 0;
			}
		}
		// Count ran out with no difference found, so the prefixes are equal. A Count of 0 also
		// lands here without reading either string.
		return 0;
	}

	// ASCII letters fold to lower case; other code units compare by value.
	static int32 CompareCharsIgnoreCase(CharType A, CharType B)
	{
		const uint32 C1 = static_cast<UnsignedType>(A);
		const uint32 C2 = static_cast<UnsignedType>(B);
		if (C1 == C2)
		{
			return 0;
		}
		if (C1 < 128 && C2 < 128)
		{
			// Folding both sides also decides where the signs between 'Z' and 'a' sort: '_' (95)
			// against 'B' gives 95 - 98 = -3, so '_' comes before letters of either case. The
			// result is a difference, so callers may rely on its sign but not on -1 or 1.
			return static_cast<int32>(static_cast<UnsignedType>(TChar<CharType>::ToLower(A))) -
				static_cast<int32>(static_cast<UnsignedType>(TChar<CharType>::ToLower(B)));
		}
		return static_cast<int32>(C1) - static_cast<int32>(C2);
	}

	static int32 Stricmp(const CharType* String1, const CharType* String2)
	{
		for (;; ++String1, ++String2)
		{
			if (const int32 Diff = CompareCharsIgnoreCase(*String1, *String2))
			{
				return Diff;
			}
			if (!*String1)
			{
				return 0;
			}
		}
	}

	static int32 Strnicmp(const CharType* String1, const CharType* String2, SIZE_T Count)
	{
		for (; Count > 0; --Count, ++String1, ++String2)
		{
			if (const int32 Diff = CompareCharsIgnoreCase(*String1, *String2))
			{
				return Diff;
			}
			if (!*String1)
			{
				return 0;
			}
		}
		return 0;
	}

	// Tries a counted comparison at each position. The comparison stops at a terminator, so a
	// match attempt near the end of String does not read past it.
	static const CharType* Strstr(const CharType* String, const CharType* Find)
	{
		if (!String || !Find)
		{
			return nullptr;
		}
		const int32 FindLen = Strlen(Find);
		for (; *String; ++String)
		{
			if (Strncmp(String, Find, FindLen) == 0)
			{
				return String;
			}
		}
		// This decides the case of an empty String: an empty Find matches at its terminator,
		// anything longer is not found. With a non-empty String, an empty Find already matched at
		// the first position.
		return FindLen == 0 ? String : nullptr;
	}

	static CharType* Strstr(CharType* String, const CharType* Find)
	{
		return const_cast<CharType*>(Strstr(static_cast<const CharType*>(String), Find));
	}

	static const CharType* Stristr(const CharType* String, const CharType* Find)
	{
		if (!String || !Find)
		{
			return nullptr;
		}
		const int32 FindLen = Strlen(Find);
		for (; *String; ++String)
		{
			if (Strnicmp(String, Find, FindLen) == 0)
			{
				return String;
			}
		}
		return FindLen == 0 ? String : nullptr;
	}

	static CharType* Stristr(CharType* String, const CharType* Find)
	{
		return const_cast<CharType*>(Stristr(static_cast<const CharType*>(String), Find));
	}

	static const CharType* Strchr(const CharType* String, CharType C)
	{
		for (;; ++String)
		{
			// Comparing before testing for the end lets a search for the zero character return the
			// terminator's position; Strrchr keeps the same order for the same reason.
			if (*String == C)
			{
				return String;
			}
			if (!*String)
			{
				return nullptr;
			}
		}
	}

	static const CharType* Strrchr(const CharType* String, CharType C)
	{
		const CharType* Last = nullptr;
		for (;; ++String)
		{
			if (*String == C)
			{
				Last = String;
			}
			if (!*String)
			{
				return Last;
			}
		}
	}

	// Copies at most MaxLen - 1 characters and always terminates.
	static CharType* Strncpy(CharType* Dest, const CharType* Src, int32 MaxLen)
	{
		check(MaxLen > 0);
		int32 I = 0;
		for (; I < MaxLen - 1 && Src[I]; ++I)
		{
			Dest[I] = Src[I];
		}
		Dest[I] = 0;
		return Dest;
	}

	// The size is deduced from the array, so a plain pointer does not compile here; text that is
	// too long is cut to fit.
	template <SIZE_T DestCount>
	static CharType* Strcpy(CharType (&Dest)[DestCount], const CharType* Src)
	{
		return Strncpy(Dest, Src, static_cast<int32>(DestCount));
	}

	// MaxLen is the whole capacity of Dest, including its present text and the terminator. With
	// "abc" in Dest and MaxLen 6, Strncpy gets 3 and appends at most two characters. If Dest
	// already fills MaxLen, nothing changes.
	static CharType* Strncat(CharType* Dest, const CharType* Src, int32 MaxLen)
	{
		const int32 Len = Strlen(Dest);
		if (Len < MaxLen)
		{
			Strncpy(Dest + Len, Src, MaxLen - Len);
		}
		return Dest;
	}

	// Hands out the tail of one shared buffer of 255 spaces and a terminator: for 3 it returns
	// Spaces + 252. Callers must neither write to nor free the result.
	static const CharType* Spc(int32 NumSpaces)
	{
		static CharType Spaces[256];
		// Initialising a function-local static runs the fill once, even when several threads make
		// the first call together.
		static bool bInit = [] {
			for (int32 I = 0; I < 255; ++I)
			{
				Spaces[I] = CharType(' ');
			}
			Spaces[255] = 0;
			return true;
		}();
		(void)bInit;
		check(NumSpaces >= 0 && NumSpaces < 256);
		return Spaces + 255 - NumSpaces;
	}

	// ---- numbers ----
	static int32 Atoi(const CharType* String) { return Strtoi(String, nullptr, 10); }

	static int64 Atoi64(const CharType* String) { return KestoCString::ParseInt64(String, nullptr, 10); }
	static float Atof(const CharType* String) { return static_cast<float>(KestoCString::ParseDouble(String, nullptr)); }
	static double Atod(const CharType* String) { return KestoCString::ParseDouble(String, nullptr); }

	static int32 Strtoi(const CharType* Start, CharType** End, int32 Base)
	{
		const int64 V = Strtoi64(Start, End, Base);
		// Clamping after the 64-bit parse turns 3000000000 into 2147483647, while End still points
		// past all the digits that were read.
		return V > MAX_int32 ? MAX_int32 : (V < MIN_int32 ? MIN_int32 : static_cast<int32>(V));
	}

	static int64 Strtoi64(const CharType* Start, CharType** End, int32 Base)
	{
		int32 EndOffset = 0;
		const int64 V = KestoCString::ParseInt64(Start, &EndOffset, Base);
		SetEnd(Start, End, EndOffset);
		return V;
	}

	static uint64 Strtoui64(const CharType* Start, CharType** End, int32 Base)
	{
		int32 EndOffset = 0;
		const uint64 V = KestoCString::ParseUInt64(Start, &EndOffset, Base);
		SetEnd(Start, End, EndOffset);
		return V;
	}

	static float Strtof(const CharType* Start, CharType** End)
	{
		return static_cast<float>(Strtod(Start, End));
	}

	static double Strtod(const CharType* Start, CharType** End)
	{
		int32 EndOffset = 0;
		const double V = KestoCString::ParseDouble(Start, &EndOffset);
		SetEnd(Start, End, EndOffset);
		return V;
	}

	// "True", "Yes", "On" (any case) or a non-zero number.
	static bool ToBool(const CharType* String)
	{
		static constexpr CharType True_[] = {'T', 'r', 'u', 'e', 0};
		static constexpr CharType Yes_[] = {'Y', 'e', 's', 0};
		static constexpr CharType On_[] = {'O', 'n', 0};
		static constexpr CharType False_[] = {'F', 'a', 'l', 's', 'e', 0};
		static constexpr CharType No_[] = {'N', 'o', 0};
		static constexpr CharType Off_[] = {'O', 'f', 'f', 0};
		if (!String)
		{
			return false;
		}
		if (Stricmp(String, True_) == 0 || Stricmp(String, Yes_) == 0 || Stricmp(String, On_) == 0)
		{
			return true;
		}
		if (Stricmp(String, False_) == 0 || Stricmp(String, No_) == 0 || Stricmp(String, Off_) == 0)
		{
			return false;
		}
		// Text that is none of the words is judged by its leading integer, so "2" is true and
		// "0.5" is false.
		return Atoi(String) != 0;
	}

	// A null End means the caller does not want the position. The offset counts code units from
	// Start, not from the first digit.
	static void SetEnd(const CharType* Start, CharType** End, int32 EndOffset)
	{
		if (End)
		{
			*End = const_cast<CharType*>(Start) + EndOffset;
		}
	}

	// An optional sign, digits, at most one '.'; nothing else.
	static bool IsNumeric(const CharType* Str)
	{
		// The sign is accepted only here, before the loop, so "1-2" fails. No digit is required:
		// an empty text, a lone sign and a lone dot pass too.
		if (*Str == CharType('-') || *Str == CharType('+'))
		{
			Str++;
		}
		bool bHasDot = false;
		while (*Str != CharType(0))
		{
			if (*Str == CharType('.'))
			{
				if (bHasDot)
				{
					return false;
				}
				bHasDot = true;
			}
			else if (!TChar<CharType>::IsDigit(*Str))
			{
				return false;
			}
			++Str;
		}
		return true;
	}
};

using FCString = TCString<TCHAR>;
using FCStringWide = TCString<WIDECHAR>;
using FCStringAnsi = TCString<ANSICHAR>;
