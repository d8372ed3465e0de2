/*
 * Holds the filter state of the log view and the bar that edits it: a search box, a verbosity menu
 * and a category menu. User input goes through the FLogViewSettings setters, which broadcast
 * OnChanged only for a real change, and then reaches the owner through the OnFilterChanged
 * callback. The two filters work in opposite senses: a set verbosity bit shows entries, while a
 * listed category is hidden. PassesFilter also feeds the menus' counts, so these have to be reset
 * before the entries are filtered anew.
 */
#include "BLoggerSettings.h"
#include "Internationalization/Text.h"
#include "LogViewSettings.h"
#include "SLogFilterBar.h"
#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	// Ignores letter case but not order: the same names in another order count as a change.
	bool SameCategories(const TArray<FString>& A, const TArray<FString>& B)
	{
		if (A.Num() != B.Num()) return false;
		for (int32 I = 0; I < A.Num(); ++I)
			if (!A[I].Equals(B[I], ESearchCase::IgnoreCase)) return false;
		return true;
	}

	FText RowLabel(const FText& Name, int32 Count)
	{
		return FText::Format(NSLOCTEXT("SVerbosityFilterComboBox", "VerbosityListViewRowFormat", "{0} ({1})"), Name, FText::AsNumber(Count));
	}

	// The menu's list shows every row (up to twelve, then it scrolls).
	TSharedRef<SWidget> MenuList(const TSharedRef<SWidget>& All, const TSharedRef<SWidget>& List, const TArray<TSharedPtr<FText>>* Items)
	{
		// The All box lies outside the list, so it stays in view while the rows scroll.
		return SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().Padding(FMargin(4.0f, 2.0f))[All]
			+ SVerticalBox::Slot().AutoHeight()
				[SNew(SBox).MinDesiredWidth(200.0f).HeightOverride(TAttribute<float>::Create([Items]() {
					// Evaluated through an attribute, so the menu grows with the list. No items
					// give 24 units, five give 120, and twenty stop at 288. Items is kept as a raw
					// pointer and has to outlive the widget; both menus pass a member array.
					return 24.0f * float(FMath::Clamp(Items->Num(), 1, 12));
				}))[List]];
	}
}

void FLogViewSettings::SetIsScrollToBottomChecked(bool bValue)
{
	// Returning early on an equal value keeps a listener that writes the same value back from
	// setting off an endless round of broadcasts.
	if (IsScrollToBottomChecked == bValue) return;
	IsScrollToBottomChecked = bValue;
	OnChanged.Broadcast();
}

void FLogViewSettings::SetIsAutoRefreshChecked(bool bValue)
{
	if (IsAutoRefreshChecked == bValue) return;
	IsAutoRefreshChecked = bValue;
	OnChanged.Broadcast();
}

void FLogViewSettings::SetFilteredCategories(const TArray<FString>& Value)
{
	// A list that differs only in letter case is not stored, as the filter treats both alike.
	if (SameCategories(FilteredCategories, Value)) return;
	FilteredCategories = Value;
	OnChanged.Broadcast();
}

void FLogViewSettings::SetVerbosityFilterMask(uint32 Value)
{
	// Each set bit lets one verbosity through, so 0 hides all entries.
	if (VerbosityFilterMask == Value) return;
	VerbosityFilterMask = Value;
	OnChanged.Broadcast();
}

void FLogViewSettings::SetSearchText(const FString& Value)
{
	// Compares exactly, unlike the search box handler, so a direct caller can change the letter
	// case alone.
	if (SearchText.Equals(Value, ESearchCase::CaseSensitive)) return;
	SearchText = Value;
	OnChanged.Broadcast();
}

// True means hidden. An empty list therefore shows all categories, and one seen for the first time
// starts visible.
bool FLogViewSettings::IsCategoryFiltered(const FString& Category) const
{
	return FilteredCategories.ContainsByPredicate([&Category](const FString& C) { return C.Equals(Category, ESearchCase::IgnoreCase); });
}

