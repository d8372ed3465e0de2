#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

// A kind of zone along the track. A zone is a class, not an instance: content derives
// one class from this abstract base per kind of zone, and whatever carries zones (a
// spline tile's zone list, the zone queries and the general zone functions) carries
// class references restricted to its subclasses.
class UCPP_BaseZone : public UObject
{
	KESTO_DECLARE_CLASS(UCPP_BaseZone, UObject)

public:
	// The zone identity rule, used wherever two zone entries are compared: an entry
	// reduces to its class when that class is this base or derives from it, and to
	// none otherwise (an empty entry too); two entries are the same zone when their
	// reductions are equal, so two entries that both reduce to none are the same.
	static UClass* ReduceZoneEntry(UClass* Entry);
	static bool IsSameZone(UClass* A, UClass* B);
};
