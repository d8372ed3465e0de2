/*
 * Draws the spline by walking its segments and either emitting one engine spline element for each
 * or building a single triangle strip. OnPaint() reads the bound attributes, draws the optional
 * border and then picks the route by BuildCustomVerts. Both routes take their segments from
 * ForEachSegment(), so they skip the same points. On the strip route each segment is flattened
 * into points, and FSplineStripBuilder turns those into vertex pairs and indices; Finish() must
 * follow the last point, because the builder always runs one point behind.
 */
#include "SplineWidget/SWSpline.h"

#include "Framework/Application/SlateApplication.h"
#include "SplineWidget/SplineSubdivision.h"

#include <cfloat>
#include <cmath>

namespace
{
	// A point content marks as not to be drawn.
	constexpr double SentinelCoordinate = -double(FLT_MAX);
	// Keeps the thickness finite whatever scale the geometry has.
	constexpr float MinGeometryScale = 1e-4f;
	// The anti-aliasing margin on each side (1 + sqrt(2)).
	constexpr float EdgeMargin = 2.4142137f;

	// One marked coordinate is enough to drop the point. The exact comparison works because
	// -FLT_MAX converts to double without rounding.
	bool IsSentinel(const FVector2D& P) { return P.X == SentinelCoordinate || P.Y == SentinelCoordinate; }
	bool IsFinite(const FVector2D& P) { return std::isfinite(P.X) && std::isfinite(P.Y); }

	using UMGSpline::SafeUnit;

	struct FSegment
	{
		FVector2D Start, StartTangent, End, EndTangent;
	};

	// The segments to draw, in order: sentinel ends skipped.
	template <typename FVisit>
	void ForEachSegment(const FUMGSplineInfo& Info, FVisit Visit)
	{
		const TArray<FUMGSplinePoint>& Points = Info.Points;
		const bool bCurve = Info.SplineType == EUMGSplineType::Curve;
		auto Emit = [&](int32 From, int32 To) {
			const FUMGSplinePoint& A = Points[From];
			const FUMGSplinePoint& B = Points[To];
			if (IsSentinel(A.Location) || IsSentinel(B.Location))
			{
				return;
			}
			// Zero tangents put the inner control points on the segment's ends, so a Linear
			// segment stays on the straight line between them.
			const FSegment Segment{A.Location, bCurve ? A.Direction : FVector2D::ZeroVector, B.Location, bCurve ? B.Direction : FVector2D::ZeroVector};
			// A segment content made non-finite is skipped like a sentinel one.
			if (IsFinite(Segment.Start) && IsFinite(Segment.StartTangent) && IsFinite(Segment.End) && IsFinite(Segment.EndTangent))
			{
				Visit(Segment);
			}
		};
		for (int32 I = 0; I + 1 < Points.Num(); ++I)
		{
			Emit(I, I + 1);
		}
		if (Info.bClosedLoop)
		{
			// Needs a non-empty array, since an empty one would give index -1; both callers return
			// early below two points. Three points in a closed loop give the segments 0-1, 1-2 and
			// 2-0.
			Emit(Points.Num() - 1, 0);
		}
	}

	// Builds the strip one point late: a point's pair of vertices is made when the next point
	// is known, offset along the mean of its two segments' normals.
	struct FSplineStripBuilder
	{
		TArray<FSlateVertex>& Vertices;
		TArray<uint32>& Indices;
		FSlateRenderTransform RenderTransform;
		FVector2D LastPoint;
		FVector2D PrevPoint;
		FVector2D LastNormal = FVector2D::ZeroVector;
		float HalfThickness;
		float Thickness;
		float FilterValue = 1.0f;
		float VScale;
		// Starts at 1 because the strip's first point is already stored in LastPoint when the
		// builder is created.
		int32 NumPointsAdded = 1;
		FColor Color;
		float LengthSoFar = 0.0f;
		float V = 0.0f;

		void AddPair(const FVector2D& At, const FVector2D& Offset)
		{
			const FVector2D Plus = At + Offset;
			const FVector2D Minus = At - Offset;
			AddVertex(FVector2f(float(Plus.X), float(Plus.Y)), 1.0f);
			AddVertex(FVector2f(float(Minus.X), float(Minus.Y)), 0.0f);
		}
		void AddVertex(const FVector2f& Local, float U)
		{
			Vertices.Add(FSlateVertex::Make<ESlateVertexRounding::Disabled>(RenderTransform, Local, FVector4(U, V, Thickness, FilterValue), Color));
		}
		void AddQuadIndices()
		{
			// Call this after the newer pair has been added: it joins the last four vertices with
			// two triangles. With four vertices the indices are 1, 0, 2 and 1, 2, 3.
			const uint32 NV = uint32(Vertices.Num());
			Indices.Append({NV - 3, NV - 4, NV - 2, NV - 3, NV - 2, NV - 1});
		}
		void AddLength()
		{
			// Measures the piece from PrevPoint to LastPoint, so it has to run before
			// AppendPoint() shifts those two.
			LengthSoFar = float(double(LengthSoFar) + FVector2D::Distance(PrevPoint, LastPoint));
		}

