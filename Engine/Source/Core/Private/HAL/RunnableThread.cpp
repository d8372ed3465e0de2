#include "HAL/RunnableThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>
#include <string>

#include "Containers/StringConv.h"
#include "HAL/Event.h"
#include "HAL/Runnable.h"

namespace
{
	// The system keeps 15 bytes of a thread name; a cut never splits a UTF-8 sequence.
	std::string SystemThreadName(const FString& Name)
	{
		std::string Utf8 = KestoUtf::Utf16ToUtf8(Name.GetView());
		if (Utf8.size() > 15)
		{
			size_t Cut = 15;
			while (Cut > 0 && (static_cast<unsigned char>(Utf8[Cut]) & 0xC0) == 0x80)
			{
				--Cut;
			}
			Utf8.resize(Cut);
		}
		return Utf8;
	}

	// Priorities are relative to the process's own nice value (its main thread's), so
	// a process started with nice keeps its place and a below-normal worker of a
	// below-normal worker does not sink twice.
	void ApplyPriority(uint32 Tid, EThreadPriority Priority)
	{
		errno = 0;
		const int ProcessNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
		const int Base = errno == 0 ? ProcessNice : 0;
		const int Nice = std::clamp(Base + FRunnableThread::GetNiceOffset(Priority), -20, 19);
		// Raising a priority needs privileges; without them the thread keeps what it has.
		::setpriority(PRIO_PROCESS, static_cast<id_t>(Tid), Nice);
	}

	void ApplyAffinity(uint64 Mask)
	{
		if (Mask == FPlatformAffinity::GetNoAffinityMask())
		{
			return;
		}
		cpu_set_t Set;
		CPU_ZERO(&Set);
		const long Cpus = ::sysconf(_SC_NPROCESSORS_CONF);
		for (int Cpu = 0; Cpu < 64 && Cpu < Cpus && Cpu < CPU_SETSIZE; ++Cpu)
		{
			if (Mask & (1ULL << Cpu))
			{
				CPU_SET(Cpu, &Set);
			}
		}
		if (CPU_COUNT(&Set) > 0)
		{
			::pthread_setaffinity_np(::pthread_self(), sizeof(Set), &Set);
		}
	}
}

struct FRunnableThread::FImpl
{
	pthread_t Handle{};
	bool bStarted = false;
	bool bJoined = false;
	std::mutex JoinMutex;
	FEvent InitDone;
};

FRunnableThread::FRunnableThread() : Impl(std::make_unique<FImpl>())
{
}

int32 FRunnableThread::GetNiceOffset(EThreadPriority Priority)
{
	switch (Priority)
	{
	case TPri_TimeCritical: return -10;
	case TPri_Highest: return -5;
	case TPri_AboveNormal: return -2;
	case TPri_SlightlyBelowNormal: return 1;
	case TPri_BelowNormal: return 5;
	case TPri_Lowest: return 10;
	default: return 0;
	}
}

FRunnableThread* FRunnableThread::Create(FRunnable* InRunnable, const TCHAR* ThreadName, uint32 InStackSize,
	EThreadPriority InThreadPri, uint64 InThreadAffinityMask, EThreadCreateFlags /*InCreateFlags*/)
{
	if (!InRunnable)
	{
		return nullptr;
	}
	FRunnableThread* Thread = new FRunnableThread();
	Thread->Runnable = InRunnable;
	Thread->ThreadName = FString(ThreadName);
	Thread->ThreadPriority.store(InThreadPri);
	Thread->AffinityMask = InThreadAffinityMask;

	pthread_attr_t Attributes;
	::pthread_attr_init(&Attributes);
	if (InStackSize > 0)
	{
		// Tiny stacks do not survive the sanitizers or the C library's own needs.
		const size_t Page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
		size_t Size = std::max<size_t>(InStackSize, 4 * PTHREAD_STACK_MIN);
		Size = (Size + Page - 1) / Page * Page;
		::pthread_attr_setstacksize(&Attributes, Size);
	}
	auto Entry = [](void* Arg) -> void* {
		static_cast<FRunnableThread*>(Arg)->ThreadMain();
		return nullptr;
	};
	const int Result = ::pthread_create(&Thread->Impl->Handle, &Attributes, Entry, Thread);
	::pthread_attr_destroy(&Attributes);
	if (Result != 0)
	{
		Thread->Runnable = nullptr;
		delete Thread;
		return nullptr;
	}
	Thread->Impl->bStarted = true;
	// As the engine does: Create returns once the thread runs and its Init is done.
	Thread->Impl->InitDone.Wait();
	return Thread;
}

void FRunnableThread::ThreadMain()
{
	::pthread_setname_np(::pthread_self(), SystemThreadName(ThreadName).c_str());
	const uint32 Tid = static_cast<uint32>(::gettid());
	ThreadID.store(Tid);
	ApplyPriority(Tid, ThreadPriority.load());
	ApplyAffinity(AffinityMask);

	// Run may delete this thread object (the thread then detaches): after it
	// returns only locals are used.
	FRunnable* const Work = Runnable;
	const bool bInitialized = Work->Init();
	Impl->InitDone.Trigger();
	if (bInitialized)
	{
		Work->Run();
		Work->Exit();
	}
}

FRunnableThread::~FRunnableThread()
{
	if (Impl->bStarted)
	{
		Kill(true);
	}
}

void FRunnableThread::SetThreadPriority(EThreadPriority NewPriority)
{
	ThreadPriority.store(NewPriority);
	// If the thread has not recorded its id yet, it reads the new priority itself.
	if (const uint32 Tid = ThreadID.load())
	{
		ApplyPriority(Tid, NewPriority);
	}
}

bool FRunnableThread::Kill(bool bShouldWait)
{
	if (Runnable)
	{
		Runnable->Stop();
	}
	if (bShouldWait)
	{
		WaitForCompletion();
	}
	return true;
}

void FRunnableThread::WaitForCompletion()
{
	std::lock_guard<std::mutex> Lock(Impl->JoinMutex);
	if (!Impl->bStarted || Impl->bJoined)
	{
		return;
	}
	if (::pthread_equal(Impl->Handle, ::pthread_self()))
	{
		// A thread cannot wait for itself; it ends when its runnable returns.
		::pthread_detach(Impl->Handle);
	}
	else
	{
		::pthread_join(Impl->Handle, nullptr);
	}
	Impl->bJoined = true;
}
