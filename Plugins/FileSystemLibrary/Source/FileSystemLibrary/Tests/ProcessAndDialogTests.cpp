// Processes through the argv-writing helper program, and the dialogs against a
// backend that plays the user.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FileSystemLibraryBPLibrary.h"
#include "FileSystemLibraryDialogs.h"
#include "FileTestSupport.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "ProcessTestSupport.h"

using L = UFileSystemLibraryBPLibrary;
namespace fs = std::filesystem;

namespace
{
	FString F(const std::string& Text)
	{
		return FString::FromUTF8(Text);
	}

	// The argv a detached helper wrote, once it is complete (bounded wait).
	std::vector<std::string> WaitForDump(const std::string& Path, size_t Count)
	{
		// Five hundred rounds of 10 ms bound the wait to about five seconds of sleeping. The test
		// is >= rather than ==, so surplus arguments also end the wait and then show up in the
		// caller's comparison.
		for (int I = 0; I < 500; ++I)
		{
			std::vector<std::string> Argv = ProcessTest::ReadArgvDump(Path);
			if (Argv.size() >= Count)
			{
				return Argv;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		// After the time runs out whatever has been written is returned, so the caller's
		// comparison fails with the partial argv instead of hanging.
		return ProcessTest::ReadArgvDump(Path);
	}

	FFileSystemLibraryModule& Module()
	{
		return FModuleManager::LoadModuleChecked<FFileSystemLibraryModule>(TEXT("FileSystemLibrary"));
	}

	// Plays the user: records what it was asked and answers as scripted.
	class FScriptedDialogs final : public IFileDialogBackend
	{
	public:
		// Kept apart from the backend because the module takes ownership of the backend. The test
		// holds on to this part, scripts it before a call and inspects it afterwards.
		struct FState
		{
			bool bAccept = true;
			TArray<FString> Answer;
			int32 FileTypeIndex = INDEX_NONE;
			// Overwritten by each Show, so just the latest request can be inspected.
			FFileDialogRequest Asked;
			int32 Shown = 0;
		};
		explicit FScriptedDialogs(FState& InState) : State(InState) {}
		// The request and the count are recorded before bAccept is looked at, so a cancelled
		// dialog still counts as shown. On a cancel OutResult stays as it came in.
		bool Show(const FFileDialogRequest& Request, FFileDialogResult& OutResult) override
		{
			State.Asked = Request;
			++State.Shown;
			if (!State.bAccept)
			{
				return false;
			}
			OutResult.Paths = State.Answer;
			OutResult.FileTypeIndex = State.FileTypeIndex;
			return true;
		}

	private:
		// Borrowed from the fixture, so the backend must be out of use before the fixture is
		// destroyed.
		FState& State;
	};

	// Makes a temporary folder the base directory, so that absolute dialog answers can be checked
	// as short paths relative to it.
	class Dialogs : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// Read before the base directory is replaced, since TearDown has to put this value
			// back for the tests that follow.
			OldBase = FPaths::BaseDir();
			FPaths::SetBaseDir(Temp.Path());
			// The start folder "docs" has to exist: a start folder that is missing does not reach
			// the dialog.
			fs::create_directories(Temp.Native("docs/in"));
			Module().SetDialogBackend(MakeUnique<FScriptedDialogs>(State));
		}
		void TearDown() override
		{
			// The scripted backend refers to this fixture's State, so it is replaced here, before
			// the members are destroyed.
			Module().SetDialogBackend(MakePlatformFileDialogBackend());
			FPaths::SetBaseDir(OldBase);
		}
		FString Abs(const std::string& Relative) const { return Temp.Path(Relative); }

		KestoTest::FScopedTempDir Temp;
		FString OldBase;
		FScriptedDialogs::FState State;
	};
}

TEST(FileSystemLibraryProcesses, ArgumentsArriveLiterally)
{
	KestoTest::FScopedTempDir Temp;
	// The helper learns the dump path from an environment variable, which the child inherits; it
	// therefore has to be set before the process is created.
	const std::string Dump = Temp.Native("argv");
	::setenv("KESTO_ARGV_DUMP", Dump.c_str(), 1);
	int32 Id = 0;
	// With the C++ escapes resolved, the string is: plain "two words" "a;b|c&d" \"q\". Grouping
	// quotes vanish, backslashed quotes stay as characters, and ; | & remain plain text because no
	// shell reads them.
	ASSERT_TRUE(L::CreateProcess(F(ProcessTest::ArgvDumpExe), TEXT("plain \"two words\" \"a;b|c&d\" \\\"q\\\""), false, true,
		true, 0, true, Temp.Path(), Id));
	ASSERT_GT(Id, 0);
	// Waiting for the end first means that the dump is complete when it is read, so no polling is
	// needed here.
	ASSERT_TRUE(ProcessTest::WaitForEnd(static_cast<pid_t>(Id)));
	EXPECT_EQ(ProcessTest::ReadArgvDump(Dump),
		(std::vector<std::string>{ProcessTest::ArgvDumpExe, "plain", "two words", "a;b|c&d", "\"q\""}));
	::unsetenv("KESTO_ARGV_DUMP");
	EXPECT_FALSE(L::IsProcessRunning(Id));
}

