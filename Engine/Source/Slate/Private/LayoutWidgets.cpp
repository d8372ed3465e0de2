/*
 * Holds the style table of named brushes and colours, and the containers that size, place and
 * switch child widgets. Layout takes two steps: ComputeDesiredSize adds up what the children want,
 * then OnArrangeChildren divides the space actually given, which may be smaller or larger. Both
 * steps have to treat hidden children, padding and limits alike for a widget to get the room it
 * asked for. SBoxPanel and SWidgetSwitcher paint by arranging first and painting the result, so
 * what isn't arranged isn't drawn.
 */
#include "Styling/AppStyle.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SBoxPanel.h"
#include "Widgets/Layout/SScaleBox.h"
#include "Widgets/Layout/SWidgetSwitcher.h"

#include <map>

namespace
{
	struct FStyleState
	{
		// A std::map keeps its elements in place when others are added, so pointers handed out by
		// GetBrush survive later SetBrush calls.
		std::map<FString, FSlateBrush> Brushes;
		FSlateBrush NoBrush;
		FStyleState()
		{
			// Has to be set before the copy into "NoBorder" at the end, which would otherwise draw
			// with the default type.
			NoBrush.DrawAs = ESlateBrushDrawType::NoDrawType;
			FSlateBrush White;
			White.DrawAs = ESlateBrushDrawType::Image;
			Brushes[TEXT("WhiteBrush")] = White;
			FSlateBrush Group;
			Group.DrawAs = ESlateBrushDrawType::Box;
			Group.TintColor = FSlateColor(FLinearColor(0.05f, 0.05f, 0.05f, 1.0f));
			Brushes[TEXT("ToolPanel.GroupBorder")] = Group;
			Brushes[TEXT("NoBorder")] = NoBrush;
		}
	};
	// Built on first use, so brushes can be requested or registered during static initialisation
	// without depending on its order.
	FStyleState& Style()
	{
		static FStyleState State;
		return State;
	}
}

// Never returns null: an unknown name yields the brush that draws nothing. HasBrush tells the two
// cases apart. The pointer refers to the table's own entry and stays usable until that name is
// removed.
const FSlateBrush* FAppStyle::GetBrush(FName Name)
{
	auto It = Style().Brushes.find(Name.ToString());
	return It != Style().Brushes.end() ? &It->second : &Style().NoBrush;
}
// An existing entry is overwritten in place, so widgets that already hold its pointer draw with
// the new brush.
void FAppStyle::SetBrush(FName Name, const FSlateBrush& Brush) { Style().Brushes[Name.ToString()] = Brush; }
// Ends the life of the entry: no pointer obtained for this name may be used afterwards. The
// built-in names can be removed as well.
void FAppStyle::RemoveBrush(FName Name) { Style().Brushes.erase(Name.ToString()); }
bool FAppStyle::HasBrush(FName Name) { return Style().Brushes.count(Name.ToString()) > 0; }
const FSlateBrush* FAppStyle::GetNoBrush() { return &Style().NoBrush; }

// A fixed list that is separate from the brush table, so SetBrush has no effect on it. Unknown
// names give white, which leaves another colour unchanged when multiplied with it.
FLinearColor FAppStyle::GetColor(FName Name)
{
	const FString Key = Name.ToString();
	if (Key == TEXT("WindowBackground")) return FLinearColor(0.02f, 0.02f, 0.02f, 1.0f);
	if (Key == TEXT("Button")) return FLinearColor(0.12f, 0.12f, 0.12f, 1.0f);
	if (Key == TEXT("ButtonHovered")) return FLinearColor(0.2f, 0.2f, 0.2f, 1.0f);
	if (Key == TEXT("ButtonPressed")) return FLinearColor(0.06f, 0.06f, 0.06f, 1.0f);
	if (Key == TEXT("Selection")) return FLinearColor(0.0f, 0.1f, 0.4f, 1.0f);
	if (Key == TEXT("RowHovered")) return FLinearColor(0.08f, 0.08f, 0.08f, 1.0f);
	if (Key == TEXT("Input")) return FLinearColor(0.01f, 0.01f, 0.01f, 1.0f);
	if (Key == TEXT("Menu")) return FLinearColor(0.03f, 0.03f, 0.03f, 1.0f);
	if (Key == TEXT("Outline")) return FLinearColor(0.25f, 0.25f, 0.25f, 1.0f);
	return FLinearColor::White;
}

