/*
 * Covers the whole conversion on the native record: exact output, omission of empty values, round
 * trips, the rules for reading strings and containers, and the calls as content makes them.
 * FilledRecord supplies a record with distinctive values, which is first compared with a
 * hand-written document through Python and then read back field by field. The reading tests start
 * from records with known contents, because null, missing and failing input is defined by what it
 * leaves unchanged. The last test goes through reflection, where the structure's type comes from
 * the frame and not from the C++ signature.
 */
#include <gtest/gtest.h>

#include "Misc/Clock.h"
#include "PythonJsonCheck.h"
#include "TestHelpers.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

using namespace JsonTest;

namespace
{
	// Creates new shape objects on each call, so two filled records do not share them. Extra is
	// left unset and is expected as an empty object.
	FJsonTestRecord FilledRecord()
	{
		FJsonTestRecord R;
		R.BaseValue = 7;
		R.bFlag = true;
		R.Tiny = -8;
		R.Byte = 200;
		R.Short = -300;
		R.Count = 42;
		// 2^53 + 1, the first whole number a double cannot hold.
		R.Big = 9007199254740993;
		R.UShort = 65535;
		// Above the int32 maximum, so a signed conversion would come out negative.
		R.UInt = 4000000000u;
		R.UBig = 18446744073709551615ull;
		// Widened to double this is 0.10000000149011612, the number the expected document has.
		R.Ratio = 0.1f;
		R.Precise = -2.5e-8;
		R.Title = TEXT("Caf\u00e9 \"quoted\"\n\U0001F600");
		R.Tag = FName("Morning");
		R.Caption = FText::FromString(TEXT("Ride"));
		R.Sport = EJsonTestSport::Rowing;
		R.Inner = FJsonTestInner{3, TEXT("in")};
		R.Fixed[0] = 1;
		R.Fixed[1] = 2;
		R.Fixed[2] = 3;
		R.Numbers = {5, -6};
		R.Inners = {FJsonTestInner{1, TEXT("a")}, FJsonTestInner{2, TEXT("b")}};
		R.Words = {TEXT("x"), TEXT("y")};
		R.ById = {{1, TEXT("one")}, {2, TEXT("two")}};
		R.BySport = {{EJsonTestSport::Cycling, 1.5f}, {EJsonTestSport::Running, 2.0f}};
		// Map keys change their case on writing: this one is expected as "userId", and the
		// enumeration keys of BySport as "cycling" and "running".
		R.ByName = {{FName("UserID"), 1}};
		UJsonTestCircle* Circle = NewObject<UJsonTestCircle>();
		Circle->Name = TEXT("c");
		Circle->Radius = 2.5f;
		R.Shape = Circle;
		UJsonTestShape* Square = NewObject<UJsonTestShape>();
		Square->Name = TEXT("s");
		R.Shapes = {Square};
		// The same object as Shapes[0], once held as an instanced object and once as a plain
		// reference, so both ways of writing it are seen side by side.
		R.Referenced = Square;
		R.ShapeClass = UJsonTestCircle::StaticClass();
		// The 250 milliseconds are there to be lost, as the written form ends at the seconds.
		R.When = FDateTime(2024, 1, 31, 10, 0, 0, 250);
		R.Tint = FLinearColor(1.0f, 0.5f, 0.0f, 1.0f);
		R.Paint = FColor(1, 2, 3, 4);
		R.Where = FVector(1.0, -2.0, 0.5);
		R.Id = FGuid(1, 2, 3, 4);
		// This and the next two are non-zero so that they would show up if the walk did not skip
		// them.
		R.Hidden = 9;
		R.Temporary = 9;
		R.Old = 9;
		return R;
	}
}

