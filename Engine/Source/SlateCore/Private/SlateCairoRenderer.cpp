#include "Rendering/SlateRenderer.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace
{
	void SetColor(cairo_t* Cr, const FLinearColor& Linear)
	{
		const FColor C = FSlateCairoRenderer::Encode(Linear);
		cairo_set_source_rgba(Cr, C.R / 255.0, C.G / 255.0, C.B / 255.0, C.A / 255.0);
	}

	FLinearColor EffectTint(const FSlateDrawElement& Element, const FLinearColor& Color)
	{
		FLinearColor Result = Element.Tint * Color;
		if ((uint8(Element.Effect) & uint8(ESlateDrawEffect::DisabledEffect)) != 0)
		{
			Result.A *= 0.45f;
		}
		return Result;
	}

	void DrawBox(cairo_t* Cr, const FSlateDrawElement& E)
	{
		const FSlateBrush& Brush = E.Brush;
		const FLinearColor Color = EffectTint(E, Brush.GetTint());
		const double X = E.Position.X, Y = E.Position.Y, W = E.Size.X, H = E.Size.Y;
		SetColor(Cr, Color);
		if (Brush.DrawAs == ESlateBrushDrawType::Border)
		{
			// A border brush draws its margins (fractions of the image size, of the box when
			// the brush has no size) as a frame.
			const bool bSized = Brush.ImageSize.X > 0.0 && Brush.ImageSize.Y > 0.0;
			const double SizeX = bSized ? Brush.ImageSize.X * E.Scale : W;
			const double SizeY = bSized ? Brush.ImageSize.Y * E.Scale : H;
			const double L = Brush.Margin.Left * SizeX;
			const double T = Brush.Margin.Top * SizeY;
			const double R = Brush.Margin.Right * SizeX;
			const double B = Brush.Margin.Bottom * SizeY;
			cairo_rectangle(Cr, X, Y, W, T);
			cairo_rectangle(Cr, X, Y + H - B, W, B);
			cairo_rectangle(Cr, X, Y + T, L, H - T - B);
			cairo_rectangle(Cr, X + W - R, Y + T, R, H - T - B);
			cairo_fill(Cr);
			return;
		}
		if (Brush.DrawAs == ESlateBrushDrawType::RoundedBox)
		{
			const double Radius = std::min({4.0 * E.Scale, W / 2.0, H / 2.0});
			cairo_new_sub_path(Cr);
			cairo_arc(Cr, X + W - Radius, Y + Radius, Radius, -M_PI / 2, 0);
			cairo_arc(Cr, X + W - Radius, Y + H - Radius, Radius, 0, M_PI / 2);
			cairo_arc(Cr, X + Radius, Y + H - Radius, Radius, M_PI / 2, M_PI);
			cairo_arc(Cr, X + Radius, Y + Radius, Radius, M_PI, 3 * M_PI / 2);
			cairo_close_path(Cr);
			cairo_fill(Cr);
			return;
		}
		cairo_rectangle(Cr, X, Y, W, H);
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
			SetColor(Cr, E.HighlightColor);
			for (const FSlateRect& R : E.HighlightRects)
			{
				cairo_rectangle(Cr, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
			}
			cairo_fill(Cr);
		}
		const FTextLayoutParams& Params = E.TextLayout->GetParams();
		SetColor(Cr, EffectTint(E, FLinearColor::White));
		cairo_move_to(Cr, E.Position.X + Params.Margin.Left * E.Scale, E.Position.Y + Params.Margin.Top * E.Scale);
		pango_cairo_show_layout(Cr, static_cast<PangoLayout*>(E.TextLayout->GetNativeLayout()));
	}

	void DrawLines(cairo_t* Cr, const FSlateDrawElement& E)
	{
		if (E.Points.Num() < 2)
		{
			return;
		}
		SetColor(Cr, EffectTint(E, FLinearColor::White));
		cairo_set_antialias(Cr, E.bAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
		cairo_set_line_width(Cr, std::max(1.0, double(E.Thickness)));
		cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
		cairo_move_to(Cr, E.Points[0].X, E.Points[0].Y);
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

	void DrawVerts(cairo_t* Cr, const FSlateDrawElement& E)
	{
		// Each triangle in the colour of its vertices' mean (8-bit colours are sRGB-encoded).
		for (int32 I = 0; I + 2 < E.Indices.Num(); I += 3)
		{
			const uint32 A = E.Indices[I], B = E.Indices[I + 1], C = E.Indices[I + 2];
			if (A >= uint32(E.Vertices.Num()) || B >= uint32(E.Vertices.Num()) || C >= uint32(E.Vertices.Num()))
			{
				continue;
			}
			const FSlateVertex& VA = E.Vertices[A];
			const FSlateVertex& VB = E.Vertices[B];
			const FSlateVertex& VC = E.Vertices[C];
			cairo_set_source_rgba(Cr, (VA.Color.R + VB.Color.R + VC.Color.R) / 765.0, (VA.Color.G + VB.Color.G + VC.Color.G) / 765.0,
				(VA.Color.B + VB.Color.B + VC.Color.B) / 765.0, (VA.Color.A + VB.Color.A + VC.Color.A) / 765.0);
			cairo_move_to(Cr, VA.Position.X, VA.Position.Y);
			cairo_line_to(Cr, VB.Position.X, VB.Position.Y);
			cairo_line_to(Cr, VC.Position.X, VC.Position.Y);
			cairo_close_path(Cr);
			cairo_fill(Cr);
		}
	}
}

void FSlateCairoRenderer::Render(const FSlateWindowElementList& List, int32 Width, int32 Height, const FLinearColor& ClearColor,
	FSlateImage& OutImage)
{
	Width = std::max(1, Width);
	Height = std::max(1, Height);
	OutImage.Width = Width;
	OutImage.Height = Height;
	OutImage.Pixels.SetNumUninitialized(Width * Height);
	// Cairo's ARGB32 is a native-endian word: B, G, R, A in memory, FColor's order.
	cairo_surface_t* Surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(OutImage.Pixels.GetData()),
		CAIRO_FORMAT_ARGB32, Width, Height, Width * 4);
	cairo_t* Cr = cairo_create(Surface);
	cairo_set_operator(Cr, CAIRO_OPERATOR_SOURCE);
	SetColor(Cr, ClearColor);
	cairo_paint(Cr);
	cairo_set_operator(Cr, CAIRO_OPERATOR_OVER);

	std::vector<int32> Order(size_t(List.Elements.Num()));
	for (int32 I = 0; I < List.Elements.Num(); ++I) Order[size_t(I)] = I;
	std::stable_sort(Order.begin(), Order.end(),
		[&List](int32 A, int32 B) { return List.Elements[A].Layer < List.Elements[B].Layer; });
	for (const int32 Index : Order)
	{
		const FSlateDrawElement& E = List.Elements[Index];
		cairo_save(Cr);
		if (E.bClipped)
		{
			cairo_rectangle(Cr, E.ClipRect.Left, E.ClipRect.Top, E.ClipRect.Right - E.ClipRect.Left, E.ClipRect.Bottom - E.ClipRect.Top);
			cairo_clip(Cr);
		}
		switch (E.Type)
		{
		case ESlateDrawElementType::Box: DrawBox(Cr, E); break;
		case ESlateDrawElementType::Text: DrawText(Cr, E); break;
		case ESlateDrawElementType::Lines:
		case ESlateDrawElementType::Spline: DrawLines(Cr, E); break;
		case ESlateDrawElementType::CustomVerts: DrawVerts(Cr, E); break;
		}
		cairo_restore(Cr);
	}
	cairo_destroy(Cr);
	cairo_surface_flush(Surface);
	cairo_surface_destroy(Surface);
	// Straight alpha for the image's users.
	for (FColor& P : OutImage.Pixels)
	{
		if (P.A != 0 && P.A != 255)
		{
			P.R = uint8(std::min(255, (P.R * 255 + P.A / 2) / P.A));
			P.G = uint8(std::min(255, (P.G * 255 + P.A / 2) / P.A));
			P.B = uint8(std::min(255, (P.B * 255 + P.A / 2) / P.A));
		}
	}
}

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
	void PngWrite(png_structp Png, png_bytep Data, png_size_t Length)
	{
		auto* Out = static_cast<TArray<uint8>*>(png_get_io_ptr(Png));
		Out->Append(Data, int32(Length));
	}
	void PngFlush(png_structp) {}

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
			png_error(Png, "short PNG");
		}
		memcpy(Out, Reader->Data->GetData() + Reader->Offset, Length);
		Reader->Offset += Length;
	}
}

