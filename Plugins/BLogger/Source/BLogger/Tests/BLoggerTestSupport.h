/*
 * Isolates the state that outlives a single test: the project folder, the default settings object,
 * the logger's entries and its context string. SetUp redirects the folder and copies the settings
 * before it starts the game instance. TearDown shuts the instance down before it puts the folder
 * back, so a log written at shut-down still lands in the temporary folder.
 */
#pragma once

#include "BLoggerSettings.h"
#include "BLoggerSystem.h"
#include "Engine/GameInstance.h"
#include "FileTestSupport.h"
#include "Misc/Clock.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <string>

// A project folder of its own, a clock that stands still, the settings as configured and
// a started game instance (so the logger has its start time); everything is put back.
class BLoggerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		PreviousProjectDir = FPaths::ProjectDir();
		FPaths::SetProjectDir(Temp.Path());
		SavedSettings = Snapshot();
		Instance = NewObject<UGameInstance>();
		Instance->InitializeStandalone();
		UBLoggerSystem::ClearLog();
		UBLoggerSystem::SetContextString(FString());
	}

	void TearDown() override
	{
		if (Instance != nullptr)
		{
			Instance->Shutdown();
			Instance->MarkAsGarbage();
		}
		UBLoggerSystem::ClearLog();
		UBLoggerSystem::SetContextString(FString());
		Restore(SavedSettings);
		FPaths::SetProjectDir(PreviousProjectDir);
	}

	struct FSettingsCopy
	{
		bool bEnableLogging, bIncludeOrigin, bLogToUE;
		EVerbosity MinimumVerbosityToLog;
		FString LogFilePath;
	};
	// Copies five settings. A test that changes a colour or a UI scale on the default object has
	// to undo that itself.
	static FSettingsCopy Snapshot()
	{
		const UBLoggerSettings* S = GetDefault<UBLoggerSettings>();
		return {S->bEnableLogging, S->bIncludeOrigin, S->bLogToUE, S->MinimumVerbosityToLog, S->LogFilePath};
	}
	static void Restore(const FSettingsCopy& Copy)
	{
		UBLoggerSettings* S = GetMutableDefault<UBLoggerSettings>();
		S->bEnableLogging = Copy.bEnableLogging;
		S->bIncludeOrigin = Copy.bIncludeOrigin;
		S->bLogToUE = Copy.bLogToUE;
		S->MinimumVerbosityToLog = Copy.MinimumVerbosityToLog;
		S->LogFilePath = Copy.LogFilePath;
	}

	std::string LogFile(const std::string& Name) const { return Temp.Native("Saved/Logs/") + Name; }
	std::string ReadLog(const std::string& Name) const { return KestoTest::ReadFile(LogFile(Name)); }

	// Names in the log folder (sorted), sub-folders as "name/".
	std::vector<std::string> LogFolder() const
	{
		std::vector<std::string> Names;
		std::error_code Error;
		// With the error code passed in, a log folder that does not exist yet gives an empty list
		// instead of an exception.
		for (const auto& Entry : std::filesystem::directory_iterator(LogFile(""), Error))
		{
			Names.push_back(Entry.path().filename().string() + (Entry.is_directory() ? "/" : ""));
		}
		std::sort(Names.begin(), Names.end());
		return Names;
	}

	KestoTest::FScopedTempDir Temp;
	// Built before SetUp runs, so the logger's start time is this noon and an entry's time is what
	// the test has advanced since.
	FScopedTestClock Clock{FDateTime(2026, 3, 1, 12, 0, 0)};
	UGameInstance* Instance = nullptr;
	FString PreviousProjectDir;
	FSettingsCopy SavedSettings;
};
