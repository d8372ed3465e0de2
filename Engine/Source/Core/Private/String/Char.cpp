/*
 * Classifies code points by asking the C library's wide-character tests under one fixed locale,
 * whatever locale the process has set. Surrogate values are turned away before the library is
 * asked, since they are not characters by themselves.
 */
#include "Misc/Char.h"

#include <locale.h>
#include <wctype.h>

namespace
{
	locale_t UnicodeLocale()
	{
		static locale_t Locale = [] {
			// Runs once, on first use. Where "C.UTF-8" cannot be opened, the plain "C" locale
			// takes its place.
			locale_t L = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
			return L ? L : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
		}();
		return Locale;
	}

	bool IsSurrogate(uint32 C) { return C >= 0xD800 && C <= 0xDFFF; }
}

namespace KestoChar
{
	bool IsUnicodeAlpha(uint32 C) { return !IsSurrogate(C) && iswalpha_l(static_cast<wint_t>(C), UnicodeLocale()); }
	bool IsUnicodeUpper(uint32 C) { return !IsSurrogate(C) && iswupper_l(static_cast<wint_t>(C), UnicodeLocale()); }
	bool IsUnicodeLower(uint32 C) { return !IsSurrogate(C) && iswlower_l(static_cast<wint_t>(C), UnicodeLocale()); }
	bool IsUnicodePunct(uint32 C) { return !IsSurrogate(C) && iswpunct_l(static_cast<wint_t>(C), UnicodeLocale()); }
	bool IsUnicodePrint(uint32 C) { return !IsSurrogate(C) && iswprint_l(static_cast<wint_t>(C), UnicodeLocale()); }
}
