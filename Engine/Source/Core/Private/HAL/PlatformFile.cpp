// The composite operations every layer shares, built on the layer's own primitives.

#include "HAL/PlatformFile.h"

#include <memory>
#include <vector>

#include "HAL/NativePath.h"
#include "Misc/Paths.h"

namespace
{
	// Lets a callable pass through the virtual visitor interface. It holds only a reference, so
	// the callable must outlive it; the overloads below keep both on the stack until the walk
	// returns.
	class FFunctionVisitor final : public IPlatformFile::FDirectoryVisitor
	{
	public:
		explicit FFunctionVisitor(IPlatformFile::FDirectoryVisitorFunc& InFunc) : Func(InFunc) {}
		bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override { return Func(FilenameOrDirectory, bIsDirectory); }

	private:
		IPlatformFile::FDirectoryVisitorFunc& Func;
	};

	class FFunctionStatVisitor final : public IPlatformFile::FDirectoryStatVisitor
	{
	public:
		explicit FFunctionStatVisitor(IPlatformFile::FDirectoryStatVisitorFunc& InFunc) : Func(InFunc) {}
		bool Visit(const TCHAR* FilenameOrDirectory, const FFileStatData& StatData) override { return Func(FilenameOrDirectory, StatData); }

	private:
		IPlatformFile::FDirectoryStatVisitorFunc& Func;
	};

	// These overloads hide the difference between the plain and the stat walk, so one recursive
	// template serves both.
	bool IsDirectoryEntry(bool bIsDirectory) { return bIsDirectory; }
	bool IsDirectoryEntry(const FFileStatData& StatData) { return StatData.bIsDirectory; }
	bool IterateOne(IPlatformFile& PlatformFile, const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor)
	{
		return PlatformFile.IterateDirectory(Directory, Visitor);
	}
	bool IterateOne(IPlatformFile& PlatformFile, const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitor& Visitor)
	{
		return PlatformFile.IterateDirectoryStat(Directory, Visitor);
	}

	// Depth first; a directory that cannot be read is passed over, a visitor that
	// answers false ends the whole walk. Links to directories are reported, not entered.
	template <typename VisitorType, typename EntryType>
	class TRecursiveVisitor final : public VisitorType
	{
	public:
		// EntryType must match the parameter of VisitorType's Visit exactly, otherwise the
		// override does not compile.
		TRecursiveVisitor(IPlatformFile& InPlatformFile, VisitorType& InVisitor) : PlatformFile(InPlatformFile), Visitor(InVisitor) {}

		bool Visit(const TCHAR* FilenameOrDirectory, EntryType Entry) override
		{
			if (!Visitor.Visit(FilenameOrDirectory, Entry))
			{
				bStopped = true;
				return false;
			}
			if (IsDirectoryEntry(Entry) && PlatformFile.IsSymlink(FilenameOrDirectory) != ESymlinkResult::Symlink)
			{
				// The visitor passes itself down, so nested directories come back through this
				// same Visit. The result is ignored because false can also mean an unreadable
				// directory; bStopped alone tells a deliberate stop.
				IterateOne(PlatformFile, FilenameOrDirectory, *this);
			}
			return !bStopped;
		}

		// False means that the starting directory could not be read or that the visitor stopped
		// the walk; the caller cannot tell which.
		bool Walk(const TCHAR* Directory) { return IterateOne(PlatformFile, Directory, *this) && !bStopped; }

	private:
		IPlatformFile& PlatformFile;
		VisitorType& Visitor;
		// Never reset, so one object serves one walk.
		bool bStopped = false;
	};

	// Appends to FoundFiles without clearing it. The extension is compared as a plain,
	// case-sensitive suffix of the path: "txt" matches "a.txt" but also "mytxt", while ".txt"
	// matches only the first. An empty extension accepts every file.
	void CollectFiles(IPlatformFile& PlatformFile, TArray<FString>& FoundFiles, const TCHAR* Directory,
		const TCHAR* FileExtension, bool bRecursive)
	{
		const FString Extension(FileExtension);
		auto Visit = [&](const TCHAR* Path, bool bIsDirectory) {
			if (!bIsDirectory)
			{
				FString Name(Path);
				if (Extension.IsEmpty() || Name.EndsWith(Extension, ESearchCase::CaseSensitive))
				{
					FoundFiles.Add(MoveTemp(Name));
				}
			}
			return true;
		};
		if (bRecursive)
		{
			PlatformFile.IterateDirectoryRecursively(Directory, Visit);
		}
		else
		{
			PlatformFile.IterateDirectory(Directory, Visit);
		}
	}

	struct FTreeEntry
	{
		FString Path;
		bool bIsDirectory;
	};

	// Everything below Directory, in visiting order, taken before anything changes.
	std::vector<FTreeEntry> SnapshotTree(IPlatformFile& PlatformFile, const TCHAR* Directory)
	{
		std::vector<FTreeEntry> Entries;
		// The result of the walk is dropped, so a directory that cannot be read gives an empty
		// list and not an error.
		PlatformFile.IterateDirectoryRecursively(Directory, [&Entries](const TCHAR* Path, bool bIsDirectory) {
			Entries.push_back({FString(Path), bIsDirectory});
			return true;
		});
		return Entries;
	}

