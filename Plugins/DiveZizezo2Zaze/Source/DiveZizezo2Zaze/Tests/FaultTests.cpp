/*
 * Feeds the converter input that it must limit: class names it may not use, object cycles,
 * excessive nesting and numbers too large for their fields. Class names and numbers have tolerant
 * outcomes, the declared class or the nearest limit, and the call still succeeds. Cycles and
 * excessive depth make the call return false, and on writing the output text must stay as it was,
 * which the tests see by presetting it to "untouched". The limits are taken from
 * UStruct2JsonLibaray::MaxDepth, so the tests follow a change of that constant.
 */
#include <gtest/gtest.h>

#include <limits>

#include "TestHelpers.h"
#include "UObject/Package.h"

using namespace JsonTest;

// "_ClassName" picks the object's class only among non-abstract classes derived from
// the field's declared class; anything else gets the declared class.
TEST(Json2StructFaults, ClassNameMayOnlyNameADerivedConcreteClass)
{
	struct FCase
	{
		// Raw JSON, quotes included, so that a bare number can be tried as well; null leaves the
		// key out altogether.
		const char* ClassName;
		UClass* Expected;
	};
	const FCase Cases[] = {
		{"\"JsonTestCircle\"", UJsonTestCircle::StaticClass()},
		{"\"/Script/DiveZizezo2ZazeTests.JsonTestCircle\"", UJsonTestCircle::StaticClass()},
		{"\"JsonTestShape\"", UJsonTestShape::StaticClass()},
		{"\"JsonTestOther\"", UJsonTestShape::StaticClass()},
		{"\"/Script/DiveZizezo2ZazeTests.JsonTestOther\"", UJsonTestShape::StaticClass()},
		{"\"JsonTestAbstractShape\"", UJsonTestShape::StaticClass()},
		{"\"Object\"", UJsonTestShape::StaticClass()},
		{"\"Package\"", UJsonTestShape::StaticClass()},
		{"\"NoSuchClass\"", UJsonTestShape::StaticClass()},
		{"\"\"", UJsonTestShape::StaticClass()},
		{"7", UJsonTestShape::StaticClass()},
		{nullptr, UJsonTestShape::StaticClass()},
	};
	// Short names and full paths are both accepted. JsonTestOther exists but is no shape, the
	// abstract shape derives from the declared class but cannot be created, and Object is a base
	// of it rather than a derived class. Each falls back to the plain shape without failing the
	// read.
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.ClassName ? Case.ClassName : "(none)");
		// %hs inserts a narrow string into the wide format. Radius and Secret are unknown to a
		// plain shape and must be ignored there.
		const FString Json = Case.ClassName
			? FString::Printf(TEXT("{\"Shape\":{\"_ClassName\":%hs,\"Name\":\"n\",\"Radius\":4,\"Secret\":1}}"), Case.ClassName)
			: FString(TEXT("{\"Shape\":{\"Name\":\"n\",\"Radius\":4}}"));
		FJsonTestRecord Record;
		ASSERT_TRUE(Json2Struct(Json, Record));
		ASSERT_NE(Record.Shape, nullptr);
		EXPECT_EQ(Record.Shape->GetClass(), Case.Expected);
		EXPECT_EQ(Record.Shape->Name, FString(TEXT("n")));
		if (const UJsonTestCircle* Circle = Cast<UJsonTestCircle>(Record.Shape))
		{
			// The default radius is 1, so 4 shows that the fields of the derived class were read
			// too.
			EXPECT_EQ(Circle->Radius, 4.0f);
		}
	}
	// A declared class that cannot have objects fails the field instead.
	for (const char* Json : {"{\"Shape\":{\"_ClassName\":\"JsonTestAbstractShape\"}}", "{\"Shape\":{\"_ClassName\":\"JsonTestCircle\"}}", "{\"Shape\":{}}"})
	{
		// JsonTestCircle can be created but does not derive from the abstract class, so all three
		// texts end at the declared class, of which no object can be made.
		FJsonTestAbstractHolder Holder;
		EXPECT_FALSE(Json2Struct(FString(Json), Holder)) << Json;
		EXPECT_EQ(Holder.Shape, nullptr);
	}
}

