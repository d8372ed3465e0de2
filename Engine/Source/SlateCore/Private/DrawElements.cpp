/*
 * Builds the list of draw elements that widgets fill while they paint and a renderer reads
 * afterwards. The Make functions turn local geometry into absolute pixels and append at most one
 * element per call, stamped with the clip that is on top of the clip stack at that moment. Layers
 * are stored as given and nothing is sorted here. Pushes and pops of the clip must balance.
 */
#include "Rendering/DrawElements.h"

// The element is default-constructed in spite of the name. The reference points into the array, so
// it must not be used after another element is added. The clip is copied, so later pushes and pops
// leave this element alone.
FSlateDrawElement& FSlateWindowElementList::AddUninitialized()
{
	FSlateDrawElement& Element = Elements.AddDefaulted_GetRef();
	if (ClipStack.Num() > 0)
	{
		Element.bClipped = true;
		Element.ClipRect = ClipStack.Last();
	}
	return Element;
}

// Stores the intersection with the current top, so the last entry alone is the whole effective
// clip. Pushing 50..200 on top of 0..100 stores 50..100.
void FSlateWindowElementList::PushClip(const FSlateRect& Rect)
{
	ClipStack.Add(ClipStack.Num() > 0 ? ClipStack.Last().IntersectionWith(Rect) : Rect);
}

void FSlateWindowElementList::PopClip()
{
	check(ClipStack.Num() > 0);
	ClipStack.Pop();
}

// TArray's Reset keeps the allocation, so a list reused for another frame need not grow again.
void FSlateWindowElementList::Reset()
{
	Elements.Reset();
	ClipStack.Reset();
}

namespace
{
	FSlateDrawElement& Start(FSlateWindowElementList& List, ESlateDrawElementType Type, int32 Layer, const FGeometry& Geometry,
		ESlateDrawEffect Effect, const FLinearColor& Tint)
	{
		FSlateDrawElement& Element = List.AddUninitialized();
		Element.Type = Type;
		Element.Layer = Layer;
		Element.Position = Geometry.AbsolutePosition;
		Element.Size = Geometry.GetAbsoluteSize();
		Element.Scale = Geometry.Scale;
		Element.Effect = Effect;
		Element.Tint = Tint;
		return Element;
	}
}

void FSlateDrawElement::MakeBox(FSlateWindowElementList& List, int32 Layer, const FGeometry& Geometry, const FSlateBrush* Brush,
	ESlateDrawEffect Effect, const FLinearColor& Tint)
{
	// A missing brush or one that draws nothing adds no element at all.
	if (Brush == nullptr || Brush->DrawAs == ESlateBrushDrawType::NoDrawType)
	{
		return;
	}
	FSlateDrawElement& Element = Start(List, ESlateDrawElementType::Box, Layer, Geometry, Effect, Tint);
	// The brush is copied, so the caller may change or drop its own afterwards.
	Element.Brush = *Brush;
}

void FSlateDrawElement::MakeText(FSlateWindowElementList& List, int32 Layer, const FGeometry& Geometry,
	const TSharedRef<const FSlateTextLayout>& Layout, ESlateDrawEffect Effect, const FLinearColor& Tint,
	const TArray<FSlateRect>& LocalHighlights, const FLinearColor& HighlightColor)
{
	FSlateDrawElement& Element = Start(List, ESlateDrawElementType::Text, Layer, Geometry, Effect, Tint);
	Element.TextLayout = Layout;
	for (const FSlateRect& Local : LocalHighlights)
	{
		// A corner is moved and scaled, but a size is only scaled: at scale 2 a highlight of 3 x 8
		// units becomes 6 x 16 pixels.
		const FVector2D TopLeft = Geometry.LocalToAbsolute(Local.GetTopLeft());
		Element.HighlightRects.Add(FSlateRect::FromPointAndExtent(TopLeft, Local.GetSize() * double(Geometry.Scale)));
	}
	Element.HighlightColor = HighlightColor;
}

void FSlateDrawElement::MakeLines(FSlateWindowElementList& List, int32 Layer, const FGeometry& Geometry, const TArray<FVector2D>& Points,
	ESlateDrawEffect Effect, const FLinearColor& Tint, bool bAntialias, float Thickness)
{
	FSlateDrawElement& Element = Start(List, ESlateDrawElementType::Lines, Layer, Geometry, Effect, Tint);
	for (const FVector2D& Point : Points)
	{
		Element.Points.Add(Geometry.LocalToAbsolute(Point));
	}
	Element.bAntialias = bAntialias;
	// Thickness arrives in local units: 1.5 at scale 2 is stored as 3 pixels.
	Element.Thickness = Thickness * Geometry.Scale;
}

void FSlateDrawElement::MakeCubicBezierSpline(FSlateWindowElementList& List, int32 Layer, const FGeometry& Geometry, const FVector2D& P0,
	const FVector2D& P1, const FVector2D& P2, const FVector2D& P3, float Thickness, ESlateDrawEffect Effect, const FLinearColor& Tint)
{
	FSlateDrawElement& Element = Start(List, ESlateDrawElementType::Spline, Layer, Geometry, Effect, Tint);
	Element.Points = {Geometry.LocalToAbsolute(P0), Geometry.LocalToAbsolute(P1), Geometry.LocalToAbsolute(P2), Geometry.LocalToAbsolute(P3)};
	Element.Thickness = Thickness * Geometry.Scale;
}

void FSlateDrawElement::MakeSpline(FSlateWindowElementList& List, int32 Layer, const FGeometry& Geometry, const FVector2D& Start,
	const FVector2D& StartDir, const FVector2D& End, const FVector2D& EndDir, float Thickness, ESlateDrawEffect Effect,
	const FLinearColor& Tint)
{
	// Converts end points with tangents to Bezier form, whose inner control points lie a third of
	// a tangent from the ends. From 0 to 100 with both tangents 30, they fall at 10 and 90. The
	// parameter Start hides the helper function of that name here.
	MakeCubicBezierSpline(List, Layer, Geometry, Start, Start + StartDir / 3.0, End - EndDir / 3.0, End, Thickness, Effect, Tint);
}

// Takes no geometry, so the vertices must already be in absolute pixels. The unnamed buffer
// arguments are ignored. The resource is kept as a plain pointer and has to outlive the rendering
// of the list.
void FSlateDrawElement::MakeCustomVerts(FSlateWindowElementList& List, int32 Layer, const FSlateResourceHandle& Handle,
	const TArray<FSlateVertex>& Vertices, const TArray<uint32>& Indices, ISlateUpdatableInstanceBuffer*, uint32, uint32, ESlateDrawEffect Effect)
{
	FSlateDrawElement& Element = List.AddUninitialized();
	Element.Type = ESlateDrawElementType::CustomVerts;
	Element.Layer = Layer;
	Element.Effect = Effect;
	Element.Resource = Handle.ResourceObject;
	Element.Vertices = Vertices;
	Element.Indices = Indices;
}
