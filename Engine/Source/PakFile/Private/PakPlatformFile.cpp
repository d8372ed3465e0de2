/*
 * Lays mounted packages over another platform file, so that callers open, stat and list packaged
 * files by ordinary paths. Mount opens a package through the layer below, works out its full mount
 * directory and inserts it into PakList, which ListLock guards and which keeps the highest order
 * first. Lookups bring a path into its full form, walk that list and let the first package that
 * knows the path decide; what no package holds goes to the lower layer. That layer has to be set,
 * as Initialize does, before Mount can succeed. A lookup result shares ownership of its package
 * and so outlives an Unmount.
 */
#include "IPlatformFilePak.h"

#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "PakBytes.h"
#include "PakKeyStore.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace
{
	// Null and text that does not convert both come back as an empty string, so callers cannot
	// tell them from empty input.
	std::string ToUtf8(const TCHAR* Text)
	{
		std::string Out;
		if (!Text || !PakBytes::Utf16ToUtf8(std::u16string_view(Text), Out)) return std::string();
		return Out;
	}

	FString FromUtf8(const std::string& Text)
	{
		std::u16string Wide;
		PakBytes::Utf8ToUtf16(Text, Wide);
		return FString(std::move(Wide));
	}

	// Full path, "/"-separated, collapsed, without a trailing "/".
	std::string FullPath(const TCHAR* Path)
	{
		// An empty result means there is no usable path; FindInPaks and DirectoryInPaks answer
		// false for it.
		if (!Path || !*Path) return std::string();
		std::string Full = ToUtf8(*FPaths::ConvertRelativePathToFull(FString(Path)));
		while (Full.size() > 1 && Full.back() == '/') Full.pop_back();
		// A lone "/" survives the loop above, so code that appends "/" to the result has to test
		// for one first.
		return Full;
	}

	// Compares byte by byte and knows nothing of path components, so a directory prefix has to end
	// with "/": "/game/data/" does not match "/game/database/x", while "/game/data" would.
	bool StartsWithIgnoreCase(const std::string& Text, const std::string& Prefix)
	{
		if (Text.size() < Prefix.size()) return false;
		for (size_t I = 0; I < Prefix.size(); ++I)
		{
			if (PakBytes::AsciiLower(Text[I]) != PakBytes::AsciiLower(Prefix[I])) return false;
		}
		return true;
	}

	bool EqualsIgnoreCase(const std::string& A, const std::string& B)
	{
		return A.size() == B.size() && StartsWithIgnoreCase(A, B);
	}

	std::string LastComponent(const std::string& Path)
	{
		// A path ending in a separator yields an empty name, which is why IterateInternal cuts the
		// trailing "/" of a directory before asking.
		const size_t Slash = Path.find_last_of("/\\");
		return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
	}

	// Reads the package through a handle of some layer.
	class FHandleArchive final : public IPakArchive
	{
	public:
		// Takes ownership of the handle, which must not be null because its size is asked at once.
		// The size is kept, so all later bounds checks use the length seen at opening.
		explicit FHandleArchive(IFileHandle* InHandle) : Handle(InHandle), Length(InHandle->Size()) {}
		int64_t Size() override { return Length; }
		bool ReadAt(int64_t Offset, void* Dest, int64_t Len) override
		{
			// Comparing Len with what is left avoids an overflowing Offset + Len. With Length 100
			// and Offset 90, a Len of 20 exceeds the remaining 10 and is refused.
			if (Offset < 0 || Len < 0 || Offset > Length || Len > Length - Offset) return false;
			if (Len == 0) return true;
			// Seek and Read share the handle's one position, so two threads must not use the same
			// archive; the factories make a new one for each user.
			return Handle->Seek(Offset) && Handle->Read(static_cast<uint8*>(Dest), Len);
		}

	private:
		std::unique_ptr<IFileHandle> Handle;
		int64_t Length;
	};

	// A mounted package is read by walking it: its entries are checked on worker threads
	// ahead of the readers (not with -nothreading).
	void CheckAheadOfReaders(FPakReader& Reader)
	{
		if (Reader.IsValid() && FPlatformProcess::SupportsMultithreading()) Reader.EnableCheckAhead();
	}
}

