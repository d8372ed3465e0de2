/*
 * Runs the converter over a structure assembled at run time, whose field names carry a generated
 * suffix, and over two native records whose names differ only in case. The shared structure is
 * built on first use; each test that needs it wraps it in a fresh FRuntimeValue, fills that
 * through the stored property pointers and hands Argument() to the JSON helpers. Writing is
 * checked against exact text, since key order and spelling matter there. Reading is checked field
 * by field, so that a case also shows which fields it left alone. Name cleaning has its own table,
 * as the key lookups of both directions rest on it.
 */
#include <gtest/gtest.h>

#include "CPP_FtpTest.h"
#include "CPP_IntervalFTPTestPosition.h"
#include "TestHelpers.h"

using namespace JsonTest;

// The last two underscore-separated parts go when the last is exactly 32 characters long.
// "Max_HR_5_" plus the suffix so keeps "Max_HR", while "Alpha_" has just one part before the
// suffix and loses it, leaving an empty name. A last part of 31 or 33 characters, or a trailing
// underscore, leaves the name whole.
TEST(CleanPropertyName, DropsTheGeneratedSuffixOnly)
{
	const FString S32 = Suffix();
	const TPair<FString, FString> Cases[] = {
		{TEXT("Speed_12_") + S32, TEXT("Speed")},
		{TEXT("Max_HR_5_") + S32, TEXT("Max_HR")},
		{TEXT("Alpha_") + S32, TEXT("")},
		{TEXT("_") + S32, TEXT("")},
		{TEXT("a__") + S32, TEXT("a")},
		{TEXT("Speed_12_") + S32.LeftChop(1), TEXT("Speed_12_") + S32.LeftChop(1)},
		{TEXT("Speed_12_") + S32 + TEXT("X"), TEXT("Speed_12_") + S32 + TEXT("X")},
		{TEXT("Speed_12_") + S32 + TEXT("_"), TEXT("Speed_12_") + S32 + TEXT("_")},
		{TEXT("\u00C9t\u00E9_1_") + S32, TEXT("\u00C9t\u00E9")},
		{TEXT("Plain"), TEXT("Plain")},
		{TEXT("snake_case_name"), TEXT("snake_case_name")},
		{TEXT(""), TEXT("")},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(UStruct2JsonLibaray::CleanPropertyName(Case.Key), Case.Value) << U8(Case.Key);
	}
}

namespace
{
	// A structure as content defines it: field names with the generated suffix, a byte
	// field of a content enumeration, two fields whose names differ only in case.
	struct FContentRide
	{
		UUserDefinedEnum* Mood = nullptr;
		UScriptStruct* Struct = nullptr;
		FProperty* Speed = nullptr;
		FProperty* MaxHR = nullptr;
		FProperty* Alpha = nullptr;
		FProperty* CadenceLower = nullptr;
		FProperty* CadenceUpper = nullptr;
		FProperty* MoodField = nullptr;
		FProperty* Power = nullptr;

		FContentRide()
		{
			// The texts are numbered in this order, Easy being 0 and the accented one 1, with
			// internal names NewEnumerator0 and NewEnumerator1. The reading cases use all of
			// these.
			Mood = UUserDefinedEnum::CreateRuntimeEnum(nullptr, FName("ContentRideMood"),
				{FText::FromString(TEXT("Easy")), FText::FromString(TEXT("\u00C9t\u00E9 fort")), FText::FromString(TEXT("Hard"))});
			Struct = UScriptStruct::CreateRuntimeStruct(nullptr, FName("ContentRide"));
			// Fields are written in the order they are added here, so moving one changes the
			// expected text in WritesCleanedKeys.
			Speed = KestoReflection::AddRuntimeProperty<float>(Struct, Generated("Speed", 12), CPF_Edit);
			MaxHR = KestoReflection::AddRuntimeProperty<int32>(Struct, Generated("Max_HR", 5), CPF_Edit);
			// Having no number before the suffix, this name cleans to nothing, and the field is
			// read and written under the empty key.
			Alpha = KestoReflection::AddRuntimeProperty<FString>(Struct, FName(FString(TEXT("Alpha_")) + Suffix()), CPF_Edit);
			CadenceLower = KestoReflection::AddRuntimeProperty<int32>(Struct, Generated("cadence", 3), CPF_Edit);
			CadenceUpper = KestoReflection::AddRuntimeProperty<int32>(Struct, Generated("Cadence", 4), CPF_Edit);
			// Built by hand because the property needs the enumeration attached. That is what
			// turns the byte into a display name in JSON.
			MoodField = KestoReflection::AddRuntimeField(Struct, new FByteProperty(Struct, Generated("Mood", 7), CPF_Edit, 0, Mood));
			Power = KestoReflection::AddRuntimeProperty<int32>(Struct, Generated("Power", 9), CPF_Edit);
			// Comes after the last field and before any value of the structure is made.
			Struct->Finalize();
		}
	};

