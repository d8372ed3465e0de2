/*
 * Simulates V4L2 cameras in memory, so that code written against the device calls can run without
 * hardware. Cameras are addressed as /dev/videoN by their index, and a handle from Open leads back
 * to its camera. A client sets a format, requests buffers (which makes its handle the owner), maps
 * and queues them, turns the stream on and then dequeues. Frames come from PushFrame or from a
 * file or FIFO, pass through the Pending queue and are copied into a queued buffer inside the
 * dequeue call itself; there is no thread. One mutex guards cameras and handles, and DoIoctl and
 * PullSource run with it already held.
 */
#include "ScriptedV4L2Driver.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Misc/FileHelper.h"

namespace
{
	// Buffer offsets are tokens, not file positions: buffer i is known as i * 16777216, and Mmap
	// divides to get i back. With at most 8 buffers the largest is 117440512, which fits the
	// 32-bit offset field of v4l2_buffer.
	constexpr off_t BufferSpacing = 1 << 24;
	constexpr uint32 MinBuffers = 2;
	constexpr uint32 MaxBuffers = 8;

	bool IsJpegFormat(uint32 Format)
	{
		return Format == V4L2_PIX_FMT_MJPEG || Format == V4L2_PIX_FMT_JPEG;
	}

	uint32 BytesPerPixel(uint32 Format)
	{
		switch (Format)
		{
		case V4L2_PIX_FMT_RGB24:
		case V4L2_PIX_FMT_BGR24:
			return 3;
		case V4L2_PIX_FMT_GREY:
			return 1;
		default:
			return 2; // YUYV, UYVY, and JPEG's upper bound
		}
	}

	// Sets errno and returns -1 in one expression, the way system calls report failure, since
	// callers read errno afterwards.
	int Fail(int Error)
	{
		errno = Error;
		return -1;
	}

	// Where the JPEG frame starting at Start ends: after its end marker, or where the next
	// frame's start marker cuts it short. -1 while the bytes so far do not tell (a FIFO that
	// is still filling). Segments are walked by their lengths (their bytes may hold FF D8),
	// the entropy-coded data up to the first marker that is neither a stuffed byte nor a restart.
	int64 JpegFrameEnd(const TArray<uint8>& Bytes, int64 Start)
	{
		const int64 N = Bytes.Num();
		int64 i = Start + 2;
		while (i + 1 < N)
		{
			if (Bytes[i] != 0xFF)
			{
				return i; // not a marker: a damaged frame ends here
			}
			const uint8 Marker = Bytes[i + 1];
			if (Marker == 0xD8)
			{
				return i; // the next frame starts: this one was cut
			}
			if (Marker == 0xD9)
			{
				return i + 2;
			}
			if (Marker == 0xFF || Marker == 0x01 || (Marker >= 0xD0 && Marker <= 0xD7))
			{
				// FF before another FF is fill, so one byte is skipped and the second FF may still
				// open a marker. The other markers here carry no length and take two bytes.
				i += Marker == 0xFF ? 1 : 2;
				continue;
			}
			if (i + 3 >= N)
			{
				return -1;
			}
			// The length counts its own two bytes but not the marker: FF E0 00 10 gives 16, so the
			// next marker is 18 bytes on. Even a length of 0 moves on by 2, so the walk ends.
			const int64 Length = (int64(Bytes[i + 2]) << 8) | Bytes[i + 3];
			i += 2 + Length;
			if (Marker != 0xDA)
			{
				continue;
			}
			// After a start-of-scan header the data has no length and must be searched. The marker
			// found is left to the outer loop, so an image with several scans is followed to its
			// real end.
			while (i + 1 < N)
			{
				if (Bytes[i] == 0xFF && Bytes[i + 1] != 0x00 && !(Bytes[i + 1] >= 0xD0 && Bytes[i + 1] <= 0xD7))
				{
					break;
				}
				++i;
			}
		}
		return -1;
	}
}

