/*
 * Drives the logger through its static calls and checks what reaches the disk: entries go out
 * through SaveLog, a game instance's shut-down or a broadcast system error, and the files are
 * compared byte for byte. Entries, context and settings are shared by the whole process, so tests
 * that loop over cases clear them again for each one. Entry times are exact because the clock
 * moves only when a test moves it. File times are real, so backup names are pinned with utime or
 * matched by prefix. Other tests cover the settings, the save slot and the reflected functions.
 */
#include "BLoggerSave.h"
#include "BLoggerStyles.h"
#include "LogFiles.h"
#include "BLoggerTestSupport.h"
#include "Engine/Engine.h"
#include "HAL/FileManager.h"
#include "Kismet/GameplayStatics.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "UObject/UnrealType.h"

#include <sys/stat.h>
#include <utime.h>

namespace
{
	FLogEntry Entry(const TCHAR* Category, EVerbosity Verbosity, const FString& Content, FTimespan Time, const TCHAR* Origin = TEXT(""))
	{
		FLogEntry Out;
		Out.LogCategory = Category;
		Out.Verbosity = Verbosity;
		Out.Content = Content;
		Out.TimeStamp = Time;
		Out.Origin = Origin;
		return Out;
	}

	// The file's 8-bit form, worked out here on its own: one byte per UTF-16 unit.
	std::string Narrow(const FString& Text)
	{
		std::string Out;
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			// A character outside the 16-bit range is two units and so becomes two question marks:
			// the content of the non-ASCII case has 1 + 1 + 2 units before the "!", hence four
			// marks.
			Out += Text[Index] < 128 ? char(Text[Index]) : '?';
		}
		return Out;
	}

	std::vector<std::string> SplitLines(const std::string& Text)
	{
		std::vector<std::string> Lines;
		size_t Start = 0;
		// Text after the last newline is dropped. The context string is written without one, so it
		// never counts as a log line: "...two\nbuild 8" ends with the line holding "two".
		for (size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1)
		{
			Lines.push_back(Text.substr(Start, End - Start));
		}
		return Lines;
	}

	std::vector<std::string> SplitFields(const std::string& Line)
	{
		std::vector<std::string> Fields;
		size_t Start = 0;
		// Steps over the three characters of the separator, so two separators in a row give an
		// empty field. "+00:00:05.250 |  | Default" splits into the time, an empty origin and the
		// category.
		for (size_t End; (End = Line.find(" | ", Start)) != std::string::npos; Start = End + 3)
		{
			Fields.push_back(Line.substr(Start, End - Start));
		}
		Fields.push_back(Line.substr(Start));
		return Fields;
	}
}

