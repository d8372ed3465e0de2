#pragma once

// The platform file layer: every file access of the engine and the product goes
// through the topmost IPlatformFile (FPlatformFileManager::Get().GetPlatformFile()).
// Layers form a chain: each layer answers what it can and hands the rest to its
// lower layer; the bottom of the chain is the physical file system.
//
// Paths are UTF-16 and may use '/' or '\' as separators. A relative path is resolved
// against FPaths::BaseDir() by the physical layer; the process's working directory
// is never changed.

#include <atomic>
#include <functional>

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Misc/DateTime.h"

// An open file. Not shared between threads: one user at a time.
class IFileHandle
{
public:
	virtual ~IFileHandle() = default;

	// Current position in bytes from the start.
	virtual int64 Tell() = 0;
	// Moves to a position from the start. A negative position fails.
	virtual bool Seek(int64 NewPosition) = 0;
	// Moves to a position relative to the end (0 = the end; negative = before it).
	virtual bool SeekFromEnd(int64 NewPositionRelativeToEnd = 0) = 0;
	// Reads exactly BytesToRead bytes. A failed or short read answers false; the
	// destination then holds whatever was read before the failure.
	virtual bool Read(uint8* Destination, int64 BytesToRead) = 0;
	// Writes all bytes or answers false.
	virtual bool Write(const uint8* Source, int64 BytesToWrite) = 0;
	// A full flush also asks the device to store the data (fsync).
	virtual bool Flush(const bool bFullFlush = false) = 0;
	virtual bool Truncate(int64 NewSize) = 0;
	// Size of the file in bytes, -1 when unknown.
	virtual int64 Size() = 0;
};

// What a stat query answers. A query on something that does not exist answers
// bIsValid false and every other field at its default.
struct FFileStatData
{
	FDateTime CreationTime;
	FDateTime AccessTime;
	FDateTime ModificationTime;
	// -1 for a directory.
	int64 FileSize = -1;
	bool bIsDirectory = false;
	bool bIsReadOnly = false;
	bool bIsValid = false;

	FFileStatData() = default;
	FFileStatData(FDateTime InCreationTime, FDateTime InAccessTime, FDateTime InModificationTime,
		int64 InFileSize, bool bInIsDirectory, bool bInIsReadOnly)
		: CreationTime(InCreationTime), AccessTime(InAccessTime), ModificationTime(InModificationTime),
		  FileSize(InFileSize), bIsDirectory(bInIsDirectory), bIsReadOnly(bInIsReadOnly), bIsValid(true)
	{
	}
};

enum class EPlatformFileRead : uint8
{
	None = 0x0,
	AllowWrite = 0x01,
};

enum class EPlatformFileWrite : uint8
{
	None = 0x0,
	AllowRead = 0x01,
};

enum class ESymlinkResult : uint8
{
	Unimplemented,
	Symlink,
	NonSymlink,
};

class IPlatformFile
{
public:
	virtual ~IPlatformFile() = default;

