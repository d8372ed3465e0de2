/*
 * Two empty class levels that put engine subsystems under USubsystem through UDynamicSubsystem.
 */
#pragma once

#include "Subsystems/Subsystem.h"

class UDynamicSubsystem : public USubsystem
{
	KESTO_DECLARE_CLASS(UDynamicSubsystem, USubsystem)
};

class UEngineSubsystem : public UDynamicSubsystem
{
	KESTO_DECLARE_CLASS(UEngineSubsystem, UDynamicSubsystem)
};
