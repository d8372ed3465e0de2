#include "HAL/PlatformMisc.h"

#include "Misc/CoreDelegates.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace
{
	constexpr int FatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

	// Indexed by signal number; written once, before the handlers are installed.
	struct sigaction PreviousActions[NSIG];

	// The stack the handler runs on, so that a stack overflow can still be reported.
	alignas(16) char AlternateStack[64 * 1024];

	void OnFatalSignal(int Signal, siginfo_t* Info, void* /*Context*/)
	{
		FPlatformMisc::HandleSystemError();
		::sigaction(Signal, &PreviousActions[Signal], nullptr);
		// A signal sent by kill, raise or abort is sent again; it is blocked until this
		// handler returns and then takes its earlier course. A fault in an instruction
		// recurs by itself when the instruction runs again.
		if (Info == nullptr || Info->si_code <= 0)
		{
			::raise(Signal);
		}
	}
}

void FPlatformMisc::HandleSystemError()
{
	static std::atomic<bool> bHandled{false};
	if (bHandled.exchange(true))
	{
		return;
	}
	// The lock is taken only to add or remove callbacks; wait a little for a thread
	// that is doing so, but never block (the failing thread may be the one holding it).
	for (int Attempt = 0; Attempt < 100; ++Attempt)
	{
		if (FCoreDelegates::OnHandleSystemError.BroadcastOnFatalPath())
		{
			return;
		}
		const struct timespec Pause = {0, 1000000};
		::nanosleep(&Pause, nullptr);
	}
}

void FPlatformMisc::SetCrashHandler()
{
	static std::atomic<bool> bInstalled{false};
	if (bInstalled.exchange(true))
	{
		return;
	}
	stack_t Current;
	if (::sigaltstack(nullptr, &Current) == 0 && (Current.ss_flags & SS_DISABLE) != 0)
	{
		stack_t Stack{};
		Stack.ss_sp = AlternateStack;
		Stack.ss_size = sizeof(AlternateStack);
		::sigaltstack(&Stack, nullptr);
	}
	struct sigaction Action{};
	Action.sa_sigaction = &OnFatalSignal;
	Action.sa_flags = SA_SIGINFO | SA_ONSTACK;
	sigemptyset(&Action.sa_mask);
	for (const int Signal : FatalSignals)
	{
		::sigaction(Signal, nullptr, &PreviousActions[Signal]);
	}
	for (const int Signal : FatalSignals)
	{
		::sigaction(Signal, &Action, nullptr);
	}
}