// Every kind of field, written condensed and pretty: Python reads both as the document
// below (keys in this order, 64-bit integers exact).
TEST(Struct2Json, EveryKindOfFieldForPython)
{
	FJsonTestRecord R = FilledRecord();
	FString Condensed;
	FString Pretty;
	ASSERT_TRUE(Struct2Json(R, Condensed, false, false));
	ASSERT_TRUE(Struct2Json(R, Pretty, true, false));
	// Pretty text uses CRLF line ends, tabs and a space after the colon. This is compared as text,
	// since Python would not notice a change of layout.
	EXPECT_TRUE(Pretty.StartsWith(TEXT("{\r\n\t\"bFlag\": true,\r\n\t\"Tiny\": -8,\r\n"), ESearchCase::CaseSensitive)) << U8(Pretty);
	std::string Expected = R"({"bFlag":true,"Tiny":-8,"Byte":200,"Short":-300,"Count":42,"Big":9007199254740993,"UShort":65535,
		"UInt":4000000000,"UBig":18446744073709551615,"Ratio":0.10000000149011612,"Precise":-2.5e-8,
		"Title":"Caf\u00e9 \"quoted\"\n\ud83d\ude00","Tag":"Morning","Caption":"Ride","Sport":"Rowing",
		"Inner":{"Count":3,"Label":"in"},"Fixed":[1,2,3],"Numbers":[5,-6],
		"Inners":[{"Count":1,"Label":"a"},{"Count":2,"Label":"b"}],"Words":["x","y"],
		"ById":{"1":"one","2":"two"},"BySport":{"cycling":1.5,"running":2.0},"ByName":{"userId":1},
		"Shape":{"_ClassName":"JsonTestCircle","Radius":2.5,"Name":"c","Child":"None"},
		"Shapes":[{"_ClassName":"JsonTestShape","Name":"s","Child":"None"}],
		"Referenced":"@REF@","ShapeClass":"/Script/DiveZizezo2ZazeTests.JsonTestCircle",
		"When":"2024.01.31-10.00.00","Tint":{"R":1,"G":0.5,"B":0,"A":1},"Paint":{"B":3,"G":2,"R":1,"A":4},
		"Where":{"X":1,"Y":-2,"Z":0.5},"Id":"00000001000000020000000300000004","Extra":{},"BaseValue":7})";
	// The object's name is chosen at run time, so its path can only be filled in here; 5 is the
	// length of the placeholder.
	Expected.replace(Expected.find("@REF@"), 5, U8(R.Referenced->GetPathName()));
	EXPECT_EQ(KestoTest::PythonJsonDifferences({{Condensed, Expected}, {Pretty, Expected}}), "");

	// Omitting empty values drops exactly the zero, empty and false ones at each level.
	FJsonTestRecord Sparse;
	Sparse.Count = 1;
	// A list of zeros is not an empty list, so both elements must stay in the output.
	Sparse.Numbers = {0, 0};
	// All members are zero and get dropped, which leaves an empty object, and that is dropped in
	// turn. Paint goes the same way.
	Sparse.Tint = FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
	Sparse.Paint = FColor(0, 0, 0, 0);
	Sparse.Inner.Label = TEXT("");
	Sparse.Ratio = std::numeric_limits<float>::quiet_NaN();
	FString Omitted;
	ASSERT_TRUE(Struct2Json(Sparse, Omitted, true, true));
	// A NaN is written as null (JSON has no NaN), and null counts as empty.
	FString Whole;
	ASSERT_TRUE(Struct2Json(Sparse, Whole, false, false));
	EXPECT_TRUE(Whole.Contains(TEXT("\"Ratio\":null,"), ESearchCase::CaseSensitive)) << U8(Whole);
	// What remains is non-empty as text, even where it stands for nothing: "None" for missing
	// objects and names, the first enumerator, the earliest date and the zero identifier. Fixed
	// keeps its three zeros just as Numbers keeps its two.
	EXPECT_EQ(KestoTest::PythonJsonDifferences({{Omitted,
		R"({"Count":1,"Tag":"None","Sport":"Cycling","Fixed":[0,0,0],"Numbers":[0,0],"Shape":"None","Referenced":"None",
			"ShapeClass":"None","When":"0001.01.01-00.00.00","Id":"00000000000000000000000000000000"})"}}), "");
}

// Writing then reading gives the same record, field by field.
TEST(Struct2Json, NativeRecordRoundTrips)
{
	const FJsonTestRecord R = FilledRecord();
	// A shallow copy: its object pointers are those of R, so the comparisons below can use R for
	// identity.
	FJsonTestRecord Copy = R;
	for (bool bPretty : {false, true})
	{
		FString Json;
		ASSERT_TRUE(Struct2Json(Copy, Json, bPretty, false));
		// Starts from defaults, so a value equal to R's must have come through the JSON, except
		// where both are at their default.
		FJsonTestRecord Back;
		ASSERT_TRUE(Json2Struct(Json, Back)) << U8(Json);
		EXPECT_EQ(Back.BaseValue, R.BaseValue);
		EXPECT_EQ(Back.bFlag, R.bFlag);
		EXPECT_EQ(Back.Tiny, R.Tiny);
		EXPECT_EQ(Back.Byte, R.Byte);
		EXPECT_EQ(Back.Short, R.Short);
		EXPECT_EQ(Back.Count, R.Count);
		EXPECT_EQ(Back.Big, R.Big);
		EXPECT_EQ(Back.UShort, R.UShort);
		EXPECT_EQ(Back.UInt, R.UInt);
		EXPECT_EQ(Back.UBig, R.UBig);
		EXPECT_EQ(Back.Ratio, R.Ratio);
		EXPECT_EQ(Back.Precise, R.Precise);
		EXPECT_TRUE(Back.Title.Equals(R.Title, ESearchCase::CaseSensitive));
		EXPECT_EQ(Back.Tag, R.Tag);
		EXPECT_EQ(Back.Caption.ToString(), R.Caption.ToString());
		EXPECT_EQ(Back.Sport, R.Sport);
		EXPECT_EQ(Back.Inner, R.Inner);
		EXPECT_EQ(Back.Fixed[2], 3);
		EXPECT_EQ(Back.Numbers, R.Numbers);
		EXPECT_EQ(Back.Inners, R.Inners);
		// Count and membership are checked instead of the order, which a set does not promise.
		EXPECT_EQ(Back.Words.Num(), 2);
		EXPECT_TRUE(Back.Words.Contains(TEXT("x")) && Back.Words.Contains(TEXT("y")));
		EXPECT_TRUE(SameMap(Back.ById, R.ById));
		EXPECT_TRUE(SameMap(Back.BySport, R.BySport));
		// The key was written as "userId"; it is found because names compare without regard to
		// case. FindRef would give 0 for a missing key.
		EXPECT_EQ(Back.ByName.FindRef(FName("UserID")), 1);
		const UJsonTestCircle* Circle = Cast<UJsonTestCircle>(Back.Shape);
		// Stops here on null, as the next lines use the pointer.
		ASSERT_NE(Circle, nullptr);
		EXPECT_EQ(Circle->Radius, 2.5f);
		EXPECT_EQ(Circle->Name, FString(TEXT("c")));
		// Objects made while reading belong to the transient package and not to the record.
		EXPECT_EQ(Circle->GetOuter(), GetTransientPackage());
		ASSERT_EQ(Back.Shapes.Num(), 1);
		EXPECT_EQ(Back.Shapes[0]->GetClass(), UJsonTestShape::StaticClass());
		// An instanced object comes back as a new one, whereas the reference on the next line must
		// resolve to the very same object.
		EXPECT_NE(Back.Shapes[0], R.Shapes[0]);
		EXPECT_EQ(Back.Referenced, R.Referenced);
		EXPECT_EQ(Back.ShapeClass.Get(), UJsonTestCircle::StaticClass());
		EXPECT_EQ(Back.When, FDateTime(2024, 1, 31, 10, 0, 0)); // the text form has whole seconds
		EXPECT_EQ(Back.Tint, R.Tint);
		EXPECT_EQ(Back.Paint, R.Paint);
		EXPECT_EQ(Back.Where, R.Where);
		EXPECT_EQ(Back.Id, R.Id);
		// R holds 9 in these three fields; the 0 shows that they never reached the text.
		EXPECT_EQ(Back.Hidden, 0);
		EXPECT_EQ(Back.Temporary, 0);
		EXPECT_EQ(Back.Old, 0);
	}
}

// Values from JSON strings: date-times, colours, and structures by their text forms.
TEST(Json2Struct, StructuresFromStrings)
{
	// Holds the clock still for the duration of the test, so that "Now" has one exact answer.
	const FScopedTestClock Clock(FDateTime(2030, 5, 6, 7, 8, 9));
	struct FCase
	{
		const char* Json;
		bool bOk;
		FDateTime When;
		FLinearColor Tint;
		FColor Paint;
	};
	// The starting values differ from the results of the successful reads, so an untouched field
	// is easy to tell from a changed one.
	const FDateTime Start(2000, 1, 1);
	const FLinearColor StartTint(0.25f, 0.25f, 0.25f, 0.25f);
	const FColor StartPaint(9, 9, 9, 9);
	const FCase Cases[] = {
		{"{\"When\":\"MAX\"}", true, FDateTime(3155378975999999999), StartTint, StartPaint},
		{"{\"When\":\"min\"}", true, FDateTime(0), StartTint, StartPaint},
		{"{\"When\":\"Now\"}", true, FDateTime(2030, 5, 6, 7, 8, 9), StartTint, StartPaint},
		{"{\"When\":\"2024-02-29T23:59:58.5Z\"}", true, FDateTime(2024, 2, 29, 23, 59, 58, 500), StartTint, StartPaint},
		{"{\"When\":\"2024-03-01T01:00:00+02:00\"}", true, FDateTime(2024, 2, 29, 23, 0, 0), StartTint, StartPaint},
		{"{\"When\":\"2024.01.31-10.00.00\"}", true, FDateTime(2024, 1, 31, 10, 0, 0), StartTint, StartPaint},
		{"{\"When\":\"yesterday\"}", false, Start, StartTint, StartPaint},
		{"{\"When\":5}", false, Start, StartTint, StartPaint},
		{"{\"Tint\":\"#FF0000\"}", true, Start, FLinearColor(1, 0, 0, 1), StartPaint},
		{"{\"Tint\":\"80808080\"}", true, Start, FLinearColor(0.2158605f, 0.2158605f, 0.2158605f, 128.0f / 255.0f), StartPaint},
		{"{\"Tint\":{\"R\":0.5}}", true, Start, FLinearColor(0.5f, 0.25f, 0.25f, 0.25f), StartPaint},
		{"{\"Paint\":\"#01020304\"}", true, Start, StartTint, FColor(1, 2, 3, 4)},
		{"{\"Paint\":true}", false, Start, StartTint, StartPaint},
	};
	// 01:00 on 1 March at +02:00 is 23:00 UTC the day before, and 2024 being a leap year that is
	// 29 February. In "80808080" each channel is 128: the colours go through the sRGB curve to
	// about 0.216, but alpha is simply 128 / 255. Six digits give full alpha. An object with just
	// R changes R and leaves the other channels at 0.25. A failed conversion leaves its field at
	// the start value.
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Json);
		FJsonTestRecord Record;
		Record.When = Start;
		Record.Tint = StartTint;
		Record.Paint = StartPaint;
		EXPECT_EQ(Json2Struct(FString(Case.Json), Record), Case.bOk);
		EXPECT_EQ(Record.When, Case.When);
		EXPECT_EQ(Record.Tint, Case.Tint);
		EXPECT_EQ(Record.Paint, Case.Paint);
	}
	FJsonTestRecord Record;
	// A structure may also be given as its exported text. The escaped quotes around q belong to
	// that inner text, not to the JSON string.
	ASSERT_TRUE(Json2Struct(FString(TEXT("{\"Where\":\"(X=1,Y=2,Z=3)\",\"Id\":\"0000000A0000000B0000000C0000000D\",\"Inner\":\"(Count=4,Label=\\\"q\\\")\"}")), Record));
	EXPECT_EQ(Record.Where, FVector(1, 2, 3));
	// The text is four groups of eight hexadecimal digits, so 0000000A is 10.
	EXPECT_EQ(Record.Id, FGuid(10, 11, 12, 13));
	// The extra parentheses keep the macro from taking the comma inside the braces as an argument
	// separator.
	EXPECT_EQ(Record.Inner, (FJsonTestInner{4, TEXT("q")}));
	// W is no member of the vector, and one unknown name fails the whole text even though X is
	// valid.
	EXPECT_FALSE(Json2Struct(FString(TEXT("{\"Where\":\"(X=1,W=2)\"}")), Record));
}

