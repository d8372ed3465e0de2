#pragma once

// The shared shader library of a project, opened from a content directory. There is no
// renderer here: opening records the request, which is all the package code needs.

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

class FShaderCodeLibrary
{
public:
	struct FOpened
	{
		FString Name;
		FString Directory;
	};

	// Records the library as open; true.
	static bool OpenLibrary(const FString& Name, const FString& Directory);
	// Every OpenLibrary call so far, in order.
	static TArray<FOpened> GetOpenedLibraries();
};
