/*
 * Declares a panel base that holds the slots and the axis, and two boxes that differ only in the
 * axis they pass to it. A slot is built as a value by chained setters, appended to the box's
 * arguments with operator+, and reaches the panel through Construct. AddSlot is the way in for
 * later additions and returns the slot, so the same setters work on it in place.
 */
#pragma once

// Stacks children along one axis. Auto slots take their desired size; fill slots share
// what is left in proportion to their weights. Padding is in the panel's units.

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

class SBoxPanel : public SWidget
{
public:
	struct FSlot
	{
		// A TSharedRef can't be null, so an unfilled slot holds the null widget.
		TSharedRef<SWidget> Widget = SNullWidget::NullWidget;
		FMargin SlotPadding;
		EHorizontalAlignment HAlignment = HAlign_Fill;
		EVerticalAlignment VAlignment = VAlign_Fill;
		// With these defaults a slot given no size call is a fill slot of weight 1.
		bool bAuto = false;
		float FillWeight = 1.0f;
		float MaxSize = 0.0f;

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
		FSlot& Padding(float H, float V) { return Padding(FMargin(H, V)); }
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
		// Leaves FillWeight alone, and the last size call wins: FillWidth(2).AutoWidth() ends as
		// auto with an unused weight of 2.
		FSlot& AutoWidth()
		{
			bAuto = true;
			return *this;
		}
		// Width and height setters write the same fields; the panel's orientation decides which
		// axis they mean.
		FSlot& AutoHeight() { return AutoWidth(); }
		FSlot& FillWidth(float Weight)
		{
			bAuto = false;
			FillWeight = Weight;
			return *this;
		}
		FSlot& FillHeight(float Weight) { return FillWidth(Weight); }
		FSlot& MaxWidth(float In)
		{
			MaxSize = In;
			return *this;
		}
		FSlot& MaxHeight(float In) { return MaxWidth(In); }
	};

	FChildren* GetChildren() override { return &Children; }
	int32 NumSlots() const { return Children.Num(); }
	// Refers to the stored slot, so changes reach the panel; don't keep it past ClearChildren.
	FSlot& GetSlot(int32 Index) { return Children[Index]; }
	FSlot& AddSlot();
	void ClearChildren() { Children.Empty(); }

protected:
	explicit SBoxPanel(EOrientation InOrientation) : Orientation(InOrientation) {}
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

	EOrientation Orientation;
	TPanelChildren<FSlot> Children;
};

class SHorizontalBox : public SBoxPanel
{
public:
	static FSlot Slot() { return FSlot(); }
	SLATE_BEGIN_ARGS(SHorizontalBox) {}
	TArray<FSlot> _Slots;
	// Copies the slot, which is a temporary that dies with the full expression. Brackets and
	// setters bind tighter than +, so each slot is complete when added.
	FArguments& operator+(const FSlot& InSlot)
	{
		_Slots.Add(InSlot);
		return *this;
	}
	SLATE_END_ARGS()

	SHorizontalBox() : SBoxPanel(EOrientation::Orient_Horizontal) {}
	void Construct(const FArguments& InArgs);
};

class SVerticalBox : public SBoxPanel
{
public:
	static FSlot Slot() { return FSlot(); }
	SLATE_BEGIN_ARGS(SVerticalBox) {}
	TArray<FSlot> _Slots;
	// Repeated from the horizontal box because each FArguments is its own type and the chain must
	// return it.
	FArguments& operator+(const FSlot& InSlot)
	{
		_Slots.Add(InSlot);
		return *this;
	}
	SLATE_END_ARGS()

	SVerticalBox() : SBoxPanel(EOrientation::Orient_Vertical) {}
	void Construct(const FArguments& InArgs);
};
