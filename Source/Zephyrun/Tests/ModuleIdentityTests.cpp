/*
 * Checks the identities the module shows to the engine: its registered name, its package, the
 * reflected types and delegate signatures in that package, its name constants and one shared
 * transform. The tests use no fixture and build on none of the others' results. Those on types,
 * signatures and names walk a table with one row per item, so a new item is covered once it gets a
 * row. The first test changes process-wide state, as it sets the project name and loads and
 * unloads the module.
 */
#include "ActivityType.h"
#include "CPP_BaseZone.h"
#include "CPP_CompetitionGame_Base.h"
#include "CPP_ClientConfig.h"
#include "CPP_IntervalFTPTestPosition.h"
#include "CPP_IntervalGamePosition.h"
#include "CPP_LiveValuesHandler.h"
#include "CPP_ZR_Ranges.h"
#include "CompetitionEventHandler.h"
#include "CompetitionEventManager.h"
#include "Misc/App.h"
#include "Modules/ModuleManager.h"
#include "ObjectWithContext.h"
#include "TrainingTypes.h"
#include "UObject/Package.h"
#include "Zephyrun.h"
#include "ZephyrunDelegates.h"
#include "ZephyrunNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

TEST(ZephyrunModule, RegistersAsThePrimaryGameModuleNamedKESTOWhileTheProjectNameStaysApart)
{
	// Written by the registration at static initialisation, before any test code ran.
	EXPECT_EQ(FString(FApp::GetGameName()), FString(TEXT("KESTO")));
	// Setting one name and then reading both shows that they are stored apart: with shared storage
	// the game name would now read Zephyrun too.
	FApp::SetProjectName(TEXT("Zephyrun"));
	// FString's == ignores case, so the case-sensitive Equals is what catches a change such as
	// "Kesto" for "KESTO".
	EXPECT_TRUE(FString(FApp::GetProjectName()).Equals(TEXT("Zephyrun"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(FString(FApp::GetGameName()).Equals(TEXT("KESTO"), ESearchCase::CaseSensitive));

	// Asserted and not just expected, because the lines below load the module and call through the
	// pointer.
	ASSERT_TRUE(FModuleManager::Get().ModuleExists(TEXT("Zephyrun")));
	IModuleInterface* Module = FModuleManager::Get().LoadModule(TEXT("Zephyrun"));
	ASSERT_NE(Module, nullptr);
	EXPECT_TRUE(Module->IsGameModule());
	EXPECT_NE(dynamic_cast<FDefaultGameModuleImpl*>(Module), nullptr);
	// Pairs with LoadModule above, so the module does not stay loaded for later tests because of
	// this one.
	FModuleManager::Get().UnloadModule(TEXT("Zephyrun"));
}

TEST(ZephyrunModule, EveryTypeLivesInTheOneCompiledInPackage)
{
	UPackage* Package = GetZephyrunPackage();
	ASSERT_NE(Package, nullptr);
	// A second call must give the same object, since the type checks below compare package
	// pointers and not names.
	EXPECT_EQ(GetZephyrunPackage(), Package);
	EXPECT_TRUE(Package->GetName().Equals(TEXT("/Script/Zephyrun"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Package->HasAnyPackageFlags(PKG_CompiledIn));

	// Classes, structs, enums and delegate signatures are all UObjects, so one array of base
	// pointers can hold every kind.
	const UObject* Types[] = {
		UObjectWithContext::StaticClass(),
		UCPP_BaseZone::StaticClass(),
		UCompetitionEventManager::StaticClass(),
		UCompetitionEventHandler::StaticClass(),
		UCPP_CompetitionGame_Base::StaticClass(),
		FCPP_ClientConfig::StaticStruct(),
		FCPP_Feature::StaticStruct(),
		FCPP_FtpTest::StaticStruct(),
		FCPP_IntervalGame::StaticStruct(),
		FCPP_IntervalGamePosition::StaticStruct(),
		FCPP_IntervalFTPTestPosition::StaticStruct(),
		FCPP_ZR_FloatRange::StaticStruct(),
		FCPP_ZR_IntRange::StaticStruct(),
		StaticEnum<ActivityType>(),
		StaticEnum<TrainingParameter>(),
		StaticEnum<CPP_Gender>(),
		StaticEnum<CPP_ZR_TrainingPosition>(),
		FOnCityGenerationComplete::StaticSignature(),
		FOnPermissionGrantedDelegate::StaticSignature(),
		FOnPermissionDeniedDelegate::StaticSignature(),
		FWCSessionMessageReceivedDelegate::StaticSignature(),
		FWCSessionMessageReceivedMulticastDelegate::StaticSignature(),
		FCompetitionEventDelegate::StaticSignature(),
		FCompetitionEventMulticastDelegate::StaticSignature(),
		FIsTeamMemberCompliant::StaticSignature(),
		FCompetitionEvent::StaticStruct(),
		FCompetitionEventMessage::StaticStruct(),
		FCPP_CompetitionGameMember::StaticStruct(),
		StaticEnum<ECompetitionEventType>(),
	};
	for (const UObject* Type : Types)
	{
		ASSERT_NE(Type, nullptr);
		// GetOuter gives the direct container and GetPackage the outermost one. Both match only
		// for a type that sits directly in the package; a delegate declared inside a class would
		// pass the second check and fail this one.
		EXPECT_EQ(Type->GetOuter(), Package) << Type->GetName().ToUTF8();
		EXPECT_EQ(Type->GetPackage(), Package) << Type->GetName().ToUTF8();
	}
}

TEST(ZephyrunModule, PackageLevelDelegateSignaturesCarryTheirParameters)
{
	// One expected signature. A null Parameter means that the delegate takes none, and CppType is
	// then not read; a null ReturnType, the default, means that it returns nothing.
	struct FCase
	{
		UFunction* Signature;
		const char* Name;
		bool bMulticast;
		const char* Parameter;
		const char* CppType;
		const char* ReturnType = nullptr;
	};
	const FCase Cases[] = {
		{FOnCityGenerationComplete::StaticSignature(), "OnCityGenerationComplete__DelegateSignature", true, nullptr, nullptr},
		{FOnPermissionGrantedDelegate::StaticSignature(), "OnPermissionGrantedDelegate__DelegateSignature", false, nullptr, nullptr},
		{FOnPermissionDeniedDelegate::StaticSignature(), "OnPermissionDeniedDelegate__DelegateSignature", false, "restricted", "bool"},
		{FWCSessionMessageReceivedDelegate::StaticSignature(), "WCSessionMessageReceivedDelegate__DelegateSignature", false, "Message", "FString"},
		{FWCSessionMessageReceivedMulticastDelegate::StaticSignature(), "WCSessionMessageReceivedMulticastDelegate__DelegateSignature", true,
			"Message", "FString"},
		{FCompetitionEventDelegate::StaticSignature(), "CompetitionEventDelegate__DelegateSignature", false, "CompetitionEvent",
			"FCompetitionEvent"},
		{FCompetitionEventMulticastDelegate::StaticSignature(), "CompetitionEventMulticastDelegate__DelegateSignature", true,
			"CompetitionEvent", "FCompetitionEvent"},
		{FIsTeamMemberCompliant::StaticSignature(), "IsTeamMemberCompliant__DelegateSignature", false, "Member",
			"UCPP_LiveValuesHandler*", "bool"},
	};
	for (const FCase& Case : Cases)
	{
		ASSERT_NE(Case.Signature, nullptr) << Case.Name;
		EXPECT_EQ(Case.Signature->GetName().ToUTF8(), Case.Name);
		EXPECT_TRUE(Case.Signature->HasAnyFunctionFlags(FUNC_Delegate));
		// Multicast signatures carry FUNC_Delegate as well, so the check above holds for both
		// kinds and this one tells them apart.
		EXPECT_EQ(Case.Signature->HasAnyFunctionFlags(FUNC_MulticastDelegate), Case.bMulticast) << Case.Name;
		TArray<FProperty*> Params = Case.Signature->GetParameters();
		// Reflection treats the return value as a parameter property too. Taking it out leaves the
		// real inputs to count: for IsTeamMemberCompliant that is Member alone, without the bool.
		Params.RemoveAll([](const FProperty* P) { return P->HasAnyPropertyFlags(CPF_ReturnParm); });
		if (Case.ReturnType == nullptr)
		{
			EXPECT_EQ(Case.Signature->GetReturnProperty(), nullptr) << Case.Name;
		}
		else
		{
			ASSERT_NE(Case.Signature->GetReturnProperty(), nullptr) << Case.Name;
			EXPECT_EQ(Case.Signature->GetReturnProperty()->GetCPPType().ToUTF8(), Case.ReturnType);
		}
		if (Case.Parameter == nullptr)
		{
			EXPECT_EQ(Params.Num(), 0) << Case.Name;
			// Leaves before Params[0] is read, as the list is empty for this row.
			continue;
		}
		ASSERT_EQ(Params.Num(), 1) << Case.Name;
		EXPECT_EQ(Params[0]->GetName().ToUTF8(), Case.Parameter);
		EXPECT_EQ(Params[0]->GetCPPType().ToUTF8(), Case.CppType);
	}
}

TEST(ZephyrunModule, NameConstantsAreTheEngineNamesOfTheirTexts)
{
	struct FCase
	{
		// A reference, so each row looks at the module's own constant and not at a copy.
		const FName& Constant;
		const char* Text;
	};
	const FCase Cases[] = {
		{NAME_CPP_BaseAdditionalBP_ConstructAdditionalBP, "ConstructAdditionalBP"},
		{NAME_CPP_BaseSplineFloor_CustomHeightProfileLength, "CustomHeightProfileLength"},
		{NAME_CPP_BaseSplineFloor_CustomHeightProfileSelection, "CustomHeightProfileSelection"},
		{NAME_CPP_BaseSplineManager_GetIntensityAtDistance, "GetIntensityAtDistance"},
		{NAME_CompetitionEventHandler_CheckCondition, "CheckCondition"},
		{NAME_CPP_BaseStaticFloorFiller_CustomSpawnCondition, "CustomSpawnCondition"},
		{NAME_CPP_BaseStaticFloorFiller_OnNextAsset, "OnNextAsset"},
		{NAME_CPP_BaseStaticFloorFiller_OnNextXSection, "OnNextXSection"},
		{NAME_InternetConnectionManager_CheckConnection, "CheckConnection"},
		{NAME_Solarpunk_CityCreator_SpawnTower, "SpawnTower"},
		{NAME_Trackmesh, "Trackmesh"},
		{NAME_City, "City"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Case.Constant.ToString().ToUTF8(), Case.Text);
		EXPECT_EQ(Case.Constant, FName(Case.Text)) << Case.Text;
		// FName splits a trailing underscore and digits off the text and stores them as a number
		// one higher: "City_2" would be "City" with number 3. Zero means that the constant has no
		// such suffix.
		EXPECT_EQ(Case.Constant.GetNumber(), 0) << Case.Text;
	}
}

TEST(ZephyrunModule, YawTransformTurnsHalfWayAroundTheUpAxis)
{
	// Half-angle quaternion of a 180-degree turn about Z, computed independently.
	const double Half = std::numbers::pi / 2.0;
	// A turn by angle a about Z is the quaternion (0, 0, sin(a/2), cos(a/2)); for 180 degrees that
	// is (0, 0, 1, 0). Its negative is the same rotation but would fail here, so the sign is fixed
	// as well.
	const FQuat Rotation = ZR_Yaw180Transform.GetRotation();
	EXPECT_NEAR(Rotation.X, 0.0, 1e-15);
	EXPECT_NEAR(Rotation.Y, 0.0, 1e-15);
	EXPECT_NEAR(Rotation.Z, std::sin(Half), 1e-15);
	// In doubles cos(pi/2) comes out near 6e-17 and not 0, hence a tolerance and no exact
	// comparison.
	EXPECT_NEAR(Rotation.W, std::cos(Half), 1e-15);
	EXPECT_EQ(ZR_Yaw180Transform.GetTranslation(), FVector(0.0, 0.0, 0.0));
	EXPECT_EQ(ZR_Yaw180Transform.GetScale3D(), FVector(1.0, 1.0, 1.0));

	// Three different coordinates show what happens to each axis: X and Y change sign and the
	// height stays.
	const FVector Turned = ZR_Yaw180Transform.TransformPosition(FVector(3.0, 4.0, 5.0));
	EXPECT_NEAR(Turned.X, -3.0, 1e-12);
	EXPECT_NEAR(Turned.Y, -4.0, 1e-12);
	EXPECT_NEAR(Turned.Z, 5.0, 1e-12);
}
