#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"

class UPakManager : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UPakManager, UBlueprintFunctionLibrary)

public:
	// Puts a new package layer on top of the file layers (every call adds one; none is
	// removed) and mounts each entry ending in ".pak" (any case) on it, in order, with
	// pak order 0; other entries are skipped. An empty mountPoint mounts each package
	// at its own mount point. False when a mount failed (the rest are still mounted).
	static bool MountPakFiles(const TArray<FString>& pakFileNames, const FString& mountPoint);
};
