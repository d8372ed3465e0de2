// "Railway": the railway network over a small city, written as Railway.obj, a top and a
// side view and frames of the moving trains ("--railway-export FOLDER", default Saved/).

#include <cstdio>

#include "ContentScene.h"
#include "Launch.h"
#include "LaunchEngineLoop.h"
#include "Misc/Paths.h"
#include "RailwayScene.h"
#include "Solarpunk_Railway.h"

namespace
{
	// Builds the railway in the engine's world, exports its still views, then writes the train
	// frames while stepping play forward between them. The export folder is one static string that
	// the option handler sets and the start function reads; while it is empty, the project's Saved
	// folder is used. A missing railway or a failed export gives a message on stderr and exit code
	// 1, and the counts are printed only after everything was written.
	FString& ExportFolder()
	{
		static FString* Folder = new FString();
		return *Folder;
	}

	int32 StartRailwayScene(FEngineLoop& Loop)
	{
		UWorld* World = Loop.GetWorld();
		const FRailwayScene Scene = BuildRailwayScene(World);
		// A railway that exists but has not started generating counts as a failure too.
		if (Scene.Railway == nullptr || !Scene.Railway->IsGenerationStarted())
		{
			std::fprintf(stderr, "KESTO: no railway was built\n");
			return 1;
		}
		const FString Folder = ExportFolder().IsEmpty() ? FPaths::ProjectSavedDir() : ExportFolder();
		FString Error;
		bool bOk = ExportRailwayScene(World, Scene, Folder, Error);
		// Testing bOk here skips the frames when the still views failed, and ends the loop at the
		// first failed frame with its message still in Error.
		for (int32 Frame = 0; bOk && Frame < FRailwayScene::FrameCount; ++Frame)
		{
			// The frame is written before play advances, so frame 0 shows the trains before this
			// loop moves them and frame 3 shows them after three steps.
			bOk = ExportRailwayTrainFrame(Scene, Folder, Frame, Error);
			PlayRailwayScene(World, FRailwayScene::FrameSeconds);
		}
		if (!bOk)
		{
			std::fprintf(stderr, "KESTO: %s\n", Error.ToUTF8().c_str());
			return 1;
		}
		std::printf("%d railways, %d track pieces, %d trains\n", Scene.Railway->GetSplineCount(), Scene.Railway->TrackMeshComponents.Num(),
			Scene.Railway->GetTrainStates().Num());
		std::printf("Railway written to %s\n",
			(Folder / TEXT("{Railway.obj,RailwayTop.png,RailwaySide.png,RailwayTrains_0..5.png}")).ToUTF8().c_str());
		std::fflush(stdout);
		return 0;
	}

	FRegisterContentScene GScene({TEXT("Railway"),
		TEXT("the railway network over a small city: OBJ, top and side views and frames of its trains (--railway-export FOLDER)"),
		&StartRailwayScene, {}});

	FRegisterProgramOption GFolder({"--railway-export", "FOLDER",
		"where Railway writes Railway.obj, RailwayTop.png, RailwaySide.png and RailwayTrains_0..5.png (default Saved/)",
		[](const std::string& Value) {
			if (Value.empty())
			{
				return std::string("--railway-export needs a folder");
			}
			// Naming a folder also selects the scene.
			ExportFolder() = FString::FromUTF8(Value.c_str());
			FContentScenes::Select(TEXT("Railway"));
			return std::string();
		}});
}