// ---------------------------------------------------------------------------------------------

FPakFile::FPakFile(IPlatformFile* PlatformFile, const TCHAR* InFilename, bool /*bIsSigned*/, bool /*bLoadIndex*/)
	: Filename(InFilename)
{
	// The factory outlives this constructor, as the reader calls it again for later opens, so it
	// captures its own copy of the name. PlatformFile is captured as a bare pointer and has to
	// outlive the reader.
	const FString Name = Filename;
	FPakArchiveFactory Factory = [PlatformFile, Name]() -> std::unique_ptr<IPakArchive>
	{
		IFileHandle* Handle = PlatformFile ? PlatformFile->OpenRead(*Name) : nullptr;
		if (!Handle) return nullptr;
		return std::make_unique<FHandleArchive>(Handle);
	};
	// The reader loads the index and looks up its key inside its constructor, so the key must be
	// registered before the package is opened; registering it afterwards does not help this
	// object.
	Reader = std::make_unique<FPakReader>(std::move(Factory), FPakKeyStore::Lookup());
	if (Reader->IsValid()) MountPoint = FromUtf8(Reader->GetMountPoint());
	CheckAheadOfReaders(*Reader);
}

FPakFile::FPakFile(std::shared_ptr<const std::vector<uint8_t>> Bytes, const TCHAR* InFilename)
	: Filename(InFilename)
{
	// The factory holds a share of the bytes, which keeps them alive for every archive it makes
	// later.
	Reader = std::make_unique<FPakReader>([Bytes] { return MakeMemoryPakArchive(Bytes); }, FPakKeyStore::Lookup());
	if (Reader->IsValid()) MountPoint = FromUtf8(Reader->GetMountPoint());
	CheckAheadOfReaders(*Reader);
}

FString FPakFile::GetError() const
{
	return Reader ? FromUtf8(Reader->GetError()) : FString(TEXT("not opened"));
}

void FPakFile::SetMountPoint(const TCHAR* InMountPoint)
{
	// Only the stored text changes here. FPakPlatformFile::Mount turns it into a full directory
	// once, so calling this on a package that is already mounted does not move it.
	std::string Mount = ToUtf8(InMountPoint);
	std::replace(Mount.begin(), Mount.end(), '\\', '/');
	if (!Mount.empty() && Mount.back() != '/') Mount += '/';
	MountPoint = FromUtf8(Mount);
}

void FPakFile::FindPrunedFilesAtPath(const TCHAR* InPath, TArray<FString>& OutFiles, bool bIncludeFiles,
	bool bIncludeDirectories, bool bRecursive) const
{
	if (!IsValid()) return;
	std::string Path = ToUtf8(InPath);
	std::replace(Path.begin(), Path.end(), '\\', '/');
	if (!Path.empty() && Path.back() != '/') Path += '/';
	const std::string Mount = ToUtf8(*MountPoint);
	// A path outside the mount point finds nothing, and so does a directory above it: the asked
	// path has to contain the whole mount point.
	if (!StartsWithIgnoreCase(Path, Mount)) return;
	const std::string Directory = PakBytes::AsciiLower(Path.substr(Mount.size()));

	std::unordered_set<std::string> DirectoriesAdded;
	for (const FPakReader::FFile& File : Reader->Files())
	{
		const std::string Lower = PakBytes::AsciiLower(File.Path);
		// Directory is empty or ends with "/", so this prefix test cannot match a sibling whose
		// name merely begins the same way.
		if (Lower.compare(0, Directory.size(), Directory) != 0) continue;
		const size_t NextSlash = Lower.find('/', Directory.size());
		if (bIncludeDirectories)
		{
			// Every directory between the asked one and the file (only the first level unless recursive).
			for (size_t Slash = NextSlash; Slash != std::string::npos; Slash = bRecursive ? Lower.find('/', Slash + 1) : std::string::npos)
			{
				// For Directory "a/" and the file "a/b/c/d.txt" the first slash found is at 3,
				// giving "a/b/"; a recursive call goes on to "a/b/c/". The set holds lower-case
				// names so that spellings differing in case are reported once, in the spelling met
				// first.
				if (DirectoriesAdded.insert(Lower.substr(0, Slash + 1)).second)
				{
					OutFiles.Add(MountPoint + FromUtf8(File.Path.substr(0, Slash + 1)));
				}
			}
		}
		// A further slash means the file sits in a subdirectory, which only a recursive call
		// reports.
		if (!bIncludeFiles || (!bRecursive && NextSlash != std::string::npos)) continue;
		if (Reader->Entries()[size_t(File.EntryIndex)].IsDeleteRecord()) continue;
		OutFiles.Add(MountPoint + FromUtf8(File.Path));
	}
}

