/*
 * Runs a separate Slate window that shows a UMG widget, and an actor that makes such a widget
 * during play. CreateControlWindow builds from the title, size, position and topmost settings as
 * they stand, so later changes to them wait for the next build. MyWindow is the shared state:
 * opening fills it, while a rebuild, a system close, the actor's end of play and the widget's
 * destruction empty it through DestroyControlWindow.
 */
#include "ControlWindow.h"

#include "Framework/Application/SlateApplication.h"
#include "GameFramework/PlayerController.h"
#include "Kismet/GameplayStatics.h"
#include "Modules/ModuleManager.h"
#include "UObject/Reflection.h"

#define SPECTATORCONTROLWINDOW_PACKAGE "/Script/SpectatorControlWindow"

IMPLEMENT_MODULE(FDefaultModuleImpl, SpectatorControlWindow)

KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FOnControlWindowActivated, SPECTATORCONTROLWINDOW_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FOnControlWindowDeActivated, SPECTATORCONTROLWINDOW_PACKAGE)

KESTO_IMPLEMENT_CLASS(UControlWindow, SPECTATORCONTROLWINDOW_PACKAGE, CLASS_None)
{
	const auto Edit = UP::EditAnywhere | UP::BlueprintReadWrite;
	B.Property(&UControlWindow::ControlWindowTitle, "ControlWindowTitle", Edit);
	B.Property(&UControlWindow::ControlWindowSize, "ControlWindowSize", Edit);
	B.Property(&UControlWindow::ControlWindowPosition, "ControlWindowPosition", Edit);
	B.Property(&UControlWindow::bSetFocusToPlayerDirectlyAfterInput, "bSetFocusToPlayerDirectlyAfterInput", Edit);
	B.Property(&UControlWindow::AlwaysOnTop, "AlwaysOnTop", Edit);
	B.Property(&UControlWindow::bControlWindowCreated, "bControlWindowCreated", UP::None);
	B.Property(&UControlWindow::OnControlWindowActivated, "OnControlWindowActivated", UP::BlueprintAssignable);
	B.Property(&UControlWindow::OnControlWindowDeActivated, "OnControlWindowDeActivated", UP::BlueprintAssignable);
	B.Function<&UControlWindow::BringToFront>("BringToFront", FUNC_BlueprintCallable | FUNC_Final, {"Force"});
	B.Function<&UControlWindow::CreateControlWindow>("CreateControlWindow", FUNC_BlueprintCallable | FUNC_Final, {});
	B.Function<&UControlWindow::DestroyControlWindow>("DestroyControlWindow", FUNC_BlueprintCallable | FUNC_Final, {});
	B.Function<&UControlWindow::RebuildControlWindow>("RebuildControlWindow", FUNC_BlueprintCallable | FUNC_Final, {});
	B.Function<&UControlWindow::ResizeWindow>("ResizeWindow", FUNC_BlueprintCallable | FUNC_Final, {"NewSize"});
	B.Function<&UControlWindow::SendToBack>("SendToBack", FUNC_BlueprintCallable | FUNC_Final, {});
	B.Function<&UControlWindow::SetIsStandAloneGame>("SetIsStandAloneGame", FUNC_BlueprintCallable | FUNC_Final | FUNC_Protected, {"bIsStandAlone"});
	B.Function<&UControlWindow::SetWindowPosition>("SetWindowPosition", FUNC_BlueprintCallable | FUNC_Final, {"X", "Y"});
}

KESTO_IMPLEMENT_CLASS(AControlWindowActor, SPECTATORCONTROLWINDOW_PACKAGE, CLASS_None)
{
	B.Property(&AControlWindowActor::ControlWindow, "ControlWindow", UP::BlueprintReadOnly);
	B.Property(&AControlWindowActor::ControlWindowWidget, "ControlWindowWidget", UP::EditAnywhere | UP::BlueprintReadWrite);
	B.Function<&AControlWindowActor::GenerateWindow>("GenerateWindow", FUNC_BlueprintCallable | FUNC_Final | FUNC_Protected,
		{"windowSize", "windowPosition"});
	B.Function<&AControlWindowActor::SetControlWindowPosition>("SetControlWindowPosition", FUNC_BlueprintCallable | FUNC_Final | FUNC_Protected,
		{"X", "Y"});
}

KESTO_IMPLEMENT_CLASS(UControlWindowManager, SPECTATORCONTROLWINDOW_PACKAGE, CLASS_None) {}

