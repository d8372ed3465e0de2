#pragma once

// Where engine paths meet the operating system: UTF-16 engine paths become UTF-8
// paths for the system calls, '\' becomes '/', and relative paths are resolved
// against the base directory (FPaths::BaseDir()).

#include <string>

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

namespace NativePath
{
	// UTF-8, separators normalised, not resolved. Bytes that are not UTF-8 travel
	// as U+DC80..U+DCFF (KestoUtf::PathBytesToUtf16), so no name is lost.
	std::string ToUtf8(const TCHAR* Path);
	FString FromUtf8(const std::string& Path);

	// The path the system calls get. Empty in, empty out (an empty path names nothing).
	std::string Resolve(const TCHAR* Path);

	// The base directory as UTF-8 with a trailing '/'.
	std::string GetBaseDir();
	void SetBaseDir(const std::string& AbsoluteDirWithSlash);

	// A fresh name beside Path for a temporary file that will replace Path: same
	// directory (so a rename can replace it in one step), hidden, unique per call.
	FString TempSiblingOf(const FString& Path);
}
