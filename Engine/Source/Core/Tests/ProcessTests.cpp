/*
 * Real programs are started, watched and ended through FPlatformProcess, and what it reports is
 * compared with the system's own view of state, session, priority and exit status. The helper
 * program does what its argument says, such as exit, pause or wait on a pipe, so a test controls
 * when it ends without sleeping. A started child stays a zombie while a handle refers to it and is
 * reaped once the last one goes, so the order of waiting, checking and releasing matters. Command
 * line splitting and name matching are also checked by tables that start nothing.
 */
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HAL/PlatformProcess.h"
#include "HAL/ProcessLookup.h"
#include "HAL/ProcessReaper.h"
#include "HAL/WindowsCommandLine.h"
#include "Logging/LogMacros.h"
#include "ProcessTestSupport.h"

using namespace ProcessTest;

namespace
{
	std::vector<std::string> ToStd(const TArray<FString>& Strings)
	{
		std::vector<std::string> Result;
		for (const FString& String : Strings)
		{
			Result.push_back(String.ToUTF8());
		}
		return Result;
	}

	FString Fs(const std::string& Utf8)
	{
		return FString::FromUTF8(Utf8);
	}

	// Ends a program (and what it started) when the test ends, also when an assertion
	// returns early: a paused helper left behind would keep the test's output open.
	struct FEndAtExit
	{
		// Being a copy, this handle also keeps the process from being reaped before the test ends,
		// so its id can't pass to another process meanwhile.
		FProcHandle Handle;
		// Passing true ends the whole tree. Ending a process that has already ended, or an empty
		// handle, does nothing, so tests may also end it themselves.
		~FEndAtExit() { FPlatformProcess::TerminateProc(Handle, true); }
	};

	// Starts the helper program through the layer.
	FProcHandle StartHelper(const std::string& Arguments, bool bDetached = false, uint32* OutPid = nullptr)
	{
		// The two fixed false values are the hidden flags, and 0 leaves the priority alone. The
		// nulls ask for no working directory and no pipe.
		return FPlatformProcess::CreateProc(*Fs(HelperExe), *Fs(Arguments), bDetached, false, false, OutPid, 0, nullptr, nullptr);
	}
}

