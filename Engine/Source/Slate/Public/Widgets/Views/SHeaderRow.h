#pragma once

#include "CoreMinimal.h"
#include "Internationalization/Text.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// The column headers of a multi-column list: each column an id, a header and a fill
// weight (or a fixed width). Rows take their cell widths from here.
class SHeaderRow : public SWidget
{
public:
	struct FColumn
	{
		FName ColumnId;
		FText Label;
		TSharedRef<SWidget> HeaderContent = SNullWidget::NullWidget;
		float Weight = 1.0f;
		float FixedWidth = 0.0f;

		FColumn& DefaultLabel(const FText& In)
		{
			Label = In;
			return *this;
		}
		FColumn& FillWidth(float In)
		{
			Weight = In;
			FixedWidth = 0.0f;
			return *this;
		}
		FColumn& ManualWidth(float In)
		{
			FixedWidth = In;
			return *this;
		}
		FColumn& operator[](const TSharedRef<SWidget>& In)
		{
			HeaderContent = In;
			return *this;
		}
	};
	static FColumn Column(FName Id)
	{
		FColumn C;
		C.ColumnId = Id;
		return C;
	}

	SLATE_BEGIN_ARGS(SHeaderRow) {}
	TArray<FColumn> _Columns;
	FArguments& operator+(const FColumn& InColumn)
	{
		_Columns.Add(InColumn);
		return *this;
	}
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	const TArray<FColumn>& GetColumns() const { return Columns; }
	void AddColumn(const FColumn& InColumn);
	// Column widths for a row of the given width: fixed columns first, then fill weights
	// share the rest in proportion.
	TArray<float> ComputeColumnWidths(float TotalWidth) const;
	FChildren* GetChildren() override { return &Children; }

protected:
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	struct FCell
	{
		TSharedRef<SWidget> Widget;
	};
	TArray<FColumn> Columns;
	TPanelChildren<FCell> Children;
	static constexpr float CellPaddingX = 4.0f;
	static constexpr float CellPaddingY = 2.0f;
};
