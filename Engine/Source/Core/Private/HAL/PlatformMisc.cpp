/*
 * Reports the size and free space of a path's volume; on failure both outputs keep their old
 * values.
 */
#include "HAL/PlatformMisc.h"

#include <sys/statvfs.h>

#include "HAL/NativePath.h"

bool FPlatformMisc::GetDiskTotalAndFreeSpace(const FString& InPath, uint64& TotalNumberOfBytes, uint64& NumberOfFreeBytes)
{
	const std::string Path = NativePath::Resolve(*InPath);
	struct statvfs Volume;
	if (Path.empty() || ::statvfs(Path.c_str(), &Volume) != 0)
	{
		return false;
	}
	TotalNumberOfBytes = static_cast<uint64>(Volume.f_blocks) * Volume.f_frsize;
	// f_bavail leaves out the blocks reserved for root.
	NumberOfFreeBytes = static_cast<uint64>(Volume.f_bavail) * Volume.f_frsize;
	return true;
}