TEST(WindowsCommandLine, SplitsByTheRuntimeRules)
{
	struct FCase
	{
		const char* Line;
		std::vector<std::string> Argv;
	};
	// Quotes may open in the middle of an argument and join its pieces, so a"b c"d gives "ab cd",
	// and an unclosed quote runs to the end of the line. Shell characters have no meaning here,
	// and an empty line gives no arguments at all, not even a program name.
	const FCase Cases[] = {
		{R"("prog" a b)", {"prog", "a", "b"}},
		{R"("C:\dir\" x)", {R"(C:\dir\)", "x"}},          // the program name takes backslashes literally
		{R"(prog	 a  	b )", {"prog", "a", "b"}},
		{R"(p "a b" c)", {"p", "a b", "c"}},
		{R"(p a\"b)", {"p", R"(a"b)"}},                   // 1 backslash + quote: a literal quote
		{R"(p a\\"b c")", {"p", R"(a\b c)"}},             // 2 backslashes + quote: one backslash, quote toggles
		{R"(p a\\\"b)", {"p", R"(a\"b)"}},                // 3: one backslash and a literal quote
		{R"(p a\\b c\)", {"p", R"(a\\b)", R"(c\)"}},      // no quote after them: literal
		{R"(p "a""b" c)", {"p", R"(a"b)", "c"}},          // "" inside quotes: a quote, still quoted
		{R"(p "" x)", {"p", "", "x"}},
		{R"(p "open end)", {"p", "open end"}},
		{R"(p a"b c"d)", {"p", "ab cd"}},
		{R"(p a & b | c; $(x))", {"p", "a", "&", "b", "|", "c;", "$(x)"}},
		{R"("my prog" )", {"my prog"}},
		{"", {}},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ToStd(FWindowsCommandLine::Split(Fs(Case.Line))), Case.Argv) << Case.Line;
	}
}

TEST(WindowsCommandLine, QuotedArgumentsSplitBackUnchanged)
{
	// The fixed seed makes each run produce the same lines, so a failing round can be repeated.
	std::mt19937 Random(12345);
	// Blanks, quotes and backslashes are what quoting has to handle, and so few characters make
	// runs such as backslashes before a quote frequent. The array has no terminating zero, so its
	// sizeof is exactly the number of choices.
	const char Alphabet[] = {'a', ' ', '\t', '"', '\\', 'z'};
	for (int Round = 0; Round < 500; ++Round)
	{
		std::vector<std::string> Expected{"prog"};
		FString Line = TEXT("prog");
		const int Count = 1 + static_cast<int>(Random() % 4);
		for (int I = 0; I < Count; ++I)
		{
			std::string Argument;
			// Lengths run from 0 to 6. The empty argument matters because it vanishes from the
			// line unless it is quoted.
			const int Length = static_cast<int>(Random() % 7);
			for (int J = 0; J < Length; ++J)
			{
				Argument.push_back(Alphabet[Random() % sizeof(Alphabet)]);
			}
			Expected.push_back(Argument);
			Line += TEXT(" ");
			Line += FWindowsCommandLine::QuoteArgument(Fs(Argument));
		}
		ASSERT_EQ(ToStd(FWindowsCommandLine::Split(Line)), Expected) << Line.ToUTF8();
	}
}

// What a real program receives, written by it to a file.
TEST(PlatformProcess, ArgumentsArriveLiterally)
{
	FTempDir Dir;
	const std::string Dump = Dir / "argv";
	// The started program inherits the environment and reads from it where to write its arguments,
	// so this is set before the first start.
	ASSERT_EQ(::setenv("KESTO_ARGV_DUMP", Dump.c_str(), 1), 0);
	// This file appears only if a shell carries out the touch commands or the redirection in the
	// second row.
	const std::string Marker = Dir / "marker";
	struct FCase
	{
		std::string Parms;
		std::vector<std::string> Arguments;
	};
	const std::vector<FCase> Cases = {
		{"a & b | c; $(x)", {"a", "&", "b", "|", "c;", "$(x)"}},
		{"$(touch " + Marker + ") `touch " + Marker + "` > " + Marker, {"$(touch", Marker + ")", "`touch", Marker + "`", ">", Marker}},
		{R"("with space" plain)", {"with space", "plain"}},
		{R"(say \"hi\" "a ""b"" c")", {"say", R"("hi")", R"(a "b" c)"}},
		{R"(back\\slash "end\\" tail\)", {R"(back\\slash)", R"(end\)", R"(tail\)"}},
		{"", {}},
	};
	for (const FCase& Case : Cases)
	{
		// Without this, a program that wrote nothing would be judged by the dump of the row
		// before.
		std::filesystem::remove(Dump);
		int32 Code = -1;
		ASSERT_TRUE(FPlatformProcess::ExecProcess(*Fs(ArgvDumpExe), *Fs(Case.Parms), &Code, nullptr, nullptr)) << Case.Parms;
		EXPECT_EQ(Code, 0);
		// The program's own path is argv[0] and comes before the listed arguments.
		std::vector<std::string> Expected{ArgvDumpExe};
		Expected.insert(Expected.end(), Case.Arguments.begin(), Case.Arguments.end());
		EXPECT_EQ(ReadArgvDump(Dump), Expected) << Case.Parms;
	}
	EXPECT_FALSE(std::filesystem::exists(Marker)) << "a shell ran the arguments";

	// A program path with spaces, also already quoted (ExecProcess adds no quotes then),
	// and the same through CreateProc.
	const std::string Spaced = CopyProgram(ArgvDumpExe, Dir / "my argv dump");
	const std::vector<std::string> Expected{Spaced, "x y"};
	std::filesystem::remove(Dump);
	ASSERT_TRUE(FPlatformProcess::ExecProcess(*Fs(Spaced), TEXT("\"x y\""), nullptr, nullptr, nullptr));
	EXPECT_EQ(ReadArgvDump(Dump), Expected);
	std::filesystem::remove(Dump);
	ASSERT_TRUE(FPlatformProcess::ExecProcess(*Fs("\"" + Spaced + "\""), TEXT("\"x y\""), nullptr, nullptr, nullptr));
	EXPECT_EQ(ReadArgvDump(Dump), Expected);
	std::filesystem::remove(Dump);
	uint32 Pid = 0;
	FProcHandle Handle = FPlatformProcess::CreateProc(*Fs(Spaced), TEXT("\"x y\""), false, false, false, &Pid, 0, nullptr, nullptr);
	ASSERT_TRUE(Handle.IsValid());
	// CreateProc returns while the program still runs, unlike ExecProcess, so the dump is complete
	// only after this wait.
	ASSERT_TRUE(WaitForEnd(static_cast<pid_t>(Pid)));
	EXPECT_EQ(ReadArgvDump(Dump), Expected);
	::unsetenv("KESTO_ARGV_DUMP");
}

TEST(PlatformProcess, ExecProcessWaitsAndReports)
{
	int32 Code = -1;
	EXPECT_TRUE(FPlatformProcess::ExecProcess(*Fs(HelperExe), TEXT("exit 3"), &Code, nullptr, nullptr));
	EXPECT_EQ(Code, 3);

	FString Out;
	FString Err;
	// A bare name is searched for in PATH. The three blanks only separate arguments, and echo
	// joins what it gets with one blank; those inside the quotes would survive.
	EXPECT_TRUE(FPlatformProcess::ExecProcess(TEXT("echo"), TEXT("hello   \"big world\""), &Code, &Out, &Err));
	EXPECT_EQ(Code, 0);
	EXPECT_EQ(Out.ToUTF8(), "hello big world\n");
	EXPECT_TRUE(Err.IsEmpty());

	// The result tells whether the program could be started and waited for, not whether it
	// succeeded. A failing ls still gives true, and its failure shows in the exit code and error
	// text.
	EXPECT_TRUE(FPlatformProcess::ExecProcess(TEXT("/bin/ls"), TEXT("/kesto-no-such-path"), &Code, &Out, &Err));
	EXPECT_NE(Code, 0);
	EXPECT_NE(Err.ToUTF8().find("kesto-no-such-path"), std::string::npos);

	// An unlikely value shows that a failed start leaves the caller's code untouched.
	Code = 12345;
	EXPECT_FALSE(FPlatformProcess::ExecProcess(TEXT("/kesto/no/such/program"), TEXT(""), &Code, nullptr, nullptr));
	EXPECT_EQ(Code, 12345);
}

TEST(PlatformProcess, RunningThenEndedThenReaped)
{
	// The helper gets the number of the read end as its argument and runs until the write end is
	// closed, so it surely still runs during the checks before that.
	FPipe Pipe(/*bChildReads*/ true);
	uint32 Pid = 0;
	FProcHandle Handle = StartHelper("wait " + std::to_string(Pipe.Read), false, &Pid);
	ASSERT_TRUE(Handle.IsValid());
	ASSERT_GT(Pid, 0u);
	EXPECT_EQ(Handle.GetProcessId(), Pid);
	// Both handles refer to the same process; it is released only when the last of them is gone.
	FProcHandle Copy = Handle;
	Pipe.CloseRead();

	EXPECT_TRUE(FPlatformProcess::IsProcRunning(Handle));
	EXPECT_TRUE(FPlatformProcess::IsProcRunning(Copy));
	EXPECT_TRUE(FPlatformProcess::IsApplicationRunning(Pid));
	int32 Code = -1;
	// There is no return code while the process runs, so this gives false and the -1 means nothing
	// yet.
	EXPECT_FALSE(FPlatformProcess::GetProcReturnCode(Handle, &Code));

	Pipe.CloseWrite(); // the helper ends
	ASSERT_TRUE(WaitForEnd(static_cast<pid_t>(Pid)));
	// Ended but kept as a zombie while handles exist: its id stays its own.
	EXPECT_EQ(StateOf(static_cast<pid_t>(Pid)), 'Z');
	EXPECT_FALSE(FPlatformProcess::IsProcRunning(Handle));
	EXPECT_FALSE(FPlatformProcess::IsProcRunning(Copy));
	EXPECT_FALSE(FPlatformProcess::IsApplicationRunning(Pid));
	EXPECT_TRUE(FPlatformProcess::GetProcReturnCode(Copy, &Code));
	EXPECT_EQ(Code, 0);

	FPlatformProcess::CloseProc(Handle);
	EXPECT_EQ(StateOf(static_cast<pid_t>(Pid)), 'Z') << "a copy still refers to it";
	// Dropping the last handle reaps the zombie. After that StateOf finds no process, and waitpid
	// fails with ECHILD because the child has already been waited for.
	Copy.Reset();
	EXPECT_EQ(StateOf(static_cast<pid_t>(Pid)), '\0');
	EXPECT_EQ(::waitpid(static_cast<pid_t>(Pid), nullptr, WNOHANG), -1);
	EXPECT_EQ(errno, ECHILD);
}

TEST(PlatformProcess, ReleasedWhileRunningIsReapedWhenItEnds)
{
	FPipe Pipe(/*bChildReads*/ true);
	uint32 Pid = 0;
	FProcHandle Handle = StartHelper("wait " + std::to_string(Pipe.Read), false, &Pid);
	ASSERT_TRUE(Handle.IsValid());
	Pipe.CloseRead();
	// Letting go of the last handle doesn't end the process. Nobody holds it any more, so the
	// reaper has to collect it once it ends, and the test waits for that and not merely for the
	// end.
	Handle.Reset();
	EXPECT_TRUE(FPlatformProcess::IsApplicationRunning(Pid));
	Pipe.CloseWrite();
	ASSERT_TRUE(ProcessReaper::WaitUntilReaped(static_cast<pid_t>(Pid), 10000));
	EXPECT_EQ(StateOf(static_cast<pid_t>(Pid)), '\0');
	EXPECT_FALSE(FPlatformProcess::IsApplicationRunning(Pid));
}

TEST(PlatformProcess, ExitCodesAndKill)
{
	uint32 Pid = 0;
	FProcHandle Exited = StartHelper("exit 7", false, &Pid);
	// The helper is started without waiting, and asking for its code before it has ended would
	// give false.
	ASSERT_TRUE(WaitForEnd(static_cast<pid_t>(Pid)));
	int32 Code = -1;
	EXPECT_TRUE(FPlatformProcess::GetProcReturnCode(Exited, &Code));
	EXPECT_EQ(Code, 7);

	FProcHandle Paused = StartHelper("pause", false, &Pid);
	const FEndAtExit EndPaused{Paused};
	EXPECT_TRUE(FPlatformProcess::IsProcRunning(Paused));
	FPlatformProcess::TerminateProc(Paused);
	ASSERT_TRUE(WaitForEnd(static_cast<pid_t>(Pid)));
	EXPECT_FALSE(FPlatformProcess::IsProcRunning(Paused));
	EXPECT_TRUE(FPlatformProcess::GetProcReturnCode(Paused, &Code));
	// Death by a signal is reported as 128 plus the signal number, as shells do: SIGKILL is 9, so
	// the code is 137.
	EXPECT_EQ(Code, 128 + SIGKILL);
	FPlatformProcess::TerminateProc(Paused); // ended: nothing to do
}

TEST(PlatformProcess, StartFailureGivesAnEmptyHandle)
{
	// A non-zero start value shows that a failed start resets the id to 0.
	uint32 Pid = 99;
	// The capture must exist before the start is tried, or the logged error would be missed.
	FLogCapture Log;
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/kesto/no/such/program"), TEXT("a"), false, false, false, &Pid, 0, nullptr, nullptr);
	EXPECT_TRUE(Log.Contains(TEXT("No such file or directory"))) << "the system's error is logged";
	EXPECT_TRUE(Log.Contains(TEXT("/kesto/no/such/program")));
	EXPECT_FALSE(Handle.IsValid());
	EXPECT_EQ(Pid, 0u);
	EXPECT_EQ(Handle.GetProcessId(), 0u);
	EXPECT_FALSE(FPlatformProcess::IsProcRunning(Handle));
	FPlatformProcess::TerminateProc(Handle, true);

	int Fds[2];
	Pid = 99;
	// The program exists, but passing an array for the last argument makes the start fail, with
	// the same empty handle and zero id.
	EXPECT_FALSE(FPlatformProcess::CreateProc(*Fs(HelperExe), TEXT("exit 0"), false, false, false, &Pid, 0, nullptr, Fds).IsValid());
	EXPECT_EQ(Pid, 0u);
}

TEST(PlatformProcess, LaunchOptions)
{
	FTempDir Dir;
	uint32 Pid = 0;
	FProcHandle Detached = FPlatformProcess::CreateProc(*Fs(HelperExe), TEXT("pause"), true, true, true, &Pid, -1, *Fs(Dir.Path), nullptr);
	const FEndAtExit EndDetached{Detached};
	ASSERT_TRUE(Detached.IsValid());
	// Pid is overwritten when the second helper starts, so the detached helper's id is kept apart.
	const pid_t DetachedPid = static_cast<pid_t>(Pid);
	// A session id equal to the process id means the detached process leads its own session. The
	// attached one below stays in the session of the test.
	EXPECT_EQ(::getsid(DetachedPid), DetachedPid);
	EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(DetachedPid) + "/cwd").string(), Dir.Path);
	errno = 0;
	// The modifier -1 arrives as nice value 10; a higher nice value means a lower priority.
	EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(DetachedPid)), 10);
	const FProcLaunchFlags Flags = Detached.GetLaunchFlags();
	EXPECT_TRUE(Flags.bDetached);
	EXPECT_TRUE(Flags.bHidden);
	EXPECT_TRUE(Flags.bReallyHidden);
	EXPECT_EQ(Flags.PriorityModifier, -1);

	FProcHandle Attached = StartHelper("pause", false, &Pid);
	const FEndAtExit EndAttached{Attached};
	EXPECT_EQ(::getsid(static_cast<pid_t>(Pid)), ::getsid(0));
	EXPECT_FALSE(Attached.GetLaunchFlags().bReallyHidden);
	FPlatformProcess::TerminateProc(Detached);
	FPlatformProcess::TerminateProc(Attached);
	EXPECT_TRUE(WaitForEnd(DetachedPid));
	EXPECT_TRUE(WaitForEnd(static_cast<pid_t>(Pid)));
}

