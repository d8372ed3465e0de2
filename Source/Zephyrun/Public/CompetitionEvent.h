#pragma once

// The values a competition passes around: its members, and the events its rule
// objects fire for the user interface. Content decides what they mean; native code
// only copies them.

#include "CoreMinimal.h"
#include "Internationalization/Text.h"
#include "Math/Color.h"
#include "Misc/DateTime.h"
#include "Styling/SlateColor.h"
#include "UObject/Reflection.h"

class UCPP_LiveValuesHandler;

enum class ECompetitionEventType : uint8
{
	Default = 0,
	HighlightMember = 1,
};
KESTO_DECLARE_ENUM(ECompetitionEventType)

// Five text pieces, plain and coloured alternating; each coloured piece carries its
// colour and whether it is highlighted.
struct FCompetitionEventMessage
{
	KESTO_DECLARE_STRUCT(FCompetitionEventMessage)

	FText TextWhite1;
	FText TextColored1;
	FSlateColor TextColored1_Color = FSlateColor(FLinearColor(0.f, 0.f, 0.f, 0.f));
	bool TextColored1_Highlighted = false;
	FText TextWhite2;
	FText TextColored2;
	FSlateColor TextColored2_Color = FSlateColor(FLinearColor(0.f, 0.f, 0.f, 0.f));
	bool TextColored2_Highlighted = false;
	FText TextWhite3;
};

struct FCompetitionEvent
{
	KESTO_DECLARE_STRUCT(FCompetitionEvent)

	ECompetitionEventType EventType = ECompetitionEventType::Default;
	FCompetitionEventMessage EventMessage;
	int32 Priority = 0;
	int32 BikeNumber = 0;
	FString EventTag;
	// Counts from 1: an event that happened once.
	int32 EventCounter = 1;
};

// One participant of a race or game, keyed by UserID in its manager.
struct FCPP_CompetitionGameMember
{
	KESTO_DECLARE_STRUCT(FCPP_CompetitionGameMember)

	int32 UserID = 0;
	int32 TeamID = 0;
	FString UserName;
	int32 BikeNumber = 0;
	FLinearColor UserColor = FLinearColor(0.f, 0.f, 0.f, 0.f);
	UCPP_LiveValuesHandler* LiveValues = nullptr;
	float GameTargetValue = 0.f;
	float SecondaryTargetValue = 0.f;
	float Points = 0.f;
	int32 ReceivedUpdateCounts = 0;
	FDateTime PreviousReceivedUpdate;
	bool Finished = false;
};
