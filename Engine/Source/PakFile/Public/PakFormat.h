// Layout of the pak container, version 11. Every constant of the format lives here.
// All numbers on disk are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PakFormat
{
	// Footer ("pak info"), the last FooterSize bytes of the file, in this order:
	//   key GUID (4 x uint32), encrypted-index flag (uint8), magic (uint32), version (int32),
	//   index offset (int64), index size (int64), index SHA-1 (20 bytes),
	//   compression method names (MaxCompressionMethods x 32 bytes, NUL-padded).
	inline constexpr uint32_t Magic = 0x5A6F12E1u;
	inline constexpr int32_t Version = 11;
	inline constexpr int32_t MaxCompressionMethods = 5;
	inline constexpr int32_t CompressionMethodNameLen = 32;
	inline constexpr int32_t HashSize = 20;
	inline constexpr int32_t GuidSize = 16;
	inline constexpr int64_t FooterSize = GuidSize + 1 + 4 + 4 + 8 + 8 + HashSize
		+ int64_t(MaxCompressionMethods) * CompressionMethodNameLen; // 221

	// Offsets inside the footer.
	inline constexpr int64_t FooterGuidOffset = 0;
	inline constexpr int64_t FooterEncryptedIndexOffset = 16;
	inline constexpr int64_t FooterMagicOffset = 17;
	inline constexpr int64_t FooterVersionOffset = 21;
	inline constexpr int64_t FooterIndexOffsetOffset = 25;
	inline constexpr int64_t FooterIndexSizeOffset = 33;
	inline constexpr int64_t FooterIndexHashOffset = 41;
	inline constexpr int64_t FooterCompressionNamesOffset = 61;

	// Compression method index 0 means "stored"; n > 0 names footer method n - 1.
	inline constexpr uint32_t CompressionNone = 0;
	inline constexpr const char* CompressionNameZlib = "Zlib";
	inline constexpr const char* CompressionNameGzip = "Gzip";

	// Entry flags (uint8).
	inline constexpr uint8_t FlagEncrypted = 0x01;
	inline constexpr uint8_t FlagDeleted = 0x02;

	// AES-256-ECB: index and data are encrypted in whole 16-byte blocks.
	inline constexpr int32_t AesBlockSize = 16;
	inline constexpr int32_t AesKeySize = 32;

	// Default compression block size of the writer.
	inline constexpr uint32_t DefaultCompressionBlockSize = 64 * 1024;

	// Encoded entry bit field (uint32):
	//   bit 31      offset fits in 32 bits
	//   bit 30      uncompressed size fits in 32 bits
	//   bit 29      size fits in 32 bits
	//   bits 23-28  compression method index
	//   bit 22      encrypted
	//   bits 6-21   compression block count
	//   bits 0-5    compression block size / 2048; 0x3F: a uint32 block size follows the bit field
	// then offset, uncompressed size and (compressed entries only) size, each 32 or 64 bits;
	// then, when there is more than one block or the entry is encrypted, one uint32 per block
	// with the block's compressed (unpadded) length.
	inline constexpr uint32_t EncodedOffset32Bit = 1u << 31;
	inline constexpr uint32_t EncodedUncompressedSize32Bit = 1u << 30;
	inline constexpr uint32_t EncodedSize32Bit = 1u << 29;
	inline constexpr int32_t EncodedCompressionShift = 23;
	inline constexpr uint32_t EncodedCompressionMask = 0x3F;
	inline constexpr uint32_t EncodedEncrypted = 1u << 22;
	inline constexpr int32_t EncodedBlockCountShift = 6;
	inline constexpr uint32_t EncodedBlockCountMask = 0xFFFF;
	inline constexpr uint32_t EncodedBlockSizeMask = 0x3F;
	inline constexpr int32_t EncodedBlockSizeShift = 11;

	// A directory index location: >= 0 is a byte offset into the encoded entries,
	// < 0 is -(i + 1) for entry i of the list of full (non-encodable) entries.
	inline constexpr int32_t InvalidLocation = INT32_MIN;

	// Path hash: FNV-1a 64 over the lower-case path relative to the mount point, as UTF-16LE
	// code units, starting from FnvOffset + seed.
	inline constexpr uint64_t FnvOffset = 0xcbf29ce484222325ull;
	inline constexpr uint64_t FnvPrime = 0x00000100000001b3ull;

	// Serialised size of an entry record: offset, size, uncompressed size (3 x int64),
	// compression method (uint32), SHA-1, [block count (int32) + blocks (2 x int64 each)],
	// flags (uint8), block size (uint32).
	inline constexpr int64_t EntryRecordBaseSize = 8 + 8 + 8 + 4 + HashSize + 1 + 4; // 53
	inline constexpr int64_t EntryRecordBlockSize = 16;

	inline constexpr int64_t EntryRecordSize(bool bCompressed, int64_t NumBlocks)
	{
		return EntryRecordBaseSize + (bCompressed ? 4 + NumBlocks * EntryRecordBlockSize : 0);
	}

	// Limits our reader puts on what a file may claim.
	inline constexpr uint32_t MaxCompressionBlockSize = 16u * 1024 * 1024;
	// zlib cannot expand a stream by more than about 1032:1.
	inline constexpr int64_t MaxCompressionRatio = 1100;

	// Default mount point of packages written by our tools.
	inline constexpr const char* DefaultMountPoint = "../../../";
	inline constexpr const char* RootDirectory = "/";
}
