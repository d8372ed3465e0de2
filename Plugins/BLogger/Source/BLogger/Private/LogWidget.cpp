/*
 * Shows the log window in a UMG widget and keeps its layout matched to the shape of the game
 * viewport. ULogWidget builds an SLogWidgetSwitcher on rebuild and forwards a resize to it only
 * when the viewport turns from portrait to landscape or back. The switcher holds both windows at
 * once and owns the view settings they share through a raw pointer. So it must load those settings
 * before it builds the windows, and detach the windows before it dies.
 */
#include "LogWidget.h"

#include "BLogger.h"
#include "BLoggerSave.h"
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "Kismet/GameplayStatics.h"
#include "UObject/ConstructorHelpers.h"
#include "UObject/Reflection.h"

namespace
{
	const TCHAR* const SaveSlotName = TEXT("BLoggerSave");
	const TCHAR* const DefaultStylePath = TEXT("/BLogger/Styles/DA_BLoggerStyles.DA_BLoggerStyles");

	FViewport* GameViewport()
	{
		return GEngine != nullptr && GEngine->GameViewport != nullptr ? GEngine->GameViewport->GetGameViewport() : nullptr;
	}
}

KESTO_IMPLEMENT_CLASS(ULogWidget, BLOGGER_PACKAGE, CLASS_None)
{
	// Another asset assigned here takes effect at the next RebuildWidget, where the style source
	// is made from it.
	B.Property(&ULogWidget::GlobalBLoggerStyle, "GlobalBLoggerStyle", UP::EditAnywhere | UP::BlueprintReadWrite);
}

ULogWidget::ULogWidget()
{
	// An object finder may run only inside a constructor; being static, it looks the asset up once
	// for all instances. If the asset is missing, Object is null and the style source falls back
	// to its default.
	static ConstructorHelpers::FObjectFinder<UBLoggerStyles> DefaultStyle(DefaultStylePath);
	GlobalBLoggerStyle = DefaultStyle.Object;
}

TSharedRef<SWidget> ULogWidget::RebuildWidget()
{
	// While a switcher exists OnViewportResized keeps bPortrait current. It ignores resizes
	// without one, so the shape is measured again here.
	if (!Switcher.IsValid())
	{
		if (FViewport* Viewport = GameViewport())
		{
			if (!ResizeHandle.IsValid())
			{
				// Bound once per widget, however often it is rebuilt.
				ResizeHandle = FViewport::ViewportResizedEvent.AddUObject(this, &ULogWidget::OnViewportResized);
			}
			// Width over height: 1080x1920 gives 0.5625 and is portrait, while a square viewport
			// gives 1.0 and counts as landscape.
			bPortrait = Viewport->GetDesiredAspectRatio() < 1.0f;
		}
	}
	// The rows read the style through the source: while the asset lives its style, once it
	// is gone (or when there is none) a default one, never a dangling pointer.
	Switcher = SNew(SLogWidgetSwitcher).bPortrait(bPortrait).StyleSet(MakeShared<const FBLoggerStyleSource>(GlobalBLoggerStyle));
	return Switcher.ToSharedRef();
}

void ULogWidget::OnViewportResized(FViewport*, uint32)
{
	// The event is shared by all viewports, so the arguments are ignored and the game viewport
	// itself is asked.
	FViewport* Viewport = GameViewport();
	if (!Switcher.IsValid() || Viewport == nullptr) return;
	const bool bNowPortrait = Viewport->GetDesiredAspectRatio() < 1.0f;
	if (bNowPortrait != bPortrait)
	{
		bPortrait = bNowPortrait;
		Switcher->SetPortrait(bPortrait);
	}
}

void ULogWidget::ReleaseSlateResources(bool bReleaseChildren)
{
	Super::ReleaseSlateResources(bReleaseChildren);
	// If this is the last reference, the switcher's destructor runs now and saves the view
	// settings. The resize binding stays, which is why OnViewportResized tests the switcher.
	Switcher.Reset();
}

