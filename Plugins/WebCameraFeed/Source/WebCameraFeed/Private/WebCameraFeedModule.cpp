#include <condition_variable>
#include <mutex>

#include "Engine/Texture.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Rendering/SlateRenderer.h"
#include "Rendering/SlateTextureSource.h"
#include "RenderingThread.h"
#include "VideoGrabber.h"
#include "WebCameraMirror.h"

void DrawMirrorTexture(FTextureResource* Target, const FTextureResource* Camera, FRWLock& Lock)
{
	FReadScopeLock Guard(Lock);
	if (Target == nullptr || Camera == nullptr)
	{
		return;
	}
	const int32 W = Target->SizeX;
	const int32 H = Target->SizeY;
	const int32 SW = Camera->SizeX;
	const int32 SH = Camera->SizeY;
	if (W < 1 || H < 1 || SW < 1 || SH < 1 || Target->Pixels.Num() != W * H || Camera->Pixels.Num() != SW * SH)
	{
		return;
	}
	FWriteScopeLock Pixels(ISlateTextureSource::GetPixelsLock());
	for (int32 y = 0; y < H; ++y)
	{
		const int32 SourceY = FMath::Min(int32((y + 0.5) / H * SH), SH - 1);
		const FColor* Row = Camera->Pixels.GetData() + int64(SourceY) * SW;
		FColor* Out = Target->Pixels.GetData() + int64(y) * W;
		for (int32 x = 0; x < W; ++x)
		{
			const double U = 1.0 - (x + 0.5) / W;
			Out[x] = Row[FMath::Clamp(int32(U * SW), 0, SW - 1)];
		}
	}
}

bool FVideoGrabber::SaveToFile(const FString& FullPath)
{
	TSharedPtr<FTextureResource> Resource;
	{
		FReadScopeLock Guard(Frame->Lock);
		if (UTexture* Texture = GetTexture())
		{
			Resource = Texture->GetSharedResource();
		}
	}
	if (!Resource.IsValid())
	{
		return false;
	}
	struct FReadBack
	{
		std::mutex Mutex;
		std::condition_variable Done;
		bool bDone = false;
		bool bReady = false;
		int32 Width = 0;
		int32 Height = 0;
		TArray<FColor> Pixels;
	};
	auto Context = MakeShared<FReadBack>();
	// Queued behind every upload and mirror pass before it: the picture is the latest frame.
	ENQUEUE_RENDER_COMMAND(ReadCameraPicture)([Context, Resource](FRHICommandListImmediate& RHICmdList) {
		FReadSurfaceDataFlags Flags;
		RHICmdList.ReadSurfaceData(Resource.Get(), FIntRect(0, 0, Resource->SizeX, Resource->SizeY), Context->Pixels, Flags);
		std::lock_guard Lock(Context->Mutex);
		Context->Width = Resource->SizeX;
		Context->Height = Resource->SizeY;
		Context->bReady = Context->Pixels.Num() > 0;
		Context->bDone = true;
		Context->Done.notify_all();
	});
	{
		std::unique_lock Lock(Context->Mutex);
		Context->Done.wait(Lock, [&] { return Context->bDone; });
	}
	if (!Context->bReady)
	{
		return false;
	}
	// B, G, R, A as read back is the toolkit image's own order; a failed encoding writes nothing.
	FSlateImage Image;
	Image.Width = Context->Width;
	Image.Height = Context->Height;
	Image.Pixels = MoveTemp(Context->Pixels);
	return Image.SavePng(FullPath);
}

bool WebCameraSaveAsImage(const TSharedPtr<FVideoGrabber>& Grabber, const FString& FileName)
{
	if (!Grabber.IsValid() || FileName.IsEmpty())
	{
		return false;
	}
	// The folder is made where the file goes (absolute first); a bare name needs none.
	const FString FullPath = FPaths::ConvertRelativePathToFull(FileName);
	const FString Directory = FPaths::GetPath(FullPath);
	if (!Directory.IsEmpty() && !IFileManager::Get().MakeDirectory(*Directory, true))
	{
		return false;
	}
	return Grabber->SaveToFile(FullPath);
}

class FWebCameraFeedModule : public IModuleInterface
{
public:
	// The shader folder mapping matters only where shaders are compiled; nothing here is.
	void StartupModule() override {}
	// No grabber's worker outlives the module.
	void ShutdownModule() override { FVideoGrabberPool::Destroy(); }
};

IMPLEMENT_MODULE(FWebCameraFeedModule, WebCameraFeed)
