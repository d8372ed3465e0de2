/*
 * Builds a pak archive from queued files and delete records, into memory or a file on disk. Inputs
 * are validated and queued first; the write pass then appends the data records, the primary index,
 * the optional path hash and directory indexes, and a footer. Output is strictly sequential, so
 * the sink's running position supplies the offsets stored in the indexes. A per-input location
 * number links both lookup indexes to the entries held in the primary index.
 */
#include "PakWriter.h"

#include "PakBytes.h"
#include "PakCrypto.h"
#include "PakReader.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace
{
	using PakBytes::AlignAes;

	// Splits on '/' and checks each part, so "/a" and "a//b" fail on an empty part and "a/../b"
	// fails on "..".
	bool ValidRelativePath(const std::string& Path)
	{
		if (Path.empty() || Path.back() == '/') return false;
		size_t Start = 0;
		while (true)
		{
			const size_t Slash = Path.find('/', Start);
			const std::string Part = Path.substr(Start, Slash == std::string::npos ? std::string::npos : Slash - Start);
			// The explicit length 3 keeps the NUL in the rejected set; without it the string would
			// end before it.
			if (Part.empty() || Part == "." || Part == ".." || Part.find_first_of(std::string("\\:\0", 3)) != std::string::npos) return false;
			if (Slash == std::string::npos) break;
			Start = Slash + 1;
		}
		std::u16string Wide;
		return PakBytes::Utf8ToUtf16(Path, Wide);
	}

	// A zero from fread means end of file or an error, and only ferror tells them apart. On a read
	// error Out may hold partial data.
	bool ReadDiskFile(const std::string& Path, std::vector<uint8_t>& Out)
	{
		FILE* File = std::fopen(Path.c_str(), "rb");
		if (!File) return false;
		Out.clear();
		std::vector<uint8_t> Buffer(1 << 16);
		size_t Got = 0;
		while ((Got = std::fread(Buffer.data(), 1, Buffer.size(), File)) > 0) Out.insert(Out.end(), Buffer.data(), Buffer.data() + Got);
		const bool bOk = !std::ferror(File);
		std::fclose(File);
		return bOk;
	}

	// Returning false lets a failing caller report and return in one statement; a null Error just
	// drops the text.
	bool SetError(std::string* Error, std::string Text)
	{
		if (Error) *Error = std::move(Text);
		return false;
	}

	void PadForAes(std::vector<uint8_t>& Bytes)
	{
		Bytes.resize(size_t(AlignAes(int64_t(Bytes.size()))), 0);
	}

	struct FDirectoryFiles
	{
		std::string Directory;
		// File name without its directory, paired with its value from Locations in WriteTo.
		std::vector<std::pair<std::string, int32_t>> Files;
	};
}

// Appends to Memory when it is set, otherwise to Fd; it owns neither, so the caller closes the
// descriptor.
struct FPakWriter::FSink
{
	std::vector<uint8_t>* Memory = nullptr;
	int Fd = -1;
	// Advances only after a complete write, and counts from zero, so the target must start out
	// empty.
	int64_t Pos = 0;

	bool Write(const void* Data, size_t Len)
	{
		const uint8_t* P = static_cast<const uint8_t*>(Data);
		if (Memory)
		{
			Memory->insert(Memory->end(), P, P + Len);
		}
		else
		{
			size_t Left = Len;
			// write may take fewer bytes than asked, so the loop resumes after the part accepted.
			// An interrupted call is retried.
			while (Left > 0)
			{
				const ssize_t Done = ::write(Fd, P, Left);
				if (Done < 0 && errno == EINTR) continue;
				if (Done <= 0) return false;
				P += Done;
				Left -= size_t(Done);
			}
		}
		Pos += int64_t(Len);
		return true;
	}
	bool Write(const std::vector<uint8_t>& Bytes) { return Write(Bytes.data(), Bytes.size()); }
};

