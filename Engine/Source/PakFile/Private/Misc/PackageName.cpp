/*
 * Translates between file names and long package names such as "/Game/Maps/A" by means of a table
 * of roots and their content directories. The project and engine roots are computed on each use,
 * and the others are registered at run time in a shared table behind a mutex. The conversions work
 * on a sorted copy of the table from AllMountPoints and pass each name through
 * IsValidLongPackageName, which looks up the root again. That lookup takes the mutex itself, so
 * none of this may be called with the mutex held.
 */
#include "Misc/PackageName.h"

#include "Misc/Paths.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{
	struct FMountPoint
	{
		FString Root;    // "/Name/"
		FString Content; // directory, ending with "/" ("" for roots without content)
	};

	const TCHAR* const ReservedRoots[] = {TEXT("/Game/"), TEXT("/Engine/"), TEXT("/Script/"), TEXT("/Memory/"), TEXT("/Temp/"), TEXT("/Config/")};

	struct FTable
	{
		std::mutex Mutex;
		std::vector<FMountPoint> Registered;
	};

	FTable& Table()
	{
		// Allocated once and not deleted, so mount points can still be looked up or removed during
		// static destruction.
		static FTable* Instance = new FTable();
		return *Instance;
	}

	// The trailing slash keeps "/P/Content" from matching a file in "/P/ContentOld" as a prefix.
	// An empty path stays empty, which marks a root without content.
	FString WithSlash(FString Path)
	{
		FPaths::NormalizeFilename(Path);
		if (!Path.IsEmpty() && Path[Path.Len() - 1] != '/') Path += TEXT("/");
		return Path;
	}

	// Every root with its content directory, the engine's first; the longest content first
	// where a file could match more than one.
	std::vector<FMountPoint> AllMountPoints()
	{
		std::vector<FMountPoint> All = {{TEXT("/Game/"), WithSlash(FPaths::ProjectContentDir())}, {TEXT("/Engine/"), WithSlash(FPaths::EngineContentDir())}};
		{
			// The lock covers only the copy. Callers walk the result unlocked and may call
			// MountPointExists, which locks the same non-recursive mutex.
			std::lock_guard<std::mutex> Lock(Table().Mutex);
			All.insert(All.end(), Table().Registered.begin(), Table().Registered.end());
		}
		std::stable_sort(All.begin(), All.end(), [](const FMountPoint& A, const FMountPoint& B) { return A.Content.Len() > B.Content.Len(); });
		return All;
	}

	FString StripExtension(const FString& Path)
	{
		const int32 Slash = Path.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		const int32 Dot = Path.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		// Only a dot after the last slash starts an extension: "/Game/Map.umap" becomes
		// "/Game/Map", but "/Game/v1.2/Map" stays whole, as its dot is at 8 and its last slash at
		// 10. Without a slash, INDEX_NONE is below every dot position.
		return (Dot != INDEX_NONE && Dot > Slash) ? Path.Left(Dot) : Path;
	}
}

// One root may have several content directories; only an exact repeat of a pair is ignored.
// RootPath is stored as given and needs its closing slash, because lookups compare it with roots
// such as "/Name/".
void FPackageName::RegisterMountPoint(const FString& RootPath, const FString& ContentPath)
{
	const FString Content = WithSlash(ContentPath);
	std::lock_guard<std::mutex> Lock(Table().Mutex);
	for (const FMountPoint& M : Table().Registered)
	{
		if (M.Root == RootPath && M.Content.Equals(Content, ESearchCase::CaseSensitive)) return;
	}
	Table().Registered.push_back({RootPath, Content});
}

void FPackageName::UnRegisterMountPoint(const FString& RootPath, const FString& ContentPath)
{
	const FString Content = WithSlash(ContentPath);
	std::lock_guard<std::mutex> Lock(Table().Mutex);
	auto& R = Table().Registered;
	for (auto It = R.begin(); It != R.end(); ++It)
	{
		if (It->Root == RootPath && It->Content.Equals(Content, ESearchCase::CaseSensitive))
		{
			R.erase(It);
			// The erase invalidates the iterator, and registration keeps pairs unique, so there is
			// nothing further to look for.
			return;
		}
	}
}

bool FPackageName::IsReservedRoot(const FString& RootPath)
{
	for (const TCHAR* Reserved : ReservedRoots)
	{
		if (RootPath == Reserved) return true;
	}
	return false;
}

bool FPackageName::MountPointExists(const FString& RootPath)
{
	// Reserved roots count as present without being registered, and the answer needs no lock
	// because their list is constant.
	if (IsReservedRoot(RootPath)) return true;
	std::lock_guard<std::mutex> Lock(Table().Mutex);
	for (const FMountPoint& M : Table().Registered)
	{
		if (M.Root == RootPath) return true;
	}
	return false;
}