		void AppendPoint(const FVector2D& NewPoint)
		{
			// The piece's direction turned by 90 degrees: going from (0, 0) to (10, 0) gives (0,
			// 1). Points closer than about 1e-4 give a zero normal.
			const FVector2D NewNormal = SafeUnit(FVector2D(LastPoint.Y - NewPoint.Y, NewPoint.X - LastPoint.X));
			// The first append just records a normal. The second emits the start pair, with V
			// still 0, because only then is the first piece's normal held in LastNormal.
			if (NumPointsAdded == 2)
			{
				AddPair(PrevPoint, LastNormal * double(HalfThickness));
			}
			if (NumPointsAdded >= 2)
			{
				AddLength();
				// V grows by 1 per 100 local units at a scale of 1, so a length of 250 gives 2.5.
				V = LengthSoFar * 0.01f * VScale;
				// The mean is normalised again, so the offset at a corner keeps the same length:
				// normals (0, 1) and (1, 0) give about (0.71, 0.71). Exactly opposite normals
				// cancel out and leave no width at that point.
				AddPair(LastPoint, SafeUnit((NewNormal + LastNormal) * 0.5) * double(HalfThickness));
				AddQuadIndices();
			}
			PrevPoint = LastPoint;
			LastPoint = NewPoint;
			LastNormal = NewNormal;
			++NumPointsAdded;
		}

		void Finish(const FVector2D& EndPoint, bool bClosed)
		{
			// With a single flattened piece no vertices exist yet. Appending the end point again
			// emits both pairs: its normal is zero, so the mean falls back to the piece's own
			// normal.
			if (NumPointsAdded < 3)
			{
				AppendPoint(EndPoint);
				return;
			}
			AddLength();
			V = LengthSoFar * VScale * 0.01f;
			if (bClosed)
			{
				// The loop closes on its first edge.
				FSlateVertex First = Vertices[0];
				// Index 0 must be this strip's own first vertex, so the output array has to be
				// empty when a closed strip is started.
				FSlateVertex Second = Vertices[1];
				for (FSlateVertex* Vertex : {&First, &Second})
				{
					// The copies keep the first pair's positions, which closes the loop without a
					// gap, but need the final V. With the original 0 the texture would run back
					// along its whole length inside the last quad.
					Vertex->TexCoords[1] = V;
					Vertex->Color = Color;
				}
				First.TexCoords[0] = 1.0f;
				Second.TexCoords[0] = 0.0f;
				Vertices.Add(First);
				Vertices.Add(Second);
			}
			else
			{
				AddPair(LastPoint, LastNormal * double(HalfThickness));
			}
			AddQuadIndices();
		}
	};

	FColor TintOf(const FUMGSplineInfo& Info, const FWidgetStyle& Style)
	{
		return (Info.TintColor * Style.ColorAndOpacityTint).ToFColorSRGB();
	}
}

void SWSpline::Construct(const FArguments& InArgs)
{
	// The attributes are stored, not their current values, so every paint sees the widget's latest
	// settings.
	SplineInfo = InArgs._SplineInfo;
	SplineDebugInfo = InArgs._SplineDebugInfo;
}

float SWSpline::HalfThickness(float Thickness, float GeometryScale)
{
	const float Scale = GeometryScale > MinGeometryScale ? GeometryScale : MinGeometryScale;
	// Dividing by the scale keeps the width constant on screen: thickness 10 at scale 2 gives 2.5
	// + 2.41 = 4.91 local units. Zero thickness counts as 1 and gives about 2.91.
	return 0.5f * FMath::Max(Thickness / Scale, 1.0f) + EdgeMargin;
}

