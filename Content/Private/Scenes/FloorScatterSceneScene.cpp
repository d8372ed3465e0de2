// "FloorScatter": a floor filled by a floor filler (trees in the forest, rocks by
// the track, bushes far out), written as a top-down picture with each asset's
// instances as points of its colour ("--floor-scatter-export FOLDER", default Saved/).

#include <cstdio>

#include "CPP_BaseStaticFloorFiller.h"
#include "Components/HierarchicalInstancedStaticMeshComponent.h"
#include "ContentScene.h"
#include "FloorScatterScene.h"
#include "Launch.h"
#include "LaunchEngineLoop.h"
#include "Misc/Paths.h"

namespace
{
	// Shared by the option handler, which writes it, and StartFloorScatter, which reads it. Being
	// created on first use, it is ready whenever the handler runs.
	FString& ExportFolder()
	{
		static FString* Folder = new FString();
		return *Folder;
	}

	int32 StartFloorScatter(FEngineLoop& Loop)
	{
		const FFloorScatterScene Scene = BuildFloorScatterScene(Loop.GetWorld());
		// A null Filler is the builder's sign that it had no world; the loop below dereferences
		// it, so the check comes first.
		if (Scene.Filler == nullptr)
		{
			std::fprintf(stderr, "KESTO: no world to fill a floor in\n");
			return 1;
		}
		const FString Folder = ExportFolder().IsEmpty() ? FPaths::ProjectSavedDir() : ExportFolder();
		FString Error;
		if (!ExportFloorScatterScene(Scene, Folder, Error))
		{
			std::fprintf(stderr, "KESTO: %s\n", Error.ToUTF8().c_str());
			return 1;
		}
		// A also indexes AssetColors and AssetNames, so the loop stops at three entries even if
		// the filler holds more components.
		for (int32 A = 0; A < Scene.Filler->HISMCs.Num() && A < 3; ++A)
		{
			// Printed as hex beside the name, the colour serves as a key to the picture: red 255,
			// green 128, blue 0 would read #FF8000.
			const FColor C = FFloorScatterScene::AssetColors[A];
			const UHierarchicalInstancedStaticMeshComponent* Component = Scene.Filler->HISMCs[A];
			std::printf("%s (#%02X%02X%02X): %d instances\n", FString(FFloorScatterScene::AssetNames[A]).ToUTF8().c_str(), C.R, C.G, C.B,
				Component != nullptr ? Component->GetInstanceCount() : 0);
		}
		// Reached only after a successful export, so the path printed is that of a picture that
		// was written.
		std::printf("Floor scatter written to %s\n", (Folder / TEXT("FloorScatter.png")).ToUTF8().c_str());
		std::fflush(stdout);
		return 0;
	}

	FRegisterContentScene GScene({TEXT("FloorScatter"),
		TEXT("a floor filled with trees, rocks and bushes beside a winding track, written as a PNG (--floor-scatter-export FOLDER)"),
		&StartFloorScatter, {}});

	FRegisterProgramOption GFolder({"--floor-scatter-export", "FOLDER", "where FloorScatter writes FloorScatter.png (default Saved/)",
		[](const std::string& Value) {
			// Refused because an empty folder is how StartFloorScatter recognises that the default
			// should be used.
			if (Value.empty())
			{
				return std::string("--floor-scatter-export needs a folder");
			}
			ExportFolder() = FString::FromUTF8(Value.c_str());
			// Naming a folder is enough to run the scene; it need not be selected separately.
			FContentScenes::Select(TEXT("FloorScatter"));
			return std::string();
		}});
}
