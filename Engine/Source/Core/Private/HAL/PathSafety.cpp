/*
 * Answers where a path really leads once symbolic links are followed. Paths are made absolute by
 * the physical file layer and then canonicalised with realpath, so comparisons work on locations
 * and not on spelling. An answer describes the disk at the time of the call and goes stale when a
 * link changes.
 */
#include "HAL/PathSafety.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "HAL/NativePath.h"
#include "HAL/PlatformFile.h"
#include "Misc/Paths.h"

namespace
{
	std::string AbsoluteForOpen(const FString& Path)
	{
		return NativePath::ToUtf8(*IPlatformFile::GetPlatformPhysical().ConvertToAbsolutePathForExternalAppForRead(*Path));
	}

	// realpath of the longest existing prefix, then the remaining components with
	// "." dropped and ".." taken back textually (they name nothing on disk yet).
	std::string Resolve(const std::string& Absolute)
	{
		std::vector<std::string> Rest;
		std::string Prefix = Absolute;
		char Resolved[PATH_MAX];
		// Each failed pass moves the last component to the front of Rest. If /a/link points to /b
		// and "new" does not exist, /a/link/new/x leaves Rest as "new", "x" and gives /b/new/x.
		while (!::realpath(Prefix.c_str(), Resolved))
		{
			const std::string::size_type Slash = Prefix.find_last_of('/');
			if (Slash == std::string::npos || Prefix == "/")
			{
				// Not even the shortest prefix resolves, so the input comes back unchanged.
				return Absolute;
			}
			Rest.insert(Rest.begin(), Prefix.substr(Slash + 1));
			Prefix = Slash == 0 ? std::string("/") : Prefix.substr(0, Slash);
		}
		std::string Result = Resolved;
		for (const std::string& Part : Rest)
		{
			if (Part.empty() || Part == ".")
			{
				continue;
			}
			if (Part == "..")
			{
				const std::string::size_type Slash = Result.find_last_of('/');
				Result = Slash == 0 || Slash == std::string::npos ? std::string("/") : Result.substr(0, Slash);
				continue;
			}
			Result += Result.back() == '/' ? Part : "/" + Part;
		}
		return Result;
	}
}

bool FPathSafety::IsFileSystemRoot(const FString& Path)
{
	FString Normalized = Path;
	FPaths::NormalizeDirectoryName(Normalized);
	// These count as a root without a look at the disk, whatever directory they lead to.
	if (Normalized.IsEmpty() || Normalized == TEXT(".") || Normalized == TEXT(".."))
	{
		return true;
	}
	char Resolved[PATH_MAX];
	return ::realpath(AbsoluteForOpen(Normalized).c_str(), Resolved) && std::string_view(Resolved) == "/";
}

FString FPathSafety::ResolveLinks(const FString& Path)
{
	return NativePath::FromUtf8(Resolve(AbsoluteForOpen(Path)));
}

bool FPathSafety::IsSameOrInside(const FString& Inner, const FString& Outer)
{
	const std::string ResolvedInner = Resolve(AbsoluteForOpen(Inner));
	std::string ResolvedOuter = Resolve(AbsoluteForOpen(Outer));
	if (ResolvedInner == ResolvedOuter || ResolvedOuter == "/")
	{
		return true;
	}
	// The added slash keeps /database from counting as inside /data.
	ResolvedOuter += '/';
	return ResolvedInner.compare(0, ResolvedOuter.size(), ResolvedOuter) == 0;
}
