// "SpectatorScene": rich text in the game window and the spectators' control window beside
// it. The scene's style asset gives text styles ("Title", "Power", "Note"), a link style
// underlined while hovered or pressed and an inline image ("Heart"); a box fills the game
// viewport with wrapped markup. At the start of play a control-window actor (a content
// class whose widget class is the spectators' panel) is spawned and opens its window, as
// its graph would at BeginPlay. "--rich-hover" moves the pointer onto the first link,
// "--rich-right" right-justifies the text, "--control-screenshot FILE" writes the control
// window's frame. With "KESTO --window" both are real X11 windows.

#include <cmath>
#include <cstdio>
#include <string>

#include "Blueprint/UserWidget.h"
#include "CompactRichTextBox.h"
#include "ContentScene.h"
#include "ControlWindow.h"
#include "Engine/GameInstance.h"
#include "Engine/Texture2D.h"
#include "Engine/World.h"
#include "Framework/Application/SlateApplication.h"
#include "GameWindow.h"
#include "GraphicTextPro.h"
#include "GraphicTextProTypes.h"
#include "Launch.h"
#include "LaunchEngineLoop.h"
#include "Tickable.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"
#include "UObject/UObjectGlobals.h"

// The spectators' panel: a rich-text box with the race standings.
class USpectatorPanel : public UControlWindow
{
	KESTO_DECLARE_CLASS(USpectatorPanel, UControlWindow)

public:
	USpectatorPanel()
	{
		ControlWindowTitle = FText::AsCultureInvariant(TEXT("Spectators"));
		ControlWindowPosition = FVector2D(40, 40);
		UCompactRichTextBox* Box = CreateDefaultSubobject<UCompactRichTextBox>(FName(TEXT("Standings")));
		Box->AutoWrapText = true;
		Box->Margin = FMargin(16.0f);
		Box->Font.Size = 16.0f;
		Box->SetText(FText::FromString(TEXT("<Title>Standings</>\n1. Mara <Power>312 W</> <img src=\"Heart\"/> 164\n"
											"2. Jonas <Power>298 W</> <img src=\"Heart\"/> 171\n3. Ilse <Power>287 W</>\n"
											"<Note>Lap 7 of 12, 4.2 km to go</>\n<a id=\"HyperLinkTag\" href=\"kesto://race/live\">Follow the leader</>")));
		SetRootWidget(Box);
	}
};

KESTO_IMPLEMENT_CLASS(USpectatorPanel, "/Script/Content", CLASS_None) {}

namespace
{
	struct FSpectatorSceneSettings
	{
		bool bHover = false;
		bool bRight = false;
		FString ControlScreenshot;
	};

	FSpectatorSceneSettings& Settings()
	{
		static FSpectatorSceneSettings* Instance = new FSpectatorSceneSettings();
		return *Instance;
	}

	// A round red badge with a lighter rim, for the inline image.
	UTexture2D* MakeHeart()
	{
		const int32 N = 32;
		UTexture2D* Texture = UTexture2D::CreateTransient(N, N, PF_B8G8R8A8, FName(TEXT("HeartIcon")));
		FColor* Pixels = static_cast<FColor*>(Texture->GetPlatformData()->Mips[0]->BulkData.Lock(LOCK_READ_WRITE));
		for (int32 Y = 0; Y < N; ++Y)
		{
			for (int32 X = 0; X < N; ++X)
			{
				const double R = std::hypot(X + 0.5 - N / 2.0, Y + 0.5 - N / 2.0);
				Pixels[Y * N + X] = R < 12.0 ? FColor(220, 30, 60, 255) : R < 15.0 ? FColor(255, 150, 170, 255) : FColor(0, 0, 0, 0);
			}
		}
		Texture->GetPlatformData()->Mips[0]->BulkData.Unlock();
		Texture->UpdateResource();
		Texture->AddToRoot();
		return Texture;
	}

