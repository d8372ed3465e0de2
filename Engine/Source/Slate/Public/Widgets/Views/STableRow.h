/*
 * Provides the rows a list shows: a plain row with one content widget and a base for rows split
 * into cells by column. Both join a widget class with ITableRow, through which the list stores
 * rows and tells each its index and owner. A mouse press on either goes to the shared
 * HandleRowPress. SetOwnerIndex has to run before a row can know its place, and the list repeats
 * it whenever it hands the row out.
 */
#pragma once

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/Views/STableViewBase.h"

// A row of a list: the list tells it which item index it shows.
class ITableRow
{
public:
	virtual ~ITableRow() = default;
	// ITableRow is not itself a widget, so the list reaches the widget side of a row through this
	// call.
	virtual TSharedRef<SWidget> AsWidget() = 0;
	void SetOwnerIndex(int32 InIndex, STableViewBase* InOwner)
	{
		IndexInList = InIndex;
		OwnerTable = InOwner;
	}
	int32 GetIndexInList() const { return IndexInList; }
	bool IsItemSelected() const;

protected:
	// A press selects the row's item (modifiers as the list's selection rules say).
	FReply HandleRowPress(const FPointerEvent& MouseEvent);
	void PaintRowBackground(const FGeometry& Geometry, FSlateWindowElementList& Out, int32 Layer, bool bHovered) const;

	int32 IndexInList = INDEX_NONE;
	// A plain pointer that does not keep the list alive; null until SetOwnerIndex is called.
	STableViewBase* OwnerTable = nullptr;
};

// A row with one content widget.
template <typename ItemType>
class STableRow : public SCompoundWidget, public ITableRow
{
public:
	SLATE_BEGIN_ARGS(STableRow) : _Padding(FMargin(0.0f)) {}
	SLATE_ATTRIBUTE(FMargin, Padding)
	SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs, const TSharedPtr<STableViewBase>&)
	{
		// The padding attribute is read once here, so a later change of a bound value does not
		// reach the row.
		ChildSlot.Padding(InArgs._Padding.Get())[InArgs._Content];
	}
	TSharedRef<SWidget> AsWidget() override { return AsShared(); }
	FReply OnMouseButtonDown(const FGeometry&, const FPointerEvent& MouseEvent) override { return HandleRowPress(MouseEvent); }

protected:
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override
	{
		// The background is added before the content because both are given the same layer.
		PaintRowBackground(AllottedGeometry, OutDrawElements, LayerId, IsHovered());
		return SCompoundWidget::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled);
	}
};

// A row of cells, one per column of the list's header row, each as wide as its column.
class SMultiColumnTableRowBase : public SWidget, public ITableRow
{
public:
	TSharedRef<SWidget> AsWidget() override { return AsShared(); }
	FChildren* GetChildren() override { return &Cells; }
	FReply OnMouseButtonDown(const FGeometry&, const FPointerEvent& MouseEvent) override { return HandleRowPress(MouseEvent); }
	// The cell of a column (none when the row has no such column).
	TSharedPtr<SWidget> GetWidgetFromColumnId(FName ColumnId) const;

protected:
	void BuildCells(const TSharedRef<STableViewBase>& Owner);
	// Untyped hook that lets this base stay free of the item type; SMultiColumnTableRow forwards
	// it to GenerateWidgetForColumn.
	virtual TSharedRef<SWidget> GenerateWidgetForColumnBase(const FName& ColumnName) = 0;
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	struct FCell
	{
		TSharedRef<SWidget> Widget;
		FName ColumnId;
	};
	TPanelChildren<FCell> Cells;
	// Weak, so a row does not keep the header alive; it has to be pinned and checked before use.
	TWeakPtr<SHeaderRow> Header;
};

// Typed front of the multi-column row. A concrete row supplies GenerateWidgetForColumn and must
// store its own item, since Construct receives only the owning list.
template <typename ItemType>
class SMultiColumnTableRow : public SMultiColumnTableRowBase
{
public:
	using FSuperRowType = SMultiColumnTableRow<ItemType>;
	SLATE_BEGIN_ARGS(SMultiColumnTableRow) {}
	SLATE_END_ARGS()

	void Construct(const FArguments&, const TSharedRef<STableViewBase>& InOwnerTableView) { BuildCells(InOwnerTableView); }
	virtual TSharedRef<SWidget> GenerateWidgetForColumn(const FName& ColumnName) = 0;

protected:
	TSharedRef<SWidget> GenerateWidgetForColumnBase(const FName& ColumnName) override { return GenerateWidgetForColumn(ColumnName); }
};