TEST(FileSystemLibraryProcesses, IdsAndNames)
{
	// Starts at a value other than -1, so the check below proves that a failed start writes the
	// id.
	int32 Id = 5;
	EXPECT_FALSE(L::CreateProcess(TEXT("/nonexistent/program"), TEXT(""), false, false, false, 0, false, TEXT(""), Id));
	EXPECT_EQ(Id, -1);
	// Neither value names a single process. To kill(), 0 means the caller's group and -1 every
	// process it may signal, so passing them straight through could report them as running.
	EXPECT_FALSE(L::IsProcessRunning(-1));
	EXPECT_FALSE(L::IsProcessRunning(0));
	EXPECT_EQ(L::GetProcessName(-1), FString());

	// The test's own process is certain to be running, and its name is expected to be the full
	// executable path, not just the file name.
	const int32 Self = static_cast<int32>(::getpid());
	EXPECT_TRUE(L::IsProcessRunning(Self));
	EXPECT_EQ(L::GetProcessName(Self).ToUTF8(), fs::read_symlink("/proc/self/exe").string());

	// The paused helper stays alive until the kill below, so the two queries cannot race its exit.
	ASSERT_TRUE(L::CreateProcess(F(ProcessTest::HelperExe), TEXT("pause"), false, false, false, 0, false, TEXT(""), Id));
	EXPECT_TRUE(L::IsProcessRunning(Id));
	EXPECT_EQ(L::GetProcessName(Id).ToUTF8(), fs::canonical(ProcessTest::HelperExe).string());
	::kill(Id, SIGKILL);
	ASSERT_TRUE(ProcessTest::WaitForEnd(static_cast<pid_t>(Id)));
}

TEST_F(Dialogs, SaveAddsTheChosenTypesExtension)
{
	struct FCase
	{
		const char* FileTypes;
		// Zero-based index of a description and pattern pair; INDEX_NONE when there are no types
		// to choose from.
		int32 Chosen;
		const char* Typed;
		const char* Expected;
	};
	// The first pattern of the chosen pair supplies the extension: index 1 of
	// "Text|*.txt|Logs|*.log;*.old" gives ".log". A typed extension such as ".csv" wins, and
	// patterns with a wildcard in the extension add nothing. A dangling description ("A|*.a|B")
	// yields no extension, while the empty piece in "A||*.a" is skipped.
	const FCase Cases[] = {
		{"Text|*.txt", 0, "docs/notes", "docs/notes.txt"},
		{"Text|*.txt|Logs|*.log;*.old", 1, "docs/notes", "docs/notes.log"},
		{"Text|*.txt", 0, "docs/notes.csv", "docs/notes.csv"},
		{"All|*.*", 0, "docs/notes", "docs/notes"},
		{"Odd|*.tx?", 0, "docs/notes", "docs/notes"},
		{"A|*.a|B", 0, "docs/notes", "docs/notes"},
		{"A||*.a", 0, "docs/notes", "docs/notes.a"},
		{"", INDEX_NONE, "docs/notes", "docs/notes"},
	};
	for (const FCase& Case : Cases)
	{
		// The dialog answers with an absolute path, whereas the expected text is relative to the
		// base directory.
		State.Answer = {Abs(Case.Typed)};
		State.FileTypeIndex = Case.Chosen;
		FString Saved = TEXT("untouched");
		ASSERT_TRUE(L::OpenSaveFileDialog(Saved, TEXT("Save"), TEXT("docs"), TEXT("some/dir/report.csv"), F(Case.FileTypes)))
			<< Case.FileTypes;
		EXPECT_EQ(Saved, F(Case.Expected)) << Case.FileTypes;
		EXPECT_EQ(State.Asked.Kind, EFileDialogKind::Save);
		// The suggested "some/dir/report.csv" is reduced to its file name; the folder comes from
		// the separate "docs" argument, made absolute.
		EXPECT_EQ(State.Asked.FileName, TEXT("report.csv"));
		EXPECT_EQ(State.Asked.Folder, Abs("docs"));
	}
	// Looks at the request of the last case, whose type string is empty, so that case must stay
	// last in the table.
	EXPECT_EQ(State.Asked.FileTypes.Num(), 0);
}