// Objects that refer back to one being written, and nesting beyond the walk's limit,
// fail cleanly (and leave the text alone) instead of exhausting the stack.
TEST(Struct2JsonFaults, CyclesAndDeepNestingFailCleanly)
{
	// Links Length objects through Child and gives back the first and the last; for a length of 1
	// they are the same object.
	auto Chain = [](int32 Length)
	{
		UJsonTestShape* Head = NewObject<UJsonTestShape>();
		UJsonTestShape* Tail = Head;
		for (int32 I = 1; I < Length; ++I)
		{
			Tail->Child = NewObject<UJsonTestShape>();
			Tail = Tail->Child;
		}
		return TPair<UJsonTestShape*, UJsonTestShape*>(Head, Tail);
	};
	FJsonTestRecord Record;
	FString Json = TEXT("untouched");
	auto [Head, Tail] = Chain(3);
	// Closes a ring of three, so the walk meets Head again two levels below it.
	Tail->Child = Head;
	Record.Shape = Head;
	EXPECT_FALSE(Struct2Json(Record, Json));
	EXPECT_EQ(Json, FString(TEXT("untouched")));
	// The shortest cycle: an object that is its own child.
	Head->Child = Head;
	EXPECT_FALSE(Struct2Json(Record, Json));
	// Record.Shape still points at Head, so the ring has to be opened before the next write can
	// succeed.
	Head->Child = nullptr;
	// The same object twice, side by side, is no cycle.
	Record.Shapes = {Head, Head};
	EXPECT_TRUE(Struct2Json(Record, Json));

	Record.Shapes.Empty();
	// With MaxDepth at 200 this is a chain of 100 objects, which has to pass in both directions.
	Record.Shape = Chain(UStruct2JsonLibaray::MaxDepth / 2).Key;
	ASSERT_TRUE(Struct2Json(Record, Json));
	FJsonTestRecord Back;
	ASSERT_TRUE(Json2Struct(Json, Back));
	int32 Depth = 0;
	for (const UJsonTestShape* Shape = Back.Shape; Shape; Shape = Shape->Child)
	{
		++Depth;
	}
	EXPECT_EQ(Depth, UStruct2JsonLibaray::MaxDepth / 2);

	// 201 objects, one more than the limit.
	Record.Shape = Chain(UStruct2JsonLibaray::MaxDepth + 1).Key;
	Json = TEXT("untouched");
	EXPECT_FALSE(Struct2Json(Record, Json));
	EXPECT_EQ(Json, FString(TEXT("untouched")));

	// Reading: nesting the walk would follow, and nesting only the reader sees.
	FString Deep = TEXT("{\"Shape\":");
	for (int32 I = 0; I < UStruct2JsonLibaray::MaxDepth + 1; ++I)
	{
		Deep += TEXT("{\"Child\":");
	}
	Deep += TEXT("{}");
	// One more closing brace than the 201 opened in the loop above, for the outer object. The text
	// is well formed, so depth alone makes it fail.
	for (int32 I = 0; I < UStruct2JsonLibaray::MaxDepth + 2; ++I)
	{
		Deep += TEXT("}");
	}
	FJsonTestRecord Target;
	EXPECT_FALSE(Json2Struct(Deep, Target));
	FString Brackets = TEXT("{\"Numbers\":");
	for (int32 I = 0; I < 200000; ++I)
	{
		Brackets += TEXT("[");
	}
	EXPECT_FALSE(Json2Struct(Brackets, Target));
}