FPakFile::FFilenameIterator::FFilenameIterator(const FPakFile& InPak, bool bInIncludeDeleted)
	: Pak(InPak), bIncludeDeleted(bInIncludeDeleted)
{
	// Skip runs here and after every step, so Index always rests on a file to report or at the
	// end, even when the first files are delete records.
	Skip();
}

FPakFile::FFilenameIterator::operator bool() const
{
	// The file list is filled from the directory index alone. A package that has only a path-hash
	// index therefore iterates as empty, although its files can still be looked up.
	return Pak.IsValid() && Index < Pak.Reader->Files().size();
}

FPakFile::FFilenameIterator& FPakFile::FFilenameIterator::operator++()
{
	++Index;
	Skip();
	return *this;
}

void FPakFile::FFilenameIterator::Skip()
{
	if (!Pak.IsValid()) return;
	const auto& Files = Pak.Reader->Files();
	while (!bIncludeDeleted && Index < Files.size() && Pak.Reader->Entries()[size_t(Files[Index].EntryIndex)].IsDeleteRecord()) ++Index;
}

FString FPakFile::FFilenameIterator::Filename() const
{
	// Valid only while the iterator converts to true; Index is not checked here, nor in Info.
	return FromUtf8(Pak.Reader->Files()[Index].Path);
}

const FPakEntry& FPakFile::FFilenameIterator::Info() const
{
	return Pak.Reader->Entries()[size_t(Pak.Reader->Files()[Index].EntryIndex)];
}

// ---------------------------------------------------------------------------------------------

struct FPakPlatformFile::FMounted
{
	FString Filename;         // as given to Mount
	// Compared without regard to case, so one package named in two spellings counts as mounted
	// once.
	std::string FullFilename; // identity of the package file
	std::string MountFull;    // full mount point, ending with "/"
	uint32 Order = 0;
	std::unique_ptr<FPakFile> Pak;
};

struct FPakPlatformFile::FFound
{
	std::shared_ptr<FMounted> Mounted;
	// Points into the entry list of the package in Mounted, so it may be used only as long as that
	// share is held.
	const FPakEntry* Entry = nullptr;
	bool bDeleted = false;
};

namespace
{
	// Stays open while the handle lives, even if the package is unmounted meanwhile.
	class FPakFileHandle final : public IFileHandle
	{
	public:
		FPakFileHandle(std::shared_ptr<void> InKeepAlive, std::unique_ptr<FPakEntryReader> InReader)
			: KeepAlive(std::move(InKeepAlive)), Reader(std::move(InReader)) {}

		int64 Tell() override { return Pos; }
		bool Seek(int64 NewPosition) override
		{
			// The end itself is a legal position: at Size() a read of zero bytes still succeeds
			// and a longer one fails.
			if (NewPosition < 0 || NewPosition > Reader->Size()) return false;
			Pos = NewPosition;
			return true;
		}
		// Takes zero or a negative distance: with a size of 100, -4 leads to position 96. Seek
		// refuses anything that lands before the start.
		bool SeekFromEnd(int64 RelativeToEnd) override { return RelativeToEnd <= 0 && Seek(Reader->Size() + RelativeToEnd); }
		bool Read(uint8* Destination, int64 BytesToRead) override
		{
			// Pos moves only after a complete read, so a failed read can be repeated from the same
			// place.
			if (BytesToRead < 0 || !Reader->Read(Pos, Destination, BytesToRead)) return false;
			Pos += BytesToRead;
			return true;
		}
		bool Write(const uint8*, int64) override { return false; }
		bool Flush(const bool) override { return false; }
		bool Truncate(int64) override { return false; }
		int64 Size() override { return Reader->Size(); }