	// Made on the first call and never deleted, so the structure and its property pointers stay
	// valid for all tests that share them.
	FContentRide& Ride()
	{
		static FContentRide* Instance = new FContentRide();
		return *Instance;
	}
}

// Keys are the designer's names; fields whose names differ only in case share one key,
// at the first one's place, with the later one's value.
TEST(ContentStruct, WritesCleanedKeys)
{
	FContentRide& R = Ride();
	FRuntimeValue Value(R.Struct);
	Value.Field<float>(R.Speed) = 12.5f;
	Value.Field<int32>(R.MaxHR) = 180;
	Value.Field<FString>(R.Alpha) = TEXT("a");
	Value.Field<int32>(R.CadenceLower) = 80;
	Value.Field<int32>(R.CadenceUpper) = 90;
	Value.Field<uint8>(R.MoodField) = 1;
	Value.Field<int32>(R.Power) = 250;
	FString Json;
	ASSERT_TRUE(Struct2JsonArg(Value.Argument(), Json));
	// The shared key stands before Mood, where the lower-case field was added, yet has the
	// spelling and the value 90 of the later field; the 80 is gone.
	EXPECT_EQ(U8(Json), "{\"Speed\":12.5,\"Max_HR\":180,\"\":\"a\",\"Cadence\":90,\"Mood\":\"\u00C9t\u00E9 fort\",\"Power\":250}");
	Value.Field<uint8>(R.MoodField) = 7; // no enumerator has it
	// A byte without an enumerator does not fail the call; the field is written as an empty text.
	ASSERT_TRUE(Struct2JsonArg(Value.Argument(), Json));
	EXPECT_TRUE(Json.Contains(TEXT("\"Mood\":\"\","), ESearchCase::CaseSensitive)) << U8(Json);
}