// Each case logs through the content functions (or stores an entry with an origin), saves
// under a name and compares the whole file, byte for byte; then every line is read back.
TEST_F(BLoggerTest, LogFilesHoldTheExactLinesAndReadBack)
{
	// Act fills the log and may move the clock or change settings. FileName is what SaveLog is
	// given; SavedAs is where the file must then be, below the log folder, with ".log" added when
	// the name has no extension.
	struct FCase
	{
		const char* Name;
		std::function<void(FScopedTestClock&)> Act;
		const TCHAR* FileName;
		std::string SavedAs;
		std::string Bytes;
	};
	// Nothing has moved the clock since SetUp started the instance, so the times in the expected
	// bytes are simply the sums of each case's advances.
	const FTimespan Start = FDateTime::Now() - UBLoggerSystem::GetStartTime();
	ASSERT_EQ(Start, FTimespan::Zero());
	const std::vector<FCase> Cases = {
		{"origin field empty", [](FScopedTestClock& C) { C.AdvanceSeconds(5.25); UBLoggerSystem::Log(TEXT(""), EVerbosity::Info, TEXT("Hello"), false, false); },
			TEXT("daily"), "daily.log", "+00:00:05.250 |  | Default | Info | Hello\n"},
		{"without origin", [](FScopedTestClock& C) { UBLoggerSystem::SetIncludeOrigin(false); C.AdvanceSeconds(5.25); UBLoggerSystem::Log(TEXT(""), EVerbosity::Info, TEXT("Hello"), false, false); },
			TEXT("a.txt"), "a.txt", "+00:00:05.250 | Default | Info | Hello\n"},
		{"with an origin", [](FScopedTestClock&) { UBLoggerSystem::AddEntry(Entry(TEXT("Net"), EVerbosity::Error, TEXT("lost | link"), FTimespan(0, 1, 7) + FTimespan::FromMilliseconds(250), TEXT("BP_Player")), false); },
			TEXT("sub/dir/x"), "sub/dir/x.log", "+00:01:07.250 | BP_Player | Net | Error | lost | link\n"},
		{"whole days and a negative span", [](FScopedTestClock& C) {
				C.Advance(FTimespan(1, 2, 0, 0));
				UBLoggerSystem::Log(TEXT("Cat"), EVerbosity::Warning, TEXT("late"), false, false);
				// Takes back the 26 hours and another 1.5 seconds, which puts the clock before the
				// start time. The entry must then carry a negative time, -00:00:01.500, and still
				// stay behind the later one: the file keeps the order of logging, not of time.
				C.Advance(-FTimespan(1, 2, 0, 0) - FTimespan::FromSeconds(1.5));
				UBLoggerSystem::Log(TEXT("Cat"), EVerbosity::Fatal, TEXT("early"), false, false); },
			TEXT("days.log"), "days.log", "+1.02:00:00.000 |  | Cat | Warning | late\n-00:00:01.500 |  | Cat | Fatal | early\n"},
		{"no verbosity", [](FScopedTestClock&) { UBLoggerSystem::Log(TEXT("C"), EVerbosity::NoVerbosity, TEXT("zero"), false, true); },
			TEXT("none"), "none.log", "+00:00:00.000 |  | C | NoVerbosity | zero\n"},
		{"non-ASCII content", [](FScopedTestClock&) { UBLoggerSystem::Log(FString(u8"Kat\u00E9"), EVerbosity::Debug, FString(u8"\u00E9\u20AC\U0001F600!"), false, false); },
			TEXT("wide"), "wide.log", "+00:00:00.000 |  | Kat? | Debug | ?\?\?\?!\n"},
		{"context after the last line", [](FScopedTestClock&) {
				UBLoggerSystem::Log(TEXT("A"), EVerbosity::Info, TEXT("one"), false, false);
				UBLoggerSystem::Log(TEXT("B"), EVerbosity::Warning, TEXT("two"), false, false);
				// The second call replaces this text, so neither of its two lines may show up in
				// the file.
				UBLoggerSystem::SetContextString(TEXT("build 7\nuser x"));
				UBLoggerSystem::SetContextString(TEXT("build 8")); },
			TEXT("ctx"), "ctx.log", "+00:00:00.000 |  | A | Info | one\n+00:00:00.000 |  | B | Warning | two\nbuild 8"},
		{"only the context", [](FScopedTestClock&) { UBLoggerSystem::SetContextString(TEXT("just this")); }, TEXT("c2"), "c2.log", "just this"},
		{"nothing at all", [](FScopedTestClock&) {}, TEXT("empty"), "empty.log", ""},
		{"cleared before saving", [](FScopedTestClock&) {
				UBLoggerSystem::Log(TEXT("A"), EVerbosity::Info, TEXT("gone"), false, false);
				UBLoggerSystem::SetContextString(TEXT("kept"));
				UBLoggerSystem::ClearLog(); },
			TEXT("cleared"), "cleared.log", "kept"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Undoes what the previous case left behind: one of them switches the origin field off,
		// and without this the cases after it would be saved with four fields.
		Restore(SavedSettings);
		UBLoggerSystem::ClearLog();
		UBLoggerSystem::SetContextString(FString());
		// Back to the start time, since the cases that advance the clock expect to begin at zero.
		Clock.SetLocalNow(UBLoggerSystem::GetStartTime());
		Case.Act(Clock);
		ASSERT_TRUE(UBLoggerSystem::SaveLog(Case.FileName));
		const std::string Bytes = ReadLog(Case.SavedAs);
		EXPECT_EQ(Bytes, Case.Bytes);

		const TArray<TSharedPtr<FLogEntry>>& Entries = UBLoggerSystem::GetEntryPointers();
		const std::vector<std::string> Lines = SplitLines(Bytes);
		// One line for each entry holds as long as no case logs content with a newline in it.
		ASSERT_EQ(Lines.size(), size_t(Entries.Num()));
		for (size_t Index = 0; Index < Lines.size(); ++Index)
		{
			const FLogEntry& Logged = *Entries[int32(Index)];
			std::vector<std::string> Fields = SplitFields(Lines[Index]);
			// Time, category, verbosity and content, plus the origin after the time when it is
			// switched on.
			const size_t Expected = UBLoggerSystem::GetIncludeOrigin() ? 5 : 4;
			ASSERT_GE(Fields.size(), Expected);
			// A bar inside the content splits it further; join it back.
			while (Fields.size() > Expected)
			{
				// Works from the end, as the content is the last field. "lost | link" gives six
				// fields where five are expected, and one round joins the last two again.
				Fields[Fields.size() - 2] += " | " + Fields.back();
				Fields.pop_back();
			}
			FTimespan Parsed;
			// The printed form has to be one that FTimespan reads back without loss, including the
			// sign and the day part of "+1.02:00:00.000".
			ASSERT_TRUE(FTimespan::Parse(FString::FromUTF8(Fields[0]), Parsed)) << Fields[0];
			EXPECT_EQ(Parsed, Logged.TimeStamp);
			// Index of the category; verbosity and content follow it directly in both layouts.
			const size_t First = Expected == 5 ? 2 : 1;
			if (Expected == 5)
			{
				EXPECT_EQ(Fields[1], Logged.Origin.ToUTF8());
			}
			// Category and content lose their non-ASCII characters in the file, so the stored text
			// is narrowed before it is compared.
			EXPECT_EQ(Fields[First], Narrow(Logged.LogCategory));
			EXPECT_EQ(Fields[First + 1], StaticEnum<EVerbosity>()->GetNameStringByValue(int64(Logged.Verbosity)).ToUTF8());
			EXPECT_EQ(Fields[First + 2], Narrow(Logged.Content));
		}
	}
}

TEST_F(BLoggerTest, FilteringFollowsTheEnableSwitchAndTheMinimum)
{
	// Minimum Debug throughout; one row per (enabled, ignore minimum, verbosity).
	struct FRow
	{
		bool bEnabled;
		bool bIgnoreMinimum;
		EVerbosity Verbosity;
		bool bRecorded;
	};
	// The rows fix which rule wins. Ignoring the minimum lets even NoVerbosity through while
	// logging is on, but it does not override the enable switch: with logging off, a Fatal entry
	// is dropped too. Debug itself passes, so the minimum is inclusive.
	const FRow Rows[] = {
		{true, false, EVerbosity::NoVerbosity, false}, {true, false, EVerbosity::Verbose, false},
		{true, false, EVerbosity::Debug, true}, {true, false, EVerbosity::Fatal, true},
		{true, true, EVerbosity::NoVerbosity, true}, {true, true, EVerbosity::Verbose, true},
		{true, true, EVerbosity::Debug, true},
		{false, false, EVerbosity::Verbose, false}, {false, false, EVerbosity::Debug, false},
		{false, false, EVerbosity::Fatal, false}, {false, true, EVerbosity::Verbose, false},
		{false, true, EVerbosity::Fatal, false},
	};
	UBLoggerSystem::SetMinimumVerbosityToLog(EVerbosity::Debug);
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(std::to_string(Row.bEnabled) + std::to_string(Row.bIgnoreMinimum) + std::to_string(int(Row.Verbosity)));
		// Has to come before each row, because the counts below are absolute: one entry or none.
		UBLoggerSystem::ClearLog();
		UBLoggerSystem::SetEnableLogging(Row.bEnabled);
		EXPECT_EQ(UBLoggerSystem::GetEnableLogging(), Row.bEnabled);
		UBLoggerSystem::Log(TEXT("C"), Row.Verbosity, TEXT("x"), false, Row.bIgnoreMinimum);
		EXPECT_EQ(UBLoggerSystem::GetEntries().Num(), Row.bRecorded ? 1 : 0);
		// The logger hands out its entries in two lists, by value and by pointer, and a dropped
		// entry must be missing from both.
		EXPECT_EQ(UBLoggerSystem::GetEntryPointers().Num(), Row.bRecorded ? 1 : 0);
	}
	// With the minimum at NoVerbosity everything passes; the setters change the default
	// object itself.
	UBLoggerSystem::SetEnableLogging(true);
	UBLoggerSystem::SetMinimumVerbosityToLog(EVerbosity::NoVerbosity);
	UBLoggerSystem::Log(TEXT("C"), EVerbosity::NoVerbosity, TEXT("x"), false, false);
	EXPECT_EQ(UBLoggerSystem::GetEntries().Num(), 1);
	EXPECT_EQ(GetDefault<UBLoggerSettings>()->MinimumVerbosityToLog, EVerbosity::NoVerbosity);
	EXPECT_EQ(UBLoggerSystem::GetMinimumVerbosityToLog(), EVerbosity::NoVerbosity);
	UBLoggerSystem::SetLogToUE(false);
	EXPECT_FALSE(GetDefault<UBLoggerSettings>()->bLogToUE);
	EXPECT_FALSE(UBLoggerSystem::GetLogToUE());
}

