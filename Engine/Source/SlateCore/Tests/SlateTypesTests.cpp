/*
 * Checks a brush's default values, the reflected identity of the brush and style structures, and
 * that a brush keeps its values when written as text and read back. A small derived style supplies
 * the reflected brush field for this: the test finds the property by name, exports the field from
 * one style and imports it into another.
 */
#include "Styling/SlateBrush.h"
#include "Styling/SlateWidgetStyle.h"

#include "UObject/UnrealType.h"

#include <gtest/gtest.h>

// A derived style as the plug-ins write them: one brush field.
struct FTestWidgetStyle : public FSlateWidgetStyle
{
	KESTO_DECLARE_STRUCT(FTestWidgetStyle)
	FSlateBrush Brush;
	// Adds a pointer to the member itself and keeps what the array already holds. The pointer is
	// good only while this style lives and stays in place.
	void GetResources(TArray<const FSlateBrush*>& OutBrushes) const override { OutBrushes.Add(&Brush); }
};

KESTO_IMPLEMENT_STRUCT(FTestWidgetStyle, "/Script/SlateCoreTests")
{
	// Naming the parent here is what makes IsChildOf true for the base style in the test below.
	B.Super<FSlateWidgetStyle>();
	// The string is the name that FindPropertyByName looks for, so the two must match.
	B.Property(&FTestWidgetStyle::Brush, "Brush", UP::EditAnywhere);
}

TEST(SlateBrush, DefaultsAreTheEnginesAndTheStructuresAreReflected)
{
	const FSlateBrush Brush;
	EXPECT_EQ(Brush.GetImageSize(), FVector2D(32.0, 32.0));
	EXPECT_EQ(Brush.Margin, FMargin(0.0f));
	EXPECT_EQ(Brush.GetTint(), FLinearColor::White);
	EXPECT_TRUE(Brush.TintColor.IsColorSpecified());
	EXPECT_EQ(Brush.GetDrawType(), ESlateBrushDrawType::Image);
	EXPECT_EQ(Brush.Tiling, ESlateBrushTileType::NoTile);
	EXPECT_EQ(Brush.Mirroring, ESlateBrushMirrorType::NoMirror);
	EXPECT_EQ(Brush.GetImageType(), ESlateBrushImageType::NoImage);
	EXPECT_EQ(Brush.GetResourceObject(), nullptr);
	EXPECT_TRUE(Brush.GetResourceName().IsNone());

	UScriptStruct* Struct = FSlateBrush::StaticStruct();
	// The reflected name leaves out the F of the C++ type.
	EXPECT_EQ(Struct->GetPathName(), TEXT("/Script/SlateCore.SlateBrush"));
	EXPECT_EQ(FSlateWidgetStyle::StaticStruct()->GetPathName(), TEXT("/Script/SlateCore.SlateWidgetStyle"));
	EXPECT_TRUE(FTestWidgetStyle::StaticStruct()->IsChildOf(FSlateWidgetStyle::StaticStruct()));

	// A changed brush inside a style survives the text form, field by field.
	FTestWidgetStyle Style;
	// Four different values, so that a lost or swapped side shows up in the comparison.
	Style.Brush.Margin = FMargin(1.0f, 2.0f, 3.0f, 4.0f);
	Style.Brush.TintColor = FSlateColor(FLinearColor(0.25f, 0.5f, 0.75f, 1.0f));
	Style.Brush.DrawAs = ESlateBrushDrawType::Border;
	Style.Brush.SetImageSize(FVector2D(8.0, 24.0));
	FProperty* BrushProperty = FTestWidgetStyle::StaticStruct()->FindPropertyByName(FName(TEXT("Brush")));
	ASSERT_NE(BrushProperty, nullptr);
	FString Text;
	BrushProperty->ExportTextItem_Direct(Text, &Style.Brush, nullptr, nullptr, 0);
	FTestWidgetStyle Copy;
	// Import returns null when it cannot read the text, and otherwise the place where reading
	// stopped.
	ASSERT_NE(BrushProperty->ImportText_Direct(*Text, &Copy.Brush, nullptr, 0), nullptr) << Text.ToUTF8();
	EXPECT_EQ(Copy.Brush, Style.Brush) << Text.ToUTF8();
	// Rules out a pass in which nothing was imported and equality overlooked the difference.
	EXPECT_NE(Copy.Brush, FSlateBrush());
	TArray<const FSlateBrush*> Brushes;
	Copy.GetResources(Brushes);
	ASSERT_EQ(Brushes.Num(), 1);
	EXPECT_EQ(Brushes[0], &Copy.Brush);
}
