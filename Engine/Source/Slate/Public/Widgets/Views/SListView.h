/*
 * Maps items to row widgets and keeps the selection for a list whose scrolling and layout live in
 * the base class. The base speaks in item indices; the overrides here turn an index into an item
 * of the borrowed array and look up or make its row. Rows and selection are keyed by item rather
 * than index, so both follow an item that moves within the array. A click comes in by index,
 * changes the selection by mode and modifier keys, and ends in one call of the selection handler.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STableViewBase.h"

// A list over an array the owner keeps (ItemsSource). Rows come from OnGenerateRow, only
// for items in view. Selection: a click selects one item, Ctrl-click toggles one, Shift-
// click selects the range from the last clicked item (multi mode).
template <typename ItemType>
class SListView : public STableViewBase
{
public:
	using FOnGenerateRow = TFunction<TSharedRef<ITableRow>(ItemType, const TSharedRef<STableViewBase>&)>;
	using FOnSelectionChanged = TFunction<void(ItemType, ESelectInfo::Type)>;

	SLATE_BEGIN_ARGS(SListView) : _ListItemsSource(nullptr), _ItemHeight(16.0f), _SelectionMode(ESelectionMode::Multi) {}
	SLATE_ARGUMENT(const TArray<ItemType>*, ListItemsSource)
	SLATE_ARGUMENT(float, ItemHeight)
	SLATE_ATTRIBUTE(ESelectionMode::Type, SelectionMode)
	SLATE_EVENT(FOnGenerateRow, OnGenerateRow)
	SLATE_EVENT(FOnSelectionChanged, OnSelectionChanged)
	SLATE_ARGUMENT(TSharedPtr<SHeaderRow>, HeaderRow)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs)
	{
		// The array is borrowed, not copied: it must outlive the list or be replaced through
		// SetItemsSource.
		Items = InArgs._ListItemsSource;
		SelectionMode = InArgs._SelectionMode;
		OnGenerateRow = InArgs._OnGenerateRow;
		OnSelectionChanged = InArgs._OnSelectionChanged;
		ConstructBase(InArgs._HeaderRow, InArgs._ItemHeight);
	}

	void SetItemsSource(const TArray<ItemType>* InItems)
	{
		Items = InItems;
		RequestListRefresh();
	}
	const TArray<ItemType>* GetItems() const { return Items; }
	int32 GetNumItems() const override { return Items != nullptr ? Items->Num() : 0; }

	TArray<ItemType> GetSelectedItems() const { return SelectionOrder; }
	int32 GetNumItemsSelected() const { return SelectionOrder.Num(); }
	bool IsItemSelected(const ItemType& Item) const { return Selected.Contains(Item); }
	void SetItemSelection(const ItemType& Item, bool bSelected, ESelectInfo::Type Info = ESelectInfo::Direct)
	{
		// Setting the state an item already has stops here, so the handler hears of real changes
		// only.
		if (bSelected == Selected.Contains(Item)) return;
		if (bSelected)
		{
			// In single mode the old item goes without a call of its own; the handler gets one
			// call, for the new item.
			if (SelectionMode.Get() == ESelectionMode::Single) ClearSelectionQuietly();
			Selected.Add(Item);
			SelectionOrder.Add(Item);
		}
		else
		{
			Selected.Remove(Item);
			SelectionOrder.Remove(Item);
		}
		Notify(Item, Info);
	}
	void ClearSelection()
	{
		if (SelectionOrder.Num() == 0) return;
		ClearSelectionQuietly();
		// No single item stands for a cleared selection, so the handler gets a default-built one,
		// a null pointer for pointer items.
		Notify(ItemType(), ESelectInfo::Direct);
	}
	// The row of an item in view, else none.
	TSharedPtr<ITableRow> WidgetFromItem(const ItemType& Item) const
	{
		const TSharedRef<ITableRow>* Found = Rows.Find(Item);
		return Found != nullptr ? TSharedPtr<ITableRow>(*Found) : nullptr;
	}
	void RequestScrollIntoView(const ItemType& Item)
	{
		if (Items == nullptr) return;
		const int32 Index = Items->Find(Item);
		if (Index != INDEX_NONE && (Index < GetScrollOffset() || Index >= GetScrollOffset() + 1.0))
		{
			SetScrollOffset(Index);
		}
	}

	// What a row reports when pressed.
	void Private_OnItemClicked(const ItemType& Item, const FModifierKeysState& Modifiers)
	{
		const ESelectionMode::Type Mode = SelectionMode.Get();
		if (Mode == ESelectionMode::None || Items == nullptr) return;
		const int32 Index = Items->Find(Item);
		// The anchor is an index, so it is checked again here in case the array has shrunk. Shift
		// is tested before Ctrl and leaves the anchor alone: with the anchor at 2, Shift-click on
		// 5 selects 2 to 5, and Shift-click on 0 then selects 0 to 2.
		if (Mode == ESelectionMode::Multi && Modifiers.bShift && Items->IsValidIndex(AnchorIndex) && Index != INDEX_NONE)
		{
			ClearSelectionQuietly();
			for (int32 I = FMath::Min(AnchorIndex, Index); I <= FMath::Max(AnchorIndex, Index); ++I)
			{
				Selected.Add((*Items)[I]);
				SelectionOrder.Add((*Items)[I]);
			}
			Notify(Item, ESelectInfo::OnMouseClick);
			return;
		}
		AnchorIndex = Index;
		if (Mode == ESelectionMode::Multi && Modifiers.bControl)
		{
			SetItemSelection(Item, !Selected.Contains(Item), ESelectInfo::OnMouseClick);
			return;
		}
		// A plain click rebuilds the selection and notifies even when the item was already the
		// only one selected.
		ClearSelectionQuietly();
		Selected.Add(Item);
		SelectionOrder.Add(Item);
		Notify(Item, ESelectInfo::OnMouseClick);
	}

protected:
	TSharedRef<SWidget> GetRowForIndex(int32 Index) override
	{
		const ItemType& Item = (*Items)[Index];
		// A kept row is reused, but its index is set again because the item may have moved since
		// the row was made.
		if (const TSharedRef<ITableRow>* Found = Rows.Find(Item))
		{
			(*Found)->SetOwnerIndex(Index, this);
			return (*Found)->AsWidget();
		}
		TSharedRef<ITableRow> Row = OnGenerateRow ? OnGenerateRow(Item, StaticCastSharedRef<STableViewBase>(AsShared()))
												  : TSharedRef<ITableRow>(SNew(STableRow<ItemType>, TSharedPtr<STableViewBase>()));
		Row->SetOwnerIndex(Index, this);
		++RowsGenerated;
		Rows.Add(Item, Row);
		return Row->AsWidget();
	}
	void ReleaseRowsNotIn(const TArray<int32>& Indices) override
	{
		// Wanted rows are gathered in a new map that replaces the old one; a row left out loses
		// the list's reference.
		TMap<ItemType, TSharedRef<ITableRow>> Kept;
		for (const int32 Index : Indices)
		{
			if (const TSharedRef<ITableRow>* Found = Rows.Find((*Items)[Index])) Kept.Add((*Items)[Index], *Found);
		}
		Rows = MoveTemp(Kept);
	}
	void DropAllRows() override { Rows.Empty(); }
	bool IsIndexSelected(int32 Index) const override { return Items != nullptr && Items->IsValidIndex(Index) && Selected.Contains((*Items)[Index]); }
	void OnIndexClicked(int32 Index, const FModifierKeysState& Modifiers) override
	{
		if (Items != nullptr && Items->IsValidIndex(Index)) Private_OnItemClicked((*Items)[Index], Modifiers);
	}

private:
	void ClearSelectionQuietly()
	{
		Selected.Empty();
		SelectionOrder.Empty();
	}
	void Notify(const ItemType& Item, ESelectInfo::Type Info)
	{
		if (OnSelectionChanged) OnSelectionChanged(Item, Info);
	}

	const TArray<ItemType>* Items = nullptr;
	TAttribute<ESelectionMode::Type> SelectionMode;
	FOnGenerateRow OnGenerateRow;
	FOnSelectionChanged OnSelectionChanged;
	TMap<ItemType, TSharedRef<ITableRow>> Rows;
	TSet<ItemType> Selected;
	// Same items as Selected, in the order they were picked. The set answers lookups and the array
	// keeps the order, so change both together.
	TArray<ItemType> SelectionOrder;
	int32 AnchorIndex = INDEX_NONE;
};
