/*
 * Runs the camera component and the camera widget on scripted cameras and checks what they hold
 * from the shared grabber pool. A camera is added first, then a holder takes its use through
 * BeginPlay, SetDeviceId or TakeWidget and gives it back through EndPlay or ReleaseSlateResources.
 * The pool's use count per device index is the state the holders share, so the mixed-order test
 * reads it between the steps. The last test drops the scripted driver and runs on the system's own
 * nodes.
 */
#include <gtest/gtest.h>

#include "Engine/Texture2D.h"
#include "Engine/TextureRenderTarget2D.h"
#include "GrabberTestSupport.h"
#include "HAL/FileManager.h"
#include "Misc/ConfigCacheIni.h"
#include "WebCameraComponent.h"
#include "WebCameraWidget.h"

TEST_F(FCameraTest, ComponentOpensTheConfiguredDeviceClampedToTheList)
{
	for (int i = 0; i < 3; ++i)
	{
		AddCamera("rgb", {FIntPoint(8, 8)}, FString::Printf(TEXT("Camera %d"), i));
	}
	// The settings come from a string registered under this name. LoadConfig is pointed at that
	// name, and UnloadFile takes the entry out again once the component has its values.
	const FString File = FString(TEXT(KESTO_BINARY_DIR)) + TEXT("/WebCameraFeedTestsGame.ini");
	GConfig->LoadFromString(File, FString(TEXT("[/Script/WebCameraFeed.WebCameraComponent]\n"
											  "DeviceId=(selectedDevice=7)\n"
											  "requestedWidth=32\n"
											  "requestedHeight=24\n"
											  "MirroredVideo=False\n")));
	UWebCameraComponent* Component = NewObject<UWebCameraComponent>();
	Component->LoadConfig(nullptr, *File);
	GConfig->UnloadFile(File);
	EXPECT_EQ(UWebCameraComponent::ListDevices(), (TArray<FString>{TEXT("Camera 0"), TEXT("Camera 1"), TEXT("Camera 2")}));
	Component->BeginPlay();
	// Index 7 with three cameras becomes 2, the last one. The clamped index is written back to the
	// property, and the grabber is opened with it, not with the configured value.
	EXPECT_EQ(Component->DeviceId.selectedDevice, 2);
	ASSERT_TRUE(Component->GetGrabber().IsValid());
	EXPECT_EQ(static_cast<FVideoGrabberLinux&>(*Component->GetGrabber()).GetKitDeviceIndex(), 2);
	EXPECT_EQ(Component->GetWidth(), 32);
	EXPECT_EQ(Component->GetHeight(), 24);
	EXPECT_TRUE(Component->GetTexture()->IsA<UTexture2D>()) << "not mirrored: the camera texture";
	EXPECT_EQ(UWebCameraComponent::ListDevices().Num(), 3) << "listing while a camera streams";
	Component->EndPlay(EEndPlayReason::Destroyed);
}

TEST_F(FCameraTest, WithoutACameraEverythingAnswersNone)
{
	UWebCameraComponent* Component = NewObject<UWebCameraComponent>();
	Component->DeviceId.selectedDevice = 4;
	Component->BeginPlay();
	// The index goes back to 0 even though no camera exists, so 0 does not show that a device was
	// opened. Only the grabber pointer tells that.
	EXPECT_EQ(Component->DeviceId.selectedDevice, 0);
	EXPECT_FALSE(Component->GetGrabber().IsValid());
	EXPECT_EQ(Component->GetTexture(), nullptr);
	EXPECT_EQ(Component->GetWidth(), 0);
	EXPECT_FALSE(Component->SaveAsImage(TEXT("/tmp/kesto-no-camera.png")));
	EXPECT_FALSE(Component->SwitchFrontAndBackCamera());
	// Ending a play that never got a grabber must work too: there is no use to give back.
	Component->EndPlay(EEndPlayReason::Destroyed);

	UWebCameraWidget* Widget = NewObject<UWebCameraWidget>();
	Widget->TakeWidget();
	EXPECT_FALSE(Widget->GetGrabber().IsValid());
	EXPECT_EQ(Widget->GetBackCameraId(), 0);
	EXPECT_FALSE(Widget->SaveAsImage(TEXT("/tmp/kesto-no-camera.png")));
	EXPECT_EQ(Widget->GetSlateImage()->GetImage(), nullptr);
	Widget->ReleaseSlateResources(true);
	// Both refused saves above name the same path, so one look at the disk covers the component
	// and the widget.
	EXPECT_FALSE(IFileManager::Get().FileExists(TEXT("/tmp/kesto-no-camera.png")));
}

