#pragma once

// The shapes and defaults of the interface's authored data: popups, notifications,
// the visual player's playlists, and the palette names content colours its elements by.
// Content edits and reads them; nothing native uses the values.

#include "CoreMinimal.h"
#include "Engine/DataAsset.h"
#include "UObject/Reflection.h"

class UTexture2D;

// Content maps each name to its colour.
enum class ZRUserInterfaceColor : uint8
{
	White,
	Grey,
	Green,
	Red,
	GreyBorder,
	BackgroundLightGrey,
	PureWhite,
	Background,
	Invisible,
	Pink,
	Teal,
	SlightGrey,
	LightBGBottom,
	Blue,
	QRVGreen,
	OrangeLap,
};
KESTO_DECLARE_ENUM(ZRUserInterfaceColor)

struct FPopupButton
{
	KESTO_DECLARE_STRUCT(FPopupButton)

	FText ButtonText;
	ZRUserInterfaceColor ButtonColor = ZRUserInterfaceColor::Green;
};

class UPopupData : public UDataAsset
{
	KESTO_DECLARE_CLASS(UPopupData, UDataAsset)

public:
	FText Title;
	FText Message;
	bool CheckForLinks = false;
	// The one property content may change at run time.
	TArray<FPopupButton> Buttons;
	bool HasCloseButton = false;
	bool AutoFade = false;
	float Duration = 5.0f;
};

class UNotificationData : public UDataAsset
{
	KESTO_DECLARE_CLASS(UNotificationData, UDataAsset)

public:
	FText Message;
	float Duration = 5.0f;
	bool IsError = false;
};

class UVisualPlayer_Playlist_Item : public UDataAsset
{
	KESTO_DECLARE_CLASS(UVisualPlayer_Playlist_Item, UDataAsset)

public:
	FString Name;
	UTexture2D* PreviewImage = nullptr;
	// The same key as a client feature record's FeatureCodeName.
	FString FeatureCodeName;
	bool Zone1 = false;
	bool Zone2 = false;
	bool Zone3 = false;
	bool Zone4 = false;
	bool Zone5 = false;
	bool Zone6 = false;
	bool Zone7 = false;
};

class UVisualPlayer_Playlist : public UDataAsset
{
	KESTO_DECLARE_CLASS(UVisualPlayer_Playlist, UDataAsset)

public:
	FString Name;
	UTexture2D* PreviewImage = nullptr;
	UTexture2D* OverviewImage = nullptr;
	// In play order.
	TArray<UVisualPlayer_Playlist_Item*> Items;
};
