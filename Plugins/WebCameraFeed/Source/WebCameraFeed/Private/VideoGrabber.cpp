/*
 * Captures camera frames on a worker thread, converts them to RGBA and uploads them to a texture,
 * with a pool that shares one running grabber per device index. The worker polls the kit, fills
 * the staging buffer under the frame lock and queues a render command that copies it to the
 * texture; when mirrored, a second command draws the flipped target. If a texture is lost, the
 * worker has the game thread make it again. Setup comes before any frame, and StopCapture ends the
 * worker before the device is closed. The last use given back stops the capture.
 */
#include "VideoGrabber.h"

#include <bit>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "Async/Async.h"
#include "CameraKit.h"
#include "Engine/Texture2D.h"
#include "Engine/TextureRenderTarget2D.h"
#include "HAL/Event.h"
#include "HAL/RunnableThread.h"
#include "Rendering/SlateTextureSource.h"
#include "RenderingThread.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"
#include "WebCameraMirror.h"

KESTO_IMPLEMENT_ENUM(EVideoPixelFormat, "/Script/WebCameraFeed")
{
	B.Value(EVideoPixelFormat::GrayScale, "GrayScale");
	B.Value(EVideoPixelFormat::Rgb, "Rgb");
	B.Value(EVideoPixelFormat::Rgba, "Rgba");
}
KESTO_IMPLEMENT_STRUCT(VideoFormat, "/Script/WebCameraFeed") {}
KESTO_IMPLEMENT_STRUCT(VideoDevice, "/Script/WebCameraFeed") {}

namespace
{
	bool IsValidSize(int32 Width, int32 Height)
	{
		return Width >= 1 && Height >= 1 && Width <= FVideoGrabber::MaxSize && Height <= FVideoGrabber::MaxSize;
	}

	// Bytes of a w x h x 4 buffer, counted in 64 bits (16384 x 16384 x 4 is past int32).
	int64 RgbaBytes(int32 Width, int32 Height)
	{
		return int64(Width) * int64(Height) * 4;
	}
}

void ConvertCameraFrame(const uint8* Source, int32 SourceWidth, int32 SourceHeight, uint8* Dest, int32 Width, int32 Height)
{
	// One 32-bit store per pixel (bytes R, G, B, 255 in memory order).
	const auto Store = [](uint8* Out, const uint8* S) {
		// R 10, G 20, B 30 make the word 0xFF1E140A, stored low byte first as 0A 14 1E FF.
		const uint32 Word = uint32(S[0]) | (uint32(S[1]) << 8) | (uint32(S[2]) << 16) | 0xFF000000u;
		std::memcpy(Out, &Word, 4);
	};
	static_assert(std::endian::native == std::endian::little, "pixel words are little-endian");
	// At equal sizes both buffers are gapless runs of pixels, so rows and sampling play no part.
	if (SourceWidth == Width && SourceHeight == Height)
	{
		const int64 Pixels = int64(Width) * Height;
		for (int64 i = 0; i < Pixels; ++i)
		{
			Store(Dest + i * 4, Source + i * 3);
		}
		return;
	}
	// Nearest pixel, in single precision as the sampling rule is stated; the column of each
	// output x is the same on every row, so it is worked out once.
	const float ScaleX = float(SourceWidth) / float(Width);
	const float ScaleY = float(SourceHeight) / float(Height);
	TArray<int32> Columns;
	Columns.SetNumUninitialized(Width);
	for (int32 x = 0; x < Width; ++x)
	{
		// Kept as a byte offset, hence the 3. From 640 to 320 wide the scale is 2, so x = 5 reads
		// source pixel 10 at offset 30. The Min keeps a product that rounds up from reaching past
		// the row.
		Columns[x] = FMath::Min(int32(float(x) * ScaleX), SourceWidth - 1) * 3;
	}
	// No source row is -1, so the first output row is always sampled and the copy below never
	// reads before Dest.
	int32 LastSourceY = -1;
	for (int32 y = 0; y < Height; ++y)
	{
		const int32 SourceY = FMath::Min(int32(float(y) * ScaleY), SourceHeight - 1);
		uint8* Out = Dest + int64(y) * Width * 4;
		// From 240 to 480 rows the scale is 0.5, so y = 0 and y = 1 both take source row 0 and the
		// second is a plain copy.
		if (SourceY == LastSourceY)
		{
			// Up-scaling repeats a row: the row made just before is the same.
			std::memcpy(Out, Out - int64(Width) * 4, size_t(Width) * 4);
			continue;
		}
		LastSourceY = SourceY;
		const uint8* Row = Source + int64(SourceY) * SourceWidth * 3;
		for (int32 x = 0; x < Width; ++x)
		{
			Store(Out + x * 4, Row + Columns[x]);
		}
	}
}

