/*
 * Lets Blueprint switch Slate's tab, key and analog focus navigation on or off together.
 */
#include "CPP_BasePlayerController.h"

#include "Framework/Application/SlateApplication.h"
#include "Zephyrun.h"

KESTO_IMPLEMENT_CLASS(ACPP_BasePlayerController, ZEPHYRUN_PACKAGE, CLASS_NotPlaceable)
{
	B.Config("Game");
	B.Function<&ACPP_BasePlayerController::SetKeyboardNavigationEnabled>("SetKeyboardNavigationEnabled", FUNC_BlueprintCallable,
		{"enabled"});
}

void ACPP_BasePlayerController::SetKeyboardNavigationEnabled(bool enabled)
{
	// Slate's navigation config is shared by the whole application, so a controller that is not
	// local must leave it alone, and a process without Slate has none to set.
	if (!IsLocalPlayerController() || !FSlateApplication::IsInitialized())
	{
		return;
	}
	// The new object replaces the old config whole, so other settings made on that one are
	// dropped.
	TSharedRef<FNavigationConfig> Config = MakeShared<FNavigationConfig>();
	Config->bTabNavigation = enabled;
	Config->bKeyNavigation = enabled;
	Config->bAnalogNavigation = enabled;
	FSlateApplication::Get().SetNavigationConfig(Config);
}