TEST_F(BLoggerTest, SettingsComeFromTheEngineIniOverTheDefaults)
{
	// Default is the exported text before the ini is read, Loaded the text after it. They differ
	// from Configured in form: colours are written R first but exported B first, so
	// (R=1,G=2,B=3,A=4) comes back as (B=3,G=2,R=1,A=4), and the quotes round the path are gone.
	struct FField
	{
		const char* Key;
		const char* Configured;
		std::string Default;
		std::string Loaded;
	};
	const std::vector<FField> Fields = {
		{"bEnableLogging", "False", "True", "False"},
		{"bIncludeOrigin", "False", "True", "False"},
		{"bLogToUE", "False", "True", "False"},
		{"MinimumVerbosityToLog", "Warning", "Debug", "Warning"},
		{"LogFilePath", "\"run/today\"", "BLogger.log", "run/today"},
		{"VeryVerboseColor", "(R=1,G=2,B=3,A=4)", "(B=86,G=86,R=86,A=255)", "(B=3,G=2,R=1,A=4)"},
		{"VerboseColor", "(R=5,G=6,B=7,A=8)", "(B=145,G=145,R=145,A=255)", "(B=7,G=6,R=5,A=8)"},
		{"DebugColor", "(R=9,G=9,B=9,A=9)", "(B=255,G=255,R=255,A=255)", "(B=9,G=9,R=9,A=9)"},
		{"InfoColor", "(R=10,G=11,B=12,A=13)", "(B=255,G=117,R=0,A=255)", "(B=12,G=11,R=10,A=13)"},
		{"WarningColor", "(R=0,G=0,B=0,A=0)", "(B=0,G=255,R=255,A=255)", "(B=0,G=0,R=0,A=0)"},
		{"ErrorColor", "(R=1,G=1,B=1,A=1)", "(B=0,G=0,R=255,A=255)", "(B=1,G=1,R=1,A=1)"},
		{"FatalColor", "(R=2,G=2,B=2,A=2)", "(B=0,G=0,R=255,A=255)", "(B=2,G=2,R=2,A=2)"},
		{"PortraitUIScale", "3.5", "2.25", "3.5"},
		{"LandscapeUIScale", "0.75", "1.5", "0.75"},
	};
	UClass* Class = UBLoggerSettings::StaticClass();
	EXPECT_TRUE(Class->HasAnyClassFlags(CLASS_Config));
	// The ini is loaded into this separate object. The fixture does not put colours and scales
	// back, so loading into the default object would carry them over into later tests.
	UBLoggerSettings* Fresh = NewObject<UBLoggerSettings>();
	// Uses EXPECT and a null check, since gtest's ASSERT macros return without a value and cannot
	// be used in a lambda that returns one. A missing property yields an empty text, and the
	// comparison then fails with the key's name.
	auto Text = [Class](UObject* Object, const char* Key)
	{
		FProperty* Property = Class->FindPropertyByName(FName(Key));
		EXPECT_NE(Property, nullptr) << Key;
		EXPECT_TRUE(Property != nullptr && Property->HasAnyPropertyFlags(CPF_Config)) << Key;
		FString Out;
		if (Property != nullptr)
		{
			Property->ExportTextItem_Direct(Out, Property->ContainerPtrToValuePtr<void>(Object), nullptr, Object, 0);
		}
		return Out.ToUTF8();
	};
	// The test program has no engine ini: a new object carries the built-in defaults.
	std::string Ini = "[/Script/BLogger.BLoggerSettings]\n";
	for (const FField& Field : Fields)
	{
		EXPECT_EQ(Text(Fresh, Field.Key), Field.Default) << Field.Key;
		// Builds the ini from the same table, so a field added there is checked both before and
		// after loading.
		Ini += std::string(Field.Key) + "=" + Field.Configured + "\n";
	}
	// FColor takes red first: this is the InfoColor default exported above as
	// (B=255,G=117,R=0,A=255).
	EXPECT_EQ(UBLoggerSystem::GetVerbosityColor(EVerbosity::Info), FColor(0, 117, 255, 255));

	const FString IniName = Temp.Path("Config/DefaultEngine.ini");
	// Registers the text in the config cache under this name, and LoadConfig then looks it up by
	// the same name; the test itself writes no such file.
	GConfig->LoadFromString(IniName, FString::FromUTF8(Ini));
	Fresh->LoadConfig(nullptr, *IniName);
	for (const FField& Field : Fields)
	{
		EXPECT_EQ(Text(Fresh, Field.Key), Field.Loaded) << Field.Key;
	}
	// The cache is global, so the entry is removed before another test can read it.
	GConfig->UnloadFile(IniName);
	Fresh->MarkAsGarbage();
}

