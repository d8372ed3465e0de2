/*
 * Draws the cropper in stacked layers and turns pointer input into calls to the owner's PanBy and
 * ZoomAt. Pointer positions are first converted to local space, and the geometry's local size goes
 * along as the view size the limits are computed for. The drag flag, the last mouse position and
 * the touch map link one event to the next. OnPaint takes all placement from the owner's
 * ComputeLayout and changes neither zoom nor pan.
 */
#include "ImageCropperWidget/SImageCropper.h"

#include "Engine/Texture2D.h"
#include "ImageCropperWidget.h"
#include "Styling/AppStyle.h"

#include <cmath>

namespace
{
	bool IsFiniteVector(const FVector2D& V) { return std::isfinite(V.X) && std::isfinite(V.Y); }

	// The event's position in the widget's local space.
	FVector2D LocalPosition(const FGeometry& Geometry, const FPointerEvent& Event)
	{
		const FVector2D& Screen = Event.GetScreenSpacePosition();
		// Undoing the full transform turns screen pixels into the units of pan and layout: at
		// scale 2 a drag of 20 pixels is 10 units.
		const FVector2f Local =
			Geometry.GetAccumulatedRenderTransform().Inverse().TransformPoint(FVector2f(float(Screen.X), float(Screen.Y)));
		return FVector2D(Local.X, Local.Y);
	}

	struct FOverlayBox
	{
		double Left, Top, Right, Bottom;
	};
}

void SImageCropper::Construct(const FArguments& InArgs)
{
	Owner = InArgs._Owner;
	ImageBrush.DrawAs = ESlateBrushDrawType::Image;
	ImageBrush.Tiling = ESlateBrushTileType::NoTile;
}

UImageCropperWidget* SImageCropper::GetActiveOwner() const
{
	// Input needs a texture to act on; OnPaint uses Owner directly instead, since the background
	// shows without one.
	UImageCropperWidget* Widget = Owner.Get();
	return Widget != nullptr && Widget->SourceTexture != nullptr ? Widget : nullptr;
}

FVector2D SImageCropper::ComputeDesiredSize(float) const
{
	const UImageCropperWidget* Widget = Owner.Get();
	return Widget != nullptr ? Widget->PreviewDesiredSize : FVector2D(512.0, 512.0);
}

// ---- mouse ----
FReply SImageCropper::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	const FVector2D Local = LocalPosition(MyGeometry, MouseEvent);
	if (GetActiveOwner() == nullptr || MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !IsFiniteVector(Local))
	{
		return FReply::Unhandled();
	}
	bDragging = true;
	LastMousePosition = Local;
	// Capture keeps moves and the release coming here when the pointer leaves the widget.
	return FReply::Handled().CaptureMouse(AsShared());
}

FReply SImageCropper::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	UImageCropperWidget* Widget = GetActiveOwner();
	if (Widget == nullptr || !bDragging)
	{
		return FReply::Unhandled();
	}
	const FVector2D Local = LocalPosition(MyGeometry, MouseEvent);
	if (IsFiniteVector(Local))
	{
		const FVector2D Delta = Local - LastMousePosition;
		// Recorded even where the clamp stops the image, so turning back moves it at once.
		LastMousePosition = Local;
		Widget->PanBy(Delta, MyGeometry.GetLocalSize());
	}
	return FReply::Handled();
}

FReply SImageCropper::OnMouseButtonUp(const FGeometry&, const FPointerEvent& MouseEvent)
{
	// No owner is asked for, so the drag ends and the capture is released even if the texture was
	// removed meanwhile.
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !bDragging)
	{
		return FReply::Unhandled();
	}
	bDragging = false;
	return FReply::Handled().ReleaseMouseCapture();
}

// After a lost capture the release may not arrive here; a flag left set would let plain moves pan
// the image.
void SImageCropper::OnMouseCaptureLost(const FCaptureLostEvent&) { bDragging = false; }

FReply SImageCropper::OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	UImageCropperWidget* Widget = GetActiveOwner();
	const float Delta = MouseEvent.GetWheelDelta();
	// A delta that is not finite is no notch either.
	if (Widget == nullptr || !(FMath::Abs(Delta) > 1e-8f) || !std::isfinite(Delta))
	{
		return FReply::Unhandled();
	}
	// A power of the step makes equal turns in and out cancel: step 1.15 gives 1.3225 for a delta
	// of 2 and about 0.87 for -1.
	const float Factor = std::pow(FMath::Max(Widget->MouseWheelZoomStep, 1.01f), Delta);
	Widget->ZoomAt(Factor * Widget->Zoom, LocalPosition(MyGeometry, MouseEvent), MyGeometry.GetLocalSize());
	return FReply::Handled();
}

