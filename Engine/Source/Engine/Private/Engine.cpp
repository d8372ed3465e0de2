/*
 * Starts and stops the engine's subsystems and keeps the timed debug messages shown on screen.
 * Messages live in two lists: those added with the key INDEX_NONE pile up in
 * PriorityScreenMessages, while those with another key go to ScreenMessages, where a new message
 * replaces the one with the same key. Tick ages both lists and drops what has run out.
 */
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"

#include "UObject/Reflection.h"

UEngine* GEngine = nullptr;

KESTO_IMPLEMENT_CLASS(UEngine, "/Script/Engine", CLASS_Abstract)
{
	B.Property(&UEngine::GameViewport, "GameViewport", UP::Transient);
}

KESTO_IMPLEMENT_CLASS(UGameEngine, "/Script/Engine", CLASS_None)
{
}

void UEngine::Init()
{
	EngineSubsystemCollection.Initialize(this);
}

void UEngine::PreExit()
{
	EngineSubsystemCollection.Deinitialize();
}

void UEngine::Tick(float DeltaSeconds, bool /*bIdleMode*/)
{
	auto Age = [DeltaSeconds](TArray<FScreenMessageString>& Messages)
	{
		// Walks backwards because RemoveAt shifts the later entries down; going forwards would
		// skip the one after each removal.
		for (int32 Index = Messages.Num() - 1; Index >= 0; --Index)
		{
			FScreenMessageString& Message = Messages[Index];
			Message.CurrentTimeDisplayed += DeltaSeconds;
			if (Message.CurrentTimeDisplayed >= Message.TimeToDisplay)
			{
				Messages.RemoveAt(Index);
			}
		}
	};
	Age(PriorityScreenMessages);
	Age(ScreenMessages);
}

void UEngine::AddOnScreenDebugMessage(uint64 Key, float TimeToDisplay, FColor DisplayColor, const FString& DebugMessage,
	bool bNewerOnTop, const FVector2D& TextScale)
{
	FScreenMessageString Message;
	Message.Key = Key;
	Message.ScreenMessage = DebugMessage;
	Message.DisplayColor = DisplayColor;
	Message.TimeToDisplay = TimeToDisplay;
	Message.TextScale = TextScale;
	if (Key == static_cast<uint64>(INDEX_NONE))
	{
		if (bNewerOnTop)
		{
			PriorityScreenMessages.Insert(Message, 0);
		}
		else
		{
			PriorityScreenMessages.Add(Message);
		}
		return;
	}
	for (FScreenMessageString& Existing : ScreenMessages)
	{
		if (Existing.Key == Key)
		{
			// Replacing the whole message also restarts its displayed time, so a message sent
			// again every frame stays visible.
			Existing = Message;
			return;
		}
	}
	ScreenMessages.Add(Message);
}

void UEngine::AddOnScreenDebugMessage(int32 Key, float TimeToDisplay, FColor DisplayColor, const FString& DebugMessage,
	bool bNewerOnTop, const FVector2D& TextScale)
{
	// Widening through int64 keeps the sign, so a key of -1 becomes the same value as INDEX_NONE
	// cast to uint64.
	AddOnScreenDebugMessage(static_cast<uint64>(static_cast<int64>(Key)), TimeToDisplay, DisplayColor, DebugMessage, bNewerOnTop, TextScale);
}

bool UEngine::OnScreenDebugMessageExists(uint64 Key) const
{
	if (Key == static_cast<uint64>(INDEX_NONE))
	{
		// Messages without a key of their own cannot be told apart, so any one of them counts.
		return PriorityScreenMessages.Num() > 0;
	}
	for (const FScreenMessageString& Message : ScreenMessages)
	{
		if (Message.Key == Key)
		{
			return true;
		}
	}
	return false;
}

void UEngine::RemoveOnScreenDebugMessage(uint64 Key)
{
	ScreenMessages.RemoveAll([Key](const FScreenMessageString& M) { return M.Key == Key; });
}

void UEngine::ClearOnScreenDebugMessages()
{
	PriorityScreenMessages.Empty();
	ScreenMessages.Empty();
}
