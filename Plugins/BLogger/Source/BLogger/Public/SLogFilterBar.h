/*
 * Declares the controls that decide which loaded entries a log window lists. For each refresh the
 * window calls ResetCounts and then PassesFilter once per loaded entry, so counting and filtering
 * share one pass. A change made by the user reaches the window through OnFilterChanged, while
 * SyncFromSettings runs when the shared settings have changed, possibly from the other window.
 */
#pragma once

// The filter bar of a log window: a search box and two menus (verbosities, categories)
// whose rows show how many loaded entries each has. The choices live in the shared
// FLogViewSettings.

#include "BLoggerTypes.h"
#include "CoreMinimal.h"
#include "LogViewSettings.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Views/SListView.h"

class UEnum;
using FOnFilterChanged = TFunction<void()>;

// Verbosities are single bits, so the whole choice fits in VerbosityFilterMask: 127 has all seven
// set, and 111 is the same without Warning (16).
class SVerbosityFilterComboBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SVerbosityFilterComboBox) : _ViewSettings(nullptr) {}
	SLATE_ARGUMENT(FLogViewSettings*, ViewSettings)
	SLATE_EVENT(FOnFilterChanged, OnFilterChanged)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	void Count(int32 Verbosity);
	void ResetCounts();
	void SyncFromSettings();

	TMap<int32, int32> Counts;
	// A list view needs pointer-like items, so each label is wrapped in a shared pointer.
	TArray<TSharedPtr<FText>> VerbosityItems;
	const UEnum* VerbosityEnum = nullptr;
	TSharedPtr<SCheckBox> AllCheckBox;
	TSharedPtr<SListView<TSharedPtr<FText>>> ListView;
	TSharedPtr<SComboButton> ComboButton;

private:
	TSharedRef<ITableRow> OnGenerateRow(TSharedPtr<FText> Item, const TSharedRef<STableViewBase>& Owner);
	void OnAllCheckChanged(ECheckBoxState State);
	void OnVerbosityCheckChanged(ECheckBoxState State, TSharedPtr<FText> Item);
	// An item carries nothing but its text, so the number behind a row has to be found from that
	// text.
	int64 ValueOf(const TSharedPtr<FText>& Item) const;

	// Borrowed from the switcher that owns the settings, and valid only while that switcher lives.
	FLogViewSettings* ViewSettings = nullptr;
	FOnFilterChanged OnFilterChanged;
};

// Unlike the fixed set of verbosities, categories are free text chosen by whoever logs, so they
// are added by name and the choice is a list of strings instead of a mask.
class SCategoryFilterComboBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SCategoryFilterComboBox) : _ViewSettings(nullptr) {}
	SLATE_ARGUMENT(FLogViewSettings*, ViewSettings)
	SLATE_EVENT(FOnFilterChanged, OnFilterChanged)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	void AddCategory(const FString& Category);
	void Count(const FString& Category);
	void ResetCounts();
	void SyncFromSettings();

	// Keys ignore case (FString's hash and equality do).
	TMap<FString, int32> Counts;
	TArray<FString> AllCategories;
	// The list view's items, kept apart from the plain strings in AllCategories because rows need
	// shared pointers.
	TArray<TSharedPtr<FText>> CategoryItems;
	TSharedPtr<SCheckBox> AllCheckBox;
	TSharedPtr<SListView<TSharedPtr<FText>>> ListView;
	TSharedPtr<SComboButton> ComboButton;

private:
	TSharedRef<ITableRow> OnGenerateRow(TSharedPtr<FText> Item, const TSharedRef<STableViewBase>& Owner);
	void OnAllCheckChanged(ECheckBoxState State);
	void OnCategoryCheckChanged(ECheckBoxState State, TSharedPtr<FText> Item);

	FLogViewSettings* ViewSettings = nullptr;
	FOnFilterChanged OnFilterChanged;
};

class SLogFilterBar : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SLogFilterBar) : _ViewSettings(nullptr), _bPortrait(false) {}
	SLATE_ARGUMENT(FLogViewSettings*, ViewSettings)
	SLATE_ARGUMENT(bool, bPortrait)
	SLATE_EVENT(FOnFilterChanged, OnFilterChanged)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	// Counts the entry for both menus and answers whether all three filters pass it.
	bool PassesFilter(const FLogEntry& Entry);
	// Must run before each filter pass, since PassesFilter adds to whatever the counts already
	// hold.
	void ResetCounts();
	// Called from inside the OnChanged broadcast, when the settings already hold the new value.
	void SyncFromSettings();

	TSharedPtr<SSearchBox> SearchBox;
	TSharedPtr<SVerbosityFilterComboBox> VerbosityComboBox;
	TSharedPtr<SCategoryFilterComboBox> CategoryComboBox;

private:
	void OnSearchTextChanged(const FText& NewText);
	void OnMenuFilterChanged();

	FLogViewSettings* ViewSettings = nullptr;
	// In a log window this ends in Refresh(false), which runs PassesFilter over all loaded entries
	// again.
	FOnFilterChanged OnFilterChanged;
	bool bPortrait = false;
};
