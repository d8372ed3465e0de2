#pragma once

// What the process layer reads from /proc. Plain POSIX and std types: these run for
// every process of the machine, so they avoid the engine's string types.

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace ProcFs
{
	struct FStat
	{
		char State = '?';
		pid_t ParentPid = 0;
	};

	// State letter and parent of a process; none when it is gone.
	std::optional<FStat> ReadStat(pid_t Pid);

	// True for a process that has ended but is not reaped yet (states Z and X).
	inline bool IsZombieState(char State) { return State == 'Z' || State == 'X'; }

	// Full path of the process's executable, a trailing " (deleted)" removed so that an
	// instance whose binary was just replaced still answers its old path. Empty when the
	// link cannot be read (a zombie, a kernel thread, another user's process).
	std::string ReadExecutablePath(pid_t Pid);

	// The base name of the executable; when the link cannot be read, the base name of
	// argv[0] from the command line (never the 15-character "comm", which the process
	// can set to anything). Empty when neither is readable.
	std::string ReadExecutableName(pid_t Pid);

	// Every numeric entry of /proc, in directory order.
	std::vector<pid_t> ListProcessIds();

	// Processes whose parent is Parent, read in one pass over /proc.
	std::vector<pid_t> ListChildren(pid_t Parent);

	// The last path component (everything after the last '/').
	std::string BaseName(const std::string& Path);
}