// State of one camera. OwnerFd is the handle that requested the buffers, or -1 when none holds
// them; other handles may query the camera but not stream. Width and Height are the current
// format, which starts as the first configured size.
struct FScriptedV4L2Driver::FCamera
{
	struct FBuffer
	{
		TArray<uint8> Memory;
		bool bQueued = false;
		bool bDone = false; // filled and waiting for DQBUF
		uint32 BytesUsed = 0;
		uint32 Flags = 0;
		uint32 Sequence = 0;
	};
	struct FFrame
	{
		TArray<uint8> Bytes;
		uint32 Flags = 0;
	};

	FScriptedCamera Config;
	uint32 Width = 0;
	uint32 Height = 0;
	int OwnerFd = -1;
	bool bStreaming = false;
	bool bUnplugged = false;
	TArray<FBuffer> Buffers;
	// Frames waiting for a queued buffer, oldest first. Both PushFrame and PullSource add here.
	std::deque<FFrame> Pending;
	uint32 Sequence = 0;
	int32 Delivered = 0;

	// The frame source: a file read whole, or a FIFO read as it fills.
	bool bSourceOpen = false;
	// Stays -1 for a plain file, and PullSource tells the two kinds of source apart by it.
	int SourceFd = -1;
	TArray<uint8> SourceBytes;
	// Where the search for the next frame starts in SourceBytes.
	int64 SourceOffset = 0;
	std::chrono::steady_clock::time_point NextSourceFrame{};

	// Compressed data has no fixed line length, hence 0. YUYV at 640 wide gives 1280.
	uint32 BytesPerLine() const { return IsJpegFormat(Config.PixelFormat) ? 0 : Width * BytesPerPixel(Config.PixelFormat); }
	// A compressed frame's bound leaves room for the headers of small frames, as camera
	// drivers' bounds do.
	uint32 SizeImage() const { return Width * Height * BytesPerPixel(Config.PixelFormat) + (IsJpegFormat(Config.PixelFormat) ? 65536u : 0u); }

	void FillFormat(v4l2_pix_format& Pix) const
	{
		Pix.width = Width;
		Pix.height = Height;
		Pix.pixelformat = Config.PixelFormat;
		Pix.field = V4L2_FIELD_NONE;
		Pix.bytesperline = BytesPerLine();
		Pix.sizeimage = SizeImage();
		Pix.colorspace = IsJpegFormat(Config.PixelFormat) ? V4L2_COLORSPACE_JPEG : V4L2_COLORSPACE_SRGB;
	}

	// Picks the size with the smallest sum of width and height differences; on a tie the earlier
	// one wins. Asked for 800x600 with 640x480 and 1280x720 on offer, the sums are 280 and 600, so
	// 640x480 is chosen. Needs at least one size, which AddCamera checks.
	FIntPoint Nearest(uint32 W, uint32 H) const
	{
		FIntPoint Best = Config.Sizes[0];
		int64 BestDistance = INT64_MAX;
		for (const FIntPoint& Size : Config.Sizes)
		{
			const int64 Distance = std::llabs(int64(Size.X) - int64(W)) + std::llabs(int64(Size.Y) - int64(H));
			if (Distance < BestDistance)
			{
				BestDistance = Distance;
				Best = Size;
			}
		}
		return Best;
	}

	// Clearing bSourceOpen makes the next PullSource open the source again, so a restarted stream
	// plays a file from its beginning.
	void CloseSource()
	{
		if (SourceFd >= 0)
		{
			::close(SourceFd);
			SourceFd = -1;
		}
		bSourceOpen = false;
		SourceBytes.Empty();
		SourceOffset = 0;
	}
};

FScriptedV4L2Driver::FScriptedV4L2Driver() = default;

FScriptedV4L2Driver::~FScriptedV4L2Driver()
{
	for (TUniquePtr<FCamera>& Cam : Cameras)
	{
		Cam->CloseSource();
	}
	for (const auto& Pair : Handles)
	{
		::close(Pair.Key);
	}
}