// ---- touch ----
bool SImageCropper::GetPinchPair(FVector2D& OutA, FVector2D& OutB) const
{
	if (ActiveTouches.Num() < 2)
	{
		return false;
	}
	TArray<uint32> Fingers;
	for (const auto& Pair : ActiveTouches)
	{
		Fingers.Add(Pair.Key);
	}
	// Sorting fixes the pair whatever the map's iteration order: pointers 5, 2 and 9 give 2 and 5.
	Fingers.Sort();
	OutA = ActiveTouches.FindRef(Fingers[0]);
	OutB = ActiveTouches.FindRef(Fingers[1]);
	return true;
}

FReply SImageCropper::OnTouchStarted(const FGeometry& MyGeometry, const FPointerEvent& TouchEvent)
{
	const FVector2D Local = LocalPosition(MyGeometry, TouchEvent);
	if (GetActiveOwner() == nullptr || !IsFiniteVector(Local))
	{
		return FReply::Unhandled();
	}
	ActiveTouches.Add(TouchEvent.GetPointerIndex(), Local);
	return FReply::Handled();
}

FReply SImageCropper::OnTouchEnded(const FGeometry&, const FPointerEvent& TouchEvent)
{
	// Removed without asking for an owner, so that no lifted finger stays behind as half of a
	// pinch.
	ActiveTouches.Remove(TouchEvent.GetPointerIndex());
	return FReply::Handled();
}

FReply SImageCropper::OnTouchMoved(const FGeometry& MyGeometry, const FPointerEvent& TouchEvent)
{
	UImageCropperWidget* Widget = GetActiveOwner();
	FVector2D* Entry = ActiveTouches.Find(TouchEvent.GetPointerIndex());
	if (Widget == nullptr || Entry == nullptr)
	{
		return FReply::Unhandled();
	}
	const FVector2D Local = LocalPosition(MyGeometry, TouchEvent);
	if (!IsFiniteVector(Local))
	{
		return FReply::Handled();
	}
	const FVector2D View = MyGeometry.GetLocalSize();
	FVector2D A0, B0;
	// Must run before the entry is overwritten: this call reads the old positions, the second one
	// below the new ones.
	const bool bPinch = GetPinchPair(A0, B0);
	const FVector2D Previous = *Entry;
	*Entry = Local;
	if (!bPinch)
	{
		Widget->PanBy(Local - Previous, View);
		return FReply::Handled();
	}
	FVector2D A1, B1;
	GetPinchPair(A1, B1);
	const FVector2D Mid1 = (A1 + B1) * 0.5;
	// Pan follows the midpoint, then the zoom works about its new place. Fingers at x = 100 and
	// 200, the second moving to 240: the midpoint goes from 150 to 170, a pan of 20, and the
	// distance from 100 to 140, a factor of 1.4. Moving a third finger gives pan 0 and factor 1.
	Widget->PanBy(Mid1 - (A0 + B0) * 0.5, View);
	const double Before = FVector2D::Distance(A0, B0);
	const double After = FVector2D::Distance(A1, B1);
	if (Before > 1e-4 && After > 1e-4)
	{
		Widget->ZoomAt(Widget->Zoom * float(After / Before), Mid1, View);
	}
	return FReply::Handled();
}

