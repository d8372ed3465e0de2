#pragma once

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

enum class ECheckBoxState : uint8
{
	Unchecked,
	Checked,
	Undetermined,
};

using FOnCheckStateChanged = TFunction<void(ECheckBoxState)>;

// A box and a label. A click toggles and calls the handler; SetIsChecked changes the
// state without calling it.
class SCheckBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SCheckBox) : _IsChecked(ECheckBoxState::Unchecked) {}
	SLATE_ATTRIBUTE(ECheckBoxState, IsChecked)
	SLATE_EVENT(FOnCheckStateChanged, OnCheckStateChanged)
	SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	ECheckBoxState GetCheckedState() const { return IsCheckedAttribute.IsBound() ? IsCheckedAttribute.Get() : State; }
	bool IsChecked() const { return GetCheckedState() == ECheckBoxState::Checked; }
	void SetIsChecked(TAttribute<ECheckBoxState> InState);
	// A user's toggle: checked becomes unchecked, anything else checked; calls the handler.
	void ToggleCheckedState();
	// Sends a given state through the handler, as a user action would (tests send the
	// undetermined state this way).
	void SetCheckedStateFromUser(ECheckBoxState NewState);

	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	void OnMouseCaptureLost(const FCaptureLostEvent&) override { bIsPressed = false; }

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	static constexpr float BoxSize = 16.0f;
	static constexpr float LabelGap = 4.0f;
	TAttribute<ECheckBoxState> IsCheckedAttribute;
	ECheckBoxState State = ECheckBoxState::Unchecked;
	FOnCheckStateChanged OnCheckStateChanged;
	bool bIsPressed = false;
};
