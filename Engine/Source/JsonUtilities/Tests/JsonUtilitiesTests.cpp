/*
 * Checks the spelling of names, the choice of a text by culture and the wrapper's text form. The
 * converter tests walk tables of inputs and expected results. The wrapper test goes through
 * FStructProperty, so it also covers the export and import functions registered with the
 * structure.
 */
#include <gtest/gtest.h>

#include "JsonObjectConverter.h"
#include "JsonObjectWrapper.h"
#include "Serialization/JsonSerializer.h"
#include "UObject/UnrealType.h"

namespace
{
	TSharedPtr<FJsonObject> ParseObject(const TCHAR* Text)
	{
		TSharedPtr<FJsonObject> Object;
		// EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions that
		// return void.
		EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object)) << TCHAR_TO_UTF8(Text);
		return Object;
	}
}

TEST(JsonObjectConverter, StandardizeCase)
{
	// "_Max" and the accented capital stay because only a leading A to Z is lowered; "id" would
	// turn into "Id" if the replacement ignored case.
	const TPair<const TCHAR*, const TCHAR*> Cases[] = {
		{TEXT("Cycling"), TEXT("cycling")},
		{TEXT("FtpTestID"), TEXT("ftpTestId")},
		{TEXT("IDX"), TEXT("iDX")},
		{TEXT("UserIDAndGroupID"), TEXT("userIdAndGroupId")},
		{TEXT("id"), TEXT("id")},
		{TEXT("_Max"), TEXT("_Max")},
		{TEXT("\u00C9t\u00E9"), TEXT("\u00C9t\u00E9")},
		{TEXT(""), TEXT("")},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(FJsonObjectConverter::StandardizeCase(Case.Key), FString(Case.Value)) << TCHAR_TO_UTF8(Case.Key);
	}
}

TEST(JsonObjectConverter, TextFromACultureKeyedObject)
{
	// Keys match in any case, the first regional variant wins among several, and an exact "en"
	// beats an "en-US" that comes before it.
	const TPair<const TCHAR*, const TCHAR*> Found[] = {
		{TEXT("{\"de\":\"Hallo\",\"en\":\"Hello\"}"), TEXT("Hello")},
		{TEXT("{\"EN\":\"Upper\"}"), TEXT("Upper")},
		{TEXT("{\"de\":\"Hallo\",\"en-GB\":\"Hello there\",\"en-US\":\"Hi\"}"), TEXT("Hello there")},
		{TEXT("{\"en-US\":\"Hi\",\"en\":\"Hello\"}"), TEXT("Hello")},
	};
	for (const auto& Case : Found)
	{
		FText Text;
		ASSERT_TRUE(FJsonObjectConverter::GetTextFromObject(ParseObject(Case.Key).ToSharedRef(), Text)) << TCHAR_TO_UTF8(Case.Key);
		EXPECT_EQ(Text.ToString(), FString(Case.Value));
	}
	// In the third object "en" is a number and "eng" lacks the hyphen, so neither counts.
	for (const TCHAR* Missing : {TEXT("{}"), TEXT("{\"de\":\"Hallo\"}"), TEXT("{\"eng\":\"x\",\"en\":1}"), TEXT("{\"english\":\"x\"}")})
	{
		// A preset value shows that a failed lookup does not touch the output.
		FText Text = FText::FromString(TEXT("kept"));
		EXPECT_FALSE(FJsonObjectConverter::GetTextFromObject(ParseObject(Missing).ToSharedRef(), Text)) << TCHAR_TO_UTF8(Missing);
		EXPECT_EQ(Text.ToString(), FString(TEXT("kept")));
	}
}

// The wrapper's text form is its object's JSON, through the structure property like any
// structure with a text form of its own.
TEST(JsonObjectWrapper, TextFormIsTheObjectsJson)
{
	UScriptStruct* Struct = FJsonObjectWrapper::StaticStruct();
	EXPECT_EQ(Struct->GetName(), FString(TEXT("JsonObjectWrapper")));
	FStructProperty Property(FFieldVariant(), FName("Wrapper"), CPF_Edit, 0, Struct);

	FJsonObjectWrapper Wrapper;
	FString Empty;
	Property.ExportTextItem_Direct(Empty, &Wrapper, nullptr, nullptr, PPF_None);
	EXPECT_EQ(Empty, FString(TEXT("{}")));

	// The braces inside strings must not be counted. If the escaped quote ended its string, the
	// "{" after it would raise the depth and the end would never be found.
	const TCHAR* Text = TEXT("{\"a\":[1,\"}\"],\"b\":{\"c\":\"\\\"{\"}} tail");
	const TCHAR* End = Property.ImportText_Direct(Text, &Wrapper, nullptr, PPF_None);
	ASSERT_NE(End, nullptr);
	EXPECT_EQ(FString(End), FString(TEXT(" tail")));
	EXPECT_EQ(Wrapper.JsonString, FString(TEXT("{\"a\":[1,\"}\"],\"b\":{\"c\":\"\\\"{\"}}")));
	ASSERT_TRUE(Wrapper.JsonObject.IsValid());
	EXPECT_EQ(Wrapper.JsonObject->GetObjectField(TEXT("b"))->GetStringField(TEXT("c")), FString(TEXT("\"{")));
	FString Exported;
	Property.ExportTextItem_Direct(Exported, &Wrapper, nullptr, nullptr, PPF_None);
	// The texts are equal because the input was already in condensed form.
	EXPECT_EQ(Exported, Wrapper.JsonString);

	// The first and last fail for want of an opening brace, the second never closes, and the third
	// is balanced but refused by the parser.
	for (const TCHAR* Bad : {TEXT("[1]"), TEXT("{\"a\":"), TEXT("{\"a\" 1}"), TEXT("")})
	{
		FJsonObjectWrapper Other;
		EXPECT_EQ(Property.ImportText_Direct(Bad, &Other, nullptr, PPF_None), nullptr) << TCHAR_TO_UTF8(Bad);
		EXPECT_FALSE(Other.JsonObject.IsValid());
	}
}
