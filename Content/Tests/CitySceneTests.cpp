// The demo map's city: its content spawns a tower for every event, nothing but the
// landmarks stands near the track, the colliders stay, and the export reads back.
#include "CPP_Additional_HISMOptimizer.h"
#include "CityScene.h"
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/World.h"
#include "FileTestSupport.h"
#include "Solarpunk_CityCreator.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
	class CitySceneTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			World = UWorld::CreateWorld(TEXT("CitySceneWorld"));
			Scene = BuildCityScene(World);
			ASSERT_NE(Scene.City, nullptr);
		}
		void TearDown() override
		{
			World->DestroyWorld();
			CollectGarbage();
		}

		int32 Instances(const UStaticMesh* Mesh) const
		{
			for (const UHierarchicalInstancedStaticMeshComponent* Component : Scene.Optimizer->GetCreatedComponents())
			{
				if (Component->GetStaticMesh() == Mesh)
				{
					return Component->GetInstanceCount();
				}
			}
			return 0;
		}

		UWorld* World = nullptr;
		FCityScene Scene;
	};
}

TEST_F(CitySceneTest, TheContentSpawnsTheTowersClearOfTheTrack)
{
	const ASolarpunk_CityCreator* City = Scene.City;
	ASSERT_TRUE(City->bGenerationComplete);
	EXPECT_EQ(City->GetClass(), SolarpunkCityClass());
	EXPECT_EQ(City->InnerCityLocations.Num(), 3);
	EXPECT_GE(City->OuterCityLocations.Num(), 3);
	EXPECT_GE(City->BigTowerLocations.Num(), 3);
	EXPECT_GT(Instances(Scene.Bridge), 0);
	EXPECT_GT(Instances(Scene.Bush), 1000);
	EXPECT_GT(Instances(Scene.Ground), 1000);

	// A tower for every collider but the small ones in a bridge's way, on its place.
	const TArray<AActor*> Towers = CityTowers(World);
	ASSERT_GT(Towers.Num(), 100);
	ASSERT_LE(Towers.Num(), City->TowerColliders.Num());
	int32 Matched = 0;
	for (const AActor* Tower : Towers)
	{
		for (const UCapsuleComponent* Collider : City->TowerColliders)
		{
			if (Collider->GetComponentLocation() == Tower->GetActorLocation())
			{
				++Matched;
				break;
			}
		}
	}
	EXPECT_EQ(Matched, Towers.Num());

	// Every tower but a landmark keeps its radius and the track clearance from
	// every track box (measured in the box's own frame).
	for (const UCapsuleComponent* Collider : City->TowerColliders)
	{
		const FVector At = Collider->GetComponentLocation();
		if (City->BigTowerLocations.Contains(At))
		{
			continue;
		}
		for (const AActor* Piece : Scene.Track)
		{
			const UBoxComponent* Box = Cast<UBoxComponent>(Piece->GetRootComponent());
			const FVector Local = Box->GetComponentTransform().InverseTransformPosition(At);
			const FVector Extent = Box->GetUnscaledBoxExtent();
			const double DX = FMath::Max(std::abs(Local.X) - Extent.X, 0.0);
			const double DY = FMath::Max(std::abs(Local.Y) - Extent.Y, 0.0);
			ASSERT_GT(std::sqrt(DX * DX + DY * DY), Collider->GetScaledCapsuleRadius() + City->TrackColliderRadius - 1.0);
		}
	}

	// The content keeps the colliders for those who come later.
	for (int32 I = 0; I < 300; ++I)
	{
		World->Tick(1.0f / 30.0f);
	}
	EXPECT_EQ(City->TowerColliders.Num(), City->GetOuterCityRecords().Last().SmallTowerEnd);
}

TEST_F(CitySceneTest, TheExportShowsTowersBridgesBushesAndGround)
{
	KestoTest::FScopedTempDir Dir;
	FString Error;
	ASSERT_TRUE(ExportCityScene(Scene, Dir.Path(), Error)) << Error.ToUTF8();

	std::ifstream Obj(Dir.Native("CityScene.obj"));
	ASSERT_TRUE(Obj.good());
	int32 Objects = 0;
	std::string Line;
	while (std::getline(Obj, Line))
	{
		Objects += Line.rfind("o ", 0) == 0;
	}
	// Bounds, track pieces, every instance and every tower.
	EXPECT_EQ(Objects, Scene.Bounds.Num() + Scene.Track.Num() + Instances(Scene.Ground) + Instances(Scene.Bush) + Instances(Scene.Bridge) +
			CityTowers(World).Num());

	png_image Image = {};
	Image.version = PNG_IMAGE_VERSION;
	ASSERT_TRUE(png_image_begin_read_from_file(&Image, Dir.Native("CityScene.png").c_str()));
	Image.format = PNG_FORMAT_RGBA;
	std::vector<png_byte> Pixels(PNG_IMAGE_SIZE(Image));
	ASSERT_TRUE(png_image_finish_read(&Image, nullptr, Pixels.data(), 0, nullptr));
	EXPECT_EQ(Image.width, 1024u);
	EXPECT_EQ(Image.height, 1024u);
	int32 Green = 0;
	int32 Orange = 0;
	for (size_t At = 0; At < Pixels.size(); At += 4)
	{
		const int R = Pixels[At];
		const int G = Pixels[At + 1];
		const int B = Pixels[At + 2];
		Green += G > R + 40 && G > B + 40;
		Orange += R > 200 && G > 110 && G < 170 && B < 90;
	}
	EXPECT_GT(Green, 5000);
	EXPECT_GT(Orange, 100);
	png_image_free(&Image);
}
