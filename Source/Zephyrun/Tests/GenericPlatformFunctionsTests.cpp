/*
 * Starts real helper programs through UGenericPlatformFunctions and checks how they are run,
 * watched and ended. A process handle pairs an editable id with an inner handle, and its copies
 * must keep referring to the same process. Pipes set the timing: a helper waits until the test
 * closes its end, or reports the ids of its processes through one, so no test depends on a sleep.
 * The last test checks what reflection exposes of the structure and the functions.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "GenericPlatformFunctions.h"
#include "ProcessTestSupport.h"

using namespace ProcessTest;

namespace
{
	FText Txt(const std::string& Utf8)
	{
		return FText::FromString(FString::FromUTF8(Utf8));
	}

	FZRProcHandle StartHelper(const std::string& Arguments, bool bReallyHidden = false)
	{
		return UGenericPlatformFunctions::OpenProgram(Txt(HelperExe), Txt(Arguments), false, false, bReallyHidden);
	}

	// Ends a program (and what it started) when the test ends, also when an assertion
	// returns early: a paused helper left behind would keep the test's output open.
	struct FEndAtExit
	{
		// The handle is a copy, so the test can go on using its own. If the program has already
		// ended by the time the destructor runs, terminating it again does nothing.
		FZRProcHandle Handle;
		~FEndAtExit() { UGenericPlatformFunctions::TerminateProc(Handle); }
	};

	struct FArgvDumpFixture : ::testing::Test
	{
		FTempDir Dir;
		// Dir has to stay declared above this member: members are initialised in order of
		// declaration, and the path is built from it.
		std::string Dump = Dir / "argv";
		// The variable is set in the test's own environment, from which the started program
		// inherits it. TearDown removes it so that programs started by later tests do not see it.
		void SetUp() override { ASSERT_EQ(::setenv("KESTO_ARGV_DUMP", Dump.c_str(), 1), 0); }
		void TearDown() override { ::unsetenv("KESTO_ARGV_DUMP"); }
	};
}

using ExecuteProgram = FArgvDumpFixture;

TEST_F(ExecuteProgram, RunsToTheEndWithoutAShell)
{
	// A path with spaces; shell operators arrive as plain arguments.
	const std::string Program = CopyProgram(ArgvDumpExe, Dir / "argv dump");
	const std::string Marker = Dir / "marker";
	// A shell would have run touch and created the marker. The quotes are still honoured, so "c d"
	// arrives as one argument. The dump can be read straight after the call because it returns
	// only once the program has ended.
	EXPECT_TRUE(UGenericPlatformFunctions::ExecuteProgram(Txt(Program), Txt("a & b | touch " + Marker + " ; \"c d\"")));
	const std::vector<std::string> Expected{Program, "a", "&", "b", "|", "touch", Marker, ";", "c d"};
	EXPECT_EQ(ReadArgvDump(Dump), Expected);
	EXPECT_FALSE(std::filesystem::exists(Marker));

	// True means that the program was started and ran to its end. The exit code does not enter
	// into it, so 3 still counts as success, while a program that cannot be started gives false.
	EXPECT_TRUE(UGenericPlatformFunctions::ExecuteProgram(Txt(HelperExe), Txt("exit 3")));
	EXPECT_FALSE(UGenericPlatformFunctions::ExecuteProgram(Txt(Dir / "missing"), Txt("")));
}

TEST(GenericPlatformProcesses, OpenWatchAndTerminate)
{
	FPipe Pipe(/*bChildReads*/ true);
	const FZRProcHandle Handle = StartHelper("wait " + std::to_string(Pipe.Read), true);
	// The helper now holds the reading end. It stays alive until the write end is closed further
	// down, which lets the test decide when it stops.
	Pipe.CloseRead();
	ASSERT_GT(Handle.processID, 0);
	EXPECT_TRUE(Handle.ProcessHandle.GetLaunchFlags().bReallyHidden);
	const FZRProcHandle Copy = Handle;
	EXPECT_TRUE(UGenericPlatformFunctions::IsProgramRunning(Handle));
	EXPECT_TRUE(UGenericPlatformFunctions::IsProgramRunning(Copy));
	Pipe.CloseWrite();
	ASSERT_TRUE(WaitForEnd(Handle.processID));
	// The original and the copy made while the program was running must both notice the end.
	EXPECT_FALSE(UGenericPlatformFunctions::IsProgramRunning(Handle));
	EXPECT_FALSE(UGenericPlatformFunctions::IsProgramRunning(Copy));
	UGenericPlatformFunctions::TerminateProc(Copy); // ended: nothing to do

	// A copy ends the whole tree: the program and the program it started.
	FPipe Tree(/*bChildReads*/ false);
	const FZRProcHandle Parent = StartHelper("tree " + std::to_string(Tree.Write));
	const FEndAtExit EndParent{Parent};
	// The test's own write end has to go before reading. While it is open, the pipe would not
	// report its end if the helper died without writing, and the read would hang.
	Tree.CloseWrite();
	const std::optional<std::string> Line = ReadLine(Tree.Read);
	ASSERT_TRUE(Line.has_value());
	int Child = 0;
	int Grandchild = 0;
	ASSERT_EQ(std::sscanf(Line->c_str(), "%d %d", &Child, &Grandchild), 2);
	const FZRProcHandle ParentCopy = Parent;
	UGenericPlatformFunctions::TerminateProc(ParentCopy);
	// Both ids come from the helper's line, so the child is known to have been running when the
	// parent was terminated.
	EXPECT_TRUE(WaitForEnd(Child));
	EXPECT_TRUE(WaitForEnd(Grandchild));
	EXPECT_FALSE(UGenericPlatformFunctions::IsProgramRunning(Parent));
}

