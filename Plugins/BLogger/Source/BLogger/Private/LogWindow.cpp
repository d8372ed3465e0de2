/*
 * Draws one log window and keeps it in step with the logger. Tick polls the logger about once a
 * second; Refresh copies its entry pointers into AllEntries, passes them through the filter bar
 * into FilteredEntries, and the list view turns those into coloured rows. User choices go into the
 * shared FLogViewSettings, whose OnChanged event brings the controls of each attached window back
 * in line. The window only borrows those settings, so their owner must call DetachViewSettings
 * before they go away.
 */
#include "BLoggerSettings.h"
#include "BLoggerSystem.h"
#include "HAL/PlatformTime.h"
#include "Misc/MessageDialog.h"
#include "SLogWidget.h"
#include "Styling/AppStyle.h"
#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SBoxPanel.h"
#include "Widgets/Layout/SScaleBox.h"


// A frame of one-pixel lines in a dark grey around every cell.
FBLoggerStyleSet FBLoggerStyleSource::MakeDefaultStyleSet()
{
	FBLoggerStyleSet Style;
	Style.ListViewRowElementBorderBrush.DrawAs = ESlateBrushDrawType::Border;
	// A border margin is a fraction of the brush's image size; with Slate's default of 32 units,
	// 1/32 gives a line one unit wide.
	Style.ListViewRowElementBorderBrush.Margin = FMargin(1.0f / 32.0f);
	Style.ListViewRowElementBorderBrush.TintColor = FSlateColor(FLinearColor(0.02f, 0.02f, 0.02f, 1.0f));
	return Style;
}

namespace
{
	// A channel of 128 becomes about 0.502, where FLinearColor's own conversion from FColor would
	// decode sRGB and give about 0.216.
	FLinearColor ToLinear(const FColor& C)
	{
		// The channels divided by 255 as they are (no sRGB decoding).
		return FLinearColor(C.R / 255.0f, C.G / 255.0f, C.B / 255.0f, C.A / 255.0f);
	}
}

// The default is built even when an asset is given, so that Get has something to return once the
// asset is gone.
FBLoggerStyleSource::FBLoggerStyleSource(UBLoggerStyles* InAsset) : Asset(InAsset), Default(MakeDefaultStyleSet()) {}

// The answer can change between calls, and the reference may point into the asset, so callers
// should ask again at each use rather than keep it.
const FBLoggerStyleSet& FBLoggerStyleSource::Get() const
{
	UBLoggerStyles* Styles = Asset.Get();
	return Styles != nullptr ? Styles->StyleSet : Default;
}

// Rows

void SLogEntriesListViewRow::Construct(const FArguments& InArgs, const TSharedRef<STableViewBase>& InOwnerTableView)
{
	Entry = InArgs._Entry;
	// Guarantees a non-null source, which the brush lambda of each cell dereferences without a
	// test.
	StyleSet = InArgs._StyleSet.IsValid() ? InArgs._StyleSet : MakeShared<const FBLoggerStyleSource>();
	HighlightText = InArgs._HighlightText;
	// Must come last: the base class generates the cells during its Construct, and
	// GenerateWidgetForColumn reads the members set above.
	FSuperRowType::Construct(FSuperRowType::FArguments(), InOwnerTableView);
}

TSharedRef<SWidget> SLogEntriesListViewRow::GenerateWidgetForColumn(const FName& ColumnName)
{
	// The names compared here must match the column ids added in SLogWidget::Construct; an unknown
	// id yields an empty cell.
	FString Text;
	const bool bContent = ColumnName == FName(TEXT("Content"));
	if (ColumnName == FName(TEXT("Timestamp"))) Text = Entry->TimeStamp.ToString();
	else if (ColumnName == FName(TEXT("Origin"))) Text = Entry->Origin;
	else if (ColumnName == FName(TEXT("Category"))) Text = Entry->LogCategory;
	else if (ColumnName == FName(TEXT("Verbosity")))
	{
		// A value that is no single enumerator (bits combined) has no name: empty.
		const UEnum* Enum = FindFirstObject<UEnum>(TEXT("EVerbosity"));
		if (Enum == nullptr || !Enum->FindNameStringByValue(Text, int64(Entry->Verbosity))) Text.Reset();
	}
	else if (bContent) Text = Entry->Content;
	else return SNullWidget::NullWidget;

	// The colour is fixed when the cell is made, so a changed colour setting shows only in rows
	// generated later.
	const FLinearColor Color = ToLinear(UBLoggerSystem::GetVerbosityColor(Entry->Verbosity));
	TSharedRef<STextBlock> Block = SNew(STextBlock).Text(FText::FromString(Text)).ColorAndOpacity(FSlateColor(Color));
	// Only the content cell wraps and highlights the search text; the other columns keep the plain
	// block.
	if (bContent)
	{
		Block = SNew(STextBlock).Text(FText::FromString(Text)).ColorAndOpacity(FSlateColor(Color)).AutoWrapText(true).HighlightText(HighlightText);
	}
	// The lambda captures this shared copy instead of the row, so the source lives as long as the
	// border that asks it for a brush.
	TSharedPtr<const FBLoggerStyleSource> Style = StyleSet;
	return SNew(SBox)[SNew(SBorder)
			.BorderImage(TAttribute<const FSlateBrush*>::Create([Style]() { return &Style->Get().ListViewRowElementBorderBrush; }))
			.Padding(FMargin(4.0f, 2.0f))[Block]];
}

