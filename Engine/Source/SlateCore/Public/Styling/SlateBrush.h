#pragma once

// How to draw an image or a box: a plain value (what to draw, at what size, tinted how,
// with which margins). Nothing is drawn by this module.

#include "CoreMinimal.h"
#include "Layout/Margin.h"
#include "Math/Box2D.h"
#include "Styling/SlateColor.h"
#include "UObject/Reflection.h"

enum class ESlateBrushDrawType : uint8
{
	NoDrawType,
	Box,
	Border,
	Image,
	RoundedBox,
};
KESTO_DECLARE_ENUM(ESlateBrushDrawType)

enum class ESlateBrushTileType : uint8
{
	NoTile,
	Horizontal,
	Vertical,
	Both,
};
KESTO_DECLARE_ENUM(ESlateBrushTileType)

enum class ESlateBrushMirrorType : uint8
{
	NoMirror,
	Horizontal,
	Vertical,
	Both,
};
KESTO_DECLARE_ENUM(ESlateBrushMirrorType)

enum class ESlateBrushImageType : uint8
{
	NoImage,
	FullColor,
	Linear,
	Vector,
};
KESTO_DECLARE_ENUM(ESlateBrushImageType)

struct FSlateBrush
{
	KESTO_DECLARE_STRUCT(FSlateBrush)

	FSlateBrush() = default;
	virtual ~FSlateBrush() = default;
	FSlateBrush(const FSlateBrush&) = default;
	FSlateBrush& operator=(const FSlateBrush&) = default;

	UObject* GetResourceObject() const { return ResourceObject; }
	// Also names the brush's resource after the object, as the engine's brushes do.
	void SetResourceObject(UObject* InResourceObject);
	FName GetResourceName() const { return ResourceName; }
	const FVector2D& GetImageSize() const { return ImageSize; }
	void SetImageSize(const FVector2D& InImageSize) { ImageSize = InImageSize; }
	ESlateBrushDrawType GetDrawType() const { return DrawAs; }
	ESlateBrushImageType GetImageType() const { return ImageType; }
	FLinearColor GetTint() const { return TintColor.GetSpecifiedColor(); }

	bool operator==(const FSlateBrush& Other) const;
	bool operator!=(const FSlateBrush& Other) const { return !(*this == Other); }

	FVector2D ImageSize = FVector2D(32.0, 32.0);
	FMargin Margin;
	FSlateColor TintColor;
	UObject* ResourceObject = nullptr;
	FName ResourceName;
	// Zero (an invalid box) stands for the whole image.
	FBox2D UVRegion;
	ESlateBrushDrawType DrawAs = ESlateBrushDrawType::Image;
	ESlateBrushTileType Tiling = ESlateBrushTileType::NoTile;
	ESlateBrushMirrorType Mirroring = ESlateBrushMirrorType::NoMirror;
	ESlateBrushImageType ImageType = ESlateBrushImageType::NoImage;
};
