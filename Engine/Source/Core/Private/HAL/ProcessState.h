#pragma once

// The shared state behind FProcHandle copies, and the few pidfd operations the
// process layer is built from.

#include <optional>

#include <sys/types.h>

#include "HAL/PlatformProcess.h"

namespace PidFd
{
	// A pidfd for the process, or -1 (no such process, or an id of 0 or below).
	int Open(pid_t Pid);

	// True once the process has ended (a zombie has ended too). TimeoutMs -1 waits
	// without limit; 0 only looks.
	bool HasEnded(int Fd, int TimeoutMs = 0);

	bool SendSignal(int Fd, int Signal);

	// Exit code of an ended child, without reaping it (see FPlatformProcess).
	std::optional<int> PeekExitCode(int Fd);

	// Reaps an ended child. True when it is no longer ours to reap: reaped now, or
	// already reaped elsewhere; false while it runs.
	bool TryReap(int Fd);
}

class FProcessState
{
public:
	// Takes ownership of Fd. bInOwnChild: we started it, so we reap it.
	FProcessState(pid_t InPid, int InFd, bool bInOwnChild, const FProcLaunchFlags& InFlags)
		: Pid(InPid), Fd(InFd), bOwnChild(bInOwnChild), Flags(InFlags) {}
	FProcessState(const FProcessState&) = delete;
	FProcessState& operator=(const FProcessState&) = delete;

	// The last handle is gone: reap now, or leave the child to the reaper.
	~FProcessState();

	const pid_t Pid;
	const int Fd;
	const bool bOwnChild;
	const FProcLaunchFlags Flags;
};
