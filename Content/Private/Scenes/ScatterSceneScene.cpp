// "ScatterScene": instanced scenery (huts converted to instances, rocks and bushes
// scattered around a stretch of track) written as OBJ and a top-down PNG
// ("--scatter-export FOLDER", default Saved/) for a person to look at.

#include <cstdio>

#include "CPP_Additional_HISMOptimizer.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "ContentScene.h"
#include "Launch.h"
#include "LaunchEngineLoop.h"
#include "Misc/Paths.h"
#include "ScatterScene.h"

namespace
{
	// Builds the scatter scene in the engine's world, exports it and lists how many instances each
	// component of the optimiser holds. The folder is one static string shared by the option
	// handler, which sets it, and the start function, which falls back to the project's Saved
	// folder while it is empty. Nothing goes to stdout until the export has succeeded; failures go
	// to stderr with exit code 1.
	FString& ExportFolder()
	{
		static FString* Folder = new FString();
		return *Folder;
	}

	int32 StartScatterScene(FEngineLoop& Loop)
	{
		UWorld* World = Loop.GetWorld();
		const FScatterScene Scene = BuildScatterScene(World);
		// A null optimiser is how a scene that could not be built shows itself; it is also needed
		// for the list below.
		if (Scene.Optimizer == nullptr)
		{
			std::fprintf(stderr, "KESTO: no world to build the scatter scene in\n");
			return 1;
		}
		const FString Folder = ExportFolder().IsEmpty() ? FPaths::ProjectSavedDir() : ExportFolder();
		FString Error;
		// The export gets the world, not Scene, so Scene serves only for the check above and the
		// counts.
		if (!ExportScatterScene(World, Folder, Error))
		{
			std::fprintf(stderr, "KESTO: %s\n", Error.ToUTF8().c_str());
			return 1;
		}
		for (const UHierarchicalInstancedStaticMeshComponent* Component : Scene.Optimizer->GetCreatedComponents())
		{
			std::printf("%s: %d instances\n", Component->GetName().ToUTF8().c_str(), Component->GetInstanceCount());
		}
		// The braces are plain text, a short way to name both the .obj and the .png.
		std::printf("Scatter scene written to %s\n", (Folder / TEXT("ScatterScene.{obj,png}")).ToUTF8().c_str());
		std::fflush(stdout);
		return 0;
	}

	FRegisterContentScene GScene({TEXT("ScatterScene"),
		TEXT("instanced huts, rocks and bushes beside a track, written as OBJ and PNG (--scatter-export FOLDER)"), &StartScatterScene, {}});

	FRegisterProgramOption GFolder({"--scatter-export", "FOLDER", "where ScatterScene writes ScatterScene.obj and ScatterScene.png (default Saved/)",
		[](const std::string& Value) {
			if (Value.empty())
			{
				return std::string("--scatter-export needs a folder");
			}
			ExportFolder() = FString::FromUTF8(Value.c_str());
			FContentScenes::Select(TEXT("ScatterScene"));
			return std::string();
		}});
}
