/*
 * Starts, watches, ends and reaps processes through pidfds, descriptors that keep naming one
 * process even after its id is reused. CreateProc and ExecProcess both build one command line,
 * split it into arguments and go through Spawn. CreateProc returns a handle whose shared
 * FProcessState owns the pidfd, while ExecProcess collects the output, waits and reaps by itself.
 * The exit code of a child behind a handle is only peeked at, so the child stays a zombie until
 * the last handle goes and the state's destructor reaps it or passes it to ProcessReaper.
 */
#include "HAL/PlatformProcess.h"

#include "Containers/StringConv.h"

#include <string>
#include <vector>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HAL/ProcFs.h"
#include "HAL/ProcessLookup.h"
#include "HAL/ProcessReaper.h"
#include "HAL/ProcessState.h"
#include "HAL/WindowsCommandLine.h"
#include "Logging/LogMacros.h"

extern char** environ;

DEFINE_LOG_CATEGORY_STATIC(LogHAL, Log, All)

namespace PidFd
{
	int Open(pid_t Pid)
	{
		// Turns away the 0 that ToPid gives for an unusable id. The caller owns the returned
		// descriptor and must close it.
		if (Pid <= 0)
		{
			return -1;
		}
		// Called through syscall(): this C library's header declares it without C linkage.
		return static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0));
	}

	// A pidfd turns readable when its process exits, even before anyone reaps it, so a zombie
	// counts as ended. A timeout of -1 waits without limit.
	bool HasEnded(int Fd, int TimeoutMs)
	{
		pollfd Poll{Fd, POLLIN, 0};
		for (;;)
		{
			const int Ready = ::poll(&Poll, 1, TimeoutMs);
			if (Ready >= 0)
			{
				return Ready > 0;
			}
			// An interrupted poll starts again with the full timeout; another error is reported as
			// ended, so that no caller waits forever on a bad descriptor.
			if (errno != EINTR)
			{
				return true;
			}
		}
	}

	bool SendSignal(int Fd, int Signal)
	{
		return ::syscall(SYS_pidfd_send_signal, Fd, Signal, nullptr, 0) == 0;
	}

	std::optional<int> PeekExitCode(int Fd)
	{
		// With WNOHANG, waitid also succeeds while the child still runs and then leaves si_pid at
		// 0. WNOWAIT keeps the zombie, so the code can be read again and TryReap still finds it.
		siginfo_t Info{};
		if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(Fd), &Info, WEXITED | WNOHANG | WNOWAIT) != 0 || Info.si_pid == 0)
		{
			return std::nullopt;
		}
		// A normal exit gives its own code, a death by signal 128 plus the signal number: SIGKILL
		// (9) gives 137.
		return Info.si_code == CLD_EXITED ? Info.si_status : 128 + Info.si_status;
	}

	bool TryReap(int Fd)
	{
		siginfo_t Info{};
		if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(Fd), &Info, WEXITED | WNOHANG) == 0)
		{
			return Info.si_pid != 0;
		}
		// ECHILD means there is no such child left to wait for, which counts as reaped.
		return errno == ECHILD;
	}
}

FProcessState::~FProcessState()
{
	// A process that was merely opened is not ours to reap, so closing the descriptor is enough.
	// An own child must have ended and been reaped first.
	if (!bOwnChild || (PidFd::HasEnded(Fd) && PidFd::TryReap(Fd)))
	{
		::close(Fd);
		return;
	}
	// The child still needs reaping later, so the descriptor goes along with the id and is not
	// closed here.
	ProcessReaper::Adopt(Pid, Fd);
}

uint32 FProcHandle::GetProcessId() const
{
	return State ? static_cast<uint32>(State->Pid) : 0;
}

FProcLaunchFlags FProcHandle::GetLaunchFlags() const
{
	return State ? State->Flags : FProcLaunchFlags();
}

namespace
{
	// A process id from a caller, or 0 when it cannot name a process.
	pid_t ToPid(uint32 ProcessId)
	{
		// pid_t is signed: an id above INT_MAX would turn negative, and negative ids have other
		// meanings in system calls.
		return ProcessId > 0 && ProcessId <= static_cast<uint32>(INT_MAX) ? static_cast<pid_t>(ProcessId) : 0;
	}

