/*
 * Keeps one process-wide table of text keys and values behind a mutex and hands readers a copy.
 */
#include "GenericPlatform/GenericPlatformCrashContext.h"

#include <mutex>

namespace
{
	std::mutex GameDataMutex;
	std::map<FString, FString>& GameData()
	{
		static std::map<FString, FString> Data;
		return Data;
	}
}

void FGenericCrashContext::SetGameData(const FString& Key, const FString& Value)
{
	std::lock_guard Lock(GameDataMutex);
	// An empty value removes the key, so the table holds no empty values.
	if (Value.IsEmpty())
	{
		GameData().erase(Key);
	}
	else
	{
		GameData()[Key] = Value;
	}
}

void FGenericCrashContext::ResetGameData()
{
	std::lock_guard Lock(GameDataMutex);
	GameData().clear();
}

std::map<FString, FString> FGenericCrashContext::GetGameData()
{
	std::lock_guard Lock(GameDataMutex);
	return GameData();
}
