#pragma once

// The paint pass's output: what to draw, in window pixels. The renderer draws elements
// by layer, then in the order they were added. Every element carries the clip rectangle
// that was in force when it was added.

#include "CoreMinimal.h"
#include "Fonts/SlateTextLayout.h"
#include "Layout/Geometry.h"
#include "Layout/SlateRect.h"
#include "Math/Color.h"
#include "Styling/SlateBrush.h"
#include "Templates/SharedPointer.h"

enum class ESlateDrawElementType : uint8
{
	Box,
	Text,
	Lines,
	Spline,
	CustomVerts,
};

enum class ESlateDrawEffect : uint8
{
	None = 0,
	DisabledEffect = 1,
	NoPixelSnapping = 2,
};

struct FSlateVertex
{
	FVector2D Position;
	FVector2D TexCoords;
	FColor Color;
};

struct FSlateDrawElement
{
	ESlateDrawElementType Type = ESlateDrawElementType::Box;
	int32 Layer = 0;
	// Window pixels.
	FVector2D Position = FVector2D::ZeroVector;
	FVector2D Size = FVector2D::ZeroVector;
	float Scale = 1.0f;
	bool bClipped = false;
	FSlateRect ClipRect;
	ESlateDrawEffect Effect = ESlateDrawEffect::None;
	FLinearColor Tint = FLinearColor::White;
	FSlateBrush Brush;
	TSharedPtr<const FSlateTextLayout> TextLayout;
	// Text highlight rectangles (window pixels), painted under the text.
	TArray<FSlateRect> HighlightRects;
	FLinearColor HighlightColor = FLinearColor::Transparent;
	// Lines: points; Spline: the four Bézier control points (window pixels).
	TArray<FVector2D> Points;
	float Thickness = 1.0f;
	bool bAntialias = true;
	TArray<FSlateVertex> Vertices;
	TArray<uint32> Indices;

	static void MakeBox(struct FSlateWindowElementList& List, int32 Layer, const FGeometry& Geometry, const FSlateBrush* Brush,
		ESlateDrawEffect Effect = ESlateDrawEffect::None, const FLinearColor& Tint = FLinearColor::White);
	// Text of a layout made at the geometry's scale, at the geometry's origin.
	static void MakeText(struct FSlateWindowElementList& List, int32 Layer, const FGeometry& Geometry,
		const TSharedRef<const FSlateTextLayout>& Layout, ESlateDrawEffect Effect, const FLinearColor& Tint,
		const TArray<FSlateRect>& LocalHighlights = TArray<FSlateRect>(), const FLinearColor& HighlightColor = FLinearColor::Transparent);
	// Points in the geometry's local space.
	static void MakeLines(struct FSlateWindowElementList& List, int32 Layer, const FGeometry& Geometry, const TArray<FVector2D>& Points,
		ESlateDrawEffect Effect = ESlateDrawEffect::None, const FLinearColor& Tint = FLinearColor::White, bool bAntialias = true,
		float Thickness = 1.0f);
	// A cubic Bézier in local space; Thickness in local units.
	static void MakeCubicBezierSpline(struct FSlateWindowElementList& List, int32 Layer, const FGeometry& Geometry,
		const FVector2D& P0, const FVector2D& P1, const FVector2D& P2, const FVector2D& P3, float Thickness = 1.0f,
		ESlateDrawEffect Effect = ESlateDrawEffect::None, const FLinearColor& Tint = FLinearColor::White);
	// A Hermite segment (start, start tangent, end, end tangent): the Bézier with
	// P1 = Start + StartDir / 3 and P2 = End - EndDir / 3.
	static void MakeSpline(struct FSlateWindowElementList& List, int32 Layer, const FGeometry& Geometry, const FVector2D& Start,
		const FVector2D& StartDir, const FVector2D& End, const FVector2D& EndDir, float Thickness = 1.0f,
		ESlateDrawEffect Effect = ESlateDrawEffect::None, const FLinearColor& Tint = FLinearColor::White);
	// Triangles in window pixels, each vertex with its colour.
	static void MakeCustomVerts(struct FSlateWindowElementList& List, int32 Layer, const TArray<FSlateVertex>& Vertices,
		const TArray<uint32>& Indices);
};

struct FSlateWindowElementList
{
	TArray<FSlateDrawElement> Elements;

	FSlateDrawElement& AddUninitialized();
	// Clips what follows to Rect (window pixels), intersected with the clip in force.
	void PushClip(const FSlateRect& Rect);
	void PopClip();
	bool HasClip() const { return ClipStack.Num() > 0; }
	FSlateRect GetClip() const { return ClipStack.Num() > 0 ? ClipStack.Last() : FSlateRect(); }
	void Reset();

private:
	TArray<FSlateRect> ClipStack;
};