FPakWriter::FPakWriter(FPakWriterOptions InOptions) : Options(std::move(InOptions))
{
	if (!Options.MountPoint.empty() && Options.MountPoint.back() != '/') Options.MountPoint += '/';
	// A zero block size would keep the compression loop in WriteTo from ever advancing.
	if (Options.CompressionBlockSize == 0 || Options.CompressionBlockSize > PakFormat::MaxCompressionBlockSize)
	{
		Options.CompressionBlockSize = PakFormat::DefaultCompressionBlockSize;
	}
}

// Paths differing only in ASCII case count as duplicates, so one path cannot be both a file and a
// delete record. A rejected input leaves the queue unchanged.
bool FPakWriter::AddInput(FInput Input)
{
	if (!ValidRelativePath(Input.Path)) return false;
	std::string Lower = PakBytes::AsciiLower(Input.Path);
	for (const std::string& Existing : LowerPaths)
	{
		if (Existing == Lower) return false;
	}
	LowerPaths.push_back(std::move(Lower));
	Inputs.push_back(std::move(Input));
	return true;
}

bool FPakWriter::AddFile(const std::string& RelativePath, std::vector<uint8_t> Data)
{
	FInput Input;
	Input.Path = RelativePath;
	Input.Data = std::move(Data);
	return AddInput(std::move(Input));
}

// Only the disk path is kept here; WriteTo reads the file, so it must still exist then.
bool FPakWriter::AddFileFromDisk(const std::string& RelativePath, const std::string& DiskPath)
{
	FInput Input;
	Input.Path = RelativePath;
	Input.DiskPath = DiskPath;
	Input.bFromDisk = true;
	return AddInput(std::move(Input));
}

bool FPakWriter::AddDeleteRecord(const std::string& RelativePath)
{
	FInput Input;
	Input.Path = RelativePath;
	Input.bDelete = true;
	return AddInput(std::move(Input));
}

// Hashes the lowercased file name alone, so "Out/Game.pak" and "game.PAK" give the same seed.
uint64_t FPakWriter::DefaultPathHashSeed(const std::string& PakPath)
{
	const size_t Slash = PakPath.find_last_of("/\\");
	const std::string Name = PakBytes::AsciiLower(Slash == std::string::npos ? PakPath : PakPath.substr(Slash + 1));
	return crc32(0L, reinterpret_cast<const Bytef*>(Name.data()), uInt(Name.size()));
}

// There is no file name to derive a seed from, so an unset seed becomes 0. On failure Out may hold
// a partial pak.
bool FPakWriter::WriteToMemory(std::vector<uint8_t>& Out, std::string* Error)
{
	Out.clear();
	FSink Sink;
	Sink.Memory = &Out;
	return WriteTo(Sink, Options.PathHashSeed.value_or(0), Error);
}

// Writes to a temporary file beside the target and renames it only on success, so a failed write
// leaves an existing pak untouched.
bool FPakWriter::Write(const std::string& PakPath, std::string* Error)
{
	std::string Temp = PakPath + ".XXXXXX";
	const int Fd = ::mkstemp(Temp.data());
	if (Fd < 0) return SetError(Error, "cannot create " + Temp + ": " + std::strerror(errno));
	FSink Sink;
	Sink.Fd = Fd;
	bool bOk = WriteTo(Sink, Options.PathHashSeed.value_or(DefaultPathHashSeed(PakPath)), Error);
	// mkstemp creates the file with owner-only access, so the mode is widened here.
	bOk = (::fchmod(Fd, 0644) == 0) && bOk;
	// close comes first in the condition so that it runs even after a failure, while testing bOk
	// keeps the earlier error message.
	if (::close(Fd) != 0 && bOk) bOk = SetError(Error, "cannot write " + Temp);
	if (bOk && ::rename(Temp.c_str(), PakPath.c_str()) != 0) bOk = SetError(Error, "cannot rename to " + PakPath + ": " + std::strerror(errno));
	if (!bOk) ::unlink(Temp.c_str());
	return bOk;
}

