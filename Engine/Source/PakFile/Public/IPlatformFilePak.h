// The pak platform file layer: packages mounted with a mount point and an order answer file
// queries before the layer below. Lookups go through each package's hash maps; a package
// mounted with a higher order shadows one with a lower order.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "HAL/PlatformFile.h"

#include "PakEntry.h"
#include "PakReader.h"

#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

// An opened package: its index, entries and mount point.
class FPakFile
{
public:
	// Opens Filename through PlatformFile (the .pak itself is read through that layer).
	// Encrypted packages take their key from the process-wide key store.
	FPakFile(IPlatformFile* PlatformFile, const TCHAR* Filename, bool bIsSigned = false, bool bLoadIndex = true);
	// An in-memory package (tests, tools).
	FPakFile(std::shared_ptr<const std::vector<uint8_t>> Bytes, const TCHAR* Filename);

	bool IsValid() const { return Reader && Reader->IsValid(); }
	// Why the package is not valid (empty when it is).
	FString GetError() const;
	const FString& GetFilename() const { return Filename; }
	int64 TotalSize() const { return Reader ? Reader->TotalSize() : 0; }
	FPakGuid GetEncryptionKeyGuid() const { return Reader ? Reader->GetInfo().EncryptionKeyGuid : FPakGuid(); }

	// Ends with "/" (or is empty).
	const FString& GetMountPoint() const { return MountPoint; }
	void SetMountPoint(const TCHAR* InMountPoint);

	// Files (and with bIncludeDirectories directories, ending in "/") at or below InPath,
	// a full path that starts with the mount point; results are full paths, in index order.
	void FindPrunedFilesAtPath(const TCHAR* InPath, TArray<FString>& OutFiles, bool bIncludeFiles = true,
		bool bIncludeDirectories = false, bool bRecursive = false) const;

	// Walks the index in order; delete records are skipped unless asked for.
	class FFilenameIterator
	{
	public:
		FFilenameIterator(const FPakFile& InPak, bool bInIncludeDeleted = false);
		explicit operator bool() const;
		FFilenameIterator& operator++();
		// Path relative to the mount point.
		FString Filename() const;
		const FPakEntry& Info() const;

	private:
		void Skip();
		const FPakFile& Pak;
		bool bIncludeDeleted;
		size_t Index = 0;
	};

	const FPakReader* GetReader() const { return Reader.get(); }

private:
	FString Filename;
	FString MountPoint;
	std::unique_ptr<FPakReader> Reader;
};

class FPakPlatformFile : public FForwardingPlatformFile
{
public:
	static const TCHAR* GetTypeName() { return TEXT("PakFile"); }

	FPakPlatformFile();
	~FPakPlatformFile() override;

	const TCHAR* GetName() const override { return GetTypeName(); }
	bool ShouldBeUsed(IPlatformFile* Inner, const TCHAR* CmdLine) const override;
	// Puts the layer over Inner. Mounts nothing by itself.
	bool Initialize(IPlatformFile* Inner, const TCHAR* CmdLine) override;

	// Opens the package through the layer below and adds it to the list by PakOrder (higher
	// first; equal orders keep mount order). InPath, when given, replaces the package's own
	// mount point. A package already mounted (same file) is not mounted again: the call
	// answers true and leaves the first mount as it was.
	bool Mount(const TCHAR* InPakFilename, uint32 PakOrder, const TCHAR* InPath = nullptr, bool bLoadIndex = true);
	bool Unmount(const TCHAR* InPakFilename);
	bool IsMounted(const TCHAR* InPakFilename) const;
	// File names as given to Mount, in list order; copied under the list lock.
	void GetMountedPakFilenames(TArray<FString>& OutPakFilenames) const;

	bool FileExists(const TCHAR* Filename) override;
	int64 FileSize(const TCHAR* Filename) override;
	bool DeleteFile(const TCHAR* Filename) override;
	bool IsReadOnly(const TCHAR* Filename) override;
	bool MoveFile(const TCHAR* To, const TCHAR* From) override;
	bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) override;
	FDateTime GetTimeStamp(const TCHAR* Filename) override;
	FDateTime GetAccessTimeStamp(const TCHAR* Filename) override;
	IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite = false) override;
	bool DirectoryExists(const TCHAR* Directory) override;
	bool DeleteDirectory(const TCHAR* Directory) override;
	FFileStatData GetStatData(const TCHAR* FilenameOrDirectory) override;
	// Package entries first (each name once, higher orders first), then what the layer
	// below has that no package has.
	bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override;
	bool IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitor& Visitor) override;
	using FForwardingPlatformFile::IterateDirectory;
	using FForwardingPlatformFile::IterateDirectoryStat;

private:
	struct FMounted;
	struct FFound;
	bool FindInPaks(const TCHAR* Filename, FFound& Out) const;
	bool DirectoryInPaks(const std::string& FullDirectory) const;
	bool IterateInternal(const TCHAR* Directory, const std::function<bool(const FString&, bool, const FFileStatData*)>& Visit, bool bWantStat);

	mutable std::shared_mutex ListLock;
	std::vector<std::shared_ptr<FMounted>> PakList;
};