UControlWindow::UControlWindow()
{
	ControlWindowTitle = FText::AsCultureInvariant(TEXT("Control Window"));
	// A user widget is by default not hit-testable itself, just its children are. Visible lets a
	// mouse release over its bare area reach NativeOnMouseButtonUp.
	SetVisibility(ESlateVisibility::Visible);
}

// Returns a window that is neither registered nor shown yet. Position and size go in as units that
// get multiplied by the display scale: at 144 DPI (scale 1.5) position (20, 10) opens at pixel
// (30, 15).
TSharedRef<SWindow> UControlWindow::BuildWindow()
{
	TSharedRef<SWindow> Window = SNew(SWindow)
									 .Title(ControlWindowTitle)
									 .ScreenPosition(FVector2D(float(ControlWindowPosition.X), float(ControlWindowPosition.Y)))
									 .ClientSize(FVector2D(float(ControlWindowSize.X), float(ControlWindowSize.Y)))
									 .AutoCenter(EAutoCenter::None)
									 .SizingRule(ESizingRule::FixedSize)
									 .SupportsTransparency(EWindowTransparency::PerWindow)
									 .InitialOpacity(1.0f)
									 .IsTopmostWindow(AlwaysOnTop)
									 .FocusWhenFirstShown(false)
									 .ActivationPolicy(EWindowActivationPolicy::FirstShown)
									 .UseOSWindowBorder(false)
									 .HasCloseButton(false)
									 .SupportsMaximize(false);
	Window->SetViewportSizeDrivenByWindow(false);
	// The window can outlive the widget through a shared pointer held elsewhere, so its callbacks
	// hold the widget weakly and do nothing once it has gone.
	const TWeakObjectPtr<UControlWindow> Weak(this);
	Window->GetOnWindowActivatedEvent().AddLambda([Weak] {
		if (UControlWindow* Self = Weak.Get()) Self->OnControlWindowActivated.Broadcast();
	});
	Window->GetOnWindowDeactivatedEvent().AddLambda([Weak] {
		if (UControlWindow* Self = Weak.Get()) Self->OnControlWindowDeActivated.Broadcast();
	});
	return Window;
}

bool UControlWindow::CreateControlWindow()
{
	// A widget has one window: the one open is closed before the next is made.
	DestroyControlWindow();
	bControlWindowCreated = false;
	MyWindow = BuildWindow();
	FSlateApplication::Create();
	FSlateApplication::Get().AddWindow(MyWindow.ToSharedRef(), true);
	MyWindow->SetContent(TakeWidget());
	MyWindow->ShowWindow();
	const TWeakObjectPtr<UControlWindow> Weak(this);
	// On a system close MyWindow is still this window, so the state is cleared here. When
	// DestroyControlWindow started the close, MyWindow is already null and the callback does
	// nothing; nor can a late callback from a replaced window close its successor.
	MyWindow->SetOnWindowClosed([Weak](const TSharedRef<SWindow>& Closed) {
		UControlWindow* Self = Weak.Get();
		if (Self != nullptr && Self->MyWindow == Closed) Self->DestroyControlWindow();
	});
	UWorld* World = GetWorld();
	// A play-in-editor world has another type and gives false, as does a missing world. This
	// overwrites whatever SetIsStandAloneGame stored before.
	bIsStandAloneGame = World != nullptr && World->WorldType == EWorldType::Game;
	bControlWindowCreated = true;
	return bControlWindowCreated;
}

// Can be called with no window open; then just the flag is cleared. The local pointer keeps the
// window object alive until the native destroy has finished.
void UControlWindow::DestroyControlWindow()
{
	// Taken out first: destroying the window runs its closed callback, which lands here.
	TSharedPtr<SWindow> Window = MoveTemp(MyWindow);
	MyWindow.Reset();
	if (Window.IsValid())
	{
		Window->HideWindow();
		Window->DestroyWindowImmediately();
	}
	bControlWindowCreated = false;
}

void UControlWindow::BringToFront(bool Force)
{
	if (MyWindow.IsValid()) MyWindow->BringToFront(Force);
}

void UControlWindow::RebuildControlWindow() { (void)RebuildWidget(); }

