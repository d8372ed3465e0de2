// The track scene: the track follows its centre line, and the export is read back by
// independent readers (an OBJ parse, libpng decoding the picture).
#include "CPP_BaseSplineManager.h"
#include "CPP_BaseSplineTile.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/World.h"
#include "FileTestSupport.h"
#include "TrackScene.h"
#include "WorldExport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
	// Each test gets its own world and scene. When SetUp finds no manager, its fatal assertion
	// keeps the test body from running, so the bodies use Scene.Manager without checking it.
	class TrackSceneTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			World = UWorld::CreateWorld(TEXT("TrackSceneWorld"));
			Scene = BuildTrackScene(World);
			ASSERT_NE(Scene.Manager, nullptr);
		}
		void TearDown() override
		{
			World->DestroyWorld();
			CollectGarbage();
		}
		UWorld* World = nullptr;
		FTrackScene Scene;
	};
}

TEST_F(TrackSceneTest, TheTrackRunsAlongItsCentreLine)
{
	ASSERT_EQ(Scene.Tiles.Num(), 4);
	for (const ACPP_BaseSplineTile* Tile : Scene.Tiles)
	{
		// The sample lies one unit past the tile's start, and the expected Y is taken at the
		// sample's own X. Only sideways drift therefore counts, up to 10 units.
		const FVector At = Scene.Manager->GetLocationAtDistance(Tile->StartDistance + 1.0f);
		const FVector Expected = FTrackScene::CentreAt(At.X);
		EXPECT_NEAR(At.Y, Expected.Y, 10.0) << Tile->StartDistance;
	}
	// The arc length of the centre line by Simpson's rule.
	const int32 N = 20000;
	const double H = FTrackScene::Length / N;
	// Slope is the derivative of Amplitude * sin(X / Wavelength), so a full wave spans 2 pi times
	// Wavelength.
	auto Speed = [](double X) {
		const double Slope = FTrackScene::Amplitude / FTrackScene::Wavelength * std::cos(X / FTrackScene::Wavelength);
		return std::sqrt(1.0 + Slope * Slope);
	};
	double Sum = Speed(0.0) + Speed(FTrackScene::Length);
	for (int32 i = 1; i < N; ++i)
	{
		// Simpson's weights are 1 at both ends, 4 at odd points and 2 at even ones, which requires
		// N to be even.
		Sum += Speed(i * H) * (i % 2 ? 4.0 : 2.0);
	}
	const double ArcLength = Sum * H / 3.0;
	EXPECT_NEAR(Scene.Manager->TotalSplineLength, ArcLength, ArcLength * 5e-3);
	EXPECT_GT(Scene.Trees->GetInstanceCount(), 80);
}

TEST_F(TrackSceneTest, TheExportReadsBackAsGeometryAndAsAPicture)
{
	KestoTest::FScopedTempDir Dir;
	FString Error;
	ASSERT_TRUE(ExportTrackScene(World, Dir.Path(), Error)) << Error.ToUTF8();

	std::ifstream Obj(Dir.Native("TrackScene.obj"));
	ASSERT_TRUE(Obj.good());
	int32 Objects = 0, Vertices = 0, Lines = 0, BadIndices = 0;
	std::string Line;
	while (std::getline(Obj, Line))
	{
		std::istringstream Words(Line);
		std::string Kind;
		Words >> Kind;
		if (Kind == "o")
		{
			++Objects;
		}
		else if (Kind == "v")
		{
			++Vertices;
		}
		else if (Kind == "l" || Kind == "f")
		{
			Lines += Kind == "l";
			int32 Index = 0;
			// OBJ indices count from 1 and are checked against the vertices read so far: after 8
			// vertices, 1 to 8 pass while 0 and 9 are bad.
			while (Words >> Index)
			{
				BadIndices += (Index < 1 || Index > Vertices);
			}
		}
	}
	EXPECT_EQ(Lines, 4);
	EXPECT_EQ(Objects, 4 + Scene.Trees->GetInstanceCount() + Scene.Houses + 1 + 1);
	EXPECT_EQ(BadIndices, 0);

	png_image Image = {};
	Image.version = PNG_IMAGE_VERSION;
	ASSERT_TRUE(png_image_begin_read_from_file(&Image, Dir.Native("TrackScene.png").c_str()));
	// The format must be set before PNG_IMAGE_SIZE is evaluated, because the size depends on it;
	// RGBA takes four bytes a pixel, which the indexing below relies on.
	Image.format = PNG_FORMAT_RGBA;
	std::vector<png_byte> Pixels(PNG_IMAGE_SIZE(Image));
	ASSERT_TRUE(png_image_finish_read(&Image, nullptr, Pixels.data(), 0, nullptr));
	ASSERT_EQ(Image.width, 1024u);
	ASSERT_EQ(Image.height, 1024u);
	// The track's red spans the picture's width (it runs the whole scene along X).
	int32 MinX = 1024, MaxX = -1, Red = 0, Green = 0;
	for (uint32 Y = 0; Y < Image.height; ++Y)
	{
		for (uint32 X = 0; X < Image.width; ++X)
		{
			const png_byte* P = &Pixels[(Y * Image.width + X) * 4];
			// Only the exact track colour counts as red, while green is any pixel whose green
			// channel leads both others by more than 40.
			if (P[0] == 200 && P[1] == 30 && P[2] == 30)
			{
				++Red;
				MinX = std::min<int32>(MinX, X);
				MaxX = std::max<int32>(MaxX, X);
			}
			Green += (P[1] > P[0] + 40 && P[1] > P[2] + 40);
		}
	}
	EXPECT_GT(Red, 1000);
	EXPECT_LT(MinX, 120);
	EXPECT_GT(MaxX, 900);
	EXPECT_GT(Green, 500);
	// The corner is background.
	EXPECT_EQ(Pixels[0], 245);
	png_image_free(&Image);
}