// ---- the grabber ----

FVideoGrabber::FVideoGrabber()
	: Frame(MakeShared<FVideoGrabberFrame>())
	, Wake(FPlatformEvent::Create(false))
{
}

FVideoGrabber::~FVideoGrabber()
{
	// The worker waits on Wake, so it has to end before the event is deleted.
	StopThread();
	delete Wake;
}

uint32 FVideoGrabber::Run()
{
	while (bRunning.load())
	{
		GrabFrame();
		// The poll's pause; a stop ends it at once.
		Wake->Wait(16);
	}
	return 0;
}

void FVideoGrabber::StartThread()
{
	// An earlier worker ends first, so a grabber never has two threads filling its staging buffer.
	StopThread();
	// The worker passes this weak reference to game-thread tasks. AsShared needs a grabber that a
	// shared pointer already holds, so this cannot run from a constructor.
	SelfWeak = AsShared();
	// Raised before the thread exists, because Run leaves its loop at once when it finds the flag
	// down.
	bRunning = true;
	Thread = FRunnableThread::Create(this, TEXT("VideoGrabberThread"));
	if (Thread == nullptr)
	{
		bRunning = false;
	}
}

void FVideoGrabber::StopThread()
{
	if (Thread != nullptr)
	{
		// The flag goes down before the wake, so the worker sees it on leaving its wait.
		// Kill(true) then waits for the thread to finish, and only after that is it deleted.
		bRunning = false;
		Wake->Trigger();
		Thread->Kill(true);
		delete Thread;
		Thread = nullptr;
	}
	bRunning = false;
}

UTexture* FVideoGrabber::GetTexture() const
{
	// While the mirror target is missing, the unmirrored camera texture stands in for it.
	if (bMirrored)
	{
		if (UTextureRenderTarget2D* Target = MirrorTarget.Get())
		{
			return Target;
		}
	}
	return CameraTexture.Get();
}

void FVideoGrabber::CreateTexture(int32 Width, int32 Height, EPixelFormat Format)
{
	// Objects are made outside the grabber's lock: making one takes the object table's lock,
	// under which the collector destroys holders that stop grabbers.
	UTexture2D* Texture = UTexture2D::CreateTransient(Width, Height, Format);
	if (Texture != nullptr)
	{
		Texture->UpdateResource(); // a new transient texture's mip is the zeroed staging buffer already
	}
	UTextureRenderTarget2D* Target = nullptr;
	if (bMirrored)
	{
		Target = NewObject<UTextureRenderTarget2D>(GetTransientPackage());
		Target->InitCustomFormat(static_cast<uint32>(Width), static_cast<uint32>(Height), PF_B8G8R8A8, false);
	}
	// Buffer, sizes and resources change under one hold of the lock, so a conversion or upload
	// that takes it never meets a new size with an old buffer.
	FWriteScopeLock Lock(Frame->Lock);
	Frame->Staging.Empty();
	Frame->Staging.SetNumZeroed(static_cast<int32>(RgbaBytes(Width, Height)));
	Frame->Width = Width;
	Frame->Height = Height;
	CameraTexture = Texture;
	// The frame refers to the resource only weakly; GrabFrame notices a lost texture by this
	// reference no longer pinning.
	Frame->CameraResource = Texture != nullptr ? Texture->GetSharedResource() : nullptr;
	if (Target != nullptr)
	{
		MirrorTarget = Target;
		Frame->MirrorResource = Target->GetSharedResource();
	}
}

