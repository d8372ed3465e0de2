// The railway scene: the network is built over the city's towers and the foreign
// track, its trains run, and the model, the views and the frames are written.
#include "Components/SplineComponent.h"
#include "Engine/World.h"
#include "FileTestSupport.h"
#include "Misc/FileHelper.h"
#include "RailwayScene.h"
#include "Solarpunk_CityCreator.h"
#include "Solarpunk_Railway.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
	// Width and height from a PNG's header; 0 × 0 when it is none.
	FIntPoint PngSize(const TArray<uint8>& File)
	{
		static const uint8 Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
		// The first 24 bytes are the signature (8), the length and type of the header chunk (8),
		// then width and height (4 each). Testing the size first keeps the reads below inside the
		// array.
		if (File.Num() < 24 || std::memcmp(File.GetData(), Signature, 8) != 0)
		{
			return FIntPoint(0, 0);
		}
		// PNG stores its numbers with the high byte first: 00 00 05 78 gives 0x578 = 1400.
		auto Big = [&File](int32 At) { return (File[At] << 24) | (File[At + 1] << 16) | (File[At + 2] << 8) | File[At + 3]; };
		return FIntPoint(Big(16), Big(20));
	}
}

TEST(RailwaySceneTest, NetworkOverTheCityWithMovingTrainsIsWritten)
{
	UWorld* World = UWorld::CreateWorld(TEXT("RailwaySceneWorld"));
	const FRailwayScene Scene = BuildRailwayScene(World);
	ASSERT_NE(Scene.Railway, nullptr);
	ASSERT_TRUE(Scene.City->bGenerationComplete);
	ASSERT_TRUE(Scene.Railway->IsGenerationStarted());
	EXPECT_EQ(Scene.Railway->GetSplineCount(), 3);
	EXPECT_FALSE(Scene.Railway->CachedTowerColliders.IsEmpty());
	EXPECT_FALSE(Scene.Railway->GetTrainStates().IsEmpty());

	KestoTest::FScopedTempDir Dir;
	FString Error;
	ASSERT_TRUE(ExportRailwayScene(World, Scene, Dir.Path(), Error)) << Error.ToUTF8();
	ASSERT_TRUE(ExportRailwayTrainFrame(Scene, Dir.Path(), 0, Error)) << Error.ToUTF8();
	// Held by value, so these distances stay as they were while the scene plays on. Frame 0 shows
	// this state, frame 1 the one after a single step of FrameSeconds.
	const TArray<FRailwayTrainState> Before = Scene.Railway->GetTrainStates();
	PlayRailwayScene(World, FRailwayScene::FrameSeconds);
	ASSERT_TRUE(ExportRailwayTrainFrame(Scene, Dir.Path(), 1, Error)) << Error.ToUTF8();
	// Compared row by row, which relies on the trains keeping their number and order between the
	// two calls.
	for (int32 Row = 0; Row < Before.Num(); ++Row)
	{
		EXPECT_NE(Scene.Railway->GetTrainStates()[Row].Distance, Before[Row].Distance);
	}

	FString Obj;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Obj, *Dir.Path("Railway.obj")));
	// Samples of each kind of part: the first and last of the three splines, a track mesh and a
	// train piece.
	for (const TCHAR* Name : {TEXT(".RailwaySpline_0"), TEXT(".RailwaySpline_2"), TEXT(".TrackMesh_R1_S0"), TEXT(".TrainPiece_R0_T0_P0")})
	{
		EXPECT_TRUE(Obj.Contains(Name)) << TCHAR_TO_UTF8(Name);
	}
	TArray<uint8> Top, Side, Frame0, Frame1;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Top, *Dir.Path("RailwayTop.png")));
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Side, *Dir.Path("RailwaySide.png")));
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Frame0, *Dir.Path("RailwayTrains_0.png")));
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Frame1, *Dir.Path("RailwayTrains_1.png")));
	EXPECT_EQ(PngSize(Top), FIntPoint(1400, 1400));
	EXPECT_EQ(PngSize(Side), FIntPoint(1500, 600));
	EXPECT_EQ(PngSize(Frame0), FIntPoint(1024, 1024));
	// Whole files are compared, so a single changed pixel would be enough.
	EXPECT_NE(Frame0, Frame1); // the trains have moved
	World->DestroyWorld();
}
