#pragma once

#include "CoreMinimal.h"
#include "GameFramework/SaveGame.h"

// The log window's view choices between runs (save slot "BLoggerSave", user 0).
class UBLoggerSave : public USaveGame
{
	KESTO_DECLARE_CLASS(UBLoggerSave, USaveGame)

public:
	TArray<FString> FilteredCategories;
	uint32 VerbosityFilterMask = 0;
	bool IsAutoRefreshChecked = false;
	bool IsScrollToBottomChecked = false;
};
