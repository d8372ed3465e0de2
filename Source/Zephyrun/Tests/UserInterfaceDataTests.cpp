/*
 * Pins what content sees of the user interface data: the colour enumeration, the popup button
 * struct and four data asset classes. ExpectFields reads the properties a type declares itself and
 * compares name, type, default text and access with the table row at the same index. The asset
 * test hands it newly made objects, so the defaults compared are those a new asset starts with. It
 * ends by adding a button to a popup and reading it back through the reflected array.
 */
#include "Engine/Texture2D.h"
#include "UObject/Reflection.h"
#include "UObject/UnrealType.h"
#include "ZRUserInterfaceData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// The pointers own nothing, so rows have to be built from string literals or other text that
	// outlives the table.
	struct FExpectedField
	{
		const char* Name;
		const char* CppType;
		// The default in the reflected text form.
		const char* Default;
		// Covers access from graphs only, where false means CPF_BlueprintReadOnly is set; being
		// editable is required of every row.
		bool bContentMayWrite;
	};

	// Properties in declaration order, each editable, with its type, default and access.
	void ExpectFields(UStruct* Type, const void* Defaults, const std::vector<FExpectedField>& Expected)
	{
		// ExcludeSuper leaves out inherited properties, so the tables need not list what
		// UDataAsset brings along.
		std::vector<FProperty*> Properties;
		for (TFieldIterator<FProperty> It(Type, EIncludeSuperFlag::ExcludeSuper); It; ++It)
		{
			Properties.push_back(*It);
		}
		// Guards the shared index below. A failed ASSERT leaves this helper only, and the calling
		// test carries on with its next type.
		ASSERT_EQ(Properties.size(), Expected.size()) << Type->GetName().ToUTF8();
		for (size_t Index = 0; Index < Expected.size(); ++Index)
		{
			const FExpectedField& Row = Expected[Index];
			FProperty* Property = Properties[Index];
			SCOPED_TRACE(Row.Name);
			EXPECT_EQ(Property->GetName().ToUTF8(), Row.Name);
			EXPECT_EQ(Property->GetCPPType().ToUTF8(), Row.CppType);
			FString Text;
			// Defaults must point to an instance of Type, because the property's offset is added
			// to that address. The cast removes const for the call alone; exporting only reads the
			// value.
			Property->ExportTextItem_Direct(Text, Property->ContainerPtrToValuePtr<void>(const_cast<void*>(Defaults)), nullptr, nullptr, 0);
			EXPECT_EQ(Text.ToUTF8(), Row.Default);
			EXPECT_TRUE(Property->HasAllPropertyFlags(CPF_Edit | CPF_BlueprintVisible));
			EXPECT_EQ(!Property->HasAnyPropertyFlags(CPF_BlueprintReadOnly), Row.bContentMayWrite);
		}
	}
}

TEST(UserInterfaceData, TheColourEnumerationHasItsSixteenNamesInOrder)
{
	UEnum* Enum = StaticEnum<ZRUserInterfaceColor>();
	ASSERT_NE(Enum, nullptr);
	EXPECT_EQ(Enum->GetName(), FString(TEXT("ZRUserInterfaceColor")));
	const char* Names[] = {"White", "Grey", "Green", "Red", "GreyBorder", "BackgroundLightGrey", "PureWhite", "Background", "Invisible",
		"Pink", "Teal", "SlightGrey", "LightBGBottom", "Blue", "QRVGreen", "OrangeLap"};
	// Sixteen values and the hidden maximum after them.
	ASSERT_EQ(Enum->NumEnums(), 17);
	// The hidden entry takes the value after the last colour: OrangeLap is 15, so the maximum is
	// 16.
	EXPECT_EQ(Enum->GetMaxEnumValue(), 16);
	for (int32 Index = 0; Index < 16; ++Index)
	{
		EXPECT_EQ(Enum->GetValueByIndex(Index), Index);
		EXPECT_EQ(Enum->GetNameStringByIndex(Index), FString(Names[Index]));
		// The way back from a short name has to reach the same number.
		EXPECT_EQ(Enum->GetValueByNameString(FString(Names[Index])), Index);
	}
	static_assert(sizeof(ZRUserInterfaceColor) == 1);
}