	// Visits the entries of a directory. Returning false from Visit stops the walk.
	class FDirectoryVisitor
	{
	public:
		virtual ~FDirectoryVisitor() = default;
		virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) = 0;
	};

	class FDirectoryStatVisitor
	{
	public:
		virtual ~FDirectoryStatVisitor() = default;
		virtual bool Visit(const TCHAR* FilenameOrDirectory, const FFileStatData& StatData) = 0;
	};

	using FDirectoryVisitorFunc = std::function<bool(const TCHAR*, bool)>;
	using FDirectoryStatVisitorFunc = std::function<bool(const TCHAR*, const FFileStatData&)>;

	// The name of the physical layer at the bottom of every chain.
	static const TCHAR* GetPhysicalTypeName() { return TEXT("PhysicalFile"); }
	// The process-wide physical layer (never destroyed).
	static IPlatformFile& GetPlatformPhysical();

	// Layer chain. Initialize puts this layer on top of Inner; it answers false when
	// the layer cannot work (it is then not to be used).
	virtual bool ShouldBeUsed(IPlatformFile* /*Inner*/, const TCHAR* /*CmdLine*/) const { return false; }
	virtual bool Initialize(IPlatformFile* Inner, const TCHAR* CmdLine) = 0;
	virtual IPlatformFile* GetLowerLevel() = 0;
	virtual void SetLowerLevel(IPlatformFile* NewLowerLevel) = 0;
	virtual const TCHAR* GetName() const = 0;

	// Files. FileExists is true for regular files only (symbolic links are followed).
	virtual bool FileExists(const TCHAR* Filename) = 0;
	// -1 when the file does not exist or is not a regular file.
	virtual int64 FileSize(const TCHAR* Filename) = 0;
	// Fails for a missing file, a directory and a read-only file.
	virtual bool DeleteFile(const TCHAR* Filename) = 0;
	virtual bool IsReadOnly(const TCHAR* Filename) = 0;
	// Fails when To exists already (files are never replaced by a move).
	virtual bool MoveFile(const TCHAR* To, const TCHAR* From) = 0;
	// Moves From over To in one step where the platform can: a reader of To sees the
	// old file or the new one, never a missing or partial one. The base form deletes To
	// first. Fails when To is a directory.
	virtual bool ReplaceFile(const TCHAR* To, const TCHAR* From);
	virtual bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) = 0;
	// Modification time (UTC); FDateTime::MinValue() when the file does not exist.
	virtual FDateTime GetTimeStamp(const TCHAR* Filename) = 0;
	virtual void SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) = 0;
	virtual FDateTime GetAccessTimeStamp(const TCHAR* Filename) = 0;
	virtual FString GetFilenameOnDisk(const TCHAR* Filename) = 0;
	virtual ESymlinkResult IsSymlink(const TCHAR* /*Filename*/) { return ESymlinkResult::Unimplemented; }

	// Opens a regular file for reading; null when it is missing or not a regular file.
	virtual IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite = false) = 0;
	// Opens a regular file for writing (created when missing; emptied unless bAppend,
	// which starts at the end). Null for a read-only file or a missing directory.
	virtual IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) = 0;

	// Directories.
	virtual bool DirectoryExists(const TCHAR* Directory) = 0;
	// True when the directory exists afterwards (also when it existed before).
	virtual bool CreateDirectory(const TCHAR* Directory) = 0;
	// Deletes an empty directory.
	virtual bool DeleteDirectory(const TCHAR* Directory) = 0;

	virtual FFileStatData GetStatData(const TCHAR* FilenameOrDirectory) = 0;

	// Visits the entries of one directory (not "." or ".."), in name order, each as
	// Directory + "/" + name. Answers false when the directory cannot be read or a
	// visit asked to stop.
	virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) = 0;
	virtual bool IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitor& Visitor) = 0;
	bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitorFunc Visitor);
	bool IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitorFunc Visitor);

	// Every entry below Directory, depth first, each directory reported before its
	// contents. Symbolic links to directories are reported but never entered.
	virtual bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor);
	virtual bool IterateDirectoryStatRecursively(const TCHAR* Directory, FDirectoryStatVisitor& Visitor);
	bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitorFunc Visitor);
	bool IterateDirectoryStatRecursively(const TCHAR* Directory, FDirectoryStatVisitorFunc Visitor);

	// Deletes a directory with everything in it; symbolic links are removed, never
	// followed. True when the directory is gone afterwards.
	virtual bool DeleteDirectoryRecursively(const TCHAR* Directory);
	// Creates every missing level. True when the directory exists afterwards.
	virtual bool CreateDirectoryTree(const TCHAR* Directory);
	// Copies From over To (To is created or replaced; its directory must exist).
	// A read-only To is not replaced.
	virtual bool CopyFile(const TCHAR* To, const TCHAR* From,
		EPlatformFileRead ReadFlags = EPlatformFileRead::None, EPlatformFileWrite WriteFlags = EPlatformFileWrite::None);
	// Copies every file below Source into the same place below DestinationDirectory,
	// creating directories as needed. An existing destination file is replaced only
	// with bOverwriteAllExisting; otherwise the copy fails before anything is written.
	virtual bool CopyDirectoryTree(const TCHAR* DestinationDirectory, const TCHAR* Source, bool bOverwriteAllExisting);

	// Full paths of the files directly in Directory whose name ends with FileExtension
	// (case-sensitive, no wildcards; empty or null takes every file). Appends.
	virtual void FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension);
	virtual void FindFilesRecursively(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension);

	virtual FString ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename);
	virtual FString ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename);
};