// The window

SLogWidget::~SLogWidget()
{
	// The subscribed lambda holds a raw pointer to this window, so it must be removed before the
	// window dies. After DetachViewSettings the pointer is null and nothing is touched.
	if (ViewSettings != nullptr) ViewSettings->OnChanged.Remove(ViewSettingsHandle);
}

void SLogWidget::Construct(const FArguments& InArgs)
{
	bPortrait = InArgs._bPortrait;
	ViewSettings = InArgs._ViewSettings;
	check(ViewSettings != nullptr);
	StyleSet = InArgs._StyleSet.IsValid() ? InArgs._StyleSet : MakeShared<const FBLoggerStyleSource>();
	// The handler uses the check boxes and the filter bar, so no settings change may be broadcast
	// until the tree below is built.
	ViewSettingsHandle = ViewSettings->OnChanged.AddLambda([this] { OnViewSettingsChanged(); });
	// The UI scale is read once, here; a later change affects only windows built afterwards.
	const UBLoggerSettings* Settings = GetDefault<UBLoggerSettings>();

	SAssignNew(HeaderRow, SHeaderRow);
	auto Column = [this](const TCHAR* Id, FText Label, float Weight) {
		HeaderRow->AddColumn(SHeaderRow::Column(FName(Id)).FillWidth(Weight).DefaultLabel(Label)[SNew(STextBlock).Text(Label)]);
	};
	if (bPortrait)
	{
		Column(TEXT("Category"), NSLOCTEXT("SLogWidget", "LogEntriesListViewCategoryColumnHeader", "Category"), 0.15f);
		Column(TEXT("Content"), NSLOCTEXT("SLogWidget", "LogEntriesListViewContentColumnHeader", "Content"), 0.85f);
	}
	else
	{
		// Fill widths are relative shares, not percentages: these add up to 1.2, so Content gets
		// 0.75 / 1.2 = 62.5% of the width.
		Column(TEXT("Timestamp"), NSLOCTEXT("SLogWidget", "LogEntriesListViewTimestampColumnHeader", "Timestamp"), 0.10f);
		Column(TEXT("Origin"), NSLOCTEXT("SLogWidget", "LogEntriesListViewOriginColumnHeader", "Origin"), 0.20f);
		Column(TEXT("Category"), NSLOCTEXT("SLogWidget", "LogEntriesListViewCategoryColumnHeader", "Category"), 0.075f);
		Column(TEXT("Verbosity"), NSLOCTEXT("SLogWidget", "LogEntriesListViewVerbosityColumnHeader", "Verbosity"), 0.075f);
		Column(TEXT("Content"), NSLOCTEXT("SLogWidget", "LogEntriesListViewContentColumnHeader", "Content"), 0.75f);
	}

	// Stores the new button in the given member and also returns it, so it can be placed straight
	// into a slot.
	auto Button = [](TSharedPtr<SButton>& Out, TSharedRef<SWidget> Content, FOnClicked Handler) {
		return SAssignNew(Out, SButton).HAlign(HAlign_Center).VAlign(VAlign_Center).OnClicked(Handler)[Content];
	};
	// The list view reads FilteredEntries in place through a pointer, so that array must stay a
	// member and each change to it needs a RequestListRefresh. The filter bar's callback refilters
	// without reloading. In portrait the counts text is still created but collapsed, so code that
	// updates it needs no special case.
	ChildSlot[SNew(SScaleBox)
			.HAlign(HAlign_Fill)
			.VAlign(VAlign_Fill)
			.Stretch(EStretch::UserSpecified)
			.UserSpecifiedScale(bPortrait ? Settings->PortraitUIScale : Settings->LandscapeUIScale)
			[SNew(SBorder)
					.BorderImage(FAppStyle::GetBrush("ToolPanel.GroupBorder"))
					.BorderBackgroundColor(FLinearColor(0, 0, 0, 1))
					.Padding(FMargin(4.0f))
					[SNew(SVerticalBox)
						+ SVerticalBox::Slot().AutoHeight()
							[SNew(SHorizontalBox)
								+ SHorizontalBox::Slot().AutoWidth()[Button(ClearButton, SNew(STextBlock).Text(NSLOCTEXT("SLogWidget", "ClearLogButtonLabel", "Clear Log")), [this] { return OnClearLogClicked(); })]
								+ SHorizontalBox::Slot().AutoWidth()[Button(RefreshButton, SAssignNew(RefreshButtonText, STextBlock).Text(NSLOCTEXT("SLogWidget", "RefreshButtonLabel", "Refresh")), [this] { return OnRefreshClicked(); })]
								+ SHorizontalBox::Slot().AutoWidth()[Button(SaveLogButton, SNew(STextBlock).Text(NSLOCTEXT("SLogWidget", "SaveLogButtonLabel", "Save Log")), [this] { return OnSaveLogClicked(); })]
								+ SHorizontalBox::Slot().AutoWidth()[Button(SaveSelectionButton, SNew(STextBlock).Text(NSLOCTEXT("SLogWidget", "SaveSelectionButtonLabel", "Save Selection")), [this] { return OnSaveSelectionClicked(); })]]
						+ SVerticalBox::Slot().AutoHeight()
							[SAssignNew(FilterBar, SLogFilterBar).ViewSettings(ViewSettings).bPortrait(bPortrait).OnFilterChanged([this] { Refresh(false); })]
						+ SVerticalBox::Slot().FillHeight(0.8f)
							[SNew(SBorder)
									.BorderImage(FAppStyle::GetBrush("ToolPanel.GroupBorder"))
									.BorderBackgroundColor(FLinearColor(0, 0, 0, 1))
									.Padding(FMargin(0.0f))
									[SAssignNew(ListView, SListView<TSharedPtr<FLogEntry>>)
											.ListItemsSource(&FilteredEntries)
											.ItemHeight(24.0f)
											.SelectionMode(ESelectionMode::Multi)
											.OnGenerateRow([this](TSharedPtr<FLogEntry> Item, const TSharedRef<STableViewBase>& Owner) { return OnGenerateRow(Item, Owner); })
											.OnSelectionChanged([this](TSharedPtr<FLogEntry> Item, ESelectInfo::Type Info) { OnSelectionChanged(Item, Info); })
											.HeaderRow(HeaderRow)]]
						+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(4.0f, 2.0f)).VAlign(VAlign_Center)
							[SNew(SHorizontalBox)
								+ SHorizontalBox::Slot().AutoWidth().Padding(FMargin(4.0f, 2.0f)).HAlign(HAlign_Left)
									[SAssignNew(AutoRefreshCheckBox, SCheckBox)
											.IsChecked(ViewSettings->IsAutoRefreshChecked ? ECheckBoxState::Checked : ECheckBoxState::Unchecked)
											.OnCheckStateChanged([this](ECheckBoxState State) { OnAutoRefreshChanged(State); })
											[SNew(STextBlock).Text(NSLOCTEXT("SLogWidget", "AutoRefreshCheckBoxLabel", "Auto Refresh"))]]
								+ SHorizontalBox::Slot().AutoWidth().Padding(FMargin(4.0f, 2.0f)).HAlign(HAlign_Left)
									[SAssignNew(ScrollToBottomCheckBox, SCheckBox)
											.IsChecked(ViewSettings->IsScrollToBottomChecked ? ECheckBoxState::Checked : ECheckBoxState::Unchecked)
											.OnCheckStateChanged([this](ECheckBoxState State) { OnScrollToBottomChanged(State); })
											[SNew(STextBlock).Text(NSLOCTEXT("SLogWidget", "ScrollToBottomCheckBoxLabel", "Scroll to Bottom"))]]
								+ SHorizontalBox::Slot().FillWidth(1.0f).Padding(FMargin(4.0f, 2.0f)).HAlign(HAlign_Right)
									[SAssignNew(CountsText, STextBlock)
											.Text(GetCountsText())
											.Visibility(bPortrait ? EVisibility::Collapsed : EVisibility::Visible)]]]]];
}