void SWSpline::BuildStrip(const FUMGSplineInfo& Info, const FGeometry& Geometry, const FColor& Color, TArray<FSlateVertex>& OutVertices,
	TArray<uint32>& OutIndices)
{
	if (Info.Points.Num() < 2)
	{
		return;
	}
	// The strip starts at point 0 and ends at point 0 (closed) or the last point. A start or
	// end that is not to be drawn (a sentinel, a non-finite point) is replaced by the nearest
	// drawn point, so the strip never reaches towards it.
	auto Drawable = [](const FVector2D& P) { return !IsSentinel(P) && IsFinite(P); };
	FVector2D First = Info.Points[0].Location;
	bool bHasSegment = false;
	// This first pass only finds the starting point and whether there is anything to draw; the
	// builder needs both before it takes its first point.
	ForEachSegment(Info, [&](const FSegment& S) {
		if (!bHasSegment && !Drawable(First))
		{
			First = S.Start;
		}
		bHasSegment = true;
	});
	if (!bHasSegment)
	{
		return;
	}
	// The values are matched to the builder's fields by position, so a reordered or inserted field
	// must be mirrored here.
	FSplineStripBuilder Builder{OutVertices, OutIndices, Geometry.GetAccumulatedRenderTransform(), First, First, FVector2D::ZeroVector,
		HalfThickness(Info.Thickness, Geometry.Scale), Info.Thickness, 1.0f, Info.CustomVertsVCoordScale, 1, Color};
	ForEachSegment(Info, [&Builder](const FSegment& S) {
		UMGSpline::SubdivideSegment(S.Start, S.StartTangent, S.End, S.EndTangent, [&Builder](const FVector2D& P) { Builder.AppendPoint(P); });
	});
	const FVector2D End = Info.bClosedLoop ? Info.Points[0].Location : Info.Points.Last().Location;
	// Falling back to LastPoint ends the strip where the drawn part ended.
	Builder.Finish(Drawable(End) ? End : Builder.LastPoint, Info.bClosedLoop);
}

int32 SWSpline::OnPaint(const FPaintArgs&, const FGeometry& AllottedGeometry, const FSlateRect&, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const ESlateDrawEffect Effect = ShouldBeEnabled(bParentEnabled) ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect;
	const FUMGSplineDebugInfo& Debug = SplineDebugInfo.Get();
	if (Debug.bDrawWidgetBoarder)
	{
		++LayerId;
		const FVector2D Size = AllottedGeometry.GetLocalSize();
		// The frame is inset by one unit, and its fifth point repeats the first to close the
		// outline.
		const TArray<FVector2D> Frame = {FVector2D(1, 1), FVector2D(Size.X - 1, 1), FVector2D(Size.X - 1, Size.Y - 1), FVector2D(1, Size.Y - 1),
			FVector2D(1, 1)};
		FSlateDrawElement::MakeLines(OutDrawElements, LayerId, AllottedGeometry, Frame, Effect, Debug.BoarderColor, false, 1.0f);
	}
	++LayerId;
	const FUMGSplineInfo& Info = SplineInfo.Get();
	// Also protects ForEachSegment(), whose closing segment needs existing points.
	if (Info.Points.Num() < 2)
	{
		return LayerId;
	}
	const FColor Tint = TintOf(Info, InWidgetStyle);
	if (Info.BuildCustomVerts)
	{
		TArray<FSlateVertex> Vertices;
		TArray<uint32> Indices;
		BuildStrip(Info, AllottedGeometry, Tint, Vertices, Indices);
		// Stands in when no Slate application is running, so a renderer is available to supply the
		// resource handle either way.
		static const FSlateRenderer FallbackRenderer;
		const FSlateRenderer* Renderer = FSlateApplication::IsInitialized() ? FSlateApplication::Get().GetRenderer() : &FallbackRenderer;
		FSlateDrawElement::MakeCustomVerts(OutDrawElements, LayerId, Renderer->GetResourceHandle(Info.CustomVertsBrush), Vertices, Indices,
			nullptr, 0, 0, ESlateDrawEffect::None);
		return LayerId;
	}
	// The segments go one layer up; that layer is what this paint answers, so a later
	// sibling is not drawn under them.
	const FLinearColor LinearTint(Tint);
	const int32 SegmentLayer = LayerId + 1;
	// Each engine spline takes the same end points and tangents that the strip route flattens
	// itself, rounded to float precision first.
	ForEachSegment(Info, [&](const FSegment& S) {
		auto Narrow = [](const FVector2D& V) { return FVector2D(float(V.X), float(V.Y)); };
		FSlateDrawElement::MakeSpline(OutDrawElements, SegmentLayer, AllottedGeometry, Narrow(S.Start), Narrow(S.StartTangent), Narrow(S.End),
			Narrow(S.EndTangent), Info.Thickness, Effect, LinearTint);
	});
	return SegmentLayer;
}
