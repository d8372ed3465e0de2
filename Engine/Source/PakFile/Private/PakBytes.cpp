/*
 * Converts the container's strings and entry descriptions between bytes and memory. An entry has
 * two forms: the full record, which carries a hash and explicit block bounds, and a compact one
 * packed around a word of bit fields, from which block positions are recomputed. Each writer and
 * its reader must agree on field order and on which fields are left out. Counts are compared with
 * the bytes remaining before anything is allocated for them, and strings pass through the strict
 * UTF conversions here.
 */
#include "PakBytes.h"

namespace PakBytes
{
	namespace
	{
		// Larger values cannot describe a real file and would overflow the layout arithmetic.
		constexpr int64_t MaxLength = int64_t(1) << 56;

		// With each value at most 2^56, adding a few of them stays far below the int64_t limit.
		bool SaneLengths(const FPakEntry& E)
		{
			return E.Offset >= 0 && E.Offset <= MaxLength && E.Size >= 0 && E.Size <= MaxLength
				&& E.UncompressedSize >= 0 && E.UncompressedSize <= MaxLength;
		}
	}

	bool Utf8ToUtf16(std::string_view In, std::u16string& Out)
	{
		Out.clear();
		Out.reserve(In.size());
		for (size_t I = 0; I < In.size();)
		{
			const uint8_t C = uint8_t(In[I]);
			uint32_t Cp = 0;
			int Extra = 0;
			if (C < 0x80) { Cp = C; }
			else if ((C & 0xE0) == 0xC0) { Cp = C & 0x1F; Extra = 1; }
			else if ((C & 0xF0) == 0xE0) { Cp = C & 0x0F; Extra = 2; }
			else if ((C & 0xF8) == 0xF0) { Cp = C & 0x07; Extra = 3; }
			else return false;
			// The last continuation byte is at I + Extra and must lie inside the input: a
			// three-byte lead at index 0 of a two-byte string gives 0 + 2 >= 2 and fails.
			if (I + size_t(Extra) >= In.size() && Extra != 0) return false;
			for (int K = 1; K <= Extra; ++K)
			{
				const uint8_t N = uint8_t(In[I + K]);
				if ((N & 0xC0) != 0x80) return false;
				Cp = (Cp << 6) | (N & 0x3F);
			}
			static constexpr uint32_t MinForLength[4] = {0, 0x80, 0x800, 0x10000};
			// Refuses overlong forms, so each character has one spelling: C0 80 decodes to 0,
			// below the 0x80 needed for two bytes. Surrogate values and anything above U+10FFFF
			// are refused too.
			if (Cp < MinForLength[Extra] || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) return false;
			if (Cp >= 0x10000)
			{
				// U+1F600 leaves 0xF600; its upper bits 0x3D give 0xD83D and its low ten bits
				// 0x200 give 0xDE00.
				Cp -= 0x10000;
				Out.push_back(char16_t(0xD800 + (Cp >> 10)));
				Out.push_back(char16_t(0xDC00 + (Cp & 0x3FF)));
			}
			else
			{
				Out.push_back(char16_t(Cp));
			}
			I += 1 + Extra;
		}
		return true;
	}

