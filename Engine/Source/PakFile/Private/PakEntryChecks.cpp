#include "PakEntryChecks.h"

#include "PakBytes.h"
#include "PakCrypto.h"

#include <algorithm>
#include <memory>

bool FPakEntryChecks::Ensure(size_t Index, const std::function<bool()>& Check)
{
	std::atomic<uint8_t>& State = States[Index];
	for (;;)
	{
		uint8_t Seen = State.load(std::memory_order_acquire);
		if (Seen == Good || Seen == Bad) return Seen == Good;
		if (Seen == Checking)
		{
			State.wait(Checking, std::memory_order_acquire);
			continue;
		}
		if (State.compare_exchange_strong(Seen, Checking, std::memory_order_acq_rel))
		{
			const bool bPassed = Check();
			Finish(Index, bPassed);
			return bPassed;
		}
	}
}

void FPakEntryChecks::CheckIfUnclaimed(size_t Index, const std::function<bool()>& Check)
{
	uint8_t Expected = Unchecked;
	if (States[Index].compare_exchange_strong(Expected, Checking, std::memory_order_acq_rel)) Finish(Index, Check());
}

void FPakEntryChecks::Finish(size_t Index, bool bPassed)
{
	States[Index].store(bPassed ? Good : Bad, std::memory_order_release);
	States[Index].notify_all();
}

bool PakEntryCheck::ReadRecord(IPakArchive& Archive, const FPakEntry& E, FPakEntry& Stored)
{
	const int64_t Record = E.RecordSize();
	std::vector<uint8_t> Header(static_cast<size_t>(Record));
	if (!Archive.ReadAt(E.Offset, Header.data(), Record)) return false;
	PakBytes::FReader R(Header.data(), Header.size());
	if (!PakBytes::ReadEntryRecord(R, Stored) || R.Remaining() != 0) return false;
	// Our writer leaves the record's offset zero; another may write the entry's own offset.
	return (Stored.Offset == 0 || Stored.Offset == E.Offset) && Stored.Size == E.Size && Stored.UncompressedSize == E.UncompressedSize
		&& Stored.CompressionMethodIndex == E.CompressionMethodIndex && Stored.Flags == E.Flags
		&& (!E.IsCompressed() || (Stored.CompressionBlockSize == E.CompressionBlockSize && Stored.CompressionBlocks == E.CompressionBlocks))
		&& (!E.bHasHash || Stored.Hash == E.Hash);
}

bool PakEntryCheck::DataMatches(IPakArchive& Archive, const FPakEntry& E, const FPakHash& Expected, const std::optional<FPakAesKey>& Key)
{
	if (E.IsEncrypted() && !Key) return false;
	// Compressed entries: every block with its padding, which is Size bytes in a row.
	const int64_t Start = E.Offset + E.RecordSize();
	const int64_t Stored = E.IsEncrypted() ? PakBytes::AlignAes(E.Size) : E.Size;
	constexpr int64_t Piece = 256 * 1024; // a multiple of the AES block
	std::vector<uint8_t> Buffer(size_t(std::min(Stored, Piece)));
	std::unique_ptr<PakCrypto::FAes> Decryptor;
	if (E.IsEncrypted()) Decryptor = std::make_unique<PakCrypto::FAes>(*Key, false);
	PakCrypto::FSha1 Hasher;
	for (int64_t Done = 0; Done < Stored;)
	{
		const int64_t Now = std::min(Piece, Stored - Done);
		if (!Archive.ReadAt(Start + Done, Buffer.data(), Now)) return false;
		if (Decryptor && !Decryptor->Process(Buffer.data(), size_t(Now))) return false;
		Hasher.Update(Buffer.data(), size_t(std::min(Now, E.Size - Done)));
		Done += Now;
	}
	return Hasher.Final() == Expected;
}
