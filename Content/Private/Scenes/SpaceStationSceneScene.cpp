// "SpaceStation": a station grown from a hub beside a loop of track boxes and handed to
// the optimiser, written as OBJ and top and side PNGs ("--station-export FOLDER",
// default Saved/; "--station-seed N" picks the growth).

#include <cstdio>
#include <cstdlib>

#include "CPP_Additional_HISMOptimizer.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/StaticMesh.h"
#include "ContentScene.h"
#include "Launch.h"
#include "LaunchEngineLoop.h"
#include "Misc/Paths.h"
#include "SpaceStationScene.h"

namespace
{
	// Grows a space station from the stored options, exports it and prints the seed, the budget
	// and the instance count for each component. Two static objects carry the command line to the
	// start function: the export folder, where empty means the project's Saved folder, and the
	// scene options, which hold the seed. Both must be set before the scene starts, because the
	// station is grown in its first step.
	FString& ExportFolder()
	{
		static FString* Folder = new FString();
		return *Folder;
	}

	// Starts with the defaults of FSpaceStationSceneOptions, so without --station-seed the default
	// seed is used. The object is never deleted.
	FSpaceStationSceneOptions& Options()
	{
		static FSpaceStationSceneOptions* Value = new FSpaceStationSceneOptions();
		return *Value;
	}

	int32 StartSpaceStation(FEngineLoop& Loop)
	{
		const FSpaceStationScene Scene = BuildSpaceStationScene(Loop.GetWorld(), Options());
		if (Scene.Optimizer == nullptr)
		{
			std::fprintf(stderr, "KESTO: no world to grow the space station in\n");
			return 1;
		}
		const FString Folder = ExportFolder().IsEmpty() ? FPaths::ProjectSavedDir() : ExportFolder();
		FString Error;
		if (!ExportSpaceStationScene(Scene, Folder, Error))
		{
			std::fprintf(stderr, "KESTO: %s\n", Error.ToUTF8().c_str());
			return 1;
		}
		// Printing the seed lets the same growth be asked for again with --station-seed.
		std::printf("Seed %d: budget %d\n", Options().Seed, Scene.Budget);
		for (const UHierarchicalInstancedStaticMeshComponent* Component : Scene.Optimizer->GetCreatedComponents())
		{
			// Uses the mesh's name rather than the component's, so the line says what is being
			// repeated.
			std::printf("%s: %d instances\n", Component->GetStaticMesh()->GetName().ToUTF8().c_str(), Component->GetInstanceCount());
		}
		std::printf("Space station written to %s\n", (Folder / TEXT("SpaceStation{.obj,Top.png,Side.png}")).ToUTF8().c_str());
		std::fflush(stdout);
		return 0;
	}

	FRegisterContentScene GScene({TEXT("SpaceStation"),
		TEXT("a space station grown beside a track and handed to the optimiser, written as OBJ and PNGs (--station-export FOLDER)"),
		&StartSpaceStation, {}});

	FRegisterProgramOption GFolder({"--station-export", "FOLDER",
		"where SpaceStation writes SpaceStation.obj, SpaceStationTop.png and SpaceStationSide.png (default Saved/)",
		[](const std::string& Value) {
			if (Value.empty())
			{
				return std::string("--station-export needs a folder");
			}
			ExportFolder() = FString::FromUTF8(Value.c_str());
			FContentScenes::Select(TEXT("SpaceStation"));
			return std::string();
		}});

	// Selects the scene as well, so a seed alone is enough and the files then go to the Saved
	// folder.
	FRegisterProgramOption GSeed({"--station-seed", "N", "the seed SpaceStation grows from (default 2024)", [](const std::string& Value) {
		char* End = nullptr;
		const long Seed = std::strtol(Value.c_str(), &End, 10);
		// An empty text needs its own test: strtol returns 0 for it with End on the terminator,
		// which would pass as seed 0. "12a" stops at the "a" and is refused. The upper limit is
		// the largest int32, so the cast below keeps the number.
		if (Value.empty() || *End != '\0' || Seed < 0 || Seed > 2147483647L)
		{
			return std::string("--station-seed needs a whole number from 0 to 2147483647");
		}
		Options().Seed = static_cast<int32>(Seed);
		FContentScenes::Select(TEXT("SpaceStation"));
		return std::string();
	}});
}
