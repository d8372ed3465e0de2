#pragma once

// The UMG face of the log window: a switcher with a portrait and a landscape window,
// showing the one that fits the game viewport. The switcher owns the view settings both
// windows share, loads them from the save slot "BLoggerSave" when built and saves them
// when destroyed.

#include "BLoggerStyles.h"
#include "Components/Widget.h"
#include "CoreMinimal.h"
#include "LogViewSettings.h"
#include "SLogWidget.h"
#include "Widgets/Layout/SWidgetSwitcher.h"

class FViewport;

class SLogWidgetSwitcher : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SLogWidgetSwitcher) : _bPortrait(false) {}
	SLATE_ARGUMENT(bool, bPortrait)
	SLATE_ARGUMENT(TSharedPtr<const FBLoggerStyleSource>, StyleSet)
	SLATE_END_ARGS()

	~SLogWidgetSwitcher() override;
	void Construct(const FArguments& InArgs);
	void SetPortrait(bool bInPortrait);
	int32 GetActiveIndex() const { return ActiveIndex; }

	const FLogViewSettings& GetViewSettings() const { return ViewSettings; }
	TSharedPtr<SLogWidget> GetLogWidget(bool bPortraitWindow) const { return bPortraitWindow ? PortraitWidget : LandscapeWidget; }
	TSharedPtr<SWidgetSwitcher> WidgetSwitcher;

private:
	void LoadViewSettings();

	int32 ActiveIndex = 1;
	FLogViewSettings ViewSettings;
	TSharedPtr<const FBLoggerStyleSource> StyleSet;
	TSharedPtr<SLogWidget> PortraitWidget;
	TSharedPtr<SLogWidget> LandscapeWidget;
};

class ULogWidget : public UWidget
{
	KESTO_DECLARE_CLASS(ULogWidget, UWidget)

public:
	ULogWidget();
	void ReleaseSlateResources(bool bReleaseChildren) override;
	void BeginDestroy() override;
	TSharedPtr<SLogWidgetSwitcher> GetSwitcher() const { return Switcher; }
	bool IsPortrait() const { return bPortrait; }

	UBLoggerStyles* GlobalBLoggerStyle = nullptr;

protected:
	TSharedRef<SWidget> RebuildWidget() override;

private:
	void OnViewportResized(FViewport* Viewport, uint32 Unused);

	TSharedPtr<SLogWidgetSwitcher> Switcher;
	bool bPortrait = false;
	FDelegateHandle ResizeHandle;
};
