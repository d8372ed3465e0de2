/*
 * Keeps the process-wide registry of content scenes and class makers, guarded by one mutex. Scenes
 * are registered by name, the --scene option selects one, and StartSelected and FinishSelected
 * then call its callbacks. Module start-up runs the makers.
 */
#include "ContentScene.h"

#include "Launch.h"
#include "Modules/ModuleManager.h"

#include <mutex>
#include <vector>

namespace
{
	struct FRegistry
	{
		// Recursive because GetSelected calls Find while holding it, and a maker run by MakeAll
		// may call Register.
		std::recursive_mutex Mutex;
		std::vector<FContentScene> Scenes;
		std::vector<std::function<void()>> Makers;
		// Index of the next maker to run; those below it have been started.
		size_t MakersRun = 0;
		FString Selected;
	};

	// Never destroyed: static registration objects of any library may reach it.
	FRegistry& Registry()
	{
		// Made on the first call, so registration works whatever order static objects are
		// initialised in.
		static FRegistry* Instance = new FRegistry();
		return *Instance;
	}

	std::string SceneList()
	{
		std::string List;
		for (const FString& Name : FContentScenes::GetNames())
		{
			List += (List.empty() ? "" : ", ") + Name.ToUTF8();
		}
		return List.empty() ? std::string("none") : List;
	}

	FRegisterProgramOption GSceneOption({"--scene", "NAME", "run the content scene NAME after start-up",
		[](const std::string& Value) {
			// An empty string means success; otherwise the text is the error, listing the known
			// names.
			return FContentScenes::Select(FString::FromUTF8(Value.c_str())) ? std::string()
																		   : "--scene: no scene '" + Value + "' (scenes: " + SceneList() + ")";
		}});

	class FContentModule : public IModuleInterface
	{
	public:
		void StartupModule() override { FContentClasses::MakeAll(); }
	};
}

IMPLEMENT_MODULE(FContentModule, Content)

void FContentScenes::Register(FContentScene Scene)
{
	FRegistry& R = Registry();
	std::lock_guard<std::recursive_mutex> Lock(R.Mutex);
	R.Scenes.push_back(std::move(Scene));
}

const FContentScene* FContentScenes::Find(const FString& Name)
{
	FRegistry& R = Registry();
	std::lock_guard<std::recursive_mutex> Lock(R.Mutex);
	for (const FContentScene& Scene : R.Scenes)
	{
		if (Scene.Name == Name)
		{
			// Points into the vector, so it holds only until the next Register.
			return &Scene;
		}
	}
	return nullptr;
}

TArray<FString> FContentScenes::GetNames()
{
	FRegistry& R = Registry();
	std::lock_guard<std::recursive_mutex> Lock(R.Mutex);
	TArray<FString> Names;
	for (const FContentScene& Scene : R.Scenes)
	{
		Names.Add(Scene.Name);
	}
	Names.Sort();
	return Names;
}

bool FContentScenes::Select(const FString& Name)
{
	const FContentScene* Scene = Find(Name);
	if (Scene == nullptr)
	{
		return false;
	}
	FRegistry& R = Registry();
	std::lock_guard<std::recursive_mutex> Lock(R.Mutex);
	// The name is kept, not the pointer, so the selection survives growth of the vector.
	R.Selected = Scene->Name;
	return true;
}

const FContentScene* FContentScenes::GetSelected()
{
	FRegistry& R = Registry();
	std::lock_guard<std::recursive_mutex> Lock(R.Mutex);
	return R.Selected.IsEmpty() ? nullptr : Find(R.Selected);
}

int32 FContentScenes::StartSelected(FEngineLoop& Loop)
{
	const FContentScene* Scene = GetSelected();
	// No selection, or a scene without a Start callback, counts as success.
	return Scene && Scene->Start ? Scene->Start(Loop) : 0;
}

void FContentScenes::FinishSelected(FEngineLoop& Loop)
{
	const FContentScene* Scene = GetSelected();
	if (Scene && Scene->Finish)
	{
		Scene->Finish(Loop);
	}
}

void FContentClasses::Register(std::function<void()> Maker)
{
	FRegistry& R = Registry();
	std::lock_guard<std::recursive_mutex> Lock(R.Mutex);
	R.Makers.push_back(std::move(Maker));
}

void FContentClasses::MakeAll()
{
	FRegistry& R = Registry();
	std::lock_guard<std::recursive_mutex> Lock(R.Mutex);
	// A maker may register another; each runs once, in registration order.
	while (R.MakersRun < R.Makers.size())
	{
		// The maker is copied and the index advanced before the call: registering from inside it
		// may reallocate the vector, and a nested MakeAll must go on with the next maker.
		const std::function<void()> Maker = R.Makers[R.MakersRun++];
		Maker();
	}
}
