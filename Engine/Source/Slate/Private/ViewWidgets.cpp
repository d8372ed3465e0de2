/*
 * Implements a virtualised table: only rows in view, plus those at the bottom needed for
 * measuring, are kept as widgets. Each arrange pass runs UpdateRows, which finds the largest
 * scroll offset, places rows from the current offset down, releases the rest and updates the
 * scroll bar. Scroll offsets are counted in items, with the fraction giving the hidden part of the
 * top row. The bar reports user scrolling back as a fraction, and multi-column rows take their
 * cell widths from the header so that columns line up.
 */
#include "Styling/AppStyle.h"
#include "Widgets/Layout/SScrollBar.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/SHeaderRow.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STableViewBase.h"

namespace
{
	void FillRect(FSlateWindowElementList& Out, int32 Layer, const FGeometry& Geometry, const FVector2D& Offset, const FVector2D& Size,
		const FLinearColor& Color)
	{
		// Offset and Size are in the geometry's local space; the white brush is tinted, so Color
		// is the colour painted.
		FSlateDrawElement::MakeBox(Out, Layer, Geometry.MakeChild(Offset, Size), FAppStyle::GetBrush("WhiteBrush"), ESlateDrawEffect::None, Color);
	}
}

// SScrollBar

void SScrollBar::SetState(float InOffsetFraction, float InThumbSizeFraction)
{
	// Called by the table during layout. It does not call OnUserScrolled, so the table's own
	// updates are not echoed back as user scrolling.
	ThumbSizeFraction = FMath::Clamp(InThumbSizeFraction, 0.0f, 1.0f);
	OffsetFraction = FMath::Clamp(InOffsetFraction, 0.0f, 1.0f);
}

FSlateRect SScrollBar::GetThumbRect(const FVector2D& Size) const
{
	// The thumb is at least 16 units high but no higher than the bar. With a height of 200 and a
	// fraction of 0.05 it grows from 10 to 16, and at offset 0.5 it spans 92 to 108.
	const double Thumb = FMath::Max(Size.Y * ThumbSizeFraction, FMath::Min(Size.Y, 16.0));
	const double Top = (Size.Y - Thumb) * OffsetFraction;
	return FSlateRect(0.0f, float(Top), float(Size.X), float(Top + Thumb));
}

FReply SScrollBar::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (!IsNeeded()) return FReply::Unhandled();
	const FVector2D Local = MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition());
	const FSlateRect Thumb = GetThumbRect(MyGeometry.GetLocalSize());
	if (!Thumb.ContainsPoint(Local))
	{
		// A press on the track moves a page towards it.
		const float Page = ThumbSizeFraction / FMath::Max(0.0001f, 1.0f - ThumbSizeFraction);
		// The offset is a fraction of the hidden part only, so a page is the thumb share divided
		// by the rest. With a quarter in view a page is 0.25 / 0.75, about 0.33, and a press above
		// the thumb moves 0.5 to about 0.17.
		const float Next = FMath::Clamp(OffsetFraction + (Local.Y < Thumb.Top ? -Page : Page), 0.0f, 1.0f);
		OffsetFraction = Next;
		if (OnUserScrolled) OnUserScrolled(Next);
	}
	bDragging = true;
	// Taken after the possible page jump, so a drag that follows continues from the new offset.
	DragStartOffset = OffsetFraction;
	DragStartY = Local.Y;
	// Capture keeps the moves coming when the pointer leaves the narrow bar.
	return FReply::Handled().CaptureMouse(AsShared());
}

FReply SScrollBar::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (!bDragging) return FReply::Unhandled();
	const FVector2D Size = MyGeometry.GetLocalSize();
	const FSlateRect Thumb = GetThumbRect(Size);
	// Travel is the distance the thumb can move. For a bar of 200 and a thumb of 50 it is 150, so
	// dragging 30 units changes the offset by 0.2.
	const double Travel = Size.Y - (Thumb.Bottom - Thumb.Top);
	// A thumb that fills the bar cannot move; returning here also avoids dividing by zero.
	if (Travel <= 0.0) return FReply::Handled();
	const double Y = MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition()).Y;
	// Measured from the start of the drag rather than from the last move, so rounding does not add
	// up and the thumb meets the pointer again after being dragged past an end.
	const float Next = FMath::Clamp(float(DragStartOffset + (Y - DragStartY) / Travel), 0.0f, 1.0f);
	if (Next != OffsetFraction)
	{
		OffsetFraction = Next;
		if (OnUserScrolled) OnUserScrolled(Next);
	}
	return FReply::Handled();
}

