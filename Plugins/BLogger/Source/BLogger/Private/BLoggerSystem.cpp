/*
 * Keeps the log entries of the process in memory and turns them into files on request, when the
 * subsystem shuts down and on a system error. Log filters and stamps an entry, then AddEntry
 * stores it in two lists and appends its finished line to the crash bytes. An ordinary save
 * formats the stored entries afresh, while the crash handler only writes the bytes already
 * prepared. Changes to the lists and crash bytes are therefore made together under one lock.
 * Initialize has to run first, since it sets the start time and the crash file's place.
 */
#include "BLoggerSystem.h"

#include "BLogger.h"
#include "BLoggerSettings.h"
#include "Engine/Engine.h"
#include "HAL/FileManager.h"
#include "LogFiles.h"
#include "Misc/CoreDelegates.h"
#include "Misc/Paths.h"
#include "UObject/Reflection.h"

#include <ctime>

namespace
{
	// Process-wide, shared by every game instance. Never destroyed: a system error may
	// come while the program's statics are being destroyed.
	struct FLoggerState
	{
		// AddEntry appends to both lists and ClearLog empties both, so one index names the same
		// entry in each. The pointers hold copies of their own: changing an entry in one list does
		// not change the other.
		TArray<FLogEntry> Entries;
		TArray<TSharedPtr<FLogEntry>> EntryPointers;
		FDateTime StartTime;
		FString ContextString;
		FString CrashLogFileName;
		bool bCrashHandlerBound = false;
		// Clears so far, so that a reader can tell a cleared list from one that grew back.
		uint64 ClearCount = 0;
		// Guards Entries, EntryPointers and CrashLog against the crash handler.
		FBLoggerLock Lock;
		FBLoggerCrashLog CrashLog;
	};
	FLoggerState* const State = new FLoggerState();

	// The class default object, so a value set through it is seen at once by all readers in the
	// process. Nothing here writes it to a config file.
	UBLoggerSettings* Settings()
	{
		return GetMutableDefault<UBLoggerSettings>();
	}

	// The caller holds State->Lock, as the crash handler may read these bytes at any moment.
	void AppendCrashLine(const FString& Line)
	{
		BLoggerFiles::AppendLogBytes(State->CrashLog.Lines, Line);
	}

	// The crash bytes follow the origin setting that a save would use now.
	void RebuildCrashLinesIfNeeded()
	{
		const bool bIncludeOrigin = Settings()->bIncludeOrigin;
		if (State->CrashLog.bLinesIncludeOrigin == bIncludeOrigin)
		{
			return;
		}
		// Formatting happens before the lock is taken, so the crash handler is kept out only for
		// the swap. Lines is declared ahead of Lock and thus destroyed after it: the old bytes are
		// freed once the lock is released.
		std::string Lines;
		for (const FLogEntry& Entry : State->Entries)
		{
			BLoggerFiles::AppendLogBytes(Lines, UBLoggerSystem::FormatLogLine(Entry));
		}
		FBLoggerScopeLock Lock(State->Lock);
		State->CrashLog.Lines.swap(Lines);
		State->CrashLog.bLinesIncludeOrigin = bIncludeOrigin;
	}

	// Copies everything or nothing. Text that does not fit with its NUL, or that contains a NUL,
	// leaves an empty string, which FBLoggerCrashLog::Write takes as "no place set"; a shortened
	// path would name some other file. A 256-byte buffer takes at most 255 bytes of text.
	void CopyUtf8(char* Out, size_t OutSize, const FString& Text)
	{
		const std::string Utf8 = Text.ToUTF8();
		if (Utf8.size() + 1 > OutSize || Utf8.find('\0') != std::string::npos)
		{
			Out[0] = '\0';
			return;
		}
		std::memcpy(Out, Utf8.c_str(), Utf8.size() + 1);
	}
}