	// The scene's style asset, as content ships it, loaded into the rich-text style set.
	void LoadSceneStyles()
	{
		UPackage* Package = CreatePackage(TEXT("/Game/UI/SpectatorStyles"));
		UGraphicTextProConfig* Config = NewObject<UGraphicTextProConfig>(Package, FName(TEXT("SpectatorStyles")), RF_Public | RF_Standalone);
		Config->AddToRoot();
		auto Font = [](const TCHAR* Face, float Size, const FLinearColor& Color) {
			FGraphicTextProFontStyle Style;
			Style.Font = FSlateFontInfo(FName(Face), Size);
			Style.Color = Color;
			return Style;
		};
		Config->FontStyleSet.Add(FName(TEXT("Title")), Font(TEXT("Bold"), 28.0f, FLinearColor(1.0f, 0.45f, 0.05f, 1.0f)));
		Config->FontStyleSet.Add(FName(TEXT("Power")), Font(TEXT("Bold"), 18.0f, FLinearColor(0.2f, 0.85f, 0.25f, 1.0f)));
		Config->FontStyleSet.Add(FName(TEXT("Note")), Font(TEXT("Italic"), 14.0f, FLinearColor(0.6f, 0.6f, 0.65f, 1.0f)));
		FGraphicTextProHyperLinkStyle Link;
		Link.Font = FSlateFontInfo(FName(TEXT("Regular")), 18.0f);
		Link.Color = FLinearColor(0.1f, 0.6f, 1.0f, 1.0f);
		Link.WithUnderLine = true;
		Link.UnderLineHover = Link.UnderLinePress = UTexture2D::CreateTransient(1, 4, PF_B8G8R8A8, FName(TEXT("Underline")));
		Config->HyperLinkStyleSet.Add(FName(TEXT("Hyperlink")), Link);
		FGraphicTextProImgStyle Heart;
		Heart.Size = FVector2D(24, 24);
		Heart.Color = FLinearColor(1, 1, 1, 1);
		Heart.ResourceObject = MakeHeart();
		Config->ImgStyleSet.Add(FName(TEXT("Heart")), Heart);
		FGraphicTextProModule::LoadStyles(TEXT("/Game/UI/SpectatorStyles.SpectatorStyles"));
	}

	// The control-window actor as content makes it: its widget class set on the defaults.
	UClass* SpectatorActorClass()
	{
		static UClass* Class = [] {
			UClass* Made = UClass::CreateRuntimeClass(FName(TEXT("SpectatorWindowActor")), AControlWindowActor::StaticClass(),
				CreatePackage(TEXT("/Game/Spectators")));
			static_cast<AControlWindowActor*>(Made->GetDefaultObject())->ControlWindowWidget = USpectatorPanel::StaticClass();
			return Made;
		}();
		return Class;
	}

	UCompactRichTextBox* GameBox = nullptr;
	AControlWindowActor* SpectatorActor = nullptr;

	class FSpectatorSceneUser : public FTickableGameObject
	{
	public:
		void Tick(float) override
		{
			++Ticks;
			if (Ticks == 3 && Settings().bHover && GameBox != nullptr && FGameWindow::Exists())
			{
				if (TSharedPtr<SRichTextBlock> Block = GameBox->GetRichTextBlock())
				{
					const TArray<FRichTextRun>& Runs = Block->GetRuns();
					for (int32 Index = 0; Index < Runs.Num(); ++Index)
					{
						if (Runs[Index].Kind != FRichTextRun::EKind::Link || Block->GetRunRects(Index).Num() == 0) continue;
						const FSlateRect R = Block->GetRunRects(Index)[0];
						const FVector2D At = Block->GetCachedGeometry().LocalToAbsolute(R.GetTopLeft() + R.GetSize() * 0.5);
						FSlateApplication::Get().ProcessMouseMoveEvent(FGameWindow::Get().GetWindow(),
							FPointerEvent(0, At, At, {}, EKeys::Invalid, 0.0f, FModifierKeysState()));
						break;
					}
				}
			}
			// The panel's last painted frame, kept up to date.
			if (!Settings().ControlScreenshot.IsEmpty() && SpectatorActor != nullptr && SpectatorActor->ControlWindow != nullptr)
			{
				TSharedPtr<SWindow> Window = SpectatorActor->ControlWindow->GetWindow();
				if (Window.IsValid() && Window->HasEverBeenPainted() && !Window->GetRenderedImage().SavePng(Settings().ControlScreenshot) &&
					!bControlShotFailed)
				{
					bControlShotFailed = true;
					std::fprintf(stderr, "KESTO: the control window's picture could not be saved to %s\n", TCHAR_TO_UTF8(*Settings().ControlScreenshot));
					SetProgramExitCode(1);
				}
			}
		}

