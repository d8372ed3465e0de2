/*
 * Verifies pak entries against their hashes, on demand and ahead of the reader. FPakEntryChecks
 * holds one atomic state per entry, so a check in progress is claimed by one thread while others
 * wait or move on. FPakCheckAhead reacts to a touched entry by posting the next ones in file order
 * to a shared thread pool, whose tasks use the same states. The result of a finished check is
 * kept; an abandoned one returns the entry to unchecked. Cancel must have returned before the
 * entries given to FPakCheckAhead go away.
 */
#include "PakEntryChecks.h"

#include "PakBytes.h"
#include "PakCrypto.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// Returns the settled result, or claims the entry and runs Check on the calling thread. The
// acquire load pairs with the release store in Finish, so a thread that sees a result also sees
// what the check wrote.
bool FPakEntryChecks::Ensure(size_t Index, const std::function<bool()>& Check)
{
	std::atomic<uint8_t>& State = States[Index];
	for (;;)
	{
		uint8_t Seen = State.load(std::memory_order_acquire);
		if (Seen == Good || Seen == Bad) return Seen == Good;
		if (Seen == Checking)
		{
			// Waking does not mean there is a result: an abandoned check sets the entry back to
			// unchecked, so the loop looks again and may claim it.
			State.wait(Checking, std::memory_order_acquire);
			continue;
		}
		if (State.compare_exchange_strong(Seen, Checking, std::memory_order_acq_rel))
		{
			const bool bPassed = Check();
			Finish(Index, bPassed ? Good : Bad);
			return bPassed;
		}
	}
}

// The variant for background work: it never waits, and leaves at once if the entry is claimed or
// settled. Unlike Ensure, it can give the claim back without a result.
void FPakEntryChecks::CheckIfUnclaimed(size_t Index, const std::function<EOutcome()>& Check)
{
	uint8_t Expected = Unchecked;
	if (!States[Index].compare_exchange_strong(Expected, Checking, std::memory_order_acq_rel)) return;
	const EOutcome Outcome = Check();
	Finish(Index, Outcome == EOutcome::Passed ? Good : Outcome == EOutcome::Failed ? Bad : Unchecked);
}

void FPakEntryChecks::Finish(size_t Index, uint8_t State)
{
	// A waiter that finds the entry unchecked again checks it itself.
	States[Index].store(State, std::memory_order_release);
	States[Index].notify_all();
}

// Reads the record stored in front of the entry's data and compares it with the index entry E.
// Stored is handed back because its hash is needed for the data check even when E has none.
bool PakEntryCheck::ReadRecord(IPakArchive& Archive, const FPakEntry& E, FPakEntry& Stored)
{
	const int64_t Record = E.RecordSize();
	std::vector<uint8_t> Header(static_cast<size_t>(Record));
	if (!Archive.ReadAt(E.Offset, Header.data(), Record)) return false;
	PakBytes::FReader R(Header.data(), Header.size());
	// Bytes left over mean that the stored record has another block count than E, whose RecordSize
	// set the length read.
	if (!PakBytes::ReadEntryRecord(R, Stored) || R.Remaining() != 0) return false;
	// Our writer leaves the record's offset zero; another may write the entry's own offset.
	return (Stored.Offset == 0 || Stored.Offset == E.Offset) && Stored.Size == E.Size && Stored.UncompressedSize == E.UncompressedSize
		&& Stored.CompressionMethodIndex == E.CompressionMethodIndex && Stored.Flags == E.Flags
		&& (!E.IsCompressed() || (Stored.CompressionBlockSize == E.CompressionBlockSize && Stored.CompressionBlocks == E.CompressionBlocks))
		&& (!E.bHasHash || Stored.Hash == E.Hash);
}

// The hash covers the data after decryption but before decompression. False can also mean a
// missing key, a failed read or a stop request, so by itself it does not prove damage.
bool PakEntryCheck::DataMatches(IPakArchive& Archive, const FPakEntry& E, const FPakHash& Expected, const std::optional<FPakAesKey>& Key,
	const std::atomic<bool>* Stop)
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
		if (Stop && Stop->load(std::memory_order_relaxed)) return false;
		const int64_t Now = std::min(Piece, Stored - Done);
		if (!Archive.ReadAt(Start + Done, Buffer.data(), Now)) return false;
		if (Decryptor && !Decryptor->Process(Buffer.data(), size_t(Now))) return false;
		// Padding is decrypted but not hashed: an encrypted entry of 100 bytes is read as 112, and
		// only the first 100 reach the hasher.
		Hasher.Update(Buffer.data(), size_t(std::min(Now, E.Size - Done)));
		Done += Now;
	}
	return Hasher.Final() == Expected;
}

namespace
{
	// The workers of every package's checks: started on first use, never stopped (idle ones
	// sleep), so that no package waits for another's threads to start or end.
	class FCheckPool
	{
	public:
		static FCheckPool& Get(int32_t Threads)
		{
			// Only the first call's thread count takes effect. The pool is not deleted, so its
			// detached threads never use a destroyed mutex.
			static FCheckPool* Pool = new FCheckPool(Threads);
			return *Pool;
		}

		void Post(std::function<void()> Task)
		{
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				Tasks.push_back(std::move(Task));
			}
			Wake.notify_one();
		}

	private:
		explicit FCheckPool(int32_t Threads)
		{
			for (int32_t Index = 0; Index < Threads; ++Index) std::thread([this] { Work(); }).detach();
		}