// The returned index is the N in /dev/videoN and the Node the other methods take. Unplug marks a
// camera without removing it, so later indices do not shift.
int32 FScriptedV4L2Driver::AddCamera(const FScriptedCamera& Camera)
{
	check(Camera.Sizes.Num() > 0);
	std::lock_guard Lock(Mutex);
	auto Cam = MakeUnique<FCamera>();
	Cam->Config = Camera;
	Cam->Width = static_cast<uint32>(Camera.Sizes[0].X);
	Cam->Height = static_cast<uint32>(Camera.Sizes[0].Y);
	Cameras.Add(MoveTemp(Cam));
	return Cameras.Num() - 1;
}

// May be called before the stream starts: STREAMON keeps waiting frames, while STREAMOFF and
// closing the owner's handle drop them.
void FScriptedV4L2Driver::PushFrame(int32 Node, TArray<uint8> Bytes, uint32 Flags)
{
	std::lock_guard Lock(Mutex);
	Cameras[Node]->Pending.push_back({MoveTemp(Bytes), Flags});
}

// Open handles stay in the table: their ioctls and new mappings now fail with ENODEV, but they
// must still be closed.
void FScriptedV4L2Driver::Unplug(int32 Node)
{
	std::lock_guard Lock(Mutex);
	Cameras[Node]->bUnplugged = true;
	Cameras[Node]->CloseSource();
}

int32 FScriptedV4L2Driver::GetDeliveredFrames(int32 Node) const
{
	std::lock_guard Lock(Mutex);
	return Cameras[Node]->Delivered;
}

int32 FScriptedV4L2Driver::GetOpenHandles() const
{
	std::lock_guard Lock(Mutex);
	return Handles.Num();
}

FIntPoint FScriptedV4L2Driver::GetStreamSize(int32 Node) const
{
	std::lock_guard Lock(Mutex);
	return FIntPoint(static_cast<int32>(Cameras[Node]->Width), static_cast<int32>(Cameras[Node]->Height));
}

TArray<FString> FScriptedV4L2Driver::ListNodes()
{
	std::lock_guard Lock(Mutex);
	TArray<FString> Nodes;
	for (int32 i = 0; i < Cameras.Num(); ++i)
	{
		// Numbers keep their gaps: with two cameras and the first unplugged, the list holds just
		// /dev/video1.
		if (!Cameras[i]->bUnplugged)
		{
			Nodes.Add(FString::Printf(TEXT("/dev/video%d"), i));
		}
	}
	return Nodes;
}

int FScriptedV4L2Driver::Open(const FString& Path, int Flags)
{
	(void)Flags;
	std::lock_guard Lock(Mutex);
	for (int32 i = 0; i < Cameras.Num(); ++i)
	{
		if (Path == FString::Printf(TEXT("/dev/video%d"), i))
		{
			if (Cameras[i]->bUnplugged)
			{
				return Fail(ENODEV);
			}
			// A real descriptor, so numbers are unique and the converter may fstat it.
			const int Fd = eventfd(0, EFD_CLOEXEC);
			// errno already holds eventfd's reason.
			if (Fd < 0)
			{
				return -1;
			}
			Handles.Add(Fd, FHandle{i});
			return Fd;
		}
	}
	return Fail(ENOENT);
}

int FScriptedV4L2Driver::Close(int Fd)
{
	std::lock_guard Lock(Mutex);
	FHandle* Handle = Handles.Find(Fd);
	if (Handle == nullptr)
	{
		return Fail(EBADF);
	}
	FCamera& Cam = *Cameras[Handle->Node];
	// A handle that does not own the buffers can close without disturbing the stream, which lets a
	// client list devices while another one is streaming.
	if (Cam.OwnerFd == Fd)
	{
		// Closing the streamer's handle stops the stream and frees its buffers.
		Cam.OwnerFd = -1;
		Cam.bStreaming = false;
		Cam.Buffers.Empty();
		Cam.Pending.clear();
		Cam.CloseSource();
	}
	Handles.Remove(Fd);
	return ::close(Fd);
}