TEST_F(BLoggerTest, ColoursAndOnScreenLines)
{
	// The last two rows cover values without a colour setting of their own: NoVerbosity and a
	// number cast to the enum both give opaque white.
	const std::pair<EVerbosity, FColor> Colours[] = {
		{EVerbosity::VeryVerbose, FColor(86, 86, 86)}, {EVerbosity::Verbose, FColor(145, 145, 145)},
		{EVerbosity::Debug, FColor::White}, {EVerbosity::Info, FColor(0, 117, 255)}, {EVerbosity::Warning, FColor::Yellow},
		{EVerbosity::Error, FColor::Red}, {EVerbosity::Fatal, FColor::Red}, {EVerbosity::NoVerbosity, FColor(255, 255, 255, 255)},
		{static_cast<EVerbosity>(3), FColor(255, 255, 255, 255)},
	};
	for (const auto& [Verbosity, Colour] : Colours)
	{
		EXPECT_EQ(UBLoggerSystem::GetVerbosityColor(Verbosity), Colour) << int(Verbosity);
	}

	// Without an engine nothing is shown, and the entry is still kept.
	ASSERT_EQ(GEngine, nullptr);
	UBLoggerSystem::Log(TEXT("S"), EVerbosity::Warning, TEXT("no engine"), true, false);
	UEngine* Engine = NewObject<UGameEngine>();
	GEngine = Engine;
	UBLoggerSystem::Log(TEXT("S"), EVerbosity::Warning, TEXT("first"), true, false);
	UBLoggerSystem::Log(TEXT("S"), EVerbosity::Error, TEXT("hidden"), false, false);
	UBLoggerSystem::Log(TEXT("S"), EVerbosity::Info, TEXT("second"), true, false);
	// Reset before the first ASSERT that could leave the test early, so that later tests do not
	// find this engine still set. The messages are read through the local pointer.
	GEngine = nullptr;
	const TArray<FScreenMessageString>& Shown = Engine->GetPriorityScreenMessages();
	// Four entries were logged but two are shown: "no engine" came before there was an engine and
	// "hidden" did not ask for the screen. The newest message comes first.
	ASSERT_EQ(Shown.Num(), 2);
	EXPECT_EQ(Shown[0].ScreenMessage, TEXT("+00:00:00.000 |  | S | Info | second\n"));
	EXPECT_EQ(Shown[0].DisplayColor, FColor(0, 117, 255));
	EXPECT_EQ(Shown[1].ScreenMessage, TEXT("+00:00:00.000 |  | S | Warning | first\n"));
	EXPECT_EQ(Shown[1].DisplayColor, FColor::Yellow);
	EXPECT_FLOAT_EQ(Shown[1].TimeToDisplay, 5.0f);
	EXPECT_EQ(Shown[1].TextScale, FVector2D(1.0, 1.0));
	// Showing an entry and keeping it are independent, so the two that never reached the screen
	// count here as well.
	EXPECT_EQ(UBLoggerSystem::GetEntries().Num(), 4);
	Engine->MarkAsGarbage();
}

