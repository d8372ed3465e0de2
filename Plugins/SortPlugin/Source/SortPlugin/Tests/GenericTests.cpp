/*
 * Calls the functions for arrays of any element type as content does, through a script frame, and
 * tests the text helpers by direct calls. CallWith finds a function by name and passes the test's
 * own variables, so results are read back from those same locals. Its return value tells an
 * abandoned call (false) from one that ran, even if that one changed nothing. Output variables
 * mostly start with recognisable old values, which shows whether a call replaced, cleared or left
 * them.
 */
#include <gtest/gtest.h>

#include "Math/CRand.h"
#include "SortPluginTestSupport.h"

using namespace SortPluginTest;
using Lib = USortPluginBPLibrary;

namespace
{
	// Content's call of a function of any type: its own variables as arguments.
	template <typename... VariableTypes>
	bool CallWith(const char* FunctionName, TFrameVariable<VariableTypes>&... Variables)
	{
		// The function runs on the class default object, since the library's functions are static
		// and need no instance. The arguments go into the list in the order given, which must be
		// that of the function's parameters.
		UClass* Class = Lib::StaticClass();
		UFunction* Function = Class->FindFunctionByName(FName(FunctionName));
		EXPECT_NE(Function, nullptr) << FunctionName;
		return CallFunctionWithFrame(Class->GetDefaultObject(), Function, {Variables.Argument()...});
	}

	// Makes one single-character string per letter, so "abc" gives three elements and an empty
	// text gives an empty array.
	TArray<FString> Letters(const char* Text)
	{
		TArray<FString> Result;
		for (const char* C = Text; *C; ++C)
		{
			Result.Add(FString(1, C));
		}
		return Result;
	}
}

TEST(SortPluginAnyType, ExtractArrayOfStrings)
{
	struct FCase
	{
		int32 Start, End;
		const char* Expected; // what ArrayB holds afterwards
	};
	// Both ends are included, so 1..3 of "abcde" gives "bcd". A single element (2..2), reversed
	// ends (3..1), a negative start and an end past the last index 4 are all refused, and ArrayB
	// keeps its "xy".
	const FCase Cases[] = {{1, 3, "bcd"}, {0, 4, "abcde"}, {0, 1, "ab"}, {2, 2, "xy"}, {3, 1, "xy"}, {-1, 2, "xy"}, {2, 5, "xy"}};
	for (const FCase& Case : Cases)
	{
		// Built anew for every case, because a refused range is recognised by ArrayB still holding
		// "xy".
		TArray<FString> ArrayA = Letters("abcde");
		TArray<FString> ArrayB = Letters("xy");
		int32 Start = Case.Start, End = Case.End;
		TFrameVariable<TArray<FString>> A("ArrayA", ArrayA), B("ArrayB", ArrayB);
		TFrameVariable<int32> S("StartIndex", Start), E("EndIndex", End);
		EXPECT_TRUE(CallWith("ExtractArray", A, B, S, E));
		EXPECT_EQ(ArrayB, Letters(Case.Expected)) << Case.Start << ".." << Case.End;
		EXPECT_EQ(ArrayA, Letters("abcde"));
	}
}

TEST(SortPluginAnyType, TheSameArrayAsInputAndOutput)
{
	// Built apart, then assigned: nothing freed or moved is read.
	TArray<FString> Words = Letters("abcde");
	int32 Start = 1, End = 3;
	// A and B both stand for Words, so the function reads and writes one array.
	TFrameVariable<TArray<FString>> A("ArrayA", Words), B("ArrayB", Words);
	TFrameVariable<int32> S("StartIndex", Start), E("EndIndex", End);
	EXPECT_TRUE(CallWith("ExtractArray", A, B, S, E));
	EXPECT_EQ(Words, Letters("bcd"));
	// Works on the "bcd" left by the extraction, hence "dcb".
	EXPECT_TRUE(CallWith("ReverseArray", A, B));
	EXPECT_EQ(Words, Letters("dcb"));

	TArray<FVector> Points = {FVector(1, 0, 0), FVector(2, 0, 0), FVector(3, 0, 0)};
	TFrameVariable<TArray<FVector>> P("ArrayA", Points), Q("ArrayB", Points);
	EXPECT_TRUE(CallWith("ReverseArray", P, Q));
	EXPECT_EQ(Points, (TArray<FVector>{FVector(3, 0, 0), FVector(2, 0, 0), FVector(1, 0, 0)}));

	// The C++ forms too.
	TArray<int32> Numbers = {1, 2, 3, 4};
	Lib::ReverseArray(Numbers, Numbers);
	EXPECT_EQ(Numbers, (TArray<int32>{4, 3, 2, 1}));
	// Numbers is already reversed to {4, 3, 2, 1} here, so indices 2..3 hold 2 and 1.
	Lib::ExtractArray(Numbers, Numbers, 2, 3);
	EXPECT_EQ(Numbers, (TArray<int32>{2, 1}));
}