// Verbosity menu

void SVerbosityFilterComboBox::Construct(const FArguments& InArgs)
{
	ViewSettings = InArgs._ViewSettings;
	OnFilterChanged = InArgs._OnFilterChanged;
	// Looked up by name at run time. If the enum is not found, the menu has no rows and only the
	// All box remains.
	VerbosityEnum = FindFirstObject<UEnum>(TEXT("EVerbosity"));
	if (VerbosityEnum != nullptr)
	{
		// Without NoVerbosity (index 0) and the hidden last entry.
		for (int32 Index = 1; Index <= VerbosityEnum->NumEnums() - 2; ++Index)
		{
			// The text is kept culture-invariant because ValueOf turns it back into an enum value
			// by name; a translated label would not be found.
			VerbosityItems.Add(MakeShared<FText>(FText::AsCultureInvariant(VerbosityEnum->GetNameStringByIndex(Index))));
		}
	}
	// 127 is the seven lowest bits set. The box is checked only when the mask is exactly that; one
	// missing bit leaves it unchecked.
	SAssignNew(AllCheckBox, SCheckBox)
		.IsChecked(ViewSettings->VerbosityFilterMask == 127 ? ECheckBoxState::Checked : ECheckBoxState::Unchecked)
		.OnCheckStateChanged([this](ECheckBoxState State) { OnAllCheckChanged(State); })
		[SNew(STextBlock).Text(NSLOCTEXT("SVerbosityFilterComboBox", "AllCheckBoxLabel", "All"))];
	// The list view keeps a pointer to VerbosityItems, so a refresh reads the array as it is then.
	SAssignNew(ListView, SListView<TSharedPtr<FText>>)
		.ListItemsSource(&VerbosityItems)
		.ItemHeight(24.0f)
		.SelectionMode(ESelectionMode::None)
		.OnGenerateRow([this](TSharedPtr<FText> Item, const TSharedRef<STableViewBase>& Owner) { return OnGenerateRow(Item, Owner); });
	ChildSlot[SAssignNew(ComboButton, SComboButton)
			.ButtonContent(SNew(STextBlock).Text(NSLOCTEXT("SVerbosityFilterComboBox", "VerbosityComboButtonLabel", "Verbosity")))
			.MenuContent(MenuList(AllCheckBox.ToSharedRef(), ListView.ToSharedRef(), &VerbosityItems))];
}

// Gives -1 for a missing enum, item or name. Callers have to test for it before using the value as
// a bit: cast to uint32 it would have all bits set and match any verbosity.
int64 SVerbosityFilterComboBox::ValueOf(const TSharedPtr<FText>& Item) const
{
	if (VerbosityEnum == nullptr || !Item.IsValid()) return -1;
	const int32 Index = VerbosityEnum->GetIndexByNameString(Item->ToString());
	return Index == INDEX_NONE ? -1 : VerbosityEnum->GetValueByIndex(Index);
}

TSharedRef<ITableRow> SVerbosityFilterComboBox::OnGenerateRow(TSharedPtr<FText> Item, const TSharedRef<STableViewBase>& Owner)
{
	const int64 Value = ValueOf(Item);
	// FindRef gives 0 for a verbosity not counted yet, so the row still gets a label.
	const int32 Count = Counts.FindRef(int32(Value));
	const bool bChecked = Value >= 0 && (ViewSettings->VerbosityFilterMask & uint32(Value)) != 0;
	return SNew(STableRow<TSharedPtr<FText>>, Owner)
		.Padding(FMargin(4.0f, 2.0f))
		[SNew(SCheckBox)
				.IsChecked(bChecked ? ECheckBoxState::Checked : ECheckBoxState::Unchecked)
				.OnCheckStateChanged([this, Item](ECheckBoxState State) { OnVerbosityCheckChanged(State, Item); })
				[SNew(STextBlock).Text(RowLabel(*Item, Count))]];
}