void SBox::Construct(const FArguments& InArgs)
{
	WidthOverride = InArgs._WidthOverride;
	HeightOverride = InArgs._HeightOverride;
	MinDesiredWidth = InArgs._MinDesiredWidth;
	MinDesiredHeight = InArgs._MinDesiredHeight;
	// Padding is kept as an attribute of the box and not written to ChildSlot, so a bound value is
	// read again on each layout. OnArrangeChildren supplies it to the slot.
	Padding = InArgs._Padding;
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign)[InArgs._Content];
}

// The order decides: padding is added first, then the minimum applies, then the override replaces
// the result. A child 50 wide with 5 on each side gives 60, a minimum of 100 raises it to 100, and
// an override of 80 makes it 80. Minimum and override thus include the padding.
FVector2D SBox::ComputeDesiredSize(float) const
{
	const FMargin Pad = Padding.Get(FMargin());
	// A child that takes no space counts as zero, but the padding is still added.
	FVector2D Size = ChildSlot.GetWidget()->GetVisibility().TakesSpace() ? ChildSlot.GetWidget()->GetDesiredSize() : FVector2D::ZeroVector;
	Size += Pad.GetDesiredSize();
	if (MinDesiredWidth.IsSet()) Size.X = FMath::Max(Size.X, double(MinDesiredWidth.Get()));
	if (MinDesiredHeight.IsSet()) Size.Y = FMath::Max(Size.Y, double(MinDesiredHeight.Get()));
	if (WidthOverride.IsSet()) Size.X = WidthOverride.Get();
	if (HeightOverride.IsSet()) Size.Y = HeightOverride.Get();
	return Size;
}

void SBox::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	// Works on a copy because the method is const and the current padding has to be put into the
	// slot before arranging.
	FSimpleSlot Slot = ChildSlot;
	Slot.SlotPadding = Padding.Get(FMargin());
	Slot.ArrangeSingleChild(AllottedGeometry, ArrangedChildren);
}

void SBorder::Construct(const FArguments& InArgs)
{
	BorderImage = InArgs._BorderImage;
	BorderBackgroundColor = InArgs._BorderBackgroundColor;
	ColorAndOpacity = InArgs._ColorAndOpacity;
	ForegroundColor = InArgs._ForegroundColor;
	// Unlike in SBox, the padding is read once here and a bound value isn't followed later.
	// Without one, 2 units are used on each side.
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign).Padding(InArgs._Padding.Get(FMargin(2.0f)))[InArgs._Content];
}

int32 SBorder::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const FSlateBrush* Brush = BorderImage.Get();
	// A null brush skips the background; the content is painted all the same.
	if (Brush != nullptr)
	{
		const FSlateColor Background = BorderBackgroundColor.Get();
		// An unspecified background colour takes the inherited foreground colour, by the same rule
		// as STextBlock.
		const FLinearColor Tint = (Background.IsColorSpecified() ? Background.GetSpecifiedColor() : InWidgetStyle.ForegroundColor)
			* InWidgetStyle.ColorAndOpacityTint;
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry, Brush,
			ShouldBeEnabled(bParentEnabled) ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect, Tint);
	}
	return SCompoundWidget::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled);
}

void SScaleBox::Construct(const FArguments& InArgs)
{
	Stretch = InArgs._Stretch;
	UserSpecifiedScale = InArgs._UserSpecifiedScale;
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign)[InArgs._Content];
}

// Returns the factor applied to the child when arranging. ScaleToFit takes the smaller ratio so
// that both dimensions fit and proportions are kept: content of 200 by 100 in a 100 by 100 area
// gets min(0.5, 1) = 0.5. Stretch values without a case of their own leave the content at 1.
float SScaleBox::GetContentScale(const FVector2D& AllottedSize) const
{
	const FVector2D Desired = ChildSlot.GetWidget()->GetDesiredSize();
	switch (Stretch.Get())
	{
	// The floor keeps a zero or negative scale from collapsing or mirroring the child.
	case EStretch::UserSpecified: return FMath::Max(0.0001f, UserSpecifiedScale.Get());
	case EStretch::ScaleToFit:
		// An empty child would cause a division by zero below.
		if (Desired.X <= 0 || Desired.Y <= 0) return 1.0f;
		return float(FMath::Min(AllottedSize.X / Desired.X, AllottedSize.Y / Desired.Y));
	default: return 1.0f;
	}
}

