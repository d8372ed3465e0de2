#pragma once

// Guards for operations that act on whole trees named by outside input (content,
// settings, users): a sweep, a recursive delete or a move must never reach the
// root of the file system, and a move must never copy a tree into itself.
// Paths are judged as the file layer will open them (relative to the base
// directory), with symbolic links resolved, not collapsed as text first: ".."
// after a link climbs from where the link leads.

#include "Containers/UnrealString.h"

struct FPathSafety
{
	// True for every spelling of the whole file system: a path that normalises to
	// "", "." or "..", "/", "//", "/tmp/..", a link to "/", "link/.." where the
	// link leads one level below "/".
	static bool IsFileSystemRoot(const FString& Path);

	// The absolute path with every link of its existing part resolved; the part
	// that does not exist yet is appended as written (without "." and "..").
	static FString ResolveLinks(const FString& Path);

	// True when Inner names Outer or something inside it, links resolved.
	static bool IsSameOrInside(const FString& Inner, const FString& Outer);
};
