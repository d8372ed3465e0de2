// The checked state of every entry of an opened package: each entry's SHA-1 is computed once,
// by whoever touches it first, and everybody else waits for that result or reuses it.
#pragma once

#include "PakArchive.h"
#include "PakEntry.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FPakEntryChecks
{
public:
	explicit FPakEntryChecks(size_t NumEntries) : States(NumEntries) {}

	// Runs Check for entry Index unless it ran already; waits while another thread runs it.
	// Answers whether the entry passed.
	bool Ensure(size_t Index, const std::function<bool()>& Check);

	// Runs Check only when nobody has started on entry Index (for checks ahead of readers).
	// Check answers Passed, Failed, or Abandoned (it could not finish: the entry stays
	// unchecked for whoever comes next).
	enum class EOutcome { Passed, Failed, Abandoned };
	void CheckIfUnclaimed(size_t Index, const std::function<EOutcome()>& Check);

	bool IsUnchecked(size_t Index) const { return States[Index].load(std::memory_order_acquire) == Unchecked; }

private:
	enum : uint8_t { Unchecked, Checking, Good, Bad };
	void Finish(size_t Index, uint8_t State);
	std::vector<std::atomic<uint8_t>> States;
};

// Checks entries on worker threads ahead of the readers: when a reader starts on an entry,
// the next entries in the package's file order are handed to the workers, so a reader
// walking the package finds them checked (or being checked, and waits for that).
class FPakCheckAhead
{
public:
	FPakCheckAhead(FPakArchiveFactory Factory, std::optional<FPakAesKey> Key, const std::vector<FPakEntry>& Entries,
		std::vector<int32_t> FileOrder, std::shared_ptr<FPakEntryChecks> Checks, int32_t Threads);
	~FPakCheckAhead() { Cancel(); }
	FPakCheckAhead(const FPakCheckAhead&) = delete;
	FPakCheckAhead& operator=(const FPakCheckAhead&) = delete;

	// A reader starts on entry EntryIndex.
	void Touched(size_t EntryIndex);

	// Waits for the checks under way and drops the queued ones; later touches do nothing.
	// The owner of the entries calls it before they go.
	void Cancel();

private:
	struct FState;
	std::shared_ptr<FState> State;
};

namespace PakEntryCheck
{
	// Reads the record in front of Entry's data; false when it cannot be read or disagrees
	// with the index (damage).
	bool ReadRecord(IPakArchive& Archive, const FPakEntry& Entry, FPakEntry& OutStored);

	// Hashes the Size plaintext bytes after the record (decrypted with Key when the entry is
	// encrypted) and compares them with Expected.
	// Stops early (answering false) once *Stop is set.
	bool DataMatches(IPakArchive& Archive, const FPakEntry& Entry, const FPakHash& Expected, const std::optional<FPakAesKey>& Key,
		const std::atomic<bool>* Stop = nullptr);
}
