#pragma once

#include "CoreMinimal.h"

class UPackage;

// The reflection package of the game module: the outer of every class, structure,
// enumeration and delegate signature it registers. Registrations name it with this.
#define ZEPHYRUN_PACKAGE "/Script/Zephyrun"

// The package, created (flagged as compiled-in) on first use; the same object after.
UPackage* GetZephyrunPackage();
