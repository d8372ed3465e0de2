#pragma once

#include "CoreMinimal.h"
#include "Engine/DataAsset.h"
#include "Styling/SlateBrush.h"
#include "Styling/SlateWidgetStyle.h"

// The log window's style: the brush behind every cell of its list.
struct FBLoggerStyleSet : public FSlateWidgetStyle
{
	KESTO_DECLARE_STRUCT(FBLoggerStyleSet)

	FSlateBrush ListViewRowElementBorderBrush;
};

class UBLoggerStyles : public UDataAsset
{
	KESTO_DECLARE_CLASS(UBLoggerStyles, UDataAsset)

public:
	FBLoggerStyleSet StyleSet;
};
