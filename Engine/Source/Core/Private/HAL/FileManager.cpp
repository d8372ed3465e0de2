/*
 * Implements file operations on top of the platform file layer, which is looked up afresh for each
 * call. Many calls forward directly; others add checks for existence, read-only state and parent
 * directories. Reading and writing go through two archives that own their file handle and keep
 * note of errors. An ordinary write goes to a temporary sibling that takes the target's place when
 * the archive is closed, so only the result of Close tells whether the file was saved. Searches
 * filter what the layer visits by a wildcard that ignores case.
 */
#include "HAL/FileManager.h"

#include <cstring>
#include <memory>
#include <vector>

#include "HAL/NativePath.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/Paths.h"

namespace
{
	class FArchiveFileReader final : public FArchive
	{
	public:
		// Takes ownership of the handle, which must not be null because its size is read here. The
		// size is kept, so TotalSize still answers after Close.
		explicit FArchiveFileReader(IFileHandle* InHandle) : Handle(InHandle), Size(InHandle->Size())
		{
			SetIsLoading(true);
		}

		void Serialize(void* V, int64 Length) override
		{
			if (Length <= 0)
			{
				return;
			}
			if (!Handle || IsError() || !Handle->Read(static_cast<uint8*>(V), Length))
			{
				// A failed read fills the whole destination with zeros, so callers don't go on
				// with stale bytes, and after the error each later read does the same.
				std::memset(V, 0, static_cast<size_t>(Length));
				SetError();
			}
		}
		int64 Tell() override { return Handle ? Handle->Tell() : INDEX_NONE; }
		int64 TotalSize() override { return Size; }
		void Seek(int64 InPos) override
		{
			if (!Handle || !Handle->Seek(InPos))
			{
				SetError();
			}
		}
		bool Close() override
		{
			Handle.reset();
			return !IsError();
		}

	private:
		std::unique_ptr<IFileHandle> Handle;
		int64 Size;
	};

	// Buffers small writes. With a temporary name the file replaces its target only
	// when the whole archive closed without error.
	class FArchiveFileWriter final : public FArchive
	{
	public:
		FArchiveFileWriter(IPlatformFile& InPlatformFile, IFileHandle* InHandle, FString InTarget, FString InTempName)
			: PlatformFile(InPlatformFile), Handle(InHandle), Target(MoveTemp(InTarget)), TempName(MoveTemp(InTempName))
		{
			SetIsSaving(true);
			Buffer.reserve(BufferSize);
		}

		// Closing here means that an archive deleted without an explicit Close still puts its file
		// in place.
		~FArchiveFileWriter() override { Close(); }

		void Serialize(void* V, int64 Length) override
		{
			if (Length <= 0 || !Handle || IsError())
			{
				return;
			}
			// Buffered bytes go out first to keep the order. With 60000 bytes waiting, another
			// 10000 would make 70000, over the 65536 limit, so the 60000 are written and the 10000
			// are buffered.
			if (static_cast<int64>(Buffer.size()) + Length > BufferSize)
			{
				FlushBuffer();
			}
			// Blocks of 65536 bytes or more skip the buffer, which is empty by now: a single
			// waiting byte would have pushed the sum over the limit above.
			if (Length >= BufferSize)
			{
				if (!Handle->Write(static_cast<const uint8*>(V), Length))
				{
					SetError();
				}
				return;
			}
			const uint8* Bytes = static_cast<const uint8*>(V);
			Buffer.insert(Buffer.end(), Bytes, Bytes + Length);
		}
		// The handle's position lags behind by what is still buffered.
		int64 Tell() override { return Handle ? Handle->Tell() + static_cast<int64>(Buffer.size()) : INDEX_NONE; }
		int64 TotalSize() override
		{
			FlushBuffer();
			return Handle ? Handle->Size() : INDEX_NONE;
		}
		void Seek(int64 InPos) override
		{
			// Buffered bytes belong at the old position, so they are written before it moves.
			FlushBuffer();
			if (!Handle || !Handle->Seek(InPos))
			{
				SetError();
			}
		}
		void Flush() override { FlushBuffer(); }

