/*
 * Keeps the full list of slots but hands callers of GetChildren a view of at most one child. The
 * view stores no index: it asks the switcher for the active one on each call, so a changed
 * attribute needs no notification to the view. GetNumWidgets and GetWidget bypass the view and
 * reach hidden slots too.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// Shows one of its slots (the index attribute is read at every layout); the others are
// neither arranged, ticked, painted nor hit.
class SWidgetSwitcher : public SWidget
{
public:
	struct FSlot
	{
		TSharedRef<SWidget> Widget = SNullWidget::NullWidget;
		FMargin SlotPadding;
		EHorizontalAlignment HAlignment = HAlign_Fill;
		EVerticalAlignment VAlignment = VAlign_Fill;
		FSlot& operator[](const TSharedRef<SWidget>& In)
		{
			Widget = In;
			return *this;
		}
		FSlot& Padding(const FMargin& In)
		{
			SlotPadding = In;
			return *this;
		}
		FSlot& HAlign(EHorizontalAlignment In)
		{
			HAlignment = In;
			return *this;
		}
		FSlot& VAlign(EVerticalAlignment In)
		{
			VAlignment = In;
			return *this;
		}
	};
	static FSlot Slot() { return FSlot(); }

	// Without an index given, the first slot is the active one.
	SLATE_BEGIN_ARGS(SWidgetSwitcher) : _WidgetIndex(0) {}
	SLATE_ATTRIBUTE(int32, WidgetIndex)
	TArray<FSlot> _Slots;
	FArguments& operator+(const FSlot& InSlot)
	{
		_Slots.Add(InSlot);
		return *this;
	}
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	FSlot& AddSlot();
	// Counts hidden slots as well: with five slots and the second active this gives 5, while
	// GetChildren()->Num() gives 1.
	int32 GetNumWidgets() const { return Children.Num(); }
	// A negative result means there is no active child. Any other result must be a valid slot
	// index, since the view below indexes Children with it directly.
	int32 GetActiveWidgetIndex() const;
	TSharedPtr<SWidget> GetActiveWidget() const;
	// The explicit TSharedPtr gives both branches a common type; an index out of range yields
	// null.
	TSharedPtr<SWidget> GetWidget(int32 Index) const { return Children.Slots.IsValidIndex(Index) ? TSharedPtr<SWidget>(Children[Index].Widget) : nullptr; }
	// Replaces the whole attribute, so a getter bound earlier is dropped.
	void SetActiveWidgetIndex(int32 Index) { WidgetIndex = Index; }
	// Layout passes see only the active child.
	FChildren* GetChildren() override { return &ActiveChildren; }

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	// Only the active child is laid out.
	class FActiveChildren : public FChildren
	{
	public:
		explicit FActiveChildren(const SWidgetSwitcher& InOwner) : Owner(InOwner) {}
		int32 Num() const override { return Owner.GetActiveWidgetIndex() >= 0 ? 1 : 0; }
		// Ignores the index passed in, as there is one child at most. Call it only when Num() is
		// 1, otherwise the active index is negative.
		TSharedRef<SWidget> GetChildAt(int32) const override { return Owner.Children[Owner.GetActiveWidgetIndex()].Widget; }

	private:
		const SWidgetSwitcher& Owner;
	};
	TAttribute<int32> WidgetIndex;
	TPanelChildren<FSlot> Children;
	// Only a reference to the switcher is stored here, so it doesn't matter that the switcher is
	// still being constructed.
	FActiveChildren ActiveChildren{*this};
};
