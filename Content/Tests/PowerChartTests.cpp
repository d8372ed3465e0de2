// The power chart of a replayed ride, read back from its PNG with libpng and
// compared column by column with bars computed here.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "PowerChart.h"
#include "RideReplay.h"

namespace
{
	// 5-second blocks of one power each, 20 to 450 W.
	int32 BlockPower(int32 Block)
	{
		return 20 + (Block * 37) % 431;
	}
}

TEST(PowerChart, TheReplayedRidesBarsReadBackFromThePicture)
{
	constexpr int32 Width = 120;
	constexpr int32 Height = 90;
	std::string Csv = "secs,watts,cad,hr\n";
	std::vector<int32> Powers;
	for (int32 Second = 0; Second < Width * 5; ++Second)
	{
		Powers.push_back(BlockPower(Second / 5));
		Csv += std::to_string(Second) + "," + std::to_string(Powers.back()) + ",90,140\n";
	}
	FRideCsv Ride;
	FRideCsvError CsvError;
	ASSERT_TRUE(ReadRideCsv(reinterpret_cast<const uint8*>(Csv.data()), static_cast<int64>(Csv.size()), Ride, CsvError));
	FRideSummary Summary;
	FString Error;
	ASSERT_TRUE(ReplayRide(Ride, FRiderProfile(), Summary, Error)) << Error.ToUTF8();
	// Every power is measured (none is 0, which the handler would estimate from the cadence).
	ASSERT_EQ(Summary.PowerSeries, TArray<int32>(Powers.data(), static_cast<int32>(Powers.size())));

	FPowerChart Chart;
	ASSERT_TRUE(DrawPowerChart(Summary.PowerSeries, Width, Height, Chart, Error)) << Error.ToUTF8();
	// 450 W over about six labels.
	EXPECT_EQ(Chart.AxisMin, 0);
	EXPECT_EQ(Chart.AxisMax, 500);
	EXPECT_EQ(Chart.AxisStep, 100);

	KestoTest::FScopedTempDir Dir;
	const FString Path = PowerChartPathFor(Dir.Path() + TEXT("summary.json"));
	EXPECT_TRUE(Path.EndsWith(TEXT("/summaryPower.png")));
	ASSERT_TRUE(WritePowerChartPng(Chart, Path, Error)) << Error.ToUTF8();

	png_image Image = {};
	Image.version = PNG_IMAGE_VERSION;
	ASSERT_TRUE(png_image_begin_read_from_file(&Image, Dir.Native("summaryPower.png").c_str()));
	Image.format = PNG_FORMAT_RGBA;
	std::vector<png_byte> Pixels(PNG_IMAGE_SIZE(Image));
	ASSERT_TRUE(png_image_finish_read(&Image, nullptr, Pixels.data(), 0, nullptr));
	ASSERT_EQ(Image.width, static_cast<uint32>(Width));
	ASSERT_EQ(Image.height, static_cast<uint32>(Height));
	png_image_free(&Image);

	// A bar pixel is neither the background (16, 18, 24) nor a grid line (58, 62, 74).
	auto Is = [&Pixels](int32 X, int32 Y, int32 R, int32 G, int32 B) {
		const png_byte* P = &Pixels[(Y * Width + X) * 4];
		return P[0] == R && P[1] == G && P[2] == B && P[3] == 255;
	};
	auto IsBar = [&Is](int32 X, int32 Y) { return !Is(X, Y, 16, 18, 24) && !Is(X, Y, 58, 62, 74); };
	// Lines at 100 ... 400 W show beside the bars (0 W lies under every bar, 500 W above the picture).
	std::vector<int32> GridRows;
	for (int32 Y = 0; Y < Height; ++Y)
	{
		for (int32 X = 0; X < Width; ++X)
		{
			if (Is(X, Y, 58, 62, 74))
			{
				GridRows.push_back(Y);
				break;
			}
		}
	}
	EXPECT_EQ(GridRows, (std::vector<int32>{17, 35, 53, 71}));
	for (int32 Column = 0; Column < Width; ++Column)
	{
		const int32 Expected = std::min(static_cast<int32>(std::floor(BlockPower(Column) * double(Height) / 500.0)) + 1, Height);
		int32 Painted = 0;
		while (Painted < Height && IsBar(Column, Height - 1 - Painted))
		{
			++Painted;
		}
		EXPECT_EQ(Painted, Expected) << "column " << Column << " at " << BlockPower(Column) << " W";
		for (int32 Y = 0; Y < Height - Painted; ++Y)
		{
			ASSERT_FALSE(IsBar(Column, Y)) << Column << " " << Y;
		}
	}
}

TEST(PowerChart, RefusesWhatCannotBeDrawn)
{
	FPowerChart Chart;
	FString Error;
	EXPECT_FALSE(DrawPowerChart({}, 10, 10, Chart, Error));
	for (const auto& [W, H] : {std::pair{0, 10}, {10, 0}, {-5, 10}, {8193, 10}, {10, 8193}})
	{
		EXPECT_FALSE(DrawPowerChart({100, 200}, W, H, Chart, Error)) << W << "x" << H;
		EXPECT_FALSE(Error.IsEmpty());
	}
	// Fewer seconds than columns repeat them; all zero power still gives an axis.
	ASSERT_TRUE(DrawPowerChart({0, 0}, 7, 3, Chart, Error));
	EXPECT_EQ(Chart.Pixels.Num(), 21);
	EXPECT_EQ(Chart.AxisMin, -1);
	EXPECT_EQ(Chart.AxisMax, 1);
	EXPECT_EQ(PowerChartPathFor(TEXT("Saved/RideSummary.json")), FString(TEXT("Saved/RideSummaryPower.png")));
	EXPECT_EQ(PowerChartPathFor(TEXT("a.b/summary")), FString(TEXT("a.b/summaryPower.png")));
	EXPECT_EQ(PowerChartPathFor(TEXT(".hidden")), FString(TEXT(".hiddenPower.png")));
}