// From here on Tick and Refresh return at once and the check box handlers store nothing: the
// window keeps showing what it last held.
void SLogWidget::DetachViewSettings()
{
	if (ViewSettings != nullptr) ViewSettings->OnChanged.Remove(ViewSettingsHandle);
	ViewSettings = nullptr;
}

void SLogWidget::Tick(const FGeometry&, const double, const float)
{
	if (ViewSettings == nullptr)
	{
		return;
	}
	const double Now = FPlatformTime::Seconds();
	// Zero means never checked, so the first tick looks at the logger immediately; later checks
	// wait until more than a second has passed.
	if (LastCheckTime != 0.0 && Now - LastCheckTime <= 1.0)
	{
		return;
	}
	LastCheckTime = Now;
	const int32 Held = UBLoggerSystem::GetEntries().Num();
	// After a clear elsewhere every entry the logger holds is new to this window.
	const bool bCleared = UBLoggerSystem::GetClearCount() != LoadedClearCount;
	// With 120 entries loaded and 125 held, 5 are new. After a clear and 3 fresh entries the
	// difference would be -117 and hide them, so all 3 held count as new.
	NewEntries = bCleared ? Held : Held - TotalEntries;
	if (NewEntries > 0)
	{
		// Without auto refresh the list stays as it is and the button shows how many entries wait,
		// such as "Refresh (5)".
		if (AutoRefreshCheckBox->IsChecked())
		{
			Refresh(true);
		}
		else
		{
			RefreshButtonText->SetText(FText::AsCultureInvariant(FString::Printf(TEXT("Refresh (%d)"), NewEntries)));
		}
	}
	UpdateCountsText();
}

