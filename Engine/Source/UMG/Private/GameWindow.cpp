/*
 * Keeps the program's single game window: a Slate window whose canvas takes the viewport widgets,
 * with the engine's on-screen messages painted above it. FGameWindow::Get() builds the window on
 * demand, and a tickable object then passes engine ticks through it to Slate. The size goes from
 * the command line into RequestedSize and the new window, and SyncViewport() carries the window's
 * real size on to the engine's viewport. Module shutdown has to save the screenshot before it
 * destroys the window, since the image is read from the window.
 */
#include "GameWindow.h"

#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "Framework/Application/SlateApplication.h"
#include "Launch.h"
#include "Logging/LogMacros.h"
#include "Misc/FrameWait.h"
#include "Modules/ModuleManager.h"
#include "Tickable.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/Text/STextBlock.h"

#include <cstdio>

DEFINE_LOG_CATEGORY_STATIC(LogGameWindow, Log, All);

namespace
{
	FGameWindow* Instance = nullptr;
	// Read while the window is being built; a later SetRequestedSize() leaves an open window as it
	// is.
	FIntPoint RequestedSize(1920, 1080);
	FString ScreenshotFile;

	// GEngine's on-screen messages, top left, newest keyless first.
	class SDebugMessages : public SLeafWidget
	{
	public:
		SLATE_BEGIN_ARGS(SDebugMessages) {}
		SLATE_END_ARGS()
		void Construct(const FArguments&) { Visibility = EVisibility::HitTestInvisible; }

	protected:
		// Asks for no room of its own; the parent hands it the whole window whatever it asks.
		FVector2D ComputeDesiredSize(float) const override { return FVector2D::ZeroVector; }
		int32 OnPaint(const FPaintArgs&, const FGeometry& Geometry, const FSlateRect&, FSlateWindowElementList& Out, int32 LayerId,
			const FWidgetStyle&, bool) const override
		{
			if (GEngine == nullptr) return LayerId;
			double Y = 8.0;
			auto Draw = [&](const FScreenMessageString& Message) {
				FTextLayoutParams Params;
				Params.Text = Message.ScreenMessage;
				Params.Font = FSlateFontInfo(FName(TEXT("Regular")), float(10.0 * Message.TextScale.Y));
				TSharedRef<FSlateTextLayout> Layout = MakeShared<FSlateTextLayout>(Params, Geometry.Scale);
				const FVector2D Size = Layout->GetSize();
				FSlateDrawElement::MakeText(Out, LayerId, Geometry.MakeChild(FVector2D(8.0, Y), Size), Layout, ESlateDrawEffect::None,
					FLinearColor(Message.DisplayColor.R / 255.0f, Message.DisplayColor.G / 255.0f, Message.DisplayColor.B / 255.0f, 1.0f));
				Y += Size.Y;
			};
			// Priority messages go first and so keep the top lines however many others there are.
			for (const FScreenMessageString& Message : GEngine->GetPriorityScreenMessages()) Draw(Message);
			for (const FScreenMessageString& Message : GEngine->GetScreenMessages()) Draw(Message);
			return LayerId;
		}
	};

	// The viewport layer with the debug messages over it, both filling the window.
	class SGameViewportContent : public SWidget
	{
	public:
		SLATE_BEGIN_ARGS(SGameViewportContent) {}
		SLATE_ARGUMENT(TSharedPtr<SWidget>, Layer)
		SLATE_END_ARGS()
		void Construct(const FArguments& InArgs)
		{
			// The order matters twice: later entries paint on top, and ComputeDesiredSize() takes
			// entry 0 to be the layer. The Layer argument must be set, since a null pointer cannot
			// become a shared reference.
			Children.Add(FEntry{InArgs._Layer.ToSharedRef()});
			Children.Add(FEntry{SNew(SDebugMessages)});
		}
		FChildren* GetChildren() override { return &Children; }

	protected:
		FVector2D ComputeDesiredSize(float) const override { return Children[0].Widget->GetDesiredSize(); }
		void OnArrangeChildren(const FGeometry& Geometry, FArrangedChildren& Arranged) const override
		{
			for (const FEntry& Entry : Children.Slots)
				Arranged.AddWidget(Entry.Widget->GetVisibility(), FArrangedWidget{Entry.Widget, Geometry.MakeChild(FVector2D::ZeroVector, Geometry.GetLocalSize())});
		}
		int32 OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, const FSlateRect& Culling, FSlateWindowElementList& Out, int32 LayerId,
			const FWidgetStyle& Style, bool bParentEnabled) const override
		{
			FArrangedChildren Arranged;
			ArrangeChildren(Geometry, Arranged);
			int32 Max = LayerId;
			// Each child starts one above the highest layer used so far. With LayerId 0 the canvas
			// starts at 1; if it returns 5, the messages start at 6 and so stay above it.
			for (const FArrangedWidget& Child : Arranged) Max = Child.Widget->Paint(Args, Child.Geometry, Culling, Out, Max + 1, Style, bParentEnabled);
			return Max;
		}

