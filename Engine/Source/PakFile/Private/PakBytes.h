// Bounded little-endian reading and writing of the container's fields.
// The reader is sticky: after the first short or malformed field every later read fails,
// so parsers can check once at the end of a group of fields.
#pragma once

#include "PakEntry.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace PakBytes
{
	class FReader
	{
	public:
		FReader(const uint8_t* InData, size_t InSize) : Data(InData), Size(InSize) {}

		bool Ok() const { return bOk; }
		size_t Remaining() const { return bOk ? Size - Pos : 0; }
		size_t Tell() const { return Pos; }
		void Fail() { bOk = false; }

		bool Bytes(void* Dest, size_t Len)
		{
			if (!bOk || Len > Size - Pos)
			{
				bOk = false;
				if (Len != 0) std::memset(Dest, 0, Len);
				return false;
			}
			if (Len != 0) std::memcpy(Dest, Data + Pos, Len);
			Pos += Len;
			return true;
		}

		uint8_t U8() { uint8_t V = 0; Bytes(&V, 1); return V; }
		uint32_t U32() { uint8_t B[4]; Bytes(B, 4); return uint32_t(B[0]) | uint32_t(B[1]) << 8 | uint32_t(B[2]) << 16 | uint32_t(B[3]) << 24; }
		int32_t I32() { return int32_t(U32()); }
		uint64_t U64() { uint64_t Lo = U32(); uint64_t Hi = U32(); return Lo | Hi << 32; }
		int64_t I64() { return int64_t(U64()); }

		// The engine stores bools as four bytes; anything but 0 or 1 is damage.
		bool Bool32()
		{
			uint32_t V = U32();
			if (V > 1) bOk = false;
			return V == 1;
		}

		void Hash(FPakHash& Out) { Bytes(Out.data(), Out.size()); }

		void Guid(FPakGuid& Out) { Out.A = U32(); Out.B = U32(); Out.C = U32(); Out.D = U32(); }

		// Length-prefixed string: n > 0 is n Latin-1 bytes, n < 0 is -n UTF-16 code units, both
		// counting a terminating NUL; 0 is empty. Result in UTF-8. Embedded NULs, a missing
		// terminator and unpaired surrogates fail.
		std::string String();

	private:
		const uint8_t* Data;
		size_t Size;
		size_t Pos = 0;
		bool bOk = true;
	};

	class FWriter
	{
	public:
		std::vector<uint8_t> Data;

		void Bytes(const void* Src, size_t Len)
		{
			const uint8_t* P = static_cast<const uint8_t*>(Src);
			Data.insert(Data.end(), P, P + Len);
		}
		void U8(uint8_t V) { Data.push_back(V); }
		void U32(uint32_t V) { for (int I = 0; I < 4; ++I) Data.push_back(uint8_t(V >> (8 * I))); }
		void I32(int32_t V) { U32(uint32_t(V)); }
		void U64(uint64_t V) { U32(uint32_t(V)); U32(uint32_t(V >> 32)); }
		void I64(int64_t V) { U64(uint64_t(V)); }
		void Bool32(bool V) { U32(V ? 1 : 0); }
		void Hash(const FPakHash& H) { Bytes(H.data(), H.size()); }
		void Guid(const FPakGuid& G) { U32(G.A); U32(G.B); U32(G.C); U32(G.D); }
		// UTF-8 in; written as ASCII when every character is ASCII, else as UTF-16.
		void String(std::string_view Utf8);
	};

	// UTF-8 <-> UTF-16 for the string fields. Malformed input gives false.
	bool Utf8ToUtf16(std::string_view In, std::u16string& Out);
	bool Utf16ToUtf8(std::u16string_view In, std::string& Out);

	// Entry record as stored in the data area and in the list of full entries.
	void WriteEntryRecord(FWriter& W, const FPakEntry& Entry);
	bool ReadEntryRecord(FReader& R, FPakEntry& Out);

	// Encoded form used by the primary index; false when the entry cannot be encoded.
	bool EncodeEntry(FWriter& W, const FPakEntry& Entry);
	bool DecodeEntry(FReader& R, FPakEntry& Out);

	inline char AsciiLower(char C) { return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C; }
	inline std::string AsciiLower(std::string_view S)
	{
		std::string Out(S);
		for (char& C : Out) C = AsciiLower(C);
		return Out;
	}

	inline int64_t AlignAes(int64_t V)
	{
		return (V + PakFormat::AesBlockSize - 1) & ~int64_t(PakFormat::AesBlockSize - 1);
	}
}