	private:
		// Declared before Reader because members are destroyed in reverse: the entry reader goes
		// first, the package after it.
		std::shared_ptr<void> KeepAlive;
		std::unique_ptr<FPakEntryReader> Reader;
		int64 Pos = 0;
	};
}

FPakPlatformFile::FPakPlatformFile() = default;
FPakPlatformFile::~FPakPlatformFile() = default;

bool FPakPlatformFile::ShouldBeUsed(IPlatformFile*, const TCHAR*) const
{
	return false;
}

bool FPakPlatformFile::Initialize(IPlatformFile* Inner, const TCHAR* /*CmdLine*/)
{
	// Refusing itself as the inner layer prevents every forwarded call from recursing without end.
	if (!Inner || Inner == this) return false;
	SetLowerLevel(Inner);
	return true;
}

bool FPakPlatformFile::Mount(const TCHAR* InPakFilename, uint32 PakOrder, const TCHAR* InPath, bool bLoadIndex)
{
	IPlatformFile* Below = GetLowerLevel();
	if (!Below || !InPakFilename || !*InPakFilename) return false;
	const std::string Full = FullPath(InPakFilename);
	// An already mounted package counts as success, but the new order and path are ignored;
	// changing them takes an Unmount first.
	if (IsMounted(InPakFilename)) return true;

	auto Mounted = std::make_shared<FMounted>();
	Mounted->Filename = InPakFilename;
	Mounted->FullFilename = Full;
	Mounted->Order = PakOrder;
	// The index is read and checked before ListLock is taken, so lookups in other packages are not
	// held up meanwhile.
	Mounted->Pak = std::make_unique<FPakFile>(Below, InPakFilename, false, bLoadIndex);
	if (!Mounted->Pak->IsValid()) return false;
	// The caller's path replaces the one stored in the package, and has to do so before MountFull
	// is derived from it.
	if (InPath) Mounted->Pak->SetMountPoint(InPath);
	const FString& Mount = Mounted->Pak->GetMountPoint();
	Mounted->MountFull = (Mount.IsEmpty() ? ToUtf8(*FPaths::BaseDir()) : FullPath(*Mount));
	// FullPath strips the trailing "/", and the prefix tests in the lookups depend on having it
	// back.
	if (Mounted->MountFull.empty() || Mounted->MountFull.back() != '/') Mounted->MountFull += '/';

	std::unique_lock<std::shared_mutex> Lock(ListLock);
	// Looked for again under the exclusive lock, since another thread may have mounted the same
	// package while this one was opening it. The copy opened here is then dropped.
	for (const auto& Existing : PakList)
	{
		if (EqualsIgnoreCase(Existing->FullFilename, Full)) return true;
	}
	// Higher orders first; a new package goes after those of equal order.
	const auto Where = std::find_if(PakList.begin(), PakList.end(), [&](const auto& M) { return M->Order < PakOrder; });
	// With orders 5, 3, 3, 1 a new package of order 3 goes in front of the 1. The lookups rely on
	// this sorting to let higher orders win.
	PakList.insert(Where, std::move(Mounted));
	return true;
}

bool FPakPlatformFile::Unmount(const TCHAR* InPakFilename)
{
	const std::string Full = FullPath(InPakFilename);
	std::unique_lock<std::shared_mutex> Lock(ListLock);
	const auto It = std::find_if(PakList.begin(), PakList.end(), [&](const auto& M) { return EqualsIgnoreCase(M->FullFilename, Full); });
	if (It == PakList.end()) return false;
	// Drops only the list's share. Open handles and lookups in progress hold their own, so the
	// package closes when the last of them ends.
	PakList.erase(It);
	return true;
}

bool FPakPlatformFile::IsMounted(const TCHAR* InPakFilename) const
{
	const std::string Full = FullPath(InPakFilename);
	std::shared_lock<std::shared_mutex> Lock(ListLock);
	return std::any_of(PakList.begin(), PakList.end(), [&](const auto& M) { return EqualsIgnoreCase(M->FullFilename, Full); });
}