// The window is of fixed size, so a new size means a new window. With none open, the stored
// position stays as it is and the call still opens one.
void UControlWindow::ResizeWindow(FVector2D NewSize)
{
	ControlWindowSize = NewSize;
	if (MyWindow.IsValid())
	{
		// The window answers pixels; the build takes units and scales them by the DPI.
		const float Scale = MyWindow->GetDPIScaleFactor();
		// Must be read before the window goes. At scale 1.5 pixel (600, 300) is stored as (400,
		// 200), which BuildWindow's scaling turns back into (600, 300); the fallback to 1 avoids
		// dividing by zero.
		ControlWindowPosition = MyWindow->GetPositionInScreen() / double(Scale > 0.0f ? Scale : 1.0f);
	}
	DestroyControlWindow();
	CreateControlWindow();
}

// Changes focus, not the stacking order: all users' focus moves to the game viewport.
void UControlWindow::SendToBack()
{
	if (FSlateApplication::IsInitialized()) FSlateApplication::Get().SetAllUserFocusToGameViewport(EFocusCause::SetDirectly);
}

// Takes screen pixels, without the scaling that ControlWindowPosition gets, and leaves that field
// alone. ResizeWindow picks the new place up later, but a plain CreateControlWindow reopens at the
// old one.
void UControlWindow::SetWindowPosition(int32 X, int32 Y)
{
	if (!MyWindow.IsValid()) return;
	MyWindow->MoveWindowTo(FVector2D(float(X), float(Y)));
	MyWindow->HACK_ForceToFront();
	MyWindow->BringToFront(true);
}

void UControlWindow::ReleaseSlateResources(bool bReleaseChildren)
{
	// The window keeps its handle (and shows the widget) until it is destroyed.
	Super::ReleaseSlateResources(bReleaseChildren);
}

// The base call comes first so that the Blueprint event runs while the widget still has focus. Its
// reply is dropped: Handled stops the release from bubbling to parent widgets whatever content
// answered.
FReply UControlWindow::NativeOnKeyUp(const FGeometry& InGeometry, const FKeyEvent& InKeyEvent)
{
	(void)Super::NativeOnKeyUp(InGeometry, InKeyEvent);
	if (bSetFocusToPlayerDirectlyAfterInput) SendToBack();
	return FReply::Handled();
}

FReply UControlWindow::NativeOnMouseButtonUp(const FGeometry& InGeometry, const FPointerEvent& InMouseEvent)
{
	(void)Super::NativeOnMouseButtonUp(InGeometry, InMouseEvent);
	if (bSetFocusToPlayerDirectlyAfterInput) SendToBack();
	return FReply::Handled();
}

void UControlWindow::BeginDestroy()
{
	DestroyControlWindow();
	Super::BeginDestroy();
}

AControlWindowActor::AControlWindowActor() { PrimaryActorTick.bCanEverTick = false; }

// With no class set, the widget from an earlier call opens its window again. The first player's
// cursor is turned on even when no window came of the call.
void AControlWindowActor::GenerateWindow(FVector2D, FVector2D)
{
	if (UClass* WidgetClass = ControlWindowWidget.Get())
	{
		UWorld* World = GetWorld();
		UUserWidget* Made = World != nullptr ? CreateWidget(World, WidgetClass) : nullptr;
		// The made object's class is checked before the cast. Without a world, or when no widget
		// was made, the result is null and ControlWindow is cleared below.
		UControlWindow* NewWidget = Made != nullptr && Made->IsA(UControlWindow::StaticClass()) ? static_cast<UControlWindow*>(Made) : nullptr;
		// The widget made before would keep its window with nobody left to close it.
		if (ControlWindow != nullptr && ControlWindow != NewWidget) ControlWindow->DestroyControlWindow();
		ControlWindow = NewWidget;
	}
	if (ControlWindow != nullptr)
	{
		ControlWindow->CreateControlWindow();
	}
	if (APlayerController* Controller = UGameplayStatics::GetPlayerController(this, 0))
	{
		Controller->bShowMouseCursor = true;
	}
}

void AControlWindowActor::SetControlWindowPosition(int32 X, int32 Y)
{
	if (ControlWindow != nullptr && ControlWindow->GetWindow().IsValid()) ControlWindow->SetWindowPosition(X, Y);
}

void AControlWindowActor::EndPlay(EEndPlayReason::Type Reason)
{
	// The widget's outer is the world, so it can outlive this actor and would leave its window
	// open.
	if (ControlWindow != nullptr) ControlWindow->DestroyControlWindow();
	Super::EndPlay(Reason);
}
