/*
 * Draws a list of elements into an image in memory, and saves and loads such images as PNG. Render
 * wraps the image's own pixels in a Cairo surface and draws the elements by layer, each under its
 * clip. Cairo fills the plain shapes, text and lines, while textured boxes and vertex meshes are
 * written straight into the pixels. Direct writes therefore flush the surface before and mark it
 * dirty after. While drawing, colours are premultiplied; at the end they become straight alpha,
 * which the PNG code expects.
 */
#include "Rendering/SlateRenderer.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Rendering/SlateTextureSource.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace
{
	// Direct access to the surface's premultiplied pixels, within the element's clip.
	struct FPixelTarget
	{
		// Points into the surface's memory and does not own it, so a target must not outlive the
		// surface.
		uint8* Data = nullptr;
		// Bytes from one row to the next.
		int32 Stride = 0;
		// The writable area; Right and Bottom are exclusive.
		int32 Left = 0, Top = 0, Right = 0, Bottom = 0;

		FPixelTarget(cairo_surface_t* Surface, const FSlateDrawElement& E)
		{
			// Drawing that Cairo still holds back has to reach memory before the pixels are read
			// for blending.
			cairo_surface_flush(Surface);
			Data = cairo_image_surface_get_data(Surface);
			Stride = cairo_image_surface_get_stride(Surface);
			Right = cairo_image_surface_get_width(Surface);
			Bottom = cairo_image_surface_get_height(Surface);
			if (E.bClipped)
			{
				// Cairo's clip does not affect direct writes, so the clip is repeated here in
				// whole pixels. The formula picks the first pixel whose centre is at or past the
				// edge: 10.5 gives 10, and 10.6 gives 11.
				Left = int32(FMath::Clamp(std::ceil(E.ClipRect.Left - 0.5), 0.0, double(Right)));
				Top = int32(FMath::Clamp(std::ceil(E.ClipRect.Top - 0.5), 0.0, double(Bottom)));
				// Clamping from Left upwards means that an empty or inverted clip yields no
				// pixels, not a negative range.
				Right = int32(FMath::Clamp(std::ceil(E.ClipRect.Right - 0.5), double(Left), double(Right)));
				Bottom = int32(FMath::Clamp(std::ceil(E.ClipRect.Bottom - 0.5), double(Top), double(Bottom)));
			}
		}
		// Pixels [X0, X1) x [Y0, Y1) whose centres lie in [MinX, MaxX) x [MinY, MaxY), clipped.
		void Span(double MinX, double MinY, double MaxX, double MaxY, int32& X0, int32& Y0, int32& X1, int32& Y1) const
		{
			// A range of 2.5 to 5.5 covers pixels 2, 3 and 4, and a neighbour starting at 5.5
			// begins with pixel 5, so abutting shapes neither overlap nor leave a gap.
			auto Index = [](double V, int32 Lo, int32 Hi) { return int32(FMath::Clamp(std::ceil(V - 0.5), double(Lo), double(Hi))); };
			X0 = Index(MinX, Left, Right);
			X1 = Index(MaxX, X0, Right);
			Y0 = Index(MinY, Top, Bottom);
			Y1 = Index(MaxY, Y0, Bottom);
		}
		// "Over" of an encoded colour (0..1 channels) with coverage A.
		void Blend(int32 X, int32 Y, float R, float G, float B, float A) const
		{
			A = FMath::Clamp(A, 0.0f, 1.0f);
			if (!(A > 0.0f))
			{
				return;
			}
			// X and Y are not checked, so they must come from Span, which keeps them inside the
			// target.
			uint8* P = Data + int64(Y) * Stride + int64(X) * 4;
			const float Keep = 1.0f - A;
			// The new colour is premultiplied by A and the old pixel, premultiplied already, is
			// scaled by what remains. Red at half coverage over opaque white gives blue and green
			// 128, red 255 and alpha 255. The added 0.5 rounds to nearest.
			P[0] = uint8(FMath::Clamp(FMath::Clamp(B, 0.0f, 1.0f) * A * 255.0f + P[0] * Keep + 0.5f, 0.0f, 255.0f));
			P[1] = uint8(FMath::Clamp(FMath::Clamp(G, 0.0f, 1.0f) * A * 255.0f + P[1] * Keep + 0.5f, 0.0f, 255.0f));
			P[2] = uint8(FMath::Clamp(FMath::Clamp(R, 0.0f, 1.0f) * A * 255.0f + P[2] * Keep + 0.5f, 0.0f, 255.0f));
			P[3] = uint8(FMath::Clamp(A * 255.0f + P[3] * Keep + 0.5f, 0.0f, 255.0f));
		}
	};

	void SetColor(cairo_t* Cr, const FLinearColor& Linear)
	{
		// Cairo takes straight alpha here and premultiplies by itself, so the colour is encoded
		// but not multiplied by its alpha.
		const FColor C = FSlateCairoRenderer::Encode(Linear);
		cairo_set_source_rgba(Cr, C.R / 255.0, C.G / 255.0, C.B / 255.0, C.A / 255.0);
	}

	// Combines the element's tint with a colour and fades disabled elements through alpha alone:
	// 0.8 becomes 0.36.
	FLinearColor EffectTint(const FSlateDrawElement& Element, const FLinearColor& Color)
	{
		FLinearColor Result = Element.Tint * Color;
		if ((uint8(Element.Effect) & uint8(ESlateDrawEffect::DisabledEffect)) != 0)
		{
			Result.A *= 0.45f;
		}
		return Result;
	}

	// An image brush over a texture: sampled bilinearly at each pixel centre (the brush's UV
	// region, or the whole image), in linear colour, tinted, encoded, blended.
	bool DrawTexturedBox(cairo_surface_t* Surface, const FSlateDrawElement& E, const FLinearColor& Color)
	{
		const ISlateTextureSource* Source = dynamic_cast<const ISlateTextureSource*>(E.Brush.GetResourceObject());
		FSlateTexturePixels Pixels;
		// False tells DrawBox that there is no usable texture, and it then fills the box with the
		// plain colour.
		if (Source == nullptr || !Source->GetSlateTexturePixels(Pixels) || !Pixels.IsValid())
		{
			return false;
		}
		// A box of no area or at an invalid position counts as drawn, so the plain fill is not
		// tried either. It also keeps zero out of the divisions below.
		if (!(E.Size.X > 0.0) || !(E.Size.Y > 0.0) || E.Position.ContainsNaN())
		{
			return true;
		}
		const FBox2D& Region = E.Brush.UVRegion;
		const FVector2D UV0 = Region.bIsValid ? Region.Min : FVector2D::ZeroVector;
		const FVector2D UVSize = Region.bIsValid ? Region.Max - Region.Min : FVector2D::UnitVector;
		const FPixelTarget Target(Surface, E);
		int32 X0, Y0, X1, Y1;
		Target.Span(E.Position.X, E.Position.Y, E.Position.X + E.Size.X, E.Position.Y + E.Size.Y, X0, Y0, X1, Y1);
		for (int32 Y = Y0; Y < Y1; ++Y)
		{
			const double V = UV0.Y + (Y + 0.5 - E.Position.Y) / E.Size.Y * UVSize.Y;
			for (int32 X = X0; X < X1; ++X)
			{
				// Samples at the pixel's centre: for a box 200 wide at x 50 with the whole image,
				// pixel 100 gives (100.5 - 50) / 200 = 0.2525.
				const double U = UV0.X + (X + 0.5 - E.Position.X) / E.Size.X * UVSize.X;
				const FLinearColor Linear = Pixels.SampleBilinear(U, V) * Color;
				// Only the colour channels are encoded. Alpha goes through as 1 here, and the
				// linear value is passed on as coverage.
				const FColor Enc = FLinearColor(Linear.R, Linear.G, Linear.B, 1.0f).ToFColor(true);
				Target.Blend(X, Y, Enc.R / 255.0f, Enc.G / 255.0f, Enc.B / 255.0f, Linear.A);
			}
		}
		// Tells Cairo that the memory changed behind its back, so later drawing starts from the
		// new pixels.
		cairo_surface_mark_dirty(Surface);
		return true;
	}

	void DrawBox(cairo_t* Cr, cairo_surface_t* Surface, const FSlateDrawElement& E)
	{
		const FSlateBrush& Brush = E.Brush;
		const FLinearColor Color = EffectTint(E, Brush.GetTint());
		const double X = E.Position.X, Y = E.Position.Y, W = E.Size.X, H = E.Size.Y;
		if (Brush.DrawAs == ESlateBrushDrawType::Image && DrawTexturedBox(Surface, E, Color))
		{
			return;
		}
		SetColor(Cr, Color);
		if (Brush.DrawAs == ESlateBrushDrawType::Border)
		{
			// A border brush draws its margins (fractions of the image size, of the box when
			// the brush has no size) as a frame.
			const bool bSized = Brush.ImageSize.X > 0.0 && Brush.ImageSize.Y > 0.0;
			// The image size is in local units, so it is scaled: a margin of 0.25 on a 16-unit
			// image at scale 2 is 8 pixels.
			const double SizeX = bSized ? Brush.ImageSize.X * E.Scale : W;
			const double SizeY = bSized ? Brush.ImageSize.Y * E.Scale : H;
			const double L = Brush.Margin.Left * SizeX;
			const double T = Brush.Margin.Top * SizeY;
			const double R = Brush.Margin.Right * SizeX;
			const double B = Brush.Margin.Bottom * SizeY;
			// The top and bottom strips take the full width and the sides fit between them, so the
			// corners are covered once. All four go into one path and one fill.
			cairo_rectangle(Cr, X, Y, W, T);
			cairo_rectangle(Cr, X, Y + H - B, W, B);
			cairo_rectangle(Cr, X, Y + T, L, H - T - B);
			cairo_rectangle(Cr, X + W - R, Y + T, R, H - T - B);
			cairo_fill(Cr);
			return;
		}
		if (Brush.DrawAs == ESlateBrushDrawType::RoundedBox)
		{
			// Four units of radius, limited to half of the shorter side so that opposite corners
			// cannot overlap: a box of 6 x 20 at scale 1 gets 3.
			const double Radius = std::min({4.0 * E.Scale, W / 2.0, H / 2.0});
			// Without a new sub-path Cairo would join the first arc to any current point with a
			// line.
			cairo_new_sub_path(Cr);
			// The arcs go clockwise on screen from the top right; cairo_arc adds the straight
			// sides between them.
			cairo_arc(Cr, X + W - Radius, Y + Radius, Radius, -M_PI / 2, 0);
			cairo_arc(Cr, X + W - Radius, Y + H - Radius, Radius, 0, M_PI / 2);
			cairo_arc(Cr, X + Radius, Y + H - Radius, Radius, M_PI / 2, M_PI);
			cairo_arc(Cr, X + Radius, Y + Radius, Radius, M_PI, 3 * M_PI / 2);
			cairo_close_path(Cr);
			cairo_fill(Cr);
			return;
		}
		// Boxes snap to whole pixels (unless asked not to), so boxes that abut at a fraction of a
		// pixel leave no seam of doubly blended edges between them.
		if ((uint8(E.Effect) & uint8(ESlateDrawEffect::NoPixelSnapping)) == 0)
		{
			// Rounds both edges instead of the width. A box at 10.4 that is 10.4 wide covers 10 to
			// 21, and the next one, starting at 20.8, begins at exactly 21.
			const double Left = std::round(X), Top = std::round(Y);
			cairo_rectangle(Cr, Left, Top, std::round(X + W) - Left, std::round(Y + H) - Top);
		}
		else
		{
			cairo_rectangle(Cr, X, Y, W, H);
		}
		cairo_fill(Cr);
	}

	void DrawText(cairo_t* Cr, const FSlateDrawElement& E)
	{
		if (!E.TextLayout.IsValid())
		{
			return;
		}
		if (E.HighlightRects.Num() > 0)
		{
			// Highlights are filled first so that the glyphs lie on top of them. Their colour is
			// used as given, without the tint or the disabled fade.
			SetColor(Cr, E.HighlightColor);
			for (const FSlateRect& R : E.HighlightRects)
			{
				cairo_rectangle(Cr, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
			}
			cairo_fill(Cr);
		}
		const FTextLayoutParams& Params = E.TextLayout->GetParams();
		SetColor(Cr, EffectTint(E, FLinearColor::White));
		// The element's position is the outer corner, so the layout's margin is added in pixels.
		// Pango draws with the top left of the layout at the current point.
		cairo_move_to(Cr, E.Position.X + Params.Margin.Left * E.Scale, E.Position.Y + Params.Margin.Top * E.Scale);
		pango_cairo_show_layout(Cr, static_cast<PangoLayout*>(E.TextLayout->GetNativeLayout()));
	}

	void DrawLines(cairo_t* Cr, const FSlateDrawElement& E)
	{
		// A single point has no direction and makes no line.
		if (E.Points.Num() < 2)
		{
			return;
		}
		SetColor(Cr, EffectTint(E, FLinearColor::White));
		cairo_set_antialias(Cr, E.bAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
		// Lines are at least one pixel wide, so thin ones do not fade out at small scales.
		cairo_set_line_width(Cr, std::max(1.0, double(E.Thickness)));
		cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
		cairo_move_to(Cr, E.Points[0].X, E.Points[0].Y);
		// The four points are start, two controls and end. A spline with any other number of
		// points is drawn as a polyline.
		if (E.Type == ESlateDrawElementType::Spline && E.Points.Num() == 4)
		{
			cairo_curve_to(Cr, E.Points[1].X, E.Points[1].Y, E.Points[2].X, E.Points[2].Y, E.Points[3].X, E.Points[3].Y);
		}
		else
		{
			for (int32 I = 1; I < E.Points.Num(); ++I)
			{
				cairo_line_to(Cr, E.Points[I].X, E.Points[I].Y);
			}
		}
		cairo_stroke(Cr);
		cairo_set_antialias(Cr, CAIRO_ANTIALIAS_DEFAULT);
	}

	// Twice the signed area of (A, B, P).
	double Edge(const FVector2f& A, const FVector2f& B, double Px, double Py)
	{
		// With y pointing down, the result is positive when A, B, P run clockwise on screen:
		// (0,0), (10,0), (0,10) gives 100, twice the area of 50.
		return (double(B.X) - A.X) * (Py - A.Y) - (double(B.Y) - A.Y) * (Px - A.X);
	}

	// A pixel centre exactly on an edge belongs to one of the two triangles sharing it: the
	// one in which the edge runs down (or, horizontal, left), so nothing blends twice.
	bool OwnsTie(const FVector2f& From, const FVector2f& To)
	{
		// Two triangles of equal winding walk their shared edge in opposite directions, so this is
		// true for exactly one of them. The edge from (0,0) to (10,10) owns its pixels; the same
		// edge walked back does not.
		return To.Y > From.Y || (To.Y == From.Y && To.X < From.X);
	}

	// Our own triangle rasteriser: each pixel whose centre lies inside a triangle gets the
	// vertex data interpolated barycentrically (the four texture coordinates and the colour,
	// whose bytes are taken as they are), shaded by the element's material when it has one,
	// and blended over.
	void DrawVerts(cairo_surface_t* Surface, const FSlateDrawElement& E)
	{
		// Null when there is no resource or it is of another kind; the interpolated vertex colour
		// is then used as it is.
		const ISlateMaterialShader* Shader = dynamic_cast<const ISlateMaterialShader*>(E.Resource);
		const float EffectAlpha = (uint8(E.Effect) & uint8(ESlateDrawEffect::DisabledEffect)) != 0 ? 0.45f : 1.0f;
		const FPixelTarget Target(Surface, E);
		const uint32 NumVertices = uint32(E.Vertices.Num());
		// One or two indices left over at the end form no triangle and are ignored.
		for (int32 I = 0; I + 2 < E.Indices.Num(); I += 3)
		{
			uint32 Ia = E.Indices[I], Ib = E.Indices[I + 1], Ic = E.Indices[I + 2];
			// An index past the vertices drops its triangle, and the rest of the mesh still draws.
			if (Ia >= NumVertices || Ib >= NumVertices || Ic >= NumVertices)
			{
				continue;
			}
			const FVector2f& A0 = E.Vertices[int32(Ia)].Position;
			double Area = Edge(A0, E.Vertices[int32(Ib)].Position, E.Vertices[int32(Ic)].Position.X, E.Vertices[int32(Ic)].Position.Y);
			// Written as a negation so that NaN is skipped along with zero. Area is a divisor
			// further down.
			if (!(std::abs(Area) > 0.0) || !std::isfinite(Area))
			{
				continue;
			}
			if (Area < 0.0)
			{
				// Makes the winding of all triangles equal. The inside test below wants positive
				// weights, and OwnsTie depends on neighbours turning the same way. V is filled
				// after the swap, so weights and vertices stay paired.
				std::swap(Ib, Ic);
				Area = -Area;
			}
			const FSlateVertex* V[3] = {&E.Vertices[int32(Ia)], &E.Vertices[int32(Ib)], &E.Vertices[int32(Ic)]};
			const FVector2f& A = V[0]->Position;
			const FVector2f& B = V[1]->Position;
			const FVector2f& C = V[2]->Position;
			int32 X0, Y0, X1, Y1;
			// Span leaves out its upper bound. The small addition brings in pixel centres lying
			// exactly on the right or bottom edge, so that the tie rule decides about them.
			Target.Span(std::min({A.X, B.X, C.X}), std::min({A.Y, B.Y, C.Y}), std::max({A.X, B.X, C.X}) + 1e-3,
				std::max({A.Y, B.Y, C.Y}) + 1e-3, X0, Y0, X1, Y1);
			// Entry 0 is the edge opposite vertex 0, and so on, in the same order as the weights
			// W.
			const bool bTie[3] = {OwnsTie(B, C), OwnsTie(C, A), OwnsTie(A, B)};
			// Per-pixel steps of the interpolated values (the triangle is flat).
			FSlateShadingInput In;
			float Ddx[4], Ddy[4];
			for (int32 K = 0; K < 4; ++K)
			{
				const double Da = V[1]->TexCoords[K] - V[0]->TexCoords[K];
				const double Db = V[2]->TexCoords[K] - V[0]->TexCoords[K];
				// The exact slope of a linear function over the triangle. With A (0,0), B (10,0),
				// C (0,10) and coordinates 0, 1, 0, Da is 1, Db is 0 and Area is 100, so the step
				// is 0.1 per pixel in x and 0 in y.
				Ddx[K] = float((Da * (double(C.Y) - A.Y) - Db * (double(B.Y) - A.Y)) / Area);
				Ddy[K] = float((Db * (double(B.X) - A.X) - Da * (double(C.X) - A.X)) / Area);
				In.TexCoordsDdx[K] = Ddx[K];
				In.TexCoordsDdy[K] = Ddy[K];
			}
			for (int32 Y = Y0; Y < Y1; ++Y)
			{
				const double Py = Y + 0.5;
				for (int32 X = X0; X < X1; ++X)
				{
					const double Px = X + 0.5;
					const double W[3] = {Edge(B, C, Px, Py), Edge(C, A, Px, Py), Edge(A, B, Px, Py)};
					if (W[0] < 0.0 || W[1] < 0.0 || W[2] < 0.0 || (W[0] == 0.0 && !bTie[0]) || (W[1] == 0.0 && !bTie[1]) ||
						(W[2] == 0.0 && !bTie[2]))
					{
						continue;
					}
					// Each weight is the share of the area opposite its vertex, so the three add
					// up to 1 apart from rounding.
					const float L[3] = {float(W[0] / Area), float(W[1] / Area), float(W[2] / Area)};
					for (int32 K = 0; K < 4; ++K)
					{
						In.TexCoords[K] = V[0]->TexCoords[K] * L[0] + V[1]->TexCoords[K] * L[1] + V[2]->TexCoords[K] * L[2];
					}
					auto Channel = [&L, &V](uint8 FColor::*Member) {
						return (V[0]->Color.*Member * L[0] + V[1]->Color.*Member * L[1] + V[2]->Color.*Member * L[2]) / 255.0f;
					};
					In.Color = FLinearColor(Channel(&FColor::R), Channel(&FColor::G), Channel(&FColor::B), Channel(&FColor::A));
					In.X = Px;
					In.Y = Py;
					FLinearColor Out = In.Color;
					if (Shader != nullptr && !Shader->ShadeSlatePixel(In, Out))
					{
						// The shader may have written to Out before it gave up, so the vertex
						// colour is put back.
						Out = In.Color;
					}
					Target.Blend(X, Y, Out.R, Out.G, Out.B, Out.A * EffectAlpha);
				}
			}
		}
		cairo_surface_mark_dirty(Surface);
	}
}

void FSlateCairoRenderer::Render(const FSlateWindowElementList& List, int32 Width, int32 Height, const FLinearColor& ClearColor,
	FSlateImage& OutImage)
{
	// Texture pixels that render commands write stay still while this frame reads them.
	FReadScopeLock PixelsLock(ISlateTextureSource::GetPixelsLock());
	// A size of zero or less becomes one pixel, so OutImage may end up larger than was asked for.
	Width = std::max(1, Width);
	Height = std::max(1, Height);
	OutImage.Width = Width;
	OutImage.Height = Height;
	// The pixels can start uninitialised because the clear below overwrites all of them. Cairo
	// draws directly into this array, so it must not be resized until the surface is destroyed.
	OutImage.Pixels.SetNumUninitialized(Width * Height);
	// Cairo's ARGB32 is a native-endian word: B, G, R, A in memory, FColor's order.
	cairo_surface_t* Surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(OutImage.Pixels.GetData()),
		CAIRO_FORMAT_ARGB32, Width, Height, Width * 4);
	cairo_t* Cr = cairo_create(Surface);
	// SOURCE replaces the pixels, alpha included. OVER would blend a translucent clear colour with
	// the uninitialised memory.
	cairo_set_operator(Cr, CAIRO_OPERATOR_SOURCE);
	SetColor(Cr, ClearColor);
	cairo_paint(Cr);
	cairo_set_operator(Cr, CAIRO_OPERATOR_OVER);

	std::vector<int32> Order(size_t(List.Elements.Num()));
	for (int32 I = 0; I < List.Elements.Num(); ++I) Order[size_t(I)] = I;
	// The sort must be stable: elements of the same layer keep the order in which the widgets
	// added them. Sorting indices avoids moving the elements themselves.
	std::stable_sort(Order.begin(), Order.end(),
		[&List](int32 A, int32 B) { return List.Elements[A].Layer < List.Elements[B].Layer; });
	for (const int32 Index : Order)
	{
		const FSlateDrawElement& E = List.Elements[Index];
		// Save and restore keep the clip and the line settings of one element away from the next.
		cairo_save(Cr);
		if (E.bClipped)
		{
			// This clip governs Cairo's own drawing; the direct writers take theirs from
			// FPixelTarget.
			cairo_rectangle(Cr, E.ClipRect.Left, E.ClipRect.Top, E.ClipRect.Right - E.ClipRect.Left, E.ClipRect.Bottom - E.ClipRect.Top);
			cairo_clip(Cr);
		}
		switch (E.Type)
		{
		case ESlateDrawElementType::Box: DrawBox(Cr, Surface, E); break;
		case ESlateDrawElementType::Text: DrawText(Cr, E); break;
		case ESlateDrawElementType::Lines:
		case ESlateDrawElementType::Spline: DrawLines(Cr, E); break;
		case ESlateDrawElementType::CustomVerts: DrawVerts(Surface, E); break;
		}
		cairo_restore(Cr);
	}
	cairo_destroy(Cr);
	// The loop below reads the pixels directly, so all of Cairo's drawing has to be in them by
	// now.
	cairo_surface_flush(Surface);
	cairo_surface_destroy(Surface);
	// Straight alpha for the image's users.
	for (FColor& P : OutImage.Pixels)
	{
		// Opaque pixels are the same in both forms, and a fully transparent one has no colour to
		// recover.
		if (P.A != 0 && P.A != 255)
		{
			// Divides by alpha with rounding: a premultiplied 64 at alpha 128 gives (16320 + 64) /
			// 128 = 128. The limit catches channels that rounding left above their alpha.
			P.R = uint8(std::min(255, (P.R * 255 + P.A / 2) / P.A));
			P.G = uint8(std::min(255, (P.G * 255 + P.A / 2) / P.A));
			P.B = uint8(std::min(255, (P.B * 255 + P.A / 2) / P.A));
		}
	}
}

// Counts exact colours in the rectangle, cut to the image, with Right and Bottom exclusive. In a
// tie the colour that reached the count first wins. An empty rectangle returns a default FColor.
FColor FSlateImage::MostCoveredColor(int32 Left, int32 Top, int32 Right, int32 Bottom) const
{
	std::unordered_map<uint32, int32> Counts;
	FColor Best;
	int32 BestCount = 0;
	for (int32 Y = std::max(0, Top); Y < std::min(Height, Bottom); ++Y)
	{
		for (int32 X = std::max(0, Left); X < std::min(Width, Right); ++X)
		{
			const FColor C = GetPixel(X, Y);
			const int32 Count = ++Counts[C.ToPackedARGB()];
			if (Count > BestCount)
			{
				BestCount = Count;
				Best = C;
			}
		}
	}
	return Best;
}

namespace
{
	// Collects the encoded bytes in the array registered with png_set_write_fn; nothing reaches a
	// file at this stage.
	void PngWrite(png_structp Png, png_bytep Data, png_size_t Length)
	{
		auto* Out = static_cast<TArray<uint8>*>(png_get_io_ptr(Png));
		Out->Append(Data, int32(Length));
	}
	void PngFlush(png_structp) {}

	// A read position in a byte array that it does not own.
	struct FPngReader
	{
		const TArray<uint8>* Data;
		size_t Offset;
	};
	void PngRead(png_structp Png, png_bytep Out, png_size_t Length)
	{
		auto* Reader = static_cast<FPngReader*>(png_get_io_ptr(Png));
		if (Reader->Offset + Length > size_t(Reader->Data->Num()))
		{
			// png_error jumps back to the setjmp in LoadPng and does not return, so the copy below
			// is not reached with too few bytes.
			png_error(Png, "short PNG");
		}
		memcpy(Out, Reader->Data->GetData() + Reader->Offset, Length);
		Reader->Offset += Length;
	}
}

bool FSlateImage::SavePng(const FString& FileName) const
{
	// The pixel count must match the size, because the row loop indexes by Width and Height alone.
	if (Width <= 0 || Height <= 0 || Pixels.Num() != Width * Height)
	{
		return false;
	}
	TArray<uint8> Bytes;
	png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop Info = Png != nullptr ? png_create_info_struct(Png) : nullptr;
	if (Info == nullptr)
	{
		png_destroy_write_struct(&Png, nullptr);
		return false;
	}
	// Created before setjmp, like Bytes, so a jump out of libpng does not skip its destructor.
	std::vector<uint8> Row(size_t(Width) * 4);
	if (setjmp(png_jmpbuf(Png)))
	{
		png_destroy_write_struct(&Png, &Info);
		return false;
	}
	png_set_write_fn(Png, &Bytes, PngWrite, PngFlush);
	png_set_IHDR(Png, Info, png_uint_32(Width), png_uint_32(Height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_set_sRGB(Png, Info, PNG_sRGB_INTENT_PERCEPTUAL);
	png_write_info(Png, Info);
	for (int32 Y = 0; Y < Height; ++Y)
	{
		for (int32 X = 0; X < Width; ++X)
		{
			const FColor C = Pixels[Y * Width + X];
			Row[size_t(X) * 4 + 0] = C.R;
			Row[size_t(X) * 4 + 1] = C.G;
			Row[size_t(X) * 4 + 2] = C.B;
			Row[size_t(X) * 4 + 3] = C.A;
		}
		png_write_row(Png, Row.data());
	}
	png_write_end(Png, Info);
	png_destroy_write_struct(&Png, &Info);

	// The file is opened once the whole image is encoded, so an encoding error leaves any existing
	// file as it was.
	TUniquePtr<FArchive> Writer(IFileManager::Get().CreateFileWriter(*FileName));
	if (!Writer.IsValid())
	{
		return false;
	}
	Writer->Serialize(Bytes.GetData(), Bytes.Num());
	// Close gives the final result, so a write that fails late still returns false.
	return Writer->Close();
}

bool FSlateImage::LoadPng(const FString& FileName, FSlateImage& Out)
{
	TArray<uint8> Bytes;
	if (!FFileHelper::LoadFileToArray(Bytes, *FileName) || Bytes.Num() < 8 || png_sig_cmp(Bytes.GetData(), 0, 8) != 0)
	{
		return false;
	}
	png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop Info = Png != nullptr ? png_create_info_struct(Png) : nullptr;
	if (Info == nullptr)
	{
		png_destroy_read_struct(&Png, nullptr, nullptr);
		return false;
	}
	// Starts at 0 because the signature check above consumed nothing; libpng reads those eight
	// bytes again.
	FPngReader Reader{&Bytes, 0};
	std::vector<uint8> Rgba;
	if (setjmp(png_jmpbuf(Png)))
	{
		png_destroy_read_struct(&Png, &Info, nullptr);
		return false;
	}
	png_set_read_fn(Png, &Reader, PngRead);
	png_read_info(Png, Info);
	// These steps bring the colour formats to 8-bit RGBA: palettes, low-depth grey and
	// transparency entries are expanded, 16-bit channels cut to 8, grey turned into RGB, and
	// images without alpha given 255.
	png_set_expand(Png);
	png_set_strip_16(Png);
	png_set_gray_to_rgb(Png);
	png_set_add_alpha(Png, 0xFF, PNG_FILLER_AFTER);
	// Has to follow the transformations, so that the row size read below describes the converted
	// rows.
	png_read_update_info(Png, Info);
	const png_uint_32 W = png_get_image_width(Png, Info);
	const png_uint_32 H = png_get_image_height(Png, Info);
	// With sides of at most 16384 the pixel count is at most 268435456, which fits in int32. The
	// row size check confirms four bytes per pixel, on which the row pointers and the final copy
	// rely.
	if (W == 0 || H == 0 || W > 16384 || H > 16384 || png_get_rowbytes(Png, Info) != W * 4)
	{
		png_destroy_read_struct(&Png, &Info, nullptr);
		return false;
	}
	Rgba.resize(size_t(W) * H * 4);
	std::vector<png_bytep> Rows(H);
	// All rows point into one buffer, which the copy loop then reads as a single run of pixels.
	for (png_uint_32 Y = 0; Y < H; ++Y) Rows[Y] = Rgba.data() + size_t(Y) * W * 4;
	png_read_image(Png, Rows.data());
	png_destroy_read_struct(&Png, &Info, nullptr);
	// Out is first touched here, after decoding has succeeded, so a failed load leaves it
	// unchanged.
	Out.Width = int32(W);
	Out.Height = int32(H);
	Out.Pixels.SetNumUninitialized(int32(W * H));
	for (size_t I = 0; I < size_t(W) * H; ++I)
	{
		Out.Pixels[int32(I)] = FColor(Rgba[I * 4], Rgba[I * 4 + 1], Rgba[I * 4 + 2], Rgba[I * 4 + 3]);
	}
	return true;
}