// Every holder gives back exactly the use it holds, whatever the order of the calls.
TEST_F(FCameraTest, UseCountsAcrossHoldersInMixedOrder)
{
	AddCamera("rgb", {FIntPoint(8, 8)});
	AddCamera("rgb", {FIntPoint(8, 8)});
	FVideoGrabberPool& Pool = FVideoGrabberPool::Get();
	UWebCameraComponent* A = NewObject<UWebCameraComponent>();
	UWebCameraComponent* B = NewObject<UWebCameraComponent>();
	UWebCameraWidget* W = NewObject<UWebCameraWidget>();
	W->requestedWidth = 99; // the component opened the device first: its size holds

	A->SetDeviceId(0); // before play: acquires
	A->BeginPlay();    // over the held use: one use, not two
	EXPECT_EQ(Pool.GetUseCount(0), 1);
	W->SetDeviceId(0); // before the widget is built: only the index
	EXPECT_EQ(Pool.GetUseCount(0), 1);
	W->TakeWidget();          // synchronises: acquires
	W->SynchronizeProperties(); // again: still one use
	EXPECT_EQ(Pool.GetUseCount(0), 2);
	// The pool hands out one grabber per device index, so both holders point at the same object
	// and differ only in the use each one counts.
	EXPECT_EQ(W->GetGrabber(), A->GetGrabber());
	EXPECT_EQ(W->GetGrabber()->GetWidth(), 640);
	B->BeginPlay();
	EXPECT_EQ(Pool.GetUseCount(0), 3);

	A->EndPlay(EEndPlayReason::Destroyed);
	A->EndPlay(EEndPlayReason::Destroyed); // a second end gives back nothing
	A->SetDeviceId(1);                       // after play: takes device 1, gives back nothing of 0
	// Three uses less the one of A leaves those of W and B. The second EndPlay and the later
	// SetDeviceId must not lower it further.
	EXPECT_EQ(Pool.GetUseCount(0), 2);
	EXPECT_EQ(Pool.GetUseCount(1), 1);
	W->ReleaseSlateResources(true);
	W->ReleaseSlateResources(true);
	// Two releases of the widget take off one use, so only B still holds device 0.
	EXPECT_EQ(Pool.GetUseCount(0), 1);
	EXPECT_TRUE(W->GetGrabber().IsValid()) << "the reference stays";
	W->SetDeviceId(1); // released already: nothing more is given back
	EXPECT_EQ(Pool.GetUseCount(0), 1);
	// Kept so that the grabber can still be questioned after the pool has let it go.
	TSharedPtr<FVideoGrabber> Zero = B->GetGrabber();
	EXPECT_TRUE(Zero->IsRunning());

	// A holder that goes without ending its play still gives its use back.
	B->MarkAsGarbage();
	// The collection destroys B, the last holder of device 0. The count falls from 1 to 0 and the
	// grabber stops, although Zero still refers to it: uses decide when it runs, not references.
	CollectGarbage();
	EXPECT_EQ(Pool.GetUseCount(0), 0);
	EXPECT_FALSE(Zero->IsRunning());
	EXPECT_EQ(Zero->GetWidth(), 640) << "a kept reference still answers";
	// Device 1 had two uses, one of A since its SetDeviceId after play and one of W since its own.
	// This takes off the first, and the release below the second.
	A->EndPlay(EEndPlayReason::Destroyed);
	EXPECT_EQ(Pool.GetUseCount(1), 1) << "the widget's Slate image still stands: its device change took a use";
	W->ReleaseSlateResources(true);
	EXPECT_EQ(Pool.GetUseCount(1), 0);
	EXPECT_TRUE(KestoThreadTest::WaitForThreadCount("VideoGrabberThread", 0));
}

