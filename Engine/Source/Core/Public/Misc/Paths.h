#pragma once

// Path helpers and the well-known directories of the project.
//
// The directories are absolute and end with '/'. The project directory is where
// Config/, Content/ and Saved/ live; it defaults to the directory the process was
// started in and is set by the programs (and by tests) with SetProjectDir. The base
// directory is what relative paths are resolved against by the file layer; it too
// defaults to the launch directory. The root directory is the project directory
// (the engine layer's folder Engine/ sits beside the project's folders).

#include <utility>

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

class FPaths
{
public:
	// Directories (absolute, ending with '/').
	static FString LaunchDir();
	static FString BaseDir();
	static void SetBaseDir(const FString& InBaseDir);
	static FString RootDir();
	static FString ProjectDir();
	static void SetProjectDir(const FString& InProjectDir);
	static FString ProjectContentDir();
	static FString ProjectConfigDir();
	static FString ProjectSavedDir();
	static FString ProjectLogDir();
	static FString ProjectPersistentDownloadDir();
	static FString EngineDir();
	static FString EngineContentDir();

	// Existence through the topmost file layer (so packages mounted above the disk count).
	static bool FileExists(const FString& InPath);
	static bool DirectoryExists(const FString& InPath);

	// Parts of a path. '/' and '\' both separate.
	// The last component; trailing separators are ignored ("a/b/" gives "b").
	static FString GetCleanFilename(const FString& InPath);
	// The last component without its extension; with bRemovePath false only the extension goes.
	static FString GetBaseFilename(const FString& InPath, bool bRemovePath = true);
	// The extension of the last component, without the dot unless bIncludeDot.
	static FString GetExtension(const FString& InPath, bool bIncludeDot = false);
	// Everything before the last separator ("" when there is none).
	static FString GetPath(const FString& InPath);
	// Replaces an existing extension (an empty one removes it, dot included); a path
	// without an extension is returned unchanged.
	static FString ChangeExtension(const FString& InPath, const FString& InNewExtension);
	// Like ChangeExtension, but also adds the extension when there is none.
	static FString SetExtension(const FString& InPath, const FString& InNewExtension);

	// Relative: not starting with a separator or a drive ("C:").
	static bool IsRelative(const FString& InPath);
	// '\' becomes '/'.
	static void NormalizeFilename(FString& InPath);
	// '\' becomes '/', and one trailing '/' is dropped unless the path ends with "//" or ":/".
	static void NormalizeDirectoryName(FString& InPath);
	// Removes "." components and "dir/.." pairs. False (path unchanged) when a ".." would
	// climb above the start of the path.
	static bool CollapseRelativeDirectories(FString& InPath);
	static void RemoveDuplicateSlashes(FString& InPath);
	// A relative path is taken relative to BaseDir() (or BasePath); the result is
	// normalised and collapsed.
	static FString ConvertRelativePathToFull(const FString& InPath);
	static FString ConvertRelativePathToFull(const FString& BasePath, const FString& InPath);
	// Rewrites InPath relative to InRelativeTo. InRelativeTo names a directory when it
	// ends with '/'; otherwise its last component is taken as a file name and dropped.
	static bool MakePathRelativeTo(FString& InPath, const TCHAR* InRelativeTo);
	// The standard form: relative to BaseDir() when the file lies inside RootDir(),
	// otherwise the full path; '/' separators, no relative components.
	static void MakeStandardFilename(FString& InPath);
	// Same file or directory once both are made full (letter case counts: Linux paths
	// are case-sensitive).
	static bool IsSamePath(const FString& PathA, const FString& PathB);

	// Joins parts with one '/' between them; empty parts are skipped.
	template <typename... PathTypes>
	static FString Combine(PathTypes&&... InPaths)
	{
		FString Result;
		(AppendPathPart(Result, FString(std::forward<PathTypes>(InPaths))), ...);
		return Result;
	}

private:
	static void AppendPathPart(FString& Path, const FString& Part);
};
