#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

struct FPlatformMisc
{
	// Size and free space of the volume that holds InPath (relative paths are taken
	// from the base directory, as every file path is). The free count is what an
	// ordinary program can still write there (statvfs f_bavail): blocks that the file
	// system keeps back for the administrator are not counted, because a program
	// planning a download cannot use them. False for an empty path or one that names
	// nothing.
	static bool GetDiskTotalAndFreeSpace(const FString& InPath, uint64& TotalNumberOfBytes, uint64& NumberOfFreeBytes);
};