TEST_F(BLoggerTest, FileNamesStayInTheLogFolderAndFailuresAreReported)
{
	UBLoggerSystem::Log(TEXT("A"), EVerbosity::Info, TEXT("x"), false, false);
	// Each of these leaves the log folder once its dots are resolved. "a/../../outside" steps into
	// a, back out and then one further up, to Saved/outside; the backslash form must be treated
	// the same way, and ".." names the parent folder itself.
	for (const TCHAR* Escaping : {TEXT("../outside"), TEXT("a/../../outside"), TEXT("..\\outside"), TEXT("sub/../../../outside.log"), TEXT("..")})
	{
		EXPECT_FALSE(UBLoggerSystem::SaveLog(Escaping)) << FString(Escaping).ToUTF8();
	}
	// A refused name must not have written anything one level up either, with or without the added
	// extension.
	EXPECT_FALSE(std::filesystem::exists(Temp.Native("Saved/outside.log")));
	EXPECT_FALSE(std::filesystem::exists(Temp.Native("Saved/outside")));
	// Inside after all, and an absolute-looking name is still below the folder.
	EXPECT_TRUE(UBLoggerSystem::SaveLog(TEXT("a/../inside")));
	EXPECT_TRUE(UBLoggerSystem::SaveLog(TEXT("/rooted")));
	EXPECT_EQ(ReadLog("inside.log"), "+00:00:00.000 |  | A | Info | x\n");
	EXPECT_TRUE(std::filesystem::exists(LogFile("rooted.log")));

	// A folder in the way, and a write that fails after the file was opened.
	std::filesystem::create_directories(LogFile("taken.log"));
	// The name becomes "taken.log", which is a folder here. The save has to fail and leave the
	// folder in place rather than move it aside like an earlier log.
	EXPECT_FALSE(UBLoggerSystem::SaveLog(TEXT("taken")));
	EXPECT_TRUE(std::filesystem::is_directory(LogFile("taken.log")));
	{
		KestoTest::FFaultInjectingPlatformFile Faults;
		// The single line is longer than four bytes, so the file is opened and the write then
		// breaks off in the middle.
		Faults.FailWritesAfterBytes = 4;
		EXPECT_FALSE(UBLoggerSystem::SaveLog(TEXT("broken")));
	}
	// A failed save must not leave half a file under the requested name.
	EXPECT_FALSE(std::filesystem::exists(LogFile("broken.log")));
}

