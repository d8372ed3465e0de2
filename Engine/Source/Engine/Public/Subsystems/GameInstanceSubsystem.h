#pragma once

#include "Subsystems/Subsystem.h"

class UGameInstance;

// A subsystem with one object per game instance (its outer), created when the game
// instance starts and deinitialised when it shuts down.
class UGameInstanceSubsystem : public USubsystem
{
	KESTO_DECLARE_CLASS(UGameInstanceSubsystem, USubsystem)

public:
	UGameInstance* GetGameInstance() const;
};