	// Programs, folders and arguments are often file names: bytes that are not
	// UTF-8 go back as they came (KestoUtf::PathBytesToUtf16).
	std::string Utf8(const TCHAR* Text)
	{
		return Text ? KestoUtf::Utf16ToPathBytes(std::u16string_view(Text, KestoUtf::Length(Text))) : std::string();
	}

	void LogStartFailure(const std::string& Program, int Error)
	{
		UE_LOG(LogHAL, Warning, TEXT("CreateProc failed (%d: %hs) %hs"), Error, std::strerror(Error), Program.c_str());
	}

	// Windows priority classes (idle, below normal, normal, above normal, high) as nice values.
	int NiceFor(int32 PriorityModifier)
	{
		static constexpr int Nice[] = {19, 10, 0, -5, -10};
		// Values outside -2..2 are clamped: -7 gives index 0 (nice 19), 1 gives index 3 (nice -5).
		const int32 Index = PriorityModifier < -2 ? 0 : PriorityModifier > 2 ? 4 : PriorityModifier + 2;
		return Nice[Index];
	}

	struct FSpawnOptions
	{
		bool bNewSession = false;
		std::string WorkingDirectory;
		// -1 lets the program inherit our own stream.
		int StdOut = -1;
		int StdErr = -1;
	};

	// Starts Argv[0] with Argv; answers 0 or the error number. A name without '/' is
	// looked up in PATH. A relative path is made absolute first, so that it means the
	// same with and without a working directory of the program's own.
	int Spawn(std::vector<std::string> Argv, const FSpawnOptions& Options, pid_t& OutPid)
	{
		if (Argv.empty() || Argv[0].empty())
		{
			return ENOENT;
		}
		// Only the path to execute is made absolute; the program still sees Argv[0] as it was
		// given.
		std::string Program = Argv[0];
		const bool bSearchPath = Program.find('/') == std::string::npos;
		if (!bSearchPath && Program[0] != '/')
		{
			char Cwd[PATH_MAX];
			if (::getcwd(Cwd, sizeof(Cwd)))
			{
				Program = std::string(Cwd) + "/" + Program;
			}
		}

		posix_spawnattr_t Attr;
		::posix_spawnattr_init(&Attr);
		// The program starts with no signal blocked and none ignored, whatever ours are.
		sigset_t NoSignals;
		sigemptyset(&NoSignals);
		sigset_t AllSignals;
		sigfillset(&AllSignals);
		// The system does not let anyone change the action of these two signals.
		sigdelset(&AllSignals, SIGKILL);
		sigdelset(&AllSignals, SIGSTOP);
		::posix_spawnattr_setsigmask(&Attr, &NoSignals);
		::posix_spawnattr_setsigdefault(&Attr, &AllSignals);
		short Flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
		if (Options.bNewSession)
		{
			Flags |= POSIX_SPAWN_SETSID;
		}
		::posix_spawnattr_setflags(&Attr, Flags);

		posix_spawn_file_actions_t Actions;
		::posix_spawn_file_actions_init(&Actions);
		if (!Options.WorkingDirectory.empty())
		{
			::posix_spawn_file_actions_addchdir_np(&Actions, Options.WorkingDirectory.c_str());
		}
		// The duplicate made by dup2 does not carry close-on-exec, so it survives into the program
		// while the original pipe descriptor closes there.
		if (Options.StdOut >= 0)
		{
			::posix_spawn_file_actions_adddup2(&Actions, Options.StdOut, STDOUT_FILENO);
		}
		if (Options.StdErr >= 0)
		{
			::posix_spawn_file_actions_adddup2(&Actions, Options.StdErr, STDERR_FILENO);
		}

		// These pointers lead into Argv's strings, so Argv must not change until the spawn call
		// has returned. The list ends with a null pointer, as exec requires.
		std::vector<char*> Pointers;
		for (std::string& Argument : Argv)
		{
			Pointers.push_back(Argument.data());
		}
		Pointers.push_back(nullptr);

		// Both calls return the error number directly instead of setting errno.
		const int Error = bSearchPath
			? ::posix_spawnp(&OutPid, Program.c_str(), &Actions, &Attr, Pointers.data(), environ)
			: ::posix_spawn(&OutPid, Program.c_str(), &Actions, &Attr, Pointers.data(), environ);
		::posix_spawn_file_actions_destroy(&Actions);
		::posix_spawnattr_destroy(&Attr);
		return Error;
	}

