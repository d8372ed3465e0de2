/*
 * Puts a camera feed on a component, which holds one use of a pooled grabber from BeginPlay to
 * EndPlay and passes queries and commands on to it. BeginPlay fits the configured device to the
 * current list before acquiring it, and SetDeviceId swaps the use for another device's. Without a
 * grabber the getters answer 0 or null and the commands return false, so scripts can call them
 * before play starts.
 */
#include "WebCameraComponent.h"

#include "UObject/Reflection.h"
#include "WebCameraMirror.h"

KESTO_IMPLEMENT_STRUCT(WebCameraDeviceId, "/Script/WebCameraFeed")
{
	B.Property(&WebCameraDeviceId::selectedDevice, "selectedDevice", UP::EditAnywhere);
}

KESTO_IMPLEMENT_CLASS(UWebCameraComponent, "/Script/WebCameraFeed", CLASS_None)
{
	using C = UWebCameraComponent;
	B.Config("Game");
	const auto Setting = static_cast<EPropertyFlags>(UP::EditAnywhere | UP::Config);
	B.Property(&C::DeviceId, "DeviceId", Setting);
	B.Property(&C::requestedWidth, "requestedWidth", Setting);
	B.Property(&C::requestedHeight, "requestedHeight", Setting);
	B.Property(&C::MirroredVideo, "MirroredVideo", Setting);
	B.Function<&C::GetBackCameraId>("GetBackCameraId", FUNC_BlueprintCallable, {});
	B.Function<&C::GetFrontCameraId>("GetFrontCameraId", FUNC_BlueprintCallable, {});
	B.Function<&C::GetHeight>("GetHeight", FUNC_BlueprintCallable, {});
	B.Function<&C::GetTexture>("GetTexture", FUNC_BlueprintCallable, {});
	B.Function<&C::GetWidth>("GetWidth", FUNC_BlueprintCallable, {});
	B.Function<&C::ListDevices>("ListDevices", FUNC_BlueprintCallable, {});
	B.Function<&C::SaveAsImage>("SaveAsImage", FUNC_BlueprintCallable, {"FileName"});
	B.Function<&C::SetDeviceId>("SetDeviceId", FUNC_BlueprintCallable, {"id"});
	B.Function<&C::SwitchFrontAndBackCamera>("SwitchFrontAndBackCamera", FUNC_BlueprintCallable, {});
}

UWebCameraComponent::UWebCameraComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
}

int32 UWebCameraComponent::GetBackCameraId()
{
	// 0 is also the first device's index, so the result alone does not tell whether a grabber is
	// held.
	return Use.Get().IsValid() ? Use.Get()->GetBackCameraId() : 0;
}

int32 UWebCameraComponent::GetFrontCameraId()
{
	return Use.Get().IsValid() ? Use.Get()->GetFrontCameraId() : 0;
}

int32 UWebCameraComponent::GetHeight()
{
	return Use.Get().IsValid() ? Use.Get()->GetHeight() : 0;
}

int32 UWebCameraComponent::GetWidth()
{
	return Use.Get().IsValid() ? Use.Get()->GetWidth() : 0;
}

UTexture* UWebCameraComponent::GetTexture()
{
	return Use.Get().IsValid() ? Use.Get()->GetTexture() : nullptr;
}

TArray<FString> UWebCameraComponent::ListDevices()
{
	// A grabber of its own (its own kit): the running ones are not touched.
	FVideoGrabberLinux Lister;
	TArray<FString> Names;
	for (const VideoDevice& Device : Lister.EnumerateDevices())
	{
		Names.Add(Device.DeviceName);
	}
	return Names;
}

bool UWebCameraComponent::SaveAsImage(const FString& FileName)
{
	return WebCameraSaveAsImage(Use.Get(), FileName);
}

void UWebCameraComponent::SetDeviceId(int32 id)
{
	// The same id is ignored only while a grabber is held; after a failed acquisition, asking for
	// it again makes a new attempt.
	if (Use.Get().IsValid() && id == Use.Get()->GetDeviceIndex())
	{
		return;
	}
	// The choice is stored before the acquisition and stays even if that fails; the former grabber
	// is given up in both cases.
	DeviceId.selectedDevice = id;
	Use.Acquire(id, requestedWidth, requestedHeight, MirroredVideo);
}

bool UWebCameraComponent::SwitchFrontAndBackCamera()
{
	return Use.Get().IsValid() && Use.Get()->SwitchFrontAndBackCamera();
}

void UWebCameraComponent::BeginPlay()
{
	Super::BeginPlay();
	const int32 Count = ListDevices().Num();
	// With two devices a configured 5 becomes 1. With none, Count - 1 is -1 and the next check
	// lifts it to 0, so the lower bound has to come second.
	if (DeviceId.selectedDevice >= Count)
	{
		DeviceId.selectedDevice = Count - 1;
	}
	if (DeviceId.selectedDevice < 0)
	{
		DeviceId.selectedDevice = 0;
	}
	Use.Acquire(DeviceId.selectedDevice, requestedWidth, requestedHeight, MirroredVideo);
}

void UWebCameraComponent::EndPlay(EEndPlayReason::Type Reason)
{
	Super::EndPlay(Reason);
	// Other holders of the same device keep it running; the capture stops here only if this was
	// the last use.
	Use.Release();
}
