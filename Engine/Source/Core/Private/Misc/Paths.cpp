/*
 * Builds, splits and resolves file paths as text, and keeps the directories that relative paths
 * are measured from. The launch and project directories sit behind one mutex, while the base
 * directory lives in NativePath. Full paths come from one chain: separators become '/', a relative
 * path is put after a base, doubled slashes go, then "." and ".." are folded. Comparison, relative
 * paths and standard names all build on that chain, and only the existence queries go to the file
 * manager.
 */
#include "Misc/Paths.h"

#include <mutex>
#include <vector>

#include "HAL/FileManager.h"
#include "HAL/NativePath.h"

namespace
{
	bool IsSeparator(TCHAR Ch)
	{
		return Ch == TEXT('/') || Ch == TEXT('\\');
	}

	bool IsNotSeparator(TCHAR Ch)
	{
		return !IsSeparator(Ch);
	}

	// An absolute directory with '/' separators and a trailing '/'.
	FString AsDirectory(const FString& InPath)
	{
		FString Path = FPaths::ConvertRelativePathToFull(InPath);
		if (!Path.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
		{
			Path += TEXT("/");
		}
		return Path;
	}

	// Mutex guards both strings; accessors return copies made under the lock, so no caller holds a
	// reference into this struct.
	struct FDirectories
	{
		std::mutex Mutex;
		FString LaunchDir;
		FString ProjectDir;
	};

	// The first call records the base directory as launch directory, so it has to run before the
	// base is changed. The object is never freed and stays usable while static destructors run.
	FDirectories& Directories()
	{
		static FDirectories* Dirs = [] {
			FDirectories* Result = new FDirectories();
			Result->LaunchDir = NativePath::FromUtf8(NativePath::GetBaseDir());
			Result->ProjectDir = Result->LaunchDir;
			return Result;
		}();
		return *Dirs;
	}

	// Empty parts are kept: "/A/B/" gives "", "A", "B", "". The leading empty part marks an
	// absolute path, and JoinComponents restores the same text.
	std::vector<FString> SplitComponents(const FString& Path)
	{
		std::vector<FString> Components;
		int32 Start = 0;
		// Index runs one past the last character so that the final part is pushed as well; an
		// empty path yields one empty part.
		for (int32 Index = 0; Index <= Path.Len(); ++Index)
		{
			if (Index == Path.Len() || Path[Index] == TEXT('/'))
			{
				Components.push_back(Path.Mid(Start, Index - Start));
				Start = Index + 1;
			}
		}
		return Components;
	}

	FString JoinComponents(const std::vector<FString>& Components)
	{
		FString Result;
		for (size_t Index = 0; Index < Components.size(); ++Index)
		{
			Result += Index > 0 ? TEXT("/") : TEXT("");
			Result += Components[Index];
		}
		return Result;
	}
}

FString FPaths::LaunchDir()
{
	FDirectories& Dirs = Directories();
	std::lock_guard<std::mutex> Lock(Dirs.Mutex);
	return Dirs.LaunchDir;
}

FString FPaths::BaseDir()
{
	// Makes sure the launch directory is captured, even when this is the first path call of the
	// program.
	Directories();
	return NativePath::FromUtf8(NativePath::GetBaseDir());
}

void FPaths::SetBaseDir(const FString& InBaseDir)
{
	// Must come before the base changes, or the launch directory would later be recorded as the
	// new base.
	Directories();
	FString Path(InBaseDir);
	NormalizeFilename(Path);
	if (IsRelative(Path))
	{
		// Plain concatenation: it relies on the current base ending in '/', which this function
		// ensures for the value it stores.
		Path = BaseDir() + Path;
	}
	CollapseRelativeDirectories(Path);
	if (!Path.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
	{
		Path += TEXT("/");
	}
	NativePath::SetBaseDir(NativePath::ToUtf8(*Path));
}

FString FPaths::RootDir()
{
	return ProjectDir();
}

FString FPaths::ProjectDir()
{
	FDirectories& Dirs = Directories();
	std::lock_guard<std::mutex> Lock(Dirs.Mutex);
	return Dirs.ProjectDir;
}

void FPaths::SetProjectDir(const FString& InProjectDir)
{
	// Resolved before the lock is taken, so the mutex is held only for the assignment.
	const FString Dir = AsDirectory(InProjectDir);
	FDirectories& Dirs = Directories();
	std::lock_guard<std::mutex> Lock(Dirs.Mutex);
	Dirs.ProjectDir = Dir;
}

FString FPaths::ProjectContentDir()
{
	return ProjectDir() + TEXT("Content/");
}

FString FPaths::ProjectConfigDir()
{
	return ProjectDir() + TEXT("Config/");
}

FString FPaths::ProjectSavedDir()
{
	return ProjectDir() + TEXT("Saved/");
}

FString FPaths::ProjectLogDir()
{
	return ProjectSavedDir() + TEXT("Logs/");
}

FString FPaths::ProjectPersistentDownloadDir()
{
	// Unlike the neighbouring directories this one has no trailing '/', so add a separator before
	// appending a name.
	return ProjectSavedDir() + TEXT("PersistentDownloadDir");
}

FString FPaths::EngineDir()
{
	// Follows the project directory through RootDir, so SetProjectDir moves the engine paths too.
	return RootDir() + TEXT("Engine/");
}

FString FPaths::EngineContentDir()
{
	return EngineDir() + TEXT("Content/");
}

bool FPaths::FileExists(const FString& InPath)
{
	return IFileManager::Get().FileExists(*InPath);
}

bool FPaths::DirectoryExists(const FString& InPath)
{
	return IFileManager::Get().DirectoryExists(*InPath);
}

FString FPaths::GetCleanFilename(const FString& InPath)
{
	// Trailing separators are skipped first: for "A/B//" End is 3 and Start is 2, giving "B". With
	// nothing but separators End is 0 and the result is empty.
	const int32 End = InPath.FindLastCharByPredicate(IsNotSeparator) + 1;
	const int32 Start = InPath.FindLastCharByPredicate(IsSeparator, End) + 1;
	return InPath.Mid(Start, End - Start);
}

FString FPaths::GetBaseFilename(const FString& InPath, bool bRemovePath)
{
	FString Result = bRemovePath ? GetCleanFilename(InPath) : InPath;
	int32 DotPos = INDEX_NONE;
	if (Result.FindLastChar(TEXT('.'), DotPos))
	{
		// With the path kept, the last dot may belong to a directory: in "A.B/C" the dot is at 1
		// and the separator at 3, so nothing is cut.
		const int32 LeafStart = bRemovePath ? INDEX_NONE : Result.FindLastCharByPredicate(IsSeparator);
		if (LeafStart == INDEX_NONE || DotPos > LeafStart)
		{
			Result.LeftInline(DotPos);
		}
	}
	return Result;
}

FString FPaths::GetExtension(const FString& InPath, bool bIncludeDot)
{
	const FString Filename = GetCleanFilename(InPath);
	int32 DotPos = INDEX_NONE;
	if (Filename.FindLastChar(TEXT('.'), DotPos))
	{
		return Filename.Mid(DotPos + (bIncludeDot ? 0 : 1));
	}
	return FString();
}

FString FPaths::GetPath(const FString& InPath)
{
	// Cuts at the last separator even when it is trailing: "A/B/" gives "A/B", and "/A" gives an
	// empty string.
	const int32 Pos = InPath.FindLastCharByPredicate(IsSeparator);
	return Pos != INDEX_NONE ? InPath.Left(Pos) : FString();
}

FString FPaths::ChangeExtension(const FString& InPath, const FString& InNewExtension)
{
	int32 DotPos = INDEX_NONE;
	// Without an extension in the last component the path comes back unchanged; SetExtension
	// appends one in that case. A missing separator is INDEX_NONE, which lies below any dot
	// position.
	if (!InPath.FindLastChar(TEXT('.'), DotPos) || InPath.FindLastCharByPredicate(IsSeparator) > DotPos)
	{
		return InPath;
	}
	FString Result = InPath.Left(DotPos);
	// The dot is added only when the caller left it out; an empty extension adds none, so "A.txt"
	// becomes "A".
	if (!InNewExtension.IsEmpty() && InNewExtension[0] != TEXT('.'))
	{
		Result += TEXT('.');
	}
	return Result + InNewExtension;
}

FString FPaths::SetExtension(const FString& InPath, const FString& InNewExtension)
{
	int32 DotPos = INDEX_NONE;
	FString Result = InPath;
	if (InPath.FindLastChar(TEXT('.'), DotPos) && InPath.FindLastCharByPredicate(IsSeparator) < DotPos)
	{
		Result.LeftInline(DotPos);
	}
	if (!InNewExtension.IsEmpty() && InNewExtension[0] != TEXT('.'))
	{
		Result += TEXT('.');
	}
	return Result + InNewExtension;
}

bool FPaths::IsRelative(const FString& InPath)
{
	// An empty path counts as relative. A letter and colon are enough for a drive, so "C:A" is not
	// relative.
	const bool bStartsWithSeparator = InPath.Len() > 0 && IsSeparator(InPath[0]);
	const bool bHasDrive = InPath.Len() >= 2 && InPath[1] == TEXT(':') &&
		((InPath[0] >= TEXT('A') && InPath[0] <= TEXT('Z')) || (InPath[0] >= TEXT('a') && InPath[0] <= TEXT('z')));
	return !bStartsWithSeparator && !bHasDrive;
}

void FPaths::NormalizeFilename(FString& InPath)
{
	InPath.ReplaceCharInline(TEXT('\\'), TEXT('/'), ESearchCase::CaseSensitive);
}

void FPaths::NormalizeDirectoryName(FString& InPath)
{
	NormalizeFilename(InPath);
	// Drops a single trailing slash. "C:/" keeps its slash because "C:" alone does not name the
	// drive's root.
	if (InPath.EndsWith(TEXT("/"), ESearchCase::CaseSensitive) && !InPath.EndsWith(TEXT("//"), ESearchCase::CaseSensitive) &&
		!InPath.EndsWith(TEXT(":/"), ESearchCase::CaseSensitive))
	{
		InPath.LeftChopInline(1);
	}
}

bool FPaths::CollapseRelativeDirectories(FString& InPath)
{
	// Kept works as a stack: "/A/B/../C" pushes "", "A", "B", pops "B", then pushes "C" and gives
	// "/A/C".
	std::vector<FString> Kept;
	for (const FString& Part : SplitComponents(InPath))
	{
		if (Part.Equals(TEXT("."), ESearchCase::CaseSensitive))
		{
			continue;
		}
		if (Part.Equals(TEXT(".."), ESearchCase::CaseSensitive))
		{
			// Only a name can be taken back: not the root of an absolute path (the empty
			// first part), not a drive, not a ".." that could not be collapsed.
			const bool bCanPop = !Kept.empty() && !Kept.back().IsEmpty() &&
				!Kept.back().Equals(TEXT(".."), ESearchCase::CaseSensitive) &&
				!(Kept.size() == 1 && Kept.back().EndsWith(TEXT(":"), ESearchCase::CaseSensitive));
			if (!bCanPop)
			{
				// InPath is not yet written here, so a path that climbs too far keeps its original
				// text.
				return false;
			}
			Kept.pop_back();
			continue;
		}
		Kept.push_back(Part);
	}
	FString Result = JoinComponents(Kept);
	// "/A/.." leaves just the empty first part, which joins to nothing; the root slash has to be
	// put back.
	if (Result.IsEmpty() && !InPath.IsEmpty() && InPath[0] == TEXT('/'))
	{
		Result = TEXT("/");
	}
	InPath = Result;
	return true;
}

void FPaths::RemoveDuplicateSlashes(FString& InPath)
{
	// One pass is not enough: "////" becomes "//" first and "/" on the next pass. Each replacement
	// shortens the text, so the loop ends.
	while (InPath.ReplaceInline(TEXT("//"), TEXT("/"), ESearchCase::CaseSensitive) > 0)
	{
	}
}

FString FPaths::ConvertRelativePathToFull(const FString& InPath)
{
	return ConvertRelativePathToFull(BaseDir(), InPath);
}

FString FPaths::ConvertRelativePathToFull(const FString& BasePath, const FString& InPath)
{
	FString Full = InPath;
	NormalizeFilename(Full);
	if (IsRelative(Full))
	{
		FString Base = BasePath;
		NormalizeFilename(Base);
		Full = Combine(Base, Full);
	}
	// Doubled slashes must go first: in "/A//.." the empty part between them would stop ".." from
	// removing "A". If folding still fails, the path keeps its dots.
	RemoveDuplicateSlashes(Full);
	CollapseRelativeDirectories(Full);
	return Full;
}

bool FPaths::MakePathRelativeTo(FString& InPath, const TCHAR* InRelativeTo)
{
	const FString Target = ConvertRelativePathToFull(InPath);
	FString From = ConvertRelativePathToFull(FString(InRelativeTo));
	if (!From.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
	{
		// Without a trailing '/' the reference counts as a file, and its directory is the starting
		// point.
		From = GetPath(From);
	}
	std::vector<FString> TargetParts = SplitComponents(Target);
	std::vector<FString> FromParts = SplitComponents(From);
	// Drops the empty part left by the trailing slash, which would otherwise add a "..". One part
	// always stays, to stand for the root.
	while (!FromParts.empty() && FromParts.back().IsEmpty() && FromParts.size() > 1)
	{
		FromParts.pop_back();
	}
	size_t Common = 0;
	while (Common < TargetParts.size() && Common < FromParts.size() &&
		TargetParts[Common].Equals(FromParts[Common], ESearchCase::CaseSensitive))
	{
		++Common;
	}
	if (Common == 0 && !TargetParts.empty() && !FromParts.empty() && !(TargetParts[0].IsEmpty() && FromParts[0].IsEmpty()))
	{
		// Different roots (drives): no relative form.
		return false;
	}
	// One ".." for each part of From that is not shared. From "/A/B/" to "/A/C/D.txt" two parts
	// match, one ".." remains, and the result is "../C/D.txt".
	std::vector<FString> Parts(FromParts.size() - Common, FString(TEXT("..")));
	Parts.insert(Parts.end(), TargetParts.begin() + static_cast<std::ptrdiff_t>(Common), TargetParts.end());
	FString Result = JoinComponents(Parts);
	InPath = Result;
	return true;
}

void FPaths::MakeStandardFilename(FString& InPath)
{
	if (InPath.IsEmpty())
	{
		return;
	}
	FString Full = ConvertRelativePathToFull(InPath);
	// RootDir ends in '/', so a sibling such as "/Proj2" does not match "/Proj/". Paths outside
	// the root stay absolute.
	if (Full.StartsWith(RootDir(), ESearchCase::CaseSensitive))
	{
		MakePathRelativeTo(Full, *BaseDir());
	}
	InPath = Full;
}

bool FPaths::IsSamePath(const FString& PathA, const FString& PathB)
{
	// Compares resolved text with case respected; the disk is not consulted, so two names for one
	// file through a link count as different.
	FString A = ConvertRelativePathToFull(PathA);
	FString B = ConvertRelativePathToFull(PathB);
	NormalizeDirectoryName(A);
	NormalizeDirectoryName(B);
	return A.Equals(B, ESearchCase::CaseSensitive);
}

void FPaths::AppendPathPart(FString& Path, const FString& Part)
{
	if (Part.IsEmpty())
	{
		return;
	}
	if (Path.IsEmpty())
	{
		Path = Part;
		return;
	}
	// Leaves one separator at the join when each side has at most one: "A/" and "/B" give "A/B". A
	// part with a leading separator is still appended, not taken as absolute.
	const bool bPathEnds = IsSeparator(Path[Path.Len() - 1]);
	const bool bPartStarts = IsSeparator(Part[0]);
	if (bPathEnds && bPartStarts)
	{
		Path += Part.RightChop(1);
	}
	else if (bPathEnds || bPartStarts)
	{
		Path += Part;
	}
	else
	{
		Path += TEXT("/");
		Path += Part;
	}
}
