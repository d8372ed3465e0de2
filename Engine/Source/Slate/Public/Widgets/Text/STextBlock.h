/*
 * Declares a text leaf whose inputs are mostly attributes, so text, font or wrapping can be fixed
 * values or bound getters. MakeParams takes the wrap width and yields the layout parameters, and
 * GetLayout pairs those with a scale to give a shared layout. The setters shown only replace an
 * attribute and leave the cached layout and highlights untouched, so the cached getters keep
 * describing the last paint until the next one.
 */
#pragma once

#include "CoreMinimal.h"
#include "Fonts/SlateTextLayout.h"
#include "Internationalization/Text.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// Text in one font and colour. With AutoWrapText the lines wrap at the width the last
// layout gave the block; HighlightText marks every occurrence (ignoring case) with a box
// under the letters.
class STextBlock : public SLeafWidget
{
public:
	// Font has no default here because GetFont supplies one when it is unset.
	SLATE_BEGIN_ARGS(STextBlock)
		: _ColorAndOpacity(FSlateColor::UseForeground()), _AutoWrapText(false), _WrapTextAt(0.0f), _Justification(ETextJustify::Left),
		  _LineHeightPercentage(1.0f), _HighlightColor(FLinearColor(0.02f, 0.3f, 0.0f, 1.0f))
	{
	}
	SLATE_ATTRIBUTE(FText, Text)
	SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
	SLATE_ATTRIBUTE(FSlateFontInfo, Font)
	SLATE_ATTRIBUTE(bool, AutoWrapText)
	SLATE_ATTRIBUTE(float, WrapTextAt)
	SLATE_ATTRIBUTE(ETextJustify, Justification)
	SLATE_ATTRIBUTE(FMargin, Margin)
	SLATE_ATTRIBUTE(float, LineHeightPercentage)
	SLATE_ATTRIBUTE(FText, HighlightText)
	SLATE_ARGUMENT(FLinearColor, HighlightColor)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	void SetText(const TAttribute<FText>& InText) { BoundText = InText; }
	// Returns a reference into the attribute, so copy the text if it must outlast a SetText.
	const FText& GetText() const { return BoundText.Get(); }
	void SetColorAndOpacity(const TAttribute<FSlateColor>& In) { ColorAndOpacity = In; }
	FSlateColor GetColorAndOpacity() const { return ColorAndOpacity.Get(); }
	void SetHighlightText(const TAttribute<FText>& In) { HighlightText = In; }
	bool GetAutoWrapText() const { return AutoWrapText.Get(); }
	// Use this rather than reading Font directly, which would miss the fallback.
	FSlateFontInfo GetFont() const { return Font.IsSet() ? Font.Get() : DefaultFont(); }
	void SetFont(const TAttribute<FSlateFontInfo>& InFont) { Font = InFont; }
	// The layout of the last paint (none before the first).
	TSharedPtr<const FSlateTextLayout> GetCachedLayout() const { return CachedLayout; }
	// Highlight rectangles of the last paint, local units.
	const TArray<FSlateRect>& GetHighlightRects() const { return CachedHighlights; }

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	static FSlateFontInfo DefaultFont();
	// The width is passed in because the attributes alone don't settle it: automatic wrapping
	// depends on the room the block was given.
	FTextLayoutParams MakeParams(float WrapWidth) const;
	// The layout is const and shared, so a caller holding one from GetCachedLayout keeps it alive
	// after the block moves on to another.
	TSharedRef<const FSlateTextLayout> GetLayout(const FTextLayoutParams& Params, float Scale) const;

	TAttribute<FText> BoundText;
	TAttribute<FSlateColor> ColorAndOpacity;
	TAttribute<FSlateFontInfo> Font;
	TAttribute<bool> AutoWrapText;
	TAttribute<float> WrapTextAt;
	TAttribute<ETextJustify> Justification;
	TAttribute<FMargin> Margin;
	TAttribute<float> LineHeightPercentage;
	TAttribute<FText> HighlightText;
	// A plain value, not an attribute: unlike the highlighted text, it can't be bound to a getter.
	FLinearColor HighlightColor;
	// Measuring comes before a width is allotted, so the previous one is remembered here; it is 0
	// until there has been one.
	mutable float LastAllottedWidth = 0.0f;
	// The caches are mutable because measuring and painting are const methods.
	mutable TSharedPtr<const FSlateTextLayout> CachedLayout;
	mutable TArray<FSlateRect> CachedHighlights;
	mutable FString CachedHighlightKey;
};
