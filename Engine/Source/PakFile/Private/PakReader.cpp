/*
 * Opens a package, finds its files and directories, and reads the data of its entries. Load checks
 * the footer, decrypts and hashes the primary index and passes it on to be parsed into EntryList;
 * the secondary indexes then fill the lookup tables that refer to entries by position. OpenEntry
 * gives each reader an archive and decryptor of its own, while the checked states are shared among
 * readers of one package. The first read hashes the whole entry before any byte is handed out.
 * EntryList must stay unchanged after loading, because pointers into it are given to callers.
 */
#include "PakReader.h"

#include "PakBytes.h"
#include "PakCrypto.h"
#include "PakEntryChecks.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace
{
	using PakBytes::AlignAes;
	using PakBytes::AsciiLower;

	// One component of a stored path: no separators, no "." or "..", nothing a path could
	// use to reach outside the package's mount point.
	bool IsValidComponent(std::string_view Name)
	{
		if (Name.empty() || Name == "." || Name == "..") return false;
		for (char C : Name)
		{
			if (C == '/' || C == '\\' || C == ':' || C == '\0') return false;
		}
		return true;
	}

	// A stored directory: "/" for the root, else components each followed by "/".
	bool IsValidDirectory(std::string_view Dir)
	{
		if (Dir == PakFormat::RootDirectory) return true;
		if (Dir.empty() || Dir.back() != '/') return false;
		size_t Start = 0;
		while (Start < Dir.size())
		{
			// The last character is known to be "/", so find always succeeds. A doubled slash as
			// in "a//b/" fails on the empty component between them.
			const size_t Slash = Dir.find('/', Start);
			if (!IsValidComponent(Dir.substr(Start, Slash - Start))) return false;
			Start = Slash + 1;
		}
		return true;
	}

	// An empty name passes, as an unused slot; ValidateEntry refuses entries that refer to such a
	// slot. Bytes from 0x80 up fail whether char is signed or not, being either negative or above
	// 0x7E.
	bool ValidCompressionName(const std::string& Name)
	{
		for (char C : Name)
		{
			if (C < 0x21 || C > 0x7E) return false;
		}
		return true;
	}
}

FPakReader::FPakReader(FPakArchiveFactory InFactory, FPakKeyLookup InKeys)
	: Factory(std::move(InFactory)), Keys(std::move(InKeys))
{
	bValid = Load();
	if (!bValid)
	{
		// Loading can fail halfway through a table, so all of them are emptied and nobody sees
		// part of an index. Error keeps the reason.
		EntryList.clear();
		FileList.clear();
		FileByPath.clear();
		EntryByPathHash.clear();
		DirectoryByPath.clear();
		EncodedOffsetToEntry.clear();
	}
}

FPakReader::~FPakReader()
{
	// Entry readers also hold shares of Ahead, so dropping ours would not stop the workers. They
	// have to be finished before EntryList is destroyed.
	if (Ahead) Ahead->Cancel();
}