FVector2D SScaleBox::ComputeDesiredSize(float) const
{
	const FVector2D Desired = ChildSlot.GetWidget()->GetDesiredSize();
	// A user-given scale is known in advance and can enter the size. The fitting scale depends on
	// the allotted size, which doesn't exist yet while measuring, so the plain size is reported.
	return Stretch.Get() == EStretch::UserSpecified ? Desired * double(UserSpecifiedScale.Get()) : Desired;
}

void SScaleBox::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	ChildSlot.ArrangeSingleChild(AllottedGeometry, ArrangedChildren, GetContentScale(AllottedGeometry.GetLocalSize()));
}

void SWidgetSwitcher::Construct(const FArguments& InArgs)
{
	WidgetIndex = InArgs._WidgetIndex;
	for (const FSlot& Slot : InArgs._Slots) Children.Add(Slot);
}

// The returned reference is to the stored slot, so settings made through it take effect in the
// panel.
SWidgetSwitcher::FSlot& SWidgetSwitcher::AddSlot()
{
	Children.Add(FSlot());
	return Children[Children.Num() - 1];
}

// The index may be bound and may point outside the slots. INDEX_NONE is then returned, and the
// methods below treat it as an empty switcher: no widget, zero size, nothing arranged.
int32 SWidgetSwitcher::GetActiveWidgetIndex() const
{
	const int32 Index = WidgetIndex.Get();
	return Children.Slots.IsValidIndex(Index) ? Index : INDEX_NONE;
}

TSharedPtr<SWidget> SWidgetSwitcher::GetActiveWidget() const
{
	const int32 Index = GetActiveWidgetIndex();
	return Index == INDEX_NONE ? nullptr : TSharedPtr<SWidget>(Children[Index].Widget);
}

// Only the active page is measured, so the switcher can change size when the index does.
FVector2D SWidgetSwitcher::ComputeDesiredSize(float) const
{
	const int32 Index = GetActiveWidgetIndex();
	if (Index == INDEX_NONE) return FVector2D::ZeroVector;
	return Children[Index].Widget->GetDesiredSize() + Children[Index].SlotPadding.GetDesiredSize();
}

void SWidgetSwitcher::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	const int32 Index = GetActiveWidgetIndex();
	if (Index == INDEX_NONE) return;
	// The page's settings are copied into a single-child slot so that the arranging code of the
	// one-child widgets can be reused.
	FSimpleSlot Slot;
	Slot.Widget = Children[Index].Widget;
	Slot.SlotPadding = Children[Index].SlotPadding;
	Slot.HAlignment = Children[Index].HAlignment;
	Slot.VAlignment = Children[Index].VAlignment;
	Slot.ArrangeSingleChild(AllottedGeometry, ArrangedChildren);
}

int32 SWidgetSwitcher::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	FArrangedChildren Arranged;
	// Arranging yields the active page at most, which is what keeps the other pages from being
	// painted.
	ArrangeChildren(AllottedGeometry, Arranged);
	return PaintArrangedChildren(Args, Arranged, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled);
}

SBoxPanel::FSlot& SBoxPanel::AddSlot()
{
	Children.Add(FSlot());
	return Children[Children.Num() - 1];
}

void SHorizontalBox::Construct(const FArguments& InArgs)
{
	for (const FSlot& Slot : InArgs._Slots) Children.Add(Slot);
}

void SVerticalBox::Construct(const FArguments& InArgs)
{
	for (const FSlot& Slot : InArgs._Slots) Children.Add(Slot);
}

// Sums sizes along the axis and takes the maximum across it: horizontal children of 40 by 20 and
// 60 by 30 give 100 by 30. Fill slots count with their desired size here, although
// OnArrangeChildren later sizes them by weight.
FVector2D SBoxPanel::ComputeDesiredSize(float) const
{
	const bool bHorizontal = Orientation == EOrientation::Orient_Horizontal;
	double Along = 0.0;
	double Across = 0.0;
	for (const FSlot& Slot : Children.Slots)
	{
		if (!Slot.Widget->GetVisibility().TakesSpace()) continue;
		const FVector2D Size = Slot.Widget->GetDesiredSize() + Slot.SlotPadding.GetDesiredSize();
		double A = bHorizontal ? Size.X : Size.Y;
		// A MaxSize of zero means no limit.
		if (Slot.MaxSize > 0.0f) A = FMath::Min(A, double(Slot.MaxSize));
		Along += A;
		Across = FMath::Max(Across, bHorizontal ? Size.Y : Size.X);
	}
	return bHorizontal ? FVector2D(Along, Across) : FVector2D(Across, Along);
}