// Numbers outside an integer field's range saturate; 64-bit values are exact.
TEST(Json2StructFaults, IntegersSaturateAtTheFieldsRange)
{
	struct FCase
	{
		const char* Json;
		int8 Tiny;
		uint8 Byte;
		int32 Count;
		int64 Big;
		uint64 UBig;
	};
	constexpr int64 I64Max = std::numeric_limits<int64>::max();
	constexpr int64 I64Min = std::numeric_limits<int64>::min();
	constexpr uint64 U64Max = std::numeric_limits<uint64>::max();
	const FCase Cases[] = {
		{"{\"Tiny\":300,\"Byte\":256,\"Count\":2147483648,\"Big\":9223372036854775808,\"UBig\":18446744073709551616}", 127, 255, 2147483647, I64Max, U64Max},
		{"{\"Tiny\":-300,\"Byte\":-5,\"Count\":-2147483649,\"Big\":-9223372036854775809,\"UBig\":-1}", -128, 0, -2147483647 - 1, I64Min, 0},
		{"{\"Tiny\":1e300,\"Byte\":1e300,\"Count\":1e300,\"Big\":1e300,\"UBig\":1e300}", 127, 255, 2147483647, I64Max, U64Max},
		{"{\"Tiny\":-1e300,\"Byte\":-1e300,\"Count\":-1e300,\"Big\":-1e300,\"UBig\":-1e300}", -128, 0, -2147483647 - 1, I64Min, 0},
		{"{\"Tiny\":2.9,\"Byte\":2.9,\"Count\":-2.9,\"Big\":1e19,\"UBig\":1.8e19}", 2, 2, -2, I64Max, 18000000000000000000ull},
		{"{\"Tiny\":\" -77x\",\"Byte\":\"abc\",\"Count\":\"+12\",\"Big\":\"99999999999999999999\",\"UBig\":\"18446744073709551615\"}", -77, 0, 12, I64Max, U64Max},
		{"{\"Tiny\":true,\"Byte\":false,\"Count\":[3],\"Big\":9223372036854775807,\"UBig\":18446744073709551615}", 1, 0, 3, I64Max, U64Max},
		{"{\"Big\":-9223372036854775808,\"UBig\":9007199254740993}", 0, 0, 0, I64Min, 9007199254740993ull},
	};
	// 2.9 becomes 2 and -2.9 becomes -2, as fractions are cut toward zero. 1e19 is beyond int64
	// and saturates, while 1.8e19 still fits uint64. Texts are read up to the first character that
	// does not fit: " -77x" gives -77 and "abc" gives 0. 9007199254740993 is 2^53 + 1, which a
	// double cannot hold, so it proves that the digits do not pass through one.
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Json);
		FJsonTestRecord Record;
		ASSERT_TRUE(Json2Struct(FString(Case.Json), Record));
		EXPECT_EQ(Record.Tiny, Case.Tiny);
		EXPECT_EQ(Record.Byte, Case.Byte);
		EXPECT_EQ(Record.Count, Case.Count);
		EXPECT_EQ(Record.Big, Case.Big);
		EXPECT_EQ(Record.UBig, Case.UBig);
	}
	FJsonTestRecord Record;
	Record.Big = I64Min;
	// One below the maximum, because a double would round it up to 2^64 and the last digit would
	// show it.
	Record.UBig = U64Max - 1;
	Record.Precise = std::numeric_limits<double>::infinity();
	FString Json;
	ASSERT_TRUE(Struct2Json(Record, Json));
	// The comma after the digits keeps a longer number from matching.
	EXPECT_TRUE(Json.Contains(TEXT("\"Big\":-9223372036854775808,"), ESearchCase::CaseSensitive)) << U8(Json);
	EXPECT_TRUE(Json.Contains(TEXT("\"UBig\":18446744073709551614,"), ESearchCase::CaseSensitive)) << U8(Json);
	EXPECT_TRUE(Json.Contains(TEXT("\"Precise\":null,"), ESearchCase::CaseSensitive)) << U8(Json);
}
