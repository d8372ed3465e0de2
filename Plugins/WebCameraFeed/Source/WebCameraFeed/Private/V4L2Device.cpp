/*
 * Gives the camera code its access to the kernel's video devices: listing nodes, opening, closing,
 * ioctl calls and memory mapping. Callers reach it through an interface, so a device set with
 * SetCurrent replaces the real system, and with none set Current falls back to one process-wide
 * instance. A mutex guards that slot, and callers get a shared reference, so a device in use
 * survives a later change of the slot.
 */
#include "V4L2Device.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{
	class FSystemV4L2Device final : public IV4L2Device
	{
	public:
		TArray<FString> ListNodes() override
		{
			// "video" followed by digits only, sorted by number (video10 after video9).
			std::vector<long> Numbers;
			if (DIR* Dir = opendir("/dev"))
			{
				while (dirent* Entry = readdir(Dir))
				{
					const char* Name = Entry->d_name;
					// A bare "video" has to go here: strtol on the empty rest gives 0 with End at
					// the terminator, which would pass as node 0.
					if (std::strncmp(Name, "video", 5) != 0 || Name[5] == '\0')
					{
						continue;
					}
					char* End = nullptr;
					const long Number = std::strtol(Name + 5, &End, 10);
					// End at the terminator means the whole rest was read: "video10" gives 10,
					// while "video1x" stops at the x and is left out.
					if (*End == '\0' && Number >= 0)
					{
						Numbers.push_back(Number);
					}
				}
				closedir(Dir);
			}
			std::sort(Numbers.begin(), Numbers.end());
			TArray<FString> Nodes;
			for (long Number : Numbers)
			{
				Nodes.Add(FString::Printf(TEXT("/dev/video%ld"), Number));
			}
			return Nodes;
		}

		int Open(const FString& Path, int Flags) override { return ::open(TCHAR_TO_UTF8(*Path), Flags | O_CLOEXEC); }
		int Close(int Fd) override { return ::close(Fd); }

		int Ioctl(int Fd, unsigned long Request, void* Arg) override
		{
			int Result;
			do
			{
				// A signal can interrupt the call; only that error is retried, others return with
				// errno set.
				Result = ::ioctl(Fd, Request, Arg);
			} while (Result == -1 && errno == EINTR);
			return Result;
		}

		void* Mmap(size_t Length, int Prot, int Flags, int Fd, off_t Offset) override
		{
			return ::mmap(nullptr, Length, Prot, Flags, Fd, Offset);
		}

		int Munmap(void* Address, size_t Length) override { return ::munmap(Address, Length); }
	};

	std::mutex CurrentMutex;
	TSharedPtr<IV4L2Device>& CurrentSlot()
	{
		static TSharedPtr<IV4L2Device> Slot;
		return Slot;
	}
}

TSharedRef<IV4L2Device> V4L2Device::System()
{
	static TSharedRef<IV4L2Device> Instance = MakeShared<FSystemV4L2Device>();
	return Instance;
}

void V4L2Device::SetCurrent(TSharedPtr<IV4L2Device> Device)
{
	std::lock_guard Lock(CurrentMutex);
	CurrentSlot() = MoveTemp(Device);
}

TSharedRef<IV4L2Device> V4L2Device::Current()
{
	std::lock_guard Lock(CurrentMutex);
	if (CurrentSlot().IsValid())
	{
		return CurrentSlot().ToSharedRef();
	}
	return System();
}
