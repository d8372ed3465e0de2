/*
 * Carries out the passes a widget tree goes through: measuring, arranging, ticking and painting,
 * plus hit testing on what was painted. The prepass stores desired sizes from the leaves up;
 * arranging then reads those sizes to divide the space from the top down, so the prepass must run
 * first. Ticking and painting each arrange the children again, which also sets their parent links.
 * Painting caches geometry and fills the hit-test grid, whose bubble path follows those links.
 */
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SWidget.h"

namespace
{
	// Starts at 1 so that a last paint frame of 0 can mean "never painted".
	uint64 CurrentFrame = 1;

	// Fills a place where a widget is required but nothing should show. One instance is shared
	// through NullWidget, so it must hold nothing that belongs to a single place.
	class SNullWidgetContent : public SLeafWidget
	{
	public:
		SNullWidgetContent() { Visibility = EVisibility::SelfHitTestInvisible; }

	protected:
		FVector2D ComputeDesiredSize(float) const override { return FVector2D::ZeroVector; }
		int32 OnPaint(const FPaintArgs&, const FGeometry&, const FSlateRect&, FSlateWindowElementList&, int32 LayerId,
			const FWidgetStyle&, bool) const override
		{
			return LayerId;
		}
	};
}

const EVisibility EVisibility::Visible(EVisibility::EValue::Visible);
const EVisibility EVisibility::Collapsed(EVisibility::EValue::Collapsed);
const EVisibility EVisibility::Hidden(EVisibility::EValue::Hidden);
const EVisibility EVisibility::HitTestInvisible(EVisibility::EValue::HitTestInvisible);
const EVisibility EVisibility::SelfHitTestInvisible(EVisibility::EValue::SelfHitTestInvisible);

FNoChildren FNoChildren::NoChildrenInstance;
// Statics in one file are initialised from top to bottom. The constructor copies
// SelfHitTestInvisible, so this line has to stay below the visibility constants.
TSharedRef<SWidget> SNullWidget::NullWidget = MakeShared<SNullWidgetContent>();

TSharedRef<SWidget> FNoChildren::GetChildAt(int32) const
{
	// Asking for a child here is a caller's error; the return below merely satisfies the signature
	// when checks are compiled out.
	checkf(false, TEXT("A widget without children has no child"));
	return SNullWidget::NullWidget;
}

// Returns the widget under the point followed by its ancestors up to the root. Entries are in
// paint order, so searching from the end finds the topmost first. The search stops at the first
// rectangle hit: if that widget is already gone, the path is empty and nothing beneath is tried.
TArray<TSharedRef<SWidget>> FHittestGrid::GetBubblePath(const FVector2D& Point) const
{
	TArray<TSharedRef<SWidget>> Path;
	for (int32 Index = Entries.Num() - 1; Index >= 0; --Index)
	{
		if (!Entries[Index].Rect.ContainsPoint(Point))
		{
			continue;
		}
		TSharedPtr<SWidget> Widget = Entries[Index].Widget.Pin();
		while (Widget.IsValid())
		{
			Path.Add(Widget.ToSharedRef());
			Widget = Widget->GetParentWidget();
		}
		break;
	}
	return Path;
}

void FArrangedChildren::AddWidget(EVisibility InVisibility, const FArrangedWidget& Widget)
{
	if (Accepts(InVisibility))
	{
		Array.Add(Widget);
	}
}

SWidget::SWidget() : Visibility(EVisibility::Visible), EnabledState(true) {}
SWidget::~SWidget() = default;

uint64 SWidget::GetCurrentFrame() { return CurrentFrame; }
void SWidget::AdvanceFrame() { ++CurrentFrame; }

FChildren* SWidget::GetChildren() { return &FNoChildren::NoChildrenInstance; }

// Children that take no space are skipped and keep an old DesiredSize, so a parent must check
// TakesSpace before it uses a child's size, as GetDesiredSizeWithPadding does.
void SWidget::SlatePrepass(float LayoutScaleMultiplier)
{
	FChildren* Children = GetChildren();
	for (int32 Index = 0; Index < Children->Num(); ++Index)
	{
		const TSharedRef<SWidget> Child = Children->GetChildAt(Index);
		if (Child->GetVisibility().TakesSpace())
		{
			Child->SlatePrepass(LayoutScaleMultiplier);
		}
	}
	// Has to come after the loop, because ComputeDesiredSize reads the children's fresh sizes.
	DesiredSize = GetVisibility().TakesSpace() ? ComputeDesiredSize(LayoutScaleMultiplier) : FVector2D::ZeroVector;
}

