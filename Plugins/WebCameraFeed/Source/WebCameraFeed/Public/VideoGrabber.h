#pragma once

// One opened camera device: its kit, a worker thread ("VideoGrabberThread") polling it every
// 16 ms, the R, G, B, A staging buffer the worker converts each new frame into, the camera
// texture the render thread uploads it to and, when mirrored, the render target the mirror
// pass draws. Grabbers are shared per requested device index through FVideoGrabberPool.

#include <atomic>

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"
#include "HAL/Runnable.h"
#include "Misc/CoreDelegates.h"
#include "PixelFormat.h"
#include "UObject/WeakObjectPtrTemplates.h"

class FEvent;
class FRunnableThread;
class FTextureResource;
class ICameraKit;
class UTexture;
class UTexture2D;
class UTextureRenderTarget2D;

enum class EVideoPixelFormat : uint8
{
	GrayScale = 0,
	Rgb = 1,
	Rgba = 2,
};
KESTO_DECLARE_ENUM(EVideoPixelFormat)

struct VideoFormat
{
	KESTO_DECLARE_STRUCT(VideoFormat)

	EVideoPixelFormat PixelFormat = EVideoPixelFormat::Rgb;
	int32 Width = 0;
	int32 Height = 0;
	FString Description;
};

struct VideoDevice
{
	KESTO_DECLARE_STRUCT(VideoDevice)

	int32 DeviceIndex = 0;
	FString DeviceName;
	FString DevicePath;
	FString DeviceDescription;
	TArray<VideoFormat> Formats;
	bool bAvailable = false;
};

// What the worker, the render commands and the read-back share. Render commands hold it, so
// it outlives the grabber when a command is still queued.
struct FVideoGrabberFrame
{
	// Guards Staging and the pixels of the two textures (see the grabber's rules).
	FRWLock Lock;
	TArray<uint8> Staging;
	int32 Width = 0;
	int32 Height = 0;
	// The textures' render resources, weakly: a collected texture lets its resource go.
	TWeakPtr<FTextureResource> CameraResource;
	TWeakPtr<FTextureResource> MirrorResource;
};

class FVideoGrabber : public FRunnable, public TSharedFromThis<FVideoGrabber>
{
public:
	// The largest side asked of a grabber (a texture's largest side).
	static constexpr int32 MaxSize = 16384;

	~FVideoGrabber() override;

	bool Init() override { return true; }
	uint32 Run() override;
	void Stop() override {}
	void Exit() override {}
	FSingleThreadRunnable* GetSingleThreadInterface() override { return nullptr; }

	virtual void SetDeviceIndex(int32 Index) { RequestedDeviceIndex = Index; }
	virtual int32 GetDeviceIndex() const { return RequestedDeviceIndex; }
	virtual TArray<VideoDevice> EnumerateDevices() = 0;
	virtual bool Setup(int32 Width, int32 Height, bool bMirrored) = 0;
	virtual void GrabFrame() = 0;
	virtual bool IsFrameReady() = 0;
	virtual void StopCapture() = 0;
	virtual int32 GetHeight() = 0;
	virtual int32 GetWidth() = 0;
	virtual int32 GetBackCameraId() = 0;
	virtual int32 GetFrontCameraId() = 0;
	virtual bool SwitchFrontAndBackCamera() = 0;
	virtual void OnEnterBackground() = 0;
	virtual void OnEnterForeground() = 0;

	// The mirror target when mirrored and present, else the camera texture, else none.
	UTexture* GetTexture() const;
	void StartThread();
	void StopThread();
	void CreateTexture(int32 Width, int32 Height, EPixelFormat Format);
	void RecreateTexture(int32 Width, int32 Height, EPixelFormat Format);
	void UpdateTexture(const uint8* Data, int32 Width, int32 Height, int32 BytesPerPixel);
	// Reads the current picture back (after every command queued before) and writes it as PNG.
	bool SaveToFile(const FString& FullPath);

	bool IsRunning() const { return bRunning.load(); }

protected:
	FVideoGrabber();

	FRunnableThread* Thread = nullptr;
	std::atomic<bool> bRunning{false};
	int32 RequestedDeviceIndex = 0;
	TSharedRef<FVideoGrabberFrame> Frame;
	TWeakObjectPtr<UTexture2D> CameraTexture;
	TWeakObjectPtr<UTextureRenderTarget2D> MirrorTarget;
	bool bMirrored = false;
	// Wakes the worker early: a stop, or the game thread's answer to a re-creation request.
	FEvent* Wake = nullptr;
	// How many game-thread re-creations the worker has asked for (tests).
	std::atomic<int32> RecreateRequests{0};
	// Taken on the game thread when the worker starts: the worker never holds the grabber.
	TWeakPtr<FVideoGrabber> SelfWeak;

