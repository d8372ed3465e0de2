#include <gtest/gtest.h>

#include <string>

#include "Internationalization/Text.h"

namespace
{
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
	EXPECT_EQ(U8(FText::FromName(FName(TEXT("TextTests_Name_2")))), "TextTests_Name_2");
	EXPECT_EQ(U8(T.ToUpper()), "HELLO");
}

TEST(Text, NumbersAndOrderedFormat)
{
	struct FCase
	{
		FText Text;
		const char* Expected;
	};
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
	EXPECT_EQ(U8(FText::Format(Pattern, 1234, FText::FromString(TEXT("MyMap")), 2)),
		"Attempted to access index 1,234 from map MyMap of length 2!");
	EXPECT_EQ(U8(FText::Format(FText::FromString(TEXT("{1}{0}{5} `{0}")), FText::FromString(TEXT("a")), FText::FromString(TEXT("b")))),
		"ba{5} {0}");
}
