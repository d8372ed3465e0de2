#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Modules/ModuleInterface.h"
#include "UObject/NameTypes.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Creates a module's object when the module manager loads the module.
using FInitializeStaticallyLinkedModule = std::function<IModuleInterface*()>;

// Every module of the program registers itself here during static initialisation
// (IMPLEMENT_MODULE and friends); the engine loop then loads them all in the order in
// which they registered and shuts them down in reverse. Shared libraries run their
// static initialisers after those of the libraries they depend on, so a module always
// registers after the modules it builds on.
//
// Module names are engine names: case-insensitive.
class FModuleManager
{
public:
	static FModuleManager& Get();

	FModuleManager(const FModuleManager&) = delete;
	FModuleManager& operator=(const FModuleManager&) = delete;

	// Records a module. A second registration under the same name is ignored.
	void RegisterStaticallyLinkedModule(const FName InModuleName, FInitializeStaticallyLinkedModule InInitializer);

	// True if a module of this name has been registered.
	bool ModuleExists(const TCHAR* ModuleName) const;

	bool IsModuleLoaded(const FName InModuleName) const;

	// Creates the module object and calls StartupModule, unless it is loaded already.
	// Answers none for a name nobody registered.
	IModuleInterface* LoadModule(const FName InModuleName);

	// As LoadModule, but an unknown module stops the program.
	IModuleInterface& LoadModuleChecked(const FName InModuleName);

	// The loaded module object, or none.
	IModuleInterface* GetModule(const FName InModuleName) const;

	// Calls ShutdownModule and destroys the module object. False if it was not loaded.
	bool UnloadModule(const FName InModuleName, bool bIsShutdown = false);

	// Loads every registered module that is not loaded yet, in registration order.
	void LoadAllRegisteredModules();

	// Unloads every loaded module in reverse load order.
	void UnloadModulesAtShutdown();

	// Names of the registered modules, in registration order.
	void GetRegisteredModuleNames(TArray<FName>& OutModules) const;

	// Names of the loaded modules, in load order.
	void GetLoadedModuleNames(TArray<FName>& OutModules) const;

	int32 GetModuleCount() const;

	template <typename TModuleInterface>
	static TModuleInterface& LoadModuleChecked(const FName ModuleName)
	{
		return static_cast<TModuleInterface&>(Get().LoadModuleChecked(ModuleName));
	}

	template <typename TModuleInterface>
	static TModuleInterface* LoadModulePtr(const FName ModuleName)
	{
		return static_cast<TModuleInterface*>(Get().LoadModule(ModuleName));
	}

	template <typename TModuleInterface>
	static TModuleInterface* GetModulePtr(const FName ModuleName)
	{
		return static_cast<TModuleInterface*>(Get().GetModule(ModuleName));
	}

	template <typename TModuleInterface>
	static TModuleInterface& GetModuleChecked(const FName ModuleName)
	{
		return static_cast<TModuleInterface&>(Get().GetModuleCheckedImpl(ModuleName));
	}

private:
	FModuleManager() = default;

	struct FModuleInfo
	{
		FName Name;
		FInitializeStaticallyLinkedModule Initializer;
		std::unique_ptr<IModuleInterface> Module;
		int32 LoadOrder = INDEX_NONE;
	};

	FModuleInfo* FindInfo(const FName InModuleName) const;
	IModuleInterface& GetModuleCheckedImpl(const FName InModuleName) const;

	// Loading may recurse (a module's StartupModule loads another module).
	mutable std::recursive_mutex Mutex;
	std::vector<std::unique_ptr<FModuleInfo>> Modules;
	int32 NextLoadOrder = 0;
};

// Registers a module at static initialisation.
template <typename ModuleClass>
class FStaticallyLinkedModuleRegistrant
{
public:
	explicit FStaticallyLinkedModuleRegistrant(const ANSICHAR* InModuleName)
	{
		FModuleManager::Get().RegisterStaticallyLinkedModule(
			FName(InModuleName), []() -> IModuleInterface* { return new ModuleClass(); });
	}
};

// Writes the game name of the program's primary game module into the application's
// settings (FApp::GetGameName). A program has exactly one primary game module.
class FPrimaryGameModuleRegistrant
{
public:
	FPrimaryGameModuleRegistrant(const ANSICHAR* InModuleName, const TCHAR* InGameName);
};

#define IMPLEMENT_MODULE(ModuleImplClass, ModuleName) \
	static FStaticallyLinkedModuleRegistrant<ModuleImplClass> ModuleRegistrant##ModuleName(#ModuleName); \
	extern "C" void IMPLEMENT_MODULE_##ModuleName() {}

#define IMPLEMENT_GAME_MODULE(ModuleImplClass, ModuleName) \
	IMPLEMENT_MODULE(ModuleImplClass, ModuleName)

#define IMPLEMENT_PRIMARY_GAME_MODULE(ModuleImplClass, ModuleName, GameName) \
	static FPrimaryGameModuleRegistrant PrimaryGameModuleRegistrant##ModuleName(#ModuleName, TEXT(GameName)); \
	IMPLEMENT_GAME_MODULE(ModuleImplClass, ModuleName)
