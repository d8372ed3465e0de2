#pragma once

// The logger: content writes entries through the static functions; every accepted entry
// is kept in two process-wide lists (values and shared copies) until cleared, and all of
// them are written to a log file under the project log directory on request, when a game
// instance shuts down (the settings' LogFilePath) and when the engine reports a system
// error ("CrashLog.log"). A log file that already exists is never overwritten (unless it
// is empty): it is first renamed to "<name>-backup-<its UTC modification time>[-N].<ext>",
// so the newest log always has the expected name and nothing saved earlier is lost.

#include "BLoggerTypes.h"
#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Misc/DateTime.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "Templates/SharedPointer.h"

class UBLoggerSystem : public UGameInstanceSubsystem
{
	KESTO_DECLARE_CLASS(UBLoggerSystem, UGameInstanceSubsystem)

public:
	// Records one entry when logging is enabled and the verbosity reaches the minimum
	// (or the minimum is ignored); the category defaults to "Default".
	static void Log(const FString& LogCategory, const EVerbosity Verbosity, FString Content, bool bPrintToScreen,
		bool bIgnoreMinLogVerbosity);
	static void ClearLog();
	static bool SaveLog(const FString& FileName);
	// Free text written after the last entry of every saved log.
	static void SetContextString(FString Context);

	static bool GetEnableLogging();
	static void SetEnableLogging(bool bValue);
	static bool GetIncludeOrigin();
	static void SetIncludeOrigin(bool bValue);
	static bool GetLogToUE();
	static void SetLogToUE(bool bValue);
	static EVerbosity GetMinimumVerbosityToLog();
	static void SetMinimumVerbosityToLog(EVerbosity Verbosity);

	void Initialize(FSubsystemCollectionBase& Collection) override;
	void Deinitialize() override;

	// Stores an entry that Log accepted (nothing when logging is disabled) and, when
	// asked, shows its line on screen for 5 s in the verbosity's colour.
	static void AddEntry(const FLogEntry& Entry, bool bPrintToScreen);
	// "TimeStamp | Origin | Category | Verbosity | Content\n" (without the origin field
	// when the settings leave it out).
	static FString FormatLogLine(const FLogEntry& Entry);
	// Writes the entries' lines and the context string, one byte per UTF-16 unit ('?' for
	// units above 127), to the project log directory + FileName (".log" added when the
	// name has no extension; sub-folders are made). False when the name leads out of the
	// log directory, the file cannot be written, or the write fails.
	static bool SaveEntriesToLogFile(FString FileName, const TArray<TSharedPtr<FLogEntry>>& InEntries);
	static FColor GetVerbosityColor(EVerbosity Verbosity);
	// Writes "CrashLog.log" from what the lists hold. Runs on the failing thread, in a
	// crashing process: it allocates nothing and only tries the lists' lock.
	static void HandleSystemError();

	// Game thread only (the only thread that changes them).
	static const TArray<FLogEntry>& GetEntries();
	static const TArray<TSharedPtr<FLogEntry>>& GetEntryPointers();
	// How many times the lists were cleared.
	static uint64 GetClearCount();
	static const FString& GetContextString();
	static FDateTime GetStartTime();
	static const FString& GetCrashLogFileName();
};