TEST(UserInterfaceData, AssetsAndTheButtonHaveTheirDefaultsAndAccess)
{
	const FPopupButton DefaultButton;
	ExpectFields(FPopupButton::StaticStruct(), &DefaultButton,
		{{"ButtonText", "FText", "", true}, {"ButtonColor", "ZRUserInterfaceColor", "Green", true}});

	// Compares the immediate parent, so a class placed between one of these and UDataAsset would
	// fail.
	for (UClass* Class : {UPopupData::StaticClass(), UNotificationData::StaticClass(), UVisualPlayer_Playlist::StaticClass(),
			 UVisualPlayer_Playlist_Item::StaticClass()})
	{
		EXPECT_EQ(Class->GetSuperClass(), UDataAsset::StaticClass()) << Class->GetName().ToUTF8();
	}
	UPopupData* Popup = NewObject<UPopupData>();
	ExpectFields(UPopupData::StaticClass(), Popup,
		{{"Title", "FText", "", false}, {"Message", "FText", "", false}, {"CheckForLinks", "bool", "False", false},
			{"Buttons", "TArray<FPopupButton>", "()", true}, {"HasCloseButton", "bool", "False", false}, {"AutoFade", "bool", "False", false},
			{"Duration", "float", "5.0", false}});
	EXPECT_EQ(Popup->Buttons.Num(), 0);

	ExpectFields(UNotificationData::StaticClass(), NewObject<UNotificationData>(),
		{{"Message", "FText", "", false}, {"Duration", "float", "5.0", false}, {"IsError", "bool", "False", false}});
	ExpectFields(UVisualPlayer_Playlist::StaticClass(), NewObject<UVisualPlayer_Playlist>(),
		{{"Name", "FString", "", false}, {"PreviewImage", "UTexture2D*", "None", false}, {"OverviewImage", "UTexture2D*", "None", false},
			{"Items", "TArray<UVisualPlayer_Playlist_Item*>", "()", false}});
	std::vector<FExpectedField> ItemFields = {{"Name", "FString", "", false}, {"PreviewImage", "UTexture2D*", "None", false},
		{"FeatureCodeName", "FString", "", false}};
	// Seven rows of one shape follow the three fixed ones, ten in total, so the zones must be
	// declared last and in this order.
	for (const char* Zone : {"Zone1", "Zone2", "Zone3", "Zone4", "Zone5", "Zone6", "Zone7"})
	{
		ItemFields.push_back({Zone, "bool", "False", false});
	}
	ExpectFields(UVisualPlayer_Playlist_Item::StaticClass(), NewObject<UVisualPlayer_Playlist_Item>(), ItemFields);

	// The buttons are the one array content may change: through reflection it holds them.
	FArrayProperty* Buttons = CastField<FArrayProperty>(UPopupData::StaticClass()->FindPropertyByName(TEXT("Buttons")));
	// The cast gives null if the property is missing or is not an array, and Inner is read next.
	ASSERT_NE(Buttons, nullptr);
	EXPECT_EQ(CastField<FStructProperty>(Buttons->Inner)->Struct, FPopupButton::StaticStruct());
	FPopupButton Red;
	Red.ButtonText = FText::FromString(TEXT("Cancel"));
	Red.ButtonColor = ZRUserInterfaceColor::Red;
	// Has to come after the popup's defaults were compared, since a button added earlier would
	// break the "()" expected for Buttons.
	Popup->Buttons.Add(Red);
	FString Text;
	// Takes the address of the array itself, where ExpectFields works it out from the owner and
	// the property's offset.
	Buttons->ExportTextItem_Direct(Text, &Popup->Buttons, nullptr, nullptr, 0);
	EXPECT_NE(Text.Find(TEXT("Red")), INDEX_NONE);
	EXPECT_NE(Text.Find(TEXT("Cancel")), INDEX_NONE);
}
