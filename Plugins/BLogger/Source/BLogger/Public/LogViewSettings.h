#pragma once

// The view choices the two log windows of one switcher share. Every setter stores and
// broadcasts OnChanged only when the value really changes (the category list compares
// element by element, ignoring case).

#include "CoreMinimal.h"
#include "Misc/CoreDelegates.h"

struct FLogViewSettings
{
	bool IsScrollToBottomChecked = true;
	bool IsAutoRefreshChecked = true;
	TArray<FString> FilteredCategories;
	uint32 VerbosityFilterMask = 127;
	FString SearchText;
	TCoreMulticastDelegate<> OnChanged;

	void SetIsScrollToBottomChecked(bool bValue);
	void SetIsAutoRefreshChecked(bool bValue);
	void SetFilteredCategories(const TArray<FString>& Value);
	void SetVerbosityFilterMask(uint32 Value);
	void SetSearchText(const FString& Value);
	bool IsCategoryFiltered(const FString& Category) const;
};
