#pragma once

// The base of stateless function libraries: classes of static functions
// that content calls (through the class default object).

#include "UObject/Object.h"

class UBlueprintFunctionLibrary : public UObject
{
	KESTO_DECLARE_CLASS(UBlueprintFunctionLibrary, UObject)
};
