#pragma once

#include "CoreMinimal.h"
#include "Misc/DateTime.h"
#include "UObject/NoExportTypes.h"
#include "UObject/Reflection.h"

// One switchable feature the client may offer. 0 is a valid feature identifier.
struct FCPP_Feature
{
	KESTO_DECLARE_STRUCT(FCPP_Feature)

	int32 FeatureID = 0;
	FString FeatureName;
	FString FeatureCodeName;
	FDateTime CreationDate;
	bool Enabled = false;
};
