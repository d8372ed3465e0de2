/*
 * Describes one enum, one struct and four classes of interface data to the reflection system, so
 * that the editor and content can reach their fields by name. Each block fills in a builder, B,
 * for a single type and puts it in the ZEPHYRUN_PACKAGE package. The flags passed with a field
 * decide who may change it: AssetField serves nearly all class fields, while the popup's button
 * list and the button struct take other flags.
 */
#include "ZRUserInterfaceData.h"

#include "Engine/Texture2D.h"
#include "RecordFields.h"
#include "Zephyrun.h"

namespace
{
	// Edited in the editor, read by content, never changed by it.
	constexpr EPropertyFlags AssetField = UP::EditAnywhere | UP::BlueprintReadOnly;
}

// The text is separate from the identifier, so renaming an enumerator leaves its reflected name as
// it was, and a new enumerator needs a line of its own here.
KESTO_IMPLEMENT_ENUM(ZRUserInterfaceColor, ZEPHYRUN_PACKAGE)
{
	B.Value(ZRUserInterfaceColor::White, "White");
	B.Value(ZRUserInterfaceColor::Grey, "Grey");
	B.Value(ZRUserInterfaceColor::Green, "Green");
	B.Value(ZRUserInterfaceColor::Red, "Red");
	B.Value(ZRUserInterfaceColor::GreyBorder, "GreyBorder");
	B.Value(ZRUserInterfaceColor::BackgroundLightGrey, "BackgroundLightGrey");
	B.Value(ZRUserInterfaceColor::PureWhite, "PureWhite");
	B.Value(ZRUserInterfaceColor::Background, "Background");
	B.Value(ZRUserInterfaceColor::Invisible, "Invisible");
	B.Value(ZRUserInterfaceColor::Pink, "Pink");
	B.Value(ZRUserInterfaceColor::Teal, "Teal");
	B.Value(ZRUserInterfaceColor::SlightGrey, "SlightGrey");
	B.Value(ZRUserInterfaceColor::LightBGBottom, "LightBGBottom");
	B.Value(ZRUserInterfaceColor::Blue, "Blue");
	B.Value(ZRUserInterfaceColor::QRVGreen, "QRVGreen");
	B.Value(ZRUserInterfaceColor::OrangeLap, "OrangeLap");
}

KESTO_IMPLEMENT_STRUCT(FPopupButton, ZEPHYRUN_PACKAGE)
{
	// Both button fields take ZR_RecordField, so a change to AssetField does not reach them.
	B.Property(&FPopupButton::ButtonText, "ButtonText", ZR_RecordField);
	B.Property(&FPopupButton::ButtonColor, "ButtonColor", ZR_RecordField);
}

KESTO_IMPLEMENT_CLASS(UPopupData, ZEPHYRUN_PACKAGE, CLASS_None)
{
	B.Property(&UPopupData::Title, "Title", AssetField);
	B.Property(&UPopupData::Message, "Message", AssetField);
	B.Property(&UPopupData::CheckForLinks, "CheckForLinks", AssetField);
	// The one class field here that content may also write: Blueprint code can fill or replace the
	// buttons at run time, whereas under AssetField it could only read what was set in the editor.
	B.Property(&UPopupData::Buttons, "Buttons", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&UPopupData::HasCloseButton, "HasCloseButton", AssetField);
	B.Property(&UPopupData::AutoFade, "AutoFade", AssetField);
	B.Property(&UPopupData::Duration, "Duration", AssetField);
}

KESTO_IMPLEMENT_CLASS(UNotificationData, ZEPHYRUN_PACKAGE, CLASS_None)
{
	// Property names are scoped to their class, so Message and Duration can repeat those of
	// UPopupData without clashing.
	B.Property(&UNotificationData::Message, "Message", AssetField);
	B.Property(&UNotificationData::Duration, "Duration", AssetField);
	B.Property(&UNotificationData::IsError, "IsError", AssetField);
}

KESTO_IMPLEMENT_CLASS(UVisualPlayer_Playlist_Item, ZEPHYRUN_PACKAGE, CLASS_None)
{
	B.Property(&UVisualPlayer_Playlist_Item::Name, "Name", AssetField);
	B.Property(&UVisualPlayer_Playlist_Item::PreviewImage, "PreviewImage", AssetField);
	B.Property(&UVisualPlayer_Playlist_Item::FeatureCodeName, "FeatureCodeName", AssetField);
	// The zones are seven separate properties, not one array, so content reaches each by its own
	// name and cannot index them by number.
	B.Property(&UVisualPlayer_Playlist_Item::Zone1, "Zone1", AssetField);
	B.Property(&UVisualPlayer_Playlist_Item::Zone2, "Zone2", AssetField);
	B.Property(&UVisualPlayer_Playlist_Item::Zone3, "Zone3", AssetField);
	B.Property(&UVisualPlayer_Playlist_Item::Zone4, "Zone4", AssetField);
	B.Property(&UVisualPlayer_Playlist_Item::Zone5, "Zone5", AssetField);
	B.Property(&UVisualPlayer_Playlist_Item::Zone6, "Zone6", AssetField);
	B.Property(&UVisualPlayer_Playlist_Item::Zone7, "Zone7", AssetField);
}

KESTO_IMPLEMENT_CLASS(UVisualPlayer_Playlist, ZEPHYRUN_PACKAGE, CLASS_None)
{
	B.Property(&UVisualPlayer_Playlist::Name, "Name", AssetField);
	B.Property(&UVisualPlayer_Playlist::PreviewImage, "PreviewImage", AssetField);
	B.Property(&UVisualPlayer_Playlist::OverviewImage, "OverviewImage", AssetField);
	B.Property(&UVisualPlayer_Playlist::Items, "Items", AssetField);
}
