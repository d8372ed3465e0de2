#include "HashBigFiles.h"

#include <memory>
#include <vector>

#include "HAL/PlatformFileManager.h"
#include "Misc/SecureHash.h"
#include "UObject/Reflection.h"

KESTO_IMPLEMENT_CLASS(UHashBigFiles, "/Script/Updater", CLASS_None)
{
	B.Function<&UHashBigFiles::HashBigFile>("HashBigFile", FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Private,
		{"File", "chunkSize"});
}

namespace
{
	constexpr int64 LargestFile = MAX_int32;
	// Reads go in blocks of this size whatever the chunk size, so memory stays the same
	// for a chunk of one byte and for one of 2 GiB.
	constexpr int64 ReadBlockSize = 256 * 1024;
	const FString FileError(TEXT("FileError"));

	// A piece's digest as the outer digest takes it: each hexadecimal digit of its
	// uppercase text as the byte of the digit's character code minus 1.
	void FeedPieceDigest(FMD5& Outer, const uint8 (&Digest)[FMD5::DigestSize])
	{
		static constexpr uint8 DigitMinusOne[16] = {
			'0' - 1, '1' - 1, '2' - 1, '3' - 1, '4' - 1, '5' - 1, '6' - 1, '7' - 1,
			'8' - 1, '9' - 1, 'A' - 1, 'B' - 1, 'C' - 1, 'D' - 1, 'E' - 1, 'F' - 1};
		uint8 Mapped[2 * FMD5::DigestSize];
		for (int32 Index = 0; Index < FMD5::DigestSize; ++Index)
		{
			Mapped[2 * Index] = DigitMinusOne[Digest[Index] >> 4];
			Mapped[2 * Index + 1] = DigitMinusOne[Digest[Index] & 0x0F];
		}
		Outer.Update(Mapped, sizeof(Mapped));
	}
}

FString UHashBigFiles::HashBigFile(FString File, int32 chunkSize)
{
	std::unique_ptr<IFileHandle> Handle(FPlatformFileManager::Get().GetPlatformFile().OpenRead(*File, false));
	if (!Handle)
	{
		return FString();
	}
	const int64 Size = Handle->Size();
	if (Size <= 0 || Size > LargestFile || chunkSize <= 0)
	{
		return FString();
	}

	// The whole file is read front to back once; each piece's digest goes into the outer
	// digest as soon as the piece ends, so no chunk text is kept.
	const bool bWholeFile = Size <= chunkSize;
	std::vector<uint8> Buffer(static_cast<size_t>(Size < ReadBlockSize ? Size : ReadBlockSize));
	FMD5 Piece;
	FMD5 Outer;
	uint8 Digest[FMD5::DigestSize];
	int64 InPiece = 0;
	for (int64 Remaining = Size; Remaining > 0;)
	{
		const int64 Block = Remaining < static_cast<int64>(Buffer.size()) ? Remaining : static_cast<int64>(Buffer.size());
		if (!Handle->Read(Buffer.data(), Block))
		{
			return FileError;
		}
		Remaining -= Block;
		for (int64 Offset = 0; Offset < Block;)
		{
			const int64 Take = (Block - Offset) < (chunkSize - InPiece) ? (Block - Offset) : (chunkSize - InPiece);
			Piece.Update(Buffer.data() + Offset, static_cast<uint64>(Take));
			Offset += Take;
			InPiece += Take;
			if (InPiece == chunkSize && !bWholeFile)
			{
				Piece.Final(Digest);
				FeedPieceDigest(Outer, Digest);
				InPiece = 0;
			}
		}
	}
	if (bWholeFile)
	{
		Piece.Final(Digest);
		return FString::FromHexBlob(Digest, FMD5::DigestSize);
	}
	if (InPiece > 0)
	{
		// The tail, shorter than a chunk.
		Piece.Final(Digest);
		FeedPieceDigest(Outer, Digest);
	}
	Outer.Final(Digest);
	return FString::FromHexBlob(Digest, FMD5::DigestSize);
}