// Two passes over the slots. The first sums the fixed part, meaning all padding plus the auto
// slots, and the fill weights; the second shares out the rest and places the children one after
// another. With 300 available, one auto child of 60, no padding and weights 1 and 2, 240 is free
// and the fill slots get 80 and 160.
void SBoxPanel::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	const bool bHorizontal = Orientation == EOrientation::Orient_Horizontal;
	const FVector2D Room = AllottedGeometry.GetLocalSize();
	const double Total = bHorizontal ? Room.X : Room.Y;
	const double Cross = bHorizontal ? Room.Y : Room.X;
	double Fixed = 0.0;
	double Weights = 0.0;
	for (const FSlot& Slot : Children.Slots)
	{
		// The second pass must skip the same children, or the sums wouldn't match what is placed.
		if (!Slot.Widget->GetVisibility().TakesSpace()) continue;
		const FMargin& P = Slot.SlotPadding;
		Fixed += bHorizontal ? P.Left + P.Right : P.Top + P.Bottom;
		if (Slot.bAuto)
		{
			double A = bHorizontal ? Slot.Widget->GetDesiredSize().X : Slot.Widget->GetDesiredSize().Y;
			if (Slot.MaxSize > 0.0f) A = FMath::Min(A, double(Slot.MaxSize));
			Fixed += A;
		}
		else
		{
			Weights += Slot.FillWeight;
		}
	}
	// If the fixed part alone exceeds the room, fill slots shrink to zero and auto slots keep
	// their size, running past the end of the panel.
	const double Free = FMath::Max(0.0, Total - Fixed);
	double Position = 0.0;
	for (const FSlot& Slot : Children.Slots)
	{
		const EVisibility Visibility = Slot.Widget->GetVisibility();
		if (!Visibility.TakesSpace()) continue;
		const FMargin& P = Slot.SlotPadding;
		const FVector2D Desired = Slot.Widget->GetDesiredSize();
		double Size = 0.0;
		if (Slot.bAuto)
		{
			Size = bHorizontal ? Desired.X : Desired.Y;
			if (Slot.MaxSize > 0.0f) Size = FMath::Min(Size, double(Slot.MaxSize));
		}
		else if (Weights > 0.0)
		{
			Size = Free * Slot.FillWeight / Weights;
			// Room that a capped fill slot gives up isn't shared among the others; the next child
			// simply starts earlier.
			if (Slot.MaxSize > 0.0f) Size = FMath::Min(Size, double(Slot.MaxSize));
		}
		const double Before = bHorizontal ? P.Left : P.Top;
		const double After = bHorizontal ? P.Right : P.Bottom;
		const double CrossBefore = bHorizontal ? P.Top : P.Left;
		const double CrossAfter = bHorizontal ? P.Bottom : P.Right;
		// Along the axis the slot's own alignment places a smaller child in its room.
		const int32 AlongAlign = bHorizontal ? int32(Slot.HAlignment) : int32(Slot.VAlignment);
		const int32 CrossAlign = bHorizontal ? int32(Slot.VAlignment) : int32(Slot.HAlignment);
		// Size excludes the padding, so it is added back here: AlignChild expects the whole room
		// and the margins separately. Its offset is relative to the start of that room, hence
		// Position is added below.
		const FAlignmentArrangeResult AlongResult =
			AlignChild(float(Size + Before + After), float(bHorizontal ? Desired.X : Desired.Y), float(Before), float(After), AlongAlign);
		// Across the axis each child has the full extent of the panel, independent of its
		// neighbours.
		const FAlignmentArrangeResult CrossResult =
			AlignChild(float(Cross), float(bHorizontal ? Desired.Y : Desired.X), float(CrossBefore), float(CrossAfter), CrossAlign);
		const FVector2D Offset = bHorizontal ? FVector2D(Position + AlongResult.Offset, CrossResult.Offset)
											 : FVector2D(CrossResult.Offset, Position + AlongResult.Offset);
		const FVector2D ChildSize = bHorizontal ? FVector2D(AlongResult.Size, CrossResult.Size) : FVector2D(CrossResult.Size, AlongResult.Size);
		ArrangedChildren.AddWidget(Visibility, FArrangedWidget{Slot.Widget, AllottedGeometry.MakeChild(Offset, ChildSize)});
		// Advances by the whole room of the slot and not by the child's aligned size, so a small
		// child doesn't pull the next one closer.
		Position += Size + Before + After;
	}
}

int32 SBoxPanel::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	FArrangedChildren Arranged;
	ArrangeChildren(AllottedGeometry, Arranged);
	return PaintArrangedChildren(Args, Arranged, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled);
}
