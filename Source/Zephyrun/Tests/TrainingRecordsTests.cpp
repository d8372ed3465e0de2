/*
 * Checks the reflected shape, the defaults and the copying of the training records, and the
 * entries of the enumerations used with them. Two tests are table driven: a row pairs a reflected
 * type with what is expected of it, and one loop applies the same checks to the rows, so a new
 * record or enumeration is covered by adding a row. The other two build records in C++ and read
 * their members, then go through the UScriptStruct to see that reflection constructs and copies to
 * the same result. The tests share no state and need no particular order.
 */
#include "ActivityType.h"
#include "CPP_ClientConfig.h"
#include "CPP_IntervalFTPTestPosition.h"
#include "CPP_IntervalGamePosition.h"
#include "CPP_ZR_Ranges.h"
#include "TrainingTypes.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// Owned strings let one type hold both the literals of the table and the text read back from
	// the properties.
	struct FExpectedField
	{
		std::string Name;
		std::string CppType;
	};

	// Keeps the order GetAllProperties gives, because the caller compares the result index by
	// index. Struct is dereferenced unchecked, so the caller has to rule out null first.
	std::vector<FExpectedField> FieldsOf(const UScriptStruct* Struct)
	{
		std::vector<FExpectedField> Out;
		for (const FProperty* Property : Struct->GetAllProperties())
		{
			Out.push_back({Property->GetName().ToUTF8(), Property->GetCPPType().ToUTF8()});
		}
		return Out;
	}
}

TEST(TrainingRecords, RegisterTheirFieldsInOrderAsContentEditsThem)
{
	struct FCase
	{
		UScriptStruct* Struct;
		const char* Name;
		std::vector<FExpectedField> Fields;
		// Filled from sizeof, so it follows the C++ layout with its padding. The reflected size
		// has to agree, since memory for a record may be allocated from it, as the defaults test
		// does.
		int32 Size;
	};
	// The order inside a field list is part of the expectation: moving a property within its
	// record, without renaming it, fails at the first index that differs.
	const FCase Cases[] = {
		{FCPP_ClientConfig::StaticStruct(), "CPP_ClientConfig",
			{{"Features", "TArray"}, {"IntervalGames", "TArray"}, {"IntervalGamesEnabled", "bool"}, {"FtpTests", "TArray"},
				{"FtpTestsEnabled", "bool"}, {"UnitOfMeasurementEnabled", "bool"}},
			sizeof(FCPP_ClientConfig)},
		{FCPP_Feature::StaticStruct(), "CPP_Feature",
			{{"FeatureID", "int32"}, {"FeatureName", "FString"}, {"FeatureCodeName", "FString"}, {"CreationDate", "FDateTime"},
				{"Enabled", "bool"}},
			sizeof(FCPP_Feature)},
		{FCPP_FtpTest::StaticStruct(), "CPP_FtpTest",
			{{"FtpTestID", "int32"}, {"DisplayName", "FString"}, {"Disabled", "bool"}, {"CodeName", "FString"}}, sizeof(FCPP_FtpTest)},
		{FCPP_IntervalGame::StaticStruct(), "CPP_IntervalGame",
			{{"IntervalGameID", "int32"}, {"IntervalGameName", "FString"}, {"HR", "bool"}, {"Power", "bool"}, {"Disabled", "bool"}},
			sizeof(FCPP_IntervalGame)},
		{FCPP_IntervalGamePosition::StaticStruct(), "CPP_IntervalGamePosition",
			{{"Segment", "int32"}, {"Interval", "int32"}, {"IntervalGameID", "int32"}}, sizeof(FCPP_IntervalGamePosition)},
		{FCPP_IntervalFTPTestPosition::StaticStruct(), "CPP_IntervalFTPTestPosition",
			{{"Segment", "int32"}, {"Interval", "int32"}, {"FTPTestID", "int32"}}, sizeof(FCPP_IntervalFTPTestPosition)},
		{FCPP_ZR_FloatRange::StaticStruct(), "CPP_ZR_FloatRange", {{"From", "float"}, {"To", "float"}}, sizeof(FCPP_ZR_FloatRange)},
		{FCPP_ZR_IntRange::StaticStruct(), "CPP_ZR_IntRange", {{"From", "int32"}, {"To", "int32"}}, sizeof(FCPP_ZR_IntRange)},
	};
	for (const FCase& Case : Cases)
	{
		// The lines below dereference the pointer, so a null one has to end the test here.
		ASSERT_NE(Case.Struct, nullptr) << Case.Name;
		// The registered name drops the C++ prefix: FCPP_Feature is known to reflection as
		// CPP_Feature.
		EXPECT_EQ(Case.Struct->GetName().ToUTF8(), Case.Name);
		EXPECT_EQ(Case.Struct->GetStructureSize(), Case.Size) << Case.Name;
		const std::vector<FExpectedField> Fields = FieldsOf(Case.Struct);
		// The loop indexes both lists but is bounded by the found one. With six properties found
		// and five expected, index 5 would read past the end of the row.
		ASSERT_EQ(Fields.size(), Case.Fields.size()) << Case.Name;
		// The type check is a prefix match: rfind from position 0 returns 0 if the text starts
		// with the expected type and npos otherwise. So "TArray" fixes the container and leaves
		// its element type open.
		for (size_t Index = 0; Index < Fields.size(); ++Index)
		{
			// Names are engine names: CPP_FtpTest's "FtpTestID" and this module's "FTPTestID"
			// are one name, spelt as whichever registered first.
			EXPECT_EQ(FName(Fields[Index].Name.c_str()), FName(Case.Fields[Index].Name.c_str())) << Case.Name << "." << Fields[Index].Name;
			// Containers spell their element type after the container's name.
			EXPECT_EQ(Fields[Index].CppType.rfind(Case.Fields[Index].CppType, 0), 0u) << Case.Name << "." << Fields[Index].Name << " is " << Fields[Index].CppType;
		}
		// Both flags of the first check must be set together, while either flag of the second is
		// enough to fail. Together they mean that content can edit, read and write the field.
		for (const FProperty* Property : Case.Struct->GetAllProperties())
		{
			EXPECT_TRUE(Property->HasAllPropertyFlags(CPF_Edit | CPF_BlueprintVisible)) << Case.Name << "." << Property->GetName().ToUTF8();
			EXPECT_FALSE(Property->HasAnyPropertyFlags(CPF_BlueprintReadOnly | CPF_EditConst)) << Case.Name << "." << Property->GetName().ToUTF8();
		}
	}
}