TEST_F(BLoggerTest, AnEarlierLogIsMovedAsideNeverOverwritten)
{
	// An empty earlier file (a run that logged nothing) holds nothing to keep.
	ASSERT_TRUE(UBLoggerSystem::SaveLog(TEXT("BLogger.log")));
	// The second save finds the empty file of the first one. The folder check below shows that it
	// was replaced without a backup, and that the crash log follows the same rule.
	ASSERT_TRUE(UBLoggerSystem::SaveLog(TEXT("BLogger.log")));
	FCoreDelegates::OnHandleSystemError.Broadcast();
	FCoreDelegates::OnHandleSystemError.Broadcast();
	EXPECT_EQ(LogFolder(), (std::vector<std::string>{"BLogger.log", "CrashLog.log"}));
	std::filesystem::remove(LogFile("CrashLog.log"));

	UBLoggerSystem::Log(TEXT("A"), EVerbosity::Info, TEXT("saved by content"), false, false);
	ASSERT_TRUE(UBLoggerSystem::SaveLog(TEXT("BLogger.log")));
	const std::string FirstBytes = ReadLog("BLogger.log");
	// Its time decides the backup's name; a second earlier file of the same second
	// gets a counter.
	struct utimbuf Times = {1767225600 + 3661, 1767225600 + 3661}; // 2026-01-01 01:01:01 UTC
	// 3661 seconds are 1 hour, 1 minute and 1 second, which gives the 01.01.01 in the backup names
	// below.
	ASSERT_EQ(::utime(LogFile("BLogger.log").c_str(), &Times), 0);

	UBLoggerSystem::Log(TEXT("A"), EVerbosity::Info, TEXT("more"), false, false);
	// Without an extension the name still means BLogger.log, so this save moves the first file
	// aside.
	ASSERT_TRUE(UBLoggerSystem::SaveLog(TEXT("BLogger")));
	const std::string SecondBytes = ReadLog("BLogger.log");
	// Gives the second file the same time as the first, so its backup name is already taken when
	// the shut-down moves it. It must get "-1" instead of replacing the first backup.
	ASSERT_EQ(::utime(LogFile("BLogger.log").c_str(), &Times), 0);

	// Shut-down writes the configured file last; both earlier ones are still there.
	Instance->Shutdown();
	const std::string Last = ReadLog("BLogger.log");
	// Nothing was logged in between, so the shut-down writes the same two lines again, this time
	// to the configured path.
	EXPECT_EQ(Last, SecondBytes);
	EXPECT_EQ(ReadLog("BLogger-backup-2026.01.01-01.01.01.log"), FirstBytes);
	EXPECT_EQ(ReadLog("BLogger-backup-2026.01.01-01.01.01-1.log"), SecondBytes);
	// The shut-down empties the log after writing it. The part with two instances relies on this:
	// what the first one wrote must not appear in the second one's file.
	EXPECT_TRUE(UBLoggerSystem::GetEntries().IsEmpty());
	EXPECT_TRUE(UBLoggerSystem::GetEntryPointers().IsEmpty());

	// Two game instances: each shut-down leaves its own file.
	UGameInstance* First = NewObject<UGameInstance>();
	UGameInstance* Second = NewObject<UGameInstance>();
	First->InitializeStandalone();
	Second->InitializeStandalone();
	UBLoggerSystem::Log(TEXT("Two"), EVerbosity::Info, TEXT("both"), false, false);
	// Both instances share one log. This shut-down writes "both" and empties it, yet the logger
	// has to go on recording for the instance that is still running.
	First->Shutdown();
	UBLoggerSystem::Log(TEXT("Two"), EVerbosity::Info, TEXT("second only"), false, false);
	Second->Shutdown();
	int32 Found = 0;
	bool bBoth = false;
	bool bSecond = false;
	// These backups are named after real file times, which the test cannot predict, so it looks
	// for the contents in whatever names are there.
	for (const std::string& Name : LogFolder())
	{
		const std::string Bytes = ReadLog(Name);
		bBoth |= Bytes == "+00:00:00.000 |  | Two | Info | both\n";
		bSecond |= Bytes == "+00:00:00.000 |  | Two | Info | second only\n";
		Found += Name.rfind("BLogger", 0) == 0;
	}
	EXPECT_TRUE(bBoth);
	EXPECT_TRUE(bSecond);
	// Four backups and the current file: the first save, the second save, the fixture instance's
	// shut-down, "both", and "second only" in BLogger.log itself. One fewer would mean that a log
	// was overwritten.
	EXPECT_EQ(Found, 5);
	First->MarkAsGarbage();
	Second->MarkAsGarbage();
}

TEST(BLoggerFiles, BackupNamesAndDates)
{
	struct FRow
	{
		const char* Name;
		int64 Seconds;
		int32 Counter;
		const char* Expected;
	};
	// The rows cover the start of the epoch, the last second of a leap day in 2000, the year 2100
	// and the last second of a year. A counter of 0 adds no suffix. The date goes before the last
	// dot of the file name, so "x.tar.gz" keeps ".gz" at the end, while the dot in the folder
	// "/a.b/" is not taken for an extension.
	const FRow Rows[] = {
		{"/logs/BLogger.log", 0, 0, "/logs/BLogger-backup-1970.01.01-00.00.00.log"},
		{"/logs/CrashLog.log", 951782400 + 86399, 2, "/logs/CrashLog-backup-2000.02.29-23.59.59-2.log"},
		{"/a.b/noext", 4102444800, 0, "/a.b/noext-backup-2100.01.01-00.00.00"},
		{"x.tar.gz", 1767225599, 11, "x.tar-backup-2025.12.31-23.59.59-11.gz"},
	};
	for (const FRow& Row : Rows)
	{
		char Out[128];
		ASSERT_TRUE(BLoggerFiles::FormatBackupName(Row.Name, Row.Seconds, Row.Counter, Out, sizeof(Out)));
		EXPECT_STREQ(Out, Row.Expected);
		// Checked against the C library's calendar.
		const time_t Time = static_cast<time_t>(Row.Seconds);
		struct tm Parts;
		gmtime_r(&Time, &Parts);
		char Date[32];
		strftime(Date, sizeof(Date), "-backup-%Y.%m.%d-%H.%M.%S", &Parts);
		// gmtime_r works in UTC, so this also proves that the names do not depend on the machine's
		// time zone.
		EXPECT_NE(std::string(Out).find(Date), std::string::npos) << Date;
	}
	// The input itself would fit in 20 bytes, but the result needs 44 and a terminator. The
	// function has to report that instead of handing back a shortened name.
	char Small[20];
	EXPECT_FALSE(BLoggerFiles::FormatBackupName("/logs/BLogger.log", 0, 0, Small, sizeof(Small)));
}