		bool Close() override
		{
			// A second Close, such as the destructor's, only repeats the verdict and doesn't
			// replace the file again.
			if (!Handle)
			{
				return !IsError();
			}
			FlushBuffer();
			// The order matters: flush the temporary file, release the handle, then replace the
			// target. If an earlier write or the flush failed, no replacement is tried and the
			// temporary file is deleted.
			if (!TempName.IsEmpty() && !Handle->Flush(true))
			{
				SetError();
			}
			Handle.reset();
			if (!TempName.IsEmpty())
			{
				if (IsError() || !PlatformFile.ReplaceFile(*Target, *TempName))
				{
					PlatformFile.DeleteFile(*TempName);
					SetError();
				}
			}
			return !IsError();
		}

	private:
		static constexpr int64 BufferSize = 64 * 1024;

		void FlushBuffer()
		{
			if (!Buffer.empty())
			{
				if (!Handle || IsError() || !Handle->Write(Buffer.data(), static_cast<int64>(Buffer.size())))
				{
					SetError();
				}
				Buffer.clear();
			}
		}

		// Held by reference for the replacement in Close, so the layer must outlive the archive.
		IPlatformFile& PlatformFile;
		std::unique_ptr<IFileHandle> Handle;
		FString Target;
		FString TempName;
		std::vector<uint8> Buffer;
	};

	class FFileManagerGeneric final : public IFileManager
	{
	};

	// The result of creating the directory isn't passed on; callers go by the outcome of the
	// operation that follows.
	void MakeParentDirectory(IPlatformFile& PlatformFile, const TCHAR* Filename)
	{
		const FString Directory = FPaths::GetPath(FString(Filename));
		if (!Directory.IsEmpty())
		{
			PlatformFile.CreateDirectoryTree(*Directory);
		}
	}

	// Splits "dir/pattern" into the directory to list and the wildcard for the names.
	void SplitWildcard(const TCHAR* Filename, FString& OutDirectory, FString& OutWildcard)
	{
		const FString Path(Filename);
		OutDirectory = FPaths::GetPath(Path);
		OutWildcard = FPaths::GetCleanFilename(Path);
		if (OutDirectory.IsEmpty() && !Path.IsEmpty() && (Path[0] == TEXT('/') || Path[0] == TEXT('\\')))
		{
			OutDirectory = TEXT("/");
		}
		// With no name part, everything in the directory matches.
		if (OutWildcard.IsEmpty())
		{
			OutWildcard = TEXT("*");
		}
	}
}

IFileManager& IFileManager::Get()
{
	static FFileManagerGeneric* Manager = new FFileManagerGeneric();
	return *Manager;
}

IPlatformFile& IFileManager::GetLowLevel()
{
	return FPlatformFileManager::Get().GetPlatformFile();
}

FArchive* IFileManager::CreateFileReader(const TCHAR* Filename, uint32 ReadFlags)
{
	IFileHandle* Handle = GetLowLevel().OpenRead(Filename, (ReadFlags & FILEREAD_AllowWrite) != 0);
	return Handle ? new FArchiveFileReader(Handle) : nullptr;
}

// Returns an archive that the caller owns, or null when the flags, the read-only state or the
// layer refuse. Except when appending, the target isn't replaced until the archive closes.
FArchive* IFileManager::CreateFileWriter(const TCHAR* Filename, uint32 WriteFlags)
{
	IPlatformFile& PlatformFile = GetLowLevel();
	if ((WriteFlags & FILEWRITE_NoReplaceExisting) && PlatformFile.FileExists(Filename))
	{
		return nullptr;
	}
	if (PlatformFile.IsReadOnly(Filename))
	{
		if (!(WriteFlags & FILEWRITE_EvenIfReadOnly) || !PlatformFile.SetReadOnly(Filename, false))
		{
			return nullptr;
		}
	}
	MakeParentDirectory(PlatformFile, Filename);
	const bool bAllowRead = (WriteFlags & FILEWRITE_AllowRead) != 0;
	if (WriteFlags & FILEWRITE_Append)
	{
		// Appending works on the file itself: with an empty temporary name Close does no
		// replacement, so an error doesn't undo what was already written.
		IFileHandle* Handle = PlatformFile.OpenWrite(Filename, true, bAllowRead);
		return Handle ? new FArchiveFileWriter(PlatformFile, Handle, FString(Filename), FString()) : nullptr;
	}
	// A directory of that name would otherwise be met only when Close tries to replace it, after
	// all the data was written.
	if (PlatformFile.DirectoryExists(Filename))
	{
		return nullptr;
	}
	FString TempName = NativePath::TempSiblingOf(FString(Filename));
	IFileHandle* Handle = PlatformFile.OpenWrite(*TempName, false, bAllowRead);
	return Handle ? new FArchiveFileWriter(PlatformFile, Handle, FString(Filename), MoveTemp(TempName)) : nullptr;
}