// An undetermined state leaves the mask alone. The refresh is there because the change affects the
// boxes of all rows, not just the one clicked.
void SVerbosityFilterComboBox::OnAllCheckChanged(ECheckBoxState State)
{
	if (State == ECheckBoxState::Unchecked) ViewSettings->SetVerbosityFilterMask(0);
	else if (State == ECheckBoxState::Checked) ViewSettings->SetVerbosityFilterMask(127);
	if (OnFilterChanged) OnFilterChanged();
	ListView->RequestListRefresh();
}

// With a mask of 127, unchecking a row whose value is 8 gives 119, and checking it again restores
// 127. An item without a value leaves the mask unchanged. The All box is not touched here;
// SyncFromSettings sets it from the mask.
void SVerbosityFilterComboBox::OnVerbosityCheckChanged(ECheckBoxState State, TSharedPtr<FText> Item)
{
	const int64 Value = ValueOf(Item);
	uint32 Mask = ViewSettings->VerbosityFilterMask;
	if (Value >= 0)
	{
		if (State == ECheckBoxState::Checked) Mask |= uint32(Value);
		else if (State == ECheckBoxState::Unchecked) Mask &= ~uint32(Value);
	}
	ViewSettings->SetVerbosityFilterMask(Mask);
	if (OnFilterChanged) OnFilterChanged();
}

void SVerbosityFilterComboBox::Count(int32 Verbosity)
{
	Counts.FindOrAdd(Verbosity) += 1;
	// The counts are part of the row labels, so each change asks for the rows to be refreshed.
	ListView->RequestListRefresh();
}

void SVerbosityFilterComboBox::ResetCounts()
{
	Counts.Empty();
	ListView->RequestListRefresh();
}

// Brings the widgets in line after the settings were changed from elsewhere; it reads the settings
// and does not write them.
void SVerbosityFilterComboBox::SyncFromSettings()
{
	AllCheckBox->SetIsChecked(ViewSettings->VerbosityFilterMask == 127 ? ECheckBoxState::Checked : ECheckBoxState::Unchecked);
	ListView->RequestListRefresh();
}

// Category menu

void SCategoryFilterComboBox::Construct(const FArguments& InArgs)
{
	ViewSettings = InArgs._ViewSettings;
	OnFilterChanged = InArgs._OnFilterChanged;
	// AllCategories holds the names and CategoryItems the row texts, in the same order;
	// AddCategory extends both to keep them in step.
	for (const FString& Category : AllCategories) CategoryItems.Add(MakeShared<FText>(FText::FromString(Category)));
	SAssignNew(AllCheckBox, SCheckBox)
		.IsChecked(ViewSettings->FilteredCategories.Num() == 0 ? ECheckBoxState::Checked : ECheckBoxState::Unchecked)
		.OnCheckStateChanged([this](ECheckBoxState State) { OnAllCheckChanged(State); })
		[SNew(STextBlock).Text(NSLOCTEXT("SCategoryFilterComboBox", "AllCheckBoxLabel", "All"))];
	SAssignNew(ListView, SListView<TSharedPtr<FText>>)
		.ListItemsSource(&CategoryItems)
		.ItemHeight(24.0f)
		.SelectionMode(ESelectionMode::None)
		.OnGenerateRow([this](TSharedPtr<FText> Item, const TSharedRef<STableViewBase>& Owner) { return OnGenerateRow(Item, Owner); });
	ChildSlot[SAssignNew(ComboButton, SComboButton)
			.ButtonContent(SNew(STextBlock).Text(NSLOCTEXT("SCategoryFilterComboBox", "CategoryComboButtonLabel", "Category")))
			.MenuContent(MenuList(AllCheckBox.ToSharedRef(), ListView.ToSharedRef(), &CategoryItems))];
}