void FVideoGrabber::RecreateTexture(int32 Width, int32 Height, EPixelFormat Format)
{
	UTexture2D* Texture = CameraTexture.Get();
	// With the texture object itself gone there is nothing to resize, so everything is made from
	// the start.
	if (Texture == nullptr)
	{
		CreateTexture(Width, Height, Format);
		return;
	}
	FTexturePlatformData& Data = *Texture->GetPlatformData();
	// The existing object is resized in place, so its pointer stays the same for those who use it.
	// Platform data, mip size and mip bytes are all changed before UpdateResource builds the
	// resource from them.
	Data.SizeX = Width;
	Data.SizeY = Height;
	FTexture2DMipMap& Mip = *Data.Mips[0];
	Mip.SizeX = Width;
	Mip.SizeY = Height;
	if (Mip.BulkData.Lock(LOCK_READ_WRITE) != nullptr)
	{
		Mip.BulkData.Realloc(RgbaBytes(Width, Height));
		Mip.BulkData.Unlock();
	}
	Texture->UpdateResource();
	UTextureRenderTarget2D* Target = nullptr;
	if (bMirrored)
	{
		Target = MirrorTarget.Get();
		// A surviving target is reused and only sized again; a lost one is replaced.
		if (Target == nullptr)
		{
			Target = NewObject<UTextureRenderTarget2D>(GetTransientPackage());
		}
		Target->InitCustomFormat(static_cast<uint32>(Width), static_cast<uint32>(Height), PF_B8G8R8A8, false);
	}
	FWriteScopeLock Lock(Frame->Lock);
	Frame->Staging.Empty();
	Frame->Staging.SetNumZeroed(static_cast<int32>(RgbaBytes(Width, Height)));
	Frame->Width = Width;
	Frame->Height = Height;
	Frame->CameraResource = Texture->GetSharedResource();
	if (Target != nullptr)
	{
		MirrorTarget = Target;
		Frame->MirrorResource = Target->GetSharedResource();
	}
}

void FVideoGrabber::RequestRecreateTexture(int32 Width, int32 Height)
{
	struct FRequest
	{
		std::mutex Mutex;
		std::condition_variable Done;
		bool bDone = false;
	};
	// Shared between worker and task: a stop can end the wait while the task is still queued, so
	// the mutex and flag have to outlive this call.
	auto Request = MakeShared<FRequest>();
	++RecreateRequests;
	AsyncTask(ENamedThreads::GameThread, [Weak = SelfWeak, Request, Width, Height]() {
		// The grabber may be gone when the task runs. The request is marked done either way, so a
		// waiting worker is released.
		if (TSharedPtr<FVideoGrabber> Grabber = Weak.Pin())
		{
			Grabber->RecreateTexture(Width, Height, PF_R8G8B8A8);
		}
		std::lock_guard Lock(Request->Mutex);
		Request->bDone = true;
		Request->Done.notify_all();
	});
	// Bounded waits that look at the running flag: a stop on the game thread never waits for
	// a worker that waits for the game thread.
	std::unique_lock Lock(Request->Mutex);
	while (!Request->bDone && bRunning.load())
	{
		Request->Done.wait_for(Lock, std::chrono::milliseconds(5));
	}
}