	bool Utf16ToUtf8(std::u16string_view In, std::string& Out)
	{
		Out.clear();
		Out.reserve(In.size());
		for (size_t I = 0; I < In.size(); ++I)
		{
			uint32_t Cp = In[I];
			if (Cp >= 0xD800 && Cp <= 0xDBFF)
			{
				if (I + 1 >= In.size() || In[I + 1] < 0xDC00 || In[I + 1] > 0xDFFF) return false;
				Cp = 0x10000 + ((Cp - 0xD800) << 10) + (In[I + 1] - 0xDC00);
				// The pair used two units, so the low surrogate is skipped here in addition to the
				// loop's own step.
				++I;
			}
			else if (Cp >= 0xDC00 && Cp <= 0xDFFF)
			{
				return false;
			}
			if (Cp < 0x80) { Out.push_back(char(Cp)); }
			else if (Cp < 0x800) { Out.push_back(char(0xC0 | (Cp >> 6))); Out.push_back(char(0x80 | (Cp & 0x3F))); }
			else if (Cp < 0x10000)
			{
				// U+20AC becomes E2 82 AC: its top four bits, then two groups of six.
				Out.push_back(char(0xE0 | (Cp >> 12)));
				Out.push_back(char(0x80 | ((Cp >> 6) & 0x3F)));
				Out.push_back(char(0x80 | (Cp & 0x3F)));
			}
			else
			{
				Out.push_back(char(0xF0 | (Cp >> 18)));
				Out.push_back(char(0x80 | ((Cp >> 12) & 0x3F)));
				Out.push_back(char(0x80 | ((Cp >> 6) & 0x3F)));
				Out.push_back(char(0x80 | (Cp & 0x3F)));
			}
		}
		return true;
	}

	// Failure also returns an empty string, so callers must look at Ok() to tell it from an empty
	// field. The count -2 followed by E9 00 00 00 takes four bytes and gives U+00E9, which is C3
	// A9 in UTF-8.
	std::string FReader::String()
	{
		const int32_t N = I32();
		if (!bOk || N == 0) return {};
		// INT32_MIN has no positive counterpart; it can only be damage.
		if (N == INT32_MIN) { bOk = false; return {}; }
		const bool bWide = N < 0;
		const size_t Units = size_t(bWide ? -int64_t(N) : int64_t(N));
		const size_t UnitBytes = bWide ? 2 : 1;
		// Dividing the remaining bytes avoids overflow in Units * UnitBytes and bounds the
		// allocation below by the input's size.
		if (Units > Remaining() / UnitBytes) { bOk = false; return {}; }

		std::u16string Wide;
		Wide.resize(Units);
		for (size_t I = 0; I < Units; ++I)
		{
			Wide[I] = bWide ? char16_t(uint16_t(Data[Pos + 2 * I]) | uint16_t(Data[Pos + 2 * I + 1]) << 8)
			                : char16_t(Data[Pos + I]);
		}
		Pos += Units * UnitBytes;
		// Units is at least 1 here, because a count of zero has already returned, so back() is
		// valid.
		if (Wide.back() != 0) { bOk = false; return {}; }
		Wide.pop_back();
		if (Wide.find(char16_t(0)) != std::u16string::npos) { bOk = false; return {}; }
		std::string Out;
		if (!Utf16ToUtf8(Wide, Out)) { bOk = false; return {}; }
		return Out;
	}

	void FWriter::String(std::string_view Utf8)
	{
		if (Utf8.empty()) { I32(0); return; }
		bool bAscii = true;
		for (char C : Utf8) if (uint8_t(C) >= 0x80) bAscii = false;
		if (bAscii)
		{
			I32(int32_t(Utf8.size() + 1));
			Bytes(Utf8.data(), Utf8.size());
			U8(0);
			return;
		}
		// The reader takes single bytes as Latin-1, so UTF-8 bytes written as they are would come
		// back as other characters. The negative count includes the terminator: U+00E9 is written
		// as -2, E9 00, 00 00.
		std::u16string Wide;
		Utf8ToUtf16(Utf8, Wide);
		I32(-int32_t(Wide.size() + 1));
		for (char16_t C : Wide) { U8(uint8_t(C)); U8(uint8_t(C >> 8)); }
		U8(0); U8(0);
	}

	void WriteEntryRecord(FWriter& W, const FPakEntry& Entry)
	{
		W.I64(Entry.Offset);
		W.I64(Entry.Size);
		W.I64(Entry.UncompressedSize);
		W.U32(Entry.CompressionMethodIndex);
		W.Hash(Entry.Hash);
		// Only compressed entries have the block count and list, so the record's length depends on
		// the compression method. ReadEntryRecord makes the same choice.
		if (Entry.IsCompressed())
		{
			W.I32(int32_t(Entry.CompressionBlocks.size()));
			for (const FPakCompressedBlock& Block : Entry.CompressionBlocks)
			{
				W.I64(Block.CompressedStart);
				W.I64(Block.CompressedEnd);
			}
		}
		W.U8(Entry.Flags);
		W.U32(Entry.CompressionBlockSize);
	}

