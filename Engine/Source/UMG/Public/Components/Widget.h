#pragma once

// A UObject face of a Slate widget. TakeWidget builds the Slate widget once (RebuildWidget,
// then SynchronizeProperties, then OnWidgetRebuilt) and hands out the same one until
// ReleaseSlateResources drops it.

#include "CoreMinimal.h"
#include "Layout/Geometry.h"
#include "UObject/Object.h"
#include "Widgets/SWidget.h"

class UPanelSlot;
class UPanelWidget;

enum class ESlateVisibility : uint8
{
	Visible,
	Collapsed,
	Hidden,
	HitTestInvisible,
	SelfHitTestInvisible,
};
KESTO_DECLARE_ENUM(ESlateVisibility)

class UWidget : public UObject
{
	KESTO_DECLARE_CLASS(UWidget, UObject)

public:
	TSharedRef<SWidget> TakeWidget();
	TSharedPtr<SWidget> GetCachedWidget() const { return MyWidget.Pin(); }
	// The geometry of the Slate widget's last paint.
	FGeometry GetCachedGeometry() const;
	virtual void ReleaseSlateResources(bool bReleaseChildren);
	virtual void SynchronizeProperties();

	ESlateVisibility GetVisibility() const { return Visibility; }
	void SetVisibility(ESlateVisibility InVisibility);
	EWidgetClipping GetClipping() const { return Clipping; }
	void SetClipping(EWidgetClipping InClipping);
	bool GetIsEnabled() const { return bIsEnabled; }
	void SetIsEnabled(bool bInIsEnabled);
	UPanelWidget* GetParent() const;
	virtual void RemoveFromParent();
	void BeginDestroy() override;

	ESlateVisibility Visibility = ESlateVisibility::Visible;
	bool bIsEnabled = true;
	EWidgetClipping Clipping = EWidgetClipping::Inherit;
	UPanelSlot* Slot = nullptr;

	static EVisibility ConvertVisibility(ESlateVisibility Visibility);

protected:
	virtual TSharedRef<SWidget> RebuildWidget();
	virtual void OnWidgetRebuilt() {}

	// What TakeWidget built; the holder (a parent panel, the viewport) keeps it alive.
	TWeakPtr<SWidget> MyWidget;
	// Keeps the built widget while nothing else holds it.
	TSharedPtr<SWidget> MyOwnedWidget;
};

class UPanelSlot : public UObject
{
	KESTO_DECLARE_CLASS(UPanelSlot, UObject)

public:
	UPanelWidget* Parent = nullptr;
	UWidget* Content = nullptr;
	virtual void SynchronizeProperties() {}
	virtual void ReleaseSlateResources(bool bReleaseChildren);
};

class UPanelWidget : public UWidget
{
	KESTO_DECLARE_CLASS(UPanelWidget, UWidget)

public:
	int32 GetChildrenCount() const { return Slots.Num(); }
	UWidget* GetChildAt(int32 Index) const;
	UPanelSlot* AddChild(UWidget* Content);
	bool RemoveChild(UWidget* Content);
	void ClearChildren();
	void ReleaseSlateResources(bool bReleaseChildren) override;

	TArray<UPanelSlot*> Slots;

protected:
	virtual UClass* GetSlotClass() const { return UPanelSlot::StaticClass(); }
	virtual void OnSlotAdded(UPanelSlot*) {}
	virtual void OnSlotRemoved(UPanelSlot*) {}
};

// A property binding's getter of a linear colour (bound by name to a function of an object).
DECLARE_DYNAMIC_DELEGATE_RetVal(FLinearColor, FGetLinearColor);
