#pragma once

#include "CoreMinimal.h"
#include "Math/Transform.h"
#include "UObject/NameTypes.h"

// Names the game module builds once at start-up and keeps for its lifetime. Event
// names are the names under which native code raises an event that content
// implements: the event is looked up by this name on the object's class.

// Events.
extern const FName NAME_CPP_BaseAdditionalBP_ConstructAdditionalBP;
extern const FName NAME_CPP_BaseSplineFloor_CustomHeightProfileLength;
extern const FName NAME_CPP_BaseSplineFloor_CustomHeightProfileSelection;
extern const FName NAME_CPP_BaseSplineManager_GetIntensityAtDistance;
extern const FName NAME_CompetitionEventHandler_CheckCondition;
extern const FName NAME_CPP_BaseStaticFloorFiller_CustomSpawnCondition;
extern const FName NAME_CPP_BaseStaticFloorFiller_OnNextAsset;
extern const FName NAME_CPP_BaseStaticFloorFiller_OnNextXSection;
extern const FName NAME_InternetConnectionManager_CheckConnection;
extern const FName NAME_Solarpunk_CityCreator_SpawnTower;

// Tags: the actors that make up the track, and the city generator's tower colliders.
extern const FName NAME_Trackmesh;
extern const FName NAME_City;
// Added by an instanced-mesh actor that leaves collision markers.
extern const FName NAME_HISMActor;

// No translation, unit scale, 180 degrees of yaw.
extern const FTransform ZR_Yaw180Transform;
