#pragma once

// The engine's value structures (date-time, vectors, colours...) with their
// reflection; they live in "/Script/CoreUObject". See UObject/Detail/BaseStructures.h.

#include "UObject/Detail/All.h"
