// "TrackScene": builds a small track with scenery and writes it as OBJ and a top-down
// PNG ("--world-export FOLDER", default Saved/) for a person to look at.

#include <cstdio>

#include "ContentScene.h"
#include "Launch.h"
#include "LaunchEngineLoop.h"
#include "Misc/Paths.h"
#include "TrackScene.h"

namespace
{
	// Created on first use and never deleted, so the option handler and the scene share one string
	// whatever the order in which static objects are built or torn down.
	FString& ExportFolder()
	{
		static FString* Folder = new FString();
		return *Folder;
	}

	int32 StartTrackScene(FEngineLoop& Loop)
	{
		UWorld* World = Loop.GetWorld();
		const FTrackScene Scene = BuildTrackScene(World);
		// A null Manager is how BuildTrackScene reports that it had no world, since it creates the
		// manager before anything that could be exported.
		if (Scene.Manager == nullptr)
		{
			std::fprintf(stderr, "KESTO: no world to build the track scene in\n");
			return 1;
		}
		// The option handler rejects an empty value, so an empty string here means that no folder
		// was given.
		const FString Folder = ExportFolder().IsEmpty() ? FPaths::ProjectSavedDir() : ExportFolder();
		FString Error;
		if (!ExportTrackScene(World, Folder, Error))
		{
			std::fprintf(stderr, "KESTO: %s\n", Error.ToUTF8().c_str());
			return 1;
		}
		std::printf("Track scene: %d tiles, %d houses; written to %s\n", Scene.Tiles.Num(), Scene.Houses,
			(Folder / TEXT("TrackScene.{obj,png}")).ToUTF8().c_str());
		std::fflush(stdout);
		return 0;
	}

	FRegisterContentScene GScene({TEXT("TrackScene"), TEXT("builds a track with scenery and writes it as OBJ and PNG (--world-export FOLDER)"),
		&StartTrackScene, {}});

	FRegisterProgramOption GFolder({"--world-export", "FOLDER", "where TrackScene writes TrackScene.obj and TrackScene.png (default Saved/)",
		[](const std::string& Value) {
			if (Value.empty())
			{
				return std::string("--world-export needs a folder");
			}
			ExportFolder() = FString::FromUTF8(Value.c_str());
			// Naming a folder also selects this scene, so the option works without a separate
			// scene choice.
			FContentScenes::Select(TEXT("TrackScene"));
			return std::string();
		}});
}