TEST(SortPluginAnyType, ReverseAndToSet)
{
	TArray<int32> Numbers = {1, 2, 3};
	// Longer than the input, so that an element left over from the old content would show.
	TArray<int32> Reversed = {9, 9, 9, 9};
	TFrameVariable<TArray<int32>> A("ArrayA", Numbers), B("ArrayB", Reversed);
	EXPECT_TRUE(CallWith("ReverseArray", A, B));
	EXPECT_EQ(Reversed, (TArray<int32>{3, 2, 1}));
	TArray<int32> Empty;
	TFrameVariable<TArray<int32>> None("ArrayA", Empty);
	// Reversed still holds {3, 2, 1}, so an empty input has to clear the output, not skip it.
	EXPECT_TRUE(CallWith("ReverseArray", None, B));
	EXPECT_TRUE(Reversed.IsEmpty());

	TArray<FName> Names = {FName("b"), FName("A"), FName("a"), FName("c"), FName("B")};
	// The old "z" must be gone afterwards: the set is replaced, not added to.
	TSet<FName> Set = {FName("z")};
	TFrameVariable<TArray<FName>> N("ArrayA", Names);
	TFrameVariable<TSet<FName>> S("ArrayB", Set);
	EXPECT_TRUE(CallWith("ToSet", N, S));
	// Names compare without case: three distinct ones, in first-seen order.
	EXPECT_EQ(Set.Array(), (TArray<FName>{FName("b"), FName("A"), FName("c")}));

	// Through a parameter block laid out as the declared int32 signature.
	struct
	{
		// ProcessEvent takes the parameters as one raw block of memory, so these members must keep
		// the order and types of the declared parameters.
		TArray<int32> ArrayA = {4, 5, 6};
		TArray<int32> ArrayB;
	} Parms;
	UClass* Class = Lib::StaticClass();
	Class->GetDefaultObject()->ProcessEvent(Class->FindFunctionByName(FName("ReverseArray")), &Parms);
	EXPECT_EQ(Parms.ArrayB, (TArray<int32>{6, 5, 4}));

	TArray<int32> Repeats = {1, 2, 1, 3};
	TSet<int32> Ints;
	Lib::ToSet(Repeats, Ints);
	EXPECT_EQ(Ints.Num(), 3);
	EXPECT_TRUE(Ints.Contains(1) && Ints.Contains(2) && Ints.Contains(3));
	// Ints holds three elements from the call before, and an empty array must empty it.
	Lib::ToSet({}, Ints);
	EXPECT_EQ(Ints.Num(), 0);
}