// Hands out the buffer's own memory instead of mapping anything. The pointer is good until the
// buffers are released by REQBUFS or by closing the owner. Offset 33554432 / 16777216 selects
// buffer 2; an offset between multiples or a length beyond the buffer gives EINVAL.
void* FScriptedV4L2Driver::Mmap(size_t Length, int Prot, int Flags, int Fd, off_t Offset)
{
	(void)Prot;
	(void)Flags;
	std::lock_guard Lock(Mutex);
	FHandle* Handle = Handles.Find(Fd);
	if (Handle == nullptr)
	{
		errno = EBADF;
		return MAP_FAILED;
	}
	FCamera& Cam = *Cameras[Handle->Node];
	const off_t Index = Offset / BufferSpacing;
	if (Cam.bUnplugged || Cam.OwnerFd != Fd || Offset % BufferSpacing != 0 || Index >= Cam.Buffers.Num()
		|| Length > static_cast<size_t>(Cam.Buffers[static_cast<int32>(Index)].Memory.Num()))
	{
		errno = Cam.bUnplugged ? ENODEV : EINVAL;
		return MAP_FAILED;
	}
	return Cam.Buffers[static_cast<int32>(Index)].Memory.GetData();
}

// The memory belongs to the camera's Buffers, so there is nothing to release here.
int FScriptedV4L2Driver::Munmap(void* Address, size_t Length)
{
	(void)Address;
	(void)Length;
	return 0;
}

int FScriptedV4L2Driver::Ioctl(int Fd, unsigned long Request, void* Arg)
{
	std::lock_guard Lock(Mutex);
	FHandle* Handle = Handles.Find(Fd);
	if (Handle == nullptr)
	{
		return Fail(EBADF);
	}
	FCamera& Cam = *Cameras[Handle->Node];
	if (Cam.bUnplugged)
	{
		return Fail(ENODEV);
	}
	return DoIoctl(*Handle, Cam, Fd, Request, Arg);
}

