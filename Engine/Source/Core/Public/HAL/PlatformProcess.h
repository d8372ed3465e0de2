#pragma once

// Processes: starting programs, watching and ending them.
//
// A program is started from a Windows-style command line (the quoted program path,
// then the argument string), because that is what callers hand over: the line is
// split into argv by the Windows C runtime's rules (FWindowsCommandLine) and the
// program is started with posix_spawn. No shell ever sees the line, so nothing in
// the arguments is executed.
//
// Handles. An FProcHandle holds a pidfd; copies of a handle share it, and it is
// closed when the last copy goes. Everything that acts on a process (signals, tree
// kill) acts through a pidfd, never through a bare process id, and a process id of 0
// or below is never used at all.
//
// Reaping. A program we started stays unreaped while any handle to it exists: its
// zombie keeps its process id from being given to another process, as an open
// process handle does on Windows, and its exit code stays readable. When the last
// handle goes, an ended program is reaped at once; one still running is handed to
// a reaper thread that reaps it when it ends. Programs started by ExecProcess are
// reaped by ExecProcess itself. So ended programs never linger as zombies once
// nobody can ask about them.

#include <memory>

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

class FProcessState;

// How a program was started. The hidden flags have no meaning without windows; they
// are recorded so that callers can see what was asked.
struct FProcLaunchFlags
{
	bool bDetached = false;
	bool bHidden = false;
	bool bReallyHidden = false;
	int32 PriorityModifier = 0;
};

class FProcHandle
{
public:
	FProcHandle() = default;

	// True when the handle refers to a process (running or ended).
	bool IsValid() const { return static_cast<bool>(State); }

	// Drops this copy's reference; other copies keep theirs.
	void Reset() { State.reset(); }

	// The process id, 0 for an empty handle.
	uint32 GetProcessId() const;

	// What the start asked for (defaults for a handle from OpenProcess).
	FProcLaunchFlags GetLaunchFlags() const;

private:
	friend struct FPlatformProcess;
	explicit FProcHandle(std::shared_ptr<FProcessState> InState) : State(MoveTemp(InState)) {}

	std::shared_ptr<FProcessState> State;
};

struct FPlatformProcess
{
	// Starts URL with the argument string Parms (command line "\"URL\" Parms") and
	// returns at once. bLaunchDetached starts it in a session of its own. Priority
	// modifier -2..2 (idle .. highest) becomes a nice value; raising priority without
	// the right to do so is passed over. OptionalWorkingDirectory: the program's
	// current directory (a relative URL still means one relative to ours). Pipes are
	// not supported: a pipe argument makes the start fail. On failure the system's
	// error is logged, *OutProcessID is 0 and the handle is empty.
	static FProcHandle CreateProc(const TCHAR* URL, const TCHAR* Parms, bool bLaunchDetached, bool bLaunchHidden,
		bool bLaunchReallyHidden, uint32* OutProcessID, int32 PriorityModifier, const TCHAR* OptionalWorkingDirectory,
		void* PipeWriteChild, void* PipeReadChild = nullptr);

	// Runs URL with Params and waits for it to end (no time limit). The command line is
	// "\"URL\" Params", or "URL Params" when URL already begins with a quote. The
	// outputs that are given receive the exit code and what the program wrote to its
	// standard output and error (as UTF-8); without them the program writes to ours.
	// True when the program was started (it has then ended), whatever its exit code.
	static bool ExecProcess(const TCHAR* URL, const TCHAR* Params, int32* OutReturnCode, FString* OutStdOut,
		FString* OutStdErr, const TCHAR* OptionalWorkingDirectory = nullptr);

	// An ended program is not running, also while it is an unreaped zombie.
	static bool IsProcRunning(FProcHandle& ProcessHandle);

	// True when a process with this id exists and has not ended.
	static bool IsApplicationRunning(uint32 ProcessId);

	// True when a running process's executable matches the name (FProcessLookup's rule).
	static bool IsApplicationRunning(const TCHAR* ProcName);

	// Full path of the process's executable; empty when it cannot be read.
	static FString GetApplicationName(uint32 ProcessId);

	// A handle to a process we did not start, or an empty one when the id names none.
	static FProcHandle OpenProcess(uint32 ProcessId);

	// Ends the process (SIGKILL). With KillTree its descendants go first, children
	// before their parents; each process is stopped before its children are listed,
	// so none can start new ones meanwhile. Does nothing for an empty handle or an
	// ended process.
	static void TerminateProc(FProcHandle& ProcessHandle, bool KillTree = false);

	// Blocks until the process has ended.
	static void WaitForProc(FProcHandle& ProcessHandle);

	// The exit code of an ended program we started: its status, or 128 plus the
	// number of the signal that ended it. False while it runs, and for handles from
	// OpenProcess.
	static bool GetProcReturnCode(FProcHandle& ProcessHandle, int32* ReturnCode);

	// Releases this handle (the same as Reset on it).
	static void CloseProc(FProcHandle& ProcessHandle);

	static uint32 GetCurrentProcessId();

	// Set when the process starts and never cleared: every running instance is "first".
	static bool IsFirstInstance() { return true; }

	static void Sleep(float Seconds);
	static void SleepNoStats(float Seconds) { Sleep(Seconds); }

	// False when the command line carries -nothreading: work then stays on the calling thread.
	static bool SupportsMultithreading();
};
