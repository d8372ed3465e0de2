/*
 * Turns a press and release, by mouse or touch, into a call of one handler that returns an FReply.
 * The touch overrides pass straight to the mouse ones, so both inputs share one path and one
 * pressed flag.
 */
#pragma once

#include "CoreMinimal.h"
#include "Internationalization/Text.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

using FOnClicked = TFunction<FReply()>;

// A press inside, then a release inside, clicks (the press captures the pointer).
class SButton : public SCompoundWidget
{
public:
	// The default padding is 8 units left and right and 2 above and below, 16 by 4 units in all
	// around the content.
	SLATE_BEGIN_ARGS(SButton) : _HAlign(HAlign_Fill), _VAlign(VAlign_Fill), _ContentPadding(FMargin(8.0f, 2.0f)) {}
	SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
	SLATE_ARGUMENT(EVerticalAlignment, VAlign)
	SLATE_ATTRIBUTE(FMargin, ContentPadding)
	SLATE_ATTRIBUTE(FText, Text)
	SLATE_EVENT(FOnClicked, OnClicked)
	SLATE_ATTRIBUTE(FSlateColor, ButtonColorAndOpacity)
	SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	bool IsPressed() const { return bIsPressed; }
	// Replaces the single handler; the earlier one is dropped, not called as well.
	void SetOnClicked(FOnClicked In) { OnClicked = MoveTemp(In); }
	// What a click does, without the pointer.
	FReply Click();

	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnTouchStarted(const FGeometry& MyGeometry, const FPointerEvent& TouchEvent) override { return OnMouseButtonDown(MyGeometry, TouchEvent); }
	FReply OnTouchEnded(const FGeometry& MyGeometry, const FPointerEvent& TouchEvent) override { return OnMouseButtonUp(MyGeometry, TouchEvent); }
	// Without the capture the release may go to another widget, so the flag is cleared here;
	// otherwise IsPressed could stay true with nothing held down.
	void OnMouseCaptureLost(const FCaptureLostEvent&) override { bIsPressed = false; }

protected:
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	FOnClicked OnClicked;
	TAttribute<FSlateColor> ButtonColor;
	bool bIsPressed = false;
};
