#pragma once

// Subsystems: objects whose lifetime follows an owner (the engine, a game
// instance). Only the classes are here; their collections belong to the owners.

#include "UObject/Object.h"

class FSubsystemCollectionBase;

class USubsystem : public UObject
{
	KESTO_DECLARE_CLASS(USubsystem, UObject)

public:
	virtual bool ShouldCreateSubsystem(UObject* Outer) const { (void)Outer; return true; }
	virtual void Initialize(FSubsystemCollectionBase& Collection) { (void)Collection; }
	virtual void Deinitialize() {}
};
