#pragma once

// What stands in for cooked content: classes made at run time, and scenes that a program
// runs after start-up ("KESTO --scene NAME"). A scene lives in one file under
// Content/Private/Scenes/ and registers itself from a static object, as modules do:
//
//   static FRegisterContentScene GMyScene({TEXT("MyScene"), TEXT("what it shows"),
//       [](FEngineLoop& Loop) { /* spawn, load, print */ return 0; }});
//
// Content classes register a maker the same way (FRegisterContentClasses); every maker
// runs once, when the Content module starts (tests call FContentClasses::MakeAll).

#include "CoreMinimal.h"

#include <functional>

class FEngineLoop;

struct FContentScene
{
	FString Name;
	FString Help;
	// After the engine's initialisation, before the first tick. A non-zero answer ends
	// the program with that exit code.
	std::function<int32(FEngineLoop&)> Start;
	// Before the engine exits (may be empty).
	std::function<void(FEngineLoop&)> Finish;
};

class FContentScenes
{
public:
	static void Register(FContentScene Scene);
	// Names ignore ASCII case.
	static const FContentScene* Find(const FString& Name);
	static TArray<FString> GetNames();

	// The scene the program runs; false for a name no scene has.
	static bool Select(const FString& Name);
	static const FContentScene* GetSelected();

	// For a program's start-up and exit (FMainSettings::OnInit / OnExit): 0 and nothing
	// when no scene is selected.
	static int32 StartSelected(FEngineLoop& Loop);
	static void FinishSelected(FEngineLoop& Loop);
};

struct FRegisterContentScene
{
	explicit FRegisterContentScene(FContentScene Scene) { FContentScenes::Register(std::move(Scene)); }
};

class FContentClasses
{
public:
	static void Register(std::function<void()> Maker);
	// Runs every maker not yet run.
	static void MakeAll();
};

struct FRegisterContentClasses
{
	explicit FRegisterContentClasses(std::function<void()> Maker) { FContentClasses::Register(std::move(Maker)); }
};
