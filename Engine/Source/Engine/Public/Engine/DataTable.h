#pragma once

// The base of structures that can be rows of a data table.

#include "CoreMinimal.h"
#include "UObject/Reflection.h"

struct FTableRowBase
{
	KESTO_DECLARE_STRUCT(FTableRowBase)

	FTableRowBase() = default;
	virtual ~FTableRowBase() = default;
	FTableRowBase(const FTableRowBase&) = default;
	FTableRowBase& operator=(const FTableRowBase&) = default;
};