KESTO_IMPLEMENT_CLASS(UBLoggerSystem, BLOGGER_PACKAGE, CLASS_None)
{
	constexpr EFunctionFlags Callable = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_Final);
	constexpr EFunctionFlags Pure = static_cast<EFunctionFlags>(Callable | FUNC_BlueprintPure);
	B.Function<&UBLoggerSystem::ClearLog>("ClearLog", Callable);
	B.Function<&UBLoggerSystem::GetEnableLogging>("GetEnableLogging", Pure);
	B.Function<&UBLoggerSystem::GetIncludeOrigin>("GetIncludeOrigin", Pure);
	B.Function<&UBLoggerSystem::GetLogToUE>("GetLogToUE", Pure);
	B.Function<&UBLoggerSystem::GetMinimumVerbosityToLog>("GetMinimumVerbosityToLog", Pure);
	B.Function<&UBLoggerSystem::Log>("Log", Callable, {"LogCategory", "Verbosity", "Content", "bPrintToScreen", "bIgnoreMinLogVerbosity"})
		.Meta("AdvancedDisplay", "bIgnoreMinLogVerbosity");
	B.Function<&UBLoggerSystem::SaveLog>("SaveLog", Callable, {"FileName"});
	B.Function<&UBLoggerSystem::SetContextString>("SetContextString", Callable, {"Context"});
	B.Function<&UBLoggerSystem::SetEnableLogging>("SetEnableLogging", Callable, {"bValue"});
	B.Function<&UBLoggerSystem::SetIncludeOrigin>("SetIncludeOrigin", Callable, {"bValue"});
	B.Function<&UBLoggerSystem::SetLogToUE>("SetLogToUE", Callable, {"bValue"});
	B.Function<&UBLoggerSystem::SetMinimumVerbosityToLog>("SetMinimumVerbosityToLog", Callable, {"Verbosity"});
}

// The enable switch is final, whereas bIgnoreMinLogVerbosity skips only the minimum. Verbosities
// are compared by their numeric values, so the enum has to stay in ascending order of severity; an
// entry equal to the minimum is kept.
void UBLoggerSystem::Log(const FString& LogCategory, const EVerbosity Verbosity, FString Content, bool bPrintToScreen,
	bool bIgnoreMinLogVerbosity)
{
	const UBLoggerSettings* Current = Settings();
	if (!Current->bEnableLogging)
	{
		return;
	}
	if (!bIgnoreMinLogVerbosity && static_cast<uint8>(Verbosity) < static_cast<uint8>(Current->MinimumVerbosityToLog))
	{
		return;
	}
	FLogEntry Entry;
	Entry.Content = MoveTemp(Content);
	Entry.LogCategory = LogCategory.IsEmpty() ? FString(TEXT("Default")) : LogCategory;
	Entry.Verbosity = Verbosity;
	// An offset from Initialize, not a time of day.
	Entry.TimeStamp = FDateTime::Now() - State->StartTime;
	AddEntry(Entry, bPrintToScreen);
}

// Tests the enable switch again, so an entry handed in directly is dropped too. The minimum
// verbosity is not tested here; that is left to Log.
void UBLoggerSystem::AddEntry(const FLogEntry& Entry, bool bPrintToScreen)
{
	if (!Settings()->bEnableLogging)
	{
		return;
	}
	// Comes before the lock below because it takes the same lock, which is not recursive: a nested
	// Lock() would spin forever. It also comes before the append, so that old and new lines share
	// one format.
	RebuildCrashLinesIfNeeded();
	const FString Line = FormatLogLine(Entry);
	if (bPrintToScreen && GEngine != nullptr)
	{
		// Key -1 adds a new message instead of replacing an earlier one; it stays for five
		// seconds.
		GEngine->AddOnScreenDebugMessage(-1, 5.0f, GetVerbosityColor(Entry.Verbosity), Line, true, FVector2D(1.0, 1.0));
	}
	// Made before locking, to leave only the appends in the locked part.
	TSharedPtr<FLogEntry> Shared = MakeShared<FLogEntry>(Entry);
	FBLoggerScopeLock Lock(State->Lock);
	State->Entries.Add(Entry);
	State->EntryPointers.Add(MoveTemp(Shared));
	AppendCrashLine(Line);
}

