/*
 * Checks that style sets and their registry look things up by name and type, and that three kinds
 * of brush draw what they promise. Names compare without regard to case, and both a set and the
 * registry hold one entry for a name, but they treat a clash differently: a set replaces the old
 * style, while the registry refuses the newcomer. The brush test puts each brush in its own
 * quarter of a white image.
 */
#include "Brushes/SlateBorderBrush.h"
#include "Brushes/SlateImageBrush.h"
#include "Brushes/SlateNoResource.h"
#include "Rendering/SlateRenderer.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Styling/SlateTypes.h"

#include <gtest/gtest.h>

TEST(SlateStyleSet, LookupsAreTypedAndOneNameHoldsOneStyle)
{
	FSlateStyleSet Set(FName(TEXT("TypedSet")));
	FTextBlockStyle Text;
	Text.SetColorAndOpacity(FSlateColor(FLinearColor(1, 0, 0, 1)));
	FInlineTextImageStyle Image;
	Image.SetBaseline(3);
	Set.Set(FName(TEXT("OnlyText")), Text);
	Set.Set(FName(TEXT("Shared")), Text);
	// The same name in other case, so the image style takes the text style's place. That leaves
	// two styles, and asking for the text style under this name finds nothing.
	Set.Set(FName(TEXT("shared")), Image);
	EXPECT_EQ(Set.NumWidgetStyles(), 2);
	EXPECT_NE(Set.FindWidgetStyle<FTextBlockStyle>(FName(TEXT("ONLYTEXT"))), nullptr);
	EXPECT_EQ(Set.FindWidgetStyle<FInlineTextImageStyle>(FName(TEXT("OnlyText"))), nullptr);
	EXPECT_EQ(Set.FindWidgetStyle<FTextBlockStyle>(FName(TEXT("Shared"))), nullptr);
	ASSERT_NE(Set.FindWidgetStyle<FInlineTextImageStyle>(FName(TEXT("Shared"))), nullptr);
	EXPECT_EQ(Set.GetWidgetStyle<FInlineTextImageStyle>(FName(TEXT("Shared"))).Baseline, 3);
	// A missing style answers the type's default.
	EXPECT_EQ(&Set.GetWidgetStyle<FHyperlinkStyle>(FName(TEXT("Missing"))), &FHyperlinkStyle::GetDefault());

	EXPECT_TRUE(FSlateStyleRegistry::RegisterSlateStyle(Set));
	FSlateStyleSet Other(FName(TEXT("TypedSet")));
	EXPECT_FALSE(FSlateStyleRegistry::RegisterSlateStyle(Other));
	// Removing a set that was refused must not remove the registered one of the same name; the
	// next lookup still finds it.
	FSlateStyleRegistry::UnRegisterSlateStyle(Other);
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(FName(TEXT("typedset"))), &Set);
	// The registry hands out the address of this local set, so it has to be removed before the
	// test returns.
	FSlateStyleRegistry::UnRegisterSlateStyle(Set);
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(FName(TEXT("TypedSet"))), nullptr);
	EXPECT_FALSE(FSlateStyleRegistry::UnRegisterSlateStyle(FName(TEXT("TypedSet"))));
}

TEST(SlateBrushes, BorderDrawsOnlyItsMarginsNoResourceNothingImageItsTint)
{
	// The margin is a fraction of the box, not a pixel count: 0.2 of 50 pixels is a border 10
	// pixels high.
	const FSlateBorderBrush Underline(NAME_None, FMargin(0, 0, 0, 0.2f), FSlateColor(FLinearColor(0, 1, 0, 1)));
	EXPECT_EQ(Underline.DrawAs, ESlateBrushDrawType::Border);
	EXPECT_EQ(Underline.Tiling, ESlateBrushTileType::Both);
	EXPECT_EQ(Underline.ImageSize, FVector2D::ZeroVector);
	const FSlateImageBrush Image(FName(TEXT("Img")), FVector2D(10, 10), FSlateColor(FLinearColor(0, 0, 0, 1)));
	const FSlateNoResource Nothing;

	FSlateWindowElementList List;
	const FGeometry Root = FGeometry::MakeRoot(FVector2D(100, 100), 1.0f);
	FSlateDrawElement::MakeBox(List, 0, Root.MakeChild(FVector2D(0, 0), FVector2D(50, 50)), &Underline);
	FSlateDrawElement::MakeBox(List, 0, Root.MakeChild(FVector2D(50, 50), FVector2D(50, 50)), &Image);
	FSlateDrawElement::MakeBox(List, 0, Root.MakeChild(FVector2D(50, 0), FVector2D(50, 50)), &Nothing);
	FSlateImage Out;
	FSlateCairoRenderer::Render(List, 100, 100, FLinearColor::White, Out);
	// Bottom fifth of the 50-pixel box: rows 40..49.
	EXPECT_EQ(Out.MostCoveredColor(0, 41, 50, 49), FColor(0, 255, 0));
	EXPECT_EQ(Out.MostCoveredColor(0, 0, 50, 39), FColor(255, 255, 255));
	// No image is loaded under this name, so the brush fills its box with the tint.
	EXPECT_EQ(Out.MostCoveredColor(50, 50, 100, 100), FColor(0, 0, 0));
	EXPECT_EQ(Out.MostCoveredColor(50, 0, 100, 50), FColor(255, 255, 255));
}
