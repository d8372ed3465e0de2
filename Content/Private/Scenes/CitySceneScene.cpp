// "CityScene": the Solarpunk demo map's city (towers by city, bridges, bushes, ground
// and the track) written as OBJ and a top-down PNG ("--city-export FOLDER", default
// Saved/) for a person to look at.

#include <cstdio>

#include "CPP_Additional_HISMOptimizer.h"
#include "CityScene.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "ContentScene.h"
#include "Launch.h"
#include "LaunchEngineLoop.h"
#include "Misc/Paths.h"
#include "Solarpunk_CityCreator.h"

namespace
{
	// Returns a reference so that the option handler can assign through it. The string is created
	// on first use, whatever the order of static construction, and is never deleted.
	FString& ExportFolder()
	{
		static FString* Folder = new FString();
		return *Folder;
	}

	int32 StartCityScene(FEngineLoop& Loop)
	{
		UWorld* World = Loop.GetWorld();
		const FCityScene Scene = BuildCityScene(World);
		// A null City is how BuildCityScene reports that it had no world, so this check comes
		// before anything reads the scene.
		if (Scene.City == nullptr)
		{
			std::fprintf(stderr, "KESTO: no world to build the city in\n");
			return 1;
		}
		// An empty folder means that the option was not given, which is why its handler refuses an
		// empty value.
		const FString Folder = ExportFolder().IsEmpty() ? FPaths::ProjectSavedDir() : ExportFolder();
		FString Error;
		if (!ExportCityScene(Scene, Folder, Error))
		{
			std::fprintf(stderr, "KESTO: %s\n", Error.ToUTF8().c_str());
			return 1;
		}
		std::printf("%d inner and %d outer cities, %d tower colliders, %d towers spawned\n", Scene.City->InnerCityLocations.Num(),
			Scene.City->OuterCityLocations.Num(), Scene.City->TowerColliders.Num(), CityTowers(World).Num());
		// Lists the instance count of each component the optimiser created, so the effect of the
		// conversion can be read without opening the files.
		for (const UHierarchicalInstancedStaticMeshComponent* Component : Scene.Optimizer->GetCreatedComponents())
		{
			std::printf("%s: %d instances\n", Component->GetName().ToUTF8().c_str(), Component->GetInstanceCount());
		}
		// The braces are only shorthand in the message for the two files; no file has that name.
		std::printf("City scene written to %s\n", (Folder / TEXT("CityScene.{obj,png}")).ToUTF8().c_str());
		std::fflush(stdout);
		return 0;
	}

	FRegisterContentScene GScene({TEXT("CityScene"),
		TEXT("the Solarpunk city's towers, bridges, bushes and ground beside a track, written as OBJ and PNG (--city-export FOLDER)"),
		&StartCityScene, {}});

	FRegisterProgramOption GFolder({"--city-export", "FOLDER", "where CityScene writes CityScene.obj and CityScene.png (default Saved/)",
		[](const std::string& Value) {
			if (Value.empty())
			{
				return std::string("--city-export needs a folder");
			}
			// Giving a folder also selects the scene, so --city-export is enough on its own to run
			// it.
			ExportFolder() = FString::FromUTF8(Value.c_str());
			FContentScenes::Select(TEXT("CityScene"));
			return std::string();
		}});
}