TEST(PlatformProcess, TreeKillEndsTheGrandchild)
{
	FPipe Pipe(/*bChildReads*/ false);
	FProcHandle Handle = StartHelper("tree " + std::to_string(Pipe.Write));
	const FEndAtExit EndHandle{Handle};
	ASSERT_TRUE(Handle.IsValid());
	// With the test's own write end closed, reading meets the end of the pipe if the helpers die
	// before writing, and doesn't block for ever.
	Pipe.CloseWrite();
	const std::optional<std::string> Line = ReadLine(Pipe.Read);
	ASSERT_TRUE(Line.has_value());
	pid_t Child = 0;
	pid_t Grandchild = 0;
	ASSERT_EQ(std::sscanf(Line->c_str(), "%d %d", &Child, &Grandchild), 2);
	EXPECT_EQ(static_cast<uint32>(Child), Handle.GetProcessId());
	// The grandchild is not a child of this test, so waitpid can't be used on it. The descriptor
	// is opened before the kill and keeps naming this very process even if its number is used
	// again.
	const int GrandchildFd = OpenPidFd(Grandchild);
	ASSERT_GE(GrandchildFd, 0);

	FPlatformProcess::TerminateProc(Handle, true);
	EXPECT_TRUE(WaitForEnd(Child));
	// A process descriptor becomes readable when its process ends. The result is 1 in that case
	// and 0 if ten seconds pass first.
	pollfd Poll{GrandchildFd, POLLIN, 0};
	const bool bGrandchildEnded = ::poll(&Poll, 1, 10000) == 1;
	EXPECT_TRUE(bGrandchildEnded) << "the grandchild outlived the tree kill";
	// A survivor is killed through the descriptor so that it doesn't outlive the test.
	if (!bGrandchildEnded)
	{
		::syscall(SYS_pidfd_send_signal, GrandchildFd, SIGKILL, nullptr, 0);
	}
	::close(GrandchildFd);
}