void FVideoGrabber::UpdateTexture(const uint8* Data, int32 Width, int32 Height, int32 BytesPerPixel)
{
	(void)Data; // the command reads the staging buffer under the lock, through the shared frame
	// The strong reference goes into the command and keeps the resource alive until the render
	// thread has run it, even if the texture is dropped meanwhile.
	TSharedPtr<FTextureResource> Camera = Frame->CameraResource.Pin();
	if (!Camera.IsValid())
	{
		return;
	}
	ENQUEUE_RENDER_COMMAND(UpdateCameraTexture)([Shared = Frame, Camera, Width, Height, BytesPerPixel](FRHICommandListImmediate&) {
		FWriteScopeLock Lock(Shared->Lock);
		// Between queueing and running, the texture may have been resized or StopCapture may have
		// emptied the buffer. Such a frame is dropped, since the loop below would run past the end
		// of an array.
		if (BytesPerPixel != 4 || Camera->SizeX != Width || Camera->SizeY != Height || Shared->Staging.Num() != Width * Height * 4)
		{
			return;
		}
		// The frame lock is taken first and the pixels lock second, the same order as in
		// DrawMirrorTexture; opposite orders could deadlock.
		FWriteScopeLock Pixels(ISlateTextureSource::GetPixelsLock());
		const uint8* Src = Shared->Staging.GetData();
		FColor* Dst = Camera->Pixels.GetData();
		const int32 Count = Width * Height;
		for (int32 i = 0; i < Count; ++i)
		{
			Dst[i] = FColor(Src[i * 4 + 0], Src[i * 4 + 1], Src[i * 4 + 2], Src[i * 4 + 3]);
		}
	});
	if (bMirrored)
	{
		TSharedPtr<FTextureResource> Mirror = Frame->MirrorResource.Pin();
		if (Mirror.IsValid())
		{
			// Queued behind the upload, so the mirror pass draws from the frame just copied.
			ENQUEUE_RENDER_COMMAND(DrawMirrorTexture)([Shared = Frame, Mirror, Camera](FRHICommandListImmediate&) {
				DrawMirrorTexture(Mirror.Get(), Camera.Get(), Shared->Lock);
			});
		}
	}
	++QueuedFrames;
}

// ---- Linux ----

FVideoGrabberLinux::FVideoGrabberLinux()
	: Kit(MakeCameraKit())
{
}

FVideoGrabberLinux::~FVideoGrabberLinux()
{
	// The worker calls into Kit, so it has to end here: the base destructor also stops it, but by
	// then the kit is already destroyed.
	StopThread();
	StopCapture();
	Kit.Reset();
}

void FVideoGrabberLinux::SetDeviceIndex(int32 Index)
{
	FVideoGrabber::SetDeviceIndex(Index);
	// Without an explicit choice, Setup takes device 0 and does not ask the kit for its list.
	bIndexChosen = true;
}

TArray<VideoDevice> FVideoGrabberLinux::EnumerateDevices()
{
	TArray<VideoDevice> Devices;
	const TArray<FString> Names = Kit->GetDeviceList();
	for (int32 i = 0; i < Names.Num(); ++i)
	{
		VideoDevice Device;
		Device.DeviceIndex = i;
		Device.DeviceName = Names[i];
		Device.bAvailable = true;
		Devices.Add(MoveTemp(Device));
	}
	return Devices;
}

bool FVideoGrabberLinux::Setup(int32 InWidth, int32 InHeight, bool bInMirrored)
{
	if (!IsValidSize(InWidth, InHeight))
	{
		return false;
	}
	int32 Index = 0;
	if (bIndexChosen)
	{
		const int32 Count = Kit->GetDeviceList().Num();
		// With two devices a request for 5 becomes 1 and a request for -3 becomes 0. An empty list
		// also gives 0, which leaves the refusal to SetupDevice.
		Index = FMath::Max(RequestedDeviceIndex, 0);
		if (Index >= Count)
		{
			Index = Count > 0 ? Count - 1 : 0;
		}
	}
	DeviceIndex = Index;
	Width = InWidth;
	Height = InHeight;
	bSetUp = false;
	if (!Kit->SetupDevice(DeviceIndex, Width, Height))
	{
		return false;
	}
	// Raised only once the device is open: GrabFrame does nothing without it, and StopCapture then
	// has no device to close.
	bSetUp = true;
	bResample = Kit->GetWidth(DeviceIndex) != Width || Kit->GetHeight(DeviceIndex) != Height;
	// The delegates are global and would keep a strongly captured grabber alive; with the weak
	// one, a call after its end does nothing.
	BackgroundHandle = FCoreDelegates::ApplicationWillEnterBackgroundDelegate.AddLambda([Weak = TWeakPtr<FVideoGrabber>(AsShared())]() {
		if (TSharedPtr<FVideoGrabber> Grabber = Weak.Pin())
		{
			Grabber->OnEnterBackground();
		}
	});
	ForegroundHandle = FCoreDelegates::ApplicationHasEnteredForegroundDelegate.AddLambda([Weak = TWeakPtr<FVideoGrabber>(AsShared())]() {
		if (TSharedPtr<FVideoGrabber> Grabber = Weak.Pin())
		{
			Grabber->OnEnterForeground();
		}
	});
	// Set before CreateTexture, which makes the mirror target only when it is true. The worker
	// starts last, so its first frame finds textures and buffer in place.
	bMirrored = bInMirrored;
	CreateTexture(Width, Height, PF_R8G8B8A8);
	StartThread();
	return true;
}