// The one place in this code where parent links are set, so panels should be arranged through this
// and not through OnArrangeChildren directly. A child left out of the arrangement keeps the link
// it had.
void SWidget::ArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	OnArrangeChildren(AllottedGeometry, ArrangedChildren);
	for (const FArrangedWidget& Child : ArrangedChildren)
	{
		Child.Widget->ParentWidget = const_cast<SWidget*>(this)->AsShared();
	}
}

void SWidget::TickWidgetsRecursively(const FGeometry& AllottedGeometry, double CurrentTime, float DeltaTime)
{
	++TickCount;
	// Runs before the children are arranged, so a change made in Tick already shapes their
	// geometry in this pass. Children that are not arranged, such as the hidden pages of a
	// switcher, do not tick.
	Tick(AllottedGeometry, CurrentTime, DeltaTime);
	FArrangedChildren Children;
	ArrangeChildren(AllottedGeometry, Children);
	for (const FArrangedWidget& Child : Children)
	{
		Child.Widget->TickWidgetsRecursively(Child.Geometry, CurrentTime, DeltaTime);
	}
}

int32 SWidget::Paint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& CullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	CachedGeometry = AllottedGeometry;
	LastPaintFrame = CurrentFrame;
	const FSlateRect MyRect = AllottedGeometry.GetLayoutBoundingRect();
	const bool bClip = Clipping == EWidgetClipping::ClipToBounds;
	// Narrows the culling rectangle only for a widget that clips; otherwise children may draw
	// beyond its bounds.
	const FSlateRect MyCulling = bClip ? CullingRect.IntersectionWith(MyRect) : CullingRect;
	if (Args.Grid != nullptr && GetVisibility().IsHitTestVisible())
	{
		// Added before OnPaint, so the children's entries come later and win the backward search
		// in the grid. The rectangle is cut to the parent's culling area, so a part scrolled out
		// of view takes no input.
		Args.Grid->Add(const_cast<SWidget*>(this)->AsShared(), MyRect.IntersectionWith(CullingRect));
	}
	if (bClip)
	{
		OutDrawElements.PushClip(MyRect);
	}
	// The result is the highest layer used below this widget, which lets a caller draw above the
	// whole subtree.
	const int32 MaxLayer = OnPaint(Args, AllottedGeometry, MyCulling, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled);
	if (bClip)
	{
		OutDrawElements.PopClip();
	}
	return MaxLayer;
}

// Paints all children one layer above LayerId and returns the highest layer that any of them
// reached, or LayerId when none is painted.
int32 SWidget::PaintArrangedChildren(const FPaintArgs& Args, const FArrangedChildren& Children, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	int32 MaxLayer = LayerId;
	const bool bEnabled = ShouldBeEnabled(bParentEnabled);
	const bool bChildrenHit = GetVisibility().AreChildrenHitTestVisible();
	FPaintArgs ChildArgs = Args;
	if (!bChildrenHit)
	{
		// Without a grid nothing in the whole subtree is registered for hit testing, whatever the
		// visibility of the widgets further down.
		ChildArgs.Grid = nullptr;
	}
	for (const FArrangedWidget& Child : Children)
	{
		// A child outside the culling area is not painted, so its cached geometry and last paint
		// frame keep their earlier values.
		if (MyCullingRect.IntersectionWith(Child.Geometry.GetLayoutBoundingRect()).IsEmpty())
		{
			continue;
		}
		const int32 ChildMax = Child.Widget->Paint(ChildArgs, Child.Geometry, MyCullingRect, OutDrawElements, LayerId + 1,
			InWidgetStyle, bEnabled);
		MaxLayer = FMath::Max(MaxLayer, ChildMax);
	}
	return MaxLayer;
}

// Serves both axes, so the vertical alignment values must match the horizontal ones in number. For
// 100 units with padding 10 and 20 and a desired size of 30, the room is 70: fill gives offset 10
// and size 70, centre 30 and 30, right 50 and 30. Padding larger than the space leaves a room of
// 0, and a child never gets more than the room.
FAlignmentArrangeResult AlignChild(float AllottedSize, float ChildDesiredSize, float PaddingBefore, float PaddingAfter, int32 Alignment)
{
	const float Room = FMath::Max(0.0f, AllottedSize - PaddingBefore - PaddingAfter);
	const float Size = Alignment == HAlign_Fill ? Room : FMath::Min(ChildDesiredSize, Room);
	switch (Alignment)
	{
	case HAlign_Center: return {PaddingBefore + (Room - Size) * 0.5f, Size};
	case HAlign_Right: return {PaddingBefore + Room - Size, Size};
	default: return {PaddingBefore, Size};
	}
}