// Ids that name no process we hold: nothing may be signalled (kill(0) or kill(-1)
// would end this test and everything of ours).
TEST(PlatformProcess, IdsWithoutAHandleAreNeverActedOn)
{
	uint32 Pid = 0;
	FProcHandle Bystander = StartHelper("pause", false, &Pid);
	const FEndAtExit EndBystander{Bystander};
	// Seen as a signed pid_t, 0xFFFFFFFF is -1 and 0x80000000 is negative too; kill takes such
	// values as many processes or a group, not as one process.
	for (const uint32 Id : {0u, 0xFFFFFFFFu, 0x80000000u})
	{
		EXPECT_FALSE(FPlatformProcess::IsApplicationRunning(Id));
		EXPECT_TRUE(FPlatformProcess::GetApplicationName(Id).IsEmpty());
		FProcHandle Opened = FPlatformProcess::OpenProcess(Id);
		EXPECT_FALSE(Opened.IsValid());
		FPlatformProcess::TerminateProc(Opened, true);
	}
	FProcHandle Empty;
	FPlatformProcess::TerminateProc(Empty, true);
	// The bystander still running shows that none of the calls above reached it.
	EXPECT_TRUE(FPlatformProcess::IsProcRunning(Bystander));

	// A handle opened on a running process we did not start acts on that process only.
	FProcHandle Opened = FPlatformProcess::OpenProcess(Pid);
	ASSERT_TRUE(Opened.IsValid());
	int32 Code = 0;
	EXPECT_FALSE(FPlatformProcess::GetProcReturnCode(Opened, &Code));
	FPlatformProcess::TerminateProc(Opened);
	EXPECT_TRUE(WaitForEnd(static_cast<pid_t>(Pid)));
	// Opened and Bystander refer to the same process, so the handle that started it reports the
	// SIGKILL sent through the other.
	EXPECT_TRUE(FPlatformProcess::GetProcReturnCode(Bystander, &Code));
	EXPECT_EQ(Code, 128 + SIGKILL);
	EXPECT_EQ(FPlatformProcess::GetCurrentProcessId(), static_cast<uint32>(::getpid()));
}

