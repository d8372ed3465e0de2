#pragma once

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// A button that opens its menu as a popup in the window, below itself; a click outside
// the menu (or on the button again) closes it.
class SComboButton : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SComboButton) {}
	SLATE_NAMED_SLOT(FArguments, ButtonContent)
	SLATE_NAMED_SLOT(FArguments, MenuContent)
	SLATE_EVENT(TFunction<TSharedRef<SWidget>()>, OnGetMenuContent)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	void SetIsOpen(bool bOpen);
	bool IsOpen() const;
	// The menu widget shown while open (wrapped in the menu's border).
	TSharedPtr<SWidget> GetMenuWidget() const { return OpenMenu; }

	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;

protected:
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	TSharedRef<SWidget> MenuContent = SNullWidget::NullWidget;
	TFunction<TSharedRef<SWidget>()> OnGetMenuContent;
	TSharedPtr<SWidget> OpenMenu;
	bool bPressed = false;
};