TEST_F(Dialogs, OpenAndFolderAnswers)
{
	// The file types reach the dialog as pairs; a missing start folder is not passed on.
	State.Answer = {Abs("docs/in/a.txt"), Abs("docs/in/b.txt")};
	// The entry already present shows that answers are appended to the array, not put in place of
	// its contents.
	TArray<FString> Paths{TEXT("earlier")};
	ASSERT_TRUE(L::OpenFileMultiSelectDialog(Paths, TEXT("Pick"), TEXT("missing"), true, TEXT("Text|*.txt;*.md|All|*.*")));
	EXPECT_TRUE(State.Asked.bMultiple);
	EXPECT_EQ(State.Asked.Folder, FString());
	// Four pieces separated by "|" make two pairs, and the ";" list inside a pair is passed on
	// unsplit.
	ASSERT_EQ(State.Asked.FileTypes.Num(), 2);
	EXPECT_EQ(State.Asked.FileTypes[0].Value, TEXT("*.txt;*.md"));
	EXPECT_EQ(Paths, (TArray<FString>{TEXT("earlier"), TEXT("docs/in/a.txt"), TEXT("docs/in/b.txt")}));

	FString One = TEXT("untouched");
	// The scripted answer still holds two paths; the single form takes the first.
	ASSERT_TRUE(L::OpenFileSelectDialog(One, TEXT("Pick"), TEXT("docs"), TEXT("")));
	EXPECT_FALSE(State.Asked.bMultiple);
	EXPECT_EQ(One, TEXT("docs/in/a.txt"));

	// Outside the base directory the answer climbs with "..".
	State.Answer = {FPaths::GetPath(Temp.Path().LeftChop(1)) + TEXT("/elsewhere.txt")};
	// For a base of /tmp/t/ the answer is /tmp/elsewhere.txt, one level up, hence a single "..".
	ASSERT_TRUE(L::OpenFileSelectDialog(One, TEXT("Pick"), TEXT(""), TEXT("")));
	EXPECT_EQ(One, TEXT("../elsewhere.txt"));

	// Folders end with "/"; the single form asks for several and answers the first.
	State.Answer = {Abs("docs/in"), Abs("docs/")};
	FString Folder;
	ASSERT_TRUE(L::OpenFolderSelectDialog(Folder, TEXT("Folder"), TEXT("docs")));
	EXPECT_EQ(State.Asked.Kind, EFileDialogKind::Folder);
	EXPECT_TRUE(State.Asked.bMultiple);
	EXPECT_EQ(Folder, TEXT("docs/in/"));
	TArray<FString> Folders{TEXT("x/")};
	ASSERT_TRUE(L::OpenFolderMultiSelectDialog(Folders, TEXT("Folders"), TEXT("")));
	// "docs/in" gains its slash, while "docs/" already has one and does not get a second.
	EXPECT_EQ(Folders, (TArray<FString>{TEXT("x/"), TEXT("docs/in/"), TEXT("docs/")}));
}

TEST_F(Dialogs, CancelLeavesTheOutputsAlone)
{
	State.bAccept = false;
	// One string and one list are shared by the five cancelled calls, so a write by one of them
	// would still show in the checks after the last.
	FString Text = TEXT("untouched");
	TArray<FString> List{TEXT("kept")};
	EXPECT_FALSE(L::OpenFileSelectDialog(Text, TEXT(""), TEXT(""), TEXT("")));
	EXPECT_FALSE(L::OpenFileMultiSelectDialog(List, TEXT(""), TEXT(""), true, TEXT("")));
	EXPECT_FALSE(L::OpenSaveFileDialog(Text, TEXT(""), TEXT(""), TEXT(""), TEXT("")));
	EXPECT_FALSE(L::OpenFolderSelectDialog(Text, TEXT(""), TEXT("")));
	EXPECT_FALSE(L::OpenFolderMultiSelectDialog(List, TEXT(""), TEXT("")));
	EXPECT_EQ(Text, TEXT("untouched"));
	EXPECT_EQ(List, TArray<FString>{TEXT("kept")});
	EXPECT_EQ(State.Shown, 5);

	// Accepted with nothing chosen counts as no answer too.
	State.bAccept = true;
	State.Answer = {};
	EXPECT_FALSE(L::OpenFileSelectDialog(Text, TEXT(""), TEXT(""), TEXT("")));
	EXPECT_EQ(Text, TEXT("untouched"));
}

TEST_F(Dialogs, OpenDirectoryPassesOneAbsoluteArgument)
{
	const std::string Dump = Temp.Native("argv");
	::setenv("KESTO_ARGV_DUMP", Dump.c_str(), 1);
	// The argv-writing helper stands in for the file manager, which makes the command line
	// observable.
	Module().SetDirectoryOpener(F(ProcessTest::ArgvDumpExe));
	// The leading dash would read as an option if the name were passed as given, and the space
	// would split it in a shell. An absolute path starts with "/" and has to arrive as one
	// argument.
	fs::create_directories(Temp.Native("-rf dir"));

	L::OpenDirectory(TEXT("missing"));
	L::OpenDirectory(TEXT("-rf dir"));
	// There is no process id to wait on here, so the dump is polled until it holds the program and
	// its one argument.
	EXPECT_EQ(WaitForDump(Dump, 2), (std::vector<std::string>{ProcessTest::ArgvDumpExe, Temp.Native("-rf dir")}));

	// The module outlives this test, so the opener is set again for whatever runs next.
	Module().SetDirectoryOpener(TEXT("xdg-open"));
	::unsetenv("KESTO_ARGV_DUMP");
}
