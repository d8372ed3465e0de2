/*
 * Compares two zone classes by identity after passing both through the same TSubclassOf conversion
 * to the base zone.
 */
#include "CPP_BaseZone.h"

#include "UObject/Reflection.h"
#include "Zephyrun.h"

KESTO_IMPLEMENT_CLASS(UCPP_BaseZone, ZEPHYRUN_PACKAGE, CLASS_Abstract)
{
}

UClass* UCPP_BaseZone::ReduceZoneEntry(UClass* Entry)
{
	return TSubclassOf<UCPP_BaseZone>(Entry).Get();
}

bool UCPP_BaseZone::IsSameZone(UClass* A, UClass* B)
{
	return ReduceZoneEntry(A) == ReduceZoneEntry(B);
}