bool IFileManager::Delete(const TCHAR* Filename, bool RequireExists, bool EvenReadOnly, bool /*Quiet*/)
{
	IPlatformFile& PlatformFile = GetLowLevel();
	// A missing file counts as success unless RequireExists is set.
	if (!PlatformFile.FileExists(Filename))
	{
		return !RequireExists;
	}
	if (PlatformFile.IsReadOnly(Filename))
	{
		if (!EvenReadOnly || !PlatformFile.SetReadOnly(Filename, false))
		{
			return false;
		}
	}
	return PlatformFile.DeleteFile(Filename);
}

bool IFileManager::IsReadOnly(const TCHAR* Filename)
{
	return GetLowLevel().IsReadOnly(Filename);
}

uint32 IFileManager::Copy(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool EvenIfReadOnly, bool /*Attributes*/)
{
	IPlatformFile& PlatformFile = GetLowLevel();
	if (!Replace && PlatformFile.FileExists(Dest))
	{
		return COPY_Fail;
	}
	// A read-only destination is unlocked only on request; otherwise it is left to CopyFile to
	// accept or refuse it.
	if (EvenIfReadOnly && PlatformFile.IsReadOnly(Dest))
	{
		PlatformFile.SetReadOnly(Dest, false);
	}
	MakeParentDirectory(PlatformFile, Dest);
	return PlatformFile.CopyFile(Dest, Src) ? COPY_OK : COPY_Fail;
}

bool IFileManager::Move(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool EvenIfReadOnly, bool /*Attributes*/,
	bool /*bDoNotRetryOrError*/)
{
	IPlatformFile& PlatformFile = GetLowLevel();
	if (!PlatformFile.FileExists(Src) && !PlatformFile.DirectoryExists(Src))
	{
		return false;
	}
	MakeParentDirectory(PlatformFile, Dest);
	// ReplaceFile is kept for an existing destination file; anything else, a destination directory
	// included, is left to MoveFile. The Replace and read-only rules below thus apply to files
	// only.
	if (!PlatformFile.FileExists(Dest))
	{
		return PlatformFile.MoveFile(Dest, Src);
	}
	if (!Replace)
	{
		return false;
	}
	if (PlatformFile.IsReadOnly(Dest) && (!EvenIfReadOnly || !PlatformFile.SetReadOnly(Dest, false)))
	{
		return false;
	}
	return PlatformFile.ReplaceFile(Dest, Src);
}

bool IFileManager::FileExists(const TCHAR* Filename)
{
	return GetLowLevel().FileExists(Filename);
}

bool IFileManager::DirectoryExists(const TCHAR* InDirectory)
{
	return GetLowLevel().DirectoryExists(InDirectory);
}

bool IFileManager::MakeDirectory(const TCHAR* Path, bool Tree)
{
	return Tree ? GetLowLevel().CreateDirectoryTree(Path) : GetLowLevel().CreateDirectory(Path);
}

bool IFileManager::DeleteDirectory(const TCHAR* Path, bool RequireExists, bool Tree)
{
	IPlatformFile& PlatformFile = GetLowLevel();
	if (!PlatformFile.DirectoryExists(Path))
	{
		return !RequireExists;
	}
	return Tree ? PlatformFile.DeleteDirectoryRecursively(Path) : PlatformFile.DeleteDirectory(Path);
}

FFileStatData IFileManager::GetStatData(const TCHAR* FilenameOrDirectory)
{
	return GetLowLevel().GetStatData(FilenameOrDirectory);
}

int64 IFileManager::FileSize(const TCHAR* Filename)
{
	return GetLowLevel().FileSize(Filename);
}

FDateTime IFileManager::GetTimeStamp(const TCHAR* Filename)
{
	return GetLowLevel().GetTimeStamp(Filename);
}

