#include "UpdaterGenericFunctions.h"

#include <climits>
#include <cstdlib>

#include "HAL/FileManager.h"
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
	// A sweep from here would reach every file of the machine. Normalising "/" gives
	// "", which as a pattern prefix means the root again; other spellings of the root
	// ("//", "/tmp/..", a link to "/", "link/.." after a link) are caught by resolving
	// the path as the file layer will open it. Not collapsed by text first: ".." after
	// a link climbs from where the link leads.
	bool IsWholeFileSystem(const FString& NormalizedRoot)
	{
		if (NormalizedRoot.IsEmpty() || NormalizedRoot == TEXT(".") || NormalizedRoot == TEXT(".."))
		{
			return true;
		}
		const std::string Full =
			IPlatformFile::GetPlatformPhysical().ConvertToAbsolutePathForExternalAppForRead(*NormalizedRoot).ToUTF8();
		char Resolved[PATH_MAX];
		return ::realpath(Full.c_str(), Resolved) && std::string_view(Resolved) == "/";
	}

	bool IsSymbolicLink(const FString& Path)
	{
		return FPlatformFileManager::Get().GetPlatformFile().IsSymlink(*Path) == ESymlinkResult::Symlink;
	}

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
	FString Root = rootDir;
	FPaths::NormalizeDirectoryName(Root);
	if (IsWholeFileSystem(Root))
	{
		return false;
	}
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
	return static_cast<float>(static_cast<double>(FreeBytes) / 1048576.0);
}

bool UUpdaterGenericFunctions::IsProgramRunningByName(const FString& ProcName)
{
	return !ProcName.IsEmpty() && FProcessLookup::IsRunning(WithExeSuffix(ProcName));
}

bool UUpdaterGenericFunctions::KillProcessByName(const FString& Name)
{
	return !Name.IsEmpty() && FProcessLookup::TerminateAll(WithExeSuffix(Name)) > 0;
}
