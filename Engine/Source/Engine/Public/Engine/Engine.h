#pragma once

// The engine object (GEngine): what the running engine offers content besides the
// world, starting with on-screen debug messages and the engine subsystems. Nothing
// renders here: messages are recorded, and expire as the engine ticks.

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Math/Vector2D.h"
#include "Subsystems/EngineSubsystem.h"
#include "Subsystems/SubsystemCollection.h"
#include "UObject/Object.h"

class UGameViewportClient;

struct FScreenMessageString
{
	uint64 Key = 0;
	FString ScreenMessage;
	FColor DisplayColor;
	float TimeToDisplay = 0.0f;
	float CurrentTimeDisplayed = 0.0f;
	FVector2D TextScale = FVector2D::UnitVector;
};

class UEngine : public UObject
{
	KESTO_DECLARE_CLASS(UEngine, UObject)

public:
	// Starts the engine subsystems.
	virtual void Init();
	// Before the engine goes: the engine subsystems are deinitialised.
	virtual void PreExit();
	// Ages the on-screen messages and drops those whose time is over.
	virtual void Tick(float DeltaSeconds, bool bIdleMode);

	// Key INDEX_NONE (as uint64: every bit set) always adds a new message, at the top
	// when bNewerOnTop, else at the bottom; any other key replaces the message with that
	// key (its text, colour, time and scale, and the time shown starts again).
	void AddOnScreenDebugMessage(uint64 Key, float TimeToDisplay, FColor DisplayColor, const FString& DebugMessage,
		bool bNewerOnTop = true, const FVector2D& TextScale = FVector2D::UnitVector);
	void AddOnScreenDebugMessage(int32 Key, float TimeToDisplay, FColor DisplayColor, const FString& DebugMessage,
		bool bNewerOnTop = true, const FVector2D& TextScale = FVector2D::UnitVector);
	bool OnScreenDebugMessageExists(uint64 Key) const;
	void RemoveOnScreenDebugMessage(uint64 Key);
	void ClearOnScreenDebugMessages();

	// Messages without a key, top first.
	const TArray<FScreenMessageString>& GetPriorityScreenMessages() const { return PriorityScreenMessages; }
	// Messages with a key, in the order they were first added.
	const TArray<FScreenMessageString>& GetScreenMessages() const { return ScreenMessages; }

	template <typename TSubsystemClass>
	TSubsystemClass* GetEngineSubsystem() const
	{
		return EngineSubsystemCollection.GetSubsystem<TSubsystemClass>();
	}
	UEngineSubsystem* GetEngineSubsystemBase(TSubclassOf<UEngineSubsystem> SubsystemClass) const
	{
		return EngineSubsystemCollection.GetSubsystem<UEngineSubsystem>(SubsystemClass);
	}

	// The game viewport; none until the UI layer makes the game window.
	UGameViewportClient* GameViewport = nullptr;

private:
	TArray<FScreenMessageString> PriorityScreenMessages;
	TArray<FScreenMessageString> ScreenMessages;
	FObjectSubsystemCollection<UEngineSubsystem> EngineSubsystemCollection;
};

// The engine of a running game (the engine loop makes one).
class UGameEngine : public UEngine
{
	KESTO_DECLARE_CLASS(UGameEngine, UEngine)
};

// The running engine, or none (before the engine loop's initialisation, after its exit,
// and in tests that make none).
extern UEngine* GEngine;
