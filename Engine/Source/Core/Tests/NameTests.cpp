/*
 * FName is tested by turning text into names, comparing, hashing and sorting them, and turning
 * them back into text. Registered text is shared by the whole process and keeps its first
 * spelling, so text used in one test can affect another that uses it in a different case.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "UObject/NameTypes.h"

namespace
{
	std::string U8(const FString& S)
	{
		return S.ToUTF8();
	}
}

TEST(Name, CaseInsensitiveAndFirstSpellingKept)
{
	const FName First(TEXT("NameTests_MixedCase"));
	const FName Second(TEXT("nametests_mixedcase"));
	EXPECT_EQ(First, Second);
	EXPECT_EQ(GetTypeHash(First), GetTypeHash(Second));
	EXPECT_EQ(U8(Second.ToString()), "NameTests_MixedCase");
	EXPECT_NE(FName(TEXT("NameTests_A")), FName(TEXT("NameTests_B")));
	EXPECT_TRUE(First == TEXT("NAMETESTS_MIXEDCASE"));
	EXPECT_FALSE(First == TEXT("NameTests_NeverRegistered"));

	TMap<FName, int32> Map;
	Map.Add(FName(TEXT("NameTests_Key")), 1);
	EXPECT_EQ(Map.FindRef(FName(TEXT("NAMETESTS_KEY"))), 1);
}

TEST(Name, NoneForms)
{
	EXPECT_TRUE(FName().IsNone());
	EXPECT_EQ(FName(), FName(TEXT("")));
	EXPECT_EQ(FName(), FName(TEXT("None")));
	EXPECT_EQ(FName(), FName(TEXT("nOnE")));
	EXPECT_EQ(FName(), FName(NAME_None));
	EXPECT_TRUE(FName(TEXT("none")) == NAME_None);
	EXPECT_EQ(U8(FName().ToString()), "None");
	EXPECT_EQ(U8(FName(static_cast<const TCHAR*>(nullptr)).ToString()), "None");
	// The plain text is None, but the number makes it a different name.
	EXPECT_FALSE(FName(TEXT("None_1")).IsNone());
	// FNAME_Find looks a name up without adding it, so unknown text gives None. This holds only
	// while nothing else registers that text.
	EXPECT_TRUE(FName(TEXT("NameTests_NotAdded"), FNAME_Find).IsNone());
}

TEST(Name, NumberSuffixTable)
{
	struct FCase
	{
		const TCHAR* Text;
		const char* Plain;
		// Zero means no suffix; otherwise it is the suffix plus one. That keeps "Suffix_0", stored
		// as 1, apart from "Suffix".
		int32 InternalNumber;
		const char* ToString;
	};
	// Digits after the last underscore become the number only without a leading zero and if the
	// value plus one fits in int32. So 2147483646 is stored as 2147483647, while a suffix of
	// 2147483647 stays part of the text. "_5" leaves empty plain text, which is None.
	const FCase Cases[] = {
		{TEXT("Suffix_3"), "Suffix", 4, "Suffix_3"},
		{TEXT("Suffix_0"), "Suffix", 1, "Suffix_0"},
		{TEXT("Suffix_01"), "Suffix_01", 0, "Suffix_01"},
		{TEXT("Suffix_"), "Suffix_", 0, "Suffix_"},
		{TEXT("Suffix"), "Suffix", 0, "Suffix"},
		{TEXT("Suffix3"), "Suffix3", 0, "Suffix3"},
		{TEXT("Suffix_10"), "Suffix", 11, "Suffix_10"},
		{TEXT("Suffix_2147483646"), "Suffix", 2147483647, "Suffix_2147483646"},
		{TEXT("Suffix_2147483647"), "Suffix_2147483647", 0, "Suffix_2147483647"},
		{TEXT("Suffix_12345678901"), "Suffix_12345678901", 0, "Suffix_12345678901"},
		{TEXT("A_1_2"), "A_1", 3, "A_1_2"},
		{TEXT("_5"), "None", 6, "None_5"},
		{TEXT("7"), "7", 0, "7"},
	};
	for (const FCase& C : Cases)
	{
		const FName N(C.Text);
		EXPECT_EQ(U8(N.GetPlainNameString()), C.Plain) << U8(FString(C.Text));
		EXPECT_EQ(N.GetNumber(), C.InternalNumber) << U8(FString(C.Text));
		EXPECT_EQ(U8(N.ToString()), C.ToString);
	}
	EXPECT_EQ(FName(TEXT("Suffix_3")), FName(TEXT("SUFFIX_3")));
	EXPECT_NE(FName(TEXT("Suffix_3")), FName(TEXT("Suffix")));
	EXPECT_NE(FName(TEXT("Suffix_0")), FName(TEXT("Suffix")));
	EXPECT_EQ(FName(TEXT("Suffix_3")).GetComparisonIndex(), FName(TEXT("Suffix")).GetComparisonIndex());
}

TEST(Name, CompareOrdersTextThenNumber)
{
	TArray<FName> Names = {FName(TEXT("Cmp_10")), FName(TEXT("cmp_2")), FName(TEXT("Cmpb")), FName(TEXT("Cmp")), FName(TEXT("Cmp_0"))};
	// "cmp_2" prints as "Cmp_2" because "Cmp_10", built first, already registered the plain text
	// "Cmp".
	Names.Sort([](const FName& A, const FName& B) { return A.Compare(B) < 0; });
	std::vector<std::string> Got;
	for (const FName& N : Names)
	{
		Got.push_back(U8(N.ToString()));
	}
	// "Cmp" (no number) < "Cmp_0" < "Cmp_2" < "Cmp_10"; all before "Cmpb" since "Cmp" is a prefix.
	EXPECT_EQ(Got, (std::vector<std::string>{"Cmp", "Cmp_0", "Cmp_2", "Cmp_10", "Cmpb"}));
}

TEST(Name, TooLongNameIsReplaced)
{
	// NAME_SIZE characters are one too many; the longest text that fits has NAME_SIZE - 1.
	const FString Long = FString::ChrN(NAME_SIZE, 'x');
	EXPECT_EQ(U8(FName(Long).ToString()), "ERROR_NAME_SIZE_EXCEEDED");
	const FString Fits = FString::ChrN(NAME_SIZE - 1, 'y');
	EXPECT_EQ(FName(Fits).ToString(), Fits);
}

TEST(Name, ConcurrentRegistrationGivesOneEntry)
{
	std::vector<std::thread> Threads;
	// Sized before the threads start, so each can write its own element without a lock. The
	// elements are read only after the joins.
	std::vector<uint32> Indices(8);
	for (int32 T = 0; T < 8; ++T)
	{
		Threads.emplace_back([T, &Indices] {
			for (int32 I = 0; I < 200; ++I)
			{
				// All eight threads race to add the same 200 texts. With no underscore before the
				// digits, each is a separate entry and not one text with 200 numbers.
				FName(FString::Printf(TEXT("NameTests_Thread%d"), I));
			}
			Indices[static_cast<size_t>(T)] = FName(TEXT("NameTests_Thread7")).GetComparisonIndex();
		});
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	for (uint32 Index : Indices)
	{
		EXPECT_EQ(Index, Indices[0]);
	}
}
