#include <gtest/gtest.h>

#include "CoreMinimal.h"
#include "Internationalization/Regex.h"

namespace
{
	struct FFirstMatch
	{
		const char* Pattern;
		const char* Input;
		int32 Begin; // -1: no match
		int32 End;
	};

	// Every match of Pattern in Input as [begin, end) pairs.
	TArray<TPair<int32, int32>> AllMatches(const FRegexPattern& Pattern, const FString& Input)
	{
		TArray<TPair<int32, int32>> Matches;
		FRegexMatcher Matcher(Pattern, Input);
		while (Matcher.FindNext())
		{
			Matches.Add({Matcher.GetMatchBeginning(), Matcher.GetMatchEnding()});
		}
		return Matches;
	}
}

TEST(RegexTest, FirstMatchFollowsTheSyntax)
{
	const FFirstMatch Cases[] = {
		{"b", "ab", 1, 2},				   // unanchored: a match inside the text
		{"^a", "ba", -1, -1},			   // anchors hold
		{"^a", "ab", 0, 1},
		{"B", "abc", -1, -1},			   // case-sensitive without flags
		{"\\d+", "x12y345", 1, 3},
		{"(?<=x)y", "axy", 2, 3},		   // look-behind
		{"\\p{Lu}+", "abCDe", 2, 4},	   // Unicode properties
		{"colou?r$", "a colour", 2, 8},
		{"(", "(", -1, -1},				   // does not compile: matches nothing
		{"[a-", "[a-", -1, -1},
		{"", "abc", 0, 0},				   // the empty pattern matches at the start
		{"\\x{1F600}", "a\xF0\x9F\x98\x80", 1, 3}, // positions count UTF-16 code units
	};
	for (const FFirstMatch& Case : Cases)
	{
		FRegexMatcher Matcher(FRegexPattern(FString(Case.Pattern)), FString(Case.Input));
		EXPECT_EQ(Matcher.FindNext(), Case.Begin >= 0) << Case.Pattern << " in " << Case.Input;
		EXPECT_EQ(Matcher.GetMatchBeginning(), Case.Begin) << Case.Pattern << " in " << Case.Input;
		EXPECT_EQ(Matcher.GetMatchEnding(), Case.End) << Case.Pattern << " in " << Case.Input;
	}
}

TEST(RegexTest, FindNextWalksEveryMatchAndGroupsAreReadable)
{
	const FRegexPattern Pattern(TEXT("(\\w)(\\d)?"));
	const TArray<TPair<int32, int32>> Expected = {{0, 2}, {3, 4}, {5, 7}};
	EXPECT_EQ(AllMatches(Pattern, TEXT("a1 b c2")), Expected);

	FRegexMatcher Matcher(Pattern, TEXT("b c2"));
	ASSERT_TRUE(Matcher.FindNext());
	EXPECT_EQ(Matcher.GetCaptureGroup(0), TEXT("b"));
	EXPECT_EQ(Matcher.GetCaptureGroup(2), TEXT("")); // did not take part
	ASSERT_TRUE(Matcher.FindNext());
	EXPECT_EQ(Matcher.GetCaptureGroup(1), TEXT("c"));
	EXPECT_EQ(Matcher.GetCaptureGroup(2), TEXT("2"));
	EXPECT_EQ(Matcher.GetCaptureGroup(9), TEXT(""));
	EXPECT_FALSE(Matcher.FindNext());
	EXPECT_EQ(Matcher.GetMatchBeginning(), -1);

	// One compiled pattern serves several matchers at once.
	FRegexMatcher First(Pattern, TEXT("x")), Second(Pattern, TEXT("yz"));
	EXPECT_TRUE(First.FindNext());
	EXPECT_TRUE(Second.FindNext());
	EXPECT_EQ(Second.GetMatchEnding(), 1);
}

TEST(RegexTest, CaseInsensitiveFlag)
{
	FRegexMatcher Matcher(FRegexPattern(TEXT("straße"), ERegexPatternFlags::CaseInsensitive), TEXT("STRASSE STRAßE"));
	ASSERT_TRUE(Matcher.FindNext());
	EXPECT_GE(Matcher.GetMatchBeginning(), 0);
}

TEST(RegexTest, ABacktrackingPatternGivesUpWithoutAMatch)
{
	// Exponential backtracking: without a limit this would run for ages.
	FString Input;
	for (int32 I = 0; I < 64; ++I)
	{
		Input += TEXT("a");
	}
	Input += TEXT("!");
	FRegexMatcher Matcher(FRegexPattern(TEXT("^(a+)+$")), Input);
	EXPECT_FALSE(Matcher.FindNext());
	EXPECT_FALSE(Matcher.FindNext());
	// The same pattern still matches where it can.
	FRegexMatcher Quick(FRegexPattern(TEXT("^(a+)+$")), TEXT("aaa"));
	EXPECT_TRUE(Quick.FindNext());
}