bool IFileManager::SetTimeStamp(const TCHAR* Filename, FDateTime Timestamp)
{
	IPlatformFile& PlatformFile = GetLowLevel();
	if (!PlatformFile.FileExists(Filename) && !PlatformFile.DirectoryExists(Filename))
	{
		return false;
	}
	PlatformFile.SetTimeStamp(Filename, Timestamp);
	return true;
}

FDateTime IFileManager::GetAccessTimeStamp(const TCHAR* Filename)
{
	return GetLowLevel().GetAccessTimeStamp(Filename);
}

FString IFileManager::GetFilenameOnDisk(const TCHAR* Filename)
{
	return GetLowLevel().GetFilenameOnDisk(Filename);
}

void IFileManager::FindFiles(TArray<FString>& FileNames, const TCHAR* Filename, bool Files, bool Directories)
{
	FString Directory;
	FString Wildcard;
	SplitWildcard(Filename, Directory, Wildcard);
	// Collected apart from FileNames, so sorting doesn't disturb entries the caller already had.
	TArray<FString> Found;
	GetLowLevel().IterateDirectory(*Directory, [&](const TCHAR* Path, bool bIsDirectory) {
		if (bIsDirectory ? Directories : Files)
		{
			FString Name = FPaths::GetCleanFilename(FString(Path));
			if (Name.MatchesWildcard(Wildcard, ESearchCase::IgnoreCase))
			{
				Found.Add(MoveTemp(Name));
			}
		}
		return true;
	});
	// The layer visits in name order already; sorting again keeps the rule for layers
	// (packages) that do not.
	Found.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::CaseSensitive) < 0; });
	FileNames.Append(Found);
}

void IFileManager::FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	// An extension may come with or without its dot: "txt" and ".txt" both search for "*.txt", and
	// an empty one for "*".
	FString Extension(FileExtension);
	if (!Extension.IsEmpty() && !Extension.StartsWith(TEXT("."), ESearchCase::CaseSensitive))
	{
		Extension = TEXT(".") + Extension;
	}
	// Unlike the wildcard overload, which appends, this one clears the list first.
	FoundFiles.Empty();
	FindFiles(FoundFiles, *FPaths::Combine(FString(Directory), Extension.IsEmpty() ? FString(TEXT("*")) : TEXT("*") + Extension), true, false);
}

void IFileManager::FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename,
	bool Files, bool Directories, bool bClearFileNames)
{
	if (bClearFileNames)
	{
		FileNames.Empty();
	}
	const FString Wildcard(Filename);
	// Adds paths as the layer gives them, not bare names, and in the order of the visit; the
	// wildcard is tested against the last part only.
	GetLowLevel().IterateDirectoryRecursively(StartDirectory, [&](const TCHAR* Path, bool bIsDirectory) {
		if ((bIsDirectory ? Directories : Files) && FPaths::GetCleanFilename(FString(Path)).MatchesWildcard(Wildcard, ESearchCase::IgnoreCase))
		{
			FileNames.Add(FString(Path));
		}
		return true;
	});
}

bool IFileManager::IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor)
{
	return GetLowLevel().IterateDirectory(Directory, Visitor);
}

bool IFileManager::IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor)
{
	return GetLowLevel().IterateDirectoryRecursively(Directory, Visitor);
}

bool IFileManager::IterateDirectoryStat(const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitor& Visitor)
{
	return GetLowLevel().IterateDirectoryStat(Directory, Visitor);
}

bool IFileManager::IterateDirectoryStatRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitor& Visitor)
{
	return GetLowLevel().IterateDirectoryStatRecursively(Directory, Visitor);
}

bool IFileManager::IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor)
{
	return GetLowLevel().IterateDirectory(Directory, MoveTemp(Visitor));
}

bool IFileManager::IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor)
{
	return GetLowLevel().IterateDirectoryRecursively(Directory, MoveTemp(Visitor));
}

FString IFileManager::ConvertToRelativePath(const TCHAR* Filename)
{
	// Made full first, so that a relative path and its full form give the same result.
	FString Path = FPaths::ConvertRelativePathToFull(FString(Filename));
	FPaths::MakePathRelativeTo(Path, *FPaths::BaseDir());
	return Path;
}

FString IFileManager::ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename)
{
	return GetLowLevel().ConvertToAbsolutePathForExternalAppForRead(Filename);
}

FString IFileManager::ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename)
{
	return GetLowLevel().ConvertToAbsolutePathForExternalAppForWrite(Filename);
}