TEST_F(FCameraTest, WidgetImageFollowsTheGrabbersTextureAndColour)
{
	AddCamera("rgb", {FIntPoint(8, 6)});
	UWebCameraWidget* Widget = NewObject<UWebCameraWidget>();
	Widget->requestedWidth = 8;
	Widget->requestedHeight = 6;
	Widget->TakeWidget();
	TSharedPtr<SWebCameraImage> Image = Widget->GetSlateImage();
	ASSERT_TRUE(Image.IsValid());
	ASSERT_TRUE(Widget->GetGrabber().IsValid());
	Driver->PushFrame(0, Solid(8, 6, 5, 6, 7));
	ASSERT_TRUE(WaitForFrames(Widget->GetGrabber(), 1));
	// The test ticks the image by hand, and the brush is read only after that, since Tick is where
	// the image picks up the grabber's texture.
	Image->Tick(FGeometry(), 0.0, 0.016f);
	ASSERT_NE(Image->GetImage(), nullptr);
	EXPECT_TRUE(Image->GetImage()->GetResourceObject()->IsA<UTextureRenderTarget2D>()) << "mirrored by default";
	EXPECT_EQ(Image->GetImage()->GetImageSize(), FVector2D(8.0, 6.0));

	Widget->SetColorAndOpacity(FLinearColor(0.5f, 0.25f, 1.0f, 0.5f));
	EXPECT_EQ(Image->GetColorAndOpacity().GetSpecifiedColor(), FLinearColor(0.5f, 0.25f, 1.0f, 0.5f));

	// A collected mirror target leaves the brush at once (the camera texture shows), and the
	// next frame makes it again.
	UTexture* Collected = Widget->GetGrabber()->GetTexture();
	Collected->MarkAsGarbage();
	CollectGarbage();
	// No frame has arrived since the collection, so there is no new mirror target yet and the
	// brush has to fall back to the unmirrored texture.
	Image->Tick(FGeometry(), 0.0, 0.016f);
	EXPECT_TRUE(Image->GetImage()->GetResourceObject()->IsA<UTexture2D>());
	Driver->PushFrame(0, Solid(8, 6, 1, 1, 1));
	// The wait counts frames since the grabber was opened, so 2 means the one just pushed.
	ASSERT_TRUE(WaitForFrames(Widget->GetGrabber(), 2));
	Image->Tick(FGeometry(), 0.0, 0.016f);
	EXPECT_EQ(Image->GetImage()->GetResourceObject(), Widget->GetGrabber()->GetTexture());
	EXPECT_TRUE(Image->GetImage()->GetResourceObject()->IsA<UTextureRenderTarget2D>());
	// One lost target makes one request. Creating the target for the first time is not counted.
	EXPECT_EQ(Widget->GetGrabber()->GetRecreateRequests(), 1);
	Widget->ReleaseSlateResources(true);
}

// The system's own nodes, as a program without a scripted driver uses them.
TEST(CameraOnTheSystemSeam, WithoutVideoNodesNothingOpens)
{
	// With real nodes present the checks below would depend on the machine's hardware, so the test
	// is skipped.
	if (!KestoTest::RunCommand("ls /dev/video* 2>/dev/null").Output.empty())
	{
		GTEST_SKIP() << "this machine has video nodes";
	}
	V4L2Device::SetCurrent(nullptr);
	EXPECT_EQ(UWebCameraComponent::ListDevices().Num(), 0);
	EXPECT_FALSE(FVideoGrabberPool::Get().Acquire(0, 640, 480, true).IsValid());
	UWebCameraComponent* Component = NewObject<UWebCameraComponent>();
	Component->BeginPlay();
	EXPECT_EQ(Component->GetTexture(), nullptr);
	Component->EndPlay(EEndPlayReason::Destroyed);
	// This test has no fixture to clean up after it, so it destroys the pool itself before it
	// counts the threads.
	FVideoGrabberPool::Destroy();
	EXPECT_EQ(KestoThreadTest::CountThreadsNamed("VideoGrabberThread"), 0);
}
