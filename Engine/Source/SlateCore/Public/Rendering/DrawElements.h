#pragma once

// The paint pass's output: what to draw, in window pixels. The renderer draws elements
// by layer, then in the order they were added. Every element carries the clip rectangle
// that was in force when it was added.

#include "CoreMinimal.h"
#include "Fonts/SlateTextLayout.h"
#include "Layout/Geometry.h"
#include "Layout/SlateRect.h"
#include "Math/Color.h"
#include "Math/Vector4.h"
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

enum class ESlateVertexRounding : uint8
{
	Disabled,
	Enabled,
};

// One vertex of custom-vertex triangles: window pixel position, four texture coordinates
// a material reads, colour (bytes as they are, already encoded).
struct FSlateVertex
{
	float TexCoords[4] = {0.0f, 0.0f, 0.0f, 0.0f};
	FVector2f MaterialTexCoords = FVector2f(0.0f, 0.0f);
	FVector2f Position = FVector2f(0.0f, 0.0f);
	FColor Color;
	FColor SecondaryColor;
	uint16 PixelSize[2] = {0, 0};

	// The local point through the transform; rounding snaps it to whole pixels.
	template <ESlateVertexRounding Rounding>
	static FSlateVertex Make(const FSlateRenderTransform& RenderTransform, const FVector2f& InLocalPosition, const FVector4& InTexCoords,
		const FColor& InColor)
	{
		FSlateVertex Vertex;
		Vertex.TexCoords[0] = float(InTexCoords.X);
		Vertex.TexCoords[1] = float(InTexCoords.Y);
		Vertex.TexCoords[2] = float(InTexCoords.Z);
		Vertex.TexCoords[3] = float(InTexCoords.W);
		Vertex.Position = RenderTransform.TransformPoint(InLocalPosition);
		if constexpr (Rounding == ESlateVertexRounding::Enabled)
		{
			Vertex.Position = FVector2f(FMath::RoundToFloat(Vertex.Position.X), FMath::RoundToFloat(Vertex.Position.Y));
		}
		Vertex.Color = InColor;
		return Vertex;
	}
};

// The renderer's handle of a brush's resource (the resource object; none for a brush without).
struct FSlateResourceHandle
{
	UObject* ResourceObject = nullptr;
	bool IsValid() const { return ResourceObject != nullptr; }
};

// Per-instance data of custom vertices (none is drawn by this renderer).
class ISlateUpdatableInstanceBuffer;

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
	// Custom vertices: the resource that shades them (none: the plain vertex colour).
	UObject* Resource = nullptr;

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
	// Triangles in window pixels, shaded by the handle's material (a resource that is an
	// ISlateMaterialShader) or drawn in the interpolated vertex colour.
	static void MakeCustomVerts(struct FSlateWindowElementList& List, int32 Layer, const FSlateResourceHandle& Handle,
		const TArray<FSlateVertex>& Vertices, const TArray<uint32>& Indices, ISlateUpdatableInstanceBuffer* InstanceData = nullptr,
		uint32 InstanceOffset = 0, uint32 NumInstances = 0, ESlateDrawEffect Effect = ESlateDrawEffect::None);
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