TEST(ProcessLookup, ExeRule)
{
	struct FCase
	{
		const char* Executable;
		const char* Query;
		bool bMatches;
	};
	// One ".exe" may be dropped from the query but not from the executable's name. So "kesto.exe"
	// finds "kesto", while "kesto" doesn't find "kesto.exe", and "kesto.exe.exe" still has one
	// ending too many. An empty name matches nothing, also when it is what remains of ".exe".
	const FCase Cases[] = {
		{"kesto", "kesto", true},
		{"kesto", "kesto.exe", true},
		{"kesto", "KESTO.EXE", true},
		{"Kesto", "kEsTo.ExE", true},
		{"kesto.exe", "kesto.exe", true},
		{"kesto.exe", "kesto", false},
		{"kesto", "kesto.exe.exe", false},
		{"kesto", "kest", false},
		{"kesto", ".exe", false},
		{"", "", false},
		{"", ".exe", false},
		{"k\xc3\xa9sto", "K\xc3\x89STO.EXE", false}, // only ASCII letters fold
		{"k\xc3\xa9sto", "K\xc3\xa9STO.EXE", true},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FProcessLookup::ExecutableNameMatches(Fs(Case.Executable), Fs(Case.Query)), Case.bMatches)
			<< Case.Executable << " / " << Case.Query;
	}
}