TEST(GenericPlatformProcesses, OverwrittenIdsEndNothing)
{
	const FZRProcHandle Target = StartHelper("pause");
	const FEndAtExit EndTarget{Target};
	const FZRProcHandle Bystander = StartHelper("pause");
	const FEndAtExit EndBystander{Bystander};
	ASSERT_GT(Target.processID, 0);
	ASSERT_GT(Bystander.processID, 0);
	// On POSIX a signal to 0 or -1 addresses a whole group or all reachable processes, so these
	// ids must not get that far. The other two belong to live processes: a second helper and the
	// test itself.
	for (const int32 Forged : {0, -1, Bystander.processID, static_cast<int32>(::getpid())})
	{
		FZRProcHandle Changed = Target;
		Changed.processID = Forged;
		UGenericPlatformFunctions::TerminateProc(Changed);
		// Here the id comes without any inner handle. An id alone must not be enough to end a
		// process.
		FZRProcHandle NoHandle;
		NoHandle.processID = Forged;
		UGenericPlatformFunctions::TerminateProc(NoHandle);
	}
	EXPECT_TRUE(UGenericPlatformFunctions::IsProgramRunning(Target));
	EXPECT_TRUE(UGenericPlatformFunctions::IsProgramRunning(Bystander));

	// The unchanged handles still work, so the calls above did nothing because of the altered id
	// and not because termination fails in general.
	UGenericPlatformFunctions::TerminateProc(Target);
	UGenericPlatformFunctions::TerminateProc(Bystander);
	EXPECT_TRUE(WaitForEnd(Target.processID));
	EXPECT_TRUE(WaitForEnd(Bystander.processID));
}

TEST(GenericPlatformProcesses, FailedStartAndOwnProcess)
{
	// A failed start is reported through id 0 and an invalid inner handle, and such a handle can
	// still be passed to the other functions.
	const FZRProcHandle Failed = UGenericPlatformFunctions::OpenProgram(Txt("/kesto/no/such/program"), Txt(""), false, false, false);
	EXPECT_EQ(Failed.processID, 0);
	EXPECT_FALSE(Failed.ProcessHandle.IsValid());
	EXPECT_FALSE(UGenericPlatformFunctions::IsProgramRunning(Failed));
	UGenericPlatformFunctions::TerminateProc(Failed);

	EXPECT_EQ(UGenericPlatformFunctions::GetCurrentProcessID(), static_cast<int32>(::getpid()));
	EXPECT_TRUE(UGenericPlatformFunctions::IsFirstInstance());
}

// What content sees: the structure with its one editable field, and the functions by name.
TEST(GenericPlatformProcesses, ReflectedForContent)
{
	UScriptStruct* Struct = FZRProcHandle::StaticStruct();
	EXPECT_EQ(Struct->GetName(), FString(TEXT("ZRProcHandle")));
	EXPECT_EQ(Struct->GetOuter()->GetName(), FString(TEXT("/Script/Zephyrun")));
	const FProperty* Id = Struct->FindPropertyByName(FName(TEXT("processID")));
	ASSERT_NE(Id, nullptr);
	// Content may write the id as well as read it. That is why the id in a handle can differ from
	// the process its inner handle refers to.
	EXPECT_TRUE(Id->HasAllPropertyFlags(CPF_Edit | CPF_BlueprintVisible));
	EXPECT_FALSE(Id->HasAnyPropertyFlags(CPF_BlueprintReadOnly));

	// A copy made by the reflection refers to the same process.
	FPipe Pipe(/*bChildReads*/ true);
	const FZRProcHandle Started = StartHelper("wait " + std::to_string(Pipe.Read));
	Pipe.CloseRead();
	FZRProcHandle Copy;
	// The inner handle is no editable field, yet the copy must carry it along. A copy of the
	// reflected field alone would have the right id but refer to no process.
	Struct->CopyScriptStruct(&Copy, &Started);
	EXPECT_EQ(Copy.processID, Started.processID);
	EXPECT_EQ(Copy.ProcessHandle.GetProcessId(), static_cast<uint32>(Started.processID));
	Pipe.CloseWrite();
	EXPECT_TRUE(WaitForEnd(Started.processID));

	struct FCase
	{
		const TCHAR* Function;
		bool bPure;
		int32 NumParams;
	};
	// The return value counts as a parameter: OpenProgram has five inputs and a result, which
	// makes 6, while TerminateProc returns nothing and has just its handle.
	const FCase Cases[] = {
		{TEXT("ExecuteProgram"), false, 3},
		{TEXT("OpenProgram"), false, 6},
		{TEXT("IsProgramRunning"), false, 2},
		{TEXT("TerminateProc"), false, 1},
		{TEXT("GetCurrentProcessID"), true, 1},
		{TEXT("IsFirstInstance"), true, 1},
	};
	for (const FCase& Case : Cases)
	{
		UFunction* Function = UGenericPlatformFunctions::StaticClass()->FindFunctionByName(FName(Case.Function));
		ASSERT_NE(Function, nullptr) << FString(Case.Function).ToUTF8();
		EXPECT_TRUE(Function->HasAllFunctionFlags(FUNC_Static | FUNC_BlueprintCallable));
		EXPECT_EQ(Function->HasAnyFunctionFlags(FUNC_BlueprintPure), Case.bPure);
		EXPECT_EQ(Function->GetParameters().Num(), Case.NumParams);
	}
	UObject* Library = UGenericPlatformFunctions::StaticClass()->GetDefaultObject();
	EXPECT_EQ(RaiseEventWithResult<int32>(Library, FName(TEXT("GetCurrentProcessID"))), static_cast<int32>(::getpid()));
}
