#pragma once

// A widget made of widgets: its root widget is what it shows. AddToViewport puts it in
// the game window's viewport layer (made on first use), filling the viewport.

#include "CoreMinimal.h"
#include "Components/Widget.h"

class UUserWidget : public UWidget
{
	KESTO_DECLARE_CLASS(UUserWidget, UWidget)

public:
	UWidget* GetRootWidget() const { return RootWidget; }
	void SetRootWidget(UWidget* InRoot);

	void AddToViewport(int32 ZOrder = 0);
	void RemoveFromParent() override;
	bool IsInViewport() const { return bInViewport; }
	void ReleaseSlateResources(bool bReleaseChildren) override;

	// Called when the widget is first built and when it leaves the viewport.
	virtual void NativeConstruct() {}
	virtual void NativeDestruct() {}

	// A key or mouse button released over the widget (its Slate widget has the focus or
	// the pointer). The base raises content's "OnKeyUp" / "OnMouseButtonUp" (without
	// arguments: geometry and events are not reflected) and answers unhandled.
	virtual FReply NativeOnKeyUp(const FGeometry& InGeometry, const FKeyEvent& InKeyEvent);
	virtual FReply NativeOnMouseButtonUp(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent);
	void OnKeyUp();
	void OnMouseButtonUp();

	UWidget* RootWidget = nullptr;

protected:
	TSharedRef<SWidget> RebuildWidget() override;
	void OnWidgetRebuilt() override;

private:
	bool bInViewport = false;
	bool bConstructed = false;
};

// Makes a widget of a class; the owner is its outer (a world, a game instance, a widget).
UUserWidget* CreateWidget(UObject* OwningObject, UClass* UserWidgetClass, FName WidgetName = FName());
template <typename T>
T* CreateWidget(UObject* OwningObject, UClass* UserWidgetClass = T::StaticClass(), FName WidgetName = FName())
{
	return static_cast<T*>(CreateWidget(OwningObject, UserWidgetClass, WidgetName));
}