// Reading matches keys without regard to case, counts each JSON field once, and reads
// content enumerations by the designer's name in any case (full Unicode case) or by
// the internal name.
TEST(ContentStruct, ReadsByCleanedNameWithoutCase)
{
	FContentRide& R = Ride();
	// The members after bOk give the whole state expected after the call, for failing cases too,
	// where nothing may have changed.
	struct FCase
	{
		const char* Json;
		bool bOk;
		float Speed;
		int32 MaxHR;
		const char* Alpha;
		int32 CadenceLower;
		int32 CadenceUpper;
		uint8 Mood;
		int32 Power;
	};
	// Every case starts from Speed 1, Max_HR 2, Alpha "x", cadences 3 and 4, Mood 2, Power 5.
	const FCase Cases[] = {
		{"{\"speed\":12}", true, 12, 2, "x", 3, 4, 2, 5},
		{"{\"SPEED\":1.5,\"max_hr\":\" 150bpm\"}", true, 1.5f, 150, "x", 3, 4, 2, 5},
		{"{\"cadence\":7,\"Power\":200}", true, 1, 2, "x", 7, 7, 2, 200},
		{"{\"CADENCE\":7,\"cadence\":8,\"power\":200}", true, 1, 2, "x", 8, 8, 2, 200},
		{"{\"\":\"z\"}", true, 1, 2, "z", 3, 4, 2, 5},
		{"{\"mood\":\"\u00E9t\u00E9 FORT\"}", true, 1, 2, "x", 3, 4, 1, 5},
		{"{\"Mood\":\"eAsY\"}", true, 1, 2, "x", 3, 4, 0, 5},
		{"{\"Mood\":\"NewEnumerator0\"}", true, 1, 2, "x", 3, 4, 0, 5},
		{"{\"Mood\":\"ContentRideMood::NewEnumerator1\"}", true, 1, 2, "x", 3, 4, 1, 5},
		{"{\"Mood\":\"Nope\"}", true, 1, 2, "x", 3, 4, 0, 5},
		{"{\"Mood\":1}", true, 1, 2, "x", 3, 4, 1, 5},
		{"{\"Max_HR\":[7,8]}", true, 1, 7, "x", 3, 4, 2, 5},
		{"{\"Max_HR\":[]}", true, 1, 2, "x", 3, 4, 2, 5},
		{"{\"Max_HR\":null,\"Power\":6}", true, 1, 2, "x", 3, 4, 2, 6},
		{"{\"Unknown\":1,\"Power\":6}", true, 1, 2, "x", 3, 4, 2, 6},
		{"{}", true, 1, 2, "x", 3, 4, 2, 5},
		{"[{\"Power\":6}]", false, 1, 2, "x", 3, 4, 2, 5},
		{"5", false, 1, 2, "x", 3, 4, 2, 5},
		{"{\"Power\":6", false, 1, 2, "x", 3, 4, 2, 5},
		{"", false, 1, 2, "x", 3, 4, 2, 5},
	};
	// One "cadence" key sets both cadence fields, and of two such keys the later wins, so 7 then 8
	// leaves 8 in both. " 150bpm" reads as 150: the leading space is skipped and the text after
	// the digits ignored. An unknown mood gives 0 rather than keeping 2, and still succeeds. An
	// array gives its first element to a single field, while null or an empty array leaves the
	// field as it was.
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Json);
		FRuntimeValue Value(R.Struct);
		Value.Field<float>(R.Speed) = 1;
		Value.Field<int32>(R.MaxHR) = 2;
		Value.Field<FString>(R.Alpha) = TEXT("x");
		Value.Field<int32>(R.CadenceLower) = 3;
		Value.Field<int32>(R.CadenceUpper) = 4;
		Value.Field<uint8>(R.MoodField) = 2;
		Value.Field<int32>(R.Power) = 5;
		EXPECT_EQ(Json2StructArg(FString(Case.Json), Value.Argument()), Case.bOk);
		EXPECT_EQ(Value.Field<float>(R.Speed), Case.Speed);
		EXPECT_EQ(Value.Field<int32>(R.MaxHR), Case.MaxHR);
		EXPECT_EQ(U8(Value.Field<FString>(R.Alpha)), Case.Alpha);
		EXPECT_EQ(Value.Field<int32>(R.CadenceLower), Case.CadenceLower);
		EXPECT_EQ(Value.Field<int32>(R.CadenceUpper), Case.CadenceUpper);
		EXPECT_EQ(Value.Field<uint8>(R.MoodField), Case.Mood);
		EXPECT_EQ(Value.Field<int32>(R.Power), Case.Power);
	}
}

// Two records whose fields differ only in letter case ("FtpTestID", "FTPTestID") share
// one engine name and so one spelling: both write the same key, and reading accepts
// either spelling for both.
TEST(ContentStruct, RecordsSharingANameSpelling)
{
	FCPP_FtpTest FtpTest;
	FtpTest.FtpTestID = 11;
	FCPP_IntervalFTPTestPosition Position;
	Position.FTPTestID = 12;
	FString FtpJson;
	FString PositionJson;
	ASSERT_TRUE(Struct2Json(FtpTest, FtpJson));
	ASSERT_TRUE(Struct2Json(Position, PositionJson));
	// Asks the name system for the spelling in force instead of assuming one of the two.
	const FString Spelling = FName("FtpTestID").ToString();
	// The comma in this pattern and in the next pins the position as well: the field is first in
	// one record and last in the other.
	EXPECT_TRUE(FtpJson.StartsWith(TEXT("{\"") + Spelling + TEXT("\":11,"), ESearchCase::CaseSensitive)) << U8(FtpJson);
	EXPECT_TRUE(PositionJson.EndsWith(TEXT(",\"") + Spelling + TEXT("\":12}"), ESearchCase::CaseSensitive)) << U8(PositionJson);
	for (const TCHAR* Key : {TEXT("FtpTestID"), TEXT("FTPTestID"), TEXT("ftptestid")})
	{
		const FString Json = FString::Printf(TEXT("{\"%s\":7}"), Key);
		// New records for each spelling, so a 7 can only come from this pass.
		FCPP_FtpTest FtpBack;
		FCPP_IntervalFTPTestPosition PositionBack;
		ASSERT_TRUE(Json2Struct(Json, FtpBack));
		ASSERT_TRUE(Json2Struct(Json, PositionBack));
		EXPECT_EQ(FtpBack.FtpTestID, 7) << U8(Json);
		EXPECT_EQ(PositionBack.FTPTestID, 7) << U8(Json);
	}
}
