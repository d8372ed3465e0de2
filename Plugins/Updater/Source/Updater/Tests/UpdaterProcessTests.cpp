/*
 * Checks the updater's process functions against real programs: copies of a helper executable run
 * under unique names, so that a search or a kill by name meets no other process. A helper started
 * through the updater is kept alive by a pipe, found by its name, then let go by closing the pipe
 * and waited for. Elevated starts mostly go to a recording launcher, which shows what would have
 * been started; one test uses the system launcher and needs root. The launcher, the working
 * directory and the library path belong to the whole process, so each test that changes one puts
 * it back. The last test finds the functions by name, as content does.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "HAL/ProcessLookup.h"
#include "OpenAnotherApplication.h"
#include "PakManager.h"
#include "ProcessTestSupport.h"
#include "UpdaterGenericFunctions.h"

using namespace ProcessTest;
namespace fs = std::filesystem;

namespace
{
	FString Fs(const std::string& Utf8)
	{
		return FString::FromUTF8(Utf8);
	}

	FText Txt(const std::string& Utf8)
	{
		return FText::FromString(Fs(Utf8));
	}

	std::string Upper(std::string Text)
	{
		for (char& Char : Text)
		{
			// toupper is undefined for negative values, which a plain char above 127 may be, hence
			// the cast to unsigned first.
			Char = static_cast<char>(std::toupper(static_cast<unsigned char>(Char)));
		}
		return Text;
	}

	// The id of the one running process of that name.
	pid_t FindOne(const std::string& Name)
	{
		const TArray<uint32> Ids = FProcessLookup::FindProcessIds(Fs(Name));
		// Several matches give -1 just as none does, so a caller that checks for a positive id
		// also knows that the name was unique.
		return Ids.Num() == 1 ? static_cast<pid_t>(Ids[0]) : -1;
	}

	// Takes the system launcher's place for as long as it lives and starts nothing. Launch keeps a
	// copy of each request, in order.
	class FRecordingLauncher final : public IElevatedLauncher
	{
	public:
		FRecordingLauncher() { IElevatedLauncher::Set(this); }
		// Null brings the system launcher back, so that no pointer to this destroyed object stays
		// behind.
		~FRecordingLauncher() override { IElevatedLauncher::Set(nullptr); }
		void Launch(const FElevatedStart& Start) override { Starts.push_back(Start); }
		std::vector<FElevatedStart> Starts;
	};
}

TEST(UpdaterProcesses, FindAndKillByName)
{
	FNamedHelpers Helpers(2);
	ASSERT_TRUE(Helpers.AllStarted());
	const std::string& Name = Helpers.Name;
	const pid_t First = Helpers.Pids[0];
	const pid_t Second = Helpers.Pids[1];

	// The bare name, the name with the Windows suffix, and both in upper case must all find the
	// same helpers.
	for (const std::string& Query : {Name, Name + ".exe", Upper(Name) + ".EXE"})
	{
		EXPECT_TRUE(UUpdaterGenericFunctions::IsProgramRunningByName(Fs(Query))) << Query;
	}
	// One extra letter must not match: names are compared whole, not by their beginning.
	EXPECT_FALSE(UUpdaterGenericFunctions::IsProgramRunningByName(Fs(Name + "x")));
	EXPECT_FALSE(UUpdaterGenericFunctions::IsProgramRunningByName(FString()));
	EXPECT_FALSE(UUpdaterGenericFunctions::KillProcessByName(FString()));

	EXPECT_TRUE(UUpdaterGenericFunctions::KillProcessByName(Fs(Upper(Name))));
	// The helpers are reaped before the next question, because KillProcessByName does not wait for
	// them to disappear. The exit status also proves that SIGKILL ended them.
	EXPECT_TRUE(IsKilledBySigkill(ReapDirect(First)));
	EXPECT_TRUE(IsKilledBySigkill(ReapDirect(Second)));
	EXPECT_FALSE(UUpdaterGenericFunctions::IsProgramRunningByName(Fs(Name)));
	// With nothing left to end, the answer turns to false.
	EXPECT_FALSE(UUpdaterGenericFunctions::KillProcessByName(Fs(Name)));
}

// Nothing keeps the caller out: asked for its own name, the updater ends itself.
TEST(UpdaterProcessesDeathTest, KillByOwnNameEndsTheCaller)
{
	FTempDir Dir;
	// The copy's unique name limits the kill to this one process. Surviving it would show as exit
	// code 3 from the program, and a failed execl as 5; neither passes for SIGKILL.
	const std::string Program = CopyProgram(KESTO_KILL_OWN_NAME_EXE, Dir / UniqueName("kself"));
	// The copy lives outside the build tree, so it finds our libraries through the path.
	ASSERT_EQ(::setenv("LD_LIBRARY_PATH", KESTO_BINARY_DIR "/lib", 1), 0);
	// The forked child only calls execl, which is safe also in a process with threads.
	EXPECT_EXIT(
		{
			::execl(Program.c_str(), Program.c_str(), static_cast<char*>(nullptr));
			::_exit(5);
		},
		::testing::KilledBySignal(SIGKILL), "");
	::unsetenv("LD_LIBRARY_PATH");
}

TEST(UpdaterProcesses, OpenProgramStartsAndLetsGo)
{
	FTempDir Dir;
	const std::string Name = UniqueName();
	const std::string Program = CopyProgram(HelperExe, Dir / Name);
	// The helper gets the number of the read end as its argument and waits on it until the write
	// end is closed, so it cannot end before the test has looked at it.
	FPipe Pipe(/*bChildReads*/ true);
	UOpenAnotherApplication::OpenProgram(Txt(Program), Txt("wait " + std::to_string(Pipe.Read)), true, false, true);
	// Only now, after the start: the helper must inherit the read end while it is still open here.
	Pipe.CloseRead();
	const pid_t Pid = FindOne(Name);
	ASSERT_GT(Pid, 0);
	// A process whose session id is its own id leads a session of its own, apart from the test's.
	EXPECT_EQ(::getsid(Pid), Pid);
	Pipe.CloseWrite();
	EXPECT_TRUE(WaitForEnd(Pid));

	// A program that does not exist is no error for the caller: the call only has to return.
	UOpenAnotherApplication::OpenProgram(Txt(Dir / "missing"), Txt(""), false, false, false);
}