TEST(TrainingRecords, FreshRecordsHoldTheirDefaults)
{
	// C++ accepts a const object without an initialiser only if its type supplies the defaults, so
	// a member that loses its default may already stop the build here.
	const FCPP_ClientConfig Config;
	EXPECT_EQ(Config.Features.Num(), 0);
	EXPECT_EQ(Config.IntervalGames.Num(), 0);
	EXPECT_EQ(Config.FtpTests.Num(), 0);
	EXPECT_FALSE(Config.IntervalGamesEnabled || Config.FtpTestsEnabled || Config.UnitOfMeasurementEnabled);

	const FCPP_Feature Feature;
	// This id starts at 0, unlike the FTP test and interval game ids below, which start at -1.
	EXPECT_EQ(Feature.FeatureID, 0);
	EXPECT_TRUE(Feature.FeatureName.IsEmpty() && Feature.FeatureCodeName.IsEmpty());
	EXPECT_EQ(Feature.CreationDate.GetTicks(), 0);
	EXPECT_FALSE(Feature.Enabled);

	const FCPP_FtpTest FtpTest;
	EXPECT_EQ(FtpTest.FtpTestID, -1);
	EXPECT_FALSE(FtpTest.Disabled);
	EXPECT_TRUE(FtpTest.DisplayName.IsEmpty() && FtpTest.CodeName.IsEmpty());

	const FCPP_IntervalGame Game;
	EXPECT_EQ(Game.IntervalGameID, -1);
	EXPECT_FALSE(Game.HR || Game.Power || Game.Disabled);

	const FCPP_IntervalGamePosition GamePosition;
	EXPECT_EQ(GamePosition.Segment, 0);
	EXPECT_EQ(GamePosition.Interval, 0);
	EXPECT_EQ(GamePosition.IntervalGameID, -1);

	const FCPP_IntervalFTPTestPosition TestPosition;
	EXPECT_EQ(TestPosition.Segment, 0);
	EXPECT_EQ(TestPosition.Interval, 0);
	EXPECT_EQ(TestPosition.FTPTestID, -1);

	EXPECT_EQ(FCPP_ZR_FloatRange().From, 0.0f);
	EXPECT_EQ(FCPP_ZR_FloatRange().To, 1.0f);
	EXPECT_EQ(FCPP_ZR_IntRange().From, 0);
	EXPECT_EQ(FCPP_ZR_IntRange().To, 1);

	// The defaults content sees are those of a record built through reflection.
	UScriptStruct* Struct = FCPP_IntervalGamePosition::StaticStruct();
	// These are raw bytes and not a record, so its lifetime is run by hand: InitializeStruct
	// before the first read, DestroyStruct before the array frees the bytes.
	TArray<uint8> Memory;
	// Zeroing first makes the check below meaningful: the -1 has to come from InitializeStruct, as
	// untouched bytes would read as 0.
	Memory.SetNumZeroed(Struct->GetStructureSize());
	Struct->InitializeStruct(Memory.GetData());
	EXPECT_EQ(*Struct->FindPropertyByName(TEXT("IntervalGameID"))->ContainerPtrToValuePtr<int32>(Memory.GetData()), -1);
	Struct->DestroyStruct(Memory.GetData());
}

