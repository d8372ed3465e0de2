#pragma once

// Reaps programs we started whose last handle went while they were still running.
// One thread, started on first use, waits on their pidfds and reaps each as it ends.

#include <sys/types.h>

namespace ProcessReaper
{
	// Takes ownership of Fd (a pidfd of a child of ours) and reaps the child when it ends.
	void Adopt(pid_t Pid, int Fd);

	// True once the reaper holds no child with this id (at once for one it never held),
	// false when TimeoutMs passed first.
	bool WaitUntilReaped(pid_t Pid, int TimeoutMs);
}