	std::vector<std::string> SplitToArgv(const FString& CommandLine)
	{
		std::vector<std::string> Argv;
		for (const FString& Argument : FWindowsCommandLine::Split(CommandLine))
		{
			Argv.push_back(KestoUtf::Utf16ToPathBytes(Argument.GetView()));
		}
		return Argv;
	}

	// Children first, each process stopped before its children are listed so that it
	// cannot start new ones meanwhile. A child is followed only while both it and its
	// parent are alive after its parent id was read: the id then named our process.
	void KillTreeOf(int Fd, pid_t Pid)
	{
		if (PidFd::HasEnded(Fd))
		{
			return;
		}
		// Stopping ourselves would freeze this walk before anything was killed.
		if (Pid != ::getpid())
		{
			PidFd::SendSignal(Fd, SIGSTOP);
		}
		for (const pid_t Child : ProcFs::ListChildren(Pid))
		{
			// The descriptor is opened before the parent id is read, so the checks below apply to
			// the process it holds.
			const int ChildFd = PidFd::Open(Child);
			if (ChildFd < 0)
			{
				continue;
			}
			const std::optional<ProcFs::FStat> Stat = ProcFs::ReadStat(Child);
			if (Stat && Stat->ParentPid == Pid && !PidFd::HasEnded(ChildFd) && !PidFd::HasEnded(Fd))
			{
				KillTreeOf(ChildFd, Child);
			}
			::close(ChildFd);
		}
		// Killed last, because the children of a dead parent get a new parent and would no longer
		// be listed under Pid. SIGKILL also works on a stopped process.
		PidFd::SendSignal(Fd, SIGKILL);
	}

	// Reads what is there without blocking; false at end of file.
	bool Drain(int Fd, std::string& Into)
	{
		char Buffer[4096];
		for (;;)
		{
			const ssize_t Got = ::read(Fd, Buffer, sizeof(Buffer));
			if (Got > 0)
			{
				Into.append(Buffer, static_cast<size_t>(Got));
				continue;
			}
			if (Got < 0 && errno == EINTR)
			{
				continue;
			}
			// EAGAIN means the pipe is empty but still open. End of file and other errors both
			// answer false, and the caller then closes the pipe.
			return Got < 0 && errno == EAGAIN;
		}
	}

	struct FCapture
	{
		int Read = -1;
		int Write = -1;
		std::string Text;

		bool Open()
		{
			int Fds[2];
			// Close-on-exec keeps other programs started meanwhile from inheriting the write end
			// and holding the pipe open. Only the read end is made non-blocking below, so the
			// program's own writes behave as usual.
			if (::pipe2(Fds, O_CLOEXEC) != 0)
			{
				return false;
			}
			Read = Fds[0];
			Write = Fds[1];
			::fcntl(Read, F_SETFL, ::fcntl(Read, F_GETFL) | O_NONBLOCK);
			return true;
		}

		void CloseWrite()
		{
			if (Write >= 0)
			{
				::close(Write);
				// Marks the end as closed, so the destructor does not close the same number twice.
				Write = -1;
			}
		}

		~FCapture()
		{
			CloseWrite();
			if (Read >= 0)
			{
				::close(Read);
			}
		}
	};

	// Collects the outputs until the program ends. A program that leaves a descendant
	// holding the pipes open does not keep us waiting once it has ended itself.
	void CollectUntilEnd(int ProcessFd, FCapture* Out, FCapture* Err)
	{
		FCapture* Captures[] = {Out, Err};
		for (;;)
		{
			// The process always comes first, which is what Polled[0] relies on below. The list is
			// rebuilt each round because finished pipes drop out.
			std::vector<pollfd> Polled{{ProcessFd, POLLIN, 0}};
			for (FCapture* Capture : Captures)
			{
				if (Capture && Capture->Read >= 0)
				{
					Polled.push_back({Capture->Read, POLLIN, 0});
				}
			}
			if (::poll(Polled.data(), Polled.size(), -1) < 0 && errno != EINTR)
			{
				return;
			}
			// Taken before the pipes are drained: whatever the program wrote before it ended is
			// then already in them, and the last drain picks it up.
			const bool bEnded = Polled[0].revents != 0;
			for (FCapture* Capture : Captures)
			{
				if (Capture && Capture->Read >= 0 && !Drain(Capture->Read, Capture->Text))
				{
					::close(Capture->Read);
					// A pipe at end of file would make every later poll return at once, so it is
					// taken out of the set.
					Capture->Read = -1;
				}
			}
			if (bEnded)
			{
				return;
			}
		}
	}
}