FReply SScrollBar::OnMouseButtonUp(const FGeometry&, const FPointerEvent&)
{
	if (!bDragging) return FReply::Unhandled();
	bDragging = false;
	return FReply::Handled().ReleaseMouseCapture();
}

int32 SScrollBar::OnPaint(const FPaintArgs&, const FGeometry& AllottedGeometry, const FSlateRect&, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle&, bool) const
{
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	FillRect(OutDrawElements, LayerId, AllottedGeometry, FVector2D::ZeroVector, Size, FAppStyle::GetColor("Input"));
	const FSlateRect Thumb = GetThumbRect(Size);
	// Drawn one layer above the track and inset by 2 units on each side.
	FillRect(OutDrawElements, LayerId + 1, AllottedGeometry, FVector2D(2.0, Thumb.Top), FVector2D(Size.X - 4.0, Thumb.Bottom - Thumb.Top),
		FAppStyle::GetColor(bDragging ? "Outline" : "ButtonHovered"));
	return LayerId + 1;
}

// SHeaderRow

void SHeaderRow::Construct(const FArguments& InArgs)
{
	for (const FColumn& Column : InArgs._Columns) AddColumn(Column);
}

void SHeaderRow::AddColumn(const FColumn& InColumn)
{
	FColumn Column = InColumn;
	// A column without its own header widget gets a text block showing its label.
	if (Column.HeaderContent == SNullWidget::NullWidget)
	{
		Column.HeaderContent = SNew(STextBlock).Text(Column.Label);
	}
	// Columns and Children grow together, because the layout pairs a child with the width at the
	// same index.
	Columns.Add(Column);
	Children.Add(FCell{Column.HeaderContent});
}

// Fixed columns take their width first and the others share the remainder by weight. A total of
// 400 with one fixed column of 100 and weights 1 and 2 gives 100, 100 and 200. If the fixed
// columns need more than the total, weighted ones get zero. Header and rows both call this, which
// keeps them aligned.
TArray<float> SHeaderRow::ComputeColumnWidths(float TotalWidth) const
{
	TArray<float> Widths;
	float Fixed = 0.0f;
	float Weights = 0.0f;
	for (const FColumn& Column : Columns)
	{
		if (Column.FixedWidth > 0.0f) Fixed += Column.FixedWidth;
		else Weights += Column.Weight;
	}
	const float Free = FMath::Max(0.0f, TotalWidth - Fixed);
	for (const FColumn& Column : Columns)
	{
		Widths.Add(Column.FixedWidth > 0.0f ? Column.FixedWidth : Weights > 0.0f ? Free * Column.Weight / Weights : 0.0f);
	}
	return Widths;
}

FVector2D SHeaderRow::ComputeDesiredSize(float) const
{
	double Width = 0.0;
	double Height = 0.0;
	for (const FCell& Cell : Children.Slots)
	{
		Width += Cell.Widget->GetDesiredSize().X + 2 * CellPaddingX;
		Height = FMath::Max(Height, Cell.Widget->GetDesiredSize().Y + 2 * CellPaddingY);
	}
	return FVector2D(Width, Height);
}

void SHeaderRow::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const TArray<float> Widths = ComputeColumnWidths(float(Size.X));
	double X = 0.0;
	for (int32 I = 0; I < Children.Num(); ++I)
	{
		const TSharedRef<SWidget>& Widget = Children[I].Widget;
		// The padding is taken from inside the column, and the size is held at zero when a column
		// is narrower than its padding.
		ArrangedChildren.AddWidget(Widget->GetVisibility(),
			FArrangedWidget{Widget, AllottedGeometry.MakeChild(FVector2D(X + CellPaddingX, CellPaddingY),
										FVector2D(FMath::Max(0.0, Widths[I] - 2.0 * CellPaddingX), FMath::Max(0.0, Size.Y - 2.0 * CellPaddingY)))});
		X += Widths[I];
	}
}