TEST(UpdaterProcesses, OpenProgramAsAdminStartsOnlyNamedRegularFiles)
{
	FTempDir Dir;
	const std::string Program = CopyProgram(HelperExe, Dir / "prog");
	// This file exists and its path is absolute; the double quote in its name is what gets it
	// refused.
	const std::string Quoted = CopyProgram(HelperExe, Dir / "pr\"og");
	const std::string Cwd = fs::current_path().string();
	// Makes "prog" and "./prog" name an existing file, so that their refusal is due to the
	// relative path and not to a missing file.
	fs::current_path(Dir.Path);
	FRecordingLauncher Recorder;
	// The others are "ls", which a PATH search would find, the empty name, a directory and a
	// missing file.
	for (const std::string& Refused : {std::string("prog"), std::string("./prog"), std::string("ls"), std::string(""),
			 Dir.Path, Dir / "missing", Quoted})
	{
		UOpenAnotherApplication::OpenProgramAsAdmin(Txt(Refused), Txt("x"), false, false, false);
		EXPECT_TRUE(Recorder.Starts.empty()) << Refused;
		// Keeps one wrongly accepted name from failing every name after it.
		Recorder.Starts.clear();
	}
	// The directory is left before Dir goes out of scope, and later tests get the working
	// directory they expect.
	fs::current_path(Cwd);

	struct FCase
	{
		bool bReallyHidden;
		bool bHidden;
		const char* Arguments;
		int32 ShowCommand;
	};
	// launchReallyHidden wins over launchHidden: with both set the command is 0, not 7. The first
	// row's quotes and spaces must arrive unchanged.
	const FCase Cases[] = {
		{true, false, "a \"b c\"", 0},
		{true, true, "", 0},
		{false, true, "-x", 7},
		{false, false, "", 1},
	};
	for (const FCase& Case : Cases)
	{
		Recorder.Starts.clear();
		UOpenAnotherApplication::OpenProgramAsAdmin(Txt(Program), Txt(Case.Arguments), false, Case.bHidden, Case.bReallyHidden);
		// Stops the test here if nothing was recorded, since the next lines read the first entry.
		ASSERT_EQ(Recorder.Starts.size(), 1u);
		EXPECT_EQ(Recorder.Starts[0].File.ToUTF8(), Program);
		EXPECT_EQ(Recorder.Starts[0].Parameters.ToUTF8(), Case.Arguments);
		EXPECT_EQ(Recorder.Starts[0].ShowCommand, Case.ShowCommand);
	}
}

