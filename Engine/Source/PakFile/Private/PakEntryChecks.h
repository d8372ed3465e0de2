// The checked state of every entry of an opened package: each entry's SHA-1 is computed once,
// by whoever touches it first, and everybody else waits for that result or reuses it.
#pragma once

#include "PakArchive.h"
#include "PakEntry.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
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
	void CheckIfUnclaimed(size_t Index, const std::function<bool()>& Check);

	bool IsDecided(size_t Index) const { return States[Index].load(std::memory_order_acquire) >= Good; }
	size_t Num() const { return States.size(); }

private:
	enum : uint8_t { Unchecked, Checking, Good, Bad };
	void Finish(size_t Index, bool bPassed);
	std::vector<std::atomic<uint8_t>> States;
};

namespace PakEntryCheck
{
	// Reads the record in front of Entry's data; false when it cannot be read or disagrees
	// with the index (damage).
	bool ReadRecord(IPakArchive& Archive, const FPakEntry& Entry, FPakEntry& OutStored);

	// Hashes the Size plaintext bytes after the record (decrypted with Key when the entry is
	// encrypted) and compares them with Expected.
	bool DataMatches(IPakArchive& Archive, const FPakEntry& Entry, const FPakHash& Expected, const std::optional<FPakAesKey>& Key);
}