void FPakPlatformFile::GetMountedPakFilenames(TArray<FString>& OutPakFilenames) const
{
	std::shared_lock<std::shared_mutex> Lock(ListLock);
	OutPakFilenames.Empty();
	for (const auto& M : PakList) OutPakFilenames.Add(M->Filename);
}

bool FPakPlatformFile::FindInPaks(const TCHAR* Filename, FFound& Out) const
{
	const std::string Full = FullPath(Filename);
	if (Full.empty()) return false;
	std::shared_lock<std::shared_mutex> Lock(ListLock);
	for (const auto& M : PakList)
	{
		// A path no longer than the mount directory cannot name a file inside it, and the length
		// test also keeps the remaining path from being empty.
		if (Full.size() <= M->MountFull.size() || !StartsWithIgnoreCase(Full, M->MountFull)) continue;
		const FPakEntry* Entry = nullptr;
		switch (M->Pak->GetReader()->Find(std::string_view(Full).substr(M->MountFull.size()), &Entry))
		{
		case FPakReader::EFindResult::Found:
			// Copying M takes a share while the lock is still held; without it, an Unmount right
			// after the return could leave Entry dangling.
			Out = {M, Entry, false};
			return true;
		case FPakReader::EFindResult::FoundDeleted:
			// A delete record hides the file in every package below this one.
			Out = {M, Entry, true};
			return true;
		case FPakReader::EFindResult::NotFound:
			break;
		}
	}
	return false;
}

bool FPakPlatformFile::DirectoryInPaks(const std::string& FullDirectory) const
{
	if (FullDirectory.empty()) return false;
	// With the "/" appended, asking for the mount directory itself matches and leaves an empty
	// remainder, which names the package's root.
	const std::string WithSlash = FullDirectory.back() == '/' ? FullDirectory : FullDirectory + '/';
	std::shared_lock<std::shared_mutex> Lock(ListLock);
	for (const auto& M : PakList)
	{
		if (StartsWithIgnoreCase(WithSlash, M->MountFull))
		{
			if (M->Pak->GetReader()->DirectoryExists(std::string_view(WithSlash).substr(M->MountFull.size()))) return true;
		}
		else if (StartsWithIgnoreCase(M->MountFull, WithSlash))
		{
			return true; // a directory on the way to a mount point
		}
	}
	return false;
}

bool FPakPlatformFile::FileExists(const TCHAR* Filename)
{
	FFound Found;
	// A delete record ends the search among packages but does not settle the answer: the question
	// then goes to the lower layer, as it does for a path in no package. The other file methods
	// use the same test.
	if (FindInPaks(Filename, Found) && !Found.bDeleted) return true;
	return Lower().FileExists(Filename);
}

int64 FPakPlatformFile::FileSize(const TCHAR* Filename)
{
	FFound Found;
	if (FindInPaks(Filename, Found) && !Found.bDeleted) return Found.Entry->UncompressedSize;
	return Lower().FileSize(Filename);
}

bool FPakPlatformFile::DeleteFile(const TCHAR* Filename)
{
	FFound Found;
	if (FindInPaks(Filename, Found) && !Found.bDeleted) return false;
	return Lower().DeleteFile(Filename);
}

bool FPakPlatformFile::IsReadOnly(const TCHAR* Filename)
{
	FFound Found;
	if (FindInPaks(Filename, Found) && !Found.bDeleted) return true;
	return Lower().IsReadOnly(Filename);
}

bool FPakPlatformFile::MoveFile(const TCHAR* To, const TCHAR* From)
{
	FFound Found;
	if (FindInPaks(From, Found) && !Found.bDeleted) return false;
	return Lower().MoveFile(To, From);
}

bool FPakPlatformFile::SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue)
{
	FFound Found;
	if (FindInPaks(Filename, Found) && !Found.bDeleted) return false;
	return Lower().SetReadOnly(Filename, bNewReadOnlyValue);
}