	// Asks the game thread to re-create the camera texture and waits for it, or for a stop.
	void RequestRecreateTexture(int32 Width, int32 Height);

	// Frames handed to the render thread so far (tests wait for them).
	std::atomic<int32> QueuedFrames{0};

public:
	int32 GetRecreateRequests() const { return RecreateRequests.load(); }
	int32 GetQueuedFrames() const { return QueuedFrames.load(); }
};

// The Linux grabber over the platform's camera kit.
class FVideoGrabberLinux final : public FVideoGrabber
{
public:
	FVideoGrabberLinux();
	~FVideoGrabberLinux() override;

	void SetDeviceIndex(int32 Index) override;
	TArray<VideoDevice> EnumerateDevices() override;
	// False, without a device, a thread or a texture, for a side outside 1..MaxSize.
	bool Setup(int32 Width, int32 Height, bool bInMirrored) override;
	void GrabFrame() override;
	bool IsFrameReady() override { return bFrameReady.load(); }
	void StopCapture() override;
	int32 GetHeight() override { return Height; }
	int32 GetWidth() override { return Width; }
	int32 GetBackCameraId() override { return 0; }
	int32 GetFrontCameraId() override { return 0; }
	bool SwitchFrontAndBackCamera() override { return false; }
	void OnEnterBackground() override {}
	void OnEnterForeground() override {}

	// The device index handed to the kit (after clamping).
	int32 GetKitDeviceIndex() const { return DeviceIndex; }
	bool IsSetUp() const { return bSetUp.load(); }

private:
	int32 Width = 640;
	int32 Height = 480;
	bool bIndexChosen = false;
	std::atomic<bool> bSetUp{false};
	bool bResample = false;
	std::atomic<bool> bFrameReady{false};
	int32 DeviceIndex = 0;
	TUniquePtr<ICameraKit> Kit;
	FDelegateHandle BackgroundHandle;
	FDelegateHandle ForegroundHandle;
};

// R, G, B rows of SourceWidth x SourceHeight to R, G, B, A rows of Width x Height (alpha 255),
// row by row; another size is sampled at the nearest pixel (x * SourceWidth / Width in single
// precision, truncated), neither smoothed nor cropped.
void ConvertCameraFrame(const uint8* Source, int32 SourceWidth, int32 SourceHeight, uint8* Dest, int32 Width, int32 Height);

// Grabbers by requested device index, with a use count each. Game thread only.
class FVideoGrabberPool
{
public:
	static FVideoGrabberPool& Get();
	// Stops every grabber the pool holds and deletes the pool (module shut-down).
	static void Destroy();
	static bool Exists();

	TSharedPtr<FVideoGrabber> Acquire(int32 DeviceIndex, int32 Width, int32 Height, bool bMirrored);
	// Gives back one use of this grabber: a grabber the pool no longer holds for its index
	// (stopped, replaced by a newer one) is left alone.
	void Release(const TSharedPtr<FVideoGrabber>& Grabber);

	int32 GetUseCount(int32 DeviceIndex) const;
	int32 Num() const;

private:
	FVideoGrabberPool() = default;
	~FVideoGrabberPool();

	TMap<int32, TSharedPtr<FVideoGrabber>> Grabbers;
	TMap<int32, int32> Users;
	mutable FRWLock Lock;
};

// One holder's use of a pooled grabber (a component, a widget): each holder gives back
// exactly the use it took, at most once, and keeps the reference so getters still answer.
class FVideoGrabberUse
{
public:
	FVideoGrabberUse() = default;
	~FVideoGrabberUse() { Release(); }
	FVideoGrabberUse(const FVideoGrabberUse&) = delete;
	FVideoGrabberUse& operator=(const FVideoGrabberUse&) = delete;

	// Gives back a use held, then takes a new one.
	void Acquire(int32 DeviceIndex, int32 Width, int32 Height, bool bMirrored);
	void Release();
	const TSharedPtr<FVideoGrabber>& Get() const { return Grabber; }
	bool HoldsUse() const { return bHoldsUse; }

private:
	TSharedPtr<FVideoGrabber> Grabber;
	bool bHoldsUse = false;
};