bool FSlateImage::SavePng(const FString& FileName) const
{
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

	TUniquePtr<FArchive> Writer(IFileManager::Get().CreateFileWriter(*FileName));
	if (!Writer.IsValid())
	{
		return false;
	}
	Writer->Serialize(Bytes.GetData(), Bytes.Num());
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
	FPngReader Reader{&Bytes, 0};
	std::vector<uint8> Rgba;
	if (setjmp(png_jmpbuf(Png)))
	{
		png_destroy_read_struct(&Png, &Info, nullptr);
		return false;
	}
	png_set_read_fn(Png, &Reader, PngRead);
	png_read_info(Png, Info);
	png_set_expand(Png);
	png_set_strip_16(Png);
	png_set_gray_to_rgb(Png);
	png_set_add_alpha(Png, 0xFF, PNG_FILLER_AFTER);
	png_read_update_info(Png, Info);
	const png_uint_32 W = png_get_image_width(Png, Info);
	const png_uint_32 H = png_get_image_height(Png, Info);
	if (W == 0 || H == 0 || W > 16384 || H > 16384 || png_get_rowbytes(Png, Info) != W * 4)
	{
		png_destroy_read_struct(&Png, &Info, nullptr);
		return false;
	}
	Rgba.resize(size_t(W) * H * 4);
	std::vector<png_bytep> Rows(H);
	for (png_uint_32 Y = 0; Y < H; ++Y) Rows[Y] = Rgba.data() + size_t(Y) * W * 4;
	png_read_image(Png, Rows.data());
	png_destroy_read_struct(&Png, &Info, nullptr);
	Out.Width = int32(W);
	Out.Height = int32(H);
	Out.Pixels.SetNumUninitialized(int32(W * H));
	for (size_t I = 0; I < size_t(W) * H; ++I)
	{
		Out.Pixels[int32(I)] = FColor(Rgba[I * 4], Rgba[I * 4 + 1], Rgba[I * 4 + 2], Rgba[I * 4 + 3]);
	}
	return true;
}