// ---- paint ----
int32 SImageCropper::OnPaint(const FPaintArgs&, const FGeometry& AllottedGeometry, const FSlateRect&,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool) const
{
	const UImageCropperWidget* Widget = Owner.Get();
	const FName WhiteBrushName(TEXT("WhiteBrush"));
	if (Widget == nullptr || !FAppStyle::HasBrush(WhiteBrushName))
	{
		return LayerId;
	}
	const FSlateBrush* White = FAppStyle::GetBrush(WhiteBrushName);
	if (Widget->BackgroundColor.A > 1e-4f)
	{
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry, White, ESlateDrawEffect::None, Widget->BackgroundColor);
	}
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const FCropLayout Layout = Widget->ComputeLayout(Size);
	if (Widget->SourceTexture == nullptr || !Layout.bValid)
	{
		return LayerId;
	}

	ImageBrush.SetResourceObject(Widget->SourceTexture);
	ImageBrush.SetImageSize(Layout.ImageSize);
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId + 1, AllottedGeometry.MakeChild(Layout.ImageTopLeft, Layout.ImageSize),
		&ImageBrush, ESlateDrawEffect::None, InWidgetStyle.ColorAndOpacityTint);

	// The overlay: bands above and below the circle, and per slice of it the parts left and
	// right of its chord.
	const double R = Layout.CropDiameter * 0.5;
	const FVector2D& C = Layout.Center;
	const FOverlayBox Image{FMath::Clamp(Layout.ImageTopLeft.X, 0.0, Size.X), FMath::Clamp(Layout.ImageTopLeft.Y, 0.0, Size.Y),
		FMath::Clamp(Layout.ImageTopLeft.X + Layout.ImageSize.X, 0.0, Size.X),
		FMath::Clamp(Layout.ImageTopLeft.Y + Layout.ImageSize.Y, 0.0, Size.Y)};
	auto Overlay = [&](FOverlayBox Box) {
		if (Box.Right - Box.Left <= 0.0 || Box.Bottom - Box.Top <= 0.0)
		{
			return;
		}
		if (Widget->bOverlayOnlyOnImage)
		{
			Box = FOverlayBox{FMath::Max(Box.Left, Image.Left), FMath::Max(Box.Top, Image.Top), FMath::Min(Box.Right, Image.Right),
				FMath::Min(Box.Bottom, Image.Bottom)};
			if (Box.Right - Box.Left <= 0.0 || Box.Bottom - Box.Top <= 0.0)
			{
				return;
			}
		}
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId + 2,
			AllottedGeometry.MakeChild(FVector2D(Box.Left, Box.Top), FVector2D(Box.Right - Box.Left, Box.Bottom - Box.Top)), White,
			ESlateDrawEffect::None, Widget->OverlayColor);
	};
	// The bands and slices meet at their edges without overlapping; a translucent colour would
	// show darker where two boxes overlap.
	const double Top = FMath::Max(C.Y - R, 0.0);
	const double Bottom = C.Y + R;
	Overlay(FOverlayBox{0.0, 0.0, Size.X, Top});
	Overlay(FOverlayBox{0.0, Bottom, Size.X, Bottom + FMath::Max(Size.Y - Bottom, 0.0)});
	const int32 N = FMath::Max(FMath::Min(Widget->CircleSegments, 256), 24);
	const double SliceHeight = 2.0 * R / N;
	for (int32 I = 0; I < N; ++I)
	{
		const double Y0 = C.Y - R + I * SliceHeight;
		const double Y1 = Y0 + SliceHeight;
		// M is the slice's middle, measured from the circle's centre, and the half chord follows
		// from Pythagoras: R = 135 and M = 81 give 108. With the centre at x = 200 the left box
		// ends at 92 and the right one starts at 308.
		const double M = (Y0 + Y1) * 0.5 - C.Y;
		const double HalfChord = std::sqrt(FMath::Max(R * R - M * M, 0.0));
		Overlay(FOverlayBox{0.0, Y0, FMath::Max(C.X - HalfChord, 0.0), Y1});
		const double Right = C.X + HalfChord;
		Overlay(FOverlayBox{Right, Y0, Right + FMath::Max(Size.X - Right, 0.0), Y1});
	}

	if (Widget->BorderThickness > 0.0f && Widget->BorderColor.A > 0.0f)
	{
		TArray<FVector2D> Points;
		Points.Reserve(N + 1);
		// Runs to N inclusive: the last point falls on the first and closes the outline.
		for (int32 J = 0; J <= N; ++J)
		{
			const double Theta = J * 2.0 * UE_DOUBLE_PI / N;
			Points.Add(FVector2D(C.X + R * std::cos(Theta), C.Y + R * std::sin(Theta)));
		}
		FSlateDrawElement::MakeLines(OutDrawElements, LayerId + 3, AllottedGeometry, Points, ESlateDrawEffect::None, Widget->BorderColor,
			true, Widget->BorderThickness);
	}
	// Returned with or without an outline, so the layer number does not shift with the border
	// settings; a LayerId of 5 gives 8.
	return LayerId + 3;
}