	bool ReadEntryRecord(FReader& R, FPakEntry& Out)
	{
		Out = FPakEntry();
		Out.Offset = R.I64();
		Out.Size = R.I64();
		Out.UncompressedSize = R.I64();
		Out.CompressionMethodIndex = R.U32();
		R.Hash(Out.Hash);
		Out.bHasHash = true;
		if (R.Ok() && Out.IsCompressed())
		{
			const int32_t NumBlocks = R.I32();
			// Checked before the resize so that a damaged count cannot ask for more blocks than
			// the input could hold. After a failed read Remaining() is 0.
			if (NumBlocks < 0 || size_t(NumBlocks) > R.Remaining() / PakFormat::EntryRecordBlockSize) return false;
			Out.CompressionBlocks.resize(size_t(NumBlocks));
			for (FPakCompressedBlock& Block : Out.CompressionBlocks)
			{
				Block.CompressedStart = R.I64();
				Block.CompressedEnd = R.I64();
			}
		}
		Out.Flags = R.U8();
		Out.CompressionBlockSize = R.U32();
		return R.Ok() && SaneLengths(Out);
	}

	// Every refusal comes before the first write, so on false W is unchanged and the caller can
	// store the entry in another form.
	bool EncodeEntry(FWriter& W, const FPakEntry& Entry)
	{
		using namespace PakFormat;
		const size_t NumBlocks = Entry.CompressionBlocks.size();
		// The compact form has a bit for encryption but for no other flag, and no way to mark a
		// delete record.
		if (Entry.IsDeleteRecord() || (Entry.Flags & ~FlagEncrypted) != 0) return false;
		if (Entry.CompressionMethodIndex > EncodedCompressionMask || NumBlocks > EncodedBlockCountMask) return false;
		if (Entry.Offset < 0 || Entry.Size < 0 || Entry.UncompressedSize < 0) return false;
		// The size of a stored entry is not written, and DecodeEntry copies it from the
		// uncompressed size, so the two must be equal.
		if (!Entry.IsCompressed() && (NumBlocks != 0 || Entry.Size != Entry.UncompressedSize)) return false;

		// Encoded blocks carry lengths only; their starts must follow from the layout.
		int64_t Start = Entry.RecordSize();
		for (const FPakCompressedBlock& Block : Entry.CompressionBlocks)
		{
			if (Block.CompressedStart != Start || Block.CompressedEnd < Start
				|| Block.CompressedEnd - Start > int64_t(UINT32_MAX))
			{
				return false;
			}
			// Encrypted blocks are padded to whole AES blocks: one of 100 bytes from S ends at S +
			// 100, but the next must start at S + 112.
			Start = Entry.IsEncrypted() ? Start + AlignAes(Block.CompressedEnd - Start) : Block.CompressedEnd;
		}

		const bool bOffset32 = Entry.Offset <= int64_t(UINT32_MAX);
		const bool bUncompressed32 = Entry.UncompressedSize <= int64_t(UINT32_MAX);
		const bool bSize32 = Entry.Size <= int64_t(UINT32_MAX);
		// All bits set means that the block size follows as its own field. It is used unless the
		// size is a multiple of the shift unit and its shifted value is below the mask, since a
		// value equal to the mask would read as the marker.
		uint32_t BlockSizeBits = EncodedBlockSizeMask;
		if ((Entry.CompressionBlockSize & ((1u << EncodedBlockSizeShift) - 1)) == 0
			&& (Entry.CompressionBlockSize >> EncodedBlockSizeShift) < EncodedBlockSizeMask)
		{
			BlockSizeBits = Entry.CompressionBlockSize >> EncodedBlockSizeShift;
		}

		uint32_t Bits = BlockSizeBits
			| uint32_t(NumBlocks) << EncodedBlockCountShift
			| (Entry.IsEncrypted() ? EncodedEncrypted : 0u)
			| Entry.CompressionMethodIndex << EncodedCompressionShift
			| (bSize32 ? EncodedSize32Bit : 0u)
			| (bUncompressed32 ? EncodedUncompressedSize32Bit : 0u)
			| (bOffset32 ? EncodedOffset32Bit : 0u);
		W.U32(Bits);
		if (BlockSizeBits == EncodedBlockSizeMask) W.U32(Entry.CompressionBlockSize);
		// The choice must match the width bit set above. An offset of 0xFFFFFFFF still takes four
		// bytes; one more takes eight.
		if (bOffset32) W.U32(uint32_t(Entry.Offset)); else W.I64(Entry.Offset);
		if (bUncompressed32) W.U32(uint32_t(Entry.UncompressedSize)); else W.I64(Entry.UncompressedSize);
		if (Entry.IsCompressed())
		{
			if (bSize32) W.U32(uint32_t(Entry.Size)); else W.I64(Entry.Size);
			// The length of a single unencrypted block is left out; DecodeEntry takes it from
			// Size.
			if (NumBlocks > 1 || Entry.IsEncrypted())
			{
				for (const FPakCompressedBlock& Block : Entry.CompressionBlocks)
				{
					W.U32(uint32_t(Block.CompressedEnd - Block.CompressedStart));
				}
			}
		}
		return true;
	}

