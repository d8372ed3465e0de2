#pragma once

// Long package names ("/Root/Path/Name") and the table of roots that maps them to content
// directories ("/Game/" -> the project's content directory, "/MyPak/" -> a package's content).

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

class FPackageName
{
public:
	// Adds RootPath ("/Name/") for ContentPath (a directory). The same pair twice is kept once.
	static void RegisterMountPoint(const FString& RootPath, const FString& ContentPath);
	static void UnRegisterMountPoint(const FString& RootPath, const FString& ContentPath);
	// True when RootPath is a root of the engine or registered (letter case ignored).
	static bool MountPointExists(const FString& RootPath);
	// The content directories registered for RootPath (the engine's roots included).
	static TArray<FString> GetContentPathsForRoot(const FString& RootPath);
	// Roots that are the engine's own and never taken over: /Game/, /Engine/, /Script/, ...
	static bool IsReservedRoot(const FString& RootPath);

	// A file below a registered content directory gives Root + the rest without extension.
	// A long package name of a registered root is answered as it is (without extension).
	static bool TryConvertFilenameToLongPackageName(const FString& InFilename, FString& OutPackageName, FString* OutFailureReason = nullptr);
	static bool TryConvertLongPackageNameToFilename(const FString& InLongPackageName, FString& OutFilename, const FString& InExtension = FString());

	// The text after the last "/" (the whole text when there is none).
	static FString GetShortName(const FString& LongName);
	// "/Root/..." with a registered root, no empty component, no trailing "/", none of the
	// characters a package name may not hold.
	static bool IsValidLongPackageName(const FString& InLongPackageName, FString* OutReason = nullptr);
	// Characters a package or root name may not hold.
	static const TCHAR* GetInvalidCharacters() { return TEXT("\\:*?\"<>|' ,.&!~\n\r\t@#"); }
};