TEST_F(BLoggerTest, ASystemErrorWritesTheCrashLogAsShutDownWould)
{
	UBLoggerSystem::Log(TEXT(""), EVerbosity::Info, TEXT("Hello"), false, false);
	Clock.AdvanceSeconds(1.0);
	UBLoggerSystem::Log(TEXT("Net"), EVerbosity::Error, FString(u8"caf\u00E9"), false, false);
	UBLoggerSystem::SetContextString(TEXT("ctx"));
	// The context follows the last newline directly and has none of its own.
	const std::string Expected = "+00:00:00.000 |  | Default | Info | Hello\n+00:00:01.000 |  | Net | Error | caf?\nctx";

	FCoreDelegates::OnHandleSystemError.Broadcast();
	EXPECT_EQ(ReadLog("CrashLog.log"), Expected);
	// The lists stay as they were; a later crash keeps the earlier crash log.
	EXPECT_EQ(UBLoggerSystem::GetEntries().Num(), 2);
	// Changes the layout of entries that are already logged: the next crash log shows the same two
	// entries without the origin field.
	UBLoggerSystem::SetIncludeOrigin(false);
	FCoreDelegates::OnHandleSystemError.Broadcast();
	EXPECT_EQ(ReadLog("CrashLog.log"), "+00:00:00.000 | Default | Info | Hello\n+00:00:01.000 | Net | Error | caf?\nctx");
	const std::vector<std::string> Names = LogFolder();
	ASSERT_EQ(Names.size(), 2u);
	// '-' sorts before '.', so the backup comes first in the list and the current crash log
	// second.
	EXPECT_EQ(Names[1], "CrashLog.log");
	// Only the prefix is compared because the rest comes from the file's real time.
	EXPECT_EQ(Names[0].rfind("CrashLog-backup-", 0), 0u) << Names[0];
	EXPECT_EQ(ReadLog(Names[0]), Expected);

	// A crash log does not use up the entries: the regular shut-down still writes them in full to
	// its own file.
	Instance->Shutdown();
	EXPECT_EQ(ReadLog("BLogger.log"), "+00:00:00.000 | Default | Info | Hello\n+00:00:01.000 | Net | Error | caf?\nctx");
}

TEST_F(BLoggerTest, TheSaveObjectRoundTripsAndDamagedSlotsLoadAsNone)
{
	UBLoggerSave* Save = Cast<UBLoggerSave>(UGameplayStatics::CreateSaveGameObject(UBLoggerSave::StaticClass()));
	ASSERT_NE(Save, nullptr);
	EXPECT_TRUE(Save->FilteredCategories.IsEmpty());
	EXPECT_EQ(Save->VerbosityFilterMask, 0u);
	EXPECT_FALSE(Save->IsAutoRefreshChecked);
	EXPECT_FALSE(Save->IsScrollToBottomChecked);
	// A comma and quotes inside a category would break a list that was stored as plain separated
	// text.
	Save->FilteredCategories = {TEXT("Network"), TEXT("Audio, \"main\"")};
	Save->VerbosityFilterMask = 127;
	Save->IsAutoRefreshChecked = true;
	ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Save, TEXT("BLoggerSave"), 0));
	ASSERT_TRUE(UGameplayStatics::DoesSaveGameExist(TEXT("BLoggerSave"), 0));

	UBLoggerSave* Loaded = Cast<UBLoggerSave>(UGameplayStatics::LoadGameFromSlot(TEXT("BLoggerSave"), 0));
	ASSERT_NE(Loaded, nullptr);
	ASSERT_EQ(Loaded->FilteredCategories.Num(), 2);
	// Equals compares case by default, which FString's == does not, so a change of case in the
	// saved text would be noticed.
	EXPECT_TRUE(Loaded->FilteredCategories[1].Equals(TEXT("Audio, \"main\"")));
	EXPECT_EQ(Loaded->VerbosityFilterMask, 127u);
	EXPECT_TRUE(Loaded->IsAutoRefreshChecked);
	EXPECT_FALSE(Loaded->IsScrollToBottomChecked);

	const std::string Path = Temp.Native("Saved/SaveGames/BLoggerSave.sav");
	const std::string Good = KestoTest::ReadFile(Path);
	// Cuts the file at every length from 0 to one byte short of whole. Each cut must load as null,
	// not as an object with some of its fields filled.
	for (size_t Length = 0; Length < Good.size(); ++Length)
	{
		KestoTest::WriteFile(Path, Good.substr(0, Length));
		EXPECT_EQ(UGameplayStatics::LoadGameFromSlot(TEXT("BLoggerSave"), 0), nullptr) << "cut at " << Length;
	}

	// The style asset class and its structure are reflected with the brush field.
	FProperty* Brush = FBLoggerStyleSet::StaticStruct()->FindPropertyByName(FName(TEXT("ListViewRowElementBorderBrush")));
	ASSERT_NE(Brush, nullptr);
	EXPECT_TRUE(FBLoggerStyleSet::StaticStruct()->IsChildOf(FSlateWidgetStyle::StaticStruct()));
	// The default style object carries a plain brush, equal to one built with no arguments.
	EXPECT_EQ(GetDefault<UBLoggerStyles>()->StyleSet.ListViewRowElementBorderBrush, FSlateBrush());
	EXPECT_EQ(UBLoggerStyles::StaticClass()->GetPathName(), TEXT("/Script/BLogger.BLoggerStyles"));
}

