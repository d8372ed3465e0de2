/*
 * Checks how texts are built, compared, case-mapped and formatted. Each test makes its FText
 * values from literals or numbers, and many go through U8 so that results compare with plain UTF-8
 * strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "Internationalization/Text.h"

namespace
{
	// UTF-8 lets expectations be ordinary char literals and keeps failure messages readable.
	std::string U8(const FText& T)
	{
		return T.ToString().ToUTF8();
	}
}

TEST(Text, WrapsStrings)
{
	EXPECT_TRUE(FText().IsEmpty());
	EXPECT_TRUE(FText::GetEmpty().IsEmpty());
	const FText T = FText::FromString(TEXT("Hello"));
	EXPECT_EQ(U8(T), "Hello");
	EXPECT_TRUE(T.EqualTo(FText::FromString(TEXT("Hello"))));
	EXPECT_FALSE(T.EqualTo(FText::FromString(TEXT("hello"))));
	EXPECT_TRUE(T.EqualToCaseIgnored(FText::FromString(TEXT("hello"))));
	EXPECT_TRUE(FText::FromString(TEXT(" \t")).IsEmptyOrWhitespace());
	// The trailing number belongs to the name and must survive the trip through FName.
	EXPECT_EQ(U8(FText::FromName(FName(TEXT("TextTests_Name_2")))), "TextTests_Name_2");
	EXPECT_EQ(U8(T.ToUpper()), "HELLO");
}

// Full Unicode case mapping (the expected texts are Python's str.upper() and lower()).
TEST(Text, CaseMappingIsFullUnicode)
{
	// A mapping may change the length: six characters with a sharp s become the seven of STRASSE.
	struct FCase
	{
		const TCHAR* Text;
		const TCHAR* Upper;
		const TCHAR* Lower;
	};
	const FCase Cases[] = {
		{TEXT("Hello"), TEXT("HELLO"), TEXT("hello")},
		{TEXT("stra\u00DFe"), TEXT("STRASSE"), TEXT("stra\u00DFe")},
		{TEXT("\u00C9t\u00E9"), TEXT("\u00C9T\u00C9"), TEXT("\u00E9t\u00E9")},
		{TEXT("\u0130stanbul"), TEXT("\u0130STANBUL"), TEXT("i\u0307stanbul")},
		{TEXT("\u03A3\u03BF\u03C6\u03AF\u03B1"), TEXT("\u03A3\u039F\u03A6\u038A\u0391"), TEXT("\u03C3\u03BF\u03C6\u03AF\u03B1")},
		{TEXT("\U00010428x"), TEXT("\U00010400X"), TEXT("\U00010428x")},
		{TEXT("\uFB01ne"), TEXT("FINE"), TEXT("\uFB01ne")},
		{TEXT(""), TEXT(""), TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		const FText Text = FText::FromString(Case.Text);
		EXPECT_EQ(Text.ToUpper().ToString(), FString(Case.Upper)) << U8(Text);
		EXPECT_EQ(Text.ToLower().ToString(), FString(Case.Lower)) << U8(Text);
	}
}

TEST(Text, NumbersAndOrderedFormat)
{
	struct FCase
	{
		FText Text;
		const char* Expected;
	};
	// Covers grouping by thousands, rounding to three decimals (1234.5678 gives 1,234.568),
	// dropped trailing zeros (2.0 gives 2) and the lowest int32, whose magnitude does not fit in
	// an int32.
	const FCase Cases[] = {
		{FText::AsNumber(0), "0"},
		{FText::AsNumber(999), "999"},
		{FText::AsNumber(1234), "1,234"},
		{FText::AsNumber(-1234567), "-1,234,567"},
		{FText::AsNumber(MIN_int32), "-2,147,483,648"},
		{FText::AsNumber(1234.5678), "1,234.568"},
		{FText::AsNumber(0.5), "0.5"},
		{FText::AsNumber(2.0), "2"},
		{FText::AsNumber(1234, &FNumberFormattingOptions::DefaultNoGrouping()), "1234"},
	};
	for (const FCase& C : Cases)
	{
		EXPECT_EQ(U8(C.Text), C.Expected);
	}

	const FText Pattern = FText::FromString(TEXT("Attempted to access index {0} from map {1} of length {2}!"));
	// Number arguments are formatted like AsNumber, so 1234 arrives with its comma.
	EXPECT_EQ(U8(FText::Format(Pattern, 1234, FText::FromString(TEXT("MyMap")), 2)),
		"Attempted to access index 1,234 from map MyMap of length 2!");
	// Indices may come in any order and repeat. {5} has no argument and stays as written, and the
	// backtick keeps the next brace literal.
	EXPECT_EQ(U8(FText::Format(FText::FromString(TEXT("{1}{0}{5} `{0}")), FText::FromString(TEXT("a")), FText::FromString(TEXT("b")))),
		"ba{5} {0}");
}
