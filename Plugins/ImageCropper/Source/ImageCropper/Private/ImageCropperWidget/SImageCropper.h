#pragma once

// Paints the cropper (background, image, overlay with its circular window, outline) and
// turns mouse and touch input into pan and zoom of its owner, which holds the view state.

#include "Containers/Map.h"
#include "CoreMinimal.h"
#include "Styling/SlateBrush.h"
#include "UObject/WeakObjectPtr.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

class UImageCropperWidget;

class SImageCropper : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SImageCropper) : _Owner(nullptr) {}
	SLATE_ARGUMENT(UImageCropperWidget*, Owner)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	void OnMouseCaptureLost(const FCaptureLostEvent& CaptureLostEvent) override;
	FReply OnTouchStarted(const FGeometry& MyGeometry, const FPointerEvent& TouchEvent) override;
	FReply OnTouchMoved(const FGeometry& MyGeometry, const FPointerEvent& TouchEvent) override;
	FReply OnTouchEnded(const FGeometry& MyGeometry, const FPointerEvent& TouchEvent) override;

	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

	FSlateBrush& GetImageBrush() { return ImageBrush; }
	bool IsDragging() const { return bDragging; }
	int32 GetActiveTouchCount() const { return ActiveTouches.Num(); }

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;

private:
	// The owner when it lives and has a texture.
	UImageCropperWidget* GetActiveOwner() const;
	// The two fingers with the lowest pointer indices, when at least two are down.
	bool GetPinchPair(FVector2D& OutA, FVector2D& OutB) const;

	TWeakObjectPtr<UImageCropperWidget> Owner;
	// Its resource and size are set at each paint.
	mutable FSlateBrush ImageBrush;
	bool bDragging = false;
	FVector2D LastMousePosition = FVector2D::ZeroVector;
	// One entry per finger down on the widget: its local position.
	TMap<uint32, FVector2D> ActiveTouches;
};