void ULogWidget::BeginDestroy()
{
	if (ResizeHandle.IsValid())
	{
		FViewport::ViewportResizedEvent.Remove(ResizeHandle);
		ResizeHandle = FDelegateHandle();
	}
	Switcher.Reset();
	Super::BeginDestroy();
}

// The switcher

void SLogWidgetSwitcher::Construct(const FArguments& InArgs)
{
	// Must come first: the windows read the initial state of their check boxes from ViewSettings
	// while they are built.
	LoadViewSettings();
	StyleSet = InArgs._StyleSet;
	ActiveIndex = InArgs._bPortrait ? 0 : 1;
	// The slot order is fixed by ActiveIndex: portrait is 0, landscape is 1.
	ChildSlot[SAssignNew(WidgetSwitcher, SWidgetSwitcher).WidgetIndex(TAttribute<int32>::Create([this]() { return GetActiveIndex(); }))
		+ SWidgetSwitcher::Slot()[SAssignNew(PortraitWidget, SLogWidget).bPortrait(true).ViewSettings(&ViewSettings).StyleSet(StyleSet)]
		+ SWidgetSwitcher::Slot()[SAssignNew(LandscapeWidget, SLogWidget).bPortrait(false).ViewSettings(&ViewSettings).StyleSet(StyleSet)]];
}

void SLogWidgetSwitcher::LoadViewSettings()
{
	// On each early return the defaults of FLogViewSettings stay: both boxes checked, all seven
	// verbosity bits set (127) and no filtered categories.
	if (!UGameplayStatics::DoesSaveGameExist(SaveSlotName, 0)) return;
	USaveGame* Loaded = UGameplayStatics::LoadGameFromSlot(SaveSlotName, 0);
	if (Loaded == nullptr || !Loaded->IsA(UBLoggerSave::StaticClass())) return;
	const UBLoggerSave* Save = static_cast<const UBLoggerSave*>(Loaded);
	ViewSettings.SetFilteredCategories(Save->FilteredCategories);
	ViewSettings.SetVerbosityFilterMask(Save->VerbosityFilterMask);
	ViewSettings.SetIsAutoRefreshChecked(Save->IsAutoRefreshChecked);
	ViewSettings.SetIsScrollToBottomChecked(Save->IsScrollToBottomChecked);
}

void SLogWidgetSwitcher::SetPortrait(bool bInPortrait)
{
	ActiveIndex = bInPortrait ? 0 : 1;
	// The window shown again filters by what its controls now say (the other may have
	// changed the filters while it was hidden).
	TSharedPtr<SLogWidget> Shown = bInPortrait ? PortraitWidget : LandscapeWidget;
	// False filters the entries this window already loaded; newer ones arrive through its own
	// Tick.
	if (Shown.IsValid()) Shown->Refresh(false);
}

SLogWidgetSwitcher::~SLogWidgetSwitcher()
{
	// The windows may outlive this record (anyone may hold them): they let go of it first.
	for (const TSharedPtr<SLogWidget>& Window : {PortraitWidget, LandscapeWidget})
	{
		if (Window.IsValid()) Window->DetachViewSettings();
	}
	UBLoggerSave* Save = static_cast<UBLoggerSave*>(UGameplayStatics::CreateSaveGameObject(UBLoggerSave::StaticClass()));
	if (Save == nullptr) return;
	// SearchText is not copied, so a search lasts no longer than the switcher.
	Save->FilteredCategories = ViewSettings.FilteredCategories;
	Save->VerbosityFilterMask = ViewSettings.VerbosityFilterMask;
	Save->IsAutoRefreshChecked = ViewSettings.IsAutoRefreshChecked;
	Save->IsScrollToBottomChecked = ViewSettings.IsScrollToBottomChecked;
	UGameplayStatics::SaveGameToSlot(Save, SaveSlotName, 0);
}