TEST(SortPluginAnyType, WrongArgumentsAbandonOrChangeNothing)
{
	TArray<FString> Strings = Letters("abc");
	TArray<int32> Ints = {7, 8};
	TSet<int32> IntSet = {5};
	// Start 0 and End 1 are a valid range of the three strings, so in the calls below the range is
	// not what stops ExtractArray; only the argument types are.
	int32 NotAnArray = 4, Start = 0, End = 1, Index = 9;
	TFrameVariable<TArray<FString>> S("ArrayA", Strings);
	TFrameVariable<TArray<int32>> I("ArrayB", Ints);
	TFrameVariable<TSet<int32>> Set("ArrayB", IntSet);
	TFrameVariable<int32> Scalar("ArrayA", NotAnArray), StartArg("StartIndex", Start), EndArg("EndIndex", End), IndexArg("Index", Index);

	// A container of the wrong kind: the call is abandoned.
	EXPECT_FALSE(CallWith("ExtractArray", Scalar, I, StartArg, EndArg));
	EXPECT_FALSE(CallWith("ExtractArray", S, Scalar, StartArg, EndArg));
	EXPECT_FALSE(CallWith("ReverseArray", S, Set));
	EXPECT_FALSE(CallWith("ToSet", S, I));
	EXPECT_FALSE(CallWith("ToSet", Scalar, Set));
	EXPECT_FALSE(CallWith("RandomItem", Scalar, I, Scalar, IndexArg));
	EXPECT_FALSE(CallWith("RandomItem", S, S, Scalar, IndexArg)); // weights that are no integers
	// The abandoned calls must also have left the outputs as they were, not just returned false.
	EXPECT_EQ(Ints, (TArray<int32>{7, 8}));
	EXPECT_EQ(IntSet.Num(), 1);

	// The right kinds with another element type: nothing changes.
	EXPECT_TRUE(CallWith("ExtractArray", S, I, StartArg, EndArg));
	EXPECT_TRUE(CallWith("ReverseArray", S, I));
	EXPECT_TRUE(CallWith("ToSet", S, Set));
	EXPECT_EQ(Ints, (TArray<int32>{7, 8}));
	EXPECT_TRUE(IntSet.Contains(5));
	EXPECT_EQ(Strings, Letters("abc"));
}

TEST(SortPluginAnyType, RandomItemOfAnyType)
{
	TArray<FString> Strings = {TEXT("zero"), TEXT("one"), TEXT("two")};
	// With a sum of 4 the chances are 0/4, 0/4 and 4/4, so index 2 is the only possible pick.
	TArray<int32> Weights = {0, 0, 4};
	FString Item = TEXT("old");
	int32 Index = 5;
	TFrameVariable<TArray<FString>> A("ArrayA", Strings);
	TFrameVariable<TArray<int32>> W("Weights", Weights);
	TFrameVariable<FString> ItemArg("Item", Item);
	TFrameVariable<int32> IndexArg("Index", Index);
	{
		// The inner block ends Script's lifetime before the later calls.
		FCRand::FScopedScript Script({12345});
		EXPECT_TRUE(CallWith("RandomItem", A, W, ItemArg, IndexArg));
	}
	EXPECT_EQ(Index, 2);
	EXPECT_EQ(Item, TEXT("two"));

	// A weight list of another length: Index -1, Item back to its default.
	Weights = {1, 1};
	// Two weights for three strings. Item still holds "two" from the pick above, so an empty Item
	// shows that it was reset.
	EXPECT_TRUE(CallWith("RandomItem", A, W, ItemArg, IndexArg));
	EXPECT_EQ(Index, -1);
	EXPECT_TRUE(Item.IsEmpty());

	// An Item of another type than the elements is never written.
	Weights = {1, 1, 1};
	FVector Wrong(1, 2, 3);
	TFrameVariable<FVector> WrongArg("Item", Wrong);
	// Set to a value other than -1 again, so that the -1 below is known to come from this call.
	Index = 5;
	EXPECT_TRUE(CallWith("RandomItem", A, W, WrongArg, IndexArg));
	EXPECT_EQ(Index, -1);
	EXPECT_EQ(Wrong, FVector(1, 2, 3));

	// Structures are copied through their property.
	TArray<FVector> Points = {FVector(1, 1, 1), FVector(2, 2, 2)};
	TArray<int32> PointWeights = {0, 9};
	TFrameVariable<TArray<FVector>> P("ArrayA", Points);
	TFrameVariable<TArray<int32>> PW("Weights", PointWeights);
	// The same FVector variable that was refused for strings now matches the element type and is
	// written. Weights 0 and 9 leave index 1 as the only pick.
	EXPECT_TRUE(CallWith("RandomItem", P, PW, WrongArg, IndexArg));
	EXPECT_EQ(Wrong, FVector(2, 2, 2));
	EXPECT_EQ(Index, 1);
}

// ---- text ----

