// The scatter scene: huts become instances where they stood (the two placed badly
// give way), scattered rocks keep clear of the track, and the export reads back.
#include "CPP_Additional_HISMOptimizer.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/World.h"
#include "FileTestSupport.h"
#include "ScatterScene.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
	// Builds the scene anew in its own world for each test, so instances counted in one test
	// cannot come from another.
	class ScatterSceneTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			World = UWorld::CreateWorld(TEXT("ScatterSceneWorld"));
			Scene = BuildScatterScene(World);
			// A fatal failure in SetUp skips the test body, so the tests can use the optimizer
			// without checking it again. TearDown still runs.
			ASSERT_NE(Scene.Optimizer, nullptr);
		}
		void TearDown() override
		{
			World->DestroyWorld();
			// Comes after the world is destroyed, so that the objects it held can be collected
			// before the next test builds its own.
			CollectGarbage();
		}

		// Finds the created component that draws Mesh, the first if there were several, or null if
		// there is none. Callers check for null before they use it.
		UHierarchicalInstancedStaticMeshComponent* ComponentOf(const UStaticMesh* Mesh) const
		{
			for (UHierarchicalInstancedStaticMeshComponent* Component : Scene.Optimizer->GetCreatedComponents())
			{
				if (Component->GetStaticMesh() == Mesh)
				{
					return Component;
				}
			}
			return nullptr;
		}

		UWorld* World = nullptr;
		FScatterScene Scene;
	};
}

TEST_F(ScatterSceneTest, HutsStandWherePlacedAndRocksKeepClearOfTheTrack)
{
	ASSERT_NE(ComponentOf(Scene.Wall), nullptr);
	ASSERT_NE(ComponentOf(Scene.Roof), nullptr);
	EXPECT_EQ(ComponentOf(Scene.Wall)->GetInstanceCount(), Scene.Huts);
	EXPECT_EQ(ComponentOf(Scene.Roof)->GetInstanceCount(), Scene.Huts);
	EXPECT_EQ(ComponentOf(Scene.Roof)->InstanceEndCullDistance, 0);
	for (int32 Index = 0; Index < Scene.Huts; ++Index)
	{
		FTransform Walls;
		FTransform Roof;
		// Walls and roof are paired by index, which holds only while both components keep the huts
		// in the same order.
		ComponentOf(Scene.Wall)->GetInstanceTransform(Index, Walls, true);
		ComponentOf(Scene.Roof)->GetInstanceTransform(Index, Roof, true);
		// On the grid of huts (every 1500 along X, 1200 either side), roof above walls.
		EXPECT_NEAR(std::fmod(Walls.GetLocation().X + 6000.0, 1500.0), 0.0, 1e-6);
		EXPECT_NEAR(std::abs(Walls.GetLocation().Y), 1200.0, 1e-6);
		EXPECT_TRUE(Roof.GetLocation().Equals(Walls.GetLocation() + FVector(0.0, 0.0, 300.0), 1e-6));
	}

	int32 Rocks = 0;
	for (const UStaticMesh* Rock : Scene.Rocks)
	{
		const UHierarchicalInstancedStaticMeshComponent* Component = ComponentOf(Rock);
		// A rock mesh without a component is passed over by the null test in the loop condition.
		// Rocks runs on across the meshes, while Index starts again for each.
		for (int32 Index = 0; Component != nullptr && Index < Component->GetInstanceCount(); ++Index, ++Rocks)
		{
			FTransform Instance;
			Component->GetInstanceTransform(Index, Instance, true);
			const FVector P = Instance.GetLocation();
			// The distance from the point to the track's box, worked out per axis.
			const FVector Outside(FMath::Max(std::abs(P.X) - FScatterScene::TrackHalfLength, 0.0),
				FMath::Max(std::abs(P.Y) - FScatterScene::TrackHalfWidth, 0.0), FMath::Max(std::abs(P.Z) - FScatterScene::TrackHalfHeight, 0.0));
			// An axis on which the point lies within the box adds 0. A rock 300 past the side and
			// 400 above the top is 500 away.
			EXPECT_GE(Outside.Size(), FScatterScene::RockClearance - 1e-3) << Index;
			EXPECT_LE(P.Size(), FScatterScene::ScatterRange + FScatterScene::RockRadius + 1e-3);
		}
	}
	// Without a least number, the checks in the loop would also pass for a scene with no rocks.
	EXPECT_GT(Rocks, 50);
	ASSERT_NE(ComponentOf(Scene.Bush), nullptr);
	EXPECT_GT(ComponentOf(Scene.Bush)->GetInstanceCount(), 20);
}

TEST_F(ScatterSceneTest, TheExportHoldsTheTrackAndEveryInstance)
{
	KestoTest::FScopedTempDir Dir;
	FString Error;
	ASSERT_TRUE(ExportScatterScene(World, Dir.Path(), Error)) << Error.ToUTF8();

	int32 Instances = 0;
	for (const UHierarchicalInstancedStaticMeshComponent* Component : Scene.Optimizer->GetCreatedComponents())
	{
		Instances += Component->GetInstanceCount();
	}
	std::ifstream Obj(Dir.Native("ScatterScene.obj"));
	ASSERT_TRUE(Obj.good());
	int32 Objects = 0;
	std::string Line;
	while (std::getline(Obj, Line))
	{
		// rfind with position 0 looks only at the start of the line, and the comparison adds 1 for
		// each "o " line.
		Objects += Line.rfind("o ", 0) == 0;
	}
	// The road's box and one box per instance: the huts and the spawner are gone.
	EXPECT_EQ(Objects, 1 + Instances);

	png_image Image = {};
	// libpng's simplified API wants the version set and the rest zeroed before reading begins.
	Image.version = PNG_IMAGE_VERSION;
	ASSERT_TRUE(png_image_begin_read_from_file(&Image, Dir.Native("ScatterScene.png").c_str()));
	// Chosen between the two read calls: the first fills in width and height, and the buffer size
	// below depends on those and on this format, at four bytes a pixel.
	Image.format = PNG_FORMAT_RGBA;
	std::vector<png_byte> Pixels(PNG_IMAGE_SIZE(Image));
	ASSERT_TRUE(png_image_finish_read(&Image, nullptr, Pixels.data(), 0, nullptr));
	EXPECT_EQ(Image.width, 1024u);
	int32 Green = 0;
	for (size_t At = 0; At < Pixels.size(); At += 4)
	{
		// A pixel is green when that channel beats both red and blue by more than 40: (60, 120,
		// 50) counts, (100, 130, 90) does not. The sums are done in int, so adding 40 to a bright
		// channel cannot wrap round.
		Green += (Pixels[At + 1] > Pixels[At] + 40 && Pixels[At + 1] > Pixels[At + 2] + 40);
	}
	EXPECT_GT(Green, 1000);
	png_image_free(&Image);
}