FDateTime FPakPlatformFile::GetTimeStamp(const TCHAR* Filename)
{
	FFound Found;
	// A packaged file has no time of its own here, so it reports that of the package file.
	if (FindInPaks(Filename, Found) && !Found.bDeleted) return Lower().GetTimeStamp(*Found.Mounted->Filename);
	return Lower().GetTimeStamp(Filename);
}

FDateTime FPakPlatformFile::GetAccessTimeStamp(const TCHAR* Filename)
{
	FFound Found;
	if (FindInPaks(Filename, Found) && !Found.bDeleted) return Lower().GetAccessTimeStamp(*Found.Mounted->Filename);
	return Lower().GetAccessTimeStamp(Filename);
}

IFileHandle* FPakPlatformFile::OpenRead(const TCHAR* Filename, bool bAllowWrite)
{
	FFound Found;
	if (FindInPaks(Filename, Found) && !Found.bDeleted)
	{
		std::unique_ptr<FPakEntryReader> Reader = Found.Mounted->Pak->GetReader()->OpenEntry(*Found.Entry);
		// A packaged file that cannot be opened fails outright. Falling through to the lower layer
		// could hand out a different file of the same name.
		if (!Reader) return nullptr;
		return new FPakFileHandle(Found.Mounted, std::move(Reader));
	}
	return Lower().OpenRead(Filename, bAllowWrite);
}

bool FPakPlatformFile::DirectoryExists(const TCHAR* Directory)
{
	return DirectoryInPaks(FullPath(Directory)) || Lower().DirectoryExists(Directory);
}

bool FPakPlatformFile::DeleteDirectory(const TCHAR* Directory)
{
	// Also refuses directories that merely lead to a mount point, since DirectoryInPaks counts
	// those as existing.
	if (DirectoryInPaks(FullPath(Directory))) return false;
	return Lower().DeleteDirectory(Directory);
}

FFileStatData FPakPlatformFile::GetStatData(const TCHAR* FilenameOrDirectory)
{
	FFound Found;
	if (FindInPaks(FilenameOrDirectory, Found) && !Found.bDeleted)
	{
		const FFileStatData Pak = Lower().GetStatData(*Found.Mounted->Filename);
		return FFileStatData(Pak.CreationTime, Pak.AccessTime, Pak.ModificationTime, Found.Entry->UncompressedSize, false, true);
	}
	const FFileStatData Below = Lower().GetStatData(FilenameOrDirectory);
	// A real directory below is preferred because it has true times; one that exists only through
	// packages gets minimum times and a size of -1.
	if (!Below.bIsValid && DirectoryInPaks(FullPath(FilenameOrDirectory)))
	{
		return FFileStatData(FDateTime::MinValue(), FDateTime::MinValue(), FDateTime::MinValue(), -1, true, true);
	}
	return Below;
}

