/*
 * Shows a camera feed in a user interface widget: the widget holds one use of a pooled grabber,
 * and the Slate image it builds draws that grabber's texture through a brush. RebuildWidget makes
 * the image, SynchronizeProperties acquires the grabber and hands it over, and the image's Tick
 * then picks up new frames and re-created textures. A device is acquired only once an image
 * exists, and ReleaseSlateResources gives the use back.
 */
#include "WebCameraWidget.h"

#include "Engine/Texture.h"
#include "UObject/Reflection.h"
#include "WebCameraMirror.h"

KESTO_IMPLEMENT_CLASS(UWebCameraWidget, "/Script/WebCameraFeed", CLASS_None)
{
	using C = UWebCameraWidget;
	B.Config("Game");
	const auto Setting = static_cast<EPropertyFlags>(UP::EditAnywhere | UP::Config);
	B.Property(&C::DeviceId, "DeviceId", Setting);
	B.Property(&C::requestedWidth, "requestedWidth", Setting);
	B.Property(&C::requestedHeight, "requestedHeight", Setting);
	B.Property(&C::MirroredVideo, "MirroredVideo", Setting);
	B.Property(&C::ColorAndOpacity, "ColorAndOpacity", static_cast<EPropertyFlags>(UP::EditAnywhere | UP::BlueprintReadOnly));
	B.Property(&C::ColorAndOpacityDelegate, "ColorAndOpacityDelegate", UP::None);
	B.Function<&C::GetBackCameraId>("GetBackCameraId", FUNC_BlueprintCallable, {});
	B.Function<&C::GetFrontCameraId>("GetFrontCameraId", FUNC_BlueprintCallable, {});
	B.Function<&C::SaveAsImage>("SaveAsImage", FUNC_BlueprintCallable, {"FileName"});
	B.Function<&C::SetColorAndOpacity>("SetColorAndOpacity", FUNC_BlueprintCallable, {"InColorAndOpacity"});
	B.Function<&C::SetDeviceId>("SetDeviceId", FUNC_BlueprintCallable, {"id"});
	B.Function<&C::SwitchFrontAndBackCamera>("SwitchFrontAndBackCamera", FUNC_BlueprintCallable, {});
}

void SWebCameraImage::Tick(const FGeometry&, const double, const float)
{
	// BrushTexture tells whether the texture last put in the brush still exists. This comes before
	// the grabber check, so a dead texture is cleared even when no grabber is set.
	if (Brush.GetResourceObject() != nullptr && !BrushTexture.IsValid())
	{
		Brush.SetResourceObject(nullptr);
		SetImage(&Brush);
	}
	if (!Grabber.IsValid())
	{
		return;
	}
	// Also when the texture changed (re-created) on a tick that missed the ready frame.
	UTexture* Texture = Grabber->GetTexture();
	if (!Grabber->IsFrameReady() && Texture == Brush.GetResourceObject())
	{
		return;
	}
	Brush.SetResourceObject(Texture);
	BrushTexture = Texture;
	Brush.SetImageSize(FVector2D(double(Grabber->GetWidth()), double(Grabber->GetHeight())));
	SetImage(&Brush);
	// A new frame usually changes the pixels behind the same texture pointer, so the repaint is
	// asked for explicitly.
	Invalidate();
}

int32 UWebCameraWidget::GetBackCameraId()
{
	return Use.Get().IsValid() ? Use.Get()->GetBackCameraId() : 0;
}

int32 UWebCameraWidget::GetFrontCameraId()
{
	return Use.Get().IsValid() ? Use.Get()->GetFrontCameraId() : 0;
}

bool UWebCameraWidget::SaveAsImage(const FString& FileName)
{
	return WebCameraSaveAsImage(Use.Get(), FileName);
}

bool UWebCameraWidget::SwitchFrontAndBackCamera()
{
	return Use.Get().IsValid() && Use.Get()->SwitchFrontAndBackCamera();
}

void UWebCameraWidget::SetColorAndOpacity(FLinearColor InColorAndOpacity)
{
	// Stored even without an image, so that one built later gets this colour from
	// SynchronizeProperties.
	ColorAndOpacity = InColorAndOpacity;
	if (MyImage.IsValid())
	{
		MyImage->SetColorAndOpacity(InColorAndOpacity);
	}
}

void UWebCameraWidget::SetDeviceId(int32 id)
{
	if (Use.Get().IsValid() && id == Use.Get()->GetDeviceIndex())
	{
		return;
	}
	Use.Release();
	DeviceId.selectedDevice = id;
	// Before the image is built only the id is kept; SynchronizeProperties acquires that device
	// once there is something to show it.
	if (!MyImage.IsValid())
	{
		return;
	}
	Use.Acquire(id, requestedWidth, requestedHeight, MirroredVideo);
	MyImage->SetGrabber(Use.Get());
}

TSharedRef<SWidget> UWebCameraWidget::RebuildWidget()
{
	MyImage = SNew(SWebCameraImage);
	return MyImage.ToSharedRef();
}

void UWebCameraWidget::SynchronizeProperties()
{
	Super::SynchronizeProperties();
	TAttribute<FSlateColor> Color;
	if (ColorAndOpacityDelegate.IsBound())
	{
		// Slate evaluates this later, perhaps after the widget is gone, so it holds the widget
		// weakly and falls back to white.
		Color = TAttribute<FSlateColor>::Create([Weak = TWeakObjectPtr<UWebCameraWidget>(this)]() {
			UWebCameraWidget* Widget = Weak.Get();
			return Widget != nullptr ? FSlateColor(Widget->ColorAndOpacityDelegate.Execute()) : FSlateColor(FLinearColor::White);
		});
	}
	else
	{
		Color = FSlateColor(ColorAndOpacity);
	}
	if (MyImage.IsValid())
	{
		// This can run many times in a widget's life. Each run adds a use before the old one is
		// given back, so an unchanged device keeps running instead of being reopened.
		Use.Acquire(DeviceId.selectedDevice, requestedWidth, requestedHeight, MirroredVideo);
		MyImage->SetGrabber(Use.Get());
		MyImage->SetColorAndOpacity(Color);
	}
}

void UWebCameraWidget::ReleaseSlateResources(bool bReleaseChildren)
{
	Super::ReleaseSlateResources(bReleaseChildren);
	Use.Release();
}
