// "LogScene": the log window as a user meets it. Sample entries (every verbosity, several
// categories, a line long enough to wrap, text beyond ASCII) go to the logger, a
// LogWidget fills the game viewport, and then, as a user would, the scene clicks into the
// search box and types "--log-search TEXT" (default "warn") and opens the verbosity menu.
// With "--screenshot FILE" the last frame is written (scripts/screens does that at both
// screen shapes). The logger and its widget are reached through reflection (only the
// verbosity enumeration is the plug-in's type).

#include <cstdio>

#include "BLoggerTypes.h"
#include "Blueprint/UserWidget.h"
#include "ContentScene.h"
#include "Engine/GameInstance.h"
#include "Framework/Application/SlateApplication.h"
#include "GameWindow.h"
#include "Launch.h"
#include "LaunchEngineLoop.h"
#include "Tickable.h"
#include "UObject/Class.h"
#include "UObject/Reflection.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	struct FLogSceneSettings
	{
		FString Search = TEXT("warn");
		bool bMenu = true;
	};

	FLogSceneSettings& Settings()
	{
		static FLogSceneSettings* Instance = new FLogSceneSettings();
		return *Instance;
	}

	// The first widget of a type that the last frame painted, depth first.
	TSharedPtr<SWidget> FindPainted(const TSharedRef<SWidget>& Root, const FName Type)
	{
		if (Root->GetType() == Type && Root->WasPaintedInFrame(SWidget::GetCurrentFrame()))
		{
			return Root;
		}
		FChildren* Children = Root->GetChildren();
		for (int32 Index = 0; Index < Children->Num(); ++Index)
		{
			if (TSharedPtr<SWidget> Found = FindPainted(Children->GetChildAt(Index), Type)) return Found;
		}
		return nullptr;
	}

	FVector2D Centre(const TSharedPtr<SWidget>& Widget)
	{
		const FGeometry& G = Widget->GetCachedGeometry();
		return G.LocalToAbsolute(G.GetLocalSize() * 0.5);
	}

	// Acts after the window has drawn its rows: the search first, then the menu.
	class FLogSceneUser : public FTickableGameObject
	{
	public:
		void Tick(float) override
		{
			++Ticks;
			if (!FGameWindow::Exists()) return;
			TSharedRef<SWindow> Window = FGameWindow::Get().GetWindow();
			FSlateApplication& App = FSlateApplication::Get();
			if (Ticks == 3 && !Settings().Search.IsEmpty())
			{
				if (TSharedPtr<SWidget> Search = FindPainted(Window, FName(TEXT("SSearchBox"))))
				{
					App.ClickAt(Window, Centre(Search));
					App.TypeText(Settings().Search);
				}
			}
			if (Ticks == 4 && Settings().bMenu)
			{
				if (TSharedPtr<SWidget> Menu = FindPainted(Window, FName(TEXT("SComboButton")))) App.ClickAt(Window, Centre(Menu));
			}
		}

	private:
		int32 Ticks = 0;
	};

	void Log(UObject* Logger, const TCHAR* Category, EVerbosity Verbosity, const FString& Content)
	{
		RaiseEvent(Logger, FName(TEXT("Log")), FString(Category), Verbosity, Content, false, true);
	}

	int32 StartLogScene(FEngineLoop& Loop)
	{
		UClass* LoggerClass = StaticLoadClass(UObject::StaticClass(), nullptr, TEXT("/Script/BLogger.BLoggerSystem"));
		UClass* WidgetClass = StaticLoadClass(UObject::StaticClass(), nullptr, TEXT("/Script/BLogger.LogWidget"));
		if (LoggerClass == nullptr || WidgetClass == nullptr)
		{
			std::fprintf(stderr, "KESTO: this program has no logger window\n");
			return 1;
		}
		UObject* Logger = LoggerClass->GetDefaultObject();
		Log(Logger, TEXT("Game"), EVerbosity::Info, TEXT("Ride started on the course \"Hills\""));
		Log(Logger, TEXT("Network"), EVerbosity::Warning, TEXT("Warning: trainer link slow (312 ms)"));
		Log(Logger, TEXT("Network"), EVerbosity::Error, TEXT("Lost the heart-rate strap; warn the rider"));
		Log(Logger, TEXT("Audio"), EVerbosity::Debug, TEXT("Music volume 0.8"));
		Log(Logger, TEXT("Physics"), EVerbosity::Verbose, TEXT("Drag coefficient 0.63, rolling resistance 0.004"));
		Log(Logger, TEXT("Physics"), EVerbosity::VeryVerbose, TEXT("Step 1/30 s"));
		Log(Logger, TEXT("Game"), EVerbosity::Fatal, TEXT("Fatal: the save slot is damaged"));
		Log(Logger, TEXT("Game"), EVerbosity::Info,
			TEXT("A long line that has to wrap: the rider passed the second climb at 287 W for eleven minutes, then rolled down to the lake, "
				 "where the route turns north along the water towards the finish in the old harbour"));
		Log(Logger, TEXT("Locale"), EVerbosity::Info, FString(u8"Grüße aus Zürich – café, Ωμέγα, Привет"));
		Log(Logger, TEXT("Network"), EVerbosity::Warning, TEXT("WARNED twice about the firmware"));

		UUserWidget* Screen = CreateWidget(Loop.GetGameInstance(), UUserWidget::StaticClass(), FName(TEXT("LogScreen")));
		UWidget* LogWidget = static_cast<UWidget*>(NewObject<UObject>(Screen, WidgetClass, FName(TEXT("LogWidget"))));
		if (Screen == nullptr || LogWidget == nullptr)
		{
			return 1;
		}
		Screen->AddToRoot();
		Screen->SetRootWidget(LogWidget);
		Screen->AddToViewport();
		static FLogSceneUser* User = new FLogSceneUser();
		(void)User;
		return 0;
	}

	FRegisterContentScene GLogScene({TEXT("LogScene"),
		TEXT("the log window with sample entries; types --log-search TEXT and opens the verbosity menu"), &StartLogScene, nullptr});

	FRegisterProgramOption GSearchOption({"--log-search", "TEXT", "LogScene: what to type into the search box (default warn; empty types nothing)",
		[](const std::string& Value) -> std::string {
			Settings().Search = FString::FromUTF8(Value.c_str());
			return {};
		}});
	FRegisterProgramOption GMenuOption({"--log-no-menu", "", "LogScene: leave the verbosity menu closed",
		[](const std::string&) -> std::string {
			Settings().bMenu = false;
			return {};
		}});
}