int32 SHeaderRow::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	FillRect(OutDrawElements, LayerId, AllottedGeometry, FVector2D::ZeroVector, Size, FAppStyle::GetColor("Button"));
	const TArray<float> Widths = ComputeColumnWidths(float(Size.X));
	double X = 0.0;
	// Draws a line on the right edge of each column but the last. Widths of 100, 200 and 100 put
	// lines at 99 and 299.
	for (int32 I = 0; I + 1 < Widths.Num(); ++I)
	{
		X += Widths[I];
		FillRect(OutDrawElements, LayerId, AllottedGeometry, FVector2D(X - 1.0, 0.0), FVector2D(1.0, Size.Y), FAppStyle::GetColor("Outline"));
	}
	FArrangedChildren Arranged;
	ArrangeChildren(AllottedGeometry, Arranged);
	return PaintArrangedChildren(Args, Arranged, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled);
}

// Rows

bool ITableRow::IsItemSelected() const { return OwnerTable != nullptr && OwnerTable->IsIndexSelected(IndexInList); }

FReply ITableRow::HandleRowPress(const FPointerEvent& MouseEvent)
{
	// A press with another button, or on a row without a table, stays unhandled and can go on to
	// the row's parents.
	if (OwnerTable == nullptr || MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton) return FReply::Unhandled();
	// The row passes on only its index and the modifier keys; what happens to the selection is
	// left to the table.
	OwnerTable->OnIndexClicked(IndexInList, MouseEvent.GetModifierKeys());
	return FReply::Handled();
}

void ITableRow::PaintRowBackground(const FGeometry& Geometry, FSlateWindowElementList& Out, int32 Layer, bool bHovered) const
{
	// Selection takes precedence over hover, and a row with neither paints no background.
	if (IsItemSelected()) FillRect(Out, Layer, Geometry, FVector2D::ZeroVector, Geometry.GetLocalSize(), FAppStyle::GetColor("Selection"));
	else if (bHovered) FillRect(Out, Layer, Geometry, FVector2D::ZeroVector, Geometry.GetLocalSize(), FAppStyle::GetColor("RowHovered"));
}

// Rebuilds the cells, one per header column and in the same order. Without a header the row ends
// up with no cells.
void SMultiColumnTableRowBase::BuildCells(const TSharedRef<STableViewBase>& Owner)
{
	Header = Owner->GetHeaderRow();
	Cells.Empty();
	if (TSharedPtr<SHeaderRow> Row = Header.Pin())
	{
		for (const SHeaderRow::FColumn& Column : Row->GetColumns())
		{
			TSharedRef<SWidget> Cell = GenerateWidgetForColumnBase(Column.ColumnId);
			// The parent link lets events and window lookups climb from the cell to the row.
			Cell->AssignParentWidget(AsShared());
			Cells.Add(FCell{Cell, Column.ColumnId});
		}
	}
}

TSharedPtr<SWidget> SMultiColumnTableRowBase::GetWidgetFromColumnId(FName ColumnId) const
{
	for (const FCell& Cell : Cells.Slots)
		if (Cell.ColumnId == ColumnId) return Cell.Widget;
	return nullptr;
}

FVector2D SMultiColumnTableRowBase::ComputeDesiredSize(float) const
{
	double Width = 0.0;
	double Height = 0.0;
	for (const FCell& Cell : Cells.Slots)
	{
		if (!Cell.Widget->GetVisibility().TakesSpace()) continue;
		Width += Cell.Widget->GetDesiredSize().X;
		Height = FMath::Max(Height, Cell.Widget->GetDesiredSize().Y);
	}
	return FVector2D(Width, Height);
}

void SMultiColumnTableRowBase::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	TSharedPtr<SHeaderRow> Row = Header.Pin();
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	// The header's rule is applied to this row's own width. Without a live header the list is
	// empty, so the loop below arranges nothing.
	const TArray<float> Widths = Row.IsValid() ? Row->ComputeColumnWidths(float(Size.X)) : TArray<float>();
	double X = 0.0;
	for (int32 I = 0; I < Cells.Num() && I < Widths.Num(); ++I)
	{
		const TSharedRef<SWidget>& Widget = Cells[I].Widget;
		ArrangedChildren.AddWidget(Widget->GetVisibility(), FArrangedWidget{Widget, AllottedGeometry.MakeChild(FVector2D(X, 0.0), FVector2D(Widths[I], Size.Y))});
		X += Widths[I];
	}
}

int32 SMultiColumnTableRowBase::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	PaintRowBackground(AllottedGeometry, OutDrawElements, LayerId, IsHovered());
	FArrangedChildren Arranged;
	ArrangeChildren(AllottedGeometry, Arranged);
	return PaintArrangedChildren(Args, Arranged, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled);
}

// STableViewBase