TEST(TrainingRecords, CopyingAClientConfigCopiesItsArraysElementByElement)
{
	FCPP_ClientConfig Source;
	FCPP_Feature Feature;
	Feature.FeatureID = 7;
	Feature.FeatureName = TEXT("Leaderboard");
	Source.Features.Add(Feature);
	FCPP_IntervalGame Game;
	Game.IntervalGameID = 3;
	Game.IntervalGameName = TEXT("Sprint ladder");
	Source.IntervalGames.Add(Game);
	FCPP_FtpTest FtpTest;
	FtpTest.FtpTestID = 5;
	Source.FtpTests.Add(FtpTest);

	// Pass 0 uses C++ assignment and pass 1 the reflected copy. Copy is declared inside the loop
	// so that both start from an empty record, and Source has to come through the first pass
	// unchanged for the second to succeed.
	for (int Way = 0; Way < 2; ++Way)
	{
		FCPP_ClientConfig Copy;
		if (Way == 0)
		{
			Copy = Source;
		}
		else
		{
			FCPP_ClientConfig::StaticStruct()->CopyScriptStruct(&Copy, &Source);
		}
		ASSERT_EQ(Copy.Features.Num(), 1);
		EXPECT_EQ(Copy.Features[0].FeatureID, 7);
		EXPECT_EQ(Copy.IntervalGames[0].IntervalGameName, FString(TEXT("Sprint ladder")));
		// Both arrays hold one element and so own a buffer; equal addresses would mean shared
		// storage.
		EXPECT_NE(Copy.Features.GetData(), Source.Features.GetData());

		// Edits an element, empties an array and overwrites an id in the copy; Source must show
		// none of it.
		Copy.Features[0].FeatureName = TEXT("Changed");
		Copy.IntervalGames.Empty();
		Copy.FtpTests[0].FtpTestID = 99;
		EXPECT_EQ(Source.Features[0].FeatureName, FString(TEXT("Leaderboard")));
		EXPECT_EQ(Source.IntervalGames.Num(), 1);
		EXPECT_EQ(Source.FtpTests[0].FtpTestID, 5);
	}
}

TEST(TrainingRecords, EnumerationsAreEightBitAndNumberedFromZero)
{
	static_assert(sizeof(ActivityType) == 1 && sizeof(TrainingParameter) == 1 && sizeof(CPP_Gender) == 1 &&
		sizeof(CPP_ZR_TrainingPosition) == 1);
	struct FCase
	{
		UEnum* Enum;
		const char* Name;
		std::vector<std::string> Entries;
	};
	const FCase Cases[] = {
		{StaticEnum<ActivityType>(), "ActivityType", {"Cycling", "Running", "Rowing"}},
		{StaticEnum<TrainingParameter>(), "TrainingParameter", {"rpe", "hr", "ftp", "pace"}},
		{StaticEnum<CPP_Gender>(), "CPP_Gender", {"Unset", "Nonbinary", "Male", "Female"}},
		{StaticEnum<CPP_ZR_TrainingPosition>(), "CPP_ZR_TrainingPosition", {"Seated", "Standing"}},
	};
	for (const FCase& Case : Cases)
	{
		ASSERT_NE(Case.Enum, nullptr) << Case.Name;
		EXPECT_EQ(Case.Enum->GetName().ToUTF8(), Case.Name);
		// The engine counts its hidden "<Name>_MAX" entry too.
		ASSERT_EQ(Case.Enum->NumEnums(), static_cast<int32>(Case.Entries.size()) + 1) << Case.Name;
		// For ActivityType the count is 4: indices 0 to 2 are the named entries checked here, and
		// index 3 is the hidden one checked after the loop.
		for (size_t Index = 0; Index < Case.Entries.size(); ++Index)
		{
			const int32 I = static_cast<int32>(Index);
			EXPECT_EQ(Case.Enum->GetValueByIndex(I), static_cast<int64>(Index)) << Case.Name;
			EXPECT_EQ(Case.Enum->GetNameStringByIndex(I).ToUTF8(), Case.Entries[Index]);
			// The two lookups differ in form: the name string is the short "Cycling", the name is
			// the scoped "ActivityType::Cycling".
			EXPECT_EQ(Case.Enum->GetNameByIndex(I).ToString().ToUTF8(), std::string(Case.Name) + "::" + Case.Entries[Index]);
		}
		EXPECT_EQ(Case.Enum->GetNameStringByIndex(Case.Enum->NumEnums() - 1).ToUTF8(), std::string(Case.Name) + "_MAX");
	}
}
