// The floor scatter scene: trees keep to the forest, content keeps the start
// clear, and the picture read back with libpng shows each asset in its colour.
#include "CPP_BaseSplineFloor.h"
#include "CPP_BaseSplineManager.h"
#include "CPP_BaseSplineTile.h"
#include "CPP_BaseStaticFloorFiller.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "ContentScene.h"
#include "Engine/World.h"
#include "FileTestSupport.h"
#include "FloorScatterScene.h"

#include <gtest/gtest.h>
#include <png.h>

#include <vector>

namespace
{
	class FloorScatterSceneTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			FContentClasses::MakeAll();
			World = UWorld::CreateWorld(TEXT("FloorScatterWorld"));
			Scene = BuildFloorScatterScene(World);
			ASSERT_NE(Scene.Filler, nullptr);
			ASSERT_EQ(Scene.Filler->HISMCs.Num(), 3);
		}
		void TearDown() override
		{
			World->DestroyWorld();
			CollectGarbage();
		}

		UWorld* World = nullptr;
		FFloorScatterScene Scene;
	};
}

TEST_F(FloorScatterSceneTest, TreesKeepToTheForestAndTheStartStaysClear)
{
	const UCPP_BaseSplineManager* Manager = Scene.Manager;
	const float ForestStart = Manager->SplineTiles[1]->StartDistance;
	const float ForestEnd = Manager->SplineTiles[2]->StartDistance + Manager->SplineTiles[2]->GetTileLength();
	// Rows keep the X of their track edge (the far columns are offset along world Y),
	// so a row's instances lie within a track width or so of the track's X there.
	auto TrackX = [&](float Distance) { return Manager->GetLocationAtDistance(Distance).X; };
	for (int32 A = 0; A < 3; ++A)
	{
		const UHierarchicalInstancedStaticMeshComponent* Component = Scene.Filler->HISMCs[A];
		ASSERT_GT(Component->GetInstanceCount(), 200) << A;
		for (const FInstancedStaticMeshInstanceData& Instance : Component->PerInstanceSMData)
		{
			const double X = Instance.Transform.GetTranslation().X;
			// Everything stands upright, the rocks laid on the ground too.
			EXPECT_GT(Instance.Transform.GetRotation().RotateVector(FVector(0.0, 0.0, 1.0)).Z, 0.5) << A;
			EXPECT_GT(X, TrackX(FFloorScatterScene::ClearStart) - 1000.0) << A;
			if (A == 0)
			{
				EXPECT_GT(X, TrackX(ForestStart) - 1000.0);
				EXPECT_LT(X, TrackX(ForestEnd) + 1000.0);
			}
		}
	}
}

TEST_F(FloorScatterSceneTest, ThePictureShowsEveryAssetInItsColour)
{
	KestoTest::FScopedTempDir Dir;
	FString Error;
	ASSERT_TRUE(ExportFloorScatterScene(Scene, Dir.Path(), Error)) << Error.ToUTF8();
	png_image Image = {};
	Image.version = PNG_IMAGE_VERSION;
	ASSERT_TRUE(png_image_begin_read_from_file(&Image, Dir.Native("FloorScatter.png").c_str()));
	Image.format = PNG_FORMAT_RGBA;
	std::vector<png_byte> Pixels(PNG_IMAGE_SIZE(Image));
	ASSERT_TRUE(png_image_finish_read(&Image, nullptr, Pixels.data(), 0, nullptr));
	EXPECT_EQ(Image.width, 1024u);
	EXPECT_EQ(Image.height, 1024u);
	int32 Coloured[3] = {};
	int32 Track = 0;
	for (size_t At = 0; At < Pixels.size(); At += 4)
	{
		for (int32 A = 0; A < 3; ++A)
		{
			const FColor C = FFloorScatterScene::AssetColors[A];
			Coloured[A] += Pixels[At] == C.R && Pixels[At + 1] == C.G && Pixels[At + 2] == C.B;
		}
		Track += Pixels[At] == 220 && Pixels[At + 1] == 30 && Pixels[At + 2] == 30;
	}
	for (int32 A = 0; A < 3; ++A)
	{
		EXPECT_GT(Coloured[A], Scene.Filler->HISMCs[A]->GetInstanceCount()) << A;
	}
	EXPECT_GT(Track, 1000);
	png_image_free(&Image);
}