bool FPakWriter::WriteTo(FSink& Sink, uint64_t Seed, std::string* Error)
{
	using namespace PakFormat;
	const bool bEncryptData = Options.bEncryptData;
	const bool bEncryptIndex = Options.bEncryptIndex;
	if ((bEncryptData || bEncryptIndex) && !Options.Key) return SetError(Error, "encryption needs a key");
	std::unique_ptr<PakCrypto::FAes> Encryptor;
	if (Options.Key) Encryptor = std::make_unique<PakCrypto::FAes>(*Options.Key, true);
	bool bAnyCompressed = false;

	// Data area: each entry's record (offset written as 0) followed by its stored bytes.
	std::vector<FPakEntry> Entries(Inputs.size());
	for (size_t I = 0; I < Inputs.size(); ++I)
	{
		FInput& Input = Inputs[I];
		FPakEntry& Entry = Entries[I];
		// A delete record puts nothing in the data area; it exists only in the indexes.
		if (Input.bDelete)
		{
			Entry.Flags = FlagDeleted;
			continue;
		}
		std::vector<uint8_t> Loaded;
		if (Input.bFromDisk && !ReadDiskFile(Input.DiskPath, Loaded)) return SetError(Error, "cannot read " + Input.DiskPath);
		std::vector<uint8_t>& Data = Input.bFromDisk ? Loaded : Input.Data;

		// Points at the entry's record, not at the stored bytes that follow it.
		Entry.Offset = Sink.Pos;
		Entry.UncompressedSize = int64_t(Data.size());
		std::vector<uint8_t> Stored;
		std::vector<int64_t> BlockLengths;
		if (Options.bCompress && !Data.empty())
		{
			const size_t BlockSize = Options.CompressionBlockSize;
			std::vector<uint8_t> Buffer(compressBound(uLong(BlockSize)));
			for (size_t Start = 0; Start < Data.size(); Start += BlockSize)
			{
				uLongf Length = uLongf(Buffer.size());
				const size_t Chunk = std::min(BlockSize, Data.size() - Start);
				if (compress2(Buffer.data(), &Length, Data.data() + Start, uLong(Chunk), Z_DEFAULT_COMPRESSION) != Z_OK)
				{
					return SetError(Error, "zlib failed on " + Input.Path);
				}
				Stored.insert(Stored.end(), Buffer.data(), Buffer.data() + Length);
				// Padding each block makes the next one start on an aligned boundary; BlockLengths
				// keeps the unpadded length.
				if (bEncryptData) PadForAes(Stored);
				BlockLengths.push_back(int64_t(Length));
			}
			// Falls back to raw storage unless compression, padding included, saves at least one
			// byte.
			if (Stored.size() >= Data.size() || BlockLengths.size() > size_t(INT32_MAX))
			{
				Stored.clear();
				BlockLengths.clear();
			}
		}

		if (!BlockLengths.empty())
		{
			bAnyCompressed = true;
			Entry.CompressionMethodIndex = 1;
			Entry.CompressionBlockSize = Options.CompressionBlockSize;
			Entry.Size = int64_t(Stored.size());
			// Block ranges count from the start of the entry's record. With a record of R bytes
			// and unencrypted blocks of 100 and 80, they are {R, R+100} and {R+100, R+180}.
			int64_t Start = EntryRecordSize(true, int64_t(BlockLengths.size()));
			for (int64_t Length : BlockLengths)
			{
				Entry.CompressionBlocks.push_back({Start, Start + Length});
				Start += bEncryptData ? AlignAes(Length) : Length;
			}
			// Covers the padding between blocks but is taken before encryption.
			Entry.Hash = PakCrypto::Sha1(Stored.data(), Stored.size());
		}
		else
		{
			// Unlike the compressed case, size and hash here leave out the padding added below.
			Entry.Size = Entry.UncompressedSize;
			Entry.Hash = PakCrypto::Sha1(Data.data(), Data.size());
			// In-memory input is copied rather than moved, so the same writer can write again.
			Stored = Input.bFromDisk ? std::move(Loaded) : Data;
			if (bEncryptData) PadForAes(Stored);
		}
		Entry.bHasHash = true;
		if (bEncryptData)
		{
			Entry.Flags |= FlagEncrypted;
			if (!Encryptor->Process(Stored.data(), Stored.size())) return SetError(Error, "encryption failed");
		}

		// A copy is zeroed so that Entry keeps its real offset for the index.
		FPakEntry Record = Entry;
		Record.Offset = 0;
		PakBytes::FWriter W;
		PakBytes::WriteEntryRecord(W, Record);
		if (!Sink.Write(W.Data) || !Sink.Write(Stored)) return SetError(Error, "write failed");
	}

	// Entries the encoding cannot hold (delete records among them) go to the full list.
	PakBytes::FWriter Encoded;
	std::vector<const FPakEntry*> FullEntries;
	std::vector<int32_t> Locations(Entries.size());
	for (size_t I = 0; I < Entries.size(); ++I)
	{
		const size_t Before = Encoded.Data.size();
		if (Encoded.Data.size() <= size_t(INT32_MAX) && PakBytes::EncodeEntry(Encoded, Entries[I]))
		{
			Locations[I] = int32_t(Before);
		}
		else
		{
			// Drops any bytes a failed EncodeEntry left behind, so later offsets stay right.
			Encoded.Data.resize(Before);
			FullEntries.push_back(&Entries[I]);
			// Full-list positions are negative and start at one: the first is -1, the second -2.
			// Zero and up remain byte offsets into Encoded.
			Locations[I] = -int32_t(FullEntries.size());
		}
	}
	if (Encoded.Data.size() > size_t(INT32_MAX)) return SetError(Error, "too many entries");

	// Full-directory index: every directory once (parents before children), files in input order.
	std::vector<FDirectoryFiles> Directories;
	std::unordered_map<std::string, size_t> DirectoryIndex;
	// Returns the directory's position, adding it if new. Lookup ignores ASCII case and the first
	// spelling wins, so "Maps/" and "maps/" share one entry.
	auto AddDirectory = [&](const std::string& Directory) -> size_t
	{
		const std::string Key = PakBytes::AsciiLower(Directory);
		const auto Found = DirectoryIndex.find(Key);
		if (Found != DirectoryIndex.end()) return Found->second;
		DirectoryIndex.emplace(Key, Directories.size());
		Directories.push_back({Directory, {}});
		return Directories.size() - 1;
	};
	AddDirectory(RootDirectory);
	PakBytes::FWriter PathHashes;
	PathHashes.I32(int32_t(Inputs.size()));
	std::unordered_set<uint64_t> SeenHashes;
	for (size_t I = 0; I < Inputs.size(); ++I)
	{
		const std::string& Path = Inputs[I].Path;
		// For "A/B/c.txt" this adds "A/" and then "A/B/"; the file is listed under "A/B/" only.
		for (size_t Slash = Path.find('/'); Slash != std::string::npos; Slash = Path.find('/', Slash + 1))
		{
			AddDirectory(Path.substr(0, Slash + 1));
		}
		const size_t LastSlash = Path.rfind('/');
		const std::string Directory = LastSlash == std::string::npos ? std::string(RootDirectory) : Path.substr(0, LastSlash + 1);
		Directories[AddDirectory(Directory)].Files.emplace_back(Path.substr(LastSlash == std::string::npos ? 0 : LastSlash + 1), Locations[I]);

		const uint64_t Hash = FPakReader::HashPath(Path, Seed);
		// Two paths with one hash could not be told apart in the index, so the whole write fails,
		// even when that index is turned off.
		if (!SeenHashes.insert(Hash).second) return SetError(Error, "path hash collision on " + Path + "; try another seed");
		PathHashes.U64(Hash);
		PathHashes.I32(Locations[I]);
	}
	PathHashes.I32(0); // empty pruned directory index

	PakBytes::FWriter DirectoryBlob;
	DirectoryBlob.I32(int32_t(Directories.size()));
	for (const FDirectoryFiles& Directory : Directories)
	{
		DirectoryBlob.String(Directory.Directory);
		DirectoryBlob.I32(int32_t(Directory.Files.size()));
		for (const auto& [Name, Location] : Directory.Files)
		{
			DirectoryBlob.String(Name);
			DirectoryBlob.I32(Location);
		}
	}

	// Pads, hashes, then encrypts in place; the hash therefore covers the padded plaintext.
	auto Seal = [&](std::vector<uint8_t>& Blob, FPakHash& Hash) -> bool
	{
		if (bEncryptIndex) PadForAes(Blob);
		Hash = PakCrypto::Sha1(Blob.data(), Blob.size());
		return !bEncryptIndex || Encryptor->Process(Blob.data(), Blob.size());
	};
	FPakHash PathHashHash{}, DirectoryHash{};
	std::vector<uint8_t> PathHashBlob = std::move(PathHashes.Data);
	std::vector<uint8_t> DirectoryIndexBlob = std::move(DirectoryBlob.Data);
	if (!Seal(PathHashBlob, PathHashHash) || !Seal(DirectoryIndexBlob, DirectoryHash)) return SetError(Error, "encryption failed");

	// The offsets have a fixed width, so the result's size does not depend on their values.
	auto BuildPrimary = [&](int64_t PathHashOffset, int64_t DirectoryOffset)
	{
		PakBytes::FWriter W;
		W.String(Options.MountPoint);
		W.I32(int32_t(Inputs.size()));
		W.U64(Seed);
		W.Bool32(Options.bWritePathHashIndex);
		if (Options.bWritePathHashIndex)
		{
			W.I64(PathHashOffset);
			W.I64(int64_t(PathHashBlob.size()));
			W.Hash(PathHashHash);
		}
		W.Bool32(Options.bWriteDirectoryIndex);
		if (Options.bWriteDirectoryIndex)
		{
			W.I64(DirectoryOffset);
			W.I64(int64_t(DirectoryIndexBlob.size()));
			W.Hash(DirectoryHash);
		}
		W.I32(int32_t(Encoded.Data.size()));
		W.Bytes(Encoded.Data.data(), Encoded.Data.size());
		W.I32(int32_t(FullEntries.size()));
		for (const FPakEntry* Entry : FullEntries) PakBytes::WriteEntryRecord(W, *Entry);
		return std::move(W.Data);
	};

	FPakInfo Info;
	Info.IndexOffset = Sink.Pos;
	// A first pass with dummy offsets measures the index, because the real offsets depend on its
	// size. Unencrypted, an index at 1000 of 300 bytes puts the path hashes at 1300; if those take
	// 40, directories start at 1340.
	const size_t PrimarySize = BuildPrimary(0, 0).size();
	const int64_t PathHashOffset = Info.IndexOffset + (bEncryptIndex ? AlignAes(int64_t(PrimarySize)) : int64_t(PrimarySize));
	const int64_t DirectoryOffset = PathHashOffset + (Options.bWritePathHashIndex ? int64_t(PathHashBlob.size()) : 0);
	std::vector<uint8_t> Primary = BuildPrimary(PathHashOffset, DirectoryOffset);
	if (!Seal(Primary, Info.IndexHash)) return SetError(Error, "encryption failed");
	Info.IndexSize = int64_t(Primary.size());
	// These three writes must keep the order assumed by the offsets computed above.
	if (!Sink.Write(Primary)) return SetError(Error, "write failed");
	if (Options.bWritePathHashIndex && !Sink.Write(PathHashBlob)) return SetError(Error, "write failed");
	if (Options.bWriteDirectoryIndex && !Sink.Write(DirectoryIndexBlob)) return SetError(Error, "write failed");

	PakBytes::FWriter Footer;
	Footer.Guid((bEncryptData || bEncryptIndex) ? Options.KeyGuid : FPakGuid());
	Footer.U8(bEncryptIndex ? 1 : 0);
	Footer.U32(Magic);
	Footer.I32(Version);
	Footer.I64(Info.IndexOffset);
	Footer.I64(Info.IndexSize);
	Footer.Hash(Info.IndexHash);
	// Every name slot is written, used or not, so the footer's size stays constant. Slot 0
	// corresponds to method index 1 in the entries.
	for (int32_t M = 0; M < MaxCompressionMethods; ++M)
	{
		char Name[CompressionMethodNameLen] = {};
		if (M == 0 && bAnyCompressed) std::strncpy(Name, CompressionNameZlib, sizeof(Name) - 1);
		Footer.Bytes(Name, sizeof(Name));
	}
	if (!Sink.Write(Footer.Data)) return SetError(Error, "write failed");
	return true;
}
