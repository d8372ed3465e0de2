#pragma once

#include "CoreMinimal.h"
#include "Fonts/SlateTextLayout.h"
#include "Internationalization/Text.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

using FOnTextChanged = TFunction<void(const FText&)>;

// One line of editable text: typed characters go in at the caret, BackSpace and Delete
// remove one, Left, Right, Home and End move the caret; a click places it. Each edit
// calls OnTextChanged; SetText does not. There is no clipboard.
class SEditableTextBox : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SEditableTextBox) {}
	SLATE_ATTRIBUTE(FText, Text)
	SLATE_ATTRIBUTE(FText, HintText)
	SLATE_ATTRIBUTE(FSlateFontInfo, Font)
	SLATE_EVENT(FOnTextChanged, OnTextChanged)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	void SetText(const FText& InText);
	FText GetText() const { return FText::FromString(Text); }
	int32 GetCaretIndex() const { return Caret; }

	bool SupportsKeyboardFocus() const override { return true; }
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnKeyChar(const FGeometry& MyGeometry, const FCharacterEvent& InCharacterEvent) override;
	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;
	// Room before the text (the search box's glyph).
	virtual float GetTextOffset() const { return 4.0f; }
	virtual void PaintDecoration(const FGeometry&, FSlateWindowElementList&, int32, const FWidgetStyle&) const {}

private:
	void Changed();
	FSlateFontInfo GetFont() const;
	TSharedRef<FSlateTextLayout> MakeLayout(const FString& Value, float Scale) const;

	FString Text;
	TAttribute<FText> HintText;
	TAttribute<FSlateFontInfo> Font;
	FOnTextChanged OnTextChanged;
	int32 Caret = 0;
	static constexpr float Padding = 3.0f;
};

// An editable box with a search glyph and "Search" as its hint.
class SSearchBox : public SEditableTextBox
{
public:
	SLATE_BEGIN_ARGS(SSearchBox) {}
	SLATE_ATTRIBUTE(FText, HintText)
	SLATE_EVENT(FOnTextChanged, OnTextChanged)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

protected:
	float GetTextOffset() const override { return 22.0f; }
	void PaintDecoration(const FGeometry& Geometry, FSlateWindowElementList& Out, int32 Layer, const FWidgetStyle& Style) const override;
};
