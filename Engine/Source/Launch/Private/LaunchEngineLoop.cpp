#include "LaunchEngineLoop.h"

#include "Async/Async.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "HAL/PlatformMisc.h"
#include "Logging/LogMacros.h"
#include "Misc/App.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/FrameWait.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "RenderingThread.h"
#include "Tickable.h"
#include "UObject/UObjectGlobals.h"

#include <climits>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

DEFINE_LOG_CATEGORY_STATIC(LogExit, Log, All)
DEFINE_LOG_CATEGORY_STATIC(LogInit, Log, All)

namespace
{
	bool HasEngineConfig(const std::string& Dir)
	{
		struct stat Info;
		const std::string Path = Dir + "/Config/DefaultEngine.ini";
		return ::stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
	}

	// The first folder, from the executable's folder upwards, that holds the project's
	// configuration; else the current folder.
	FString FindProjectDir()
	{
		char Buffer[PATH_MAX];
		const ssize_t Length = ::readlink("/proc/self/exe", Buffer, sizeof(Buffer) - 1);
		if (Length > 0)
		{
			std::string Dir(Buffer, static_cast<size_t>(Length));
			for (size_t Slash = Dir.rfind('/'); Slash != std::string::npos && Slash > 0; Slash = Dir.rfind('/'))
			{
				Dir.resize(Slash);
				if (HasEngineConfig(Dir))
				{
					return FString::FromUTF8(Dir);
				}
			}
		}
		if (::getcwd(Buffer, sizeof(Buffer)) != nullptr)
		{
			return FString::FromUTF8(std::string_view(Buffer));
		}
		return FString::FromUTF8(".");
	}
}

FEngineLoop::~FEngineLoop()
{
	if (bPreInitDone && !bExitDone)
	{
		Exit();
	}
}

int32 FEngineLoop::PreInit(const FEngineLoopSettings& Settings)
{
	FGameThreadQueue::SetGameThreadToCurrent();
	FPlatformMisc::SetCrashHandler();
	ResetEngineExitRequested();
	if (!Settings.ProjectName.IsEmpty())
	{
		FApp::SetProjectName(*Settings.ProjectName);
	}

	FPaths::SetProjectDir(FPaths::ConvertRelativePathToFull(Settings.ProjectDir.IsEmpty() ? FindProjectDir() : Settings.ProjectDir));
	ProjectDir = FPaths::ProjectDir();
	FConfigCacheIni::InitializeConfigSystem(FPaths::ProjectConfigDir());

	int32 FrameRate = 0;
	// A window's frame rate (it follows the display), else the configuration's, else 30 Hz.
	FixedDeltaSeconds = 1.0 / 30.0;
	if (FFrameWait::GetPreferredStepSeconds() > 0.0)
	{
		FixedDeltaSeconds = FFrameWait::GetPreferredStepSeconds();
	}
	else if (GConfig->GetInt(TEXT("/Script/Engine.Engine"), TEXT("FixedFrameRate"), FrameRate, GEngineIni) && FrameRate > 0)
	{
		FixedDeltaSeconds = 1.0 / FrameRate;
	}
	FApp::SetUseFixedTimeStep(true);
	FApp::SetFixedDeltaTime(FixedDeltaSeconds);
	FApp::SetDeltaTime(FixedDeltaSeconds);

	// Every module recorded its types and itself at static initialisation: build the
	// reflection objects (so each package exists), then start the modules in the order
	// in which they registered.
	ProcessNewlyLoadedUObjects();
	FModuleManager::Get().LoadAllRegisteredModules();
	bPreInitDone = true;
	bExitDone = false;
	bCreateGameWorld = Settings.bCreateGameWorld;
	return 0;
}

int32 FEngineLoop::Init()
{
	if (GEngine == nullptr)
	{
		GEngine = NewObject<UGameEngine>();
		GEngine->Init();
		bOwnsEngine = true;
	}
	if (bCreateGameWorld)
	{
		GameInstance = NewObject<UGameInstance>();
		GameInstance->InitializeStandalone();
		World = GameInstance->GetWorld();
		// The player at this machine, with its controller in the game world.
		FString PlayerError;
		GameInstance->CreateLocalPlayer(0, PlayerError, true);
		if (!PlayerError.IsEmpty())
		{
			UE_LOG(LogInit, Warning, TEXT("%s"), *PlayerError);
		}
		if (World != nullptr)
		{
			World->BeginPlay();
		}
	}
	return 0;
}

void FEngineLoop::Tick()
{
	const double DeltaSeconds = FixedDeltaSeconds;
	FApp::SetDeltaTime(DeltaSeconds);
	FApp::SetCurrentTime(FApp::GetCurrentTime() + DeltaSeconds);

	// Results of worker threads first, so the world sees them in the same tick.
	FGameThreadQueue::Drain();
	if (IsValid(World))
	{
		World->Tick(static_cast<float>(DeltaSeconds));
	}
	FTickableGameObject::TickObjects(World, static_cast<float>(DeltaSeconds));
	if (GEngine != nullptr)
	{
		GEngine->Tick(static_cast<float>(DeltaSeconds), false);
	}
	++TickCount;
	++GFrameCounter;
}

void FEngineLoop::Exit()
{
	if (bExitDone)
	{
		return;
	}
	bExitDone = true;
	UE_LOG(LogExit, Log, TEXT("Exiting."));
	if (GameInstance != nullptr)
	{
		GameInstance->Shutdown();
		GameInstance->MarkAsGarbage();
		GameInstance = nullptr;
	}
	World = nullptr;
	if (bOwnsEngine && GEngine != nullptr)
	{
		GEngine->PreExit();
		GEngine->MarkAsGarbage();
		GEngine = nullptr;
	}
	bOwnsEngine = false;
	// What workers still hand over runs before the modules go away.
	FBackgroundTasks::Shutdown();
	FGameThreadQueue::Drain();
	FModuleManager::Get().UnloadModulesAtShutdown();
	// Commands the modules queued while shutting down still run, then the thread ends.
	StopRenderingThread();
	CollectGarbage();
	UE_LOG(LogExit, Log, TEXT("Shut down after %llu ticks."), static_cast<unsigned long long>(TickCount));
}
