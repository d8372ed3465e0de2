// Reads a pak container: footer, primary index, path-hash and full-directory indexes, entries.
// Anything the file claims is checked against the file before it is used; a damaged package
// is reported invalid (with a reason) and never read out of bounds.
#pragma once

#include "PakArchive.h"
#include "PakEntry.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class FPakEntryReader;
class FPakEntryChecks;
class FPakCheckAhead;
namespace PakCrypto { class FAes; }

// Finds the AES key for a package's key GUID.
using FPakKeyLookup = std::function<std::optional<FPakAesKey>(const FPakGuid&)>;

class FPakReader
{
public:
	struct FFile
	{
		std::string Path;       // relative to the mount point, as stored (e.g. "Content/Maps/A.umap")
		int32_t EntryIndex = 0; // into Entries()
	};

	enum class EFindResult { NotFound, Found, FoundDeleted };

	// Reads and checks the footer and every index. Keys come from Keys (may be empty).
	FPakReader(FPakArchiveFactory Factory, FPakKeyLookup Keys);
	~FPakReader();

	bool IsValid() const { return bValid; }
	// Why the package is not valid; empty when it is.
	const std::string& GetError() const { return Error; }

	int64_t TotalSize() const { return FileSize; }
	const FPakInfo& GetInfo() const { return Info; }
	const std::string& GetMountPoint() const { return MountPoint; }
	uint64_t GetPathHashSeed() const { return PathHashSeed; }
	bool HasFullDirectoryIndex() const { return bHasDirectoryIndex; }

	// Every file of the directory index (delete records included), in index order.
	const std::vector<FFile>& Files() const { return FileList; }
	const std::vector<FPakEntry>& Entries() const { return EntryList; }

	// Lookups by path relative to the mount point; letter case of A-Z is ignored.
	EFindResult Find(std::string_view RelativePath, const FPakEntry** OutEntry = nullptr) const;
	// Directory relative to the mount point, with or without a trailing "/"; "" is the root.
	bool DirectoryExists(std::string_view RelativeDir) const;

	// Direct children of a directory (relative, "" for the root), in index order.
	struct FDirectoryListing
	{
		std::vector<int32_t> Files;           // indexes into Files()
		std::vector<std::string> Directories; // relative paths with a trailing "/"
	};
	const FDirectoryListing* ListDirectory(std::string_view RelativeDir) const;

	// From now on, when a reader starts on an entry, the entries after it (in Files() order)
	// are checked on Threads worker threads (0: one per core, up to 16), so that a reader
	// walking the package finds them checked. Call before handing out entry readers.
	void EnableCheckAhead(int32_t Threads = 0);

	// A reader of one entry's content (decompressed, decrypted); null when it cannot be read
	// (its record disagrees with the index, its method is unsupported, its key is missing).
	std::unique_ptr<FPakEntryReader> OpenEntry(const FPakEntry& Entry) const;

	// The path hash our writer stores: FNV-1a 64 over lower-case UTF-16LE, offset + seed.
	static uint64_t HashPath(std::string_view RelativePath, uint64_t Seed);

	// Turns a directory path into the canonical lookup key ("a/b/", root "").
	static std::string DirectoryKey(std::string_view RelativeDir);

private:
	bool Load();
	bool Fail(std::string Reason);
	bool ParsePrimaryIndex(const std::vector<uint8_t>& Bytes);
	bool LoadSecondaryIndex(int64_t Offset, int64_t Size, const FPakHash& Hash, std::vector<uint8_t>& Out, const char* What);
	bool ParseDirectoryIndex(const std::vector<uint8_t>& Bytes);
	bool ParsePathHashIndex(const std::vector<uint8_t>& Bytes);
	bool ResolveLocation(int32_t Location, int32_t& OutEntryIndex) const;
	bool ValidateEntry(const FPakEntry& Entry, std::string& Why) const;
	bool AddFile(std::string Directory, std::string Name, int32_t EntryIndex);

	FPakArchiveFactory Factory;
	FPakKeyLookup Keys;
	std::optional<FPakAesKey> Key;
	bool bValid = false;
	std::string Error;
	int64_t FileSize = 0;
	FPakInfo Info;
	std::string MountPoint;
	int32_t NumEntries = 0;
	uint64_t PathHashSeed = 0;
	bool bHasPathHashIndex = false;
	bool bHasDirectoryIndex = false;
	int64_t PathHashIndexOffset = 0, PathHashIndexSize = 0;
	FPakHash PathHashIndexHash{};
	int64_t DirectoryIndexOffset = 0, DirectoryIndexSize = 0;
	FPakHash DirectoryIndexHash{};

	std::vector<FPakEntry> EntryList;
	// Which entries have been checked against their SHA-1 and with what result, shared with
	// the entry readers so that each entry is hashed once per opened package.
	std::shared_ptr<FPakEntryChecks> Checks;
	std::shared_ptr<FPakCheckAhead> Ahead;
	std::unordered_map<int32_t, int32_t> EncodedOffsetToEntry;
	int32_t NumEncodedEntries = 0;

	std::vector<FFile> FileList;
	std::unordered_map<std::string, int32_t> FileByPath;        // lower-case relative path -> FileList
	std::unordered_map<uint64_t, int32_t> EntryByPathHash;      // used when there is no directory index
	std::unordered_map<std::string, FDirectoryListing> DirectoryByPath; // lower-case key -> children
};

// Reads one entry's uncompressed bytes. Not thread-safe; open one per thread.
// The first read of any part of an entry checks the whole entry against its SHA-1 before a
// byte is handed out; an entry that fails fails that read and every later one, through any
// reader of the same opened package. An entry that passed is not hashed again.
class FPakEntryReader
{
public:
	~FPakEntryReader();
	int64_t Size() const { return Entry.UncompressedSize; }
	bool Read(int64_t Position, void* Dest, int64_t Len);

private:
	friend class FPakReader;
	FPakEntryReader() = default;
	bool EnsureChecked();
	bool ReadStored(int64_t Position, uint8_t* Dest, int64_t Len);
	bool ReadCompressed(int64_t Position, uint8_t* Dest, int64_t Len);
	bool DecodeBlock(size_t BlockIndex);

	std::unique_ptr<IPakArchive> Archive;
	FPakEntry Entry;
	FPakHash ExpectedHash{};
	std::optional<FPakAesKey> Key;
	enum class EMethod { Stored, Zlib, Gzip } Method = EMethod::Stored;
	int64_t DataStart = 0;
	bool bBroken = false;
	bool bChecked = false;
	std::shared_ptr<FPakEntryChecks> Checks;
	std::shared_ptr<FPakCheckAhead> Ahead;
	size_t EntryIndex = 0;

	std::unique_ptr<PakCrypto::FAes> Decryptor;
	std::vector<uint8_t> Scratch;
	std::vector<uint8_t> BlockData;
	size_t CachedBlock = SIZE_MAX;
};
