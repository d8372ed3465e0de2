#pragma once

// Reflection of engine value types that are declared in Core (which knows nothing of
// reflection): they live in the package "/Script/CoreUObject", as the engine's do.

#include "Misc/DateTime.h"
#include "UObject/Reflection.h"

KESTO_DECLARE_EXTERNAL_STRUCT(FDateTime)
