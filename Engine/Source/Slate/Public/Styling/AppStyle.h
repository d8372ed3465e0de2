#pragma once

// The application's named brushes and fonts ("ToolPanel.GroupBorder", "WhiteBrush", ...).

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Styling/SlateBrush.h"
#include "Styling/SlateTypes.h"

class FAppStyle
{
public:
	// A brush that draws nothing for a name the style does not have.
	static const FSlateBrush* GetBrush(FName Name);
	static void SetBrush(FName Name, const FSlateBrush& Brush);
	static void RemoveBrush(FName Name);
	static bool HasBrush(FName Name);
	static const FSlateBrush* GetNoBrush();
	// Panel, hover, pressed, selection and text colours of the stock widgets.
	static FLinearColor GetColor(FName Name);
};

class FCoreStyle
{
public:
	static FSlateFontInfo GetDefaultFontStyle(FName TypefaceName, float Size) { return FSlateFontInfo(TypefaceName, Size); }
	// The font of text without a font of its own: Roboto Regular, 10 pt.
	static FSlateFontInfo GetDefaultFont() { return FSlateFontInfo(FName(TEXT("Regular")), 10.0f); }
	// A link without a style of its own: Roboto Regular 10 pt in link blue, underlined
	// (a border brush along the bottom tenth) while hovered or pressed.
	static const FHyperlinkStyle& GetDefaultHyperlinkStyle();
};
