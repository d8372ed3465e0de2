#pragma once

#include "CoreMinimal.h"

class UGameInstance;
class UWorld;

// What pre-initialisation needs to know that the command line does not say.
struct FEngineLoopSettings
{
	// The build's project name (FApp::GetProjectName).
	FString ProjectName;

	// The project folder (the one holding Config/). Empty: the first folder, from the
	// executable's folder upwards, that holds Config/DefaultEngine.ini, else the
	// current folder.
	FString ProjectDir;

	// Create a game instance with a world at initialisation (off for tests that bring
	// their own world).
	bool bCreateGameWorld = true;
};

// The engine loop: pre-initialisation (game thread, fatal-signal handler, project folder,
// configuration, module start-up in registration order), initialisation (GEngine, then
// the game instance with its subsystems and its world), a fixed-step tick (the
// game-thread queue, the world, GEngine) and exit (the game instance, GEngine, then the
// modules in reverse order).
class FEngineLoop
{
public:
	FEngineLoop() = default;
	FEngineLoop(const FEngineLoop&) = delete;
	FEngineLoop& operator=(const FEngineLoop&) = delete;
	~FEngineLoop();

	// Answers 0 on success.
	int32 PreInit(const FEngineLoopSettings& Settings);
	int32 Init();
	void Tick();
	void Exit();

	// 1 / FixedFrameRate of section "/Script/Engine.Engine" in the engine ini (30 Hz
	// when absent or not positive).
	double GetFixedDeltaSeconds() const { return FixedDeltaSeconds; }

	// The world that Tick advances, or none.
	UWorld* GetWorld() const { return World; }

	// Makes another world (or none) the one that Tick advances; the loop does not own it.
	void SetWorld(UWorld* InWorld) { World = InWorld; }

	UGameInstance* GetGameInstance() const { return GameInstance; }

	// Absolute, ending with '/' (as FPaths::ProjectDir).
	const FString& GetProjectDir() const { return ProjectDir; }

	uint64 GetTickCount() const { return TickCount; }

private:
	FString ProjectDir;
	double FixedDeltaSeconds = 1.0 / 30.0;
	UGameInstance* GameInstance = nullptr;
	UWorld* World = nullptr;
	uint64 TickCount = 0;
	bool bCreateGameWorld = true;
	// GEngine was made by this loop (not by a test before it).
	bool bOwnsEngine = false;
	bool bPreInitDone = false;
	bool bExitDone = false;
};
