/*
 * Declares a canvas panel whose children are placed by anchors, offsets and alignment. The panel
 * names UCanvasPanelSlot as its slot class, the slot keeps the layout values on the object side,
 * and its setters pass them to the SConstraintCanvas it points to. That pointer is weak, so a slot
 * does not keep the Slate canvas alive.
 */
#pragma once

#include "CoreMinimal.h"
#include "Components/Widget.h"
#include "Widgets/Layout/SConstraintCanvas.h"

struct FAnchorData
{
	// On an axis whose two anchors coincide, these are a position and a size, so the default is a
	// 100 by 30 box at the anchor. On a stretched axis they are margins from both anchors.
	FMargin Offsets = FMargin(0.0f, 0.0f, 100.0f, 30.0f);
	FAnchors Anchors;
	FVector2D Alignment = FVector2D::ZeroVector;
};

class UCanvasPanelSlot : public UPanelSlot
{
	KESTO_DECLARE_CLASS(UCanvasPanelSlot, UPanelSlot)

public:
	FAnchorData LayoutData;
	bool bAutoSize = false;
	int32 ZOrder = 0;

	void SetPosition(FVector2D Position);
	void SetSize(FVector2D Size);
	void SetAnchors(FAnchors Anchors);
	void SetAlignment(FVector2D Alignment);
	void SetOffsets(FMargin Offsets);
	void SetAutoSize(bool bInAutoSize);
	void SetZOrder(int32 InZOrder);
	void SynchronizeProperties() override;

	// The Slate slot this writes to (set by the canvas).
	TWeakPtr<SConstraintCanvas> Canvas;
};

class UCanvasPanel : public UPanelWidget
{
	KESTO_DECLARE_CLASS(UCanvasPanel, UPanelWidget)

public:
	UCanvasPanelSlot* AddChildToCanvas(UWidget* Content);
	TSharedPtr<SConstraintCanvas> GetCanvasWidget() const { return MyCanvas; }
	void ReleaseSlateResources(bool bReleaseChildren) override;

protected:
	TSharedRef<SWidget> RebuildWidget() override;
	UClass* GetSlotClass() const override { return UCanvasPanelSlot::StaticClass(); }
	void OnSlotAdded(UPanelSlot* InSlot) override;
	void OnSlotRemoved(UPanelSlot* InSlot) override;

private:
	TSharedPtr<SConstraintCanvas> MyCanvas;
};
