// "ShipsAndZeppelins": the city's ships and the zeppelins over a Solarpunk world, seen
// from above at 0 s and after 60 s of play and the zeppelins from the side, written as
// PNGs ("--ships-export FOLDER", default Saved/).

#include <cstdio>

#include "Components/SplineComponent.h"
#include "ContentScene.h"
#include "Launch.h"
#include "LaunchEngineLoop.h"
#include "Misc/Paths.h"
#include "ShipsScene.h"
#include "Solarpunk_CityCreator.h"
#include "Solarpunk_Ships.h"
#include "Solarpunk_Zeppelin.h"

namespace
{
	// Builds the ships and zeppelins, then takes pictures around a stretch of simulated play: one
	// from above before it, one from above and one from the side after it. The folder is a static
	// string set by the option handler and read at the start, with the project's Saved folder used
	// while it is empty. Each export has to succeed before the next step runs, and the counts are
	// printed last.
	FString& ExportFolder()
	{
		static FString* Folder = new FString();
		return *Folder;
	}

	int32 StartShipsScene(FEngineLoop& Loop)
	{
		UWorld* World = Loop.GetWorld();
		const FShipsScene Scene = BuildShipsScene(World);
		if (Scene.City == nullptr)
		{
			std::fprintf(stderr, "KESTO: no world for the ships and zeppelins\n");
			return 1;
		}
		const FString Folder = ExportFolder().IsEmpty() ? FPaths::ProjectSavedDir() : ExportFolder();
		FString Error;
		// This picture has to come before PlayShipsScene, which moves the same world on; taken
		// later it would no longer show 0 s.
		if (!ExportShipsTopDown(World, Scene, Folder / TEXT("ShipsTop0s.png"), Error))
		{
			std::fprintf(stderr, "KESTO: %s\n", Error.ToUTF8().c_str());
			return 1;
		}
		PlayShipsScene(World, 60.0);
		// Both pictures show the scene after the 60 s of play. If the first fails, the second is
		// not tried, and Error holds the reason for the one that failed.
		if (!ExportShipsTopDown(World, Scene, Folder / TEXT("ShipsTop60s.png"), Error) ||
			!ExportZeppelinsSide(Scene, Folder / TEXT("ZeppelinsSide.png"), Error))
		{
			std::fprintf(stderr, "KESTO: %s\n", Error.ToUTF8().c_str());
			return 1;
		}
		// The city may have no ship actor; the line below then reports 0 ships instead of reading
		// through a null pointer.
		const ASolarpunk_Ships* Ships = Scene.City->SpawnedShipActor;
		std::printf("%d waypoints, %d ships, %d zeppelins\n", Scene.City->ShipLocations.Num(), Ships ? Ships->GetSplineCount() : 0,
			Scene.Zeppelins->GetSplineCount());
		std::printf("Ships and zeppelins written to %s\n", (Folder / TEXT("{ShipsTop0s,ShipsTop60s,ZeppelinsSide}.png")).ToUTF8().c_str());
		std::fflush(stdout);
		return 0;
	}

	FRegisterContentScene GScene({TEXT("ShipsAndZeppelins"),
		TEXT("the city's ships and the zeppelins seen from above at 0 s and 60 s and from the side (--ships-export FOLDER)"),
		&StartShipsScene, {}});

	FRegisterProgramOption GFolder({"--ships-export", "FOLDER",
		"where ShipsAndZeppelins writes ShipsTop0s.png, ShipsTop60s.png and ZeppelinsSide.png (default Saved/)",
		[](const std::string& Value) {
			if (Value.empty())
			{
				return std::string("--ships-export needs a folder");
			}
			// Giving a folder also selects the scene.
			ExportFolder() = FString::FromUTF8(Value.c_str());
			FContentScenes::Select(TEXT("ShipsAndZeppelins"));
			return std::string();
		}});
}
