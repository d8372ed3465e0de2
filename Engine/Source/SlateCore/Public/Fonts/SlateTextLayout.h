#pragma once

// Text laid out by Pango over our own fontconfig (Roboto only, no system fonts, hinting
// and glyph-position rounding off, so sizes scale linearly and line breaks do not depend
// on the scale). Text is always plain: styles are attribute runs, never markup, because
// much of what is shown (log content) is outside input. Positions are UTF-16 indices
// into the text; sizes are slate units (pixels divided by the layout's scale).

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Layout/Margin.h"
#include "Layout/SlateRect.h"
#include "Math/Color.h"
#include "Templates/SharedPointer.h"
#include "UObject/Reflection.h"

enum class ETextJustify : uint8
{
	Left,
	Center,
	Right,
};
KESTO_DECLARE_ENUM(ETextJustify)

// A range of the text in another font or colour.
struct FTextRunStyle
{
	int32 Start = 0;
	int32 End = 0;
	TOptional<FSlateFontInfo> Font;
	TOptional<FLinearColor> Color;
	bool bUnderline = false;
	// An inline shape (an image): the run's text (one placeholder character) takes a box
	// of this size in slate units, its bottom ShapeBaseline units below the baseline.
	// Nothing is drawn for it; the caller draws into GetShapeRect.
	TOptional<FVector2D> ShapeSize;
	float ShapeBaseline = 0.0f;
};

struct FTextLayoutParams
{
	FString Text;
	FSlateFontInfo Font;
	// Lines wrap at word boundaries (else anywhere in a word too long) when positive.
	float WrapWidth = 0.0f;
	// The width justification centres or right-aligns within (0: the text's own width).
	float JustifyWidth = 0.0f;
	ETextJustify Justification = ETextJustify::Left;
	FMargin Margin;
	float LineHeightPercentage = 1.0f;
	TArray<FTextRunStyle> Runs;

	bool operator==(const FTextLayoutParams& O) const;
};

struct FTextLineInfo
{
	int32 Start = 0;
	int32 End = 0;
	FSlateRect Rect;
};

class FSlateTextLayout
{
public:
	FSlateTextLayout(const FTextLayoutParams& InParams, float InScale);
	~FSlateTextLayout();
	FSlateTextLayout(const FSlateTextLayout&) = delete;
	FSlateTextLayout& operator=(const FSlateTextLayout&) = delete;

	const FTextLayoutParams& GetParams() const { return Params; }
	float GetScale() const { return Scale; }
	// The text's size with its margin.
	FVector2D GetSize() const;
	TArray<FTextLineInfo> GetLines() const;
	// The UTF-16 index nearest to a point (local slate units).
	int32 HitTest(const FVector2D& LocalPoint) const;
	// Rectangles covering [Start, End), one per line it spans.
	TArray<FSlateRect> GetRangeRects(int32 Start, int32 End) const;
	// The caret's rectangle before the given index.
	FSlateRect GetCaretRect(int32 Index) const;
	// Where the shape of the run that starts at Index sits (local slate units).
	FSlateRect GetShapeRect(int32 Index, const FVector2D& ShapeSize, float ShapeBaseline) const;

	// The PangoLayout (for the renderer).
	void* GetNativeLayout() const;

private:
	int32 ByteOffset(int32 Utf16Index) const;
	int32 Utf16Index(int32 ByteOffset) const;

	FTextLayoutParams Params;
	float Scale;
	struct FImpl;
	TUniquePtr<FImpl> Impl;
};

// Measures without keeping a layout.
struct FSlateFontMeasure
{
	static FVector2D Measure(const FString& Text, const FSlateFontInfo& Font, float Scale = 1.0f);
	// The font's line height in slate units.
	static float GetMaxCharacterHeight(const FSlateFontInfo& Font, float Scale = 1.0f);
	// The file of the font a typeface resolves to (for tests that measure on their own).
	static FString GetFontFile(const FSlateFontInfo& Font);
};
