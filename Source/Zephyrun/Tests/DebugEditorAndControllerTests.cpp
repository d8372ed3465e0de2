/*
 * Checks a debug-settings subsystem, the reflection data of its types and of a player controller,
 * and that controller's switch for keyboard navigation. The subsystem test runs on an engine that
 * the fixture initialises before the body and shuts down after it. Calls go both by reflected name
 * and directly, and both routes must reach the same stored state. The controller test makes its
 * own world and calls the switch once before the Slate application exists, then compares the
 * navigation config objects the application holds after later calls.
 */
#include "CPP_BasePlayerController.h"
#include "DebugEditorSubsystem.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "Framework/Application/SlateApplication.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

namespace
{
	// An engine of the test's own, with its engine subsystems.
	struct FEngineFixture : ::testing::Test
	{
		void SetUp() override
		{
			// Init has to run before a test asks for the subsystem, as it brings up the engine
			// subsystems.
			Engine = NewObject<UGameEngine>();
			Engine->Init();
		}
		void TearDown() override
		{
			// Shutdown comes before the object is given up to garbage collection. TearDown also
			// runs when a fatal assertion ends the test body early.
			Engine->PreExit();
			Engine->MarkAsGarbage();
		}
		UEngine* Engine = nullptr;
	};
}

TEST_F(FEngineFixture, TheDebugEditorSubsystemStoresSettingsAndAnswersTheEditorQueriesFixed)
{
	UDebugEditorSubsystem* Subsystem = Engine->GetEngineSubsystem<UDebugEditorSubsystem>();
	ASSERT_NE(Subsystem, nullptr);
	EXPECT_EQ(Subsystem->GetOuter(), Engine);

	// Through the reflected functions, as content calls them.
	EXPECT_FALSE(RaiseEventWithResult<bool>(Subsystem, FName(TEXT("DebugSettingsActive"))));
	EXPECT_EQ(RaiseEventWithResult<FCPP_ZR_EditorSettings>(Subsystem, FName(TEXT("GetEditorSettings"))).DeviceType, EditorDeviceType::UNSET);
	FCPP_ZR_EditorSettings Tablet;
	Tablet.DeviceType = EditorDeviceType::TABLET;
	RaiseEvent(Subsystem, FName(TEXT("UpdateEditorSettings")), Tablet);
	EXPECT_TRUE(RaiseEventWithResult<bool>(Subsystem, FName(TEXT("DebugSettingsActive"))));
	EXPECT_EQ(RaiseEventWithResult<FCPP_ZR_EditorSettings>(Subsystem, FName(TEXT("GetEditorSettings"))).DeviceType, EditorDeviceType::TABLET);
	// Settings stay active whatever is stored next.
	Subsystem->UpdateEditorSettings(FCPP_ZR_EditorSettings());
	// Being active depends on an update having happened, not on the device type: default settings
	// put UNSET back, yet the flag stays true.
	EXPECT_TRUE(Subsystem->DebugSettingsActive());
	EXPECT_EQ(Subsystem->GetEditorSettings().DeviceType, EditorDeviceType::UNSET);

	RaiseEvent(Subsystem, FName(TEXT("ChangeNumberOfDevices")), int32(4));
	RaiseEvent(Subsystem, FName(TEXT("ChangeMouseForTouchInputSettings")), true);
	// The count stays 1 although 4 was just passed to the setter.
	EXPECT_EQ(RaiseEventWithResult<int32>(Subsystem, FName(TEXT("GetNumberOfDevices"))), 1);
	UGameInstance* GameInstance = NewObject<UGameInstance>();
	// A real game instance and a null one get the same -1.
	EXPECT_EQ(RaiseEventWithResult<int32>(Subsystem, FName(TEXT("GetPlayInEditorIdFromContext")), GameInstance), -1);
	EXPECT_EQ(Subsystem->GetPlayInEditorIdFromContext(nullptr), -1);
	GameInstance->MarkAsGarbage();
}

