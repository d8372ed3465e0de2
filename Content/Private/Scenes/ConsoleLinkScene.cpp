// "ConsoleLink": connects the game instance's console link to "--console NAME" (a path
// starting with '/' or '.', else an abstract socket name), prints every event, and once
// connected sends "--send JSON". Content reaches the link only through reflection, as a
// content graph does: the subsystem by class path, its functions and events by name.

#include <cstdio>
#include <string>

#include "ContentScene.h"
#include "Dom/JsonObject.h"
#include "Engine/GameInstance.h"
#include "Launch.h"
#include "LaunchEngineLoop.h"
#include "Misc/App.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"

namespace
{
	struct FConsoleSettings
	{
		FString Name;
		FString Send;
		TWeakObjectPtr<UObject> Link;
		bool bConnected = false;
	};

	FConsoleSettings& Settings()
	{
		static FConsoleSettings* Instance = new FConsoleSettings();
		return *Instance;
	}

	void Print(const FString& Line)
	{
		std::printf("console link: %s\n", Line.ToUTF8().c_str());
		std::fflush(stdout);
	}

	// What content binds to the link's events: each prints its event.
	FRegisterContentClasses GPrinterClass([] {
		UClass* Class = UClass::CreateRuntimeClass(FName("ConsolePrinter"), UObject::StaticClass(), CreatePackage(TEXT("/Game/ConsoleLink")));
		AddScriptFunction(Class, FName("Connected"), FUNC_None, {}, [](UObject*) {
			Print(TEXT("connected"));
			Settings().bConnected = true;
			if (!Settings().Send.IsEmpty() && Settings().Link.IsValid())
			{
				const bool bQueued = RaiseEventWithResult<bool>(Settings().Link.Get(), FName("SendJson"), Settings().Send);
				Print(bQueued ? TEXT("sent ") + Settings().Send : TEXT("not sent"));
			}
		});
		AddScriptFunction(Class, FName("Disconnected"), FUNC_None, {}, [](UObject*) { Print(TEXT("disconnected")); });
		AddScriptFunction(Class, FName("Received"), FUNC_None, {"Json"}, [](UObject*, const FString& Json) { Print(TEXT("received ") + Json); });
		AddScriptFunction(Class, FName("Failed"), FUNC_None, {"ErrorMessage"}, [](UObject*, const FString& Message) {
			Print(TEXT("error ") + Message);
			// Nothing retries a link that never came up: the run has failed.
			if (!Settings().bConnected)
			{
				SetProgramExitCode(1);
				RequestEngineExit(TEXT("the console link could not connect"));
			}
		});
	});

	void Bind(UObject* Link, const TCHAR* EventName, UObject* Printer, const TCHAR* FunctionName)
	{
		if (const FProperty* Property = Link->GetClass()->FindPropertyByName(FName(EventName)))
		{
			FScriptDelegate Delegate;
			Delegate.BindUFunction(Printer, FName(FunctionName));
			Property->ContainerPtrToValuePtr<FMulticastScriptDelegate>(Link)->Add(Delegate);
		}
	}

	int32 StartConsoleLink(FEngineLoop& Loop)
	{
		FConsoleSettings& S = Settings();
		UClass* LinkClass = StaticLoadClass(UObject::StaticClass(), nullptr, TEXT("/Script/KelvorComm.KelvorCommSubsystem"));
		UGameInstance* Game = Loop.GetGameInstance();
		UObject* Link = LinkClass && Game ? Game->GetSubsystemBase(LinkClass) : nullptr;
		if (!Link)
		{
			std::fprintf(stderr, "KESTO: this program has no console link\n");
			return 1;
		}
		UClass* PrinterClass = StaticLoadClass(UObject::StaticClass(), nullptr, TEXT("/Game/ConsoleLink.ConsolePrinter"));
		UObject* Printer = NewObject<UObject>(GetTransientPackage(), PrinterClass);
		Printer->AddToRoot();
		S.Link = Link;
		Bind(Link, TEXT("OnConnected"), Printer, TEXT("Connected"));
		Bind(Link, TEXT("OnDisconnected"), Printer, TEXT("Disconnected"));
		Bind(Link, TEXT("OnJsonReceived"), Printer, TEXT("Received"));
		Bind(Link, TEXT("OnError"), Printer, TEXT("Failed"));
		Print(TEXT("connecting to ") + S.Name);
		RaiseEventWithResult<bool>(Link, FName("Connect"), S.Name);
		return 0;
	}

	FRegisterContentScene GConsoleLinkScene({TEXT("ConsoleLink"),
		TEXT("connects the console link to --console NAME and prints what arrives"), &StartConsoleLink, nullptr});

	FRegisterProgramOption GConsoleOption({"--console", "NAME",
		"console link: the socket to connect to (a path starting with '/' or '.', else an abstract name); selects ConsoleLink",
		[](const std::string& Value) -> std::string {
			if (Value.empty())
			{
				return "--console needs a socket name";
			}
			Settings().Name = FString::FromUTF8(Value);
			FContentScenes::Select(TEXT("ConsoleLink"));
			return {};
		}});

	FRegisterProgramOption GSendOption({"--send", "JSON", "console link: a JSON object to send once connected",
		[](const std::string& Value) -> std::string {
			// Checked now, as the link checks it: a user learns of a typo before the console is up.
			const FString Json = FString::FromUTF8(Value).TrimStartAndEnd();
			TSharedPtr<FJsonObject> Object;
			if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Json), Object) || !Object.IsValid())
			{
				return "--send needs a JSON object, not '" + Value + "'";
			}
			Settings().Send = FString::FromUTF8(Value);
			return {};
		}});
}