// The context string and the start time survive a clear, so a crash log written right after it
// still holds the context.
void UBLoggerSystem::ClearLog()
{
	FBLoggerScopeLock Lock(State->Lock);
	State->Entries.Reset();
	State->EntryPointers.Reset();
	State->CrashLog.Lines.clear();
	++State->ClearCount;
}

uint64 UBLoggerSystem::GetClearCount() { return State->ClearCount; }

// Saving leaves the lists alone, so a second save contains the earlier entries again.
bool UBLoggerSystem::SaveLog(const FString& FileName)
{
	return SaveEntriesToLogFile(FileName, State->EntryPointers);
}

// The bytes are converted before locking, then the string and its crash copy change together. The
// old bytes end up in the local and are freed after the unlock.
void UBLoggerSystem::SetContextString(FString Context)
{
	std::string Bytes;
	BLoggerFiles::AppendLogBytes(Bytes, Context);
	FBLoggerScopeLock Lock(State->Lock);
	State->ContextString = MoveTemp(Context);
	State->CrashLog.Context.swap(Bytes);
}

bool UBLoggerSystem::GetEnableLogging() { return Settings()->bEnableLogging; }
void UBLoggerSystem::SetEnableLogging(bool bValue) { Settings()->bEnableLogging = bValue; }
bool UBLoggerSystem::GetIncludeOrigin() { return Settings()->bIncludeOrigin; }
void UBLoggerSystem::SetIncludeOrigin(bool bValue)
{
	Settings()->bIncludeOrigin = bValue;
	// Done now and not at the next entry, as a crash may come in between.
	RebuildCrashLinesIfNeeded();
}
bool UBLoggerSystem::GetLogToUE() { return Settings()->bLogToUE; }
void UBLoggerSystem::SetLogToUE(bool bValue) { Settings()->bLogToUE = bValue; }
EVerbosity UBLoggerSystem::GetMinimumVerbosityToLog() { return Settings()->MinimumVerbosityToLog; }
void UBLoggerSystem::SetMinimumVerbosityToLog(EVerbosity Verbosity) { Settings()->MinimumVerbosityToLog = Verbosity; }

// Runs against the shared State, so a later call restarts the time that new entries are measured
// from.
void UBLoggerSystem::Initialize(FSubsystemCollectionBase& /*Collection*/)
{
	State->CrashLogFileName = TEXT("CrashLog.log");
	State->StartTime = FDateTime::Now();
	// The crash file's place is fixed now, so that the handler has nothing to work out.
	const FString LogDir = FPaths::ProjectLogDir();
	// True creates missing parent directories as well.
	IFileManager::Get().MakeDirectory(*LogDir, true);
	{
		FBLoggerScopeLock Lock(State->Lock);
		// An absolute path keeps the crash file's place independent of the working directory. It
		// has to end in '/', because Write joins directory and name without adding a separator.
		CopyUtf8(State->CrashLog.Directory, sizeof(State->CrashLog.Directory), FPaths::ConvertRelativePathToFull(LogDir));
		CopyUtf8(State->CrashLog.FileName, sizeof(State->CrashLog.FileName), State->CrashLogFileName);
	}
	// Outside the block above, since it takes the lock itself.
	RebuildCrashLinesIfNeeded();
	// One binding for the process: a second would only write the same crash log again.
	if (!State->bCrashHandlerBound)
	{
		State->bCrashHandlerBound = true;
		FCoreDelegates::OnHandleSystemError.AddStatic(&UBLoggerSystem::HandleSystemError);
	}
}

// The save has to come first, as ClearLog empties the very list being saved. The crash handler
// stays bound and the crash file's place stays set.
void UBLoggerSystem::Deinitialize()
{
	SaveEntriesToLogFile(Settings()->LogFilePath, State->EntryPointers);
	ClearLog();
}

// Used for saved files and crash bytes alike, which keeps the two in the same format. An entry
// gives "time | Default | Info | text" and a newline; with the origin setting on, the origin
// stands between time and category.
FString UBLoggerSystem::FormatLogLine(const FLogEntry& Entry)
{
	const FString Time = Entry.TimeStamp.ToString();
	const FString Verbosity = StaticEnum<EVerbosity>()->GetNameStringByValue(static_cast<int64>(Entry.Verbosity));
	if (Settings()->bIncludeOrigin)
	{
		return FString::Printf(TEXT("%s | %s | %s | %s | %s\n"), *Time, *Entry.Origin, *Entry.LogCategory, *Verbosity, *Entry.Content);
	}
	return FString::Printf(TEXT("%s | %s | %s | %s\n"), *Time, *Entry.LogCategory, *Verbosity, *Entry.Content);
}

