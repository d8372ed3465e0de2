#pragma once

#include "CPP_BaseZone.h"
#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "Templates/SubclassOf.h"

// Small stateless functions that content and the world code share: the marker on a
// zone bar of unequal zones, overlap tests of tag and zone lists, hexadecimal
// colours and the parent of a class. The connectivity query lives with the
// connection code.
class UCPP_FL_General : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UCPP_FL_General, UBlueprintFunctionLibrary)

public:
	// The position (0 to 1) of a fractional zone number on a bar of Zones zones,
	// each as wide as its weight 1 + (ActiveZoneMultiplier - 1) * ActiveZones[i].
	// No bar to place on (Zones below 1, fewer ActiveZones than Zones, weights
	// that do not sum to a positive finite width) answers 0.
	static float CalculateZonePosition(float CurrentZone, const TArray<float>& ActiveZones, float ZoneFactor, float ActiveZoneMultiplier,
		int32 Zones);
	// Some name of A equals some name of B (names ignore case); false when either is empty.
	static bool HasOverlappingTags(const TArray<FName>& A, const TArray<FName>& B);
	// Some entry of A is the same zone as some entry of B (UCPP_BaseZone::IsSameZone).
	static bool HasOverlappingZones(const TArray<TSubclassOf<UCPP_BaseZone>>& A, const TArray<TSubclassOf<UCPP_BaseZone>>& B);
	// "#RRGGBB" or "RRGGBBAA" (the '#' optional); colour channels to the power 2.2,
	// alpha linear; anything else is opaque black, characters that are not hex
	// digits count 0.
	static FLinearColor HexToLinearColor(const FString& ColorString);
	// The super class; none for the root class and for none.
	static UClass* GetParentClass(UClass* input);
	// Whether a default route leads out through an interface that is up; no server
	// is asked, so a reachable internet is not proven.
	static bool CheckInternetConnectionWindows();
};