TEST(UpdaterProcesses, OpenProgramAsAdminStartsDirectlyAsRoot)
{
	// The effective user id decides, as it is the one that carries the rights.
	if (::geteuid() != 0)
	{
		GTEST_SKIP() << "not root: the system launcher would ask through pkexec";
	}
	FTempDir Dir;
	const std::string Name = UniqueName();
	const std::string Program = CopyProgram(HelperExe, Dir / Name);
	FPipe Pipe(/*bChildReads*/ true);
	// launchDetached is false, yet the session check below expects a session of its own.
	UOpenAnotherApplication::OpenProgramAsAdmin(Txt(Program), Txt("wait " + std::to_string(Pipe.Read)), false, true, false);
	Pipe.CloseRead();
	const pid_t Pid = FindOne(Name);
	ASSERT_GT(Pid, 0);
	EXPECT_EQ(::getsid(Pid), Pid) << "an elevated program runs on its own";
	Pipe.CloseWrite();
	EXPECT_TRUE(WaitForEnd(Pid));
}

// Content finds these by name, with these parameter names, in the updater's package.
TEST(UpdaterProcesses, ReflectedForContent)
{
	struct FCase
	{
		UClass* Class;
		const TCHAR* Function;
		std::vector<std::string> Params;
	};
	// Both start functions return nothing, so their list has no ReturnValue, unlike the other
	// functions.
	const std::vector<std::string> StartParams{"filename", "arguments", "launchDetached", "launchHidden", "launchReallyHidden"};
	const FCase Cases[] = {
		{UOpenAnotherApplication::StaticClass(), TEXT("OpenProgram"), StartParams},
		{UOpenAnotherApplication::StaticClass(), TEXT("OpenProgramAsAdmin"), StartParams},
		{UPakManager::StaticClass(), TEXT("MountPakFiles"), {"pakFileNames", "mountPoint", "ReturnValue"}},
		{UUpdaterGenericFunctions::StaticClass(), TEXT("ClearAllTempFiles"), {"rootDir", "recursive", "ReturnValue"}},
		{UUpdaterGenericFunctions::StaticClass(), TEXT("GetAvailableDiskSpace"), {"InstallDir", "ReturnValue"}},
		{UUpdaterGenericFunctions::StaticClass(), TEXT("IsProgramRunningByName"), {"ProcName", "ReturnValue"}},
		{UUpdaterGenericFunctions::StaticClass(), TEXT("KillProcessByName"), {"Name", "ReturnValue"}},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Case.Class->GetOuter()->GetName(), FString(TEXT("/Script/Updater")));
		UFunction* Function = Case.Class->FindFunctionByName(FName(Case.Function));
		ASSERT_NE(Function, nullptr) << FString(Case.Function).ToUTF8();
		EXPECT_TRUE(Function->HasAllFunctionFlags(FUNC_Static | FUNC_Native | FUNC_BlueprintCallable | FUNC_Private));
		// Even the functions that only answer a question, such as GetAvailableDiskSpace, are not
		// marked pure.
		EXPECT_FALSE(Function->HasAnyFunctionFlags(FUNC_BlueprintPure));
		std::vector<std::string> Names;
		for (const FProperty* Param : Function->GetParameters())
		{
			Names.push_back(Param->GetName().ToUTF8());
		}
		// Compares the order as well as the names.
		EXPECT_EQ(Names, Case.Params) << FString(Case.Function).ToUTF8();
	}

	// Called the way content calls them.
	UObject* Library = UUpdaterGenericFunctions::StaticClass()->GetDefaultObject();
	// The functions are static, so the class's default object is enough to call them on.
	EXPECT_EQ(RaiseEventWithResult<float>(Library, FName(TEXT("GetAvailableDiskSpace")), FString()), 0.0f);
	EXPECT_GT(RaiseEventWithResult<float>(Library, FName(TEXT("GetAvailableDiskSpace")), FString(TEXT("/"))), 0.0f);
	// A fresh unique name that no program was started under, so the answer must be false.
	EXPECT_FALSE(RaiseEventWithResult<bool>(Library, FName(TEXT("IsProgramRunningByName")), Fs(UniqueName())));
}
