/*
 * Finds objects by path and, when they are not in memory, asks the registered loader functions for
 * them. AddObjectLoader returns an id that RemoveObjectLoader takes back. StaticLoadObject tries
 * memory first and then each loader in order of registration until one returns a fitting object;
 * StaticLoadClass builds on it and adds a check of the base class.
 */
#include <mutex>
#include <utility>
#include <vector>

#include "UObject/ConstructorHelpers.h"

#include "ObjectInternals.h"

namespace
{
	struct FLoaders
	{
		std::mutex Mutex;
		std::vector<std::pair<int32, FObjectLoaderFunc>> List;
		int32 NextId = 1;
	};

	FLoaders& Loaders()
	{
		// Allocated once and not deleted, so loaders can still be added or removed while static
		// objects are destroyed at exit.
		static FLoaders* Instance = new FLoaders();
		return *Instance;
	}

	FString ClassAndPath(const UClass* Class, const TCHAR* Name)
	{
		return (Class ? Class->GetName() : FString(TEXT("Object"))) + TEXT(" ") + FString(Name ? Name : TEXT(""));
	}
}

int32 AddObjectLoader(FObjectLoaderFunc Loader)
{
	FLoaders& L = Loaders();
	std::lock_guard<std::mutex> Lock(L.Mutex);
	const int32 Id = L.NextId++;
	L.List.emplace_back(Id, MoveTemp(Loader));
	return Id;
}

void RemoveObjectLoader(int32 LoaderId)
{
	FLoaders& L = Loaders();
	std::lock_guard<std::mutex> Lock(L.Mutex);
	std::erase_if(L.List, [LoaderId](const auto& Entry) { return Entry.first == LoaderId; });
}

UObject* StaticLoadObject(const UClass* Class, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename, uint32 LoadFlags)
{
	(void)Filename;
	const UClass* WantedClass = Class ? Class : UObject::StaticClass();
	UObject* Found = StaticFindObject(WantedClass, InOuter, Name);
	if (!Found && Name && *Name)
	{
		std::vector<std::pair<int32, FObjectLoaderFunc>> Copy;
		{
			FLoaders& L = Loaders();
			std::lock_guard<std::mutex> Lock(L.Mutex);
			// The loaders run on a copy, outside the lock: one that loads another object or
			// changes the list would otherwise lock this non-recursive mutex twice.
			Copy = L.List;
		}
		for (const auto& Entry : Copy)
		{
			UObject* Loaded = Entry.second(WantedClass, FString(Name));
			// An invalid object or one of the wrong class counts as a miss, and the next loader
			// gets its turn.
			if (IsValid(Loaded) && Loaded->IsA(WantedClass))
			{
				Found = Loaded;
				break;
			}
		}
	}
	if (!Found && !(LoadFlags & (LOAD_NoWarn | LOAD_Quiet)))
	{
		KestoObjects::LogWarning(TEXT("Failed to find object '%s'"), *ClassAndPath(WantedClass, Name));
	}
	return Found;
}

UClass* StaticLoadClass(const UClass* BaseClass, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename, uint32 LoadFlags)
{
	// LOAD_NoWarn silences the inner call, so a failure is reported once, below, with the base
	// class in the message.
	UClass* Class = static_cast<UClass*>(StaticLoadObject(UClass::StaticClass(), InOuter, Name, Filename, LoadFlags | LOAD_NoWarn));
	if (Class && BaseClass && !Class->IsChildOf(BaseClass))
	{
		Class = nullptr;
	}
	if (!Class && !(LoadFlags & (LOAD_NoWarn | LOAD_Quiet)))
	{
		KestoObjects::LogWarning(TEXT("Failed to load class '%s' derived from %s"), Name ? Name : TEXT(""),
			BaseClass ? *BaseClass->GetName() : TEXT("Object"));
	}
	return Class;
}

void ConstructorHelpers::ReportFailedFind(const TCHAR* Kind, const TCHAR* Path)
{
	KestoObjects::LogError(TEXT("CDO Constructor: Failed to find %s %s"), Kind, Path);
}