FProcHandle FPlatformProcess::CreateProc(const TCHAR* URL, const TCHAR* Parms, bool bLaunchDetached, bool bLaunchHidden,
	bool bLaunchReallyHidden, uint32* OutProcessID, int32 PriorityModifier, const TCHAR* OptionalWorkingDirectory,
	void* PipeWriteChild, void* PipeReadChild)
{
	// Set first, so that each failure path reports id 0.
	if (OutProcessID)
	{
		*OutProcessID = 0;
	}
	const std::string Program = Utf8(URL);
	// Pipes handed in by the caller are refused before anything is started.
	if (PipeWriteChild || PipeReadChild)
	{
		LogStartFailure(Program, ENOTSUP);
		return FProcHandle();
	}
	// The quotes keep a program path with spaces together as one argument.
	const FString CommandLine = FString(TEXT("\"")) + (URL ? URL : TEXT("")) + TEXT("\" ") + (Parms ? Parms : TEXT(""));

	FSpawnOptions Options;
	Options.bNewSession = bLaunchDetached;
	Options.WorkingDirectory = Utf8(OptionalWorkingDirectory);
	pid_t Pid = 0;
	const int Error = Spawn(SplitToArgv(CommandLine), Options, Pid);
	if (Error != 0)
	{
		LogStartFailure(Program, Error);
		return FProcHandle();
	}
	// Applied once the program already exists. Going below the current nice value needs privilege,
	// and a refusal does not undo the launch.
	if (PriorityModifier != 0)
	{
		::setpriority(PRIO_PROCESS, static_cast<id_t>(Pid), NiceFor(PriorityModifier));
	}
	// The child is ours and unreaped, so its id cannot name another process yet.
	const int Fd = PidFd::Open(Pid);
	if (Fd < 0)
	{
		LogStartFailure(Program, errno);
		return FProcHandle();
	}
	if (OutProcessID)
	{
		*OutProcessID = static_cast<uint32>(Pid);
	}
	const FProcLaunchFlags Flags{bLaunchDetached, bLaunchHidden, bLaunchReallyHidden, PriorityModifier};
	// The true marks an own child: it lets GetProcReturnCode answer and makes the destructor see
	// to the reaping.
	return FProcHandle(std::make_shared<FProcessState>(Pid, Fd, true, Flags));
}

bool FPlatformProcess::ExecProcess(const TCHAR* URL, const TCHAR* Params, int32* OutReturnCode, FString* OutStdOut,
	FString* OutStdErr, const TCHAR* OptionalWorkingDirectory)
{
	const FString Url(URL ? URL : TEXT(""));
	const FString Arguments(Params ? Params : TEXT(""));
	// A program name that already starts with a quote is taken as it stands, so it is not quoted
	// twice.
	const FString CommandLine = Url.StartsWith(TEXT("\""))
		? Url + TEXT(" ") + Arguments
		: FString(TEXT("\"")) + Url + TEXT("\" ") + Arguments;

	FCapture Out;
	FCapture Err;
	// Only the outputs asked for get a pipe; for the others Write stays -1.
	if ((OutStdOut && !Out.Open()) || (OutStdErr && !Err.Open()))
	{
		LogStartFailure(Url.ToUTF8(), errno);
		return false;
	}
	FSpawnOptions Options;
	Options.WorkingDirectory = Utf8(OptionalWorkingDirectory);
	Options.StdOut = Out.Write;
	Options.StdErr = Err.Write;
	pid_t Pid = 0;
	const int Error = Spawn(SplitToArgv(CommandLine), Options, Pid);
	// Our copies of the write ends must go before collecting, or the pipes would never reach end
	// of file.
	Out.CloseWrite();
	Err.CloseWrite();
	if (Error != 0)
	{
		LogStartFailure(Url.ToUTF8(), Error);
		return false;
	}

	const int Fd = PidFd::Open(Pid);
	if (Fd >= 0)
	{
		CollectUntilEnd(Fd, OutStdOut ? &Out : nullptr, OutStdErr ? &Err : nullptr);
		::close(Fd);
	}
	int Status = 0;
	// Waits for the end and reaps the child here, since no FProcessState exists to do it.
	while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR)
	{
	}
	// Same scheme as PeekExitCode: exit(3) gives 3, a death by SIGSEGV (11) gives 139.
	if (OutReturnCode)
	{
		*OutReturnCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
	}
	if (OutStdOut)
	{
		*OutStdOut = FString::FromUTF8(Out.Text);
	}
	if (OutStdErr)
	{
		*OutStdErr = FString::FromUTF8(Err.Text);
	}
	// True means the program was started, not that it succeeded; that is for the return code to
	// tell.
	return true;
}

