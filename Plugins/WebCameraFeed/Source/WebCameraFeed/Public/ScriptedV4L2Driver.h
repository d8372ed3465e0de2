#pragma once

// A V4L2 driver in user space, behind the kit's device seam: cameras with a card name, one
// pixel format and the frame sizes they offer. It behaves as a camera driver does where the
// kit depends on it: S_FMT picks the nearest offered size, DQBUF answers EAGAIN until a frame
// has arrived, a second streamer gets EBUSY, an unplugged camera answers ENODEV. Frames come
// from the test (PushFrame) or from a frame source: a file of frames, read again from the
// start when it ends, or a FIFO, read as frames are written to it. Used by the tests and by
// KESTO's camera frame-file switch; nothing above the seam knows it is not a camera.

#include <mutex>
#include <deque>

#include "CoreMinimal.h"
#include "Math/IntPoint.h"
#include "V4L2Device.h"

struct FScriptedCamera
{
	FString Card = TEXT("Scripted Camera");
	// False: a metadata node, as cameras expose beside their capture node.
	bool bCapture = true;
	uint32 PixelFormat = 0; // V4L2_PIX_FMT_*: YUYV, UYVY, RGB24, MJPEG
	TArray<FIntPoint> Sizes;
	// A frame file or a FIFO of frames ("" for pushed frames only): uncompressed frames are
	// cut by the size set up; JPEG frames by their markers.
	FString FrameSource;
	// Frames a second the source delivers at most.
	double FramesPerSecond = 30.0;
};

class FScriptedV4L2Driver final : public IV4L2Device
{
public:
	FScriptedV4L2Driver();
	~FScriptedV4L2Driver() override;

	// Adds a node ("/dev/videoN", N = the number answered).
	int32 AddCamera(const FScriptedCamera& Camera);
	// Queues one frame for the node's stream (delivered at the next DQBUF with a free buffer);
	// Flags are v4l2_buffer flags (V4L2_BUF_FLAG_ERROR marks a damaged frame).
	void PushFrame(int32 Node, TArray<uint8> Bytes, uint32 Flags = 0);
	void Unplug(int32 Node);
	// How many frames of the node the kit has taken (dequeued).
	int32 GetDeliveredFrames(int32 Node) const;
	int32 GetOpenHandles() const;
	FIntPoint GetStreamSize(int32 Node) const;

	// A camera from a frame file: a JPEG (or a run of them) gives an MJPEG camera at the
	// first frame's size; other files need the format and size. Empty on success, else why not.
	static FString DescribeFrameFile(const FString& Path, FScriptedCamera& Camera);

	TArray<FString> ListNodes() override;
	int Open(const FString& Path, int Flags) override;
	int Close(int Fd) override;
	int Ioctl(int Fd, unsigned long Request, void* Arg) override;
	void* Mmap(size_t Length, int Prot, int Flags, int Fd, off_t Offset) override;
	int Munmap(void* Address, size_t Length) override;

private:
	struct FCamera;
	struct FHandle
	{
		int32 Node = -1;
	};
	int DoIoctl(FHandle& Handle, FCamera& Cam, int Fd, unsigned long Request, void* Arg);
	void PullSource(FCamera& Cam);

	mutable std::mutex Mutex;
	TArray<TUniquePtr<FCamera>> Cameras;
	TMap<int32, FHandle> Handles;
};