// Alignment works in the parent's units, so the desired size is multiplied by ContentScale first
// and the result divided by it for the child's own geometry. A filled slot of 400 at scale 2 gives
// the child 200 local units. ContentScale must not be zero.
void FSimpleSlot::ArrangeSingleChild(const FGeometry& AllottedGeometry, FArrangedChildren& Out, float ContentScale) const
{
	const EVisibility ChildVisibility = Widget->GetVisibility();
	if (!Out.Accepts(ChildVisibility))
	{
		return;
	}
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const FVector2D Desired = Widget->GetDesiredSize() * double(ContentScale);
	const FAlignmentArrangeResult XResult = AlignChild(float(Size.X), float(Desired.X), SlotPadding.Left, SlotPadding.Right, HAlignment);
	const FAlignmentArrangeResult YResult = AlignChild(float(Size.Y), float(Desired.Y), SlotPadding.Top, SlotPadding.Bottom, VAlignment);
	Out.AddWidget(ChildVisibility,
		FArrangedWidget{Widget, AllottedGeometry.MakeChild(FVector2D(XResult.Offset, YResult.Offset),
									FVector2D(XResult.Size, YResult.Size) / double(ContentScale), ContentScale)});
}

// A child that takes no space leaves just the padding, since its stored desired size may be out of
// date.
FVector2D FSimpleSlot::GetDesiredSizeWithPadding() const
{
	if (!Widget->GetVisibility().TakesSpace())
	{
		return SlotPadding.GetDesiredSize();
	}
	return Widget->GetDesiredSize() + SlotPadding.GetDesiredSize();
}

FVector2D SCompoundWidget::ComputeDesiredSize(float) const { return ChildSlot.GetDesiredSizeWithPadding(); }

void SCompoundWidget::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	ChildSlot.ArrangeSingleChild(AllottedGeometry, ArrangedChildren);
}

int32 SCompoundWidget::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	FArrangedChildren Children;
	ArrangeChildren(AllottedGeometry, Children);
	FWidgetStyle Style = InWidgetStyle;
	Style.BlendColorAndOpacityTint(ColorAndOpacity.Get());
	const FSlateColor Foreground = ForegroundColor.Get();
	// An unspecified colour leaves the inherited foreground in place, so a subtree shares the
	// colour of the nearest ancestor that sets one.
	if (Foreground.IsColorSpecified())
	{
		Style.SetForegroundColor(Foreground.GetSpecifiedColor());
	}
	return PaintArrangedChildren(Args, Children, MyCullingRect, OutDrawElements, LayerId, Style, bParentEnabled);
}

// Both stay null until they are assigned elsewhere; until then every widget reports neither focus
// nor capture.
bool (*FSlateInputQueries::HasFocus)(const SWidget*) = nullptr;
bool (*FSlateInputQueries::HasCapture)(const SWidget*) = nullptr;

bool SWidget::HasKeyboardFocus() const { return FSlateInputQueries::HasFocus != nullptr && FSlateInputQueries::HasFocus(this); }
bool SWidget::HasMouseCapture() const { return FSlateInputQueries::HasCapture != nullptr && FSlateInputQueries::HasCapture(this); }

const FKey EKeys::LeftMouseButton(TEXT("LeftMouseButton"));
const FKey EKeys::RightMouseButton(TEXT("RightMouseButton"));
const FKey EKeys::MiddleMouseButton(TEXT("MiddleMouseButton"));
const FKey EKeys::MouseWheelAxis(TEXT("MouseWheelAxis"));
const FKey EKeys::BackSpace(TEXT("BackSpace"));
const FKey EKeys::Delete(TEXT("Delete"));
const FKey EKeys::Left(TEXT("Left"));
const FKey EKeys::Right(TEXT("Right"));
const FKey EKeys::Up(TEXT("Up"));
const FKey EKeys::Down(TEXT("Down"));
const FKey EKeys::Home(TEXT("Home"));
const FKey EKeys::End(TEXT("End"));
const FKey EKeys::Enter(TEXT("Enter"));
const FKey EKeys::Escape(TEXT("Escape"));
const FKey EKeys::Tab(TEXT("Tab"));
const FKey EKeys::Invalid;
