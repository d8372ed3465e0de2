#pragma once

// What the logger's files need besides the file manager: the 8-bit text of a line, the
// check that a name stays in the log directory, the backup name of an earlier file, and
// the crash log, which is written from a signal handler and so keeps its bytes ready and
// its lock to a single try.

#include "CoreMinimal.h"

#include <atomic>
#include <string>

namespace BLoggerFiles
{
	// One byte per UTF-16 code unit; units above 127 become '?'.
	void AppendLogBytes(std::string& Out, const FString& Text);

	// False when the relative name climbs out of the directory it is joined to (".."
	// beyond its start). Both '/' and '\' separate.
	bool StaysInside(const FString& RelativeName);

	// "<stem>-backup-YYYY.MM.DD-HH.MM.SS[-N]<ext>" for the file name (the part after the
	// last '/'; the extension starts at its last '.'), from a UTC time in seconds since
	// 1970; Counter 0 has no "-N". Writes a NUL-terminated name into Out; false when it
	// does not fit. Allocates nothing.
	bool FormatBackupName(const char* FileName, int64 UtcSeconds, int32 Counter, char* Out, size_t OutSize);

	// Renames an existing regular file at Path to a backup name beside it that no file
	// has yet. True when there was none, it was empty (nothing to keep) or it was moved.
	bool MoveAsideExisting(const FString& Path);
}

// The lists' lock: the game thread holds it while it changes the lists or the crash
// bytes; the crash handler only tries it.
class FBLoggerLock
{
public:
	void Lock();
	bool TryLock() { return !bHeld.exchange(true, std::memory_order_acquire); }
	void Unlock() { bHeld.store(false, std::memory_order_release); }

private:
	std::atomic<bool> bHeld{false};
};

class FBLoggerScopeLock
{
public:
	explicit FBLoggerScopeLock(FBLoggerLock& InLock) : Lock(InLock) { Lock.Lock(); }
	~FBLoggerScopeLock() { Lock.Unlock(); }
	FBLoggerScopeLock(const FBLoggerScopeLock&) = delete;
	FBLoggerScopeLock& operator=(const FBLoggerScopeLock&) = delete;

private:
	FBLoggerLock& Lock;
};

// The crash log's bytes and place, kept ready under the lists' lock.
struct FBLoggerCrashLog
{
	static constexpr size_t MaxPath = 4096;

	// Every line as it would be saved now, and the context string's bytes.
	std::string Lines;
	std::string Context;
	// Whether Lines were formatted with the origin field.
	bool bLinesIncludeOrigin = true;
	// The log directory (UTF-8, ending in '/') and the crash file's name; empty until
	// the logger starts.
	char Directory[MaxPath] = {};
	char FileName[256] = {};

	// Writes Lines and Context to Directory + FileName through a temporary file, moving
	// an earlier file aside. The caller holds the lock. Async-signal-safe.
	bool Write() const;
};
