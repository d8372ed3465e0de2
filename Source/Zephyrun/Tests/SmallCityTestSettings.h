#pragma once

#include "Solarpunk_CityCreator.h"

// Inner cities 10000 wide, up to three outer ones 20000 to 40000 out, few towers,
// colliders kept: a city that grows in a blink and still crowds its tracks.
inline void SetSmallTownSettings(ASolarpunk_CityCreator* C)
{
	C->MapDiameterPerCity = 10000.0f;
	C->MinTowerCount = 8;
	C->MaxTowerCount = 15;
	C->MinInnerSmallTowerCount = 3;
	C->MaxInnerSmallTowerCount = 6;
	C->MinOuterCityCount = 1;
	C->MaxOuterCityCount = 3;
	C->MinOuterCityDistance = 20000.0f;
	C->MaxOuterCityDistance = 40000.0f;
	C->MinOuterCitySeparation = 10000.0f;
	C->MinOuterTowerCount = 3;
	C->MaxOuterTowerCount = 6;
	C->MinOuterSmallTowerCount = 2;
	C->MaxOuterSmallTowerCount = 4;
	C->OuterCityWidthFalloffStrength = 0.5f;
	C->OuterCityMiddleTowerProbability = 0.5f;
	C->MaxSpawnAttempts = 3000;
	C->TowerColliderCleanupDelay = -1.0f;
}
