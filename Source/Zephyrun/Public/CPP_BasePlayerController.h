#pragma once

#include "CoreMinimal.h"
#include "GameFramework/PlayerController.h"

// The application's player controller (content derives from it).
class ACPP_BasePlayerController : public APlayerController
{
	KESTO_DECLARE_CLASS(ACPP_BasePlayerController, APlayerController)

public:
	// Tab, arrow-key and stick navigation of the whole UI on or off together, for every
	// widget of the application (the navigation config is the application's). Only a
	// local player controller may change it; without a UI application there is nothing
	// to change.
	void SetKeyboardNavigationEnabled(bool enabled);
};