	private:
		int32 Ticks = 0;
		bool bControlShotFailed = false;
	};

	int32 StartSpectatorScene(FEngineLoop& Loop)
	{
		LoadSceneStyles();
		UUserWidget* Screen = CreateWidget(Loop.GetGameInstance(), UUserWidget::StaticClass(), FName(TEXT("RichTextScreen")));
		GameBox = NewObject<UCompactRichTextBox>(Screen, FName(TEXT("Story")));
		GameBox->AutoWrapText = true;
		GameBox->Margin = FMargin(48.0f);
		GameBox->Font.Size = 20.0f;
		GameBox->Justification = Settings().bRight ? ETextJustify::Right : ETextJustify::Left;
		GameBox->SetText(FText::FromString(
			TEXT("<Title>Evening race at the old harbour</>\n"
				 "Twelve riders start at 19:00. The leader holds <Power>312 W</> at a heart rate of 164 <img src=\"Heart\"/> "
				 "and the group behind her rides <Power>298 W</>, so the gap of 14 seconds should close on the climb. "
				 "<a id=\"HyperLinkTag\" href=\"kesto://race/live\">Watch the race live</> or <a id=\"HyperLinkTag\" "
				 "href=\"kesto://race/standings\">see the standings</>.\n<Note>Markup that no style takes shows as written:</> "
				 "<b>bold</> &amp; &lt;tags&gt;")));
		GameBox->AddToRoot();
		Screen->AddToRoot();
		Screen->SetRootWidget(GameBox);
		Screen->AddToViewport();

		SpectatorActor = static_cast<AControlWindowActor*>(Loop.GetWorld()->SpawnActor(SpectatorActorClass()));
		if (SpectatorActor == nullptr)
		{
			return 1;
		}
		// What the actor's graph does at BeginPlay.
		RaiseEvent(SpectatorActor, FName(TEXT("GenerateWindow")), FVector2D(300, 400), FVector2D(40, 40));
		static FSpectatorSceneUser* User = new FSpectatorSceneUser();
		(void)User;
		return SpectatorActor->ControlWindow != nullptr && SpectatorActor->ControlWindow->bControlWindowCreated ? 0 : 1;
	}

	FRegisterContentScene GSpectatorScene({TEXT("SpectatorScene"),
		TEXT("rich text in the game window and the spectators' control window; --rich-hover, --rich-right, --control-screenshot FILE"),
		&StartSpectatorScene, nullptr});

	FRegisterProgramOption GHoverOption({"--rich-hover", "", "SpectatorScene: move the pointer onto the first link",
		[](const std::string&) -> std::string {
			Settings().bHover = true;
			return {};
		}});
	FRegisterProgramOption GRightOption({"--rich-right", "", "SpectatorScene: right-justify the text",
		[](const std::string&) -> std::string {
			Settings().bRight = true;
			return {};
		}});
	FRegisterProgramOption GControlShotOption({"--control-screenshot", "FILE", "SpectatorScene: write the control window's last frame as PNG",
		[](const std::string& Value) -> std::string {
			if (Value.empty()) return "--control-screenshot: a file name is needed";
			Settings().ControlScreenshot = FString::FromUTF8(Value.c_str());
			return {};
		}});
}
