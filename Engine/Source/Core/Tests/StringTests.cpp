/*
 * Exercises FString and the helpers around it with fixed inputs and exact expected results: case
 * rules, UTF-8 and UTF-16 conversion, slicing, searching, splitting, number formatting and
 * parsing, byte encodings and templates. Many tests walk a local table of cases, and a new case is
 * added as a row. Results mostly pass through U8, which turns them into byte strings that are
 * compared exactly, because FString's own == ignores ASCII case. Two outside references are used:
 * iconv for encoding and snprintf for numeric formats. Each test builds its own strings, so the
 * tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <iconv.h>
#include <string>

#include "Containers/Map.h"
#include "Containers/StringConv.h"
#include "Containers/UnrealString.h"
#include "Misc/CString.h"

namespace
{
	// Comparing std::string values is exact to the byte, while comparing two FStrings with ==
	// would accept "AB" for "ab". Use this wherever letter case is part of the expected result.
	std::string U8(const FString& S)
	{
		return S.ToUTF8();
	}

	// glibc's iconv as an independent UTF-8 -> UTF-16LE converter.
	std::u16string IconvUtf8ToUtf16(const std::string& In)
	{
		// Naming the byte order matters: with plain "UTF-16" glibc would put a byte order mark
		// first, and every comparison would be off by one unit.
		iconv_t Cd = iconv_open("UTF-16LE", "UTF-8");
		EXPECT_NE(Cd, reinterpret_cast<iconv_t>(-1));
		// UTF-16 needs at most two bytes for each UTF-8 input byte, so four per byte plus 8 leaves
		// ample room and iconv cannot stop for lack of output space. The 8 also keeps the buffer
		// non-empty for an empty input.
		std::string Out(In.size() * 4 + 8, '\0');
		// iconv takes a non-const input pointer in its signature but only reads through it.
		char* InPtr = const_cast<char*>(In.data());
		size_t InLeft = In.size();
		char* OutPtr = Out.data();
		size_t OutLeft = Out.size();
		// iconv moves both pointers forward and counts both sizes down. A result of -1 means the
		// input was invalid, incomplete or did not fit.
		EXPECT_NE(iconv(Cd, &InPtr, &InLeft, &OutPtr, &OutLeft), static_cast<size_t>(-1));
		iconv_close(Cd);
		// OutLeft now holds the unused space, so the difference is the number of bytes written.
		const size_t Bytes = Out.size() - OutLeft;
		std::u16string Result;
		for (size_t I = 0; I + 1 < Bytes; I += 2)
		{
			// The low byte comes first: AC 20 gives 0x20AC. The casts to uint8 stop a signed char
			// such as 0xAC from being sign-extended, which would fill the high byte with ones.
			Result.push_back(static_cast<char16_t>(static_cast<uint8>(Out[I]) | (static_cast<uint8>(Out[I + 1]) << 8)));
		}
		return Result;
	}
}

TEST(StringCase, OperatorsIgnoreCaseEqualsDefaultsToCaseSensitive)
{
	const FString A(TEXT("Hello World"));
	const FString B(TEXT("hELLO wORLD"));
	EXPECT_TRUE(A == B);
	EXPECT_FALSE(A != B);
	// Strings that compare equal must hash equal, or the map lookups at the end of this test would
	// miss.
	EXPECT_EQ(GetTypeHash(A), GetTypeHash(B));
	EXPECT_FALSE(A.Equals(B));
	EXPECT_TRUE(A.Equals(B, ESearchCase::IgnoreCase));
	EXPECT_NE(A.Compare(B), 0);
	EXPECT_EQ(A.Compare(B, ESearchCase::IgnoreCase), 0);

	// Only ASCII letters fold: U+00C4 and U+00E4 stay different.
	EXPECT_FALSE(FString(TEXT("\u00C4")) == FString(TEXT("\u00E4")));

	// Folding goes to lower case: '_' (0x5F) sorts before 'a' but after 'A' in code order.
	EXPECT_TRUE(FString(TEXT("_")) < FString(TEXT("A")));
	EXPECT_LT(FCString::Stricmp(TEXT("_"), TEXT("A")), 0);
	EXPECT_GT(FCString::Strcmp(TEXT("_"), TEXT("A")), 0);
	// A prefix sorts first.
	EXPECT_LT(FCString::Stricmp(TEXT("ab"), TEXT("ABC")), 0);
	EXPECT_TRUE(FString(TEXT("ab")) < FString(TEXT("ABC")));

	// The keys differ only in case, so the second Add replaces the value instead of making a new
	// entry, and a third spelling still finds 2.
	TMap<FString, int32> Map;
	Map.Add(TEXT("Key"), 1);
	Map.Add(TEXT("KEY"), 2);
	EXPECT_EQ(Map.Num(), 1);
	EXPECT_EQ(Map.FindRef(TEXT("key")), 2);
}

TEST(StringCase, ToUpperToLowerFoldAsciiOnly)
{
	// The comparison goes through U8 because == on FString would pass even if ToUpper changed
	// nothing. The next check uses Equals for the same reason.
	EXPECT_EQ(U8(FString(TEXT("abz\u00E4\u00DF!")).ToUpper()), U8(FString(TEXT("ABZ\u00E4\u00DF!"))));
	EXPECT_TRUE(FString(TEXT("ABZ\u00C4")).ToLower().Equals(FString(TEXT("abz\u00C4"))));
}

TEST(StringUtf, LengthsCountUtf16CodeUnits)
{
	// U+1F600 needs a surrogate pair; U+20AC (euro) one unit.
	const FString S = FString::FromUTF8("a\xE2\x82\xAC\xF0\x9F\x98\x80");
	EXPECT_EQ(S.Len(), 4);
	EXPECT_EQ(S[1], 0x20AC);
	EXPECT_EQ(S[2], 0xD83D);
	EXPECT_EQ(S[3], 0xDE00);
	EXPECT_EQ(FString(TEXT("\U0001F600")).Len(), 2);
}

TEST(StringUtf, RoundTripMatchesIconv)
{
	// The samples cover one- to four-byte sequences, including U+10000 and U+10FFFF, the first and
	// last code points that need a surrogate pair.
	const std::string Samples[] = {
		"",
		"plain ascii",
		"\xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC",
		"\xF0\x9F\x98\x80 and \xF0\x90\x80\x80 and \xF4\x8F\xBF\xBF",
		"\xE4\xB8\xAD\xE6\x96\x87",
	};
	for (const std::string& Sample : Samples)
	{
		const FString S = FString::FromUTF8(Sample);
		EXPECT_EQ(S.GetStdString(), IconvUtf8ToUtf16(Sample)) << Sample;
		EXPECT_EQ(S.ToUTF8(), Sample);
		EXPECT_STREQ(TCHAR_TO_UTF8(*S), Sample.c_str());
		EXPECT_EQ(FString(UTF8_TO_TCHAR(Sample.c_str())), S);
		// The length is in UTF-8 bytes without the terminator, not in UTF-16 units: the euro sign
		// counts as 3 here but as 1 in Len().
		EXPECT_EQ(FTCHARToUTF8(*S).Length(), static_cast<int32>(Sample.size()));
	}
}

TEST(StringUtf, InvalidInputBecomesReplacementCharacter)
{
	struct FCase
	{
		std::string Utf8;
		std::u16string Expected;
	};
	// A cut-off but so far valid sequence gives one U+FFFD, as with F0 9F 98. Where the second
	// byte is already not allowed, each byte is replaced by itself, so ED A0 80 gives three. The
	// literal "a\xFF" "b" is split because a hex escape would otherwise take in the b as another
	// digit.
	const FCase Cases[] = {
		{"a\xFF" "b", u"a\uFFFDb"},
		{"\xC3", u"\uFFFD"},                      // truncated
		{"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong
		{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
		{"\xF0\x9F\x98", u"\uFFFD"},              // truncated 4-byte sequence
		{"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FString::FromUTF8(Case.Utf8).GetStdString(), Case.Expected);
	}
	// A lone surrogate on the way out becomes EF BF BD.
	const FString Lone(std::u16string(u"x\xD800y"));
	EXPECT_EQ(Lone.ToUTF8(), "x\xEF\xBF\xBDy");
}

TEST(StringSubstrings, ClampTable)
{
	const FString S(TEXT("abcdef"));
	struct FCase
	{
		// Names the method to call. B is used by Mid alone and is 0 in the other rows.
		const char* Op;
		int32 A;
		int32 B;
		const char* Expected;
	};
	// Mid takes the part of [start, start + count) that lies inside the string: start -2 with
	// count 4 covers -2 to 1, which leaves "ab", and start -5 with count 2 ends before the string
	// begins. The row with MAX_int32 requires that start + count does not overflow. Negative
	// counts give an empty string for Left and Right but leave the text whole for the chops.
	const FCase Cases[] = {
		{"Left", 2, 0, "ab"},      {"Left", -1, 0, ""},        {"Left", 99, 0, "abcdef"},
		{"Right", 2, 0, "ef"},     {"Right", -3, 0, ""},       {"Right", 99, 0, "abcdef"},
		{"LeftChop", 2, 0, "abcd"}, {"LeftChop", 99, 0, ""},   {"LeftChop", -2, 0, "abcdef"},
		{"RightChop", 2, 0, "cdef"}, {"RightChop", 99, 0, ""}, {"RightChop", -2, 0, "abcdef"},
		{"Mid", 1, 3, "bcd"},      {"Mid", -2, 4, "ab"},       {"Mid", 4, 99, "ef"},
		{"Mid", 6, 1, ""},         {"Mid", 9, 1, ""},          {"Mid", 2, -1, ""},
		{"Mid", 2, MAX_int32, "cdef"}, {"Mid", -5, 2, ""},     {"Mid", 0, 0, ""},
	};
	for (const FCase& C : Cases)
	{
		const std::string Op = C.Op;
		FString R;
		if (Op == "Left") R = S.Left(C.A);
		else if (Op == "Right") R = S.Right(C.A);
		else if (Op == "LeftChop") R = S.LeftChop(C.A);
		else if (Op == "RightChop") R = S.RightChop(C.A);
		else R = S.Mid(C.A, C.B);
		EXPECT_EQ(U8(R), C.Expected) << Op << "(" << C.A << ", " << C.B << ")";
	}
}

TEST(StringSearch, FindContainsStartsEnds)
{
	const FString S(TEXT("Hello hello"));
	EXPECT_EQ(S.Find(TEXT("HELLO")), 0);
	EXPECT_EQ(S.Find(TEXT("HELLO"), ESearchCase::CaseSensitive), INDEX_NONE);
	EXPECT_EQ(S.Find(TEXT("hello"), ESearchCase::CaseSensitive), 6);
	EXPECT_EQ(S.Find(TEXT("hello"), ESearchCase::IgnoreCase, ESearchDir::FromEnd), 6);
	// A search from position 1 skips the match at 0.
	EXPECT_EQ(S.Find(TEXT("hello"), ESearchCase::IgnoreCase, ESearchDir::FromStart, 1), 6);
	// Searching backwards, the start position limits where a match may end. The match at 6 ends at
	// 11, past 10, so the earlier one at 0 is found.
	EXPECT_EQ(S.Find(TEXT("hello"), ESearchCase::IgnoreCase, ESearchDir::FromEnd, 10), 0);
	// A negative start acts like 0.
	EXPECT_EQ(S.Find(TEXT("lo"), ESearchCase::IgnoreCase, ESearchDir::FromStart, -5), 3);
	EXPECT_EQ(S.Find(TEXT("xyz")), INDEX_NONE);
	EXPECT_TRUE(S.Contains(TEXT("O H")));
	EXPECT_FALSE(S.Contains(TEXT("O H"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(S.StartsWith(TEXT("hell")));
	EXPECT_FALSE(S.StartsWith(TEXT("hell"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(S.EndsWith(TEXT("LLO")));
	// An empty suffix does not count as a match.
	EXPECT_FALSE(S.EndsWith(TEXT("")));
	EXPECT_FALSE(FString().StartsWith(TEXT("a")));
}

TEST(StringReplace, CaseTable)
{
	struct FCase
	{
		const TCHAR* Source;
		const TCHAR* From;
		const TCHAR* To;
		ESearchCase Case;
		const char* Expected;
		int32 Count;
	};
	// Count is the number of replacements ReplaceInline reports. Scanning goes on after the
	// matched text, so "aaaa" with "aa" to "a" makes two replacements and stops at "aa". An empty
	// search text replaces nothing.
	const FCase Cases[] = {
		{TEXT("aAaA"), TEXT("a"), TEXT("b"), ESearchCase::IgnoreCase, "bbbb", 4},
		{TEXT("aAaA"), TEXT("a"), TEXT("b"), ESearchCase::CaseSensitive, "bAbA", 2},
		{TEXT("aaaa"), TEXT("aa"), TEXT("a"), ESearchCase::CaseSensitive, "aa", 2},     // no rescan
		{TEXT("aaa"), TEXT("aa"), TEXT("x"), ESearchCase::CaseSensitive, "xa", 1},      // non-overlapping
		{TEXT("abc"), TEXT("b"), TEXT("bb"), ESearchCase::CaseSensitive, "abbc", 1},    // replacement not searched
		{TEXT("abc"), TEXT(""), TEXT("x"), ESearchCase::IgnoreCase, "abc", 0},
		{TEXT("abc"), TEXT("B"), TEXT(""), ESearchCase::IgnoreCase, "ac", 1},
		{TEXT(""), TEXT("a"), TEXT("b"), ESearchCase::IgnoreCase, "", 0},
	};
	for (const FCase& C : Cases)
	{
		const FString Source(C.Source);
		EXPECT_EQ(U8(Source.Replace(C.From, C.To, C.Case)), C.Expected);
		// The in-place form runs on a fresh copy and must agree with the form that returns a new
		// string.
		FString Inline(C.Source);
		EXPECT_EQ(Inline.ReplaceInline(C.From, C.To, C.Case), C.Count);
		EXPECT_EQ(U8(Inline), C.Expected);
	}
}

TEST(StringSplit, SplitFindsFirstOrLast)
{
	const FString S(TEXT("aXbxc"));
	FString L, R;
	EXPECT_TRUE(S.Split(TEXT("x"), &L, &R));
	EXPECT_EQ(U8(L), "a");
	EXPECT_EQ(U8(R), "bxc");
	// The default search ignores case and splits at the X at index 1; a case-sensitive one passes
	// over it and splits at the x at index 3.
	EXPECT_TRUE(S.Split(TEXT("x"), &L, &R, ESearchCase::CaseSensitive));
	EXPECT_EQ(U8(L), "aXb");
	EXPECT_EQ(U8(R), "c");
	EXPECT_TRUE(S.Split(TEXT("x"), &L, &R, ESearchCase::IgnoreCase, ESearchDir::FromEnd));
	EXPECT_EQ(U8(L), "aXb");
	EXPECT_FALSE(S.Split(TEXT("q"), &L, &R));
	EXPECT_EQ(U8(L), "aXb"); // untouched on failure

	// An out pointer may be the string itself.
	FString Self(TEXT("key=value"));
	// Self is both the source and the left output, so the right part must still come from
	// "key=value" and not from the shortened "key".
	EXPECT_TRUE(Self.Split(TEXT("="), &Self, &R));
	EXPECT_EQ(U8(Self), "key");
	EXPECT_EQ(U8(R), "value");
	// A null output pointer means that side is not wanted.
	EXPECT_TRUE(FString(TEXT("a=b")).Split(TEXT("="), nullptr, &R));
	EXPECT_EQ(U8(R), "b");
}

TEST(StringSplit, ParseIntoArrayCull)
{
	struct FCase
	{
		const TCHAR* Source;
		const TCHAR* Delim;
		bool bCull;
		std::vector<std::string> Expected;
	};
	// With culling off, a delimiter at either end yields an empty piece. An empty source or an
	// empty delimiter yields no pieces at all, even then.
	const FCase Cases[] = {
		{TEXT("a;;b"), TEXT(";"), true, {"a", "b"}},
		{TEXT("a;;b"), TEXT(";"), false, {"a", "", "b"}},
		{TEXT(";a;"), TEXT(";"), false, {"", "a", ""}},
		{TEXT(";a;"), TEXT(";"), true, {"a"}},
		{TEXT(""), TEXT(";"), false, {}},
		{TEXT("abc"), TEXT(""), false, {}},
		{TEXT("aXbxc"), TEXT("x"), true, {"aXb", "c"}}, // case-sensitive
		{TEXT("1::2::3"), TEXT("::"), true, {"1", "2", "3"}},
		{TEXT("12:30:05"), TEXT(":"), true, {"12", "30", "05"}},
	};
	for (const FCase& C : Cases)
	{
		TArray<FString> Out;
		// The output array starts with an old entry, so the count checks below fail if parsing
		// appends instead of replacing.
		Out.Add(TEXT("stale"));
		const int32 N = FString(C.Source).ParseIntoArray(Out, C.Delim, C.bCull);
		// These are ASSERT checks because the loop below indexes both arrays up to N.
		ASSERT_EQ(N, static_cast<int32>(C.Expected.size())) << U8(FString(C.Source));
		ASSERT_EQ(Out.Num(), N);
		for (int32 I = 0; I < N; ++I)
		{
			EXPECT_EQ(U8(Out[I]), C.Expected[static_cast<size_t>(I)]);
		}
	}

	TArray<FString> Lines;
	// "\r\n" counts as one break, and a lone "\n" or "\r" as one each. That makes four breaks and
	// so five pieces, the last one empty.
	FString(TEXT("a\r\nb\n\nc\r")).ParseIntoArrayLines(Lines, false);
	ASSERT_EQ(Lines.Num(), 5);
	EXPECT_EQ(U8(Lines[0]), "a");
	EXPECT_EQ(U8(Lines[1]), "b");
	EXPECT_EQ(U8(Lines[2]), "");
	EXPECT_EQ(U8(Lines[3]), "c");
	EXPECT_EQ(U8(Lines[4]), "");
}

TEST(StringTrim, WhitespaceAndAppend)
{
	// U+3000 is the ideographic space, so trimming must know more than ASCII whitespace. The space
	// between x and y stays.
	const FString S(TEXT(" \t\u3000 x y \r\n"));
	EXPECT_EQ(U8(S.TrimStart()), "x y \r\n");
	EXPECT_EQ(U8(S.TrimEnd()), " \t\xE3\x80\x80 x y");
	EXPECT_EQ(U8(S.TrimStartAndEnd()), "x y");

	FString A(TEXT("ab"));
	// Appending a null character is ignored, so the length stays 2.
	A.AppendChar(0);
	EXPECT_EQ(A.Len(), 2);
	A.AppendChar('c');
	A += TEXT("d");
	A += FString(TEXT("e"));
	EXPECT_EQ(U8(A), "abcde");
	EXPECT_EQ(U8(A.Reverse()), "edcba");
	// The path operator leaves exactly one slash at the join whichever side brings it, and adds
	// none when the left side is empty.
	EXPECT_EQ(U8(FString(TEXT("a")) / TEXT("b")), "a/b");
	EXPECT_EQ(U8(FString(TEXT("a/")) / TEXT("b")), "a/b");
	EXPECT_EQ(U8(FString(TEXT("a")) / TEXT("/b")), "a/b");
	EXPECT_EQ(U8(FString() / TEXT("b")), "b");
}

TEST(StringNumbers, SanitizeFloatTable)
{
	struct FCase
	{
		double Value;
		int32 MinDigits;
		const char* Expected;
	};
	// The text has at most six decimals, then trailing zeros are dropped down to MinDigits. So
	// 1e-7 becomes 0.000000 and then "0.0", and 0.1 + 0.2 loses its tiny excess and gives "0.3".
	// Negative zero loses its sign.
	const FCase Cases[] = {
		{1.0, 1, "1.0"},
		{0.5, 1, "0.5"},
		{-0.0, 1, "0.0"},
		{0.0, 0, "0"},
		{1.0, 0, "1"},
		{2.5, 3, "2.500"},
		{1.0 / 3.0, 1, "0.333333"},
		{1e-7, 1, "0.0"},
		{123456.789, 1, "123456.789"},
		{-12.25, 1, "-12.25"},
		{1e20, 1, "100000000000000000000.0"},
		{0.1 + 0.2, 1, "0.3"},
	};
	for (const FCase& C : Cases)
	{
		EXPECT_EQ(U8(FString::SanitizeFloat(C.Value, C.MinDigits)), C.Expected) << C.Value;
	}
	EXPECT_EQ(U8(FString::SanitizeFloat(HUGE_VAL)), "inf");
}

TEST(StringNumbers, PrintfMatchesSnprintf)
{
	char Ref[256];
// Formats the same arguments both ways. Fmt must be a string literal, since TEXT is applied to it,
// and the arguments are evaluated twice, so they must have no side effects.
#define KESTO_CHECK_PRINTF(Fmt, ...)                                              \
	std::snprintf(Ref, sizeof(Ref), Fmt, __VA_ARGS__);                            \
	EXPECT_EQ(U8(FString::Printf(TEXT(Fmt), __VA_ARGS__)), std::string(Ref)) << Fmt;

	KESTO_CHECK_PRINTF("%d|%i|%5d|%-5d|%05d|%+d", 42, -7, 3, 3, -3, 9);
	KESTO_CHECK_PRINTF("%u|%x|%X|%08X|%#x|%o", 4000000000u, 255u, 255u, 48879u, 16u, 8u);
	KESTO_CHECK_PRINTF("%ld|%lld|%02lld:%02lld", 1234567890123L, -9000000000000LL, -5LL, -30LL);
	KESTO_CHECK_PRINTF("%f|%.2f|%10.3f|%-10.1f|%e|%g|%G", 3.14159, 2.005, -1.5, 2.25, 12345.678, 0.0001, 1e20);
	// These values are exact ties and round to the even digit: 0, 2 and 2.
	KESTO_CHECK_PRINTF("%.0f|%.0f|%.0f|%5.1f%%", 0.5, 1.5, 2.5, 99.95);
	// Each star takes an int from the arguments before the value: width 6 for 12, width 4 for 7,
	// then precision 3 for 1.23456.
	KESTO_CHECK_PRINTF("%*d|%-*d|%.*f", 6, 12, 4, 7, 3, 1.23456);
	// The length modifiers narrow the value: 300 becomes 44 as a signed char, and 70000 becomes
	// 4464 in 16 bits.
	KESTO_CHECK_PRINTF("%hhd|%hd|%hu", 300, 70000, 70000);
#undef KESTO_CHECK_PRINTF

	// String conversions are checked against literals, because %s takes TCHAR text here while
	// snprintf expects char.
	EXPECT_EQ(U8(FString::Printf(TEXT("[%s|%5s|%-5s|%.2s]"), TEXT("ab"), TEXT("ab"), TEXT("ab"), TEXT("abc"))), "[ab|   ab|ab   |ab]");
	EXPECT_EQ(U8(FString::Printf(TEXT("%s%d"), TEXT("x"), 5)), "x5");
	EXPECT_EQ(U8(FString::Printf(TEXT("%c%c%3c"), 'a', 0x20AC, 'z')), "a\xE2\x82\xAC  z");
	EXPECT_EQ(U8(FString::Printf(TEXT("%hs/%S"), "utf8 \xC3\xA4", "n")), "utf8 \xC3\xA4/n");
	EXPECT_EQ(U8(FString::Printf(TEXT("100%%"))), "100%");
	EXPECT_EQ(U8(FString::Printf(TEXT("%s"), static_cast<const TCHAR*>(nullptr))), "(null)");
	EXPECT_EQ(U8(FString::Printf(TEXT("\U0001F600 %d"), 1)), "\xF0\x9F\x98\x80 1");
}

TEST(StringNumbers, CStringParsing)
{
	EXPECT_EQ(FCString::Atoi(TEXT("  -42abc")), -42);
	// Values beyond int32 stop at the nearest limit instead of wrapping.
	EXPECT_EQ(FCString::Atoi(TEXT("99999999999")), MAX_int32);
	EXPECT_EQ(FCString::Atoi(TEXT("-99999999999")), MIN_int32);
	EXPECT_EQ(FCString::Atoi(TEXT("x1")), 0);
	EXPECT_EQ(FCString::Atoi64(TEXT("9000000000")), 9000000000LL);
	EXPECT_FLOAT_EQ(FCString::Atof(TEXT("1.5e3")), 1500.0f);
	EXPECT_DOUBLE_EQ(FCString::Atod(TEXT(" 0.1")), 0.1);
	EXPECT_EQ(FCString::Atod(TEXT("1,5")), 1.0); // '.' is the only decimal separator
	TCHAR* End = nullptr;
	const TCHAR* Hex = TEXT("ff rest");
	EXPECT_EQ(FCString::Strtoi(Hex, &End, 16), 255);
	// End points just past the two digits read, at the space.
	EXPECT_EQ(End, Hex + 2);
	// Base 0 picks the base from the prefix, so 0x selects hexadecimal even after a sign.
	EXPECT_EQ(FCString::Strtoi64(TEXT("-0x10"), nullptr, 0), -16);
	EXPECT_TRUE(FCString::ToBool(TEXT("yes")));
	EXPECT_TRUE(FCString::ToBool(TEXT("TRUE")));
	EXPECT_TRUE(FCString::ToBool(TEXT("2")));
	EXPECT_FALSE(FCString::ToBool(TEXT("off")));
	EXPECT_FALSE(FCString::ToBool(TEXT("")));

	// One leading sign and at most one dot are accepted, with no exponent or spaces. A digit is
	// not required: "." and "-" pass, so a true result does not promise a number.
	const std::pair<const TCHAR*, bool> Numeric[] = {
		{TEXT("12"), true}, {TEXT("-1.5"), true}, {TEXT("+3"), true}, {TEXT("."), true}, {TEXT("-"), true},
		{TEXT("1.2.3"), false}, {TEXT("1e5"), false}, {TEXT(" 1"), false}, {TEXT(""), false},
	};
	for (const auto& [Text, bExpected] : Numeric)
	{
		EXPECT_EQ(FString(Text).IsNumeric(), bExpected) << U8(FString(Text));
	}

	int32 I = 0;
	// Spaces around the number are accepted, but trailing letters or an empty text fail, unlike
	// Atoi, which returns what it has read so far.
	EXPECT_TRUE(LexTryParseString(I, TEXT(" 17 ")));
	EXPECT_EQ(I, 17);
	EXPECT_FALSE(LexTryParseString(I, TEXT("17x")));
	EXPECT_FALSE(LexTryParseString(I, TEXT("")));
	EXPECT_EQ(U8(LexToString(-3)), "-3");
	EXPECT_EQ(U8(LexToString(true)), "true");
	// The lowest int32 has no positive counterpart in int32, so its digits cannot be had by simply
	// negating it.
	EXPECT_EQ(U8(FString::FromInt(MIN_int32)), "-2147483648");
	EXPECT_EQ(U8(FString::FormatAsNumber(-1234567)), "-1,234,567");
}

TEST(StringBytes, HexBlobAndByteMapping)
{
	const uint8 Bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
	const FString Hex = FString::FromHexBlob(Bytes, 4);
	EXPECT_EQ(U8(Hex), "000FA5FF");
	uint8 Back[4] = {};
	EXPECT_TRUE(FString::ToHexBlob(Hex, Back, 4));
	EXPECT_EQ(std::memcmp(Back, Bytes, 4), 0);
	// Four bytes need eight hex digits, so three are refused.
	EXPECT_FALSE(FString::ToHexBlob(TEXT("ABC"), Back, 4));
	// Each byte takes three decimal digits with leading zeros: 000, 015, 165, 255.
	EXPECT_EQ(U8(FString::FromBlob(Bytes, 4)), "000015165255");
	EXPECT_TRUE(FString::ToBlob(TEXT("000015165255"), Back, 4));
	EXPECT_EQ(std::memcmp(Back, Bytes, 4), 0);

	// Byte b travels as character b + 1; 255 becomes U+0100.
	const FString Carried = BytesToString(Bytes, 4);
	ASSERT_EQ(Carried.Len(), 4);
	EXPECT_EQ(Carried[0], 1);
	EXPECT_EQ(Carried[3], 0x100);
	uint8 Decoded[4] = {};
	EXPECT_EQ(StringToBytes(Carried, Decoded, 4), 4);
	EXPECT_EQ(std::memcmp(Decoded, Bytes, 4), 0);
	// Character c becomes (c - 1) & 0xFF: the euro sign (U+20AC) gives 0xAB.
	uint8 Euro = 0;
	EXPECT_EQ(StringToBytes(FString(TEXT("\u20AC")), &Euro, 1), 1);
	EXPECT_EQ(Euro, 0xAB);
	// The given capacity of 2 ends the conversion before the third character, and the result is
	// the number of bytes written.
	EXPECT_EQ(StringToBytes(FString(TEXT("abc")), Decoded, 2), 2);
}

TEST(StringDeath, IndexOutOfRangeStops)
{
	const FString S(TEXT("ab"));
	// The death test runs the statement in a child process, so the abort does not end this one.
	// Index 2 equals the length and is the first one out of range.
	EXPECT_DEATH((void)S[2], "String index out of bounds");
}

TEST(StringFormat, OrderedAndNamedArguments)
{
	EXPECT_EQ(U8(FString::Format(TEXT("{0}-{1}-{0}"), {TEXT("a"), 7})), "a-7-a");
	// With one argument, {2} has no value and stays as written, as do the unknown name and the
	// unclosed brace. A backtick makes the following brace literal and is itself dropped.
	EXPECT_EQ(U8(FString::Format(TEXT("{2}|{x}|`{0}|{"), {1.5})), "{2}|{x}|{0}|{");
	TMap<FString, FStringFormatArg> Named;
	Named.Add(TEXT("Name"), TEXT("Kesto"));
	Named.Add(TEXT("N"), 3);
	// {name} finds the key "Name" because FString keys ignore case; a name without an entry is
	// left in the text.
	EXPECT_EQ(U8(FString::Format(TEXT("{name} has {N} {missing}"), Named)), "Kesto has 3 {missing}");
}

TEST(StringNumbers, PrintfArgumentsKeepTheirTypes)
{
	// What the conversion asks for is printed, whatever the argument's width.
	const int32 Small = -5;
	const int64 Big = 0x100000002LL;
	// Big keeps its low 32 bits under %d, which gives 2, and -5 under %u is 2^32 - 5 = 4294967291.
	EXPECT_EQ(U8(FString::Printf(TEXT("%lld|%d|%u"), Small, Big, Small)), "-5|2|4294967291");
	// The integer 2 is converted to floating point for %f, and 2.9 is truncated, not rounded, for
	// %d.
	EXPECT_EQ(U8(FString::Printf(TEXT("%f|%d"), 2, 2.9)), "2.000000|2");
	EXPECT_EQ(U8(FString::Printf(TEXT("%s|%s|%hs"), "utf8", 12, TEXT("wide"))), "utf8|12|wide");
	// Missing arguments format as nothing; extra ones are ignored.
	EXPECT_EQ(U8(FString::Printf(TEXT("[%d][%s]"))), "[][]");
	EXPECT_EQ(U8(FString::Printf(TEXT("[%d]"), 1, 2)), "[1]");
	// The C variadic form reads what the conversions say.
	EXPECT_EQ(U8(FString::PrintfImpl(TEXT("%d %lld %s %.1f"), 3, 4LL, TEXT("x"), 0.25)), "3 4 x 0.2");
}

TEST(StringSearch, WildcardTable)
{
	struct FCase
	{
		const TCHAR* Text;
		const TCHAR* Pattern;
		bool bIgnoreCase;
		bool bExpected;
	};
	// "*abd" on "abcabd" needs the star to retry: a first try at index 0 fails at the c, and the
	// match comes at index 3. A star may match nothing, a question mark needs one character, and
	// an empty pattern does not match "ab".
	const FCase Cases[] = {
		{TEXT("file.pak"), TEXT("*.pak"), true, true},
		{TEXT("file.PAK"), TEXT("*.pak"), true, true},
		{TEXT("file.PAK"), TEXT("*.pak"), false, false},
		{TEXT("file.pak.tmp"), TEXT("*.pak"), true, false},
		{TEXT("a"), TEXT("?"), true, true},
		{TEXT(""), TEXT("?"), true, false},
		{TEXT(""), TEXT("*"), true, true},
		{TEXT("abcabd"), TEXT("*abd"), true, true},
		{TEXT("abc"), TEXT("a*b*c*"), true, true},
		{TEXT("abc"), TEXT("a*x"), true, false},
		{TEXT("ab"), TEXT("ab"), true, true},
		{TEXT("ab"), TEXT(""), true, false},
	};
	for (const FCase& C : Cases)
	{
		EXPECT_EQ(FString(C.Text).MatchesWildcard(C.Pattern, C.bIgnoreCase ? ESearchCase::IgnoreCase : ESearchCase::CaseSensitive), C.bExpected)
			<< U8(FString(C.Text)) << " ~ " << U8(FString(C.Pattern));
	}
}

TEST(StringEdit, InsertRemoveTrimPad)
{
	FString S(TEXT("ace"));
	S.InsertAt(1, 'b');
	// Index 3 refers to the string after the first insertion, "abce", so the d goes before the e.
	S.InsertAt(3, FString(TEXT("d")));
	EXPECT_EQ(U8(S), "abcde");
	S.RemoveAt(1, 3);
	EXPECT_EQ(U8(S), "ae");
	// Removing 5 characters at index 1 runs past the length of 2 and stops the program instead of
	// being clamped.
	EXPECT_DEATH(S.RemoveAt(1, 5), "String index out of bounds");
	bool bRemoved = false;
	EXPECT_EQ(U8(FString(TEXT("\"q\"")).TrimQuotes(&bRemoved)), "q");
	EXPECT_TRUE(bRemoved);
	EXPECT_EQ(U8(FString(TEXT("ab")).LeftPad(4)), "  ab");
	EXPECT_EQ(U8(FString(TEXT("ab")).RightPad(3)), "ab ");
	FString Path(TEXT("Dir/File.txt"));
	// Prefix and suffix are matched without regard to case, and the string changes only by losing
	// them.
	EXPECT_TRUE(Path.RemoveFromStart(TEXT("dir/")));
	EXPECT_TRUE(Path.RemoveFromEnd(TEXT(".TXT")));
	EXPECT_EQ(U8(Path), "File");
	Path.ReplaceCharInline('i', 'o');
	EXPECT_EQ(U8(Path), "Fole");
	int32 Index = 0;
	EXPECT_TRUE(FString(TEXT("a/b/c")).FindLastChar('/', Index));
	EXPECT_EQ(Index, 3);
	EXPECT_FALSE(FString(TEXT("abc")).FindChar('/', Index));
	// A failed search overwrites the 3 left by the search before it.
	EXPECT_EQ(Index, INDEX_NONE);
}