	private:
		struct FEntry
		{
			TSharedRef<SWidget> Widget;
		};
		TPanelChildren<FEntry> Children;
	};

	// Goes through Instance on each tick, so it does nothing while no window exists and picks up a
	// new one by itself.
	class FGameWindowTicker : public FTickableGameObject
	{
	public:
		void Tick(float DeltaTime) override
		{
			if (Instance != nullptr) Instance->Tick(DeltaTime);
		}
	};

	FGameWindowTicker& Ticker()
	{
		// Made on the first call and kept for the rest of the process, so a window opened after
		// Destroy() adds no second ticker.
		static FGameWindowTicker* Object = new FGameWindowTicker();
		return *Object;
	}

	FRegisterProgramOption GWindowOption({"--window", "", "show the game in a window on the X display ($DISPLAY)",
		[](const std::string&) -> std::string {
			if (!FPlatformApplication::UseBackend(EPlatformBackend::X11))
			{
				return "--window: no X display can be opened";
			}
			// Between frames the loop sleeps on the X connection and hands on what arrives,
			// at about 60 Hz whatever the configuration's frame rate.
			FFrameWait::Set([](double Seconds) {
				FGenericApplication& Platform = FPlatformApplication::Get();
				Platform.WaitForEvents(Seconds);
				Platform.PumpMessages();
			}, 1.0 / 60.0);
			return "";
		}});
	FRegisterProgramOption GResolutionOption({"--resolution", "WxH", "size of the game window in pixels (default 1920x1080)",
		[](const std::string& Value) -> std::string {
			int W = 0, H = 0;
			char Extra = 0;
			// The extra %c catches trailing text: "1280x720" fills two values and passes,
			// "1280x720p" fills three and "1280" only one, so both are refused. Each side must lie
			// within 1 to 16384.
			if (std::sscanf(Value.c_str(), "%dx%d%c", &W, &H, &Extra) != 2 || W < 1 || H < 1 || W > 16384 || H > 16384)
			{
				return "--resolution: not a size like 1920x1080: '" + Value + "'";
			}
			RequestedSize = FIntPoint(W, H);
			return "";
		}});
	FRegisterProgramOption GScreenshotOption({"--screenshot", "FILE", "write the game window's last frame as PNG when the program ends",
		[](const std::string& Value) -> std::string {
			// Shutdown reads an empty name as no screenshot asked for, so it cannot be accepted as
			// a file name.
			if (Value.empty()) return "--screenshot: a file name is needed";
			ScreenshotFile = FString::FromUTF8(Value.c_str());
			return "";
		}});

	class FUMGModule : public IModuleInterface
	{
	public:
		// Exists() is asked before Get(), which would otherwise open a new window just to end the
		// program.
		void ShutdownModule() override
		{
			// A screenshot asked for and not written fails the run.
			if (!ScreenshotFile.IsEmpty() && !FGameWindow::Exists())
			{
				UE_LOG(LogGameWindow, Error, TEXT("Screenshot not written: %s (nothing opened the game window; a UI --scene does)"), *ScreenshotFile);
				SetProgramExitCode(1);
			}
			else if (!ScreenshotFile.IsEmpty())
			{
				if (FGameWindow::Get().SaveScreenshot(ScreenshotFile))
					UE_LOG(LogGameWindow, Log, TEXT("Screenshot: %s"), *ScreenshotFile);
				else
				{
					UE_LOG(LogGameWindow, Error, TEXT("Screenshot not written: %s"), *ScreenshotFile);
					SetProgramExitCode(1);
				}
			}
			FGameWindow::Destroy();
			FFrameWait::Clear();
		}
	};
}

IMPLEMENT_MODULE(FUMGModule, UMG)

FIntPoint FGameWindow::GetRequestedSize() { return RequestedSize; }
void FGameWindow::SetRequestedSize(FIntPoint Size) { RequestedSize = Size; }

bool FGameWindow::Exists() { return Instance != nullptr; }

FGameWindow& FGameWindow::Get()
{
	if (Instance == nullptr)
	{
		// Instance is set only once the constructor has returned. Code run from the constructor
		// must not call Get(), which would start building another window.
		Instance = new FGameWindow();
	}
	return *Instance;
}