TEST(ProcessLookup, FindsRunningProcessesByExecutableName)
{
	FNamedHelpers Helper(1);
	ASSERT_TRUE(Helper.AllStarted());
	const std::string& Name = Helper.Name;
	const std::string& Program = Helper.Program;
	const pid_t Pid = Helper.Pids[0];
	const std::string Upper = [&] { std::string U = Name; for (char& C : U) { C = static_cast<char>(std::toupper(C)); } return U; }();
	for (const std::string& Query : {Name, Name + ".exe", Upper + ".EXE"})
	{
		const TArray<uint32> Ids = FProcessLookup::FindProcessIds(Fs(Query));
		// Exactly one match is expected, so the helper's name must not be shared by any other
		// running program.
		ASSERT_EQ(Ids.Num(), 1) << Query;
		EXPECT_EQ(Ids[0], static_cast<uint32>(Pid));
		EXPECT_TRUE(FPlatformProcess::IsApplicationRunning(*Fs(Query)));
	}
	EXPECT_FALSE(FProcessLookup::IsRunning(Fs(Name + "x")));
	EXPECT_FALSE(FProcessLookup::IsRunning(FString()));
	// The layer reports the path with links resolved, so the expected one is resolved too.
	EXPECT_EQ(FPlatformProcess::GetApplicationName(static_cast<uint32>(Pid)).ToUTF8(), std::filesystem::canonical(Program).string());

	// The binary replaced on disk: the running instance is still found, by its old path.
	std::filesystem::remove(Program);
	EXPECT_TRUE(FProcessLookup::IsRunning(Fs(Name + ".exe")));
	// The file is gone and can't be resolved itself, so its directory is resolved and the name
	// appended. Linux marks the link of a removed program with " (deleted)", which must not show
	// up here.
	EXPECT_EQ(FPlatformProcess::GetApplicationName(static_cast<uint32>(Pid)).ToUTF8(), std::filesystem::canonical(Helper.Dir.Path).string() + "/" + Name);

	::syscall(SYS_pidfd_send_signal, Helper.Fds[0], SIGKILL, nullptr, 0);
	// This waits for the end without collecting the child, which is why the next line can still
	// see a zombie.
	ASSERT_TRUE(WaitForEnd(Pid));
	EXPECT_EQ(StateOf(Pid), 'Z');
	EXPECT_FALSE(FProcessLookup::IsRunning(Fs(Name))) << "a zombie is not running";
	// Collecting the zombie comes last, and its status confirms what ended it.
	EXPECT_TRUE(IsKilledBySigkill(ReapDirect(Pid)));
}

TEST(ProcessLookup, TerminateAllEndsEveryMatch)
{
	FNamedHelpers Helpers(2);
	ASSERT_TRUE(Helpers.AllStarted());
	const std::string& Name = Helpers.Name;
	const pid_t First = Helpers.Pids[0];
	const pid_t Second = Helpers.Pids[1];
	uint32 OtherPid = 0;
	FProcHandle Other = StartHelper("pause", false, &OtherPid);
	const FEndAtExit EndOther{Other};

	// The result is the number of processes ended; the upper-case ending in the query matches both
	// helpers.
	EXPECT_EQ(FProcessLookup::TerminateAll(Fs(Name + ".EXE")), 2);
	// Both are collected before the second call, so nothing of that name is left for it to find.
	EXPECT_TRUE(IsKilledBySigkill(ReapDirect(First)));
	EXPECT_TRUE(IsKilledBySigkill(ReapDirect(Second)));
	EXPECT_EQ(FProcessLookup::TerminateAll(Fs(Name)), 0);
	// This helper runs under another name and must survive the call.
	EXPECT_TRUE(FPlatformProcess::IsProcRunning(Other));
	FPlatformProcess::TerminateProc(Other);
}