bool FPakPlatformFile::IterateInternal(const TCHAR* Directory,
	const std::function<bool(const FString&, bool, const FFileStatData*)>& Visit, bool bWantStat)
{
	const std::string Full = FullPath(Directory);
	if (Full.empty()) return Lower().IterateDirectory(Directory, [&](const TCHAR* Name, bool bDir) { return Visit(FString(Name), bDir, nullptr); });
	const std::string WithSlash = Full.back() == '/' ? Full : Full + '/';
	FString Prefix(Directory);
	// Reported names start with the directory as the caller wrote it, not with its full path, so
	// they can be passed back in the same form.
	if (!Prefix.IsEmpty() && Prefix[Prefix.Len() - 1] != '/' && Prefix[Prefix.Len() - 1] != '\\') Prefix += TEXT("/");

	std::vector<std::shared_ptr<FMounted>> Paks;
	{
		std::shared_lock<std::shared_mutex> Lock(ListLock);
		// Iterates over a copy, so the visitor runs without the lock and may itself mount or
		// unmount. The shares in the copy keep each package alive until the walk ends.
		Paks = PakList;
	}
	std::unordered_set<std::string> Seen;
	bool bCovered = false;
	for (const auto& M : Paks)
	{
		const FPakReader& Reader = *M->Pak->GetReader();
		FFileStatData PakStat;
		if (bWantStat) PakStat = Lower().GetStatData(*M->Filename);
		if (StartsWithIgnoreCase(WithSlash, M->MountFull))
		{
			const FPakReader::FDirectoryListing* Listing = Reader.ListDirectory(std::string_view(WithSlash).substr(M->MountFull.size()));
			if (!Listing) continue;
			bCovered = true;
			for (int32_t FileIndex : Listing->Files)
			{
				const FPakReader::FFile& File = Reader.Files()[size_t(FileIndex)];
				const std::string Name = LastComponent(File.Path);
				// The name is recorded before the delete test, so a delete record also hides the
				// same file in the packages that follow. Since higher orders come first, the first
				// package to mention a name wins.
				if (!Seen.insert(PakBytes::AsciiLower(Name)).second) continue;
				const FPakEntry& Entry = Reader.Entries()[size_t(File.EntryIndex)];
				if (Entry.IsDeleteRecord()) continue;
				const FFileStatData Stat(PakStat.CreationTime, PakStat.AccessTime, PakStat.ModificationTime, Entry.UncompressedSize, false, true);
				if (!Visit(Prefix + FromUtf8(Name), false, &Stat)) return false;
			}
			for (const std::string& Child : Listing->Directories)
			{
				// Children are stored with a trailing "/": "maps/sub/" becomes "maps/sub" and then
				// "sub".
				const std::string Name = LastComponent(Child.substr(0, Child.size() - 1));
				if (!Seen.insert(PakBytes::AsciiLower(Name)).second) continue;
				const FFileStatData Stat(PakStat.CreationTime, PakStat.AccessTime, PakStat.ModificationTime, -1, true, true);
				if (!Visit(Prefix + FromUtf8(Name), true, &Stat)) return false;
			}
		}
		else if (StartsWithIgnoreCase(M->MountFull, WithSlash))
		{
			bCovered = true;
			// The package is mounted somewhere below the asked directory, so only the next step
			// towards it is shown. For "/g/" and the mount "/g/content/paks/", Rest is
			// "content/paks/" and Name is "content".
			const std::string Rest = M->MountFull.substr(WithSlash.size());
			const std::string Name = Rest.substr(0, Rest.find('/'));
			if (!Seen.insert(PakBytes::AsciiLower(Name)).second) continue;
			const FFileStatData Stat(PakStat.CreationTime, PakStat.AccessTime, PakStat.ModificationTime, -1, true, true);
			if (!Visit(Prefix + FromUtf8(Name), true, &Stat)) return false;
		}
	}

	bool bStopped = false;
	// Names already reported from packages must not appear a second time when the lower layer
	// lists its own.
	auto Skip = [&](const TCHAR* Name) { return Seen.count(PakBytes::AsciiLower(LastComponent(ToUtf8(Name)))) != 0; };
	bool bLower;
	if (bWantStat)
	{
		bLower = Lower().IterateDirectoryStat(Directory, [&](const TCHAR* Name, const FFileStatData& Stat)
		{
			if (Skip(Name)) return true;
			// Remembers that the visitor ended the walk, because a false result from the lower
			// layer can also mean that the directory does not exist there.
			bStopped = !Visit(FString(Name), Stat.bIsDirectory, &Stat);
			return !bStopped;
		});
	}
	else
	{
		bLower = Lower().IterateDirectory(Directory, [&](const TCHAR* Name, bool bIsDirectory)
		{
			if (Skip(Name)) return true;
			bStopped = !Visit(FString(Name), bIsDirectory, nullptr);
			return !bStopped;
		});
	}
	if (bStopped) return false;
	// A directory known only to packages still counts as listed, even though the lower layer
	// failed on it.
	return bLower || bCovered;
}

bool FPakPlatformFile::IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor)
{
	return IterateInternal(Directory, [&](const FString& Name, bool bIsDirectory, const FFileStatData*) { return Visitor.Visit(*Name, bIsDirectory); }, false);
}

bool FPakPlatformFile::IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitor& Visitor)
{
	return IterateInternal(Directory, [&](const FString& Name, bool, const FFileStatData* Stat) { return Visitor.Visit(*Name, *Stat); }, true);
}

IMPLEMENT_MODULE(FDefaultModuleImpl, PakFile)
