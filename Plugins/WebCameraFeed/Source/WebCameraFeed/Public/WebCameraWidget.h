#pragma once

// A widget showing a camera feed: its Slate image re-points its brush at the grabber's
// texture whenever a frame is ready. The camera opens when the Slate widget is built and
// synchronised and is given back when the Slate resources are released.

#include "CoreMinimal.h"
#include "Components/Widget.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "VideoGrabber.h"
#include "WebCameraComponent.h"
#include "Widgets/Images/SImage.h"

class SWebCameraImage : public SImage
{
public:
	SWebCameraImage() = default;
	~SWebCameraImage() override = default;

	void Construct(const SImage::FArguments& InArgs) { SImage::Construct(InArgs); }
	void SetGrabber(TSharedPtr<FVideoGrabber> InGrabber) { Grabber = MoveTemp(InGrabber); }
	const TSharedPtr<FVideoGrabber>& GetGrabber() const { return Grabber; }
	const FSlateBrush& GetBrush() const { return Brush; }

	void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override;

private:
	TSharedPtr<FVideoGrabber> Grabber;
	FSlateBrush Brush;
	// The brush holds a plain pointer: a collected texture must not be drawn.
	TWeakObjectPtr<UTexture> BrushTexture;
};

class UWebCameraWidget : public UWidget
{
	KESTO_DECLARE_CLASS(UWebCameraWidget, UWidget)

public:
	WebCameraDeviceId DeviceId;
	int32 requestedWidth = 640;
	int32 requestedHeight = 480;
	bool MirroredVideo = true;
	FLinearColor ColorAndOpacity = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
	FGetLinearColor ColorAndOpacityDelegate;

	int32 GetBackCameraId();
	int32 GetFrontCameraId();
	bool SaveAsImage(const FString& FileName);
	void SetColorAndOpacity(FLinearColor InColorAndOpacity);
	void SetDeviceId(int32 id);
	bool SwitchFrontAndBackCamera();

	void ReleaseSlateResources(bool bReleaseChildren) override;
	void SynchronizeProperties() override;

	const TSharedPtr<FVideoGrabber>& GetGrabber() const { return Use.Get(); }
	const TSharedPtr<SWebCameraImage>& GetSlateImage() const { return MyImage; }

protected:
	TSharedRef<SWidget> RebuildWidget() override;

private:
	TSharedPtr<SWebCameraImage> MyImage;
	FVideoGrabberUse Use;
};