// True takes a new snapshot from the logger and then filters it; false only filters the snapshot
// already loaded, which is enough when a filter changed.
void SLogWidget::Refresh(bool bReloadEntries)
{
	if (ViewSettings == nullptr)
	{
		return;
	}
	if (bReloadEntries)
	{
		// Time order, ties in logging order: the logger's order is kept among equal times.
		AllEntries = UBLoggerSystem::GetEntryPointers();
		// Compares neighbours and stops at the first step back: times 1, 2, 2, 3 need no sort,
		// while 1, 3, 2 do.
		bool bInOrder = true;
		for (int32 Index = 1; Index < AllEntries.Num() && bInOrder; ++Index)
		{
			bInOrder = !(AllEntries[Index]->TimeStamp < AllEntries[Index - 1]->TimeStamp);
		}
		// The logger appends in time order unless a time went back: sort only then.
		if (!bInOrder)
		{
			AllEntries.StableSort([](const TSharedPtr<FLogEntry>& A, const TSharedPtr<FLogEntry>& B) { return A->TimeStamp < B->TimeStamp; });
		}
		// These values describe the snapshot just taken, and Tick compares the logger against
		// them. They must change together with AllEntries, or entries would be reported as new
		// twice or missed.
		TotalEntries = AllEntries.Num();
		NewEntries = 0;
		LoadedClearCount = UBLoggerSystem::GetClearCount();
		RefreshButtonText->SetText(NSLOCTEXT("SLogWidget", "RefreshButtonLabel", "Refresh"));
	}
	// PassesFilter adds to the menu counts as it tests, so without this reset each refilter would
	// add the same entries again: 10 would become 20.
	FilterBar->ResetCounts();
	FilteredEntries.Reset();
	for (const TSharedPtr<FLogEntry>& Entry : AllEntries)
	{
		// Called exactly once for each loaded entry, including those that fail, because the counts
		// cover all loaded entries.
		if (FilterBar->PassesFilter(*Entry))
		{
			FilteredEntries.Add(Entry);
		}
	}
	// Done after the loop, so that the bottom is the end of the new list.
	if (ScrollToBottomCheckBox->IsChecked())
	{
		ListView->ScrollToBottom();
	}
	ListView->RequestListRefresh();
	UpdateCountsText();
}

// Gives text such as "12 entries (2 selected) out of 50 total", where the total is what this
// window loaded, not what the logger holds now. It is also called while Construct is still
// building the tree, when ListView may not be set yet.
FText SLogWidget::GetCountsText() const
{
	return FText::AsCultureInvariant(FString::Printf(TEXT("%d entries (%d selected) out of %d total"), FilteredEntries.Num(),
		ListView.IsValid() ? ListView->GetNumItemsSelected() : 0, TotalEntries));
}

