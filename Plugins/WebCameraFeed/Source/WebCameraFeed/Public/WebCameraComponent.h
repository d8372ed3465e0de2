#pragma once

// A camera feed as a texture: opens the configured device when play begins and gives it back
// when play ends. Capture is done by a pooled grabber (VideoGrabber.h).

#include "CoreMinimal.h"
#include "Components/SceneComponent.h"
#include "Engine/Texture.h"
#include "VideoGrabber.h"

class UTexture;

struct WebCameraDeviceId
{
	KESTO_DECLARE_STRUCT(WebCameraDeviceId)

	int32 selectedDevice = 0;
};

class UWebCameraComponent : public USceneComponent
{
	KESTO_DECLARE_CLASS(UWebCameraComponent, USceneComponent)

public:
	UWebCameraComponent();

	WebCameraDeviceId DeviceId;
	int32 requestedWidth = 640;
	int32 requestedHeight = 480;
	bool MirroredVideo = true;

	int32 GetBackCameraId();
	int32 GetFrontCameraId();
	// The capture size: the first user's request for that device, not the camera's own.
	int32 GetHeight();
	int32 GetWidth();
	// The mirror target when mirrored, else the camera texture; none without a camera.
	UTexture* GetTexture();
	static TArray<FString> ListDevices();
	// The current picture as PNG (whatever the extension); a missing folder chain is made.
	bool SaveAsImage(const FString& FileName);
	void SetDeviceId(int32 id);
	bool SwitchFrontAndBackCamera();

	void BeginPlay() override;
	void EndPlay(EEndPlayReason::Type Reason) override;

	const TSharedPtr<FVideoGrabber>& GetGrabber() const { return Use.Get(); }

private:
	// Released when the component goes (never more than once).
	FVideoGrabberUse Use;
};
