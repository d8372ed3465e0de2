#pragma once

// Where a widget is: its size in its own units (slate units) and the transform to window
// pixels, a uniform scale and a translation. The window's root scale is its DPI scale;
// a scale box multiplies it for its content.

#include "CoreMinimal.h"
#include "Layout/SlateRect.h"
#include "Layout/SlateRenderTransform.h"
#include "Math/Vector2D.h"
#include "UObject/Reflection.h"

struct FGeometry
{
	KESTO_DECLARE_STRUCT(FGeometry)

	FVector2D Size = FVector2D::ZeroVector;
	float Scale = 1.0f;
	FVector2D AbsolutePosition = FVector2D::ZeroVector;

	FGeometry() = default;
	FGeometry(const FVector2D& InSize, float InScale, const FVector2D& InAbsolutePosition)
		: Size(InSize), Scale(InScale), AbsolutePosition(InAbsolutePosition)
	{
	}
	static FGeometry MakeRoot(const FVector2D& LocalSize, float Scale) { return FGeometry(LocalSize, Scale, FVector2D::ZeroVector); }

	const FVector2D& GetLocalSize() const { return Size; }
	// Local to window pixels (the scale and the absolute position; nothing here rotates).
	FSlateRenderTransform GetAccumulatedRenderTransform() const
	{
		return FSlateRenderTransform(Scale, FVector2f(float(AbsolutePosition.X), float(AbsolutePosition.Y)));
	}
	FVector2D GetAbsoluteSize() const { return Size * double(Scale); }
	FVector2D LocalToAbsolute(const FVector2D& Local) const { return AbsolutePosition + Local * double(Scale); }
	FVector2D AbsoluteToLocal(const FVector2D& Absolute) const { return (Absolute - AbsolutePosition) / double(Scale); }
	bool IsUnderLocation(const FVector2D& Absolute) const
	{
		return FSlateRect::FromPointAndExtent(AbsolutePosition, GetAbsoluteSize()).ContainsPoint(Absolute);
	}
	FSlateRect GetLayoutBoundingRect() const { return FSlateRect::FromPointAndExtent(AbsolutePosition, GetAbsoluteSize()); }

	// A child at Offset (parent units) of ChildSize (child units) whose units are
	// ChildScale parent units.
	FGeometry MakeChild(const FVector2D& Offset, const FVector2D& ChildSize, float ChildScale = 1.0f) const
	{
		return FGeometry(ChildSize, Scale * ChildScale, LocalToAbsolute(Offset));
	}
	bool operator==(const FGeometry& O) const { return Size == O.Size && Scale == O.Scale && AbsolutePosition == O.AbsolutePosition; }
};