// Adds without looking for a duplicate, so the caller has to check first, as PassesFilter does;
// otherwise the menu shows two rows for one category.
void SCategoryFilterComboBox::AddCategory(const FString& Category)
{
	AllCategories.Add(Category);
	CategoryItems.Add(MakeShared<FText>(FText::FromString(Category)));
	ListView->RequestListRefresh();
}

TSharedRef<ITableRow> SCategoryFilterComboBox::OnGenerateRow(TSharedPtr<FText> Item, const TSharedRef<STableViewBase>& Owner)
{
	const FString Name = Item->ToString();
	const int32 Count = Counts.FindRef(Name);
	// Inverted against the settings: a checked row is one whose name is not in the list.
	const bool bChecked = !ViewSettings->IsCategoryFiltered(Name);
	return SNew(STableRow<TSharedPtr<FText>>, Owner)
		.Padding(FMargin(4.0f, 2.0f))
		[SNew(SCheckBox)
				.IsChecked(bChecked ? ECheckBoxState::Checked : ECheckBoxState::Unchecked)
				.OnCheckStateChanged([this, Item](ECheckBoxState State) { OnCategoryCheckChanged(State, Item); })
				[SNew(STextBlock).Text(FText::Format(NSLOCTEXT("SCategoryFilterComboBox", "CategoryListViewRowFormat", "{0} ({1})"), *Item,
					FText::AsNumber(Count)))]];
}

// Unchecking hides the categories known at this moment. One that first appears later is not in the
// copied list and so is shown. Checking empties the list, which shows all of them.
void SCategoryFilterComboBox::OnAllCheckChanged(ECheckBoxState State)
{
	if (State == ECheckBoxState::Unchecked) ViewSettings->SetFilteredCategories(AllCategories);
	else if (State == ECheckBoxState::Checked && ViewSettings->FilteredCategories.Num() > 0) ViewSettings->SetFilteredCategories(TArray<FString>());
	if (OnFilterChanged) OnFilterChanged();
	ListView->RequestListRefresh();
}

void SCategoryFilterComboBox::OnCategoryCheckChanged(ECheckBoxState State, TSharedPtr<FText> Item)
{
	const FString Name = Item->ToString();
	// Works on a copy because the setter compares the new list with the stored one: edited in
	// place, the two would be equal and OnChanged would not be broadcast.
	TArray<FString> Filtered = ViewSettings->FilteredCategories;
	if (State == ECheckBoxState::Checked && ViewSettings->IsCategoryFiltered(Name))
	{
		// Removes each spelling of the name, since one left over in another letter case would
		// still hide the category.
		Filtered.RemoveAll([&Name](const FString& C) { return C.Equals(Name, ESearchCase::IgnoreCase); });
		ViewSettings->SetFilteredCategories(Filtered);
	}
	else if (State == ECheckBoxState::Unchecked && !ViewSettings->IsCategoryFiltered(Name))
	{
		// Reached only when no spelling of the name is listed yet, so this handler adds no
		// duplicates.
		Filtered.Add(Name);
		ViewSettings->SetFilteredCategories(Filtered);
	}
	if (OnFilterChanged) OnFilterChanged();
}

void SCategoryFilterComboBox::Count(const FString& Category)
{
	Counts.FindOrAdd(Category) += 1;
	ListView->RequestListRefresh();
}

void SCategoryFilterComboBox::ResetCounts()
{
	// Only the numbers go; the rows and the known categories stay.
	Counts.Empty();
	ListView->RequestListRefresh();
}

void SCategoryFilterComboBox::SyncFromSettings()
{
	AllCheckBox->SetIsChecked(ViewSettings->FilteredCategories.Num() == 0 ? ECheckBoxState::Checked : ECheckBoxState::Unchecked);
	ListView->RequestListRefresh();
}

// Filter bar

