/*
 * Opens V4L2 cameras by their position in the device list and keeps the newest picture of each as
 * packed RGB24. SetupDevice agrees on a format, maps and queues the buffers and starts the stream;
 * the caller then polls IsFrameNew, which dequeues and converts, and reads the result with
 * GetPixels. StopDevice and the destructor both end in Close. Device calls go through the
 * IV4L2Device interface, and libv4lconvert is routed through it as well, so a simulated device can
 * stand in for a real one.
 */
#include "V4L2CameraKit.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libv4l-plugin.h>
#include <libv4lconvert.h>
#include <sys/mman.h>

namespace
{
	// A wish, not a promise: the driver may grant another number, and SetupDevice uses the count
	// it writes back.
	constexpr uint32 BufferCount = 4;

	// Priv is the device pointer that SetupDevice gave to the converter.
	int SeamIoctl(void* Priv, int Fd, unsigned long Request, void* Arg)
	{
		return static_cast<IV4L2Device*>(Priv)->Ioctl(Fd, Request, Arg);
	}

	// Frames arrive through mapped buffers, so the converter gets an error if it tries to read or
	// write the device.
	ssize_t NoRead(void*, int, void*, size_t)
	{
		errno = ENOSYS;
		return -1;
	}

	ssize_t NoWrite(void*, int, const void*, size_t)
	{
		errno = ENOSYS;
		return -1;
	}

	// The descriptor belongs to FOpenDevice and is closed by FV4L2CameraKit::Close.
	void NoClose(void*) {}

	libv4l_dev_ops MakeSeamOps()
	{
		libv4l_dev_ops Ops{}; // the reserved slots stay null
		Ops.close = NoClose;
		Ops.ioctl = SeamIoctl;
		Ops.read = NoRead;
		Ops.write = NoWrite;
		return Ops;
	}
	const libv4l_dev_ops SeamOps = MakeSeamOps();

	bool IsCompressed(uint32 PixelFormat)
	{
		return PixelFormat == V4L2_PIX_FMT_MJPEG || PixelFormat == V4L2_PIX_FMT_JPEG;
	}

	// A JPEG ends with FF D9; cameras may pad after it.
	bool HasJpegEnd(const uint8* Data, uint32 Size)
	{
		if (Size < 4 || Data[0] != 0xFF || Data[1] != 0xD8)
		{
			return false;
		}
		// Searches backwards over 00 and FF padding: FF D9 00 00 passes after two steps, while FF
		// D9 41 fails at once. Size is at least 4, and stopping at 3 keeps the unsigned index from
		// wrapping and the start marker out of the test.
		for (uint32 i = Size - 1; i >= 3; --i)
		{
			if (Data[i] == 0xD9 && Data[i - 1] == 0xFF)
			{
				return true;
			}
			if (Data[i] != 0x00 && Data[i] != 0xFF)
			{
				return false;
			}
		}
		return false;
	}
}

TUniquePtr<ICameraKit> MakeCameraKit()
{
	return MakeUnique<FV4L2CameraKit>(V4L2Device::Current());
}

FV4L2CameraKit::FV4L2CameraKit(TSharedRef<IV4L2Device> InDevice)
	: Device(MoveTemp(InDevice))
{
}

FV4L2CameraKit::~FV4L2CameraKit()
{
	for (TUniquePtr<FOpenDevice>& Open : Opened)
	{
		Close(*Open);
	}
}

