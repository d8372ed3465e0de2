// In-memory forms of the pak container's footer and entries.
#pragma once

#include "PakFormat.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Identity of an AES key: the GUID written in a package's footer.
struct FPakGuid
{
	uint32_t A = 0, B = 0, C = 0, D = 0;

	bool IsZero() const { return (A | B | C | D) == 0; }
	friend bool operator==(const FPakGuid&, const FPakGuid&) = default;
	friend auto operator<=>(const FPakGuid&, const FPakGuid&) = default;
};

using FPakAesKey = std::array<uint8_t, PakFormat::AesKeySize>;
using FPakHash = std::array<uint8_t, PakFormat::HashSize>;

struct FPakInfo
{
	FPakGuid EncryptionKeyGuid;
	bool bEncryptedIndex = false;
	uint32_t Magic = PakFormat::Magic;
	int32_t Version = PakFormat::Version;
	int64_t IndexOffset = 0;
	int64_t IndexSize = 0;
	FPakHash IndexHash{};
	// Footer method n - 1 is compression method index n; empty names are unused slots.
	std::array<std::string, PakFormat::MaxCompressionMethods> CompressionMethods;
};

struct FPakCompressedBlock
{
	// Relative to the entry's offset (the start of its record in the data area).
	int64_t CompressedStart = 0;
	int64_t CompressedEnd = 0;
	friend bool operator==(const FPakCompressedBlock&, const FPakCompressedBlock&) = default;
};

struct FPakEntry
{
	// Where the entry's record starts in the file.
	int64_t Offset = 0;
	// Stored bytes after the record: the file's length when stored, all blocks (with their
	// encryption padding) when compressed.
	int64_t Size = 0;
	int64_t UncompressedSize = 0;
	uint32_t CompressionMethodIndex = PakFormat::CompressionNone;
	// SHA-1 over the Size plaintext bytes after the record; encoded entries carry none.
	FPakHash Hash{};
	bool bHasHash = false;
	std::vector<FPakCompressedBlock> CompressionBlocks;
	uint32_t CompressionBlockSize = 0;
	uint8_t Flags = 0;

	bool IsEncrypted() const { return (Flags & PakFormat::FlagEncrypted) != 0; }
	bool IsDeleteRecord() const { return (Flags & PakFormat::FlagDeleted) != 0; }
	bool IsCompressed() const { return CompressionMethodIndex != PakFormat::CompressionNone; }

	int64_t RecordSize() const
	{
		return PakFormat::EntryRecordSize(IsCompressed(), int64_t(CompressionBlocks.size()));
	}

	// Bytes the entry takes after its record, padding included.
	int64_t StoredSize() const
	{
		if (!IsCompressed() && IsEncrypted())
		{
			return (Size + PakFormat::AesBlockSize - 1) & ~int64_t(PakFormat::AesBlockSize - 1);
		}
		return Size;
	}
};
