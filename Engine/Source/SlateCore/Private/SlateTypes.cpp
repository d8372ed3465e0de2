/*
 * Registers the Slate style structs and enums with the reflection system, and implements the
 * brush's resource setter and equality. The KESTO blocks pass members to a builder B, with flags
 * for how a property is exposed; the enums that the structs use have blocks of their own. The
 * brush's operator== compares the same fields that its block lists, so a new brush field touches
 * both places.
 */
#include "Layout/Geometry.h"
#include "Layout/Margin.h"
#include "Styling/SlateBrush.h"
#include "Styling/SlateColor.h"
#include "Styling/SlateWidgetStyle.h"

#include "UObject/NoExportTypes.h"

#define SLATECORE_PACKAGE "/Script/SlateCore"

KESTO_IMPLEMENT_STRUCT(FMargin, SLATECORE_PACKAGE)
{
	// The string is separate from the member pointer: renaming the C++ member leaves the
	// registered name as it was until the string is changed too.
	B.Property(&FMargin::Left, "Left", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FMargin::Top, "Top", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FMargin::Right, "Right", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FMargin::Bottom, "Bottom", UP::EditAnywhere | UP::BlueprintReadWrite);
}

KESTO_IMPLEMENT_ENUM(ESlateColorStylingMode, SLATECORE_PACKAGE)
{
	B.Value(ESlateColorStylingMode::UseColor_Specified, "UseColor_Specified");
	B.Value(ESlateColorStylingMode::UseColor_ColorTable, "UseColor_ColorTable");
	B.Value(ESlateColorStylingMode::UseColor_Foreground, "UseColor_Foreground");
	B.Value(ESlateColorStylingMode::UseColor_Foreground_Subdued, "UseColor_Foreground_Subdued");
	B.Value(ESlateColorStylingMode::UseColor_UseStyle, "UseColor_UseStyle");
}

KESTO_IMPLEMENT_STRUCT(FSlateColor, SLATECORE_PACKAGE)
{
	B.Property(&FSlateColor::SpecifiedColor, "SpecifiedColor", UP::EditAnywhere | UP::BlueprintReadWrite);
	// Registered without flags, so unlike SpecifiedColor it is known to reflection but not marked
	// for editing or Blueprint access.
	B.Property(&FSlateColor::ColorUseRule, "ColorUseRule", UP::None);
}

KESTO_IMPLEMENT_ENUM(ESlateBrushDrawType, SLATECORE_PACKAGE)
{
	B.Value(ESlateBrushDrawType::NoDrawType, "NoDrawType");
	B.Value(ESlateBrushDrawType::Box, "Box");
	B.Value(ESlateBrushDrawType::Border, "Border");
	B.Value(ESlateBrushDrawType::Image, "Image");
	B.Value(ESlateBrushDrawType::RoundedBox, "RoundedBox");
}

KESTO_IMPLEMENT_ENUM(ESlateBrushTileType, SLATECORE_PACKAGE)
{
	B.Value(ESlateBrushTileType::NoTile, "NoTile");
	B.Value(ESlateBrushTileType::Horizontal, "Horizontal");
	B.Value(ESlateBrushTileType::Vertical, "Vertical");
	B.Value(ESlateBrushTileType::Both, "Both");
}

KESTO_IMPLEMENT_ENUM(ESlateBrushMirrorType, SLATECORE_PACKAGE)
{
	B.Value(ESlateBrushMirrorType::NoMirror, "NoMirror");
	B.Value(ESlateBrushMirrorType::Horizontal, "Horizontal");
	B.Value(ESlateBrushMirrorType::Vertical, "Vertical");
	B.Value(ESlateBrushMirrorType::Both, "Both");
}

KESTO_IMPLEMENT_ENUM(ESlateBrushImageType, SLATECORE_PACKAGE)
{
	B.Value(ESlateBrushImageType::NoImage, "NoImage");
	B.Value(ESlateBrushImageType::FullColor, "FullColor");
	B.Value(ESlateBrushImageType::Linear, "Linear");
	B.Value(ESlateBrushImageType::Vector, "Vector");
}

// Content passes geometry through; its members are not reflected.
KESTO_IMPLEMENT_STRUCT(FGeometry, SLATECORE_PACKAGE) {}

KESTO_IMPLEMENT_STRUCT(FSlateBrush, SLATECORE_PACKAGE)
{
	B.Property(&FSlateBrush::ImageSize, "ImageSize", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FSlateBrush::Margin, "Margin", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FSlateBrush::TintColor, "TintColor", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FSlateBrush::ResourceObject, "ResourceObject", UP::EditAnywhere | UP::BlueprintReadWrite);
	// No edit or Blueprint flags here: SetResourceObject derives the name from the object, and
	// brushes without an object set it directly.
	B.Property(&FSlateBrush::ResourceName, "ResourceName", UP::None);
	B.Property(&FSlateBrush::UVRegion, "UVRegion", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FSlateBrush::DrawAs, "DrawAs", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FSlateBrush::Tiling, "Tiling", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FSlateBrush::Mirroring, "Mirroring", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&FSlateBrush::ImageType, "ImageType", UP::None);
}

// Sets both halves of the resource together. Assigning ResourceObject alone would leave
// ResourceName holding the path of the previous object.
void FSlateBrush::SetResourceObject(UObject* InResourceObject)
{
	ResourceObject = InResourceObject;
	// A null object gives a default FName, which clears a name left by an earlier object.
	ResourceName = InResourceObject != nullptr ? FName(*InResourceObject->GetPathName()) : FName();
}

bool FSlateBrush::operator==(const FSlateBrush& Other) const
{
	// Both resource fields must match: a brush built from a name alone differs from one whose
	// object has that same path. A field left out here would let two brushes that differ only in
	// it compare equal.
	return ImageSize == Other.ImageSize && Margin == Other.Margin && TintColor == Other.TintColor
		&& ResourceObject == Other.ResourceObject && ResourceName == Other.ResourceName && UVRegion == Other.UVRegion
		&& DrawAs == Other.DrawAs && Tiling == Other.Tiling && Mirroring == Other.Mirroring && ImageType == Other.ImageType;
}

KESTO_IMPLEMENT_STRUCT(FSlateWidgetStyle, SLATECORE_PACKAGE)
{
}