// Content reaches the logger only through reflection: the twelve functions with their
// flags and parameter names, called through ProcessEvent on the class default object.
TEST_F(BLoggerTest, ContentCallsTheLoggerThroughReflection)
{
	UClass* Class = UBLoggerSystem::StaticClass();
	EXPECT_EQ(Class->GetPathName(), TEXT("/Script/BLogger.BLoggerSystem"));
	EXPECT_TRUE(Class->IsChildOf(UGameInstanceSubsystem::StaticClass()));
	const std::vector<std::pair<const char*, std::vector<std::string>>> Functions = {
		{"ClearLog", {}}, {"GetEnableLogging", {"ReturnValue"}}, {"GetIncludeOrigin", {"ReturnValue"}},
		{"GetLogToUE", {"ReturnValue"}}, {"GetMinimumVerbosityToLog", {"ReturnValue"}},
		{"Log", {"LogCategory", "Verbosity", "Content", "bPrintToScreen", "bIgnoreMinLogVerbosity"}},
		{"SaveLog", {"FileName", "ReturnValue"}}, {"SetContextString", {"Context"}}, {"SetEnableLogging", {"bValue"}},
		{"SetIncludeOrigin", {"bValue"}}, {"SetLogToUE", {"bValue"}}, {"SetMinimumVerbosityToLog", {"Verbosity"}},
	};
	std::vector<std::string> Names;
	// Leaves out inherited functions, so the count below fails as soon as a function is added to
	// or removed from the logger itself.
	for (TFieldIterator<UFunction> It(Class, EIncludeSuperFlag::ExcludeSuper); It; ++It)
	{
		Names.push_back(It->GetName().ToUTF8());
	}
	std::sort(Names.begin(), Names.end());
	ASSERT_EQ(Names.size(), Functions.size());
	for (const auto& [Name, Params] : Functions)
	{
		SCOPED_TRACE(Name);
		UFunction* Function = Class->FindFunctionByName(FName(Name));
		ASSERT_NE(Function, nullptr);
		EXPECT_TRUE(Function->HasAllFunctionFlags(FUNC_Static | FUNC_Public | FUNC_Final | FUNC_Native | FUNC_BlueprintCallable));
		// Exactly the getters are pure. Log, SaveLog and the setters have effects, so they must
		// stay callable nodes that run when content reaches them.
		EXPECT_EQ(Function->HasAnyFunctionFlags(FUNC_BlueprintPure), std::string(Name).rfind("Get", 0) == 0);
		std::vector<std::string> Found;
		for (TFieldIterator<FProperty> P(Function); P; ++P)
		{
			Found.push_back(P->GetName().ToUTF8());
		}
		// Compares the order too: content passes its parameters as one block of memory laid out in
		// this order, with the return value last.
		EXPECT_EQ(Found, Params);
	}

	// ProcessEvent reads this as raw memory, so the members must match the parameters of Log in
	// type and order. The compiler does not notice a mismatch.
	struct FLogParms
	{
		FString LogCategory;
		EVerbosity Verbosity;
		FString Content;
		bool bPrintToScreen;
		bool bIgnoreMinLogVerbosity;
	} LogParms{TEXT("Blueprint"), EVerbosity::Error, TEXT("from content"), false, false};
	// The functions are static, so the class default object is enough to call them on and no
	// subsystem instance has to be looked up.
	UObject* Defaults = Class->GetDefaultObject();
	Defaults->ProcessEvent(Class->FindFunctionByName(FName(TEXT("Log"))), &LogParms);
	struct FSaveParms
	{
		FString FileName;
		bool ReturnValue;
	} SaveParms{TEXT("content"), false};
	Defaults->ProcessEvent(Class->FindFunctionByName(FName(TEXT("SaveLog"))), &SaveParms);
	// Started as false, so true shows that the result was written back into the parameter block.
	EXPECT_TRUE(SaveParms.ReturnValue);
	EXPECT_EQ(ReadLog("content.log"), "+00:00:00.000 |  | Blueprint | Error | from content\n");
	UEnum* Enum = StaticEnum<EVerbosity>();
	EXPECT_EQ(Enum->NumEnums(), 9);
	// Index 8 is the closing maximum entry after the eight verbosities, one above the highest
	// value, which is therefore 64.
	EXPECT_EQ(Enum->GetValueByIndex(8), 65);
}