		[[noreturn]] void Work()
		{
			for (;;)
			{
				std::function<void()> Task;
				{
					std::unique_lock<std::mutex> Lock(Mutex);
					Wake.wait(Lock, [this] { return !Tasks.empty(); });
					Task = std::move(Tasks.front());
					Tasks.pop_front();
				}
				// Runs without the lock, so other workers can take tasks and Post does not wait
				// for this one to end.
				Task();
			}
		}

		std::mutex Mutex;
		std::condition_variable Wake;
		std::deque<std::function<void()>> Tasks;
	};
}

struct FPakCheckAhead::FState
{
	FPakArchiveFactory Factory;
	std::optional<FPakAesKey> Key;
	// Borrowed from the owner. Tasks use it only while counted in Running, which is why Cancel
	// waits for that count to reach zero.
	const std::vector<FPakEntry>* Entries = nullptr;
	std::vector<int32_t> FileOrder;       // entry indexes in file order
	std::vector<int32_t> PositionOf;      // entry index -> its first position in FileOrder
	std::shared_ptr<FPakEntryChecks> Checks;
	int32_t Threads = 1;
	size_t Depth = 1;

	std::mutex Mutex;
	std::condition_variable Idle;
	size_t ScheduledEnd = 0; // positions below it were handed to the workers
	int32_t Running = 0;
	bool bCancelled = false;
	std::atomic<bool> bStop{false};

	void CheckOne(size_t EntryIndex)
	{
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			// The test and the increment share one lock, so Cancel either sees this task as
			// running or stops it here.
			if (bCancelled) return;
			++Running;
		}
		Checks->CheckIfUnclaimed(EntryIndex, [&]
		{
			using EOutcome = FPakEntryChecks::EOutcome;
			const FPakEntry& Entry = (*Entries)[EntryIndex];
			std::unique_ptr<IPakArchive> Archive = Factory();
			if (!Archive) return EOutcome::Abandoned;
			FPakEntry Stored;
			if (!PakEntryCheck::ReadRecord(*Archive, Entry, Stored)) return EOutcome::Failed;
			if (PakEntryCheck::DataMatches(*Archive, Entry, Stored.Hash, Key, &bStop)) return EOutcome::Passed;
			// A reader that finds it unchecked again checks it itself, and its result stands.
			return EOutcome::Abandoned;
		});
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			--Running;
		}
		Idle.notify_all();
	}
};

FPakCheckAhead::FPakCheckAhead(FPakArchiveFactory Factory, std::optional<FPakAesKey> Key, const std::vector<FPakEntry>& Entries,
	std::vector<int32_t> FileOrder, std::shared_ptr<FPakEntryChecks> Checks, int32_t Threads)
	: State(std::make_shared<FState>())
{
	State->Factory = std::move(Factory);
	State->Key = std::move(Key);
	State->Entries = &Entries;
	State->PositionOf.assign(Entries.size(), -1);
	for (size_t Position = 0; Position < FileOrder.size(); ++Position)
	{
		int32_t& Slot = State->PositionOf[size_t(FileOrder[Position])];
		// An entry may occur more than once in the order; the first position counts. Entries that
		// do not occur keep -1, and Touched ignores them.
		if (Slot < 0) Slot = int32_t(Position);
	}
	State->FileOrder = std::move(FileOrder);
	State->Checks = std::move(Checks);
	State->Threads = std::max<int32_t>(1, Threads);
	State->Depth = size_t(2 * State->Threads);
}

// bCancelled turns away tasks that have not begun, and bStop ends a running hash before its next
// piece. Once this returns, no task uses the entries or an archive any more.
void FPakCheckAhead::Cancel()
{
	std::unique_lock<std::mutex> Lock(State->Mutex);
	State->bCancelled = true;
	State->bStop = true;
	State->Idle.wait(Lock, [this] { return State->Running == 0; });
}

void FPakCheckAhead::Touched(size_t EntryIndex)
{
	const int32_t Position = State->PositionOf[EntryIndex];
	if (Position < 0) return;
	std::vector<size_t> Schedule;
	{
		std::lock_guard<std::mutex> Lock(State->Mutex);
		if (State->bCancelled) return;
		const size_t Want = std::min(State->FileOrder.size(), size_t(Position) + 1 + State->Depth);
		// With 2 threads the depth is 4: touching position 10 schedules 11 to 14 and sets the end
		// to 15; touching 12 then adds only 15 and 16. The end never moves back, so a jump
		// backwards schedules nothing again. The touched entry itself is left to its reader.
		for (size_t P = std::max(State->ScheduledEnd, size_t(Position) + 1); P < Want; ++P)
		{
			const size_t Next = size_t(State->FileOrder[P]);
			// This test only saves needless tasks; the claim in CheckIfUnclaimed decides who
			// checks the entry.
			if (State->Checks->IsUnchecked(Next) && !(*State->Entries)[Next].IsDeleteRecord()) Schedule.push_back(Next);
		}
		State->ScheduledEnd = std::max(State->ScheduledEnd, Want);
	}
	FCheckPool& Pool = FCheckPool::Get(State->Threads);
	// The task holds the state, so a task that runs after the owner has gone finds it cancelled.
	for (size_t Next : Schedule) Pool.Post([Shared = State, Next] { Shared->CheckOne(Next); });
}