bool FPlatformProcess::IsProcRunning(FProcHandle& ProcessHandle)
{
	return ProcessHandle.State && !PidFd::HasEnded(ProcessHandle.State->Fd);
}

bool FPlatformProcess::IsApplicationRunning(uint32 ProcessId)
{
	const int Fd = PidFd::Open(ToPid(ProcessId));
	if (Fd < 0)
	{
		return false;
	}
	// An ended process that its parent has not reaped can still be opened, so opening it alone
	// does not prove that it runs.
	const bool bRunning = !PidFd::HasEnded(Fd);
	::close(Fd);
	return bRunning;
}

bool FPlatformProcess::IsApplicationRunning(const TCHAR* ProcName)
{
	return ProcName && FProcessLookup::IsRunning(FString(ProcName));
}

FString FPlatformProcess::GetApplicationName(uint32 ProcessId)
{
	const pid_t Pid = ToPid(ProcessId);
	return Pid ? FString(KestoUtf::PathBytesToUtf16(ProcFs::ReadExecutablePath(Pid))) : FString();
}

FProcHandle FPlatformProcess::OpenProcess(uint32 ProcessId)
{
	const pid_t Pid = ToPid(ProcessId);
	const int Fd = PidFd::Open(Pid);
	if (Fd < 0)
	{
		return FProcHandle();
	}
	// Not marked as an own child, even if it happens to be one: GetProcReturnCode refuses such a
	// handle and the destructor only closes the descriptor.
	return FProcHandle(std::make_shared<FProcessState>(Pid, Fd, false, FProcLaunchFlags()));
}

void FPlatformProcess::TerminateProc(FProcHandle& ProcessHandle, bool KillTree)
{
	const FProcessState* State = ProcessHandle.State.get();
	if (!State || PidFd::HasEnded(State->Fd))
	{
		return;
	}
	if (KillTree)
	{
		KillTreeOf(State->Fd, State->Pid);
	}
	else
	{
		// Does not wait for the process to be gone; WaitForProc does that.
		PidFd::SendSignal(State->Fd, SIGKILL);
	}
}

void FPlatformProcess::WaitForProc(FProcHandle& ProcessHandle)
{
	if (ProcessHandle.State)
	{
		// Waits without reaping, so the return code can still be read afterwards.
		PidFd::HasEnded(ProcessHandle.State->Fd, -1);
	}
}

bool FPlatformProcess::GetProcReturnCode(FProcHandle& ProcessHandle, int32* ReturnCode)
{
	const FProcessState* State = ProcessHandle.State.get();
	// waitid reports on children only, so a process that was merely opened has no code to give.
	if (!State || !State->bOwnChild)
	{
		return false;
	}
	const std::optional<int> Code = PidFd::PeekExitCode(State->Fd);
	if (!Code)
	{
		return false;
	}
	if (ReturnCode)
	{
		*ReturnCode = *Code;
	}
	return true;
}

void FPlatformProcess::CloseProc(FProcHandle& ProcessHandle)
{
	// Sends the process no signal: a running program carries on after its handle is closed.
	ProcessHandle.Reset();
}

uint32 FPlatformProcess::GetCurrentProcessId()
{
	return static_cast<uint32>(::getpid());
}

void FPlatformProcess::Sleep(float Seconds)
{
	// Written as a negation so that NaN returns here too, along with zero and negative times.
	if (!(Seconds > 0.0f))
	{
		return;
	}
	// Splits into whole seconds and nanoseconds: 2.25 gives 2 and 250000000.
	const double Whole = static_cast<double>(static_cast<long>(Seconds));
	timespec Remaining{static_cast<time_t>(Whole), static_cast<long>((Seconds - Whole) * 1e9)};
	// nanosleep stores the time left in Remaining, so after a signal the sleep goes on instead of
	// starting over.
	while (::nanosleep(&Remaining, &Remaining) != 0 && errno == EINTR)
	{
	}
}