// A position in this list is the device index callers use. Nodes that cannot be opened or cannot
// stream video are left out, so positions may shift when cameras come and go.
TArray<FV4L2CameraKit::FNode> FV4L2CameraKit::ListCaptureNodes()
{
	TArray<FNode> Nodes;
	for (const FString& Path : Device->ListNodes())
	{
		if (Nodes.Num() >= MaxDevices)
		{
			break;
		}
		const int Fd = Device->Open(Path, O_RDWR | O_NONBLOCK);
		if (Fd < 0)
		{
			continue;
		}
		v4l2_capability Caps{};
		if (Device->Ioctl(Fd, VIDIOC_QUERYCAP, &Caps) == 0)
		{
			// One camera can have several nodes, and capabilities covers them all. device_caps,
			// when present, tells whether this node itself captures video.
			const uint32 NodeCaps = (Caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? Caps.device_caps : Caps.capabilities;
			if ((NodeCaps & V4L2_CAP_VIDEO_CAPTURE) && (NodeCaps & V4L2_CAP_STREAMING))
			{
				// One byte longer than the field, so a name that fills it completely is still
				// terminated.
				char Card[sizeof(Caps.card) + 1] = {};
				std::memcpy(Card, Caps.card, sizeof(Caps.card));
				Nodes.Add({Path, FString(Card)});
			}
		}
		Device->Close(Fd);
	}
	return Nodes;
}

TArray<FString> FV4L2CameraKit::GetDeviceList()
{
	TArray<FString> Names;
	for (const FNode& Node : ListCaptureNodes())
	{
		Names.Add(Node.Name);
	}
	return Names;
}

FV4L2CameraKit::FOpenDevice* FV4L2CameraKit::Find(int32 Index)
{
	for (TUniquePtr<FOpenDevice>& Open : Opened)
	{
		if (Open->Index == Index)
		{
			return Open.Get();
		}
	}
	return nullptr;
}

const FV4L2CameraKit::FOpenDevice* FV4L2CameraKit::Find(int32 Index) const
{
	return const_cast<FV4L2CameraKit*>(this)->Find(Index);
}

// Any step that fails clears bOk, which skips the later ones and leads to a single Close that
// copes with a half-opened device. The device joins Opened only once it is streaming.
bool FV4L2CameraKit::SetupDevice(int32 Index, int32 Width, int32 Height)
{
	if (Index < 0 || Index >= MaxDevices || Width < 1 || Height < 1 || Find(Index) != nullptr)
	{
		return false;
	}
	const TArray<FNode> Nodes = ListCaptureNodes();
	if (Index >= Nodes.Num())
	{
		return false;
	}
	auto Open = MakeUnique<FOpenDevice>();
	Open->Index = Index;
	// Non-blocking mode matters later: IsFrameNew dequeues until EAGAIN, and would otherwise hang
	// on an empty queue.
	Open->Fd = Device->Open(Nodes[Index].Path, O_RDWR | O_NONBLOCK);
	if (Open->Fd < 0)
	{
		return false;
	}
	Open->Convert = v4lconvert_create_with_dev_ops(Open->Fd, &*Device, &SeamOps);
	bool bOk = Open->Convert != nullptr;

	// The camera's own format nearest to R, G, B at the size asked for; the grabber resamples.
	if (bOk)
	{
		v4l2_format Wanted{};
		Wanted.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		Wanted.fmt.pix.width = static_cast<uint32>(Width);
		Wanted.fmt.pix.height = static_cast<uint32>(Height);
		Wanted.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
		Wanted.fmt.pix.field = V4L2_FIELD_ANY;
		// The converter puts the camera format it can turn into RGB24 into Source. S_FMT may then
		// adjust Source in place, so what follows relies on what the driver granted, not on what
		// was asked.
		bOk = v4lconvert_try_format(Open->Convert, &Wanted, &Open->Source) == 0
			&& Device->Ioctl(Open->Fd, VIDIOC_S_FMT, &Open->Source) == 0
			&& Open->Source.fmt.pix.width > 0 && Open->Source.fmt.pix.height > 0;
	}
	if (bOk)
	{
		// Same size as the source, so nothing is scaled. At 640x480 a line is 1920 bytes and the
		// picture 921600.
		Open->Dest = Open->Source;
		Open->Dest.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
		Open->Dest.fmt.pix.bytesperline = Open->Source.fmt.pix.width * 3;
		Open->Dest.fmt.pix.sizeimage = Open->Dest.fmt.pix.bytesperline * Open->Source.fmt.pix.height;
		// Zeroed, so GetPixels shows black until the first frame is converted.
		Open->Rgb.SetNumZeroed(static_cast<int32>(Open->Dest.fmt.pix.sizeimage));

		v4l2_requestbuffers Request{};
		Request.count = BufferCount;
		Request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		Request.memory = V4L2_MEMORY_MMAP;
		bOk = Device->Ioctl(Open->Fd, VIDIOC_REQBUFS, &Request) == 0 && Request.count > 0;
		for (uint32 i = 0; bOk && i < Request.count; ++i)
		{
			v4l2_buffer Buffer{};
			Buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
			Buffer.memory = V4L2_MEMORY_MMAP;
			Buffer.index = i;
			bOk = Device->Ioctl(Open->Fd, VIDIOC_QUERYBUF, &Buffer) == 0;
			if (bOk)
			{
				void* Address = Device->Mmap(Buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, Open->Fd, Buffer.m.offset);
				bOk = Address != MAP_FAILED;
				if (bOk)
				{
					// Recorded before queueing, so that Close unmaps it even if QBUF fails. Adding
					// in index order keeps positions in Buffers equal to V4L2 buffer indices.
					Open->Buffers.Add({Address, Buffer.length});
					bOk = Device->Ioctl(Open->Fd, VIDIOC_QBUF, &Buffer) == 0;
				}
			}
		}
	}
	if (bOk)
	{
		v4l2_buf_type Type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		bOk = Device->Ioctl(Open->Fd, VIDIOC_STREAMON, &Type) == 0;
		Open->bStreaming = bOk;
	}
	if (!bOk)
	{
		Close(*Open);
		return false;
	}
	Opened.Add(MoveTemp(Open));
	return true;
}

// Undoes SetupDevice in reverse: stop, unmap, free the buffers, destroy the converter, close the
// descriptor. Unmapping comes before freeing because a driver may refuse to free mapped buffers.
// Fields are reset on the way, so half-opened devices and repeated calls are fine.
void FV4L2CameraKit::Close(FOpenDevice& Open)
{
	if (Open.bStreaming)
	{
		v4l2_buf_type Type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		Device->Ioctl(Open.Fd, VIDIOC_STREAMOFF, &Type); // fails on a device that is gone: nothing to stop
		Open.bStreaming = false;
	}
	for (const FMapped& Mapped : Open.Buffers)
	{
		Device->Munmap(Mapped.Address, Mapped.Length);
	}
	Open.Buffers.Empty();
	if (!Open.bGone && Open.Fd >= 0)
	{
		// Give the buffers back so another program may stream.
		v4l2_requestbuffers Request{};
		Request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		Request.memory = V4L2_MEMORY_MMAP;
		Device->Ioctl(Open.Fd, VIDIOC_REQBUFS, &Request);
	}
	if (Open.Convert != nullptr)
	{
		v4lconvert_destroy(Open.Convert);
		Open.Convert = nullptr;
	}
	if (Open.Fd >= 0)
	{
		Device->Close(Open.Fd);
		Open.Fd = -1;
	}
}

// The size the camera granted, which may differ from the one passed to SetupDevice; 0 when the
// device is not open.
int32 FV4L2CameraKit::GetWidth(int32 Index) const
{
	const FOpenDevice* Open = Find(Index);
	return Open != nullptr ? static_cast<int32>(Open->Source.fmt.pix.width) : 0;
}

int32 FV4L2CameraKit::GetHeight(int32 Index) const
{
	const FOpenDevice* Open = Find(Index);
	return Open != nullptr ? static_cast<int32>(Open->Source.fmt.pix.height) : 0;
}

bool FV4L2CameraKit::IsWholeFrame(uint32 PixelFormat, const v4l2_buffer& Buffer, const uint8* Data, uint32 FrameBytes)
{
	if ((Buffer.flags & V4L2_BUF_FLAG_ERROR) != 0 || Buffer.bytesused == 0 || Buffer.bytesused > Buffer.length)
	{
		return false;
	}
	// Compressed frames vary in length, so their end marker is checked instead. A raw frame must
	// reach the full image size, such as 614400 bytes for YUYV at 640x480.
	if (IsCompressed(PixelFormat))
	{
		return HasJpegEnd(Data, Buffer.bytesused);
	}
	return Buffer.bytesused >= FrameBytes;
}

bool FV4L2CameraKit::ConvertBuffer(FOpenDevice& Open, const v4l2_buffer& Buffer)
{
	if (Buffer.index >= static_cast<uint32>(Open.Buffers.Num()))
	{
		return false;
	}
	uint8* Data = static_cast<uint8*>(Open.Buffers[static_cast<int32>(Buffer.index)].Address);
	// Converted aside first: a frame the converter refuses leaves the last picture whole.
	Open.Spare.SetNumUninitialized(Open.Rgb.Num());
	const int Written = v4lconvert_convert(Open.Convert, &Open.Source, &Open.Dest, Data, static_cast<int>(Buffer.bytesused),
		Open.Spare.GetData(), Open.Spare.Num());
	// Both an error (-1) and a short picture are refused here, leaving Rgb untouched.
	if (Written != Open.Spare.Num())
	{
		return false;
	}
	Swap(Open.Rgb, Open.Spare);
	return true;
}

// Returns true when a new picture was converted. With buffers 0, 1 and 2 ready and 2 damaged, 0 is
// held, then requeued when 1 arrives; 2 is requeued at once and 1 is converted.
bool FV4L2CameraKit::IsFrameNew(int32 Index)
{
	FOpenDevice* Open = Find(Index);
	if (Open == nullptr || Open->bGone)
	{
		return false;
	}
	// Drain: every buffer that is ready, newest last; only the newest whole one is converted.
	bool bHave = false;
	v4l2_buffer Newest{};
	for (;;)
	{
		v4l2_buffer Buffer{};
		Buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		Buffer.memory = V4L2_MEMORY_MMAP;
		if (Device->Ioctl(Open->Fd, VIDIOC_DQBUF, &Buffer) != 0)
		{
			// EAGAIN means the queue is empty. EINTR just ends this round, and the next poll
			// carries on.
			if (errno != EAGAIN && errno != EINTR)
			{
				// Unplugged (ENODEV) or broken: the last picture stays, nothing more comes.
				Open->bGone = true;
			}
			break;
		}
		const bool bWhole = Buffer.index < static_cast<uint32>(Open->Buffers.Num())
			&& IsWholeFrame(Open->Source.fmt.pix.pixelformat, Buffer,
				static_cast<const uint8*>(Open->Buffers[static_cast<int32>(Buffer.index)].Address), Open->Source.fmt.pix.sizeimage);
		if (bWhole)
		{
			if (bHave)
			{
				Device->Ioctl(Open->Fd, VIDIOC_QBUF, &Newest);
			}
			Newest = Buffer;
			bHave = true;
		}
		else
		{
			Device->Ioctl(Open->Fd, VIDIOC_QBUF, &Buffer);
		}
	}
	if (!bHave)
	{
		return false;
	}
	// Must come before the requeue, after which the driver may overwrite the buffer. A frame
	// dequeued just before the device went away is still converted.
	const bool bConverted = ConvertBuffer(*Open, Newest);
	if (!Open->bGone)
	{
		Device->Ioctl(Open->Fd, VIDIOC_QBUF, &Newest);
	}
	return bConverted;
}

// Fetch the pointer again after each IsFrameNew, because ConvertBuffer swaps the two picture
// arrays.
const uint8* FV4L2CameraKit::GetPixels(int32 Index) const
{
	const FOpenDevice* Open = Find(Index);
	return Open != nullptr ? Open->Rgb.GetData() : nullptr;
}

void FV4L2CameraKit::StopDevice(int32 Index)
{
	// Index is the device index, not the position in Opened, so removing one entry leaves the
	// others reachable. An index that is not open is ignored.
	for (int32 i = 0; i < Opened.Num(); ++i)
	{
		if (Opened[i]->Index == Index)
		{
			Close(*Opened[i]);
			Opened.RemoveAt(i);
			return;
		}
	}
}