// Containers and text, as the reading rules have them.
TEST(Json2Struct, ContainersAndText)
{
	FJsonTestRecord Record;
	Record.Numbers = {1, 2, 3, 4, 5};
	Record.Words = {TEXT("A"), TEXT("B")};
	Record.ById = {{1, TEXT("one")}};
	Record.Inners = {FJsonTestInner{1, TEXT("keep")}};
	ASSERT_TRUE(Json2Struct(FString(TEXT("{\"Numbers\":[7,null],\"Words\":[\"B\",\"C\",null],\"ById\":{\"5\":\"five\",\"6\":null},"
										 "\"Inners\":[null,{\"Label\":\"new\"}],\"Fixed\":[4,5,6,7],\"Caption\":{\"de\":\"Fahrt\",\"en-GB\":\"Ride\"}}")),
		Record));
	// The array takes the length of the JSON one, and null keeps the element already in that
	// place: five numbers shrink to two, 1 becomes 7 and 2 stays.
	EXPECT_EQ(Record.Numbers, (TArray<int32>{7, 2}));
	// Sets are added to, not replaced: A and B plus B and C make three, and the null is skipped.
	EXPECT_EQ(Record.Words.Num(), 3);
	EXPECT_TRUE(Record.Words.Contains(TEXT("A")) && Record.Words.Contains(TEXT("B")) && Record.Words.Contains(TEXT("C")));
	// Maps are replaced, unlike sets: key 1 is gone, and key 6 is left out because its value is
	// null.
	EXPECT_TRUE(SameMap(Record.ById, TMap<int32, FString>{{5, TEXT("five")}}));
	// The null keeps the first element, while the second did not exist before and so starts with
	// Count 0.
	EXPECT_EQ(Record.Inners, (TArray<FJsonTestInner>{FJsonTestInner{1, TEXT("keep")}, FJsonTestInner{0, TEXT("new")}}));
	EXPECT_EQ(Record.Fixed[0], 4);
	// Four values were given for three places; the surplus 7 is ignored without failing the call.
	EXPECT_EQ(Record.Fixed[2], 6);
	// From an object keyed by culture the "en-GB" text is taken here. The failure table below has
	// an object with "fr" alone, which is refused.
	EXPECT_EQ(Record.Caption.ToString(), FString(TEXT("Ride")));

	struct FFailure
	{
		const char* Json;
		const char* Why;
	};
	const FFailure Failures[] = {
		{"{\"Numbers\":5}", "an array given a number"},
		{"{\"Words\":{}}", "a set given an object"},
		{"{\"ById\":[5]}", "a map given an array's first element"},
		{"{\"Inners\":[{},5]}", "an array element that fails"},
		{"{\"Caption\":5}", "text given a number"},
		{"{\"Caption\":{\"fr\":\"Salut\"}}", "text without the culture"},
		{"{\"Inner\":7}", "a structure given a number"},
		{"{\"Referenced\":\"/No/Such.Object\"}", "a reference that names nothing"},
	};
	// A fresh record for each text, so an earlier failure cannot influence a later one.
	for (const FFailure& Failure : Failures)
	{
		FJsonTestRecord Other;
		EXPECT_FALSE(Json2Struct(FString(Failure.Json), Other)) << Failure.Why;
	}
	// Nothing is rolled back: fields before the failing one keep their new values, later ones are not read.
	FJsonTestRecord Partial;
	EXPECT_FALSE(Json2Struct(FString(TEXT("{\"Count\":5,\"Inner\":7,\"Numbers\":[1]}")), Partial));
	// Count stands before Inner both in the record and in the text, and Numbers after it.
	EXPECT_EQ(Partial.Count, 5);
	EXPECT_TRUE(Partial.Numbers.IsEmpty());

	// The wrapper keeps the object as it came; writing gives it back.
	ASSERT_TRUE(Json2Struct(FString(TEXT("{\"Extra\":{\"a\":1,\"b\":[true]}}")), Partial));
	ASSERT_TRUE(Partial.Extra.JsonObject.IsValid());
	EXPECT_EQ(Partial.Extra.JsonObject->Values.Num(), 2);
	// Here the wrapper is the whole target and not a field, so the top-level object itself goes
	// into it.
	FJsonObjectWrapper Wrapper;
	ASSERT_TRUE(Json2Struct(FString(TEXT("{\"x\":{\"y\":null}}")), Wrapper));
	FString Json;
	ASSERT_TRUE(Struct2Json(Wrapper, Json));
	// Even the null comes back, which would be skipped when reading ordinary fields.
	EXPECT_EQ(Json, FString(TEXT("{\"x\":{\"y\":null}}")));
}

