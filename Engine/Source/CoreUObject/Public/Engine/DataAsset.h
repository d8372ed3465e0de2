#pragma once

// Data assets: objects that only carry data for content.

#include "UObject/Object.h"

class UDataAsset : public UObject
{
	KESTO_DECLARE_CLASS(UDataAsset, UObject)
};

class UPrimaryDataAsset : public UDataAsset
{
	KESTO_DECLARE_CLASS(UPrimaryDataAsset, UDataAsset)
};
