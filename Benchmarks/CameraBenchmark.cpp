// The camera path and barcode reading against plain baselines measured in the same run.
// - Conversion of a 1080p frame (exact and resampled from 720p) against a memcpy of the
//   output bytes (ratio_vs_memcpy, goal <= 3) and against the column-by-column order
//   (ratio_vs_column_order).
// - The worker's cost per frame (640 x 480 YUYV through the scripted driver, libv4lconvert
//   and the conversion) against its 16 ms poll (share_of_poll).
// - Decode of a 1080p texture, with a code and without (noise), against bare ReadBarcodes on
//   the same pixels (ratio_vs_read_barcodes: goal <= 1.1 with a code; without one the
//   inverted second read doubles it) and against zbar's scanner on the same grey pixels
//   (ratio_vs_zbar).

#include <benchmark/benchmark.h>

#include <cstring>
#include <linux/videodev2.h>
#include <random>
#include <zbar.h>

#include "BenchmarkSupport.h"
#include "Engine/Texture2D.h"
#include "ScriptedV4L2Driver.h"
#include "V4L2Device.h"
#include "VideoGrabber.h"
#include "CameraKit.h"
#include "ZXingScanner.h"
#include "ZXing/ReadBarcode.h"

namespace
{
	TArray<uint8> RandomBytes(int64 Count, uint64 Seed)
	{
		TArray<uint8> Bytes;
		Bytes.SetNumUninitialized(static_cast<int32>(Count));
		BenchmarkSupport::FillPseudoRandom(Bytes.GetData(), static_cast<size_t>(Count), Seed);
		return Bytes;
	}

	// What the conversion did before: every column, and inside it every row.
	void ConvertByColumns(const uint8* Source, int32 SourceWidth, int32 SourceHeight, uint8* Dest, int32 Width, int32 Height)
	{
		const float ScaleX = float(SourceWidth) / float(Width);
		const float ScaleY = float(SourceHeight) / float(Height);
		const bool bResample = SourceWidth != Width || SourceHeight != Height;
		for (int32 x = 0; x < Width; ++x)
		{
			for (int32 y = 0; y < Height; ++y)
			{
				const int64 D = (int64(y) * Width + x) * 4;
				const int64 S = bResample ? (int64(int32(float(y) * ScaleY)) * SourceWidth + int32(float(x) * ScaleX)) * 3 : (int64(y) * Width + x) * 3;
				Dest[D] = Source[S];
				Dest[D + 1] = Source[S + 1];
				Dest[D + 2] = Source[S + 2];
				Dest[D + 3] = 255;
			}
		}
	}

	void Conversion1080p(benchmark::State& State)
	{
		const int32 SW = static_cast<int32>(State.range(0));
		const int32 SH = static_cast<int32>(State.range(1));
		const int32 W = 1920, H = 1080;
		const TArray<uint8> Source = RandomBytes(int64(SW) * SH * 3, 7);
		TArray<uint8> Out, Copy, Columns;
		Out.SetNumUninitialized(W * H * 4);
		Copy.SetNumUninitialized(W * H * 4);
		Columns.SetNumUninitialized(W * H * 4);
		const TArray<uint8> CopySource = RandomBytes(int64(W) * H * 4, 9);
		double Ours = 0, Memcpy = 0, ByColumns = 0;
		for (auto _ : State)
		{
			const double Seconds = BenchmarkSupport::SecondsOf([&] { ConvertCameraFrame(Source.GetData(), SW, SH, Out.GetData(), W, H); });
			Memcpy += BenchmarkSupport::SecondsOf([&] { std::memcpy(Copy.GetData(), CopySource.GetData(), Copy.Num()); });
			ByColumns += BenchmarkSupport::SecondsOf([&] { ConvertByColumns(Source.GetData(), SW, SH, Columns.GetData(), W, H); });
			benchmark::DoNotOptimize(Copy.GetData());
			Ours += Seconds;
			State.SetIterationTime(Seconds);
		}
		if (std::memcmp(Out.GetData(), Columns.GetData(), Out.Num()) != 0)
		{
			State.SkipWithError("the two orders disagree");
		}
		State.counters["ratio_vs_memcpy"] = Ours / Memcpy;
		State.counters["ratio_vs_column_order"] = Ours / ByColumns;
	}
	BENCHMARK(Conversion1080p)->Args({1920, 1080})->Args({1280, 720})->UseManualTime()->Unit(benchmark::kMillisecond);

