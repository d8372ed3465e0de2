/*
 * Gives Blueprint content four stateless helpers for an updater: deleting *.temp files, reading
 * free disk space, and finding or ending processes by name. The public functions screen out empty
 * or dangerous input first, then hand over to the platform layer or to the file-local helpers.
 * Failures come back as false or 0, with no reason given.
 */
#include "UpdaterGenericFunctions.h"

#include "HAL/FileManager.h"
#include "HAL/PathSafety.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/ProcessLookup.h"
#include "Misc/Paths.h"

KESTO_IMPLEMENT_CLASS(UUpdaterGenericFunctions, "/Script/Updater", CLASS_None)
{
	const EFunctionFlags Flags = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_Private);
	B.Function<&UUpdaterGenericFunctions::ClearAllTempFiles>("ClearAllTempFiles", Flags, {"rootDir", "recursive"});
	B.Function<&UUpdaterGenericFunctions::GetAvailableDiskSpace>("GetAvailableDiskSpace", Flags, {"InstallDir"});
	B.Function<&UUpdaterGenericFunctions::IsProgramRunningByName>("IsProgramRunningByName", Flags, {"ProcName"});
	B.Function<&UUpdaterGenericFunctions::KillProcessByName>("KillProcessByName", Flags, {"Name"});
}

namespace
{
	bool IsSymbolicLink(const FString& Path)
	{
		// Any result other than Symlink counts as no link, so the sweep would enter that
		// directory.
		return FPlatformFileManager::Get().GetPlatformFile().IsSymlink(*Path) == ESymlinkResult::Symlink;
	}

	// Deletes the files of Root before entering its subdirectories. The first failure ends the
	// whole sweep, and files already deleted stay deleted.
	bool ClearTempFilesBelow(const FString& Root, bool bRecursive)
	{
		IFileManager& FileManager = IFileManager::Get();
		TArray<FString> Files;
		FileManager.FindFiles(Files, *(Root + TEXT("/*.temp")), true, false);
		for (const FString& Name : Files)
		{
			// A read-only file is not made writable first: its deletion fails.
			if (!FileManager.Delete(*(Root + TEXT("/") + Name), false, false, true))
			{
				return false;
			}
		}
		if (!bRecursive)
		{
			return true;
		}
		TArray<FString> Directories;
		FileManager.FindFiles(Directories, *(Root + TEXT("/*")), false, true);
		for (const FString& Name : Directories)
		{
			const FString Directory = Root + TEXT("/") + Name;
			// Following a link could loop for ever or leave the tree (a link to "/").
			if (!IsSymbolicLink(Directory) && !ClearTempFilesBelow(Directory, true))
			{
				return false;
			}
		}
		return true;
	}

	// Windows program names: "kesto" is asked for as "kesto.exe".
	FString WithExeSuffix(const FString& Name)
	{
		return Name.EndsWith(TEXT(".exe"), ESearchCase::IgnoreCase) ? Name : Name + TEXT(".exe");
	}
}

bool UUpdaterGenericFunctions::ClearAllTempFiles(const FString& rootDir, bool recursive)
{
	if (rootDir.IsEmpty())
	{
		return true;
	}
	// A sweep from the root would reach every file of the machine.
	if (FPathSafety::IsFileSystemRoot(rootDir))
	{
		return false;
	}
	FString Root = rootDir;
	FPaths::NormalizeDirectoryName(Root);
	return ClearTempFilesBelow(Root, recursive);
}

float UUpdaterGenericFunctions::GetAvailableDiskSpace(const FString& InstallDir)
{
	uint64 TotalBytes = 0;
	uint64 FreeBytes = 0;
	if (InstallDir.IsEmpty() || !FPlatformMisc::GetDiskTotalAndFreeSpace(InstallDir, TotalBytes, FreeBytes))
	{
		return 0.0f;
	}
	// Bytes to mebibytes, so 5368709120 becomes 5120. A result of 0 can mean a full disk or a
	// failed query.
	return static_cast<float>(static_cast<double>(FreeBytes) / 1048576.0);
}

bool UUpdaterGenericFunctions::IsProgramRunningByName(const FString& ProcName)
{
	// The empty check comes first because the suffix would turn an empty name into ".exe".
	return !ProcName.IsEmpty() && FProcessLookup::IsRunning(WithExeSuffix(ProcName));
}

bool UUpdaterGenericFunctions::KillProcessByName(const FString& Name)
{
	// False also when no process was terminated.
	return !Name.IsEmpty() && FProcessLookup::TerminateAll(WithExeSuffix(Name)) > 0;
}
