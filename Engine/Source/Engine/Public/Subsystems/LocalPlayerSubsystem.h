#pragma once

#include "Subsystems/Subsystem.h"

class ULocalPlayer;

// A subsystem with one object per local player (its outer), created when the player
// joins its game instance and deinitialised when it leaves.
class ULocalPlayerSubsystem : public USubsystem
{
	KESTO_DECLARE_CLASS(ULocalPlayerSubsystem, USubsystem)

public:
	ULocalPlayer* GetLocalPlayer() const;
	template <typename T>
	T* GetLocalPlayer() const
	{
		return Cast<T>(GetLocalPlayer());
	}
};