void SLogWidget::UpdateCountsText()
{
	if (CountsText.IsValid()) CountsText->SetText(GetCountsText());
}

FReply SLogWidget::OnClearLogClicked()
{
	// Empties the logger itself, not just this view. The reload below also takes over the new
	// clear count, so Tick does not mistake this clear for one made elsewhere; the other window
	// notices it by its own count.
	UBLoggerSystem::ClearLog();
	FilterBar->ResetCounts();
	Refresh(true);
	return FReply::Handled();
}

FReply SLogWidget::OnRefreshClicked()
{
	Refresh(true);
	return FReply::Handled();
}

FReply SLogWidget::OnSaveLogClicked()
{
	// Saves every loaded entry, whether or not it passes the current filters.
	SaveEntries(AllEntries);
	return FReply::Handled();
}

FReply SLogWidget::OnSaveSelectionClicked()
{
	// Oldest first; equal times in the order they were logged (the loaded order).
	TArray<TSharedPtr<FLogEntry>> Selected;
	// Walks the loaded entries instead of asking the list for its selection, because the selected
	// set carries no dependable order.
	for (const TSharedPtr<FLogEntry>& Entry : AllEntries)
	{
		if (ListView->IsItemSelected(Entry)) Selected.Add(Entry);
	}
	// With nothing selected no file is written; otherwise the result would be a log holding no
	// entries.
	if (Selected.Num() > 0)
	{
		SaveEntries(Selected);
	}
	return FReply::Handled();
}

void SLogWidget::SaveEntries(const TArray<TSharedPtr<FLogEntry>>& Entries)
{
	// The path is read at the moment of saving. One message covers each way the save can fail,
	// including a path that leads out of the log directory.
	if (!UBLoggerSystem::SaveEntriesToLogFile(GetDefault<UBLoggerSettings>()->LogFilePath, Entries))
	{
		FMessageDialog::Open(EAppMsgType::Ok, NSLOCTEXT("SLogWidget", "SaveLogDialogFileError", "Failed to open the specified file for saving!"));
	}
}

void SLogWidget::OnAutoRefreshChanged(ECheckBoxState State)
{
	// The setter broadcasts a real change, which updates the same check box in the other window
	// through OnViewSettingsChanged.
	if (ViewSettings != nullptr) ViewSettings->SetIsAutoRefreshChecked(State == ECheckBoxState::Checked);
}

void SLogWidget::OnScrollToBottomChanged(ECheckBoxState State)
{
	// Ticking the box scrolls at once instead of waiting for the next Refresh.
	if (State == ECheckBoxState::Checked)
	{
		ListView->ScrollToBottom();
	}
	if (ViewSettings != nullptr) ViewSettings->SetIsScrollToBottomChecked(State == ECheckBoxState::Checked);
}

// Setting a check box from code does not call its change handler, so this cannot loop back into
// the settings. The list is not refiltered here: the window in use does that through its filter
// bar's callback, and the hidden one when SetPortrait shows it.
void SLogWidget::OnViewSettingsChanged()
{
	AutoRefreshCheckBox->SetIsChecked(ViewSettings->IsAutoRefreshChecked ? ECheckBoxState::Checked : ECheckBoxState::Unchecked);
	ScrollToBottomCheckBox->SetIsChecked(ViewSettings->IsScrollToBottomChecked ? ECheckBoxState::Checked : ECheckBoxState::Unchecked);
	FilterBar->SyncFromSettings();
}

void SLogWidget::OnSelectionChanged(TSharedPtr<FLogEntry>, ESelectInfo::Type) { UpdateCountsText(); }

// The highlight text is an attribute that reads the shared search text when asked, so existing
// rows follow a new search without being rebuilt. Once the settings are detached it yields empty
// text.
TSharedRef<ITableRow> SLogWidget::OnGenerateRow(TSharedPtr<FLogEntry> Item, const TSharedRef<STableViewBase>& Owner)
{
	// The rows belong to this window's list, so they never outlive it.
	return SNew(SLogEntriesListViewRow, Owner)
		.Entry(Item)
		.StyleSet(StyleSet)
		.HighlightText(TAttribute<FText>::Create([this]() {
			return ViewSettings != nullptr ? FText::AsCultureInvariant(ViewSettings->SearchText) : FText::GetEmpty();
		}));
}
