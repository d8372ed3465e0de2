#pragma once

#include <map>

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

// Game data that accompanies crash reports. Keys compare without case, as FString
// keys do elsewhere in the engine. Process-wide and thread-safe.
struct FGenericCrashContext
{
	// An empty value removes the key.
	static void SetGameData(const FString& Key, const FString& Value);
	static void ResetGameData();
	static std::map<FString, FString> GetGameData();
};