TEST(SortPluginText, SplitString)
{
	struct FCase
	{
		const char* String;
		const char* Separator;
		ESearchCase SearchCase;
		bool bRemoveEmpty;
		TArray<FString> Expected;
	};
	const ESearchCase Exact = ESearchCase::CaseSensitive, Fold = ESearchCase::IgnoreCase;
	// Pieces number one more than the separators found: ";a;" has two and gives "", "a" and "",
	// and "abcabc" cut at "bc" ends with an empty piece. Removing empty pieces can leave no piece
	// at all, as for an empty text.
	const FCase Cases[] = {
		{"a;;b", ";", Exact, false, {TEXT("a"), TEXT(""), TEXT("b")}},
		{"a;;b", ";", Exact, true, {TEXT("a"), TEXT("b")}},
		{";a;", ";", Exact, false, {TEXT(""), TEXT("a"), TEXT("")}},
		{"", ";", Exact, false, {TEXT("")}},
		{"", ";", Exact, true, {}},
		{"aXbxc", "x", Fold, false, {TEXT("a"), TEXT("b"), TEXT("c")}},
		{"aXbxc", "x", Exact, false, {TEXT("aXb"), TEXT("c")}},
		{"one, two, , three", ", ", Exact, true, {TEXT("one"), TEXT("two"), TEXT("three")}},
		{"abcabc", "bc", Exact, false, {TEXT("a"), TEXT("a"), TEXT("")}},
		// An empty separator: the whole text as the one piece.
		{"abc", "", Exact, false, {TEXT("abc")}},
		{"", "", Fold, true, {}},
		{"", "", Fold, false, {TEXT("")}},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Lib::SplitString(FString(Case.String), FString(Case.Separator), Case.SearchCase, Case.bRemoveEmpty), Case.Expected)
			<< Case.String << " / " << Case.Separator;
	}
}

TEST(SortPluginText, FilterByRegularExpression)
{
	const TArray<FString> Strings = {TEXT("ab"), TEXT("ba"), TEXT("ac")};
	// The old 7 and 9 must not survive: Index is overwritten and Indexes is replaced, not appended
	// to.
	bool bFound = false;
	int32 Index = 7;
	TArray<int32> Indexes = {9};
	EXPECT_EQ(Lib::FilterMatches(Strings, TEXT("^a"), bFound, Indexes), (TArray<FString>{TEXT("ab"), TEXT("ac")}));
	EXPECT_TRUE(bFound);
	EXPECT_EQ(Indexes, (TArray<int32>{0, 2}));
	EXPECT_EQ(Lib::FilterMatch(Strings, TEXT("^a"), bFound, Index), TEXT("ab"));
	EXPECT_EQ(Index, 0);
	// Both "ab" and "ba" contain a b, and the first in array order wins.
	EXPECT_EQ(Lib::FilterMatch(Strings, TEXT("b"), bFound, Index), TEXT("ab")); // unanchored
	EXPECT_EQ(Lib::FilterMatch(Strings, TEXT("c$"), bFound, Index), TEXT("ac"));
	EXPECT_EQ(Index, 2);
	// Case-sensitive, and nothing found.
	EXPECT_EQ(Lib::FilterMatch(Strings, TEXT("A"), bFound, Index), TEXT(""));
	EXPECT_FALSE(bFound);
	EXPECT_EQ(Index, -1);

	// A pattern that does not compile, or one that backtracks without end,
	// matches nothing.
	FString Long;
	// Forty letters followed by "!" make ^(a+)+$ fail only at the end. A backtracking matcher
	// could then try every way of cutting the run into groups, 2^39 of them, so the search has to
	// give up early for this test to finish.
	for (int32 I = 0; I < 40; ++I)
	{
		Long += TEXT("a");
	}
	// The second string, "b", matches none of the three patterns either, so the expected result is
	// empty for the whole array.
	const TArray<FString> Hard = {Long + TEXT("!"), TEXT("b")};
	for (const TCHAR* Pattern : {TEXT("(ab"), TEXT("*"), TEXT("^(a+)+$")})
	{
		// Refilled for each pattern, so that the empty list below shows that this call cleared it.
		Indexes = {1};
		EXPECT_TRUE(Lib::FilterMatches(Hard, Pattern, bFound, Indexes).IsEmpty());
		EXPECT_FALSE(bFound);
		EXPECT_TRUE(Indexes.IsEmpty());
		EXPECT_EQ(Lib::FilterMatch(Hard, Pattern, bFound, Index), TEXT(""));
		EXPECT_EQ(Index, -1);
	}
}
