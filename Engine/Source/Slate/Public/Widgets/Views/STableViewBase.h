#pragma once

// The item-independent half of a list view: a header row, rows for the items in view only
// (made on demand, kept while in view), a scroll offset in items (the index of the top
// item plus the fraction of it scrolled away) and a scroll bar. Rows are never measured
// for items out of view: the scroll bar's thumb is the share of items in view.

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/Layout/SScrollBar.h"
#include "Widgets/Views/SHeaderRow.h"

namespace ESelectionMode
{
	enum Type : uint8
	{
		None,
		Single,
		Multi,
	};
}

namespace ESelectInfo
{
	enum Type : uint8
	{
		OnKeyPress,
		OnNavigation,
		OnMouseClick,
		Direct,
	};
}

class STableViewBase : public SWidget
{
public:
	FChildren* GetChildren() override { return &VisibleChildren; }

	void RequestListRefresh() { bRefreshPending = true; }
	bool IsRefreshPending() const { return bRefreshPending; }
	void ScrollToBottom() { bScrollToBottomPending = true; }
	void ScrollToTop()
	{
		bScrollToBottomPending = false;
		ScrollOffset = 0.0;
	}
	double GetScrollOffset() const { return ScrollOffset; }
	void SetScrollOffset(double InOffset)
	{
		bScrollToBottomPending = false;
		ScrollOffset = FMath::Max(0.0, InOffset);
	}
	float GetItemHeight() const { return ItemHeight; }
	const TSharedPtr<SHeaderRow>& GetHeaderRow() const { return HeaderRow; }
	const TSharedPtr<SScrollBar>& GetScrollBar() const { return ScrollBar; }
	// Rows made since the list was built (for tests: only rows in view are made).
	int32 GetRowsGenerated() const { return RowsGenerated; }
	// Items with a row in the last arrangement, top first.
	TArray<int32> GetIndicesInView() const;
	virtual int32 GetNumItems() const = 0;
	virtual bool IsIndexSelected(int32 Index) const = 0;
	virtual void OnIndexClicked(int32 Index, const FModifierKeysState& Modifiers) = 0;

	FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;

protected:
	void ConstructBase(const TSharedPtr<SHeaderRow>& InHeaderRow, float InItemHeight);
	// The row widget of an item (made or taken from the rows in view).
	virtual TSharedRef<SWidget> GetRowForIndex(int32 Index) = 0;
	// Rows of items not used in the last arrangement are dropped.
	virtual void ReleaseRowsNotIn(const TArray<int32>& Indices) = 0;
	virtual void DropAllRows() = 0;

	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

	int32 RowsGenerated = 0;

private:
	float RowHeight(int32 Index, float LayoutScale) const;
	void UpdateRows(const FGeometry& AllottedGeometry) const;

	struct FPlacedRow
	{
		TSharedRef<SWidget> Widget;
		int32 Index;
		float Top;
		float Height;
	};
	class FVisibleChildren : public FChildren
	{
	public:
		explicit FVisibleChildren(const STableViewBase& InOwner) : Owner(InOwner) {}
		int32 Num() const override;
		TSharedRef<SWidget> GetChildAt(int32 Index) const override;

	private:
		const STableViewBase& Owner;
	};

	TSharedPtr<SHeaderRow> HeaderRow;
	TSharedPtr<SScrollBar> ScrollBar;
	float ItemHeight = 16.0f;
	mutable double ScrollOffset = 0.0;
	mutable bool bRefreshPending = true;
	mutable bool bScrollToBottomPending = false;
	mutable TArray<FPlacedRow> Placed;
	mutable float LastViewHeight = 0.0f;
	FVisibleChildren VisibleChildren{*this};
};