	FString WithTrailingSlash(FString Path)
	{
		if (!Path.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
		{
			Path += TEXT("/");
		}
		return Path;
	}
}

bool IPlatformFile::IterateDirectory(const TCHAR* Directory, FDirectoryVisitorFunc Visitor)
{
	FFunctionVisitor Adapter(Visitor);
	return IterateDirectory(Directory, Adapter);
}

bool IPlatformFile::IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitorFunc Visitor)
{
	FFunctionStatVisitor Adapter(Visitor);
	return IterateDirectoryStat(Directory, Adapter);
}

bool IPlatformFile::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor)
{
	return TRecursiveVisitor<FDirectoryVisitor, bool>(*this, Visitor).Walk(Directory);
}

bool IPlatformFile::IterateDirectoryStatRecursively(const TCHAR* Directory, FDirectoryStatVisitor& Visitor)
{
	return TRecursiveVisitor<FDirectoryStatVisitor, const FFileStatData&>(*this, Visitor).Walk(Directory);
}

bool IPlatformFile::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitorFunc Visitor)
{
	FFunctionVisitor Adapter(Visitor);
	return IterateDirectoryRecursively(Directory, Adapter);
}

bool IPlatformFile::IterateDirectoryStatRecursively(const TCHAR* Directory, FDirectoryStatVisitorFunc Visitor)
{
	FFunctionStatVisitor Adapter(Visitor);
	return IterateDirectoryStatRecursively(Directory, Adapter);
}

// Fallback for layers without a replace of their own; the physical layer overrides it with a
// single rename. The source is checked before the old file is deleted, so a missing From does not
// cost the caller To. The delete is needed because the physical MoveFile refuses a name that
// exists.
bool IPlatformFile::ReplaceFile(const TCHAR* To, const TCHAR* From)
{
	if (DirectoryExists(To) || !FileExists(From))
	{
		return false;
	}
	if (FileExists(To) && !DeleteFile(To))
	{
		return false;
	}
	return MoveFile(To, From);
}

bool IPlatformFile::DeleteDirectoryRecursively(const TCHAR* Directory)
{
	// The walk tests links only on the entries it meets, not on its starting directory, so without
	// this check the contents of the link's target would be deleted.
	if (IsSymlink(Directory) == ESymlinkResult::Symlink)
	{
		return false;
	}
	std::vector<FTreeEntry> Entries = SnapshotTree(*this, Directory);
	// Deepest first: a directory's contents are listed after it.
	for (auto It = Entries.rbegin(); It != Entries.rend(); ++It)
	{
		// A link to a directory is reported as a directory but has to be removed as a file, which
		// leaves its target alone.
		if (It->bIsDirectory && IsSymlink(*It->Path) != ESymlinkResult::Symlink)
		{
			// Single failures are not tracked: whatever remains makes the removal of its parent
			// fail, and so in the end that of Directory itself.
			DeleteDirectory(*It->Path);
		}
		else
		{
			DeleteFile(*It->Path);
		}
	}
	return DeleteDirectory(Directory) && !DirectoryExists(Directory);
}

bool IPlatformFile::CreateDirectoryTree(const TCHAR* Directory)
{
	FString Path(Directory);
	FPaths::NormalizeFilename(Path);
	if (Path.IsEmpty())
	{
		return false;
	}
	if (DirectoryExists(*Path))
	{
		return true;
	}
	// Every prefix that ends before a separator, then the whole path.
	for (int32 Index = 1; Index < Path.Len(); ++Index)
	{
		// Index starts at 1 so that a leading slash does not yield an empty prefix. "/a/b/c" gives
		// "/a" at index 2 and "/a/b" at index 4.
		if (Path[Index] == TEXT('/') && Path[Index - 1] != TEXT('/'))
		{
			const FString Prefix = Path.Left(Index);
			if (!DirectoryExists(*Prefix))
			{
				// The result is ignored here and below because another thread or process may
				// create the same directory first; only the final existence check decides.
				CreateDirectory(*Prefix);
			}
		}
	}
	CreateDirectory(*Path);
	return DirectoryExists(*Path);
}