void STableViewBase::ConstructBase(const TSharedPtr<SHeaderRow>& InHeaderRow, float InItemHeight)
{
	HeaderRow = InHeaderRow;
	// A height of zero or less falls back to 16, which keeps the divisions by ItemHeight valid.
	ItemHeight = InItemHeight > 0.0f ? InItemHeight : 16.0f;
	// Turns the bar's fraction into an item offset. With 100 items of height 16 and a view of 160,
	// ten fit, so the largest offset is 90 and a fraction of 0.5 scrolls to item 45.
	ScrollBar = SNew(SScrollBar).OnUserScrolled([this](float Fraction) {
		// The thumb's fraction of the scrollable items.
		const double MaxOffset = FMath::Max(0.0, double(GetNumItems()) - LastViewHeight / ItemHeight);
		SetScrollOffset(Fraction * MaxOffset);
	});
}

// Counts header, placed rows and bar. GetChildAt must use the same order and the same conditions,
// or an index would reach the wrong widget.
int32 STableViewBase::FVisibleChildren::Num() const
{
	return Owner.Placed.Num() + (Owner.HeaderRow.IsValid() ? 1 : 0) + (Owner.ScrollBar.IsValid() ? 1 : 0);
}

TSharedRef<SWidget> STableViewBase::FVisibleChildren::GetChildAt(int32 Index) const
{
	if (Owner.HeaderRow.IsValid())
	{
		if (Index == 0) return Owner.HeaderRow.ToSharedRef();
		--Index;
	}
	if (Index < Owner.Placed.Num()) return Owner.Placed[Index].Widget;
	return Owner.ScrollBar.ToSharedRef();
}

TArray<int32> STableViewBase::GetIndicesInView() const
{
	TArray<int32> Indices;
	for (const FPlacedRow& Row : Placed) Indices.Add(Row.Index);
	return Indices;
}

// Asks for only the header and one item of height, so a long list does not force its parent to
// grow. The width follows the rows placed by the last layout.
FVector2D STableViewBase::ComputeDesiredSize(float) const
{
	const double Header = HeaderRow.IsValid() ? HeaderRow->GetDesiredSize().Y : 0.0;
	double Width = HeaderRow.IsValid() ? HeaderRow->GetDesiredSize().X : 0.0;
	for (const FPlacedRow& Row : Placed) Width = FMath::Max(Width, Row.Widget->GetDesiredSize().X);
	return FVector2D(Width + SScrollBar::Thickness, Header + ItemHeight);
}

// Gets the row widget for an item and measures it at the given scale. ItemHeight is the minimum,
// so the result is positive and UpdateRows can divide by it.
float STableViewBase::RowHeight(int32 Index, float LayoutScale) const
{
	TSharedRef<SWidget> Row = const_cast<STableViewBase*>(this)->GetRowForIndex(Index);
	Row->AssignParentWidget(const_cast<STableViewBase*>(this)->AsShared());
	Row->SlatePrepass(LayoutScale);
	return FMath::Max(ItemHeight, float(Row->GetDesiredSize().Y));
}

