#pragma once

// The whole object model.

#include "CoreMinimal.h"
#include "UObject/Detail/All.h"
