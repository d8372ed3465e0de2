#include "HashBigFiles.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformProcess.h"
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
	// Chunks up to this size are hashed in jobs of whole chunks spanning about this size;
	// larger chunks are a job each. The hashing threads read their jobs themselves, each
	// through a handle of its own: one reading thread would bound them all by its copying.
	constexpr int64 SpanBytes = 1024 * 1024;
	constexpr int32 MostThreads = 16;
	const FString FileError(TEXT("FileError"));

	using FDigest = std::array<uint8, FMD5::DigestSize>;

	// A piece's digest as the outer digest takes it: each hexadecimal digit of its
	// uppercase text as the byte of the digit's character code minus 1.
	void FeedPieceDigest(FMD5& Outer, const uint8* Digest)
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

	FString Hex(const uint8* Digest) { return FString::FromHexBlob(Digest, FMD5::DigestSize); }

	// One pass, one handle, one thread: each piece's digest goes into the outer digest as
	// soon as the piece ends, so no chunk text is kept.
	FString HashSequentially(IFileHandle& Handle, int64 Size, int64 ChunkSize)
	{
		const bool bWholeFile = Size <= ChunkSize;
		std::vector<uint8> Buffer(static_cast<size_t>(std::min(Size, ReadBlockSize)));
		FMD5 Piece;
		FMD5 Outer;
		uint8 Digest[FMD5::DigestSize];
		int64 InPiece = 0;
		for (int64 Remaining = Size; Remaining > 0;)
		{
			const int64 Block = std::min(Remaining, static_cast<int64>(Buffer.size()));
			if (!Handle.Read(Buffer.data(), Block))
			{
				return FileError;
			}
			Remaining -= Block;
			for (int64 Offset = 0; Offset < Block;)
			{
				const int64 Take = std::min(Block - Offset, ChunkSize - InPiece);
				Piece.Update(Buffer.data() + Offset, static_cast<uint64>(Take));
				Offset += Take;
				InPiece += Take;
				if (InPiece == ChunkSize && !bWholeFile)
				{
					Piece.Final(Digest);
					FeedPieceDigest(Outer, Digest);
					InPiece = 0;
				}
			}
		}
		Piece.Final(Digest);
		if (bWholeFile)
		{
			return Hex(Digest);
		}
		if (InPiece > 0)
		{
			// The tail, shorter than a chunk.
			FeedPieceDigest(Outer, Digest);
		}
		Outer.Final(Digest);
		return Hex(Digest);
	}

	// The chunk digests of a file computed on several threads and fed to the outer digest in
	// chunk order by the calling thread. Work goes in jobs (a span of whole chunks, or one
	// large chunk); at most Window jobs are between being started and being fed, so memory
	// does not grow with the file.
	class FParallelChunkHasher
	{
	public:
		FParallelChunkHasher(int64 InSize, int64 InChunkSize, int32 InThreads)
			: Size(InSize), ChunkSize(InChunkSize), NumChunks((InSize + InChunkSize - 1) / InChunkSize)
			, ChunksPerJob(InChunkSize <= SpanBytes ? std::max<int64>(1, SpanBytes / InChunkSize) : 1)
			, NumJobs((NumChunks + ChunksPerJob - 1) / ChunksPerJob)
			, Threads(static_cast<int32>(std::min<int64>(InThreads, NumJobs))), Window(2 * Threads + 2), Slots(static_cast<size_t>(Window))
		{
		}

		FString Run()
		{
			// Opened before any read, so a file removed meanwhile is still hashed whole.
			std::vector<std::unique_ptr<IFileHandle>> Handles;
			IPlatformFile& Files = FPlatformFileManager::Get().GetPlatformFile();
			for (int32 Index = 0; Index < Threads; ++Index)
			{
				Handles.emplace_back(Files.OpenRead(*FileName, false));
				if (!Handles.back())
				{
					return FileError;
				}
			}
			std::vector<std::thread> Workers;
			for (int32 Index = 0; Index < Threads; ++Index)
			{
				// std::thread keeps the caller's scheduling priority (a hash worker's below-normal one).
				Workers.emplace_back([this, Index, &Handles] { Work(*Handles[static_cast<size_t>(Index)]); });
			}
			const bool bOk = FeedInOrder();
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				bFailed = bFailed || !bOk;
				bStopping = true;
			}
			WorkReady.notify_all();
			JobDone.notify_all();
			for (std::thread& Worker : Workers)
			{
				Worker.join();
			}
			if (bFailed)
			{
				return FileError;
			}
			uint8 Digest[FMD5::DigestSize];
			Outer.Final(Digest);
			return Hex(Digest);
		}

		FString FileName;

	private:
		enum class EState { Free, Hashing, Done };
		struct FSlot
		{
			EState State = EState::Free;
			int64 Job = -1;
			std::vector<uint8> Bytes;
			std::vector<FDigest> Digests;
		};

		int64 FirstChunk(int64 Job) const { return Job * ChunksPerJob; }
		int64 ChunksIn(int64 Job) const { return std::min(ChunksPerJob, NumChunks - FirstChunk(Job)); }
		int64 BytesIn(int64 Job) const { return std::min(Size, (FirstChunk(Job) + ChunksIn(Job)) * ChunkSize) - FirstChunk(Job) * ChunkSize; }
		FSlot& SlotOf(int64 Job) { return Slots[static_cast<size_t>(Job % Window)]; }

		// The calling thread: feeds finished jobs to the outer digest in order.
		bool FeedInOrder()
		{
			for (int64 Fed = 0; Fed < NumJobs;)
			{
				FSlot& Slot = SlotOf(Fed);
				{
					std::unique_lock<std::mutex> Lock(Mutex);
					JobDone.wait(Lock, [&] { return bFailed || (Slot.Job == Fed && Slot.State == EState::Done); });
					if (bFailed)
					{
						return false;
					}
				}
				for (const FDigest& Digest : Slot.Digests)
				{
					FeedPieceDigest(Outer, Digest.data());
				}
				{
					std::lock_guard<std::mutex> Lock(Mutex);
					Slot.State = EState::Free;
					++FedJobs;
				}
				WorkReady.notify_one();
				++Fed;
			}
			return true;
		}

		// A hashing thread: takes the oldest job that is ready for it.
		void Work(IFileHandle& OwnHandle)
		{
			std::vector<uint8> Buffer;
			for (;;)
			{
				FSlot* Slot = nullptr;
				int64 Job = -1;
				{
					std::unique_lock<std::mutex> Lock(Mutex);
					WorkReady.wait(Lock, [&] {
						if (bStopping || bFailed)
						{
							return true;
						}
						return NextClaim >= NumJobs || (NextClaim < FedJobs + Window && SlotOf(NextClaim).State == EState::Free);
					});
					if (bStopping || bFailed || NextClaim >= NumJobs)
					{
						Lock.unlock();
						WorkReady.notify_one();
						return;
					}
					Job = NextClaim++;
					Slot = &SlotOf(Job);
					Slot->Job = Job;
					Slot->State = EState::Hashing;
				}
				WorkReady.notify_one();
				const bool bOk = HashJob(OwnHandle, Job, *Slot, Buffer);
				{
					std::lock_guard<std::mutex> Lock(Mutex);
					Slot->State = EState::Done;
					bFailed = bFailed || !bOk;
				}
				if (!bOk)
				{
					WorkReady.notify_all();
				}
				JobDone.notify_one();
			}
		}

		bool HashSpan(int64 Job, FSlot& Slot)
		{
			Slot.Digests.resize(static_cast<size_t>(ChunksIn(Job)));
			for (int64 Index = 0; Index < ChunksIn(Job); ++Index)
			{
				const int64 Start = Index * ChunkSize;
				const int64 Length = std::min(ChunkSize, static_cast<int64>(Slot.Bytes.size()) - Start);
				FMD5 Piece;
				Piece.Update(Slot.Bytes.data() + Start, static_cast<uint64>(Length));
				Piece.Final(Slot.Digests[static_cast<size_t>(Index)].data());
			}
			return true;
		}

		bool HashJob(IFileHandle& Own, int64 Job, FSlot& Slot, std::vector<uint8>& Buffer)
		{
			const int64 Start = FirstChunk(Job) * ChunkSize;
			const int64 Length = BytesIn(Job);
			if (ChunkSize <= SpanBytes)
			{
				// A span of whole chunks: read at once, then hashed chunk by chunk.
				Slot.Bytes.resize(static_cast<size_t>(Length));
				return Own.Seek(Start) && Own.Read(Slot.Bytes.data(), Length) && HashSpan(Job, Slot);
			}
			Buffer.resize(static_cast<size_t>(std::min(Length, ReadBlockSize)));
			if (!Own.Seek(Start))
			{
				return false;
			}
			FMD5 Piece;
			for (int64 Done = 0; Done < Length;)
			{
				const int64 Block = std::min(Length - Done, static_cast<int64>(Buffer.size()));
				if (!Own.Read(Buffer.data(), Block))
				{
					return false;
				}
				Piece.Update(Buffer.data(), static_cast<uint64>(Block));
				Done += Block;
			}
			Slot.Digests.resize(1);
			Piece.Final(Slot.Digests[0].data());
			return true;
		}

		const int64 Size;
		const int64 ChunkSize;
		const int64 NumChunks;
		const int64 ChunksPerJob;
		const int64 NumJobs;
		const int32 Threads;
		const int64 Window;
		std::vector<FSlot> Slots;
		FMD5 Outer;

		std::mutex Mutex;
		// One waiter is woken per piece of work (a woken worker passes the turn on when it
		// claims), so many threads do not all wake for each job; only the feeding thread
		// waits for jobs to be done.
		std::condition_variable WorkReady;
		std::condition_variable JobDone;
		int64 NextClaim = 0;
		int64 FedJobs = 0;
		bool bFailed = false;
		bool bStopping = false;
	};
}

FString UHashBigFiles::HashBigFile(FString File, int32 chunkSize)
{
	return HashBigFileOnThreads(MoveTemp(File), chunkSize, 0);
}

FString UHashBigFiles::HashBigFileOnThreads(FString File, int32 chunkSize, int32 Threads)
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
	if (Threads <= 0)
	{
		Threads = FPlatformProcess::SupportsMultithreading() ? static_cast<int32>(std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), MostThreads)) : 1;
	}
	// A file within one chunk is one MD5, which only one thread can compute.
	if (Threads == 1 || Size <= chunkSize)
	{
		return HashSequentially(*Handle, Size, chunkSize);
	}
	FParallelChunkHasher Hasher(Size, chunkSize, Threads);
	Hasher.FileName = File;
	return Hasher.Run();
}
