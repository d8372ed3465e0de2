/*
 * Runs the library's sorts and filters on fixed arrays and on random arrays from constant seeds,
 * so a failure can be repeated. Numeric sorts are checked against std::sort, other kinds against
 * results written out by hand. For the predicate tests, FContent registers lambdas as script
 * functions of a run-time class, Spawn makes one object of it, and Bound ties a delegate to that
 * object by function name. The library then asks the lambda through the delegate. Where the
 * answers form a consistent order the exact result is compared; where they do not, only that no
 * element was lost or invented.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SortPluginTestSupport.h"

using namespace SortPluginTest;
using Lib = USortPluginBPLibrary;

namespace
{
	// The by-value form returns the sorted copy and leaves its input alone; the
	// Ref form sorts in place; both must equal std::sort of the same data
	// under a consistent order.
	template <typename T, typename ValueFn, typename RefFn>
	void CheckNumericSort(std::mt19937& Engine, ValueFn ByValue, RefFn InPlace, T Lo, T Hi)
	{
		for (const int32 Num : {0, 1, 2, 7, 8, 9, 33, 500})
		{
			for (const bool bAscending : {true, false})
			{
				// A narrow range forces duplicates.
				const TArray<T> Input = RandomArray<T>(Engine, Num,
					[Lo, Hi](std::mt19937& E)
					{
						// The choice must be made at compile time: std::uniform_int_distribution
						// accepts no floating-point type, and the branch not taken is not
						// instantiated.
						if constexpr (std::is_floating_point_v<T>)
						{
							// Whole numbers divided by 4 are exact in binary, so results can be
							// compared with plain equality. Bounds of -40 and 40 give -10 to 10 in
							// steps of 0.25, which is 81 values, so 500 elements must repeat some.
							return static_cast<T>(std::uniform_int_distribution<int>(static_cast<int>(Lo), static_cast<int>(Hi))(E)) / T(4);
						}
						else
						{
							// Drawn as int64 because the standard does not allow the distribution
							// to be made for uint8; int64 also holds the bounds of each integer
							// type tested here.
							return static_cast<T>(std::uniform_int_distribution<int64>(Lo, Hi)(E));
						}
					});
				std::vector<T> Expected = ToStd(Input);
				if (bAscending)
				{
					std::sort(Expected.begin(), Expected.end());
				}
				else
				{
					// Swapping the operands keeps the comparison strict. Negating A < B instead
					// would answer true for equal elements, which std::sort does not permit.
					std::sort(Expected.begin(), Expected.end(), [](T A, T B) { return B < A; });
				}
				const TArray<T> Kept = Input;
				EXPECT_EQ(ToStd(ByValue(Input, bAscending)), Expected) << Num;
				EXPECT_EQ(ToStd(Input), ToStd(Kept));
				// The in-place form gets its own copy, so it starts from the same unsorted data as
				// the by-value form.
				TArray<T> Sorted = Input;
				InPlace(Sorted, bAscending);
				EXPECT_EQ(ToStd(Sorted), Expected) << Num;
			}
		}
	}
}

TEST(SortPluginSort, NumericSortsGiveTheOrderedPermutation)
{
	std::mt19937 Engine(20);
	CheckNumericSort<uint8>(Engine, &Lib::SortByte, &Lib::SortByteRef, 0, 255);
	// Only the values 3, 4, 5 and 6 can occur here, so the arrays of 7 and more elements are
	// certain to hold duplicates.
	CheckNumericSort<uint8>(Engine, &Lib::SortByte, &Lib::SortByteRef, 3, 6);
	// The full range includes pairs whose difference does not fit in an int32, so a comparison
	// made by subtracting would give a wrong order.
	CheckNumericSort<int32>(Engine, &Lib::SortInteger, &Lib::SortIntegerRef, MIN_int32, MAX_int32);
	CheckNumericSort<int32>(Engine, &Lib::SortInteger, &Lib::SortIntegerRef, -3, 3);
	CheckNumericSort<int64>(Engine, &Lib::SortInteger64, &Lib::SortInteger64Ref, MIN_int64, MAX_int64);
	CheckNumericSort<int64>(Engine, &Lib::SortInteger64, &Lib::SortInteger64Ref, -2, 2);
	CheckNumericSort<float>(Engine, &Lib::SortFloat, &Lib::SortFloatRef, -40, 40);
	EXPECT_EQ(ToStd(Lib::SortInteger({3, 1, 2}, false)), (std::vector<int32>{3, 2, 1}));
}

TEST(SortPluginSort, NaNsNeverBreakTheFloatSort)
{
	// NaN compares false both ways: no strict weak order. Under the sanitizers
	// this shows that nothing outside the array is read and nothing is lost.
	std::mt19937 Engine(7);
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	for (const int32 Num : {2, 8, 9, 64, 1000})
	{
		for (const int32 EveryNth : {1, 2, 5})
		{
			TArray<float> Input = RandomArray<float>(Engine, Num, [](std::mt19937& E) { return std::uniform_real_distribution<float>(-1, 1)(E); });
			// Index 0 is hit in each round. A step of 1 makes the whole array NaN, while a step of
			// 5 in an array of 9 replaces only elements 0 and 5.
			for (int32 I = 0; I < Num; I += EveryNth)
			{
				Input[I] = NaN;
			}
			for (const bool bAscending : {true, false})
			{
				const TArray<float> Sorted = Lib::SortFloat(Input, bAscending);
				// Plain equality cannot be used, since a NaN is unequal even to itself; the helper
				// compares bytes. No order is checked, because none is defined once NaNs are mixed
				// in.
				EXPECT_TRUE(IsPermutationOf(Sorted, Input)) << Num << " every " << EveryNth;
			}
		}
	}
}

TEST(SortPluginSort, NamesStringsAndVectors)
{
	// Strings: ASCII letters fold; "A" and "a" are equal, so either comes first.
	const TArray<FString> Strings = Lib::SortString({TEXT("b"), TEXT("A"), TEXT("a")}, true);
	// Stops the test on a wrong count, because the next lines index the array.
	ASSERT_EQ(Strings.Num(), 3);
	EXPECT_TRUE(Strings[0].Equals(TEXT("a"), ESearchCase::IgnoreCase) && Strings[1].Equals(TEXT("a"), ESearchCase::IgnoreCase));
	EXPECT_EQ(Strings[2], TEXT("b"));
	// The underscore (0x5F) lies between "Z" (0x5A) and "a" (0x61). It comes last in descending
	// order only if letters are folded to lower case; folded to upper case, it would come first.
	// "ab" precedes "a" because the longer of two strings with the same start is the greater.
	EXPECT_EQ(Lib::SortString({TEXT("ab"), TEXT("a"), TEXT("_"), TEXT("B")}, false),
		(TArray<FString>{TEXT("B"), TEXT("ab"), TEXT("a"), TEXT("_")}));

	// Names: the plain name, then the number suffix numerically.
	const TArray<FName> Names = Lib::SortName({FName("Tile_10"), FName("tile_2"), FName("Road"), FName("Tile")}, true);
	// Compared as text, "Tile_10" would come before "tile_2", since "1" is less than "2". As
	// numbers, 2 precedes 10, and the name without a suffix comes before both.
	EXPECT_EQ(Names, (TArray<FName>{FName("Road"), FName("Tile"), FName("tile_2"), FName("Tile_10")}));
	TArray<FName> Descending = Names;
	Lib::SortNameRef(Descending, false);
	EXPECT_EQ(Descending, (TArray<FName>{FName("Tile_10"), FName("tile_2"), FName("Tile"), FName("Road")}));

	// Vectors by distance to the origin given, in double precision.
	const FVector Origin(1, 1, 1);
	// The distances from Origin are 5, 1 and 3, so nearest first is indices 1, 2, 0. Measured from
	// the world's zero point they would be different.
	const TArray<FVector> Points = {Origin + FVector(0, 5, 0), Origin + FVector(-1, 0, 0), Origin + FVector(0, 0, 3)};
	TArray<FVector> Near = Lib::SortVector(Points, Origin, true);
	EXPECT_EQ(Near, (TArray<FVector>{Points[1], Points[2], Points[0]}));
	Lib::SortVectorRef(Near, Origin, false);
	EXPECT_EQ(Near, (TArray<FVector>{Points[0], Points[2], Points[1]}));
	// Distances that differ only beyond single precision still order.
	const TArray<FVector> Close = {FVector(1.0 + 1e-12, 0, 0), FVector(1, 0, 0)};
	// Near 1 a float steps by about 1.2e-7, so 1 + 1e-12 would round to 1 and tie. The farther
	// point is first in the input, so a tie that left the order alone would fail here.
	EXPECT_EQ(Lib::SortVector(Close, FVector::ZeroVector, true)[0], FVector(1, 0, 0));
}

// ---- content's predicates ----

TEST(SortPluginPredicate, SortAndFilterAskContent)
{
	// Declared before Content because a lambda held by its class refers to it; locals are
	// destroyed in reverse order, so the counter outlives the object.
	int32 Questions = 0;
	FContent Content("SortPredicateContent");
	Content
		.Add("Less", {"A", "B", "Result"},
			[&Questions](UObject*, const int32& A, const int32& B, bool& Result)
			{
				++Questions;
				Result = A < B;
			})
		.Add("Above2", {"Value", "Result"}, [](UObject*, const int32& Value, bool& Result) { Result = Value > 2; })
		.Add("Silent", {"Value", "Result"}, [](UObject*, const int32&, bool&) {})
		.Add("Shorter", {"A", "B", "Result"}, [](UObject*, FString A, FString B, bool& Result) { Result = A.Len() < B.Len(); })
		// Bound to a sort delegate of int32 this has the wrong signature: never called.
		.Add("WrongKind", {"A", "B", "Result"}, [](UObject*, const float&, const float&, bool& Result) { Result = true; });
	UObject* Object = Content.Spawn();
	const auto Less = Bound<FIntSortDelegate>(Object, "Less");

	TArray<int32> Numbers = {5, 1, 4, 1, 9, 0, 3, 3, 8, 2, 7};
	const TArray<int32> Input = Numbers;
	// The last argument inverts the predicate: the same Less gives ascending order with false and
	// descending with true. The pairs of 1 and 3 must survive both.
	EXPECT_EQ(ToStd(Lib::PredicateSortInteger(Numbers, Less, false)), (std::vector<int32>{0, 1, 1, 2, 3, 3, 4, 5, 7, 8, 9}));
	EXPECT_EQ(Numbers, Input);
	Lib::PredicateSortIntegerRef(Numbers, Less, true);
	EXPECT_EQ(ToStd(Numbers), (std::vector<int32>{9, 8, 7, 5, 4, 3, 3, 2, 1, 1, 0}));

	// Fewer than two elements: no question at all.
	Questions = 0;
	TArray<int32> One = {4};
	Lib::PredicateSortIntegerRef(One, Less, false);
	EXPECT_TRUE(Lib::PredicateSortInteger({}, Less, false).IsEmpty());
	// The counter was set back to zero above because the two sorts of eleven numbers had already
	// raised it.
	EXPECT_EQ(Questions, 0);
	EXPECT_EQ(One, TArray<int32>{4});

	// A filter keeps the elements answered true, in input order: of 5, 1 and 4, Above2 keeps 5 and
	// 4, and the inverted form keeps the 1.
	EXPECT_EQ(Lib::PredicateFilterInteger({5, 1, 4}, Bound<FIntFilterDelegate>(Object, "Above2"), false), (TArray<int32>{5, 4}));
	EXPECT_EQ(Lib::PredicateFilterInteger({5, 1, 4}, Bound<FIntFilterDelegate>(Object, "Above2"), true), (TArray<int32>{1}));
	// A function that leaves Result alone answers false.
	EXPECT_TRUE(Lib::PredicateFilterInteger({5, 1}, Bound<FIntFilterDelegate>(Object, "Silent"), false).IsEmpty());
	EXPECT_EQ(Lib::PredicateFilterInteger({5, 1}, Bound<FIntFilterDelegate>(Object, "Silent"), true), (TArray<int32>{5, 1}));

	// Unbound, bound to a missing function, or to a function of another
	// signature: every answer is false (true when inverted).
	for (const FIntFilterDelegate& Filter : {FIntFilterDelegate(), Bound<FIntFilterDelegate>(Object, "Missing"), Bound<FIntFilterDelegate>(Object, "Less")})
	{
		// Less counts as another signature here because it takes two numbers, while a filter asks
		// about one value.
		EXPECT_TRUE(Lib::PredicateFilterInteger({1, 2, 3}, Filter, false).IsEmpty());
		EXPECT_EQ(Lib::PredicateFilterInteger({1, 2, 3}, Filter, true), (TArray<int32>{1, 2, 3}));
	}
	TArray<int32> Unsorted = {3, 1, 2};
	Lib::PredicateSortIntegerRef(Unsorted, Bound<FIntSortDelegate>(Object, "WrongKind"), false);
	// Only the elements are checked, so the order that results when each question goes unanswered
	// is left open.
	EXPECT_TRUE(IsPermutationOf(Unsorted, TArray<int32>{3, 1, 2}));

	// Strings go to content by value.
	TArray<FString> Words = {TEXT("ccc"), TEXT("a"), TEXT("bb")};
	EXPECT_EQ(Lib::PredicateSortString(Words, Bound<FStringSortDelegate>(Object, "Shorter"), false),
		(TArray<FString>{TEXT("a"), TEXT("bb"), TEXT("ccc")}));
	// The by-value sort must have left Words alone; the in-place sort below also relies on
	// starting from this order.
	EXPECT_EQ(Words[0], TEXT("ccc"));
	Lib::PredicateSortStringRef(Words, Bound<FStringSortDelegate>(Object, "Shorter"), true);
	EXPECT_EQ(Words, (TArray<FString>{TEXT("ccc"), TEXT("bb"), TEXT("a")}));
}

TEST(SortPluginPredicate, InconsistentAnswersStillGiveAPermutation)
{
	// Content that answers at random, always true, or against itself: the
	// sort must stay inside the array and keep every element.
	std::mt19937 Answers(5);
	// Counts on across all the sorts and is not reset, so the place where Flip gives its reversed
	// answer, on each third call, shifts from one sort to the next.
	int32 Calls = 0;
	FContent Content("SortChaosContent");
	Content.Add("Coin", {"A", "B", "Result"}, [&Answers](UObject*, const int32&, const int32&, bool& Result) { Result = (Answers() & 1) != 0; })
		.Add("Always", {"A", "B", "Result"}, [](UObject*, const int32&, const int32&, bool& Result) { Result = true; })
		.Add("Flip", {"A", "B", "Result"}, [&Calls](UObject*, const int32& A, const int32& B, bool& Result) { Result = (++Calls % 3 == 0) ? A > B : A < B; })
		.Add("FloatLess", {"A", "B", "Result"}, [](UObject*, const float& A, const float& B, bool& Result) { Result = A < B; });
	UObject* Object = Content.Spawn();

	std::mt19937 Engine(11);
	for (const int32 Num : {2, 3, 8, 9, 17, 200})
	{
		// Only 0 to 6 can occur, so arrays of 8 and more elements hold equal ones.
		const TArray<int32> Input = RandomArray<int32>(Engine, Num, [](std::mt19937& E) { return static_cast<int32>(E() % 7); });
		for (const char* Name : {"Coin", "Always", "Flip"})
		{
			for (const bool bInvert : {false, true})
			{
				TArray<int32> Sorted = Input;
				Lib::PredicateSortIntegerRef(Sorted, Bound<FIntSortDelegate>(Object, Name), bInvert);
				EXPECT_TRUE(IsPermutationOf(Sorted, Input)) << Name << " " << Num;
			}
		}
		// No delegate at all: every answer false, still a permutation.
		EXPECT_TRUE(IsPermutationOf(Lib::PredicateSortInteger(Input, FIntSortDelegate(), false), Input));

		TArray<float> WithNaN = RandomArray<float>(Engine, Num, [](std::mt19937& E) { return static_cast<float>(E() % 5); });
		// Index 0 exists in each round, as the smallest size is 2. FloatLess then answers false
		// for any pair with this element, though other pairs still differ.
		WithNaN[0] = std::numeric_limits<float>::quiet_NaN();
		EXPECT_TRUE(IsPermutationOf(Lib::PredicateSortFloat(WithNaN, Bound<FFloatSortDelegate>(Object, "FloatLess"), false), WithNaN));
	}
}

TEST(SortPluginPredicate, ContentChangingTheCallersStateMidSort)
{
	// The caller's delegate is rebound and its array grows while the sort asks:
	// the sort goes on with the predicate it started with, on its own copy.
	TArray<int32> Numbers = {6, 2, 9, 4, 1, 8, 3, 7, 5, 0, 11, 10};
	// Keeps the starting values, because the sort and the content both change Numbers before the
	// filter part needs them again.
	const TArray<int32> Input = Numbers;
	// Both this delegate and Numbers are captured by reference below, so they are declared ahead
	// of Content and outlive its functions.
	FIntSortDelegate Predicate;
	FContent Content("SortMeddlingContent");
	Content
		.Add("Less", {"A", "B", "Result"},
			[&](UObject* Self, const int32& A, const int32& B, bool& Result)
			{
				Result = A < B;
				// From the first question on, the caller's delegate names Greater. A sort that
				// looked at it again midway would mix two opposite orders.
				Predicate.BindUFunction(Self, FName("Greater"));
				if (Numbers.Num() < 100)
				{
					// Growing may move the caller's array to new storage, so a sort working
					// directly in it could be left with stale pointers. The limit of 100 bounds
					// the growth.
					Numbers.Add(-1);
				}
			})
		.Add("Greater", {"A", "B", "Result"}, [](UObject*, const int32& A, const int32& B, bool& Result) { Result = A > B; })
		.Add("Shrink", {"Value", "Result"},
			[&Numbers](UObject*, const int32& Value, bool& Result)
			{
				// Value is read before the array is emptied, so the answer does not depend on
				// whether Value refers to one of its elements.
				Result = Value % 2 == 0;
				Numbers.Empty();
			});
	UObject* Object = Content.Spawn();
	Predicate.BindUFunction(Object, FName("Less"));
	Lib::PredicateSortIntegerRef(Numbers, Predicate, false);
	// The appended -1 entries are absent: the sorted copy replaces whatever the caller's array had
	// become, leaving the twelve starting values.
	EXPECT_EQ(ToStd(Numbers), (std::vector<int32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

	// A filter whose content empties the caller's array stops at the new end.
	Numbers = Input;
	// The first question is about 6, which is even and kept. By then the array is empty, so 2,
	// also even, is not asked about and does not appear.
	EXPECT_EQ(Lib::PredicateFilterInteger(Numbers, Bound<FIntFilterDelegate>(Object, "Shrink"), false), (TArray<int32>{6}));
}

TEST(SortPluginPredicate, EveryKindReachesContent)
{
	// One sort and one filter per kind: content receives the elements of the
	// kind's type and its answer decides.
	FContent Content("SortKindsContent");
	// Each lambda's parameter types must match those of the delegate it is bound to, as a mismatch
	// is answered false without a call. ObjectByName tests both pointers before it reads a name.
	Content.Add("ByteLess", {"A", "B", "Result"}, [](UObject*, const uint8& A, const uint8& B, bool& R) { R = A < B; })
		.Add("ByteOdd", {"Value", "Result"}, [](UObject*, const uint8& V, bool& R) { R = V % 2 == 1; })
		.Add("Int64Less", {"A", "B", "Result"}, [](UObject*, const int64& A, const int64& B, bool& R) { R = A < B; })
		.Add("Int64Neg", {"Value", "Result"}, [](UObject*, const int64& V, bool& R) { R = V < 0; })
		.Add("FloatLess", {"A", "B", "Result"}, [](UObject*, const float& A, const float& B, bool& R) { R = A < B; })
		.Add("FloatNeg", {"Value", "Result"}, [](UObject*, const float& V, bool& R) { R = V < 0; })
		.Add("NameLess", {"A", "B", "Result"}, [](UObject*, const FName& A, const FName& B, bool& R) { R = A.Compare(B) < 0; })
		.Add("NameIsB", {"Value", "Result"}, [](UObject*, const FName& V, bool& R) { R = V == FName("b"); })
		.Add("StringHasX", {"Value", "Result"}, [](UObject*, FString V, bool& R) { R = V.Contains(TEXT("x")); })
		.Add("VectorLessX", {"A", "B", "Result"}, [](UObject*, const FVector& A, const FVector& B, bool& R) { R = A.X < B.X; })
		.Add("VectorUp", {"Value", "Result"}, [](UObject*, const FVector& V, bool& R) { R = V.Z > 0; })
		.Add("ObjectByName", {"A", "B", "Result"}, [](UObject*, UObject* A, UObject* B, bool& R) { R = A && B && A->GetName() < B->GetName(); })
		.Add("ObjectSet", {"Value", "Result"}, [](UObject*, UObject* V, bool& R) { R = V != nullptr; })
		.Add("ActorNone", {"A", "B", "Result"}, [](UObject*, AActor* A, AActor* B, bool& R) { R = A == nullptr && B != nullptr; })
		.Add("ActorSet", {"Value", "Result"}, [](UObject*, AActor* V, bool& R) { R = V != nullptr; });
	UObject* C = Content.Spawn();

	EXPECT_EQ(Lib::PredicateSortByte({3, 1, 2}, Bound<FByteSortDelegate>(C, "ByteLess"), false), (TArray<uint8>{1, 2, 3}));
	EXPECT_EQ(Lib::PredicateFilterByte({3, 1, 2}, Bound<FByteFilterDelegate>(C, "ByteOdd"), false), (TArray<uint8>{3, 1}));
	// These values need all 64 bits: cut to 32, MAX_int64 would become -1 and MIN_int64 would
	// become 0.
	TArray<int64> Wide = {MAX_int64, MIN_int64, 0};
	Lib::PredicateSortInteger64Ref(Wide, Bound<FInt64SortDelegate>(C, "Int64Less"), false);
	EXPECT_EQ(Wide, (TArray<int64>{MIN_int64, 0, MAX_int64}));
	EXPECT_EQ(Lib::PredicateFilterInteger64(Wide, Bound<FInt64FilterDelegate>(C, "Int64Neg"), false), (TArray<int64>{MIN_int64}));
	EXPECT_EQ(Lib::PredicateSortFloat({0.5f, -1.f}, Bound<FFloatSortDelegate>(C, "FloatLess"), false), (TArray<float>{-1.f, 0.5f}));
	EXPECT_EQ(Lib::PredicateFilterFloat({0.5f, -1.f}, Bound<FFloatFilterDelegate>(C, "FloatNeg"), false), (TArray<float>{-1.f}));
	TArray<FName> Names = {FName("c"), FName("a"), FName("b")};
	Lib::PredicateSortNameRef(Names, Bound<FNameSortDelegate>(C, "NameLess"), true);
	EXPECT_EQ(Names, (TArray<FName>{FName("c"), FName("b"), FName("a")}));
	EXPECT_EQ(Lib::PredicateFilterName(Names, Bound<FNameFilterDelegate>(C, "NameIsB"), false), TArray<FName>{FName("b")});
	// Inverted, so "ax", for which the content answers true, is dropped and "b" stays.
	EXPECT_EQ(Lib::PredicateFilterString({TEXT("ax"), TEXT("b")}, Bound<FStringFilterDelegate>(C, "StringHasX"), true), TArray<FString>{TEXT("b")});
	const TArray<FVector> Vectors = {FVector(2, 0, -1), FVector(1, 0, 1)};
	EXPECT_EQ(Lib::PredicateSortVector(Vectors, Bound<FVectorSortDelegate>(C, "VectorLessX"), false), (TArray<FVector>{Vectors[1], Vectors[0]}));
	TArray<FVector> InPlace = Vectors;
	Lib::PredicateSortVectorRef(InPlace, Bound<FVectorSortDelegate>(C, "VectorLessX"), true);
	// The X values are 2 and 1, so the inverted sort by X gives back the starting order.
	EXPECT_EQ(InPlace, Vectors);
	EXPECT_EQ(Lib::PredicateFilterVector(Vectors, Bound<FVectorFilterDelegate>(C, "VectorUp"), false), TArray<FVector>{Vectors[1]});

	UObject* Zed = NewObject<UObject>(nullptr, UObject::StaticClass(), FName("Zed"));
	UObject* Abe = NewObject<UObject>(nullptr, UObject::StaticClass(), FName("Abe"));
	TArray<UObject*> Objects = {Zed, nullptr, Abe};
	EXPECT_EQ(Lib::PredicateFilterObject(Objects, Bound<FObjectFilterDelegate>(C, "ObjectSet"), false), (TArray<UObject*>{Zed, Abe}));
	// The null is left out before sorting. ObjectByName answers false for any pair with a null,
	// which would make it equal to both Zed and Abe although those two differ.
	Objects = {Zed, Abe};
	Lib::PredicateSortObjectRef(Objects, Bound<FObjectSortDelegate>(C, "ObjectByName"), false);
	EXPECT_EQ(Objects, (TArray<UObject*>{Abe, Zed}));
	EXPECT_EQ(Lib::PredicateSortObject(Objects, Bound<FObjectSortDelegate>(C, "ObjectByName"), true), (TArray<UObject*>{Zed, Abe}));
	// Actor arrays sort the references themselves, not what they point at.
	TArray<AActor*> Actors = {nullptr, nullptr};
	// ActorNone puts nulls before actors and answers false for two nulls, so this array has to
	// come back unchanged.
	EXPECT_EQ(Lib::PredicateSortActor(Actors, Bound<FActorSortDelegate>(C, "ActorNone"), false), Actors);
	Lib::PredicateSortActorRef(Actors, Bound<FActorSortDelegate>(C, "ActorNone"), false);
	EXPECT_TRUE(Lib::PredicateFilterActor(Actors, Bound<FActorFilterDelegate>(C, "ActorSet"), false).IsEmpty());
	// Content's destructor collects garbage when the test ends, so the two objects are marked
	// before that.
	Zed->MarkAsGarbage();
	Abe->MarkAsGarbage();
}
