/*
 * Runs JSON text, hand-built values and direct writer calls through the reader, serializer and
 * writer, and compares what comes out with exact text, values or error messages. Text mostly goes
 * in through Parse, which yields a value tree or null, and comes out through Condensed or Pretty,
 * which differ only in the print policy. The document test also hands its output to a separate
 * Python parser, so that a mistake shared by this reader and writer would still show. The tests
 * keep no state in common and can run in any order. Within a test, text may be looked at only
 * after the writer was closed, which Serialize does by default.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "Json.h"
#include "PythonJsonCheck.h"

namespace
{
	// Gives null on failure, because Deserialize leaves its output untouched and Value starts out
	// null. OutError is written only on failure, so a caller's string stays empty when the text
	// was good.
	TSharedPtr<FJsonValue> Parse(const FString& Text, FString* OutError = nullptr)
	{
		// The reader needs a name here: the error message lives in it and is fetched after
		// Deserialize has returned.
		TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(Text);
		TSharedPtr<FJsonValue> Value;
		if (!FJsonSerializer::Deserialize(Reader, Value) && OutError)
		{
			*OutError = Reader->GetErrorMessage();
		}
		return Value;
	}

	// The empty identifier makes Serialize write Value as a root without a key. Closing the writer
	// moves its buffer into Out, so Out is filled by the time it is returned. The check is
	// EXPECT_TRUE because ASSERT_TRUE does a plain return, which a function with a result cannot
	// have.
	template <class Policy>
	FString Write(const TSharedPtr<FJsonValue>& Value)
	{
		FString Out;
		EXPECT_TRUE(FJsonSerializer::Serialize(Value, FString(), TJsonWriterFactory<TCHAR, Policy>::Create(&Out)));
		return Out;
	}

	FString Condensed(const TSharedPtr<FJsonValue>& Value) { return Write<TCondensedJsonPrintPolicy<TCHAR>>(Value); }
	FString Pretty(const TSharedPtr<FJsonValue>& Value) { return Write<TPrettyJsonPrintPolicy<TCHAR>>(Value); }
}

// Documents read and written again: the condensed text is the canonical form, and
// Python reads both of our forms as the same value as the original.
TEST(Json, DocumentsReadAndWrittenAgainAreTheSameValueForPython)
{
	struct FCase
	{
		const char* Input;
		const char* Condensed;
	};
	// The expected text shows what reading normalizes: 1E3 becomes 1000, "\/" loses its backslash,
	// and escapes for printable characters become the characters themselves, given here as UTF-8
	// bytes. Unpaired surrogates stay escaped. "K" and "k" are one field, so the later value and
	// spelling win while the first position is kept.
	const FCase Cases[] = {
		{"{}", "{}"},
		{" [ ] ", "[]"},
		{"{\"a\":1,\"b\":[true,false,null],\"c\":{\"d\":\"e\"}}", "{\"a\":1,\"b\":[true,false,null],\"c\":{\"d\":\"e\"}}"},
		{"[0, -0, 1.5, -2.25e-3, 1E3, 123456789012, 1e400, -1e400, 1e-400]",
			"[0,-0,1.5,-0.00225,1000,123456789012,null,null,0]"},
		{"[9007199254740993, -9223372036854775808, 18446744073709551615, 123456789012345678901234567890]",
			"[9007199254740993,-9223372036854775808,18446744073709551615,123456789012345678901234567890]"},
		{"[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\\u00e9\\u20ac\\ud83d\\ude00\"]",
			"[\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"]"},
		{"[\"\\ud800x\", \"\\udc00\"]", "[\"\\ud800x\",\"\\udc00\"]"},
		{"{\"K\":1,\"k\":2,\"other\":3}", "{\"k\":2,\"other\":3}"},
		{"[[[[]]],{\"\":{}}]", "[[[[]]],{\"\":{}}]"},
	};
	// Gathered over all cases so that Python starts once. Each case adds its pretty text and then
	// its condensed text, so index N in a reported difference belongs to case N / 2, even for
	// pretty and odd for condensed: index 7 is the condensed form of case 3, counting from 0.
	std::vector<KestoTest::FPythonJsonCheck> Checks;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Input);
		FString Error;
		const TSharedPtr<FJsonValue> Value = Parse(FString(Case.Input), &Error);
		// Has to stop the test here, since the lines below write the value out and a failed parse
		// has left it null.
		ASSERT_TRUE(Value.IsValid()) << TCHAR_TO_UTF8(*Error);
		EXPECT_EQ(Condensed(Value).ToUTF8(), std::string(Case.Condensed));
		// Python sees infinities where we write null; compare with our canonical text.
		Checks.push_back({Pretty(Value), Case.Condensed});
		Checks.push_back({Condensed(Value), Case.Condensed});
	}
	EXPECT_EQ(KestoTest::PythonJsonDifferences(Checks), "");
}

// Pins the exact wording and position of each error, so changing a message in the reader means
// changing this table too.
TEST(Json, BadSyntaxFailsWithWhereAndWhat)
{
	struct FCase
	{
		const char* Input;
		const char* Message;
	};
	// The column is that of the character which broke the grammar, or one past the end when the
	// text ran out. In "  \n " the second line starts at offset 3 and the text ends at offset 4,
	// giving column 4 - 3 + 1 = 2. "[01]" complains about a missing ',' because 0 is already a
	// whole number and the 1 is what comes unexpectedly after it.
	const FCase Cases[] = {
		{"", "The text holds no JSON value at line 1, column 1"},
		{"  \n ", "The text holds no JSON value at line 2, column 2"},
		{"{\"a\":1,}", "Expected a string key at line 1, column 8"},
		{"[1,]", "Unexpected character where a value should be at line 1, column 4"},
		{"[1 2]", "Expected ',' or ']' at line 1, column 4"},
		{"{\"a\" 1}", "Expected ':' after a key at line 1, column 6"},
		{"{'a':1}", "Expected a string key at line 1, column 2"},
		{"{\"a\":1}\n x", "Unexpected text after the end of the document at line 2, column 2"},
		{"{\"a\":1} {}", "Unexpected text after the end of the document at line 1, column 9"},
		{"[NaN]", "Unexpected character where a value should be at line 1, column 2"},
		{"[Infinity]", "Unexpected character where a value should be at line 1, column 2"},
		{"[-Infinity]", "Invalid number at line 1, column 3"},
		{"[01]", "Expected ',' or ']' at line 1, column 3"},
		{"[1.]", "Invalid number: digits must follow '.' at line 1, column 4"},
		{"[.5]", "Unexpected character where a value should be at line 1, column 2"},
		{"[1e]", "Invalid number: digits must follow the exponent at line 1, column 4"},
		{"[+1]", "Unexpected character where a value should be at line 1, column 2"},
		{"[tru]", "Invalid literal at line 1, column 5"},
		{"[nul", "Invalid literal at line 1, column 5"},
		{"[\"a\tb\"]", "Control character inside a string at line 1, column 4"},
		{"[\"a\\x\"]", "Invalid escape in a string at line 1, column 5"},
		{"[\"\\u12G4\"]", "Invalid \\u escape at line 1, column 7"},
		{"[\"abc", "Unterminated string at line 1, column 6"},
		{"{\"a\":[1", "Unterminated array at line 1, column 8"},
		{"{\"a\":1", "Unterminated object at line 1, column 7"},
		{"// c\n{}", "Unexpected character where a value should be at line 1, column 1"},
		{"]", "Unexpected character where a value should be at line 1, column 1"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Input);
		FString Error;
		EXPECT_FALSE(Parse(FString(Case.Input), &Error).IsValid());
		EXPECT_EQ(Error.ToUTF8(), std::string(Case.Message));
	}
}

TEST(Json, DeserializeIntoAnObjectOrArrayRefusesOtherRootsAndLeavesTheOutputAlone)
{
	// A real object rather than null, so that an output reset to null on failure would be noticed
	// as well as one replaced by a half-read document.
	const TSharedPtr<FJsonObject> Sentinel = MakeShared<FJsonObject>();
	for (const char* Text : {"[]", "1", "\"s\"", "null", "true", "{\"a\":", ""})
	{
		// Set afresh for each text, so one failure cannot affect the check of the next.
		TSharedPtr<FJsonObject> Object = Sentinel;
		EXPECT_FALSE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Text)), Object)) << Text;
		EXPECT_EQ(Object, Sentinel);
	}
	TArray<TSharedPtr<FJsonValue>> Array;
	EXPECT_FALSE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(TEXT("{}")), Array));
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(TEXT("[1,\"x\"]")), Array));
	ASSERT_EQ(Array.Num(), 2);
	EXPECT_EQ(Array[1]->AsString(), FString(TEXT("x")));
	TSharedPtr<FJsonObject> Object;
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(TEXT(" {\"a\":{\"b\":[2]}} ")), Object));
	// The keys were written in lower case and are asked for in upper case, so this also covers
	// lookup without regard to case through two levels.
	EXPECT_EQ(Object->GetObjectField(TEXT("A"))->GetArrayField(TEXT("B"))[0]->AsNumber(), 2.0);
}

// Deep nesting stops at the reader's limit with an error instead of exhausting the
// stack, and a value that contains itself cannot be written.
TEST(Json, NestingIsBoundedWhenReadingAndWriting)
{
	// Builds Depth levels around a 0, arrays at even levels and objects at odd ones, so both kinds
	// count towards the limit. Depth 3 gives [{"k":[0]}]. The closing loop runs backwards because
	// the innermost level must be closed first.
	auto Nested = [](int32 Depth)
	{
		FString Text;
		for (int32 I = 0; I < Depth; ++I)
		{
			Text.Append(I % 2 ? TEXT("{\"k\":") : TEXT("["));
		}
		Text.AppendChar(TEXT('0'));
		for (int32 I = Depth - 1; I >= 0; --I)
		{
			Text.AppendChar(I % 2 ? TEXT('}') : TEXT(']'));
		}
		return Text;
	};
	// The limit itself is still allowed and one level more is refused, which fixes the boundary on
	// both sides.
	EXPECT_TRUE(Parse(Nested(TJsonReader<>::DefaultMaxDepth)).IsValid());
	FString Error;
	EXPECT_FALSE(Parse(Nested(TJsonReader<>::DefaultMaxDepth + 1), &Error).IsValid());
	EXPECT_TRUE(Error.StartsWith(TEXT("Nested deeper than the reader's depth limit")));
	// A million unclosed arrays: the point is that the call returns at all, whatever the message.
	FString Huge;
	for (int32 I = 0; I < 1000000; ++I)
	{
		Huge.AppendChar(TEXT('['));
	}
	EXPECT_FALSE(Parse(Huge).IsValid());

	TSharedRef<TJsonReader<>> Shallow = TJsonReaderFactory<>::Create(TEXT("[[1]]"));
	// Must come before reading starts. With a limit of 1 the outer array fits and the inner one is
	// already too deep.
	Shallow->SetMaxDepth(1);
	TSharedPtr<FJsonValue> Value;
	EXPECT_FALSE(FJsonSerializer::Deserialize(Shallow, Value));

	const TSharedPtr<FJsonObject> Cycle = MakeShared<FJsonObject>();
	Cycle->SetObjectField(TEXT("self"), Cycle);
	FString Out;
	// The recursion ends when WriteOne is asked for a container at depth MaxWriteDepth and answers
	// false. Every object opened before that is still closed on the way out, so the false comes
	// from the serializer's own result and not from a writer error.
	EXPECT_FALSE(FJsonSerializer::Serialize(Cycle.ToSharedRef(), TJsonWriterFactory<>::Create(&Out)));
	Cycle->Values.Empty(); // break the cycle so the object can go
}

TEST(Json, PrettyLayoutIsCrLfAndOneTabPerLevel)
{
	const TSharedPtr<FJsonValue> Value = Parse(
		TEXT("{\"s\":\"x\",\"n\":[1,2.5,true,null],\"o\":{\"a\":[\"p\",{\"q\":1}],\"e\":[],\"f\":{}},\"mix\":[1,\"t\",2]}"));
	ASSERT_TRUE(Value.IsValid());
	// "mix" shows how the array rules combine: 1 stays on the bracket's line, the string "t" moves
	// to its own line, and 2 follows it after a space. Once an element has broken the line, the
	// closing bracket goes on a new line too. Empty containers get nothing between their brackets,
	// but an empty object that is a member still opens below its key.
	const FString Expected = TEXT("{\r\n"
								  "\t\"s\": \"x\",\r\n"
								  "\t\"n\": [ 1, 2.5, true, null ],\r\n"
								  "\t\"o\":\r\n"
								  "\t{\r\n"
								  "\t\t\"a\": [\r\n"
								  "\t\t\t\"p\",\r\n"
								  "\t\t\t{\r\n"
								  "\t\t\t\t\"q\": 1\r\n"
								  "\t\t\t}\r\n"
								  "\t\t],\r\n"
								  "\t\t\"e\": [],\r\n"
								  "\t\t\"f\":\r\n"
								  "\t\t{}\r\n"
								  "\t},\r\n"
								  "\t\"mix\": [ 1,\r\n"
								  "\t\t\"t\", 2\r\n"
								  "\t]\r\n"
								  "}");
	EXPECT_EQ(Pretty(Value).ToUTF8(), Expected.ToUTF8());
	// A root object has no key before it, so it starts without a line break, unlike "f" above.
	EXPECT_EQ(Pretty(MakeShared<FJsonValueObject>(MakeShared<FJsonObject>())), FString(TEXT("{}")));
}

TEST(Json, WriterRefusesCallsOutOfPlace)
{
	using FWriter = TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>;
	struct FCase
	{
		const char* Name;
		// A plain function pointer, which works as long as the lambdas in the table capture
		// nothing.
		void (*Calls)(FWriter&);
		const char* Text;
		bool bComplete;
	};
	// Text is what remains in the target and bComplete what Close() answers. The first misplaced
	// call sets the error and later calls write nothing, so "element inside an object" leaves just
	// "{" although WriteObjectEnd follows. "unclosed" and "nothing" make no wrong call; they fail
	// because a scope is still open or no root was written.
	const FCase Cases[] = {
		{"member outside an object", [](FWriter& W) { W.WriteValue(TEXT("k"), 1); }, "", false},
		{"element inside an object", [](FWriter& W) { W.WriteObjectStart(); W.WriteValue(1); W.WriteObjectEnd(); }, "{", false},
		{"two roots", [](FWriter& W) { W.WriteValue(1); W.WriteValue(2); }, "1", false},
		{"end without start", [](FWriter& W) { W.WriteArrayEnd(); }, "", false},
		{"mismatched end", [](FWriter& W) { W.WriteArrayStart(); W.WriteObjectEnd(); }, "[", false},
		{"unclosed", [](FWriter& W) { W.WriteArrayStart(); W.WriteValue(TEXT("a")); }, "[\"a\"", false},
		{"nothing", [](FWriter&) {}, "", false},
		{"bare value", [](FWriter& W) { W.WriteValue(2.5); }, "2.5", true},
		{"every kind", [](FWriter& W) {
			 W.WriteObjectStart();
			 // This integer and the next would lose digits if they passed through a double, so
			 // they show that the 64-bit overloads write integers directly.
			 W.WriteValue(TEXT("i"), int64(-9007199254740993));
			 W.WriteValue(TEXT("u"), std::numeric_limits<uint64>::max());
			 // Has to stay a float down to the text: widened to double first, it would print as
			 // 0.10000000149011612.
			 W.WriteValue(TEXT("f"), 0.1f);
			 W.WriteValue(TEXT("nan"), std::nan(""));
			 W.WriteValue(TEXT("inf"), -std::numeric_limits<float>::infinity());
			 W.WriteValue(TEXT("t"), FText::FromString(TEXT("x")));
			 W.WriteValue(TEXT("a"), TArray<int32>{1, 2});
			 W.WriteNull(TEXT("z"));
			 W.WriteObjectEnd();
		 },
			"{\"i\":-9007199254740993,\"u\":18446744073709551615,\"f\":0.1,\"nan\":null,\"inf\":null,\"t\":\"x\",\"a\":[1,2],\"z\":null}", true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Old content shows that Close() replaces the target instead of appending to it, even when
		// the document is incomplete.
		FString Out = TEXT("old");
		TSharedRef<FWriter> Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Out);
		Case.Calls(*Writer);
		EXPECT_EQ(Writer->Close(), Case.bComplete);
		EXPECT_EQ(Out.ToUTF8(), std::string(Case.Text));
	}
}

// Doubles written and read back are the same bits; the text is checked against the C
// library's reading of it.
TEST(Json, NumbersRoundTripExactly)
{
	// The fixed seed gives the same sequence on every run, so a failure can be repeated.
	std::mt19937_64 Random(7);
	for (int32 I = 0; I < 20000; ++I)
	{
		double Value;
		const uint64 Bits = Random();
		// Random bit patterns reach the whole range of exponents, including very small magnitudes,
		// which a uniform distribution over values would hardly touch. Patterns that are NaN or
		// infinite are skipped below because they have no JSON number.
		std::memcpy(&Value, &Bits, sizeof(Value));
		if (!std::isfinite(Value))
		{
			continue;
		}
		const FString Text = JsonText::NumberToString(Value);
		ASSERT_TRUE(JsonText::IsNumberToken(Text)) << TCHAR_TO_UTF8(*Text);
		const double Back = std::strtod(TCHAR_TO_UTF8(*Text), nullptr);
		// Compares bytes because == would take -0.0 and 0.0 as equal and miss a lost sign.
		ASSERT_EQ(std::memcmp(&Back, &Value, sizeof(Value)), 0) << TCHAR_TO_UTF8(*Text);
		const TSharedPtr<FJsonValue> Parsed = Parse(Text);
		ASSERT_TRUE(Parsed.IsValid());
		const double Read = Parsed->AsNumber();
		ASSERT_EQ(std::memcmp(&Read, &Value, sizeof(Value)), 0) << TCHAR_TO_UTF8(*Text);
	}
	EXPECT_EQ(JsonText::NumberToString(1e20), FString(TEXT("100000000000000000000")));
	EXPECT_EQ(JsonText::NumberToString(1e21), FString(TEXT("1e+21")));
	// The literal is already rounded to 9007199254740992 when it becomes a double, since 2^53 + 1
	// has no double of its own; the function then prints that value in full.
	EXPECT_EQ(JsonText::NumberToString(9007199254740993.0), FString(TEXT("9007199254740992")));
	EXPECT_EQ(JsonText::NumberToString(0.1), FString(TEXT("0.1")));
	EXPECT_EQ(JsonText::FloatToString(0.1f), FString(TEXT("0.1")));
}

// Integers beyond 2^53 keep every digit from the text to the integer getters and back.
TEST(Json, LargeIntegersStayExact)
{
	struct FCase
	{
		const TCHAR* Text;
		bool bInt64;
		int64 AsInt64;
		bool bUInt64;
		uint64 AsUInt64;
		bool bInt32;
	};
	// The rows sit on the edges of the types: -2^63 fits only int64, 2^63 only uint64, 2^64
	// neither, and 2147483648 is one past int32. Halves round away from zero, so 2.5 gives 3 and
	// -2.5 gives -3, which uint64 refuses. An expected value counts only where its flag is true.
	const FCase Cases[] = {
		{TEXT("9007199254740993"), true, 9007199254740993, true, 9007199254740993ull, false},
		{TEXT("-9223372036854775808"), true, std::numeric_limits<int64>::min(), false, 0, false},
		{TEXT("9223372036854775808"), false, 0, true, 9223372036854775808ull, false},
		{TEXT("18446744073709551616"), false, 0, false, 0, false},
		{TEXT("-1"), true, -1, false, 0, true},
		{TEXT("2.5"), true, 3, true, 3, true},
		{TEXT("-2.5"), true, -3, false, 0, true},
		{TEXT("1e300"), false, 0, false, 0, false},
		{TEXT("2147483647"), true, 2147483647, true, 2147483647, true},
		{TEXT("2147483648"), true, 2147483648, true, 2147483648ull, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Text));
		// Copies the element's shared pointer, which keeps the number alive after the parsed array
		// is gone at the end of this statement.
		const TSharedPtr<FJsonValue> Value = Parse(FString(TEXT("[")) + Case.Text + TEXT("]"))->AsArray()[0];
		int64 I64 = 0;
		uint64 U64 = 0;
		int32 I32 = 0;
		EXPECT_EQ(Value->TryGetNumber(I64), Case.bInt64);
		EXPECT_EQ(Value->TryGetNumber(U64), Case.bUInt64);
		EXPECT_EQ(Value->TryGetNumber(I32), Case.bInt32);
		if (Case.bInt64)
		{
			EXPECT_EQ(I64, Case.AsInt64);
		}
		if (Case.bUInt64)
		{
			EXPECT_EQ(U64, Case.AsUInt64);
		}
	}
	const FString Big = TEXT("[9007199254740993,-9007199254740993,18446744073709551615]");
	EXPECT_EQ(Condensed(Parse(Big)), Big);
	// "12x" is not a number token, so the writer falls back to the number it reads as, which is 0,
	// and the output stays valid JSON.
	EXPECT_EQ(Condensed(MakeShared<FJsonValueNumberString>(TEXT("12x"))), FString(TEXT("0")));
}

// Each kind read as another kind.
TEST(Json, ValuesReadAsOtherKinds)
{
	struct FCase
	{
		TSharedPtr<FJsonValue> Value;
		const TCHAR* AsString;
		double AsNumber;
		bool AsBool;
	};
	// Reading as a bool does not simply follow reading as a number: "12abc" is 0 as a number yet
	// true as a bool, while "inf" is 0 and false. Text is handed back unchanged, with the spaces
	// of " 12.5 " and the capital of "True".
	const FCase Cases[] = {
		{MakeShared<FJsonValueNumber>(1.0), TEXT("1"), 1.0, true},
		{MakeShared<FJsonValueNumber>(-0.5), TEXT("-0.5"), -0.5, true},
		{MakeShared<FJsonValueNumber>(0.0), TEXT("0"), 0.0, false},
		{MakeShared<FJsonValueString>(TEXT(" 12.5 ")), TEXT(" 12.5 "), 12.5, true},
		{MakeShared<FJsonValueString>(TEXT("+3")), TEXT("+3"), 3.0, true},
		{MakeShared<FJsonValueString>(TEXT("12abc")), TEXT("12abc"), 0.0, true},
		{MakeShared<FJsonValueString>(TEXT("inf")), TEXT("inf"), 0.0, false},
		{MakeShared<FJsonValueString>(TEXT("True")), TEXT("True"), 0.0, true},
		{MakeShared<FJsonValueString>(TEXT("false")), TEXT("false"), 0.0, false},
		{MakeShared<FJsonValueBoolean>(true), TEXT("true"), 1.0, true},
		{MakeShared<FJsonValueBoolean>(false), TEXT("false"), 0.0, false},
		{MakeShared<FJsonValueNull>(), TEXT(""), 0.0, false},
		{MakeShared<FJsonValueArray>(TArray<TSharedPtr<FJsonValue>>{MakeShared<FJsonValueNumber>(1.0)}), TEXT(""), 0.0, false},
		{MakeShared<FJsonValueObject>(MakeShared<FJsonObject>()), TEXT(""), 0.0, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.AsString));
		EXPECT_EQ(Case.Value->AsString(), FString(Case.AsString));
		EXPECT_EQ(Case.Value->AsNumber(), Case.AsNumber);
		EXPECT_EQ(Case.Value->AsBool(), Case.AsBool);
		// Kinds other than an array must give an empty array, and below, kinds other than an
		// object a null pointer, so callers can ask without checking the kind first.
		EXPECT_EQ(Case.Value->AsArray().Num(), Case.Value->Type == EJson::Array ? 1 : 0);
		EXPECT_EQ(Case.Value->AsObject().IsValid(), Case.Value->Type == EJson::Object);
	}
}

// Keys ignore ASCII case only; a field set again keeps its place and takes the new
// spelling; a removed field's place goes to the next new field.
TEST(Json, ObjectFieldsKeepTheirPlace)
{
	FJsonObject Object;
	Object.SetStringField(TEXT("Speed"), TEXT("a"));
	Object.SetNumberField(TEXT("cadence"), 90);
	// Replaces the string under "Speed" with a bool, so both the type and the spelling of the
	// first field change while its position stays.
	Object.SetBoolField(TEXT("SPEED"), true);
	Object.SetField(TEXT("\u00C9t\u00E9"), MakeShared<FJsonValueNull>());
	EXPECT_TRUE(Object.HasField(TEXT("speed")));
	EXPECT_FALSE(Object.HasField(TEXT("\u00E9t\u00E9")));
	EXPECT_TRUE(Object.HasTypedField<EJson::Boolean>(TEXT("Speed")));
	EXPECT_FALSE(Object.HasTypedField<EJson::String>(TEXT("Speed")));
	EXPECT_EQ(Object.GetIntegerField(TEXT("CADENCE")), 90);
	EXPECT_EQ(Object.GetStringField(TEXT("missing")), FString());
	// Frees the second place, between "SPEED" and the accented key; "power" then lands there and
	// not at the end, as the expected text shows.
	Object.RemoveField(TEXT("CaDeNcE"));
	Object.SetNumberField(TEXT("power"), 250);
	FString Out;
	ASSERT_TRUE(FJsonSerializer::Serialize(MakeShared<FJsonObject>(Object), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Out)));
	EXPECT_EQ(Out, FString(TEXT("{\"SPEED\":true,\"power\":250,\"\u00C9t\u00E9\":null}")));

	TArray<FString> Strings;
	Object.SetArrayField(TEXT("list"), {MakeShared<FJsonValueString>(TEXT("x")), MakeShared<FJsonValueString>(TEXT("y"))});
	ASSERT_TRUE(Object.TryGetStringArrayField(TEXT("LIST"), Strings));
	EXPECT_EQ(Strings, (TArray<FString>{TEXT("x"), TEXT("y")}));
	// One element that cannot be read as a string makes the whole call fail, rather than being
	// left out of the result.
	Object.SetArrayField(TEXT("list"), {MakeShared<FJsonValueObject>(MakeShared<FJsonObject>())});
	EXPECT_FALSE(Object.TryGetStringArrayField(TEXT("list"), Strings));
}

TEST(Json, CompareEqualLooksAtContentNotKeyOrder)
{
	const TSharedPtr<FJsonValue> A = Parse(TEXT("{\"a\":[1,{\"b\":null}],\"c\":9007199254740993}"));
	// Differs from the first document in key order, in the case of "c" and in 1.0 for 1, none of
	// which counts as a difference.
	EXPECT_TRUE(FJsonValue::CompareEqual(*A, *Parse(TEXT("{\"C\":9007199254740993,\"a\":[1.0,{\"b\":null}]}"))));
	// The two integers round to the same double, so this holds only if the comparison looks at
	// more than AsNumber().
	EXPECT_FALSE(FJsonValue::CompareEqual(*A, *Parse(TEXT("{\"a\":[1,{\"b\":null}],\"c\":9007199254740992}"))));
	EXPECT_FALSE(FJsonValue::CompareEqual(*A, *Parse(TEXT("{\"a\":[1,{\"b\":0}],\"c\":9007199254740993}"))));
	// Case is ignored in keys but not in string values.
	EXPECT_FALSE(FJsonValue::CompareEqual(*Parse(TEXT("[\"A\"]")), *Parse(TEXT("[\"a\"]"))));
}
