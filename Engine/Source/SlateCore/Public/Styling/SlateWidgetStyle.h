#pragma once

// The base of a widget's style: a plain value that a style set or an asset holds and a
// widget copies or points at. Derived styles add their brushes and colours.

#include "CoreMinimal.h"
#include "Styling/SlateBrush.h"
#include "UObject/Reflection.h"

struct FSlateWidgetStyle
{
	KESTO_DECLARE_STRUCT(FSlateWidgetStyle)

	FSlateWidgetStyle() = default;
	virtual ~FSlateWidgetStyle() = default;
	FSlateWidgetStyle(const FSlateWidgetStyle&) = default;
	FSlateWidgetStyle& operator=(const FSlateWidgetStyle&) = default;

	// Every brush the style uses (to keep their resources loaded).
	virtual void GetResources(TArray<const FSlateBrush*>& OutBrushes) const { (void)OutBrushes; }
	// The style's type; derived styles answer their own.
	virtual const FName GetTypeName() const { return FName(TEXT("FSlateWidgetStyle")); }
};