void FVideoGrabberLinux::GrabFrame()
{
	if (!bSetUp)
	{
		return;
	}
	// The flag lasts about one poll: it drops here and rises again only when a new frame has
	// usable pixels.
	bFrameReady = false;
	if (!Kit->IsFrameNew(DeviceIndex))
	{
		return;
	}
	// The mirror target may go alone: it is made again too, or the feed would stay unmirrored.
	if (!Frame->CameraResource.Pin().IsValid() || (bMirrored && !Frame->MirrorResource.Pin().IsValid()))
	{
		RequestRecreateTexture(Width, Height);
		// The wait also ends on a stop, perhaps with no texture made, so the frame is given up.
		if (!bRunning.load())
		{
			return;
		}
	}
	const uint8* Source = Kit->GetPixels(DeviceIndex);
	const int32 SourceWidth = Kit->GetWidth(DeviceIndex);
	const int32 SourceHeight = Kit->GetHeight(DeviceIndex);
	// A source width of 0 would make the column clamp -1 and the conversion read before the
	// buffer.
	if (Source == nullptr || SourceWidth < 1 || SourceHeight < 1)
	{
		return;
	}
	bFrameReady = true;
	{
		FWriteScopeLock Lock(Frame->Lock);
		// The conversion writes exactly Width x Height x 4 bytes, so a buffer of another size,
		// such as an emptied one, must not reach it.
		if (Frame->Staging.Num() != RgbaBytes(Width, Height))
		{
			return;
		}
		ConvertCameraFrame(Source, SourceWidth, SourceHeight, Frame->Staging.GetData(), Width, Height);
	}
	UpdateTexture(Frame->Staging.GetData(), Width, Height, 4);
}

void FVideoGrabberLinux::StopCapture()
{
	FCoreDelegates::ApplicationWillEnterBackgroundDelegate.Remove(BackgroundHandle);
	FCoreDelegates::ApplicationHasEnteredForegroundDelegate.Remove(ForegroundHandle);
	// The worker reads the kit's pixel memory while converting, so it is ended before the device
	// is closed.
	StopThread();
	if (bSetUp)
	{
		Kit->StopDevice(DeviceIndex);
		// Cleared so that a second call, such as the destructor's after the pool's, does not stop
		// the device again.
		bSetUp = false;
	}
	FWriteScopeLock Lock(Frame->Lock);
	// Uploads still queued find the size wrong and return without copying.
	Frame->Staging.Empty();
}

// ---- pool ----

namespace
{
	// The pointer is kept apart from Get so that Exists can look at it without creating the pool.
	FVideoGrabberPool*& PoolInstance()
	{
		static FVideoGrabberPool* Instance = nullptr;
		return Instance;
	}
}

FVideoGrabberPool& FVideoGrabberPool::Get()
{
	FVideoGrabberPool*& Instance = PoolInstance();
	if (Instance == nullptr)
	{
		Instance = new FVideoGrabberPool();
	}
	return *Instance;
}

bool FVideoGrabberPool::Exists()
{
	return PoolInstance() != nullptr;
}

void FVideoGrabberPool::Destroy()
{
	FVideoGrabberPool*& Instance = PoolInstance();
	delete Instance;
	Instance = nullptr;
}

FVideoGrabberPool::~FVideoGrabberPool()
{
	// The grabbers are moved out under the lock and stopped without it, since each stop waits for
	// a worker thread.
	TMap<int32, TSharedPtr<FVideoGrabber>> Held;
	{
		FWriteScopeLock Guard(Lock);
		Held = MoveTemp(Grabbers);
		Grabbers.Empty();
		Users.Empty();
	}
	// Holders may keep their references; no worker outlives the module.
	for (auto& Pair : Held)
	{
		Pair.Value->StopCapture();
	}
}