TArray<FString> FPackageName::GetContentPathsForRoot(const FString& RootPath)
{
	TArray<FString> Out;
	for (const FMountPoint& M : AllMountPoints())
	{
		if (M.Root == RootPath) Out.Add(M.Content);
	}
	return Out;
}

bool FPackageName::TryConvertFilenameToLongPackageName(const FString& InFilename, FString& OutPackageName, FString* OutFailureReason)
{
	FString Filename = InFilename;
	FPaths::NormalizeFilename(Filename);
	const std::vector<FMountPoint> All = AllMountPoints();

	// Already a long package name of a known root.
	for (const FMountPoint& M : All)
	{
		if (Filename.StartsWith(M.Root) && IsValidLongPackageName(StripExtension(Filename)))
		{
			OutPackageName = StripExtension(Filename);
			return true;
		}
	}
	// The mount list has only two of the reserved roots built in; this loop accepts names below
	// the others, such as "/Script/", which need no content directory.
	for (const TCHAR* Reserved : ReservedRoots)
	{
		if (Filename.StartsWith(Reserved) && IsValidLongPackageName(StripExtension(Filename)))
		{
			OutPackageName = StripExtension(Filename);
			return true;
		}
	}

	const FString Full = FPaths::ConvertRelativePathToFull(Filename);
	// The first directory in the list that holds the file decides, and an invalid name there ends
	// the search. With "/P/Content/" mounted as "/Game/", the file "/P/Content/Maps/A.umap" leaves
	// "Maps/A.umap" and gives "/Game/Maps/A".
	for (const FMountPoint& M : All)
	{
		if (M.Content.IsEmpty()) continue;
		const FString ContentFull = WithSlash(FPaths::ConvertRelativePathToFull(M.Content));
		if (!Full.StartsWith(ContentFull, ESearchCase::CaseSensitive)) continue;
		const FString Candidate = M.Root + StripExtension(Full.Mid(ContentFull.Len()));
		FString Reason;
		if (!IsValidLongPackageName(Candidate, &Reason))
		{
			if (OutFailureReason) *OutFailureReason = Reason;
			return false;
		}
		OutPackageName = Candidate;
		return true;
	}
	if (OutFailureReason) *OutFailureReason = FString(TEXT("Path is not below a registered content directory: ")) + InFilename;
	return false;
}

// The file need not exist. Where a root has several content directories, the one with the longest
// path is used, and a root without any gives false. InExtension is appended unchanged, so it must
// bring its own dot.
bool FPackageName::TryConvertLongPackageNameToFilename(const FString& InLongPackageName, FString& OutFilename, const FString& InExtension)
{
	if (!IsValidLongPackageName(InLongPackageName)) return false;
	for (const FMountPoint& M : AllMountPoints())
	{
		if (!M.Content.IsEmpty() && InLongPackageName.StartsWith(M.Root))
		{
			OutFilename = M.Content + InLongPackageName.Mid(M.Root.Len()) + InExtension;
			return true;
		}
	}
	return false;
}

FString FPackageName::GetShortName(const FString& LongName)
{
	const int32 Slash = LongName.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
	return Slash == INDEX_NONE ? LongName : LongName.Mid(Slash + 1);
}

bool FPackageName::IsValidLongPackageName(const FString& Name, FString* OutReason)
{
	auto Fail = [&](const TCHAR* Why)
	{
		if (OutReason) *OutReason = FString(Why) + TEXT(": ") + Name;
		return false;
	};
	if (Name.Len() < 2 || Name[0] != '/') return Fail(TEXT("Package name does not start with a root"));
	if (Name[Name.Len() - 1] == '/') return Fail(TEXT("Package name ends with a separator"));
	if (Name.Contains(TEXT("//"), ESearchCase::CaseSensitive)) return Fail(TEXT("Package name has an empty component"));
	for (const TCHAR* C = GetInvalidCharacters(); *C; ++C)
	{
		if (Name.Contains(FString::Chr(*C), ESearchCase::CaseSensitive)) return Fail(TEXT("Package name holds a character it may not"));
	}
	// The search starts at 1 to pass the leading slash. For "/Game/Maps/A" it finds 5, and Left(6)
	// is the root "/Game/" with the closing slash that the table uses; "/Game" alone has no second
	// slash and fails.
	const int32 RootEnd = Name.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromStart, 1);
	if (RootEnd == INDEX_NONE) return Fail(TEXT("Package name has no path below its root"));
	if (!MountPointExists(Name.Left(RootEnd + 1))) return Fail(TEXT("Package name's root is not registered"));
	return true;
}