	bool DecodeEntry(FReader& R, FPakEntry& Out)
	{
		using namespace PakFormat;
		Out = FPakEntry();
		const uint32_t Bits = R.U32();
		uint32_t BlockSizeBits = Bits & EncodedBlockSizeMask;
		// The extra field is read only when the marker is present; reading it otherwise would
		// shift every later field.
		Out.CompressionBlockSize = BlockSizeBits == EncodedBlockSizeMask ? R.U32() : BlockSizeBits << EncodedBlockSizeShift;
		const uint32_t NumBlocks = (Bits >> EncodedBlockCountShift) & EncodedBlockCountMask;
		Out.Flags = (Bits & EncodedEncrypted) ? FlagEncrypted : 0;
		Out.CompressionMethodIndex = (Bits >> EncodedCompressionShift) & EncodedCompressionMask;
		Out.Offset = (Bits & EncodedOffset32Bit) ? int64_t(R.U32()) : R.I64();
		Out.UncompressedSize = (Bits & EncodedUncompressedSize32Bit) ? int64_t(R.U32()) : R.I64();
		if (!R.Ok()) return false;
		if (!Out.IsCompressed())
		{
			// A stored entry has no blocks and its size is its uncompressed size.
			if (NumBlocks != 0) return false;
			Out.Size = Out.UncompressedSize;
			return SaneLengths(Out);
		}
		Out.Size = (Bits & EncodedSize32Bit) ? int64_t(R.U32()) : R.I64();
		if (!R.Ok() || !SaneLengths(Out)) return false;

		const bool bLengthsStored = NumBlocks > 1 || Out.IsEncrypted();
		if (bLengthsStored && NumBlocks > R.Remaining() / 4) return false;
		Out.CompressionBlocks.resize(NumBlocks);
		// Starts are relative to the entry's own beginning, and the first block follows the
		// record. Encrypted lengths of 100 and 50 give S to S + 100 and S + 112 to S + 162.
		int64_t Start = EntryRecordSize(true, NumBlocks);
		for (FPakCompressedBlock& Block : Out.CompressionBlocks)
		{
			const int64_t Length = bLengthsStored ? int64_t(R.U32()) : Out.Size;
			Block.CompressedStart = Start;
			Block.CompressedEnd = Start + Length;
			Start += Out.IsEncrypted() ? AlignAes(Length) : Length;
		}
		return R.Ok();
	}
}