TEST(EditorSettingsTypes, TheDeviceTypeAndSettingsAreReflectedAsContentSeesThem)
{
	UEnum* Enum = StaticEnum<EditorDeviceType>();
	ASSERT_NE(Enum, nullptr);
	const TCHAR* Names[] = {TEXT("UNSET"), TEXT("SMARTPHONE"), TEXT("TABLET"), TEXT("DESKTOP"), TEXT("MULTIDEVICE")};
	// Ties each name to its number, from UNSET at 0 to MULTIDEVICE at 4, so reordering the enum
	// fails here.
	for (int64 Value = 0; Value < 5; ++Value)
	{
		EXPECT_EQ(Enum->GetNameStringByValue(Value), FString(Names[Value]));
	}
	UScriptStruct* Struct = FCPP_ZR_EditorSettings::StaticStruct();
	EXPECT_EQ(Struct->GetName(), FString(TEXT("CPP_ZR_EditorSettings")));
	FProperty* DeviceType = Struct->FindPropertyByName(TEXT("DeviceType"));
	ASSERT_NE(DeviceType, nullptr);
	// Both flags must be set; one of them alone would not pass.
	EXPECT_TRUE(DeviceType->HasAllPropertyFlags(CPF_Edit | CPF_BlueprintVisible));
	EXPECT_EQ(UDebugEditorSubsystem::StaticClass()->GetSuperClass(), UEngineSubsystem::StaticClass());
	UClass* Controller = ACPP_BasePlayerController::StaticClass();
	EXPECT_EQ(Controller->GetName(), FString(TEXT("CPP_BasePlayerController")));
	EXPECT_TRUE(Controller->HasAllClassFlags(CLASS_NotPlaceable | CLASS_Config));
	EXPECT_EQ(Controller->ClassConfigName, FName(TEXT("Game")));
}

TEST(BasePlayerController, KeyboardNavigationIsSwitchedForTheWholeApplicationByALocalController)
{
	UWorld* World = UWorld::CreateWorld();
	ACPP_BasePlayerController* Controller = World->SpawnActor<ACPP_BasePlayerController>();
	ASSERT_NE(Controller, nullptr);
	// Without a UI application there is nothing to switch.
	Controller->SetKeyboardNavigationEnabled(false);

	FSlateApplication::Create();
	FSlateApplication& App = FSlateApplication::Get();
	// Holding the reference keeps the old config alive. Otherwise a new one could be allocated at
	// the same address and the identity comparisons would mean nothing.
	const TSharedRef<FNavigationConfig> Before = App.GetNavigationConfig();
	RaiseEvent(Controller, FName(TEXT("SetKeyboardNavigationEnabled")), false);
	const TSharedRef<FNavigationConfig> Off = App.GetNavigationConfig();
	// Shared references compare by object, so this demands a replacement config and not an edit of
	// the current one.
	EXPECT_NE(Off, Before);
	EXPECT_FALSE(Off->bTabNavigation || Off->bKeyNavigation || Off->bAnalogNavigation);
	// The rest of a new config is the defaults.
	EXPECT_EQ(Off->KeyEventRules.Num(), FNavigationConfig().KeyEventRules.Num());

	Controller->SetKeyboardNavigationEnabled(true);
	const TSharedRef<FNavigationConfig> On = App.GetNavigationConfig();
	EXPECT_NE(On, Off);
	EXPECT_TRUE(On->bTabNavigation && On->bKeyNavigation && On->bAnalogNavigation);

	// A controller this machine does not steer changes nothing.
	World->SetNetMode(NM_DedicatedServer);
	// Passes false while navigation is on, so a switch that wrongly took effect would install
	// another config.
	Controller->SetKeyboardNavigationEnabled(false);
	EXPECT_EQ(App.GetNavigationConfig(), On);

	// The application is global to the process, so it is shut down here to keep it from later
	// tests.
	FSlateApplication::Shutdown();
	World->DestroyWorld();
}