void FPakReader::EnableCheckAhead(int32_t Threads)
{
	// Only the first call on a valid reader has an effect. Readers opened before it keep working,
	// but do not trigger checks ahead.
	if (!bValid || Ahead) return;
	// hardware_concurrency may answer 0 when the number is unknown; the clamp turns that into one
	// thread and caps large machines at 16.
	if (Threads <= 0) Threads = int32_t(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
	std::vector<int32_t> Order;
	Order.reserve(FileList.size());
	// The order comes from the directory index; without one the list is empty and there is nothing
	// to hand to the workers in advance.
	for (const FFile& File : FileList) Order.push_back(File.EntryIndex);
	Ahead = std::make_shared<FPakCheckAhead>(Factory, Key, EntryList, std::move(Order), Checks, Threads);
}

bool FPakReader::Fail(std::string Reason)
{
	// Returning false lets a caller record the reason and give up in one statement.
	Error = std::move(Reason);
	return false;
}

bool FPakReader::Load()
{
	// Cleared first, so that an error left by some earlier call is not reported as the reason for
	// this one.
	errno = 0;
	std::unique_ptr<IPakArchive> Archive = Factory ? Factory() : nullptr;
	if (!Archive)
	{
		// Saved at once, because building the message may itself change errno.
		const int Why = errno;
		return Fail(Why != 0 ? std::string("cannot open the file: ") + std::strerror(Why) : std::string("cannot open the file"));
	}
	FileSize = Archive->Size();
	if (FileSize < PakFormat::FooterSize) return Fail("not a pak file, or truncated (shorter than a pak footer)");

	uint8_t Footer[PakFormat::FooterSize];
	if (!Archive->ReadAt(FileSize - PakFormat::FooterSize, Footer, PakFormat::FooterSize)) return Fail("cannot read the footer");
	PakBytes::FReader R(Footer, sizeof(Footer));
	// These reads follow the byte order of the footer and cannot be rearranged. The values are
	// judged only afterwards, which lets the magic be tested before the fields in front of it.
	R.Guid(Info.EncryptionKeyGuid);
	const uint8_t EncryptedFlag = R.U8();
	Info.Magic = R.U32();
	Info.Version = R.I32();
	Info.IndexOffset = R.I64();
	Info.IndexSize = R.I64();
	R.Hash(Info.IndexHash);
	// What the file is comes first: garbage or a cut package has no magic where the footer goes.
	if (Info.Magic != PakFormat::Magic) return Fail("not a pak file, or truncated (no pak footer at its end)");
	if (Info.Version != PakFormat::Version) return Fail("unsupported pak version " + std::to_string(Info.Version));
	if (EncryptedFlag > 1) return Fail("damaged footer");
	for (std::string& Name : Info.CompressionMethods)
	{
		char Raw[PakFormat::CompressionMethodNameLen];
		R.Bytes(Raw, sizeof(Raw));
		// A name may fill its whole field without a terminating zero, hence the bounded length.
		Name.assign(Raw, strnlen(Raw, sizeof(Raw)));
		if (!ValidCompressionName(Name)) return Fail("damaged compression method name");
	}
	Info.bEncryptedIndex = EncryptedFlag == 1;

	const int64_t DataEnd = FileSize - PakFormat::FooterSize;
	// Testing the size against the space left avoids an overflowing sum: with DataEnd 1000 and an
	// offset of 900, a size of 200 exceeds 100 and is refused. This also limits the buffer
	// allocated below to the size of the file.
	if (Info.IndexOffset < 0 || Info.IndexSize <= 0 || Info.IndexOffset > DataEnd || Info.IndexSize > DataEnd - Info.IndexOffset)
	{
		return Fail("index lies outside the file");
	}
	// Looked up even for a plain index, because single entries can be encrypted all the same. A
	// missing key is an error here only when the index itself needs it.
	if (Keys) Key = Keys(Info.EncryptionKeyGuid);
	if (Info.bEncryptedIndex)
	{
		if (Info.IndexSize % PakFormat::AesBlockSize != 0) return Fail("encrypted index size is not a whole number of blocks");
		if (!Key) return Fail("the index is encrypted and no key is registered for its GUID");
	}

	std::vector<uint8_t> Index(size_t(Info.IndexSize));
	if (!Archive->ReadAt(Info.IndexOffset, Index.data(), Info.IndexSize)) return Fail("cannot read the index");
	if (Info.bEncryptedIndex && !PakCrypto::FAes(*Key, false).Process(Index.data(), Index.size())) return Fail("cannot decrypt the index");
	// The hash covers the plaintext, so decryption has to come first, and a wrong key shows up as
	// a mismatch at this point.
	if (PakCrypto::Sha1(Index.data(), Index.size()) != Info.IndexHash)
	{
		return Fail(Info.bEncryptedIndex ? "index hash mismatch (damaged package or wrong key)" : "index hash mismatch (damaged package)");
	}
	return ParsePrimaryIndex(Index);
}

bool FPakReader::ParsePrimaryIndex(const std::vector<uint8_t>& Bytes)
{
	PakBytes::FReader R(Bytes.data(), Bytes.size());
	MountPoint = R.String();
	NumEntries = R.I32();
	PathHashSeed = R.U64();
	bHasPathHashIndex = R.Bool32();
	if (bHasPathHashIndex)
	{
		PathHashIndexOffset = R.I64();
		PathHashIndexSize = R.I64();
		R.Hash(PathHashIndexHash);
	}
	bHasDirectoryIndex = R.Bool32();
	if (bHasDirectoryIndex)
	{
		DirectoryIndexOffset = R.I64();
		DirectoryIndexSize = R.I64();
		R.Hash(DirectoryIndexHash);
	}
	const int32_t EncodedSize = R.I32();
	if (!R.Ok() || EncodedSize < 0 || size_t(EncodedSize) > R.Remaining()) return Fail("damaged primary index");
	// The encoded entries are decoded after the full entries, from their own span.
	const size_t EncodedStart = R.Tell();
	// The full entries follow the encoded ones in the file but go into EntryList first, so this
	// second reader starts past the encoded span.
	PakBytes::FReader Rest(Bytes.data() + EncodedStart + size_t(EncodedSize), Bytes.size() - EncodedStart - size_t(EncodedSize));
	const int32_t NumFull = Rest.I32();
	// Dividing the remaining bytes by the smallest record size limits the count before reserve, so
	// a damaged count cannot ask for more memory than the index could justify.
	if (!Rest.Ok() || NumFull < 0 || size_t(NumFull) > Rest.Remaining() / size_t(PakFormat::EntryRecordBaseSize)) return Fail("damaged list of full entries");
	EntryList.reserve(size_t(NumFull));
	for (int32_t I = 0; I < NumFull; ++I)
	{
		FPakEntry Entry;
		if (!PakBytes::ReadEntryRecord(Rest, Entry)) return Fail("damaged full entry");
		EntryList.push_back(std::move(Entry));
	}
	// An encrypted index is padded to whole AES blocks, so fewer than one block of trailing bytes
	// is accepted; a plain index must end exactly here.
	const size_t Padding = Rest.Remaining();
	if (!Rest.Ok() || Padding >= size_t(Info.bEncryptedIndex ? PakFormat::AesBlockSize : 1)) return Fail("damaged primary index (trailing bytes)");
	if (NumEntries < 0) return Fail("damaged entry count");

	PakBytes::FReader Encoded(Bytes.data() + EncodedStart, size_t(EncodedSize));
	while (Encoded.Remaining() > 0)
	{
		// Indexes refer to an encoded entry by its byte offset in this span. With 3 full entries
		// and encoded ones of 12 and 20 bytes, offset 0 maps to entry 3 and offset 12 to entry 4.
		const int32_t Start = int32_t(Encoded.Tell());
		FPakEntry Entry;
		if (!PakBytes::DecodeEntry(Encoded, Entry)) return Fail("damaged encoded entry");
		EncodedOffsetToEntry.emplace(Start, int32_t(EntryList.size()));
		EntryList.push_back(std::move(Entry));
		++NumEncodedEntries;
	}

	// Done once for all entries at loading. Later reads divide by the block size and index the
	// block list without testing these fields again.
	for (const FPakEntry& Entry : EntryList)
	{
		std::string Why;
		if (!ValidateEntry(Entry, Why)) return Fail("damaged entry: " + Why);
	}

	if (!MountPoint.empty() && MountPoint.back() != '/') MountPoint += '/';

	// Without either index no entry could be found, so only an empty package may do without both.
	if (!bHasDirectoryIndex && !bHasPathHashIndex && NumEntries != 0) return Fail("no index to find the entries by");
	if (bHasPathHashIndex)
	{
		std::vector<uint8_t> Blob;
		if (!LoadSecondaryIndex(PathHashIndexOffset, PathHashIndexSize, PathHashIndexHash, Blob, "path-hash index")) return false;
		if (!ParsePathHashIndex(Blob)) return false;
	}
	if (bHasDirectoryIndex)
	{
		std::vector<uint8_t> Blob;
		if (!LoadSecondaryIndex(DirectoryIndexOffset, DirectoryIndexSize, DirectoryIndexHash, Blob, "directory index")) return false;
		if (!ParseDirectoryIndex(Blob)) return false;
		if (FileList.size() != size_t(NumEntries)) return Fail("directory index disagrees with the entry count");
	}
	// The root exists even when the package is empty or has no directory index.
	DirectoryByPath.try_emplace(std::string());
	// Created last, since the number of states is fixed to the number of entries from here on.
	Checks = std::make_shared<FPakEntryChecks>(EntryList.size());
	return true;
}

bool FPakReader::LoadSecondaryIndex(int64_t Offset, int64_t Size, const FPakHash& Hash, std::vector<uint8_t>& Out, const char* What)
{
	// The same overflow-proof range test as for the primary index, except that an empty secondary
	// index is allowed.
	const int64_t DataEnd = FileSize - PakFormat::FooterSize;
	if (Offset < 0 || Size < 0 || Offset > DataEnd || Size > DataEnd - Offset) return Fail(std::string(What) + " lies outside the file");
	if (Info.bEncryptedIndex && Size % PakFormat::AesBlockSize != 0) return Fail(std::string(What) + " is not a whole number of blocks");
	std::unique_ptr<IPakArchive> Archive = Factory();
	if (!Archive) return Fail("cannot open the file");
	Out.resize(size_t(Size));
	if (!Archive->ReadAt(Offset, Out.data(), Size)) return Fail(std::string("cannot read the ") + What);
	if (Info.bEncryptedIndex && !PakCrypto::FAes(*Key, false).Process(Out.data(), Out.size())) return Fail(std::string("cannot decrypt the ") + What);
	if (PakCrypto::Sha1(Out.data(), Out.size()) != Hash) return Fail(std::string(What) + " hash mismatch (damaged package)");
	return true;
}

bool FPakReader::ResolveLocation(int32_t Location, int32_t& OutEntryIndex) const
{
	// Zero and above is the offset of an encoded entry and must hit the start of one exactly.
	// Negative values count full entries from -1: -1 is entry 0 and -3 is entry 2.
	if (Location >= 0)
	{
		const auto It = EncodedOffsetToEntry.find(Location);
		if (It == EncodedOffsetToEntry.end()) return false;
		OutEntryIndex = It->second;
		return true;
	}
	if (Location == PakFormat::InvalidLocation) return false;
	// Widened before negating, as the lowest 32-bit value has no positive counterpart.
	const int64_t FullIndex = -int64_t(Location) - 1;
	// Full entries occupy the front of EntryList, so their number is the total less the encoded
	// ones; a larger index would reach into those.
	if (FullIndex >= int64_t(EntryList.size()) - NumEncodedEntries) return false;
	OutEntryIndex = int32_t(FullIndex);
	return true;
}

bool FPakReader::ParsePathHashIndex(const std::vector<uint8_t>& Bytes)
{
	PakBytes::FReader R(Bytes.data(), Bytes.size());
	const int32_t Count = R.I32();
	// Each pair takes 12 bytes, 8 for the hash and 4 for the location, which bounds the count
	// before the table is reserved.
	if (!R.Ok() || Count < 0 || size_t(Count) > R.Remaining() / 12) return Fail("damaged path-hash index");
	if (Count != NumEntries) return Fail("path-hash index disagrees with the entry count");
	EntryByPathHash.reserve(size_t(Count));
	for (int32_t I = 0; I < Count; ++I)
	{
		const uint64_t Hash = R.U64();
		const int32_t Location = R.I32();
		int32_t EntryIndex = 0;
		if (!R.Ok() || !ResolveLocation(Location, EntryIndex)) return Fail("damaged path-hash index location");
		// Two entries under one hash could not be told apart by a lookup, so the package is
		// refused.
		if (!EntryByPathHash.emplace(Hash, EntryIndex).second) return Fail("duplicate path hash");
	}
	// What follows the pairs (a pruned directory index) is not needed for lookups.
	return true;
}

bool FPakReader::ParseDirectoryIndex(const std::vector<uint8_t>& Bytes)
{
	PakBytes::FReader R(Bytes.data(), Bytes.size());
	const int32_t NumDirectories = R.I32();
	// A directory record is taken to need at least 8 bytes, as is a file record below, so damaged
	// counts fail before the loops start.
	if (!R.Ok() || NumDirectories < 0 || size_t(NumDirectories) > R.Remaining() / 8) return Fail("damaged directory index");
	for (int32_t D = 0; D < NumDirectories; ++D)
	{
		std::string Directory = R.String();
		const int32_t NumFiles = R.I32();
		if (!R.Ok() || NumFiles < 0 || size_t(NumFiles) > R.Remaining() / 8) return Fail("damaged directory index");
		if (!IsValidDirectory(Directory)) return Fail("directory name not allowed: " + Directory);
		// The root is stored as "/" but kept as an empty string here, so that directory plus name
		// gives the relative path without a leading slash.
		if (Directory == PakFormat::RootDirectory) Directory.clear();

		// Register the directory and every parent, each parent listing its child once.
		std::string Key = AsciiLower(Directory);
		std::string Child = Directory;
		while (DirectoryByPath.find(Key) == DirectoryByPath.end())
		{
			DirectoryByPath.try_emplace(Key);
			if (Key.empty()) break;
			const size_t ParentEnd = Key.rfind('/', Key.size() - 2);
			const std::string ParentKey = ParentEnd == std::string::npos ? std::string() : Key.substr(0, ParentEnd + 1);
			DirectoryByPath[ParentKey].Directories.push_back(Child);
			Key = ParentKey;
			Child = Child.substr(0, ParentKey.size());
			if (DirectoryByPath.find(Key) != DirectoryByPath.end()) break;
		}

		for (int32_t F = 0; F < NumFiles; ++F)
		{
			std::string Name = R.String();
			const int32_t Location = R.I32();
			int32_t EntryIndex = 0;
			if (!R.Ok()) return Fail("damaged directory index");
			if (!IsValidComponent(Name)) return Fail("file name not allowed: " + Name);
			if (!ResolveLocation(Location, EntryIndex)) return Fail("damaged directory index location");
			if (!AddFile(Directory, std::move(Name), EntryIndex)) return Fail("duplicate file in the directory index");
		}
	}
	if (R.Remaining() >= size_t(Info.bEncryptedIndex ? PakFormat::AesBlockSize : 1)) return Fail("damaged directory index (trailing bytes)");
	return true;
}

bool FPakReader::AddFile(std::string Directory, std::string Name, int32_t EntryIndex)
{
	std::string Path = Directory + Name;
	const int32_t FileIndex = int32_t(FileList.size());
	// The lower-case path is the key and makes lookups ignore case; two files differing only in
	// case therefore count as duplicates. FileList keeps the stored spelling for listings.
	if (!FileByPath.emplace(AsciiLower(Path), FileIndex).second) return false;
	DirectoryByPath[AsciiLower(Directory)].Files.push_back(FileIndex);
	FileList.push_back({std::move(Path), EntryIndex});
	return true;
}

bool FPakReader::ValidateEntry(const FPakEntry& E, std::string& Why) const
{
	// A delete record has no data to locate, so none of the tests below apply to it.
	if (E.IsDeleteRecord()) return true;
	if (E.IsCompressed())
	{
		// Method numbers start at 1, hence the -1 when indexing the names.
		if (E.CompressionMethodIndex > uint32_t(PakFormat::MaxCompressionMethods)
			|| Info.CompressionMethods[E.CompressionMethodIndex - 1].empty())
		{
			Why = "unknown compression method index";
			return false;
		}
	}
	const int64_t Record = E.RecordSize();
	// Entries lie in the data area, before the primary index.
	if (E.Offset > Info.IndexOffset || Record > Info.IndexOffset - E.Offset || E.StoredSize() > Info.IndexOffset - E.Offset - Record)
	{
		Why = "data lies outside the data area";
		return false;
	}
	if (!E.IsCompressed())
	{
		if (E.Size != E.UncompressedSize || !E.CompressionBlocks.empty())
		{
			Why = "stored entry with differing sizes";
			return false;
		}
		return true;
	}
	if (E.CompressionBlockSize == 0 || E.CompressionBlockSize > PakFormat::MaxCompressionBlockSize)
	{
		Why = "compression block size out of range";
		return false;
	}
	// Rounds up so that a partial last block counts: 150000 bytes in blocks of 65536 make 3.
	const int64_t Blocks = (E.UncompressedSize + E.CompressionBlockSize - 1) / E.CompressionBlockSize;
	if (int64_t(E.CompressionBlocks.size()) != Blocks)
	{
		Why = "block count disagrees with the sizes";
		return false;
	}
	if (E.UncompressedSize > E.Size * PakFormat::MaxCompressionRatio)
	{
		Why = "uncompressed size beyond what the data can hold";
		return false;
	}
	// Block positions count from the start of the entry's record, so the first block has to begin
	// right behind it, and each next one where the previous ended. Gaps and overlaps both fail
	// this test.
	int64_t Expected = Record;
	for (const FPakCompressedBlock& Block : E.CompressionBlocks)
	{
		if (Block.CompressedStart != Expected || Block.CompressedEnd <= Block.CompressedStart
			|| Block.CompressedEnd - Block.CompressedStart > E.Size)
		{
			Why = "damaged compression block";
			return false;
		}
		const int64_t Length = Block.CompressedEnd - Block.CompressedStart;
		if (uint64_t(Length) > compressBound(uLong(E.CompressionBlockSize)))
		{
			Why = "compression block longer than a compressed block can be";
			return false;
		}
		// Encrypted blocks are padded separately: one of 100 bytes occupies 112, and the next must
		// start after those.
		Expected += E.IsEncrypted() ? AlignAes(Length) : Length;
		if (Expected - Record > E.Size)
		{
			Why = "compression blocks exceed the entry";
			return false;
		}
	}
	if (Expected - Record != E.Size)
	{
		Why = "compression blocks disagree with the entry size";
		return false;
	}
	return true;
}

std::string FPakReader::DirectoryKey(std::string_view RelativeDir)
{
	while (!RelativeDir.empty() && RelativeDir.front() == '/') RelativeDir.remove_prefix(1);
	// Brings a path into the form of the table's keys: "/Maps" becomes "maps/", and an empty path
	// or "/" becomes the empty root key.
	std::string Key = AsciiLower(RelativeDir);
	if (!Key.empty() && Key.back() != '/') Key += '/';
	return Key;
}

// RelativePath must not begin with "/", since nothing is stripped here as it is for directories.
// *OutEntry is set for delete records too, stays untouched when nothing is found, and points into
// this reader.
FPakReader::EFindResult FPakReader::Find(std::string_view RelativePath, const FPakEntry** OutEntry) const
{
	if (!bValid) return EFindResult::NotFound;
	int32_t EntryIndex = -1;
	// The directory index takes precedence when the package has both; the path hashes then serve
	// only as a check at loading.
	if (bHasDirectoryIndex)
	{
		const auto It = FileByPath.find(AsciiLower(RelativePath));
		if (It == FileByPath.end()) return EFindResult::NotFound;
		EntryIndex = FileList[size_t(It->second)].EntryIndex;
	}
	else
	{
		const auto It = EntryByPathHash.find(HashPath(RelativePath, PathHashSeed));
		if (It == EntryByPathHash.end()) return EFindResult::NotFound;
		EntryIndex = It->second;
	}
	const FPakEntry& Entry = EntryList[size_t(EntryIndex)];
	if (OutEntry) *OutEntry = &Entry;
	return Entry.IsDeleteRecord() ? EFindResult::FoundDeleted : EFindResult::Found;
}

bool FPakReader::DirectoryExists(std::string_view RelativeDir) const
{
	return bValid && DirectoryByPath.find(DirectoryKey(RelativeDir)) != DirectoryByPath.end();
}

const FPakReader::FDirectoryListing* FPakReader::ListDirectory(std::string_view RelativeDir) const
{
	if (!bValid) return nullptr;
	const auto It = DirectoryByPath.find(DirectoryKey(RelativeDir));
	return It == DirectoryByPath.end() ? nullptr : &It->second;
}

uint64_t FPakReader::HashPath(std::string_view RelativePath, uint64_t Seed)
{
	std::u16string Wide;
	PakBytes::Utf8ToUtf16(AsciiLower(RelativePath), Wide);
	// The seed shifts the starting value, so the same path hashes differently under another seed;
	// lookups have to use the one stored in the package.
	uint64_t Hash = PakFormat::FnvOffset + Seed;
	for (char16_t C : Wide)
	{
		// Each UTF-16 unit goes in low byte first, whatever the machine's byte order, because the
		// result has to equal the stored hashes.
		Hash = (Hash ^ uint8_t(C)) * PakFormat::FnvPrime;
		Hash = (Hash ^ uint8_t(C >> 8)) * PakFormat::FnvPrime;
	}
	return Hash;
}

std::unique_ptr<FPakEntryReader> FPakReader::OpenEntry(const FPakEntry& E) const
{
	if (!bValid || E.IsDeleteRecord()) return nullptr;
	if (E.IsEncrypted() && !Key) return nullptr;

	std::unique_ptr<FPakEntryReader> Reader(new FPakEntryReader());
	if (E.IsCompressed())
	{
		// An unsupported method fails only here, on opening such an entry; the rest of the package
		// stays usable.
		const std::string Name = AsciiLower(Info.CompressionMethods[E.CompressionMethodIndex - 1]);
		if (Name == AsciiLower(PakFormat::CompressionNameZlib)) Reader->Method = FPakEntryReader::EMethod::Zlib;
		else if (Name == AsciiLower(PakFormat::CompressionNameGzip)) Reader->Method = FPakEntryReader::EMethod::Gzip;
		else return nullptr;
	}
	// Every entry reader gets its own archive, so readers on different threads do not disturb each
	// other's file position.
	Reader->Archive = Factory();
	if (!Reader->Archive) return nullptr;

	// The record in front of the data repeats the index; a disagreement is damage.
	FPakEntry Stored;
	if (!PakEntryCheck::ReadRecord(*Reader->Archive, E, Stored)) return nullptr;

	Reader->Entry = E;
	Reader->ExpectedHash = Stored.Hash;
	Reader->Key = Key;
	// Stored data is addressed from here, while compression blocks already count the record in and
	// are addressed from the entry's offset.
	Reader->DataStart = E.Offset + E.RecordSize();
	if (E.IsEncrypted()) Reader->Decryptor = std::make_unique<PakCrypto::FAes>(*Key, false);
	// Entries are handed out by reference into EntryList; a copy gets a checked state of its own.
	if (&E >= EntryList.data() && &E < EntryList.data() + EntryList.size())
	{
		// Sharing the states means an entry is hashed once for the package, however many readers
		// open it.
		Reader->Checks = Checks;
		Reader->Ahead = Ahead;
		Reader->EntryIndex = size_t(&E - EntryList.data());
	}
	else
	{
		Reader->Checks = std::make_shared<FPakEntryChecks>(1);
	}
	// An empty entry may never be read, so its check takes place now and damage shows up as a
	// failed open.
	if (E.Size == 0 && !Reader->EnsureChecked()) return nullptr;
	return Reader;
}

FPakEntryReader::~FPakEntryReader() = default;

bool FPakEntryReader::EnsureChecked()
{
	// Remembers the verdict for this reader, so a failed entry keeps failing without being hashed
	// again. Nothing here or in the read buffers is guarded, so one reader must not serve two
	// threads at once.
	if (!bChecked)
	{
		bChecked = true;
		// Workers start on the entries after this one while this thread checks its own.
		if (Ahead) Ahead->Touched(EntryIndex);
		bBroken = !Checks->Ensure(EntryIndex, [this] { return PakEntryCheck::DataMatches(*Archive, Entry, ExpectedHash, Key); });
	}
	return !bBroken;
}

bool FPakEntryReader::Read(int64_t Position, void* Dest, int64_t Len)
{
	if (Position < 0 || Len < 0 || Position > Entry.UncompressedSize || Len > Entry.UncompressedSize - Position) return false;
	// Comes before the zero-length test, so even an empty read reports a damaged entry.
	if (!EnsureChecked()) return false;
	if (Len == 0) return true;
	uint8_t* Out = static_cast<uint8_t*>(Dest);
	return Method == EMethod::Stored ? ReadStored(Position, Out, Len) : ReadCompressed(Position, Out, Len);
}

bool FPakEntryReader::ReadStored(int64_t Position, uint8_t* Dest, int64_t Len)
{
	if (!Entry.IsEncrypted()) return Archive->ReadAt(DataStart + Position, Dest, Len);

	constexpr int64_t Chunk = 64 * 1024;
	while (Len > 0)
	{
		// AES works on whole blocks, so the range is widened to block borders. For Position 20 and
		// Len 10 it becomes 16 to 32, of which 4 bytes are skipped and 10 copied.
		const int64_t AlignedStart = Position & ~int64_t(PakFormat::AesBlockSize - 1);
		// Long reads proceed in pieces of at most 64 KiB, which bounds Scratch. After the first
		// piece Position lies on a block border.
		const int64_t AlignedEnd = std::min(AlignAes(Position + Len), AlignedStart + Chunk);
		const size_t Bytes = size_t(AlignedEnd - AlignedStart);
		Scratch.resize(Bytes);
		if (!Archive->ReadAt(DataStart + AlignedStart, Scratch.data(), int64_t(Bytes)) || !Decryptor->Process(Scratch.data(), Bytes))
		{
			return false;
		}
		const int64_t Skip = Position - AlignedStart;
		const int64_t Take = std::min(Len, AlignedEnd - Position);
		std::memcpy(Dest, Scratch.data() + Skip, size_t(Take));
		Dest += Take;
		Position += Take;
		Len -= Take;
	}
	return true;
}

bool FPakEntryReader::ReadCompressed(int64_t Position, uint8_t* Dest, int64_t Len)
{
	const int64_t BlockSize = Entry.CompressionBlockSize;
	while (Len > 0)
	{
		// With blocks of 65536, reading 70000 bytes from position 70000 starts in block 1 at 4464,
		// takes 61072 bytes there and the other 8928 from the start of block 2.
		const size_t Block = size_t(Position / BlockSize);
		if (!DecodeBlock(Block)) return false;
		const int64_t InBlock = Position - int64_t(Block) * BlockSize;
		const int64_t Take = std::min(Len, int64_t(BlockData.size()) - InBlock);
		std::memcpy(Dest, BlockData.data() + InBlock, size_t(Take));
		Dest += Take;
		Position += Take;
		Len -= Take;
	}
	return true;
}

bool FPakEntryReader::DecodeBlock(size_t BlockIndex)
{
	// Small reads in sequence mostly stay within one block, which is then inflated only once.
	if (CachedBlock == BlockIndex) return true;
	// The buffers are about to be overwritten. Forgetting the old number first keeps a failure
	// below from passing off partial data as a decoded block.
	CachedBlock = SIZE_MAX;
	const FPakCompressedBlock& Block = Entry.CompressionBlocks[BlockIndex];
	const int64_t Length = Block.CompressedEnd - Block.CompressedStart;
	// The padding has to be read and decrypted with the block, but only Length bytes of it are
	// given to inflate.
	const int64_t Stored = Entry.IsEncrypted() ? AlignAes(Length) : Length;
	Scratch.resize(size_t(Stored));
	if (!Archive->ReadAt(Entry.Offset + Block.CompressedStart, Scratch.data(), Stored)) return false;
	if (Entry.IsEncrypted() && !Decryptor->Process(Scratch.data(), Scratch.size())) return false;

	const int64_t BlockSize = Entry.CompressionBlockSize;
	// Every block but the last is full: of 150000 bytes in blocks of 65536, block 2 holds 18928.
	const int64_t Expected = std::min(BlockSize, Entry.UncompressedSize - int64_t(BlockIndex) * BlockSize);
	BlockData.resize(size_t(Expected));

	z_stream Stream{};
	// 15 selects the largest window with a zlib header; adding 16 makes zlib expect a gzip header
	// instead.
	if (inflateInit2(&Stream, Method == EMethod::Gzip ? 15 + 16 : 15) != Z_OK) return false;
	Stream.next_in = Scratch.data();
	Stream.avail_in = uInt(Length);
	Stream.next_out = BlockData.data();
	Stream.avail_out = uInt(Expected);
	const int Result = inflate(&Stream, Z_FINISH);
	// The stream has to end exactly at the expected size with no input left over; a shorter or
	// longer one is treated as damage.
	const bool bOk = Result == Z_STREAM_END && Stream.total_out == uLong(Expected) && Stream.avail_in == 0;
	// Called before the verdict is acted on, so zlib's state is freed on failure as well.
	inflateEnd(&Stream);
	if (!bOk) return false;
	// Set only now that BlockData holds the complete block.
	CachedBlock = BlockIndex;
	return true;
}