void SLogFilterBar::Construct(const FArguments& InArgs)
{
	ViewSettings = InArgs._ViewSettings;
	OnFilterChanged = InArgs._OnFilterChanged;
	bPortrait = InArgs._bPortrait;
	// The shares add up to 1 in both layouts: 0.5, 0.25 and 0.25 in portrait, 0.8, 0.1 and 0.1
	// otherwise, which gives the menus more room on a narrow screen.
	ChildSlot[SNew(SHorizontalBox)
		+ SHorizontalBox::Slot().FillWidth(bPortrait ? 0.5f : 0.8f)
			[SAssignNew(SearchBox, SSearchBox).OnTextChanged([this](const FText& Text) { OnSearchTextChanged(Text); })]
		+ SHorizontalBox::Slot().FillWidth(bPortrait ? 0.25f : 0.1f)
			[SAssignNew(VerbosityComboBox, SVerbosityFilterComboBox).ViewSettings(ViewSettings).OnFilterChanged([this] { OnMenuFilterChanged(); })]
		+ SHorizontalBox::Slot().FillWidth(bPortrait ? 0.25f : 0.1f)
			[SAssignNew(CategoryComboBox, SCategoryFilterComboBox).ViewSettings(ViewSettings).OnFilterChanged([this] { OnMenuFilterChanged(); })]];
	// Comes after both menus are built, because the text handler resets their counts and so needs
	// them to exist.
	SearchBox->SetText(FText::FromString(ViewSettings->SearchText));
}

// More than a test: it also registers the entry's category and counts the entry. Call it once per
// entry in each filtering pass, or the menus show too high a number.
bool SLogFilterBar::PassesFilter(const FLogEntry& Entry)
{
	// Letter case is ignored, so the first spelling seen becomes the menu row for later ones too.
	if (!CategoryComboBox->AllCategories.ContainsByPredicate([&Entry](const FString& C) { return C.Equals(Entry.LogCategory, ESearchCase::IgnoreCase); }))
	{
		CategoryComboBox->AddCategory(Entry.LogCategory);
	}
	// Counted before the filter is applied, so the menus also show how many entries a hidden
	// verbosity or category has.
	VerbosityComboBox->Count(int32(Entry.Verbosity));
	CategoryComboBox->Count(Entry.LogCategory);
	// All three filters have to let the entry through. With a mask of 119, an entry of value 8
	// fails (8 & 119 is 0); a value of 0 has no bit to match and fails under any mask.
	return !ViewSettings->IsCategoryFiltered(Entry.LogCategory) && (uint32(Entry.Verbosity) & ViewSettings->VerbosityFilterMask) != 0
		// The search text is lower case and the comparison ignores (ASCII) case, so the
		// content need not be lowered first.
		&& (ViewSettings->SearchText.IsEmpty() || Entry.Content.Contains(ViewSettings->SearchText, ESearchCase::IgnoreCase));
}

void SLogFilterBar::ResetCounts()
{
	VerbosityComboBox->ResetCounts();
	CategoryComboBox->ResetCounts();
}

void SLogFilterBar::SyncFromSettings()
{
	// Setting the same text does not write the settings back, even if the text handler runs,
	// because that handler compares before it stores.
	SearchBox->SetText(FText::FromString(ViewSettings->SearchText));
	VerbosityComboBox->SyncFromSettings();
	CategoryComboBox->SyncFromSettings();
}

void SLogFilterBar::OnSearchTextChanged(const FText& NewText)
{
	const FString Lower = NewText.ToString().ToLower();
	// Typing the same word in other letter case is no new search, so the setting stays as it is.
	// The reset and the callback below run regardless.
	if (!Lower.Equals(ViewSettings->SearchText, ESearchCase::IgnoreCase))
	{
		ViewSettings->SetSearchText(Lower);
	}
	ResetCounts();
	if (OnFilterChanged) OnFilterChanged();
}

// Both menus report here after changing the settings. The reset comes before the callback: if the
// owner runs its entries through PassesFilter there, they would otherwise be added to the old
// counts.
void SLogFilterBar::OnMenuFilterChanged()
{
	ResetCounts();
	if (OnFilterChanged) OnFilterChanged();
}
