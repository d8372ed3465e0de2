#pragma once

// The rich-text styles content describes in a data asset (text, hyperlink and inline
// image styles by name), the settings class that names the asset, and the manager that
// holds the configured path.

#include "CoreMinimal.h"
#include "Engine/DataAsset.h"
#include "Engine/DataTable.h"
#include "Fonts/SlateFontInfo.h"
#include "UObject/Object.h"

struct FGraphicTextProFontStyle : public FTableRowBase
{
	KESTO_DECLARE_STRUCT(FGraphicTextProFontStyle)

	FLinearColor Color = FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
	FSlateFontInfo Font = FSlateFontInfo(FName(TEXT("Regular")), 24.0f);
};

struct FGraphicTextProHyperLinkStyle : public FTableRowBase
{
	KESTO_DECLARE_STRUCT(FGraphicTextProHyperLinkStyle)

	FLinearColor Color = FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
	FSlateFontInfo Font = FSlateFontInfo(FName(TEXT("Regular")), 24.0f);
	bool WithUnderLine = false;
	UObject* UnderLineNormal = nullptr;
	UObject* UnderLineHover = nullptr;
	UObject* UnderLinePress = nullptr;
};

struct FGraphicTextProImgStyle : public FTableRowBase
{
	KESTO_DECLARE_STRUCT(FGraphicTextProImgStyle)

	FVector2D Size = FVector2D::ZeroVector;
	FLinearColor Color = FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
	UObject* ResourceObject = nullptr;
};

class UGraphicTextProConfig : public UDataAsset
{
	KESTO_DECLARE_CLASS(UGraphicTextProConfig, UDataAsset)

public:
	TMap<FName, FGraphicTextProFontStyle> FontStyleSet;
	TMap<FName, FGraphicTextProHyperLinkStyle> HyperLinkStyleSet;
	TMap<FName, FGraphicTextProImgStyle> ImgStyleSet;
};

// Section "/Script/GraphicTextPro.GraphicTextProSettings" of the Game configuration.
class UGraphicTextProSettings : public UObject
{
	KESTO_DECLARE_CLASS(UGraphicTextProSettings, UObject)

public:
	FString StyleConfigFilePath;
};

class UGraphicTextProConfigMgr : public UObject
{
	KESTO_DECLARE_CLASS(UGraphicTextProConfigMgr, UObject)

public:
	// The one instance (made on first use, never collected).
	static UGraphicTextProConfigMgr* Get();

	FString StyleConfigFilePath;
};
