/*
 * Maps a tree of widget objects onto Slate widgets. TakeWidget() builds the Slate widget on
 * demand, caches it and copies the object's properties to it; the setters store a value and repeat
 * that copy, so they work before the build as well as after it. Panels tie parent and child
 * together through slots, and the canvas panel mirrors its slots in a Slate canvas. A user widget
 * wraps its root widget, receives key and mouse releases from its Slate face, and can sit directly
 * in the game window's layer instead of a panel.
 */
#include "Blueprint/UserWidget.h"
#include "Components/CanvasPanel.h"
#include "Components/Widget.h"
#include "GameWindow.h"
#include "UObject/Reflection.h"

KESTO_IMPLEMENT_ENUM(ESlateVisibility, "/Script/UMG")
{
	B.Value(ESlateVisibility::Visible, "Visible");
	B.Value(ESlateVisibility::Collapsed, "Collapsed");
	B.Value(ESlateVisibility::Hidden, "Hidden");
	B.Value(ESlateVisibility::HitTestInvisible, "HitTestInvisible");
	B.Value(ESlateVisibility::SelfHitTestInvisible, "SelfHitTestInvisible");
}

KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FGetLinearColor, "/Script/UMG")

KESTO_IMPLEMENT_CLASS(UWidget, "/Script/UMG", CLASS_Abstract)
{
	B.Property(&UWidget::Visibility, "Visibility", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&UWidget::bIsEnabled, "bIsEnabled", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Property(&UWidget::Slot, "Slot", UP::Instanced);
}

KESTO_IMPLEMENT_CLASS(UPanelSlot, "/Script/UMG", CLASS_None)
{
	B.Property(&UPanelSlot::Parent, "Parent", UP::None);
	B.Property(&UPanelSlot::Content, "Content", UP::None);
}

KESTO_IMPLEMENT_CLASS(UPanelWidget, "/Script/UMG", CLASS_Abstract)
{
	B.Property(&UPanelWidget::Slots, "Slots", UP::Instanced);
}

KESTO_IMPLEMENT_CLASS(UCanvasPanelSlot, "/Script/UMG", CLASS_None)
{
	B.Property(&UCanvasPanelSlot::bAutoSize, "bAutoSize", UP::EditAnywhere);
	B.Property(&UCanvasPanelSlot::ZOrder, "ZOrder", UP::EditAnywhere);
}

KESTO_IMPLEMENT_CLASS(UCanvasPanel, "/Script/UMG", CLASS_None)
{
}

KESTO_IMPLEMENT_CLASS(UUserWidget, "/Script/UMG", CLASS_None)
{
	B.Property(&UUserWidget::RootWidget, "RootWidget", UP::Instanced);
	// OnKeyUp() raises the event by this name, so the two strings have to agree.
	B.Event<&UUserWidget::OnKeyUp>("OnKeyUp", FUNC_BlueprintEvent, {});
	B.Event<&UUserWidget::OnMouseButtonUp>("OnMouseButtonUp", FUNC_BlueprintEvent, {});
}

namespace
{
	// A user widget's Slate face: its root widget's, with the input a user widget handles
	// itself handed to it (while it lives).
	class SObjectWidget : public SCompoundWidget
	{
	public:
		SLATE_BEGIN_ARGS(SObjectWidget) {}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_END_ARGS()

		void Construct(const FArguments& InArgs, UUserWidget* InWidget)
		{
			Widget = InWidget;
			ChildSlot[InArgs._Content];
		}
		FReply OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override
		{
			UUserWidget* Object = Widget.Get();
			return Object != nullptr ? Object->NativeOnKeyUp(MyGeometry, InKeyEvent) : FReply::Unhandled();
		}
		FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override
		{
			UUserWidget* Object = Widget.Get();
			return Object != nullptr ? Object->NativeOnMouseButtonUp(MyGeometry, MouseEvent) : FReply::Unhandled();
		}

	private:
		// Weak, because the Slate widget may outlive the object; input is then reported as
		// unhandled.
		TWeakObjectPtr<UUserWidget> Widget;
	};
}

// UWidget

EVisibility UWidget::ConvertVisibility(ESlateVisibility In)
{
	switch (In)
	{
	case ESlateVisibility::Collapsed: return EVisibility::Collapsed;
	case ESlateVisibility::Hidden: return EVisibility::Hidden;
	case ESlateVisibility::HitTestInvisible: return EVisibility::HitTestInvisible;
	case ESlateVisibility::SelfHitTestInvisible: return EVisibility::SelfHitTestInvisible;
	default: return EVisibility::Visible;
	}
}

TSharedRef<SWidget> UWidget::TakeWidget()
{
	if (MyOwnedWidget.IsValid())
	{
		return MyOwnedWidget.ToSharedRef();
	}
	TSharedRef<SWidget> Built = RebuildWidget();
	MyOwnedWidget = Built;
	// Has to be set before SynchronizeProperties(), which reaches the Slate widget through this
	// pointer. OnWidgetRebuilt() comes last, so it finds the widget with its properties applied.
	MyWidget = Built;
	SynchronizeProperties();
	OnWidgetRebuilt();
	return Built;
}

TSharedRef<SWidget> UWidget::RebuildWidget() { return SNullWidget::NullWidget; }

FGeometry UWidget::GetCachedGeometry() const
{
	TSharedPtr<SWidget> Widget = MyWidget.Pin();
	return Widget.IsValid() ? Widget->GetCachedGeometry() : FGeometry();
}

void UWidget::ReleaseSlateResources(bool)
{
	MyOwnedWidget.Reset();
	MyWidget.Reset();
}

void UWidget::SynchronizeProperties()
{
	if (TSharedPtr<SWidget> Widget = MyWidget.Pin())
	{
		// The null widget is one shared object, so hiding or disabling it here would affect all
		// its other users.
		if (Widget != SNullWidget::NullWidget)
		{
			Widget->SetVisibility(ConvertVisibility(Visibility));
			Widget->SetEnabled(bIsEnabled);
			Widget->SetClipping(Clipping);
		}
	}
}

void UWidget::SetVisibility(ESlateVisibility InVisibility)
{
	Visibility = InVisibility;
	SynchronizeProperties();
}

void UWidget::SetClipping(EWidgetClipping InClipping)
{
	Clipping = InClipping;
	SynchronizeProperties();
}

void UWidget::SetIsEnabled(bool bInIsEnabled)
{
	bIsEnabled = bInIsEnabled;
	SynchronizeProperties();
}

UPanelWidget* UWidget::GetParent() const { return Slot != nullptr ? Slot->Parent : nullptr; }

void UWidget::RemoveFromParent()
{
	if (UPanelWidget* Parent = GetParent())
	{
		Parent->RemoveChild(this);
	}
}

void UWidget::BeginDestroy()
{
	MyOwnedWidget.Reset();
	MyWidget.Reset();
	Super::BeginDestroy();
}

void UPanelSlot::ReleaseSlateResources(bool bReleaseChildren)
{
	if (bReleaseChildren && Content != nullptr) Content->ReleaseSlateResources(true);
}

UWidget* UPanelWidget::GetChildAt(int32 Index) const { return Slots.IsValidIndex(Index) ? Slots[Index]->Content : nullptr; }

UPanelSlot* UPanelWidget::AddChild(UWidget* Content)
{
	if (Content == nullptr) return nullptr;
	// Keeps a child in one panel at a time. Adding a child its panel already has moves it to the
	// end: slots A, B become B, A.
	Content->RemoveFromParent();
	UPanelSlot* NewSlot = NewObject<UPanelSlot>(this, GetSlotClass());
	NewSlot->Parent = this;
	NewSlot->Content = Content;
	Content->Slot = NewSlot;
	Slots.Add(NewSlot);
	// Called once the links are set, since the canvas reads the slot's Content.
	OnSlotAdded(NewSlot);
	return NewSlot;
}

bool UPanelWidget::RemoveChild(UWidget* Content)
{
	for (int32 Index = 0; Index < Slots.Num(); ++Index)
	{
		if (Slots[Index]->Content == Content)
		{
			UPanelSlot* Removed = Slots[Index];
			// Must run while Content is still set: the canvas finds the Slate widget to remove
			// through it.
			OnSlotRemoved(Removed);
			Slots.RemoveAt(Index);
			Content->Slot = nullptr;
			Removed->Parent = nullptr;
			Removed->Content = nullptr;
			return true;
		}
	}
	return false;
}

// Works from the end, so the slots still waiting keep their index, and through RemoveChild(), so
// each child also loses its link to the slot.
void UPanelWidget::ClearChildren()
{
	while (Slots.Num() > 0) RemoveChild(Slots.Last()->Content);
}

void UPanelWidget::ReleaseSlateResources(bool bReleaseChildren)
{
	Super::ReleaseSlateResources(bReleaseChildren);
	for (UPanelSlot* Each : Slots) Each->ReleaseSlateResources(bReleaseChildren);
}

// Canvas

void UCanvasPanelSlot::SynchronizeProperties()
{
	TSharedPtr<SConstraintCanvas> Slate = Canvas.Pin();
	// Without a built canvas the values just stay in this object; OnSlotAdded() calls this again
	// when the canvas takes the child.
	if (!Slate.IsValid() || Content == nullptr) return;
	if (SConstraintCanvas::FSlot* Target = Slate->FindSlot(Content->GetCachedWidget().Get()))
	{
		Target->Offset = LayoutData.Offsets;
		Target->Anchors = LayoutData.Anchors;
		Target->Alignment = LayoutData.Alignment;
		Target->bAutoSize = bAutoSize;
		Target->ZOrder = ZOrder;
	}
}

void UCanvasPanelSlot::SetPosition(FVector2D Position)
{
	// Position and size share one margin: SetPosition(10, 20) and SetSize(100, 30) leave the
	// offsets 10, 20, 100, 30. SetOffsets() replaces all four.
	LayoutData.Offsets.Left = float(Position.X);
	LayoutData.Offsets.Top = float(Position.Y);
	SynchronizeProperties();
}

void UCanvasPanelSlot::SetSize(FVector2D Size)
{
	LayoutData.Offsets.Right = float(Size.X);
	LayoutData.Offsets.Bottom = float(Size.Y);
	SynchronizeProperties();
}

void UCanvasPanelSlot::SetAnchors(FAnchors InAnchors)
{
	LayoutData.Anchors = InAnchors;
	SynchronizeProperties();
}

void UCanvasPanelSlot::SetAlignment(FVector2D InAlignment)
{
	LayoutData.Alignment = InAlignment;
	SynchronizeProperties();
}

void UCanvasPanelSlot::SetOffsets(FMargin InOffsets)
{
	LayoutData.Offsets = InOffsets;
	SynchronizeProperties();
}

void UCanvasPanelSlot::SetAutoSize(bool bInAutoSize)
{
	bAutoSize = bInAutoSize;
	SynchronizeProperties();
}

void UCanvasPanelSlot::SetZOrder(int32 InZOrder)
{
	ZOrder = InZOrder;
	SynchronizeProperties();
}

// The cast relies on GetSlotClass() naming a canvas slot class for this panel. A null child gives
// null.
UCanvasPanelSlot* UCanvasPanel::AddChildToCanvas(UWidget* Content) { return static_cast<UCanvasPanelSlot*>(AddChild(Content)); }

TSharedRef<SWidget> UCanvasPanel::RebuildWidget()
{
	MyCanvas = SNew(SConstraintCanvas);
	// Children added before the canvas existed were passed over by OnSlotAdded() and get their
	// Slate slots here, so MyCanvas must be set first.
	for (UPanelSlot* Each : Slots) OnSlotAdded(Each);
	return MyCanvas.ToSharedRef();
}

void UCanvasPanel::OnSlotAdded(UPanelSlot* InSlot)
{
	if (!MyCanvas.IsValid() || InSlot->Content == nullptr) return;
	UCanvasPanelSlot* CanvasSlot = static_cast<UCanvasPanelSlot*>(InSlot);
	CanvasSlot->Canvas = MyCanvas;
	// TakeWidget() also caches the child's Slate widget, by which SynchronizeProperties() then
	// looks up the new slot; the order cannot be swapped.
	MyCanvas->AddSlot(InSlot->Content->TakeWidget());
	CanvasSlot->SynchronizeProperties();
}

void UCanvasPanel::OnSlotRemoved(UPanelSlot* InSlot)
{
	if (MyCanvas.IsValid() && InSlot->Content != nullptr)
	{
		if (TSharedPtr<SWidget> Widget = InSlot->Content->GetCachedWidget()) MyCanvas->RemoveSlot(Widget.ToSharedRef());
	}
}

void UCanvasPanel::ReleaseSlateResources(bool bReleaseChildren)
{
	Super::ReleaseSlateResources(bReleaseChildren);
	MyCanvas.Reset();
}

// User widgets

void UUserWidget::SetRootWidget(UWidget* InRoot)
{
	// Shows at the next build; a Slate widget that is already cached keeps its old content.
	RootWidget = InRoot;
}

TSharedRef<SWidget> UUserWidget::RebuildWidget()
{
	return SNew(SObjectWidget, this)[RootWidget != nullptr ? RootWidget->TakeWidget() : SNullWidget::NullWidget];
}

FReply UUserWidget::NativeOnKeyUp(const FGeometry&, const FKeyEvent&)
{
	OnKeyUp();
	// Unhandled even after the event was raised, so the key goes on to the parent widgets.
	return FReply::Unhandled();
}

FReply UUserWidget::NativeOnMouseButtonUp(const FGeometry&, const FPointerEvent&)
{
	OnMouseButtonUp();
	return FReply::Unhandled();
}

void UUserWidget::OnKeyUp() { RaiseEvent(this, FName(TEXT("OnKeyUp"))); }
void UUserWidget::OnMouseButtonUp() { RaiseEvent(this, FName(TEXT("OnMouseButtonUp"))); }

void UUserWidget::OnWidgetRebuilt()
{
	// A rebuild after ReleaseSlateResources() does not run NativeConstruct() again while the flag
	// is set; leaving the viewport clears it.
	if (!bConstructed)
	{
		bConstructed = true;
		NativeConstruct();
	}
}

void UUserWidget::AddToViewport(int32 ZOrder)
{
	// A second call changes nothing, not even the Z order.
	if (bInViewport) return;
	FGameWindow::Get().AddViewportWidgetContent(TakeWidget(), ZOrder);
	bInViewport = true;
}

void UUserWidget::RemoveFromParent()
{
	if (bInViewport)
	{
		// Cleared before NativeDestruct(), so a call back into this method from there does not
		// take this branch again.
		bInViewport = false;
		// Get() would open a new window if the old one is already gone.
		if (FGameWindow::Exists())
		{
			if (TSharedPtr<SWidget> Widget = GetCachedWidget()) FGameWindow::Get().RemoveViewportWidgetContent(Widget.ToSharedRef());
		}
		if (bConstructed)
		{
			bConstructed = false;
			NativeDestruct();
		}
		return;
	}
	Super::RemoveFromParent();
}

void UUserWidget::ReleaseSlateResources(bool bReleaseChildren)
{
	Super::ReleaseSlateResources(bReleaseChildren);
	// The root hangs on no panel slot of this widget, so the base class does not reach it.
	if (bReleaseChildren && RootWidget != nullptr) RootWidget->ReleaseSlateResources(true);
}

UUserWidget* CreateWidget(UObject* OwningObject, UClass* UserWidgetClass, FName WidgetName)
{
	// A null class, one not derived from UUserWidget or an abstract one gives null; the check also
	// makes the cast below valid.
	if (UserWidgetClass == nullptr || !UserWidgetClass->IsChildOf(UUserWidget::StaticClass()) || UserWidgetClass->HasAnyClassFlags(CLASS_Abstract))
	{
		return nullptr;
	}
	return static_cast<UUserWidget*>(NewObject<UObject>(OwningObject != nullptr ? OwningObject : GetTransientPackage(), UserWidgetClass, WidgetName));
}