void FGameWindow::Destroy()
{
	if (Instance == nullptr) return;
	FGameWindow* Old = Instance;
	// Cleared before the teardown, so Exists() is already false and ticks are dropped while the
	// window goes away.
	Instance = nullptr;
	if (FSlateApplication::IsInitialized())
	{
		// The handler captured the raw object pointer, so it has to go before the object is
		// deleted.
		FSlateApplication::Get().OnWindowResized.Remove(Old->ResizeHandle);
		FSlateApplication::Get().DestroyWindowImmediately(Old->GetWindow());
	}
	if (GEngine != nullptr && GEngine->GameViewport != nullptr)
	{
		// ViewportFrame points at a member of the old window and must not outlive it. The client
		// is let go whether this window created it or found it.
		GEngine->GameViewport->Viewport = nullptr;
		GEngine->GameViewport->ViewportFrame = nullptr;
		GEngine->GameViewport = nullptr;
	}
	delete Old;
}

FGameWindow::FGameWindow()
{
	Ticker();
	FSlateApplication::Create();
	FSlateApplication& App = FSlateApplication::Get();
	Layer = SNew(SConstraintCanvas);
	Window = SNew(SWindow).Title(INVTEXT("KESTO")).ClientSize(FVector2D(RequestedSize.X, RequestedSize.Y)).ScreenPosition(FVector2D(0, 0))
		[SNew(SGameViewportContent).Layer(Layer)];
	App.AddWindow(Window.ToSharedRef());
	App.SetGameViewportWidget(Layer);
	// The application reports resizes of its windows in general; those of other windows must not
	// change the game viewport.
	ResizeHandle = App.OnWindowResized.AddLambda([this](const TSharedRef<SWindow>& Resized) {
		if (Resized == Window) SyncViewport();
	});
	// A viewport client that is already there is kept; one is made only where the engine has none.
	if (GEngine != nullptr && GEngine->GameViewport == nullptr)
	{
		UGameViewportClient* Client = NewObject<UGameViewportClient>(GEngine);
		Client->CreateViewport(RequestedSize);
		GEngine->GameViewport = Client;
	}
	if (GEngine != nullptr && GEngine->GameViewport != nullptr)
	{
		GEngine->GameViewport->ViewportFrame = &Frame;
	}
	// Takes the size from the window itself, which also brings a client that existed before into
	// line.
	SyncViewport();
}

FViewport* FGameWindow::FFrame::GetViewport()
{
	return GEngine != nullptr && GEngine->GameViewport != nullptr ? GEngine->GameViewport->Viewport : nullptr;
}

void FGameWindow::FFrame::ResizeFrame(uint32 NewSizeX, uint32 NewSizeY, EWindowMode::Type NewWindowMode)
{
	if (const TSharedPtr<FGenericWindow>& Native = Owner.Window->GetNativeWindow())
	{
		Native->SetWindowMode(NewWindowMode);
	}
	// Clamped before the cast to a signed type: 4000000000 becomes 2147483647 instead of a
	// negative size.
	Owner.Resize(FIntPoint(int32(FMath::Min<uint32>(NewSizeX, INT32_MAX)), int32(FMath::Min<uint32>(NewSizeY, INT32_MAX))));
	// An unchanged size reports no resize: the viewport takes it here.
	Owner.SyncViewport();
}

void FGameWindow::SyncViewport()
{
	if (GEngine == nullptr || GEngine->GameViewport == nullptr || GEngine->GameViewport->Viewport == nullptr) return;
	const FVector2D Size = Window->GetSizeInScreen();
	Window->SetViewportSize(Size);
	// Fractions are cut off, not rounded: a width of 1279.6 gives 1279 pixels.
	GEngine->GameViewport->Viewport->SetSize(FIntPoint(int32(Size.X), int32(Size.Y)));
}

void FGameWindow::AddViewportWidgetContent(const TSharedRef<SWidget>& Content, int32 ZOrder)
{
	SConstraintCanvas::FSlot& Slot = Layer->AddSlot(Content);
	// Anchors from 0 to 1 on both axes stretch the content over the whole layer.
	Slot.Anchors = FAnchors(0.0, 0.0, 1.0, 1.0);
	Slot.ZOrder = ZOrder;
}

void FGameWindow::RemoveViewportWidgetContent(const TSharedRef<SWidget>& Content) { Layer->RemoveSlot(Content); }

void FGameWindow::Resize(FIntPoint Size) { Window->Resize(FVector2D(Size.X, Size.Y)); }

void FGameWindow::Tick(float DeltaTime)
{
	if (FSlateApplication::IsInitialized()) FSlateApplication::Get().Tick(DeltaTime);
}

bool FGameWindow::SaveScreenshot(const FString& FileName) const
{
	// A window that was never painted has no image to save, so this returns false without trying
	// to write the file.
	return Window->HasEverBeenPainted() && Window->GetRenderedImage().SavePng(FileName);
}

// Taken from the cached geometry, so it tells where the layer was last laid out.
FVector2D FGameWindow::GetViewportOrigin() const { return Layer.IsValid() ? Layer->GetCachedGeometry().AbsolutePosition : FVector2D::ZeroVector; }
