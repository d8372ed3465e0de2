/*
 * Reflects the external struct FDateTime through its Ticks member.
 */
#include "UObject/NoExportTypes.h"

KESTO_IMPLEMENT_EXTERNAL_STRUCT(FDateTime, "DateTime", "/Script/CoreUObject")
{
	B.Property(&FDateTime::Ticks, "Ticks");
}
