/*
 * A single background thread polls the pidfds of adopted children together with an eventfd, and
 * reaps and closes each as it ends. Adopt adds to the shared list and wakes the thread so that it
 * polls the new descriptor too; WaitUntilReaped sleeps on a condition variable until the child has
 * left the list. The mutex guards the list but is not held during poll, so adopting does not have
 * to wait for a child to end.
 */
#include "HAL/ProcessReaper.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "HAL/ProcessState.h"

namespace
{
	struct FAdopted
	{
		pid_t Pid;
		int Fd;
	};

	// Never destroyed: programs may still be running when static destructors run, and
	// the thread must not be joined from an exit path.
	class FReaper
	{
	public:
		static FReaper& Get()
		{
			static FReaper* Instance = new FReaper;
			return *Instance;
		}

		void Adopt(pid_t Pid, int Fd)
		{
			{
				std::lock_guard Lock(Mutex);
				Children.push_back({Pid, Fd});
				if (!bThreadStarted)
				{
					bThreadStarted = true;
					std::thread([this] { Run(); }).detach();
				}
			}
			Wake();
		}

		bool WaitUntilReaped(pid_t Pid, int TimeoutMs)
		{
			std::unique_lock Lock(Mutex);
			return Reaped.wait_for(Lock, std::chrono::milliseconds(TimeoutMs), [&] {
				for (const FAdopted& Child : Children)
				{
					if (Child.Pid == Pid)
					{
						return false;
					}
				}
				return true;
			});
		}

	private:
		FReaper() : WakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

		void Wake()
		{
			const uint64_t One = 1;
			// The eventfd keeps its count until it is read, so a wake sent before the thread
			// reaches poll is not lost: poll returns at once and the list is copied again.
			[[maybe_unused]] const ssize_t Ignored = ::write(WakeFd, &One, sizeof(One));
		}

		void Run()
		{
			std::vector<pollfd> Polled;
			for (;;)
			{
				Polled.clear();
				Polled.push_back({WakeFd, POLLIN, 0});
				{
					// Copying the descriptors lets poll run unlocked. They stay open meanwhile
					// because only this thread closes them, in ReapEnded.
					std::lock_guard Lock(Mutex);
					for (const FAdopted& Child : Children)
					{
						Polled.push_back({Child.Fd, POLLIN, 0});
					}
				}
				if (::poll(Polled.data(), Polled.size(), -1) < 0 && errno != EINTR)
				{
					return;
				}
				if (Polled[0].revents)
				{
					uint64_t Count = 0;
					[[maybe_unused]] const ssize_t Ignored = ::read(WakeFd, &Count, sizeof(Count));
				}
				ReapEnded(Polled);
			}
		}

		void ReapEnded(const std::vector<pollfd>& Polled)
		{
			std::lock_guard Lock(Mutex);
			bool bAny = false;
			for (size_t I = 1; I < Polled.size(); ++I)
			{
				if (!Polled[I].revents || !PidFd::TryReap(Polled[I].fd))
				{
					continue;
				}
				for (size_t J = 0; J < Children.size(); ++J)
				{
					// Looked up by descriptor because erasing shifts the later entries: after one
					// removal, Polled[I] no longer corresponds to Children[I - 1].
					if (Children[J].Fd == Polled[I].fd)
					{
						::close(Children[J].Fd);
						Children.erase(Children.begin() + static_cast<std::ptrdiff_t>(J));
						break;
					}
				}
				bAny = true;
			}
			if (bAny)
			{
				Reaped.notify_all();
			}
		}

		const int WakeFd;
		std::mutex Mutex;
		std::condition_variable Reaped;
		std::vector<FAdopted> Children;
		bool bThreadStarted = false;
	};
}

namespace ProcessReaper
{
	void Adopt(pid_t Pid, int Fd)
	{
		FReaper::Get().Adopt(Pid, Fd);
	}

	bool WaitUntilReaped(pid_t Pid, int TimeoutMs)
	{
		return FReaper::Get().WaitUntilReaped(Pid, TimeoutMs);
	}
}