bool IPlatformFile::CopyFile(const TCHAR* To, const TCHAR* From, EPlatformFileRead ReadFlags, EPlatformFileWrite WriteFlags)
{
	// The read-only test has to happen here: a rename over To depends on the permissions of the
	// directory, not on those of the file it replaces.
	if (IsReadOnly(To) || DirectoryExists(To))
	{
		return false;
	}
	std::unique_ptr<IFileHandle> Source(OpenRead(From, ReadFlags == EPlatformFileRead::AllowWrite));
	if (!Source)
	{
		return false;
	}
	// Into a temporary file beside the destination that then replaces it: a failed
	// copy leaves the old destination as it was, and copying a file onto itself is harmless.
	const FString TempName = NativePath::TempSiblingOf(FString(To));
	std::unique_ptr<IFileHandle> Destination(OpenWrite(*TempName, false, WriteFlags == EPlatformFileWrite::AllowRead));
	if (!Destination)
	{
		return false;
	}
	constexpr int64 BlockSize = 1 << 20;
	std::vector<uint8> Buffer(static_cast<size_t>(BlockSize));
	// The size is read once. Bytes appended during the copy are left out, and a file that shrinks
	// makes Read fail and the copy with it. A size of -1 counts as failure, while an empty file
	// skips the loop and still replaces To.
	int64 Remaining = Source->Size();
	bool bOk = Remaining >= 0;
	while (bOk && Remaining > 0)
	{
		// A file of 2.5 MiB takes steps of 1, 1 and 0.5 MiB.
		const int64 Step = Remaining < BlockSize ? Remaining : BlockSize;
		bOk = Source->Read(Buffer.data(), Step) && Destination->Write(Buffer.data(), Step);
		Remaining -= Step;
	}
	// The data is flushed to disk before the rename, so that To does not come to name a file whose
	// contents are still unwritten.
	bOk = bOk && Destination->Flush(true);
	Destination.reset();
	Source.reset();
	if (!bOk || !ReplaceFile(To, *TempName))
	{
		DeleteFile(*TempName);
		return false;
	}
	return true;
}

bool IPlatformFile::CopyDirectoryTree(const TCHAR* DestinationDirectory, const TCHAR* Source, bool bOverwriteAllExisting)
{
	if (!DirectoryExists(Source))
	{
		return false;
	}
	// A destination inside the source (or the source itself) would copy without end.
	const FString FullSource = WithTrailingSlash(FPaths::ConvertRelativePathToFull(FString(Source)));
	// Both sides end in a slash, so /data2/ is not taken for a child of /data/, while equal
	// directories still match.
	const FString FullDestination = WithTrailingSlash(FPaths::ConvertRelativePathToFull(FString(DestinationDirectory)));
	if (FullDestination.StartsWith(FullSource, ESearchCase::CaseSensitive))
	{
		return false;
	}
	const FString SourceRoot = WithTrailingSlash(FString(Source).Replace(TEXT("\\"), TEXT("/")));
	const FString DestinationRoot = WithTrailingSlash(FString(DestinationDirectory).Replace(TEXT("\\"), TEXT("/")));
	// The walk starts from SourceRoot itself so that entry paths begin with exactly that text and
	// Target can cut it off by length. With "src/" and "out/", "src/a/b.txt" loses 4 characters
	// and becomes "out/a/b.txt".
	std::vector<FTreeEntry> Entries = SnapshotTree(*this, *SourceRoot);
	auto Target = [&](const FTreeEntry& Entry) { return DestinationRoot + Entry.Path.RightChop(SourceRoot.Len()); };

	// All conflicts are looked for before anything is created, so a refusal leaves the destination
	// untouched. Directories that already exist are no conflict; their contents are merged.
	if (!bOverwriteAllExisting)
	{
		for (const FTreeEntry& Entry : Entries)
		{
			if (!Entry.bIsDirectory && FileExists(*Target(Entry)))
			{
				return false;
			}
		}
	}
	if (!CreateDirectoryTree(DestinationDirectory))
	{
		return false;
	}
	// A directory comes before its contents in the snapshot, so the parent exists when a file is
	// copied. The first failure ends the copy and leaves in place what was already written.
	for (const FTreeEntry& Entry : Entries)
	{
		if (Entry.bIsDirectory)
		{
			// Links to directories are not entered by the walk; their targets are not copied.
			if (IsSymlink(*Entry.Path) != ESymlinkResult::Symlink && !CreateDirectory(*Target(Entry)))
			{
				return false;
			}
		}
		else if (!CopyFile(*Target(Entry), *Entry.Path))
		{
			return false;
		}
	}
	return true;
}

void IPlatformFile::FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	CollectFiles(*this, FoundFiles, Directory, FileExtension, false);
}

void IPlatformFile::FindFilesRecursively(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	CollectFiles(*this, FoundFiles, Directory, FileExtension, true);
}

FString IPlatformFile::ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename)
{
	// Used by layers that do not override it; the physical layer resolves against the base
	// directory through NativePath instead.
	return FPaths::ConvertRelativePathToFull(FString(Filename));
}

FString IPlatformFile::ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename)
{
	return FPaths::ConvertRelativePathToFull(FString(Filename));
}

bool FForwardingPlatformFile::Initialize(IPlatformFile* Inner, const TCHAR* /*CmdLine*/)
{
	// A null Inner is passed on as well; the caller learns of it only from the false result.
	SetLowerLevel(Inner);
	return Inner != nullptr;
}

IPlatformFile& FForwardingPlatformFile::Lower()
{
	IPlatformFile* Inner = GetLowerLevel();
	// Using a layer before it has a lower one is a programming error, reported with the layer's
	// name before the pointer is dereferenced.
	checkf(Inner, TEXT("Platform file layer %s has no lower layer"), GetName());
	return *Inner;
}