void STableViewBase::UpdateRows(const FGeometry& AllottedGeometry) const
{
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const float Header = HeaderRow.IsValid() ? float(HeaderRow->GetDesiredSize().Y) : 0.0f;
	const float ViewHeight = FMath::Max(0.0f, float(Size.Y) - Header);
	// Kept for the scroll bar callback, which runs outside layout.
	LastViewHeight = ViewHeight;
	STableViewBase* Self = const_cast<STableViewBase*>(this);
	// Old rows are dropped before any measuring, so the heights below come from rows obtained
	// after the refresh.
	if (bRefreshPending)
	{
		Self->DropAllRows();
		bRefreshPending = false;
	}
	const int32 Num = GetNumItems();
	TArray<int32> Used;
	// The largest offset: the last items fill the view exactly.
	double MaxOffset = 0.0;
	{
		double Filled = 0.0;
		int32 Index = Num - 1;
		while (Index >= 0)
		{
			const float H = RowHeight(Index, AllottedGeometry.Scale);
			Used.Add(Index);
			if (Filled + H >= ViewHeight)
			{
				// Walks up from the last item until the view is full. With 10 items of height 20
				// and a view of 50, items 9 and 8 fill 40 and item 7 overshoots by 10, so the
				// largest offset is 7.5. If everything fits, it stays 0.
				MaxOffset = Index + (Filled + H - ViewHeight) / H;
				break;
			}
			Filled += H;
			--Index;
		}
	}
	// Handled here because the bottom is known only once MaxOffset has been worked out.
	if (bScrollToBottomPending)
	{
		ScrollOffset = MaxOffset;
		bScrollToBottomPending = false;
	}
	// Also pulls the offset back when items were removed or the view grew.
	ScrollOffset = FMath::Clamp(ScrollOffset, 0.0, MaxOffset);
	Placed.Reset();
	int32 Index = int32(FMath::FloorToDouble(ScrollOffset));
	double Top = Header;
	// Index can equal Num when the view has no height, since MaxOffset then equals the item count.
	if (Index < Num)
	{
		// Shifts the first row up by its hidden part: an offset of 2.25 with a row height of 20
		// starts row 2 five units above the view.
		Top -= (ScrollOffset - Index) * RowHeight(Index, AllottedGeometry.Scale);
	}
	while (Index < Num && Top < Size.Y)
	{
		const float H = RowHeight(Index, AllottedGeometry.Scale);
		Placed.Add(FPlacedRow{Self->GetRowForIndex(Index), Index, float(Top), H});
		Used.Add(Index);
		Top += H;
		++Index;
	}
	// Rows of the view and of the bottom (measured for the largest offset) are kept.
	Self->ReleaseRowsNotIn(Used);
	if (ScrollBar.IsValid())
	{
		// The share of items in view, based on ItemHeight: a view of 160 with items of 16 shows 10
		// of 40, giving 0.25. An empty list counts as fully in view.
		const double InView = Num > 0 ? FMath::Min(1.0, (Placed.Num() > 0 ? double(ViewHeight) / ItemHeight : 0.0) / Num) : 1.0;
		ScrollBar->SetState(MaxOffset > 0.0 ? float(ScrollOffset / MaxOffset) : 0.0f, Num > 0 ? float(FMath::Min(1.0, InView)) : 1.0f);
	}
}

void STableViewBase::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	// Must run first, because the placed rows and the need for a bar used below are its results.
	UpdateRows(AllottedGeometry);
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const float Header = HeaderRow.IsValid() ? float(HeaderRow->GetDesiredSize().Y) : 0.0f;
	const bool bBar = ScrollBar.IsValid() && ScrollBar->IsNeeded();
	// Header and rows get the same width, less the bar when it is shown, so their columns match.
	const double RowWidth = FMath::Max(0.0, Size.X - (bBar ? SScrollBar::Thickness : 0.0));
	if (HeaderRow.IsValid())
	{
		ArrangedChildren.AddWidget(HeaderRow->GetVisibility(), FArrangedWidget{HeaderRow.ToSharedRef(), AllottedGeometry.MakeChild(FVector2D::ZeroVector, FVector2D(RowWidth, Header))});
	}
	for (const FPlacedRow& Row : Placed)
	{
		ArrangedChildren.AddWidget(Row.Widget->GetVisibility(),
			FArrangedWidget{Row.Widget, AllottedGeometry.MakeChild(FVector2D(0.0, Row.Top), FVector2D(RowWidth, Row.Height))});
	}
	if (bBar)
	{
		ArrangedChildren.AddWidget(EVisibility::Visible, FArrangedWidget{ScrollBar.ToSharedRef(),
			AllottedGeometry.MakeChild(FVector2D(RowWidth, Header), FVector2D(SScrollBar::Thickness, FMath::Max(0.0, Size.Y - Header)))});
	}
}

int32 STableViewBase::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	FArrangedChildren Arranged;
	ArrangeChildren(AllottedGeometry, Arranged);
	const FSlateRect Bounds = AllottedGeometry.GetLayoutBoundingRect();
	// Cuts off rows that are only partly in view at the table's edges. The clip has to be popped
	// after the children are painted, or it would apply to later widgets too.
	OutDrawElements.PushClip(Bounds);
	const int32 Max = PaintArrangedChildren(Args, Arranged, MyCullingRect.IntersectionWith(Bounds), OutDrawElements, LayerId, InWidgetStyle, bParentEnabled);
	OutDrawElements.PopClip();
	return Max;
}

FReply STableViewBase::OnMouseWheel(const FGeometry&, const FPointerEvent& MouseEvent)
{
	// Moves three items per unit of wheel delta, and a positive delta scrolls up: from offset 10,
	// a delta of 1 leads to 7. The next UpdateRows limits the result to the valid range.
	SetScrollOffset(GetScrollOffset() - MouseEvent.GetWheelDelta() * 3.0);
	return FReply::Handled();
}
