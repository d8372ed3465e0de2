/*
 * Holds the module-wide pieces of the game: the primary module's registration, the lookup of its
 * script package, the reflected delegate signatures, and shared constants. The names and the
 * transform are built during static initialisation, in the order written here, but their order
 * against other source files is not fixed, so static initialisers elsewhere must not read them.
 */
#include "Zephyrun.h"

#include "CPP_LiveValuesHandler.h"
#include "Modules/ModuleManager.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"
#include "ZephyrunDelegates.h"
#include "ZephyrunNames.h"

// The primary game module: no start-up or shut-down work of its own. The global
// allocation operators live in the programs (CoreAllocOperators), not in this library,
// so that test executables keep the C++ runtime's.
IMPLEMENT_PRIMARY_GAME_MODULE(FDefaultGameModuleImpl, Zephyrun, "KESTO")

UPackage* GetZephyrunPackage()
{
	// TEXT puts a prefix on the literal, so ZEPHYRUN_PACKAGE must stay a plain string literal and
	// not become a variable.
	return FindOrCreateScriptPackage(TEXT(ZEPHYRUN_PACKAGE));
}

KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FOnCityGenerationComplete, ZEPHYRUN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FOnPermissionGrantedDelegate, ZEPHYRUN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FOnPermissionDeniedDelegate, ZEPHYRUN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FWCSessionMessageReceivedDelegate, ZEPHYRUN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FWCSessionMessageReceivedMulticastDelegate, ZEPHYRUN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FCompetitionEventDelegate, ZEPHYRUN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FCompetitionEventMulticastDelegate, ZEPHYRUN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FIsTeamMemberCompliant, ZEPHYRUN_PACKAGE)

const FName NAME_CPP_BaseAdditionalBP_ConstructAdditionalBP(TEXT("ConstructAdditionalBP"));
// The owner appears only in the constant's identifier. The text is the bare function name, and it
// has to change together with the function.
const FName NAME_CPP_BaseSplineFloor_CustomHeightProfileLength(TEXT("CustomHeightProfileLength"));
const FName NAME_CPP_BaseSplineFloor_CustomHeightProfileSelection(TEXT("CustomHeightProfileSelection"));
const FName NAME_CPP_BaseSplineManager_GetIntensityAtDistance(TEXT("GetIntensityAtDistance"));
const FName NAME_CompetitionEventHandler_CheckCondition(TEXT("CheckCondition"));
const FName NAME_CPP_BaseStaticFloorFiller_CustomSpawnCondition(TEXT("CustomSpawnCondition"));
const FName NAME_CPP_BaseStaticFloorFiller_OnNextAsset(TEXT("OnNextAsset"));
const FName NAME_CPP_BaseStaticFloorFiller_OnNextXSection(TEXT("OnNextXSection"));
const FName NAME_InternetConnectionManager_CheckConnection(TEXT("CheckConnection"));
const FName NAME_Solarpunk_CityCreator_SpawnTower(TEXT("SpawnTower"));
const FName NAME_Trackmesh(TEXT("Trackmesh"));
const FName NAME_City(TEXT("City"));
const FName NAME_HISMActor(TEXT("HISMActor"));

// FRotator takes pitch, yaw, roll, so this is a half turn about Z: (1, 2, 3) becomes (-1, -2, 3),
// with no offset or scaling.
const FTransform ZR_Yaw180Transform(FRotator(0.0, 180.0, 0.0), FVector(0.0, 0.0, 0.0), FVector(1.0, 1.0, 1.0));
