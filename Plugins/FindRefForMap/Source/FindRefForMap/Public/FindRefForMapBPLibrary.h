#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "UObject/Stack.h"

// Map entries by storage slot, for maps of any key and value types. A slot is an
// entry's place in the map's sparse storage: the entries of a map that never lost
// one sit in 0..n-1 in insertion order, and removing one leaves its slot free while
// the others keep theirs. The functions read their map argument from the script
// frame (the declared int32 map is only a placeholder).
class UFindRefForMapBPLibrary : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UFindRefForMapBPLibrary, UBlueprintFunctionLibrary)

public:
	static bool Map_InternalFindIndex(const TMap<int32, int32>& TargetMap, const int32& Key, int32& OutIndex);
	// The value in the slot, by reference: the frame's most recent property and address
	// become the map's own value. A slot without an entry raises a script exception.
	static void Map_InternalFindRefByIndex(const TMap<int32, int32>& TargetMap, int32 Index);
	static bool Map_RemoveByIndex(const TMap<int32, int32>& TargetMap, int32 Index);

	DECLARE_FUNCTION(execMap_InternalFindIndex);
	DECLARE_FUNCTION(execMap_InternalFindRefByIndex);
	DECLARE_FUNCTION(execMap_RemoveByIndex);
};
