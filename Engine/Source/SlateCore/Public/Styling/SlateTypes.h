/*
 * Groups brushes, fonts, colours and paddings into plain values that are copied whole. The Set
 * methods return the style itself by reference, so calls can be chained while a style is being
 * built and the result handed to a style set. Larger styles nest smaller ones: a hyperlink holds a
 * button style and a text style. GetResources walks the brushes and appends pointers to them,
 * which stay valid only as long as the style object they came from.
 */
#pragma once

// The widget styles that style sets hold and widgets copy: text, button, hyperlink,
// inline image and scroll bar. Each answers its own type name, so a style set's lookup
// by name is also a lookup by type.

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Layout/Margin.h"
#include "Styling/SlateBrush.h"
#include "Styling/SlateColor.h"
#include "Styling/SlateWidgetStyle.h"

struct FTextBlockStyle : public FSlateWidgetStyle
{
	KESTO_DECLARE_STRUCT(FTextBlockStyle)

	static const FName TypeName;
	// FindWidgetStyle passes T::TypeName and then static_casts the result without a check, so this
	// has to answer the same name as the static member of its own struct.
	const FName GetTypeName() const override { return TypeName; }
	static const FTextBlockStyle& GetDefault();

	FTextBlockStyle& SetFont(const FSlateFontInfo& InFont)
	{
		Font = InFont;
		return *this;
	}
	FTextBlockStyle& SetColorAndOpacity(const FSlateColor& InColor)
	{
		ColorAndOpacity = InColor;
		return *this;
	}
	FTextBlockStyle& SetShadowOffset(const FVector2D& InOffset)
	{
		ShadowOffset = InOffset;
		return *this;
	}
	FTextBlockStyle& SetShadowColorAndOpacity(const FLinearColor& InColor)
	{
		ShadowColorAndOpacity = InColor;
		return *this;
	}

	FSlateFontInfo Font;
	FSlateColor ColorAndOpacity;
	FVector2D ShadowOffset = FVector2D::ZeroVector;
	FLinearColor ShadowColorAndOpacity = FLinearColor::Black;
};

struct FButtonStyle : public FSlateWidgetStyle
{
	KESTO_DECLARE_STRUCT(FButtonStyle)

	static const FName TypeName;
	const FName GetTypeName() const override { return TypeName; }
	static const FButtonStyle& GetDefault();
	void GetResources(TArray<const FSlateBrush*>& OutBrushes) const override;

	FButtonStyle& SetNormal(const FSlateBrush& In)
	{
		// Copying a brush copies its ResourceObject pointer, not the resource, so this style and
		// the caller's brush refer to the same object.
		Normal = In;
		return *this;
	}
	FButtonStyle& SetHovered(const FSlateBrush& In)
	{
		Hovered = In;
		return *this;
	}
	FButtonStyle& SetPressed(const FSlateBrush& In)
	{
		Pressed = In;
		return *this;
	}

	FSlateBrush Normal;
	FSlateBrush Hovered;
	FSlateBrush Pressed;
	FSlateBrush Disabled;
	FMargin NormalPadding;
	FMargin PressedPadding;
};

struct FHyperlinkStyle : public FSlateWidgetStyle
{
	KESTO_DECLARE_STRUCT(FHyperlinkStyle)

	static const FName TypeName;
	const FName GetTypeName() const override { return TypeName; }
	static const FHyperlinkStyle& GetDefault();
	// Forwarding to the button style is enough here, because FTextBlockStyle has no brush members
	// and keeps the base's empty GetResources.
	void GetResources(TArray<const FSlateBrush*>& OutBrushes) const override { UnderlineStyle.GetResources(OutBrushes); }

	FHyperlinkStyle& SetUnderlineStyle(const FButtonStyle& In)
	{
		UnderlineStyle = In;
		return *this;
	}
	FHyperlinkStyle& SetTextStyle(const FTextBlockStyle& In)
	{
		TextStyle = In;
		return *this;
	}
	FHyperlinkStyle& SetPadding(const FMargin& In)
	{
		Padding = In;
		return *this;
	}

	// Its Normal, Hovered and Pressed brushes draw the link's box in each state.
	FButtonStyle UnderlineStyle;
	FTextBlockStyle TextStyle;
	FMargin Padding;
};

struct FInlineTextImageStyle : public FSlateWidgetStyle
{
	KESTO_DECLARE_STRUCT(FInlineTextImageStyle)

	static const FName TypeName;
	const FName GetTypeName() const override { return TypeName; }
	static const FInlineTextImageStyle& GetDefault();
	// The pointer is to this style's own member, so a copy of the style reports a different
	// address.
	void GetResources(TArray<const FSlateBrush*>& OutBrushes) const override { OutBrushes.Add(&Image); }

	FInlineTextImageStyle& SetImage(const FSlateBrush& In)
	{
		Image = In;
		return *this;
	}
	FInlineTextImageStyle& SetBaseline(int16 In)
	{
		Baseline = In;
		return *this;
	}

	// Drawn at the brush's image size, its bottom Baseline units below the text's baseline.
	FSlateBrush Image;
	int16 Baseline = 0;
};

struct FScrollBarStyle : public FSlateWidgetStyle
{
	KESTO_DECLARE_STRUCT(FScrollBarStyle)

	static const FName TypeName;
	const FName GetTypeName() const override { return TypeName; }
	static const FScrollBarStyle& GetDefault();
	void GetResources(TArray<const FSlateBrush*>& OutBrushes) const override;

	// There are no chained setters for these, so callers assign the fields directly. A brush left
	// alone keeps the FSlateBrush defaults: a 32 by 32 image with no resource.
	FSlateBrush HorizontalBackgroundImage;
	FSlateBrush VerticalBackgroundImage;
	FSlateBrush NormalThumbImage;
	FSlateBrush HoveredThumbImage;
	FSlateBrush DraggedThumbImage;
	float Thickness = 8.0f;
};