// The library as content reaches it: registered in its package, any structure through
// the frame, anything else abandoned.
TEST(Struct2Json, ReflectedFunctionsTakeAnyStructure)
{
	UClass* Library = UStruct2JsonLibaray::StaticClass();
	EXPECT_EQ(Library->GetPathName(), FString(TEXT("/Script/DiveZizezo2Zaze.Struct2JsonLibaray")));
	EXPECT_EQ(UWrapperStructProperty::StaticClass()->GetPathName(), FString(TEXT("/Script/DiveZizezo2Zaze.WrapperStructProperty")));
	struct FSignature
	{
		const char* Function;
		std::vector<std::string> Parameters;
	};
	// The order matters too: the names are compared as a sequence, with the return value last.
	const FSignature Signatures[] = {
		{"Struct2Json", {"InStruct", "JsonStr", "bPretty", "bOmitEmpty", "ReturnValue"}},
		{"Json2Struct", {"JsonStr", "OutStruct", "ReturnValue"}},
	};
	for (const FSignature& Signature : Signatures)
	{
		UFunction* Function = Library->FindFunctionByName(FName(Signature.Function));
		ASSERT_NE(Function, nullptr);
		EXPECT_TRUE(Function->HasAllFunctionFlags(static_cast<EFunctionFlags>(FUNC_Static | FUNC_BlueprintCallable | FUNC_Native)));
		std::vector<std::string> Names;
		for (const FProperty* Parameter : Function->GetParameters())
		{
			Names.push_back(U8(Parameter->GetName()));
		}
		EXPECT_EQ(Names, Signature.Parameters);
	}

	// Not a structure: the call is abandoned and nothing is written.
	int32 NotAStruct = 3;
	FString Json = TEXT("untouched");
	// Stands in for a content variable of type integer, so the function finds a property in the
	// frame, but not one of a structure.
	TFrameVariable<int32> Number("NotAStruct", NotAStruct);
	EXPECT_FALSE(Struct2JsonArg(Number, Json));
	EXPECT_EQ(Json, FString(TEXT("untouched")));
	EXPECT_FALSE(Json2StructArg(TEXT("{\"a\":1}"), Number));
	EXPECT_EQ(NotAStruct, 3);

	// Through ProcessEvent the declared integer parameter is no structure either.
	struct FParms
	{
		// ProcessEvent reads this block by the function's parameter layout, so the members must
		// keep the types and the order of the declared parameters.
		int32 InStruct = 0;
		FString JsonStr;
		bool bPretty = false;
		bool bOmitEmpty = false;
		// Starts as true, so that the false expected below must have been written by the call.
		bool ReturnValue = true;
	} Parms;
	// The function is static, so the class's default object will do as the one to call it on.
	Library->GetDefaultObject()->ProcessEvent(Library->FindFunctionByName(FName("Struct2Json")), &Parms);
	EXPECT_FALSE(Parms.ReturnValue);
	EXPECT_TRUE(Parms.JsonStr.IsEmpty());
}