	// One poll with a new frame, as the worker does it, without the render thread.
	void WorkerFrame(benchmark::State& State)
	{
		auto Driver = MakeShared<FScriptedV4L2Driver>();
		FScriptedCamera Camera;
		Camera.PixelFormat = V4L2_PIX_FMT_YUYV;
		Camera.Sizes = {FIntPoint(640, 480)};
		Driver->AddCamera(Camera);
		V4L2Device::SetCurrent(Driver);
		TUniquePtr<ICameraKit> Kit = MakeCameraKit();
		if (!Kit->SetupDevice(0, 640, 480))
		{
			State.SkipWithError("no scripted camera");
			return;
		}
		const TArray<uint8> Frame = RandomBytes(640 * 480 * 2, 3);
		TArray<uint8> Staging;
		Staging.SetNumUninitialized(640 * 480 * 4);
		double Total = 0;
		for (auto _ : State)
		{
			Driver->PushFrame(0, Frame);
			const double Seconds = BenchmarkSupport::SecondsOf([&] {
				if (Kit->IsFrameNew(0))
				{
					ConvertCameraFrame(Kit->GetPixels(0), 640, 480, Staging.GetData(), 640, 480);
				}
			});
			Total += Seconds;
			State.SetIterationTime(Seconds);
		}
		State.counters["share_of_poll"] = Total / State.iterations() / 0.016;
		Kit.Reset();
		V4L2Device::SetCurrent(nullptr);
	}
	BENCHMARK(WorkerFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

	// A 1080p grey picture: noise, and with a QR code drawn into it when asked.
	TArray<uint8> Picture1080p(bool bWithCode)
	{
		TArray<uint8> Grey = RandomBytes(1920 * 1080, 11);
		for (uint8& Byte : Grey)
		{
			Byte = uint8(96 + Byte / 4);
		}
		if (bWithCode)
		{
			TArray<uint8> Modules;
			FIntPoint Grid;
			FString Error;
			ZXingForUE4::EncodeModules(TEXT("KESTO benchmark code"), EZXingFormat::QRCode, FIntPoint(400, 400), 4, Modules, Grid, Error);
			for (int32 y = 0; y < Grid.Y; ++y)
			{
				for (int32 x = 0; x < Grid.X; ++x)
				{
					Grey[(300 + y) * 1920 + 700 + x] = Modules[y * Grid.X + x];
				}
			}
		}
		return Grey;
	}

	int ZbarScan(zbar::zbar_image_scanner_t* Scanner, const TArray<uint8>& Grey)
	{
		zbar::zbar_image_t* Image = zbar::zbar_image_create();
		zbar::zbar_image_set_format(Image, zbar_fourcc('Y', '8', '0', '0'));
		zbar::zbar_image_set_size(Image, 1920, 1080);
		zbar::zbar_image_set_data(Image, Grey.GetData(), Grey.Num(), nullptr);
		const int Found = zbar::zbar_scan_image(Scanner, Image);
		zbar::zbar_image_destroy(Image);
		return Found;
	}

	void Decode1080p(benchmark::State& State)
	{
		const bool bWithCode = State.range(0) != 0;
		const TArray<uint8> Grey = Picture1080p(bWithCode);
		UTexture2D* Texture = UTexture2D::CreateTransient(1920, 1080, PF_G8);
		FTexture2DMipMap& Mip = *Texture->GetPlatformData()->Mips[0];
		std::memcpy(Mip.BulkData.Lock(LOCK_READ_WRITE), Grey.GetData(), Grey.Num());
		Mip.BulkData.Unlock();
		Texture->UpdateResource();
		TArray<uint8> Bgrx;
		Bgrx.SetNumUninitialized(1920 * 1080 * 4);
		for (int32 i = 0; i < Grey.Num(); ++i)
		{
			Bgrx[i * 4] = Bgrx[i * 4 + 1] = Bgrx[i * 4 + 2] = Grey[i];
			Bgrx[i * 4 + 3] = 255;
		}
		zbar::zbar_image_scanner_t* Scanner = zbar::zbar_image_scanner_create();
		zbar::zbar_image_scanner_set_config(Scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
		double Ours = 0, Bare = 0, Zbar = 0;
		int Found = 0, BareFound = 0, ZbarFound = 0;
		for (auto _ : State)
		{
			TArray<FZXingScanResult> Results;
			const double Seconds = BenchmarkSupport::SecondsOf([&] { UZXingScanner::Decode(Texture, Results, FVector4(0, 0, 0, 0)); });
			Found = Results.Num();
			Bare += BenchmarkSupport::SecondsOf([&] {
				ZXing::DecodeHints Hints;
				Hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Read);
				BareFound = int(ZXing::ReadBarcodes(ZXing::ImageView(Bgrx.GetData(), 1920, 1080, ZXing::ImageFormat::BGRX, 1920 * 4), Hints).size());
			});
			Zbar += BenchmarkSupport::SecondsOf([&] { ZbarFound = ZbarScan(Scanner, Grey); });
			Ours += Seconds;
			State.SetIterationTime(Seconds);
		}
		zbar::zbar_image_scanner_destroy(Scanner);
		if (Found != (bWithCode ? 1 : 0) || BareFound != Found)
		{
			State.SkipWithError("the readers disagree on the picture");
		}
		State.counters["ratio_vs_read_barcodes"] = Ours / Bare;
		State.counters["ratio_vs_zbar"] = Ours / Zbar;
		State.counters["zbar_found"] = ZbarFound;
	}
	BENCHMARK(Decode1080p)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
}