// Adds at most one frame to Pending, and none while one is waiting, so a client that stops
// queueing buffers does not make frames pile up. DQBUF is its caller, so the source advances just
// when someone dequeues.
void FScriptedV4L2Driver::PullSource(FCamera& Cam)
{
	if (Cam.Config.FrameSource.IsEmpty() || !Cam.Pending.empty())
	{
		return;
	}
	const auto Now = std::chrono::steady_clock::now();
	if (Now < Cam.NextSourceFrame)
	{
		return;
	}
	const bool bJpeg = IsJpegFormat(Cam.Config.PixelFormat);
	if (!Cam.bSourceOpen)
	{
		// Set before the outcome is known: a source that cannot be read is not retried until
		// CloseSource, and yields no frames meanwhile.
		Cam.bSourceOpen = true;
		struct stat Info{};
		const FTCHARToUTF8 Path(*Cam.Config.FrameSource);
		if (::stat(Path.Get(), &Info) == 0 && S_ISFIFO(Info.st_mode))
		{
			// Without O_NONBLOCK, opening a FIFO that has no writer would block, and so would the
			// read loop below, with the mutex held.
			Cam.SourceFd = ::open(Path.Get(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
		}
		else
		{
			FFileHelper::LoadFileToArray(Cam.SourceBytes, *Cam.Config.FrameSource);
		}
	}
	if (Cam.SourceFd >= 0)
	{
		uint8 Chunk[65536];
		ssize_t Got;
		// Reads until the FIFO is empty or has no writer. Neither ends the source, so a writer
		// that comes back is picked up by a later call.
		while ((Got = ::read(Cam.SourceFd, Chunk, sizeof(Chunk))) > 0)
		{
			Cam.SourceBytes.Append(Chunk, static_cast<int32>(Got));
		}
	}
	TArray<uint8> Frame;
	if (bJpeg)
	{
		int64 Start = Cam.SourceOffset;
		while (Start + 1 < Cam.SourceBytes.Num() && !(Cam.SourceBytes[Start] == 0xFF && Cam.SourceBytes[Start + 1] == 0xD8))
		{
			++Start; // padding between frames
		}
		if (Start + 1 >= Cam.SourceBytes.Num())
		{
			// A FIFO keeps its place, because a last FF may be the first half of a start marker. A
			// file rewinds, and the next call finds its first frame again.
			Cam.SourceOffset = Cam.SourceFd < 0 ? 0 : Start;
			return;
		}
		int64 End = JpegFrameEnd(Cam.SourceBytes, Start);
		if (End < 0)
		{
			// SourceOffset has not moved, so the next call starts again at this frame with more
			// bytes at hand.
			if (Cam.SourceFd >= 0)
			{
				return; // the rest of the frame is still to come
			}
			End = Cam.SourceBytes.Num(); // a file's last frame, cut
		}
		Frame.Append(Cam.SourceBytes.GetData() + Start, static_cast<int32>(End - Start));
		Cam.SourceOffset = End;
	}
	else
	{
		// Raw frames have no markers, so the source is cut into pieces of exactly the current
		// format's size.
		const int64 Size = Cam.SizeImage();
		if (Cam.SourceBytes.Num() - Cam.SourceOffset < Size)
		{
			// A FIFO waits for more bytes; a file too short for even one frame never yields any.
			// Otherwise the tail is dropped: with 614400-byte frames, a 1500000-byte file gives
			// two frames, and the 271200 bytes left over are skipped.
			if (Cam.SourceFd >= 0 || Cam.SourceOffset == 0)
			{
				return;
			}
			Cam.SourceOffset = 0; // a file shorter than a frame past its end: read again
			if (Cam.SourceBytes.Num() < Size)
			{
				return;
			}
		}
		Frame.Append(Cam.SourceBytes.GetData() + Cam.SourceOffset, static_cast<int32>(Size));
		Cam.SourceOffset += Size;
	}
	if (Cam.SourceFd < 0 && Cam.SourceOffset >= Cam.SourceBytes.Num())
	{
		Cam.SourceOffset = 0; // loop the file
	}
	else if (Cam.SourceFd >= 0 && Cam.SourceOffset > (1 << 20))
	{
		Cam.SourceBytes.RemoveAt(0, static_cast<int32>(Cam.SourceOffset));
		Cam.SourceOffset = 0;
	}
	Cam.Pending.push_back({MoveTemp(Frame), 0});
	// The next frame is due one period after this call, not after the last due time, so a late
	// client gets no burst. At 30 frames a second the period is 33333 microseconds; a rate of zero
	// or less counts as 30.
	const double Fps = Cam.Config.FramesPerSecond > 0 ? Cam.Config.FramesPerSecond : 30.0;
	Cam.NextSourceFrame = Now + std::chrono::microseconds(static_cast<int64>(1e6 / Fps));
}

// Answers one request for an open handle whose camera is still plugged in; Ioctl has checked both
// and holds the lock. Each case reads and fills Arg as the struct V4L2 defines for that request.
int FScriptedV4L2Driver::DoIoctl(FHandle& Handle, FCamera& Cam, int Fd, unsigned long Request, void* Arg)
{
	const bool bOwner = Cam.OwnerFd == Fd;
	switch (Request)
	{
	case VIDIOC_QUERYCAP:
	{
		auto* Caps = static_cast<v4l2_capability*>(Arg);
		// Zeroed first, so the copies below, which stop one byte short of each field, stay
		// terminated even when a long name is cut.
		std::memset(Caps, 0, sizeof(*Caps));
		std::strncpy(reinterpret_cast<char*>(Caps->driver), "scripted", sizeof(Caps->driver) - 1);
		const FTCHARToUTF8 Card(*Cam.Config.Card);
		std::strncpy(reinterpret_cast<char*>(Caps->card), Card.Get(), sizeof(Caps->card) - 1);
		std::snprintf(reinterpret_cast<char*>(Caps->bus_info), sizeof(Caps->bus_info), "scripted:%d", Handle.Node);
		Caps->version = 0x050A00;
		// device_caps speaks for this node and capabilities for the whole device. A metadata node
		// therefore shows video capture in the second field but not in the first, and a client has
		// to look at device_caps.
		Caps->device_caps = (Cam.Config.bCapture ? V4L2_CAP_VIDEO_CAPTURE : V4L2_CAP_META_CAPTURE) | V4L2_CAP_STREAMING;
		Caps->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
		return 0;
	}
	case VIDIOC_ENUM_FMT:
	{
		auto* Desc = static_cast<v4l2_fmtdesc*>(Arg);
		// There is one format, at index 0. EINVAL for the next index is how an enumeration ends.
		if (!Cam.Config.bCapture || Desc->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || Desc->index != 0)
		{
			return Fail(EINVAL);
		}
		// Kept aside because the memset below wipes the caller's value.
		const uint32 Type = Desc->type;
		std::memset(Desc, 0, sizeof(*Desc));
		Desc->type = Type;
		Desc->pixelformat = Cam.Config.PixelFormat;
		Desc->flags = IsJpegFormat(Cam.Config.PixelFormat) ? V4L2_FMT_FLAG_COMPRESSED : 0;
		std::strncpy(reinterpret_cast<char*>(Desc->description), "scripted", sizeof(Desc->description) - 1);
		return 0;
	}
	case VIDIOC_ENUM_FRAMESIZES:
	{
		auto* Size = static_cast<v4l2_frmsizeenum*>(Arg);
		if (!Cam.Config.bCapture || Size->pixel_format != Cam.Config.PixelFormat || Size->index >= static_cast<uint32>(Cam.Config.Sizes.Num()))
		{
			return Fail(EINVAL);
		}
		Size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
		Size->discrete.width = static_cast<uint32>(Cam.Config.Sizes[static_cast<int32>(Size->index)].X);
		Size->discrete.height = static_cast<uint32>(Cam.Config.Sizes[static_cast<int32>(Size->index)].Y);
		return 0;
	}
	case VIDIOC_ENUM_FRAMEINTERVALS:
	{
		auto* Interval = static_cast<v4l2_frmivalenum*>(Arg);
		if (Interval->index != 0 || Interval->pixel_format != Cam.Config.PixelFormat)
		{
			return Fail(EINVAL);
		}
		Interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
		Interval->discrete.numerator = 1;
		Interval->discrete.denominator = 30;
		return 0;
	}
	case VIDIOC_G_FMT:
	case VIDIOC_TRY_FMT:
	case VIDIOC_S_FMT:
	{
		auto* Format = static_cast<v4l2_format*>(Arg);
		if (!Cam.Config.bCapture || Format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
		{
			return Fail(EINVAL);
		}
		if (Request == VIDIOC_G_FMT)
		{
			Cam.FillFormat(Format->fmt.pix);
			return 0;
		}
		// TRY_FMT skips this check because it changes nothing on the camera.
		if (Request == VIDIOC_S_FMT && ((Cam.OwnerFd != -1 && !bOwner) || Cam.bStreaming))
		{
			return Fail(EBUSY);
		}
		// Must read the wanted size before the memset below clears it. The pixel format asked for
		// is not looked at: the answer carries the camera's own, and the caller has to accept or
		// convert it.
		const FIntPoint Size = Cam.Nearest(Format->fmt.pix.width, Format->fmt.pix.height);
		// A scratch camera lets FillFormat work out the strides and sizes of the new format
		// without touching the real one, which TRY_FMT must leave as it is.
		FCamera Probe;
		Probe.Config.PixelFormat = Cam.Config.PixelFormat;
		Probe.Width = static_cast<uint32>(Size.X);
		Probe.Height = static_cast<uint32>(Size.Y);
		std::memset(&Format->fmt.pix, 0, sizeof(Format->fmt.pix));
		Probe.FillFormat(Format->fmt.pix);
		if (Request == VIDIOC_S_FMT)
		{
			Cam.Width = Probe.Width;
			Cam.Height = Probe.Height;
		}
		return 0;
	}
	case VIDIOC_REQBUFS:
	{
		auto* Req = static_cast<v4l2_requestbuffers*>(Arg);
		if (Req->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || Req->memory != V4L2_MEMORY_MMAP)
		{
			return Fail(EINVAL);
		}
		if ((Cam.OwnerFd != -1 && !bOwner) || Cam.bStreaming)
		{
			return Fail(EBUSY);
		}
		// Pointers handed out by Mmap for the old buffers end here, so the client must unmap first
		// and map again afterwards.
		Cam.Buffers.Empty();
		// Asking for zero buffers gives up ownership, after which another handle may set the
		// format and stream.
		if (Req->count == 0)
		{
			Cam.OwnerFd = -1;
			return 0;
		}
		// The count granted is written back, and the client must go by it: 1 becomes 2, 4 stays 4
		// and 32 becomes 8.
		Req->count = FMath::Clamp(Req->count, MinBuffers, MaxBuffers);
		Cam.Buffers.SetNum(static_cast<int32>(Req->count));
		for (FCamera::FBuffer& Buffer : Cam.Buffers)
		{
			Buffer.Memory.SetNumZeroed(static_cast<int32>(Cam.SizeImage()));
		}
		Cam.OwnerFd = Fd;
		return 0;
	}
	case VIDIOC_QUERYBUF:
	case VIDIOC_QBUF:
	case VIDIOC_DQBUF:
	{
		auto* Buf = static_cast<v4l2_buffer*>(Arg);
		if (!bOwner || Buf->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || Buf->memory != V4L2_MEMORY_MMAP)
		{
			return Fail(bOwner ? EINVAL : EBUSY);
		}
		if (Request == VIDIOC_DQBUF)
		{
			if (!Cam.bStreaming)
			{
				return Fail(EINVAL);
			}
			PullSource(Cam);
			// A waiting frame goes into the first queued buffer.
			for (int32 i = 0; i < Cam.Buffers.Num(); ++i)
			{
				FCamera::FBuffer& Buffer = Cam.Buffers[i];
				// The lowest queued index is used, not the one queued longest. With no buffer
				// queued the frame stays in Pending for a later call.
				if (!Buffer.bQueued || Cam.Pending.empty())
				{
					continue;
				}
				FCamera::FFrame Frame = MoveTemp(Cam.Pending.front());
				Cam.Pending.pop_front();
				// A frame larger than the buffer is cut and flagged as an error below, so the
				// client can tell it from a whole one.
				const int32 Copied = FMath::Min(Frame.Bytes.Num(), Buffer.Memory.Num());
				if (Copied > 0)
				{
					std::memcpy(Buffer.Memory.GetData(), Frame.Bytes.GetData(), static_cast<size_t>(Copied));
				}
				Buffer.BytesUsed = static_cast<uint32>(Copied);
				Buffer.Flags = Frame.Flags | (Copied < Frame.Bytes.Num() ? V4L2_BUF_FLAG_ERROR : 0u);
				Buffer.Sequence = Cam.Sequence++;
				// The buffer is now the client's and is not written again until it comes back
				// through QBUF.
				Buffer.bQueued = false;
				Buffer.bDone = false;
				++Cam.Delivered;
				std::memset(Buf, 0, sizeof(*Buf));
				Buf->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
				Buf->memory = V4L2_MEMORY_MMAP;
				Buf->index = static_cast<uint32>(i);
				Buf->bytesused = Buffer.BytesUsed;
				Buf->flags = Buffer.Flags | V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_DONE;
				Buf->field = V4L2_FIELD_NONE;
				Buf->sequence = Buffer.Sequence;
				Buf->length = static_cast<uint32>(Buffer.Memory.Num());
				Buf->m.offset = static_cast<uint32>(i * BufferSpacing);
				return 0;
			}
			// Nothing ready: the call does not wait, whatever flags the handle was opened with.
			return Fail(EAGAIN);
		}
		if (Buf->index >= static_cast<uint32>(Cam.Buffers.Num()))
		{
			return Fail(EINVAL);
		}
		FCamera::FBuffer& Buffer = Cam.Buffers[static_cast<int32>(Buf->index)];
		if (Request == VIDIOC_QBUF)
		{
			// Queueing is allowed before STREAMON, but a buffer already in the queue is refused.
			if (Buffer.bQueued)
			{
				return Fail(EINVAL);
			}
			Buffer.bQueued = true;
			Buf->flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_QUEUED;
			return 0;
		}
		// What is left is QUERYBUF: it gives the length and the offset token to pass to Mmap.
		Buf->length = static_cast<uint32>(Buffer.Memory.Num());
		Buf->m.offset = static_cast<uint32>(Buf->index * BufferSpacing);
		Buf->flags = V4L2_BUF_FLAG_MAPPED | (Buffer.bQueued ? V4L2_BUF_FLAG_QUEUED : 0u);
		return 0;
	}
	case VIDIOC_STREAMON:
	case VIDIOC_STREAMOFF:
	{
		if (!bOwner)
		{
			return Fail(EBUSY);
		}
		Cam.bStreaming = Request == VIDIOC_STREAMON;
		if (!Cam.bStreaming)
		{
			// Stopping takes all buffers back from the queue but keeps them allocated and owned. A
			// client that starts again must queue them anew.
			for (FCamera::FBuffer& Buffer : Cam.Buffers)
			{
				Buffer.bQueued = false;
			}
			Cam.Pending.clear();
			Cam.CloseSource();
		}
		return 0;
	}
	default:
		// The errno Linux uses for an ioctl that a device does not support.
		return Fail(ENOTTY);
	}
}

// Sets up Camera to replay a JPEG file at the size of its first frame. Returns an empty string on
// success and otherwise a message; Camera is changed only on success, and just in its format,
// sizes and source.
FString FScriptedV4L2Driver::DescribeFrameFile(const FString& Path, FScriptedCamera& Camera)
{
	TArray<uint8> Bytes;
	if (!FFileHelper::LoadFileToArray(Bytes, *Path))
	{
		return FString::Printf(TEXT("cannot read the frame file '%s'"), *Path);
	}
	if (Bytes.Num() < 4 || Bytes[0] != 0xFF || Bytes[1] != 0xD8)
	{
		return FString::Printf(TEXT("'%s' does not start with a JPEG frame"), *Path);
	}
	// The first frame's size, from its start-of-frame segment.
	for (int32 i = 2; i + 9 < Bytes.Num();)
	{
		if (Bytes[i] != 0xFF)
		{
			break;
		}
		const uint8 Marker = Bytes[i + 1];
		const int32 Length = (Bytes[i + 2] << 8) | Bytes[i + 3];
		// C0 to CF are start-of-frame markers, except C4, C8 and CC, which mean other things.
		if (Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC)
		{
			// Big-endian, height before width: 01 E0 is 480 and 02 80 is 640.
			const int32 Height = (Bytes[i + 5] << 8) | Bytes[i + 6];
			const int32 Width = (Bytes[i + 7] << 8) | Bytes[i + 8];
			if (Width < 1 || Height < 1)
			{
				break;
			}
			if (Bytes[i + 9] != 3)
			{
				// Cameras send colour; libv4lconvert decodes nothing else.
				return FString::Printf(TEXT("'%s' is not a colour JPEG (ImageMagick: -type TrueColor)"), *Path);
			}
			Camera.PixelFormat = V4L2_PIX_FMT_MJPEG;
			Camera.Sizes = {FIntPoint(Width, Height)};
			Camera.FrameSource = Path;
			return FString();
		}
		i += 2 + Length;
	}
	return FString::Printf(TEXT("'%s' has no JPEG frame size"), *Path);
}
