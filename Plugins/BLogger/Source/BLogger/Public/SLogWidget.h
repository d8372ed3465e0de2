#pragma once

// The log window: buttons, the filter bar, the list of loaded entries that pass the
// filters and the counts; a portrait layout (two columns, no counts) and a landscape one.
// Once a second it asks the logger how many entries it holds and reloads (auto refresh)
// or shows the number in the refresh button.

#include "BLoggerStyles.h"
#include "BLoggerTypes.h"
#include "CoreMinimal.h"
#include "LogViewSettings.h"
#include "SLogFilterBar.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/SHeaderRow.h"
#include "Widgets/Views/SListView.h"

// Where a window reads its style: the style asset while it lives, else a default style.
class FBLoggerStyleSource
{
public:
	explicit FBLoggerStyleSource(UBLoggerStyles* InAsset = nullptr);
	const FBLoggerStyleSet& Get() const;
	bool HasAsset() const { return Asset.IsValid(); }
	static FBLoggerStyleSet MakeDefaultStyleSet();

private:
	TWeakObjectPtr<UBLoggerStyles> Asset;
	FBLoggerStyleSet Default;
};

class SLogEntriesListViewRow : public SMultiColumnTableRow<TSharedPtr<FLogEntry>>
{
public:
	SLATE_BEGIN_ARGS(SLogEntriesListViewRow) {}
	SLATE_ARGUMENT(TSharedPtr<FLogEntry>, Entry)
	SLATE_ARGUMENT(TSharedPtr<const FBLoggerStyleSource>, StyleSet)
	SLATE_ATTRIBUTE(FText, HighlightText)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs, const TSharedRef<STableViewBase>& InOwnerTableView);
	TSharedRef<SWidget> GenerateWidgetForColumn(const FName& ColumnName) override;

private:
	TSharedPtr<FLogEntry> Entry;
	TSharedPtr<const FBLoggerStyleSource> StyleSet;
	TAttribute<FText> HighlightText;
};

class SLogWidget : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SLogWidget) : _bPortrait(false), _ViewSettings(nullptr) {}
	SLATE_ARGUMENT(bool, bPortrait)
	SLATE_ARGUMENT(FLogViewSettings*, ViewSettings)
	SLATE_ARGUMENT(TSharedPtr<const FBLoggerStyleSource>, StyleSet)
	SLATE_END_ARGS()

	~SLogWidget() override;
	void Construct(const FArguments& InArgs);
	void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override;
	void Refresh(bool bReloadEntries);
	FText GetCountsText() const;
	// The shared record is going: the window stops listening to it and stops checking.
	void DetachViewSettings();

	TArray<TSharedPtr<FLogEntry>> AllEntries;
	TArray<TSharedPtr<FLogEntry>> FilteredEntries;
	int32 TotalEntries = 0;
	int32 NewEntries = 0;

	// Children, for the switcher and tests.
	TSharedPtr<SLogFilterBar> FilterBar;
	TSharedPtr<SCheckBox> AutoRefreshCheckBox;
	TSharedPtr<SCheckBox> ScrollToBottomCheckBox;
	TSharedPtr<SListView<TSharedPtr<FLogEntry>>> ListView;
	TSharedPtr<STextBlock> CountsText;
	TSharedPtr<STextBlock> RefreshButtonText;
	TSharedPtr<SHeaderRow> HeaderRow;
	TSharedPtr<SButton> ClearButton;
	TSharedPtr<SButton> RefreshButton;
	TSharedPtr<SButton> SaveLogButton;
	TSharedPtr<SButton> SaveSelectionButton;

private:
	FReply OnClearLogClicked();
	FReply OnRefreshClicked();
	FReply OnSaveLogClicked();
	FReply OnSaveSelectionClicked();
	void OnAutoRefreshChanged(ECheckBoxState State);
	void OnScrollToBottomChanged(ECheckBoxState State);
	void OnViewSettingsChanged();
	void OnSelectionChanged(TSharedPtr<FLogEntry> Item, ESelectInfo::Type Info);
	TSharedRef<ITableRow> OnGenerateRow(TSharedPtr<FLogEntry> Item, const TSharedRef<STableViewBase>& Owner);
	void SaveEntries(const TArray<TSharedPtr<FLogEntry>>& Entries);
	void UpdateCountsText();

	FLogViewSettings* ViewSettings = nullptr;
	FDelegateHandle ViewSettingsHandle;
	bool bPortrait = false;
	TSharedPtr<const FBLoggerStyleSource> StyleSet;
	// This window's own last check (each window checks once a second on its own).
	double LastCheckTime = 0.0;
	// The logger's clear count at the last reload: a clear elsewhere is seen even when as
	// many new entries arrived as were loaded.
	uint64 LoadedClearCount = 0;
};
