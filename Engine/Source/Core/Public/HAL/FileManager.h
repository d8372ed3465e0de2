#pragma once

// The file manager: the higher-level file operations (archives, copies and moves with
// replace rules, directory trees, wildcard listings) over the topmost platform file layer.

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "HAL/PlatformFile.h"
#include "Misc/DateTime.h"
#include "Serialization/Archive.h"

enum EFileWrite
{
	FILEWRITE_None = 0x00,
	FILEWRITE_NoFail = 0x01,
	FILEWRITE_NoReplaceExisting = 0x02,
	FILEWRITE_EvenIfReadOnly = 0x04,
	FILEWRITE_Append = 0x08,
	FILEWRITE_AllowRead = 0x10,
	FILEWRITE_Silent = 0x20,
};

enum EFileRead
{
	FILEREAD_None = 0x00,
	FILEREAD_NoFail = 0x01,
	FILEREAD_Silent = 0x02,
	FILEREAD_AllowWrite = 0x04,
};

enum ECopyResult
{
	COPY_OK = 0,
	COPY_Fail = 1,
	COPY_Canceled = 2,
};

class IFileManager
{
public:
	static IFileManager& Get();

	virtual ~IFileManager() = default;

	// A loading archive over the file; null when it cannot be opened.
	virtual FArchive* CreateFileReader(const TCHAR* Filename, uint32 ReadFlags = FILEREAD_None);
	// A saving archive. Missing directories are created. Without FILEWRITE_Append the
	// bytes go to a temporary file beside the target that replaces it when the archive
	// is closed successfully, so a failed write never damages the existing file.
	// Null when the file cannot be written (read-only without FILEWRITE_EvenIfReadOnly,
	// existing with FILEWRITE_NoReplaceExisting, or a directory that cannot be made).
	virtual FArchive* CreateFileWriter(const TCHAR* Filename, uint32 WriteFlags = FILEWRITE_None);

	// A missing file counts as deleted unless RequireExists. A read-only file is
	// deleted only with EvenReadOnly.
	virtual bool Delete(const TCHAR* Filename, bool RequireExists = false, bool EvenReadOnly = false, bool Quiet = false);
	virtual bool IsReadOnly(const TCHAR* Filename);
	// Copies Src to Dest, creating Dest's directory. Answers an ECopyResult.
	virtual uint32 Copy(const TCHAR* Dest, const TCHAR* Src, bool Replace = true, bool EvenIfReadOnly = false, bool Attributes = false);
	// Moves Src to Dest, creating Dest's directory; with Replace an existing Dest is replaced.
	virtual bool Move(const TCHAR* Dest, const TCHAR* Src, bool Replace = true, bool EvenIfReadOnly = false,
		bool Attributes = false, bool bDoNotRetryOrError = false);

	virtual bool FileExists(const TCHAR* Filename);
	virtual bool DirectoryExists(const TCHAR* InDirectory);
	virtual bool MakeDirectory(const TCHAR* Path, bool Tree = false);
	// A missing directory counts as deleted unless RequireExists. Without Tree only an
	// empty directory is deleted.
	virtual bool DeleteDirectory(const TCHAR* Path, bool RequireExists = false, bool Tree = false);

	virtual FFileStatData GetStatData(const TCHAR* FilenameOrDirectory);
	// -1 when the file does not exist.
	virtual int64 FileSize(const TCHAR* Filename);
	// FDateTime::MinValue() when the file does not exist.
	virtual FDateTime GetTimeStamp(const TCHAR* Filename);
	virtual bool SetTimeStamp(const TCHAR* Filename, FDateTime Timestamp);
	virtual FDateTime GetAccessTimeStamp(const TCHAR* Filename);
	virtual FString GetFilenameOnDisk(const TCHAR* Filename);

	// Names (without directory) of the entries matching the wildcard in the last part
	// of Filename ("dir/*.temp"; '*' and '?', letter case ignored), files and/or
	// directories, sorted. Appends to FileNames.
	virtual void FindFiles(TArray<FString>& FileNames, const TCHAR* Filename, bool Files, bool Directories);
	// Names (without directory) of the files in Directory whose names end with
	// FileExtension ("txt" or ".txt"; null or empty takes every file). Replaces FoundFiles.
	virtual void FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension = nullptr);
	// Full paths of the entries below StartDirectory whose names match the wildcard
	// Filename. Directory symbolic links are not entered.
	virtual void FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename,
		bool Files, bool Directories, bool bClearFileNames = true);

	virtual bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor);
	virtual bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor);
	virtual bool IterateDirectoryStat(const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitor& Visitor);
	virtual bool IterateDirectoryStatRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitor& Visitor);
	bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor);
	bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor);

	// Filename relative to BaseDir() ("../" where needed).
	virtual FString ConvertToRelativePath(const TCHAR* Filename);
	virtual FString ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename);
	virtual FString ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename);

protected:
	IPlatformFile& GetLowLevel();
};
