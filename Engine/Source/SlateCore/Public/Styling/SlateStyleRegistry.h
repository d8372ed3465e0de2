#pragma once

#include "CoreMinimal.h"
#include "Styling/ISlateStyle.h"

// The process's style sets by name.
class FSlateStyleRegistry
{
public:
	// False (and nothing changes) when a set of that name is registered.
	static bool RegisterSlateStyle(const ISlateStyle& Style);
	static void UnRegisterSlateStyle(const ISlateStyle& Style);
	static bool UnRegisterSlateStyle(FName StyleSetName);
	static const ISlateStyle* FindSlateStyle(FName StyleSetName);
};
