#pragma once

// Every system call the V4L2 kit makes goes through this seam: the system's device nodes by
// default, a scripted driver for tests and for the KESTO frame-file switch.

#include <sys/types.h>

#include "CoreMinimal.h"

class IV4L2Device
{
public:
	virtual ~IV4L2Device() = default;

	// Paths of the video nodes, in node order ("/dev/video0", "/dev/video1", ...).
	virtual TArray<FString> ListNodes() = 0;
	// These follow the system calls: -1 (or MAP_FAILED) and errno on failure.
	virtual int Open(const FString& Path, int Flags) = 0;
	virtual int Close(int Fd) = 0;
	virtual int Ioctl(int Fd, unsigned long Request, void* Arg) = 0;
	virtual void* Mmap(size_t Length, int Prot, int Flags, int Fd, off_t Offset) = 0;
	virtual int Munmap(void* Address, size_t Length) = 0;
};

namespace V4L2Device
{
	// The system's nodes.
	TSharedRef<IV4L2Device> System();
	// What kits made from now on use (null: the system's nodes). Kits already made keep theirs.
	void SetCurrent(TSharedPtr<IV4L2Device> Device);
	TSharedRef<IV4L2Device> Current();
}