// A layer that hands every primitive to its lower layer. Layers derive from it and
// override what they change; the composite operations (recursive iteration and
// deletion, trees, copies, listings) run on this layer's own primitives.
class FForwardingPlatformFile : public IPlatformFile
{
public:
	bool Initialize(IPlatformFile* Inner, const TCHAR* CmdLine) override;
	IPlatformFile* GetLowerLevel() override { return LowerLevel.load(std::memory_order_acquire); }
	void SetLowerLevel(IPlatformFile* NewLowerLevel) override { LowerLevel.store(NewLowerLevel, std::memory_order_release); }

	bool FileExists(const TCHAR* Filename) override { return Lower().FileExists(Filename); }
	int64 FileSize(const TCHAR* Filename) override { return Lower().FileSize(Filename); }
	bool DeleteFile(const TCHAR* Filename) override { return Lower().DeleteFile(Filename); }
	bool IsReadOnly(const TCHAR* Filename) override { return Lower().IsReadOnly(Filename); }
	bool MoveFile(const TCHAR* To, const TCHAR* From) override { return Lower().MoveFile(To, From); }
	bool ReplaceFile(const TCHAR* To, const TCHAR* From) override { return Lower().ReplaceFile(To, From); }
	bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) override { return Lower().SetReadOnly(Filename, bNewReadOnlyValue); }
	FDateTime GetTimeStamp(const TCHAR* Filename) override { return Lower().GetTimeStamp(Filename); }
	void SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) override { Lower().SetTimeStamp(Filename, DateTime); }
	FDateTime GetAccessTimeStamp(const TCHAR* Filename) override { return Lower().GetAccessTimeStamp(Filename); }
	FString GetFilenameOnDisk(const TCHAR* Filename) override { return Lower().GetFilenameOnDisk(Filename); }
	ESymlinkResult IsSymlink(const TCHAR* Filename) override { return Lower().IsSymlink(Filename); }
	IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite = false) override { return Lower().OpenRead(Filename, bAllowWrite); }
	IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) override { return Lower().OpenWrite(Filename, bAppend, bAllowRead); }
	bool DirectoryExists(const TCHAR* Directory) override { return Lower().DirectoryExists(Directory); }
	bool CreateDirectory(const TCHAR* Directory) override { return Lower().CreateDirectory(Directory); }
	bool DeleteDirectory(const TCHAR* Directory) override { return Lower().DeleteDirectory(Directory); }
	FFileStatData GetStatData(const TCHAR* FilenameOrDirectory) override { return Lower().GetStatData(FilenameOrDirectory); }
	bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override { return Lower().IterateDirectory(Directory, Visitor); }
	bool IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitor& Visitor) override { return Lower().IterateDirectoryStat(Directory, Visitor); }
	using IPlatformFile::IterateDirectory;
	using IPlatformFile::IterateDirectoryStat;
	using IPlatformFile::IterateDirectoryRecursively;
	using IPlatformFile::IterateDirectoryStatRecursively;
	FString ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename) override { return Lower().ConvertToAbsolutePathForExternalAppForRead(Filename); }
	FString ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename) override { return Lower().ConvertToAbsolutePathForExternalAppForWrite(Filename); }

protected:
	// The lower layer; a forwarding layer without one is a programming error.
	IPlatformFile& Lower();

private:
	std::atomic<IPlatformFile*> LowerLevel{nullptr};
};
