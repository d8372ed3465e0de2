/*
 * Places child widgets by anchors, offsets and alignment relative to the canvas size, and paints
 * them in ZOrder. Arranging sorts the slots and turns each into a rectangle through
 * ComputeSlotRect; painting then follows the arranged order and gives each child a higher layer.
 * The desired size is worked out separately, because no canvas size is known at that point.
 */
#include "Widgets/Layout/SConstraintCanvas.h"

#include <algorithm>
#include <vector>

SConstraintCanvas::FSlot& SConstraintCanvas::AddSlot(const TSharedRef<SWidget>& Widget)
{
	FSlot Slot;
	Slot.Widget = Widget;
	Children.Add(Slot);
	return Children[Children.Num() - 1];
}

void SConstraintCanvas::RemoveSlot(const TSharedRef<SWidget>& Widget)
{
	Children.Slots.RemoveAll([&Widget](const FSlot& Slot) { return Slot.Widget == Widget; });
}

// The pointer refers to an element of Children.Slots, so adding or removing slots can invalidate
// it.
SConstraintCanvas::FSlot* SConstraintCanvas::FindSlot(const SWidget* Widget)
{
	for (FSlot& Slot : Children.Slots)
		if (&Slot.Widget.Get() == Widget) return &Slot;
	return nullptr;
}

FSlateRect SConstraintCanvas::ComputeSlotRect(const FSlot& Slot, const FVector2D& Size)
{
	const FVector2D Desired = Slot.Widget->GetDesiredSize();
	// Each axis is settled on its own, so a slot can stretch across and keep a fixed height.
	// Returns start and length.
	auto Axis = [&](double AnchorMin, double AnchorMax, float Before, float After, double Align, double DesiredSize, double Room) {
		if (AnchorMin != AnchorMax)
		{
			// Stretched: the offsets are margins and alignment plays no part. Anchors 0 to 1 in
			// 800 units with offsets 10 and 20 give start 10 and length 770. Margins larger than
			// the space give length 0.
			const double Start = AnchorMin * Room + Before;
			const double End = AnchorMax * Room - After;
			return TPair<double, double>(Start, FMath::Max(0.0, End - Start));
		}
		// Both anchors at one point: After is now a length, not a margin. Anchor 0.5 in 800 units,
		// length 100 and alignment 0.5 give 400 - 50 = 350 as the start.
		const double Length = Slot.bAutoSize ? DesiredSize : double(After);
		return TPair<double, double>(AnchorMin * Room + Before - Align * Length, Length);
	};
	const TPair<double, double> X = Axis(Slot.Anchors.Minimum.X, Slot.Anchors.Maximum.X, Slot.Offset.Left, Slot.Offset.Right, Slot.Alignment.X, Desired.X, Size.X);
	const TPair<double, double> Y = Axis(Slot.Anchors.Minimum.Y, Slot.Anchors.Maximum.Y, Slot.Offset.Top, Slot.Offset.Bottom, Slot.Alignment.Y, Desired.Y, Size.Y);
	return FSlateRect(float(X.Key), float(Y.Key), float(X.Key + X.Value), float(Y.Key + Y.Value));
}

FVector2D SConstraintCanvas::ComputeDesiredSize(float) const
{
	FVector2D Size = FVector2D::ZeroVector;
	for (const FSlot& Slot : Children.Slots)
	{
		const FVector2D D = Slot.Widget->GetDesiredSize();
		// Anchors and alignment are left out here; a slot with Left 10 and a fixed width of 100
		// asks for 110.
		Size.X = FMath::Max(Size.X, Slot.Offset.Left + (Slot.bAutoSize ? D.X : Slot.Offset.Right));
		Size.Y = FMath::Max(Size.Y, Slot.Offset.Top + (Slot.bAutoSize ? D.Y : Slot.Offset.Bottom));
	}
	return Size;
}

void SConstraintCanvas::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	std::vector<const FSlot*> Order;
	for (const FSlot& Slot : Children.Slots) Order.push_back(&Slot);
	// The sort must be stable, so that slots with equal ZOrder keep the order they were added in.
	// Sorting pointers leaves Children untouched.
	std::stable_sort(Order.begin(), Order.end(), [](const FSlot* A, const FSlot* B) { return A->ZOrder < B->ZOrder; });
	for (const FSlot* Slot : Order)
	{
		const FSlateRect R = ComputeSlotRect(*Slot, AllottedGeometry.GetLocalSize());
		ArrangedChildren.AddWidget(Slot->Widget->GetVisibility(), FArrangedWidget{Slot->Widget, AllottedGeometry.MakeChild(R.GetTopLeft(), R.GetSize())});
	}
}

int32 SConstraintCanvas::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	FArrangedChildren Arranged;
	ArrangeChildren(AllottedGeometry, Arranged);
	// Each child paints above everything the ones before it painted.
	int32 Max = LayerId;
	for (const FArrangedWidget& Child : Arranged)
	{
		// Max + 1 starts above the highest layer the previous child returned, however many layers
		// it used.
		Max = Child.Widget->Paint(Args, Child.Geometry, MyCullingRect, OutDrawElements, Max + 1, InWidgetStyle, ShouldBeEnabled(bParentEnabled));
	}
	return Max;
}
