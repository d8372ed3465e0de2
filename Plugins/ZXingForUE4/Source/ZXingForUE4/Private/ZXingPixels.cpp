/*
 * Connects the plugin to the ZXing library, from four-byte pixels to scan results and from text to
 * a grid of one byte per module. DecodePixels reads the picture as it is and, if nothing is found,
 * once more with its colours inverted. EncodeModules runs the library's writer and turns its
 * exceptions into an error text. Both clear their outputs first, so a failed call leaves no old
 * results, and they share no state between calls.
 */
#include <exception>
#include <string>

#include "ZXing/BarcodeFormat.h"
#include "ZXing/BitMatrix.h"
#include "ZXing/CharacterSet.h"
#include "ZXing/DecodeHints.h"
#include "ZXing/ImageView.h"
#include "ZXing/MultiFormatWriter.h"
#include "ZXing/ReadBarcode.h"

#include "Containers/StringConv.h"
#include "ZXingScanner.h"

namespace
{
	// The library's formats are single bits while ours count from 1, so value n stands for bit n -
	// 1: flag 8 is 1 << 3 and gives 4. A combination of bits, or a bit past the seventeenth, gives
	// None.
	EZXingFormat ToOurFormat(ZXing::BarcodeFormat Format)
	{
		const uint32 Flag = static_cast<uint32>(Format);
		for (uint32 n = 1; n <= 17; ++n)
		{
			if (Flag == (1u << (n - 1)))
			{
				return static_cast<EZXingFormat>(n);
			}
		}
		return EZXingFormat::None;
	}

	ZXing::BarcodeFormat ToZXingFormat(EZXingFormat Format)
	{
		const uint32 n = static_cast<uint32>(Format);
		// The range is tested before the shift, because for 0 the unsigned n - 1 would wrap to a
		// huge shift count, which is undefined.
		return n >= 1 && n <= 17 ? static_cast<ZXing::BarcodeFormat>(1u << (n - 1)) : ZXing::BarcodeFormat::None;
	}

	bool Read(const uint8* Pixels, int32 Width, int32 Height, ZXing::ImageFormat Format, TArray<FZXingScanResult>& OutResults)
	{
		// The view only points at the pixels, so they must outlive the read. Rows follow each
		// other at Width * 4 bytes, with no padding allowed between them.
		const ZXing::ImageView View(Pixels, Width, Height, Format, Width * 4);
		ZXing::DecodeHints Hints;
		Hints.setFormats(ZXing::BarcodeFormat::Any);
		Hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Read);
		const ZXing::Results Found = ZXing::ReadBarcodes(View, Hints);
		for (const ZXing::Result& Code : Found)
		{
			FZXingScanResult Result;
			Result.Format = ToOurFormat(Code.format());
			Result.Text = FText::FromString(FString::FromUTF8(Code.text()));
			// text() is utf8() with ZX_USE_UTF8. The reader's corners run top-left, top-right, bottom-right, bottom-left.
			const ZXing::Position& P = Code.position();
			// Reorders the corners to top-left, bottom-left, bottom-right, top-right.
			for (int Corner : {0, 3, 2, 1})
			{
				Result.Points.Add(FVector2D(P[Corner].x, P[Corner].y));
			}
			OutResults.Add(MoveTemp(Result));
		}
		return Found.size() > 0;
	}
}

bool ZXingForUE4::DecodePixels(const uint8* Pixels, int32 Width, int32 Height, EPixelLayout Layout, TArray<FZXingScanResult>& OutResults)
{
	OutResults.Empty();
	if (Pixels == nullptr || Width < 1 || Height < 1)
	{
		return false;
	}
	const ZXing::ImageFormat Format = Layout == EPixelLayout::BGRX ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::RGBX;
	if (Read(Pixels, Width, Height, Format, OutResults))
	{
		return true;
	}
	// This reader cannot try the inverse itself: light codes on dark ground need a second read.
	const int64 Bytes = int64(Width) * Height * 4;
	TArray<uint8> Inverse;
	Inverse.SetNumUninitialized(static_cast<int32>(Bytes));
	for (int64 i = 0; i < Bytes; ++i)
	{
		// The fourth byte is inverted along with the colours, which does no harm as both layouts
		// ignore it. A value of 200 becomes 55.
		Inverse[static_cast<int32>(i)] = static_cast<uint8>(255 - Pixels[i]);
	}
	return Read(Inverse.GetData(), Width, Height, Format, OutResults);
}

bool ZXingForUE4::EncodeModules(const FString& Text, EZXingFormat Format, FIntPoint Size, int32 Margin, TArray<uint8>& OutModules,
	FIntPoint& OutGridSize, FString& OutError)
{
	OutModules.Empty();
	OutGridSize = FIntPoint(0, 0);
	OutError.Empty();
	if (Size.X < 1 || Size.Y < 1 || Size.X > MaxSize || Size.Y > MaxSize)
	{
		OutError = FString::Printf(TEXT("Requested size %d x %d is outside 1 to %d"), Size.X, Size.Y, MaxSize);
		return false;
	}
	try
	{
		const ZXing::BitMatrix Grid = ZXing::MultiFormatWriter(ToZXingFormat(Format))
										  .setEncoding(ZXing::CharacterSet::UTF8)
										  .setMargin(Margin)
										  .encode(std::string(TCHAR_TO_UTF8(*Text)), Size.X, Size.Y);
		const int32 W = Grid.width();
		const int32 H = Grid.height();
		// The writer can return a larger grid than asked for when the code needs more modules, so
		// the limit is checked again on the real size.
		if (W < 1 || H < 1 || W > MaxSize || H > MaxSize)
		{
			OutError = FString::Printf(TEXT("The code's grid of %d x %d is outside 1 to %d"), W, H, MaxSize);
			return false;
		}
		OutModules.SetNumUninitialized(W * H);
		for (int32 y = 0; y < H; ++y)
		{
			for (int32 x = 0; x < W; ++x)
			{
				// A set module is dark and becomes 0, a clear one 255. Rows are stored top to
				// bottom, W bytes each.
				OutModules[y * W + x] = Grid.get(x, y) ? 0 : 255;
			}
		}
		OutGridSize = FIntPoint(W, H);
		return true;
	}
	catch (const std::exception& Error)
	{
		// The writer throws for a text the format cannot hold and for a format it cannot write.
		// Both end here as a message, so no exception reaches the caller.
		OutError = FString::FromUTF8(Error.what());
		return false;
	}
}