TSharedPtr<FVideoGrabber> FVideoGrabberPool::Acquire(int32 DeviceIndex, int32 Width, int32 Height, bool bMirrored)
{
	{
		FWriteScopeLock Guard(Lock);
		// A running grabber is shared as it is: the size and mirroring asked for here are not
		// applied to it.
		if (const TSharedPtr<FVideoGrabber>* Found = Grabbers.Find(DeviceIndex))
		{
			++Users.FindOrAdd(DeviceIndex);
			return *Found;
		}
	}
	// Set up without the pool's lock: it makes textures (the object table's lock), and a
	// holder destroyed by the collector gives its use back under that lock.
	TSharedPtr<FVideoGrabber> Grabber = MakeShared<FVideoGrabberLinux>();
	Grabber->SetDeviceIndex(DeviceIndex);
	if (!Grabber->Setup(Width, Height, bMirrored))
	{
		// A failed setup leaves no entry behind, so a later call for the same index tries afresh.
		return nullptr;
	}
	FWriteScopeLock Guard(Lock);
	if (const TSharedPtr<FVideoGrabber>* Found = Grabbers.Find(DeviceIndex))
	{
		// Another acquisition of the index came first (the pool is for the game thread, so
		// only a re-entrant one can); ours goes.
		++Users.FindOrAdd(DeviceIndex);
		// Copied before the lock is dropped, because the map may change meanwhile and leave Found
		// dangling. The lock is taken again afterwards because Guard releases it on return.
		TSharedPtr<FVideoGrabber> First = *Found;
		Lock.WriteUnlock();
		Grabber->StopCapture();
		Lock.WriteLock();
		return First;
	}
	Grabbers.Add(DeviceIndex, Grabber);
	Users.Add(DeviceIndex, 1);
	return Grabber;
}

void FVideoGrabberPool::Release(const TSharedPtr<FVideoGrabber>& Grabber)
{
	if (!Grabber.IsValid())
	{
		return;
	}
	TSharedPtr<FVideoGrabber> Stopped;
	{
		FWriteScopeLock Guard(Lock);
		const int32 Key = Grabber->GetDeviceIndex();
		const TSharedPtr<FVideoGrabber>* Found = Grabbers.Find(Key);
		// A grabber that has left the pool, or whose index now belongs to another one, must not
		// lower the current entry's count.
		if (Found == nullptr || *Found != Grabber)
		{
			return;
		}
		int32& Count = Users.FindOrAdd(Key);
		if (--Count <= 0)
		{
			// Carries the last reference out of the locked block, so that the wait for the worker
			// happens without the pool's lock.
			Stopped = Grabber;
			Grabbers.Remove(Key);
			Users.Remove(Key);
		}
	}
	if (Stopped.IsValid())
	{
		Stopped->StopCapture();
	}
}

int32 FVideoGrabberPool::GetUseCount(int32 DeviceIndex) const
{
	FReadScopeLock Guard(Lock);
	const int32* Count = Users.Find(DeviceIndex);
	return Count != nullptr ? *Count : 0;
}

int32 FVideoGrabberPool::Num() const
{
	FReadScopeLock Guard(Lock);
	return Grabbers.Num();
}

// ---- one holder's use ----

void FVideoGrabberUse::Acquire(int32 DeviceIndex, int32 Width, int32 Height, bool bMirrored)
{
	// The new use first: acquiring the same device again keeps it running instead of
	// stopping and reopening it.
	TSharedPtr<FVideoGrabber> Acquired = FVideoGrabberPool::Get().Acquire(DeviceIndex, Width, Height, bMirrored);
	// The old use is given back even when the acquisition failed, which leaves this holder with
	// none. For the same device the count goes from 1 to 2 and back to 1.
	Release();
	Grabber = MoveTemp(Acquired);
	bHoldsUse = Grabber.IsValid();
}

void FVideoGrabberUse::Release()
{
	if (bHoldsUse)
	{
		// Cleared first, so a use is given back once however often this is called.
		bHoldsUse = false;
		// A destroyed pool has already stopped its grabbers, and calling Get would create a new
		// one just for this release.
		if (FVideoGrabberPool::Exists())
		{
			FVideoGrabberPool::Get().Release(Grabber);
		}
	}
}
