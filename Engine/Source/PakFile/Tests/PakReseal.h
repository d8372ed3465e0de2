// Test helper: after a test changes bytes inside a plain (unencrypted) package's indexes,
// recomputes the hashes that guard them, so the change reaches the parsers instead of being
// caught by the hash check. Knows the layout our writer produces.
#pragma once

#include "PakBytes.h"
#include "PakCrypto.h"
#include "PakFormat.h"

#include <cstring>
#include <optional>
#include <vector>

namespace PakReseal
{
	struct FLayout
	{
		int64_t IndexOffset = 0, IndexSize = 0;
		// Offsets inside the file of the sub-index fields in the primary index (0 when absent).
		int64_t PathHashFields = 0, DirectoryFields = 0;
	};

	inline std::optional<FLayout> Locate(const std::vector<uint8_t>& Pak)
	{
		if (int64_t(Pak.size()) < PakFormat::FooterSize) return std::nullopt;
		const int64_t FooterStart = int64_t(Pak.size()) - PakFormat::FooterSize;
		PakBytes::FReader F(Pak.data() + FooterStart + PakFormat::FooterIndexOffsetOffset, 16);
		FLayout L;
		L.IndexOffset = F.I64();
		L.IndexSize = F.I64();
		if (L.IndexOffset < 0 || L.IndexSize < 0 || L.IndexOffset > FooterStart || L.IndexSize > FooterStart - L.IndexOffset) return std::nullopt;
		PakBytes::FReader R(Pak.data() + L.IndexOffset, size_t(L.IndexSize));
		int32_t MountLen = R.I32();
		const int64_t MountBytes = MountLen >= 0 ? MountLen : (MountLen == INT32_MIN ? -1 : -2 * int64_t(MountLen));
		if (!R.Ok() || MountBytes < 0 || MountBytes > int64_t(R.Remaining())) return std::nullopt;
		int64_t Pos = L.IndexOffset + 4 + MountBytes + 4 + 8;
		auto U32At = [&](int64_t At) -> std::optional<uint32_t>
		{
			if (At < 0 || At + 4 > L.IndexOffset + L.IndexSize) return std::nullopt;
			uint32_t V;
			std::memcpy(&V, Pak.data() + At, 4);
			return V;
		};
		const auto HasPathHash = U32At(Pos);
		if (!HasPathHash) return L;
		Pos += 4;
		if (*HasPathHash == 1) { L.PathHashFields = Pos; Pos += 8 + 8 + 20; }
		const auto HasDirectory = U32At(Pos);
		if (!HasDirectory) return L;
		Pos += 4;
		if (*HasDirectory == 1 && Pos + 36 <= L.IndexOffset + L.IndexSize) L.DirectoryFields = Pos;
		return L;
	}

	// Re-hashes one sub-index whose offset/size/hash fields start at Fields.
	inline void ResealSub(std::vector<uint8_t>& Pak, int64_t Fields)
	{
		if (Fields == 0 || Fields + 36 > int64_t(Pak.size())) return;
		int64_t Offset, Size;
		std::memcpy(&Offset, Pak.data() + Fields, 8);
		std::memcpy(&Size, Pak.data() + Fields + 8, 8);
		if (Offset < 0 || Size < 0 || Offset > int64_t(Pak.size()) || Size > int64_t(Pak.size()) - Offset) return;
		const FPakHash Hash = PakCrypto::Sha1(Pak.data() + Offset, size_t(Size));
		std::memcpy(Pak.data() + Fields + 16, Hash.data(), Hash.size());
	}

	// Re-hashes the sub-indexes and then the primary index.
	inline void Reseal(std::vector<uint8_t>& Pak)
	{
		const auto L = Locate(Pak);
		if (!L) return;
		ResealSub(Pak, L->PathHashFields);
		ResealSub(Pak, L->DirectoryFields);
		const FPakHash Hash = PakCrypto::Sha1(Pak.data() + L->IndexOffset, size_t(L->IndexSize));
		std::memcpy(Pak.data() + Pak.size() - PakFormat::FooterSize + PakFormat::FooterIndexHashOffset, Hash.data(), Hash.size());
	}
}