// All bytes are built before the disk is touched. Then an earlier file is moved aside, and only
// then is the new one created; if the move fails, nothing is written and the earlier file keeps
// its name.
bool UBLoggerSystem::SaveEntriesToLogFile(FString FileName, const TArray<TSharedPtr<FLogEntry>>& InEntries)
{
	if (!BLoggerFiles::StaysInside(FileName))
	{
		return false;
	}
	FString Path = FPaths::ProjectLogDir() + FileName;
	// "Run1" becomes "Run1.log", while "Run1.txt" keeps its extension.
	if (FPaths::GetExtension(Path).IsEmpty())
	{
		Path += TEXT(".log");
	}
	std::string Bytes;
	for (const TSharedPtr<FLogEntry>& Entry : InEntries)
	{
		if (Entry.IsValid())
		{
			BLoggerFiles::AppendLogBytes(Bytes, FormatLogLine(*Entry));
		}
	}
	// The context closes the file, and no newline is added after it.
	BLoggerFiles::AppendLogBytes(Bytes, State->ContextString);

	if (!BLoggerFiles::MoveAsideExisting(Path))
	{
		return false;
	}
	FArchive* Writer = IFileManager::Get().CreateFileWriter(*Path);
	if (Writer == nullptr)
	{
		return false;
	}
	Writer->Serialize(Bytes.data(), static_cast<int64>(Bytes.size()));
	// Serialize returns nothing, so a failed write can only be reported through Close. The writer
	// belongs to this method and is deleted on success and failure alike.
	const bool bClosed = Writer->Close();
	delete Writer;
	return bClosed;
}

FColor UBLoggerSystem::GetVerbosityColor(EVerbosity Verbosity)
{
	const UBLoggerSettings* Current = Settings();
	switch (Verbosity)
	{
		case EVerbosity::VeryVerbose: return Current->VeryVerboseColor;
		case EVerbosity::Verbose: return Current->VerboseColor;
		case EVerbosity::Debug: return Current->DebugColor;
		case EVerbosity::Info: return Current->InfoColor;
		case EVerbosity::Warning: return Current->WarningColor;
		case EVerbosity::Error: return Current->ErrorColor;
		case EVerbosity::Fatal: return Current->FatalColor;
		// Values without a case of their own get opaque white.
		default: return FColor(255, 255, 255, 255);
	}
}

// Tries 200 times with a pause of 1,000,000 ns (1 ms) after each failure, so it gives up after
// roughly a fifth of a second. It uses TryLock instead of the scope lock, whose constructor would
// wait without limit.
void UBLoggerSystem::HandleSystemError()
{
	// The game thread holds the lock only for a few copies; wait for it a little, but
	// never block: the failing thread may be the one holding it, and then the lists may
	// be half changed and nothing is written.
	for (int32 Attempt = 0; Attempt < 200; ++Attempt)
	{
		if (State->Lock.TryLock())
		{
			State->CrashLog.Write();
			State->Lock.Unlock();
			return;
		}
		const struct timespec Pause = {0, 1000000};
		::nanosleep(&Pause, nullptr);
	}
}

// These references point into live state. The lists themselves stay in place, but a reference to
// an element of Entries may dangle after the next AddEntry, which can reallocate the array.
const TArray<FLogEntry>& UBLoggerSystem::GetEntries() { return State->Entries; }
const TArray<TSharedPtr<FLogEntry>>& UBLoggerSystem::GetEntryPointers() { return State->EntryPointers; }
const FString& UBLoggerSystem::GetContextString() { return State->ContextString; }
FDateTime UBLoggerSystem::GetStartTime() { return State->StartTime; }
const FString& UBLoggerSystem::GetCrashLogFileName() { return State->CrashLogFileName; }
