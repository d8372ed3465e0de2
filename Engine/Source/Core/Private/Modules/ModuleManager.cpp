/*
 * Keeps a registry of named modules, creates each on demand through its initialiser and shuts the
 * loaded ones down in descending load order. Registration adds an entry without a module object;
 * loading fills it in and unloading empties it again, while the entry stays. One mutex guards the
 * list and the load counter. It is recursive because module start-up and shutdown code runs with
 * the lock held and may call back into the manager.
 */
#include "Modules/ModuleManager.h"

#include "Logging/LogMacros.h"
#include "Misc/App.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

DEFINE_LOG_CATEGORY_STATIC(LogModuleManager, Log, All)

FModuleManager& FModuleManager::Get()
{
	// Never destroyed: modules register from static initialisers of many libraries and
	// the manager must outlive every one of them.
	static FModuleManager* Manager = new FModuleManager();
	return *Manager;
}

// The caller must hold Mutex. Entries are allocated one by one and not removed here, so the
// returned pointer stays valid when the vector grows.
FModuleManager::FModuleInfo* FModuleManager::FindInfo(const FName InModuleName) const
{
	for (const std::unique_ptr<FModuleInfo>& Info : Modules)
	{
		if (Info->Name == InModuleName)
		{
			return Info.get();
		}
	}
	return nullptr;
}

void FModuleManager::RegisterStaticallyLinkedModule(const FName InModuleName, FInitializeStaticallyLinkedModule InInitializer)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	// The first registration of a name wins; a later one is ignored without a message.
	if (FindInfo(InModuleName) != nullptr)
	{
		return;
	}
	std::unique_ptr<FModuleInfo> Info = std::make_unique<FModuleInfo>();
	Info->Name = InModuleName;
	Info->Initializer = std::move(InInitializer);
	Modules.push_back(std::move(Info));
}

bool FModuleManager::ModuleExists(const TCHAR* ModuleName) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	return FindInfo(FName(ModuleName)) != nullptr;
}

bool FModuleManager::IsModuleLoaded(const FName InModuleName) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	const FModuleInfo* Info = FindInfo(InModuleName);
	// Registered is not the same as loaded: an entry exists before its module object does.
	return Info != nullptr && Info->Module != nullptr;
}

IModuleInterface* FModuleManager::LoadModule(const FName InModuleName)
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	FModuleInfo* Info = FindInfo(InModuleName);
	if (Info == nullptr)
	{
		UE_LOG(LogModuleManager, Warning, TEXT("Unable to load module '%s': no module of that name is registered"), *InModuleName.ToString());
		return nullptr;
	}
	// Loading twice returns the same object and does not run StartupModule again.
	if (Info->Module != nullptr)
	{
		return Info->Module.get();
	}
	// An empty initialiser is treated like one that returned null. The entry is unchanged, so a
	// later call tries again.
	IModuleInterface* Created = Info->Initializer ? Info->Initializer() : nullptr;
	if (Created == nullptr)
	{
		UE_LOG(LogModuleManager, Warning, TEXT("Unable to load module '%s': its initialiser made no module object"), *InModuleName.ToString());
		return nullptr;
	}
	// The entry takes ownership; callers get a plain pointer that dangles once the module is
	// unloaded.
	Info->Module.reset(Created);
	Info->LoadOrder = NextLoadOrder++;
	// The module counts as loaded while it starts, so a module that asks for itself
	// from StartupModule gets its object instead of a second one.
	Created->StartupModule();
	return Created;
}

IModuleInterface& FModuleManager::LoadModuleChecked(const FName InModuleName)
{
	IModuleInterface* Module = LoadModule(InModuleName);
	if (Module == nullptr)
	{
		// The dereference below relies on a Fatal log not returning.
		UE_LOG(LogModuleManager, Fatal, TEXT("Module '%s' could not be loaded"), *InModuleName.ToString());
	}
	return *Module;
}

IModuleInterface* FModuleManager::GetModule(const FName InModuleName) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	const FModuleInfo* Info = FindInfo(InModuleName);
	// Never loads anything: null means either unregistered or not loaded.
	return Info != nullptr ? Info->Module.get() : nullptr;
}

IModuleInterface& FModuleManager::GetModuleCheckedImpl(const FName InModuleName) const
{
	IModuleInterface* Module = GetModule(InModuleName);
	if (Module == nullptr)
	{
		UE_LOG(LogModuleManager, Fatal, TEXT("Module '%s' is not loaded"), *InModuleName.ToString());
	}
	return *Module;
}

bool FModuleManager::UnloadModule(const FName InModuleName, bool bIsShutdown)
{
	// Declared outside the locked block, so the module's destructor runs after the mutex is
	// released.
	std::unique_ptr<IModuleInterface> Module;
	{
		std::lock_guard<std::recursive_mutex> Lock(Mutex);
		FModuleInfo* Info = FindInfo(InModuleName);
		if (Info == nullptr || Info->Module == nullptr)
		{
			return false;
		}
		if (!bIsShutdown)
		{
			// Called just for a single unload; at program shutdown this notice is skipped.
			Info->Module->PreUnloadCallback();
		}
		// The entry still holds the module here, so lookups made from ShutdownModule find it as
		// loaded.
		Info->Module->ShutdownModule();
		Module = std::move(Info->Module);
		// The initialiser is kept, so the module can be loaded again and then takes a new number.
		Info->LoadOrder = INDEX_NONE;
	}
	return true;
}

void FModuleManager::LoadAllRegisteredModules()
{
	// Registration may not grow while we load (it happens at static initialisation),
	// but a module's start-up may load another one, so walk by index.
	for (size_t Index = 0;; ++Index)
	{
		FName Name;
		{
			std::lock_guard<std::recursive_mutex> Lock(Mutex);
			if (Index >= Modules.size())
			{
				break;
			}
			Name = Modules[Index]->Name;
		}
		// Called without the lock held by this loop. Modules already loaded return at once, and
		// one that fails is logged without stopping the rest.
		LoadModule(Name);
	}
}

void FModuleManager::UnloadModulesAtShutdown()
{
	// Each pass looks for the highest number afresh, because a shutdown may itself load or unload
	// modules. With numbers 0, 1 and 2 the order is 2, 1, 0.
	for (;;)
	{
		FName Last;
		int32 LastOrder = INDEX_NONE;
		{
			std::lock_guard<std::recursive_mutex> Lock(Mutex);
			for (const std::unique_ptr<FModuleInfo>& Info : Modules)
			{
				// LastOrder starts at INDEX_NONE, below 0, so the first module loaded qualifies
				// too.
				if (Info->Module != nullptr && Info->LoadOrder > LastOrder)
				{
					LastOrder = Info->LoadOrder;
					Last = Info->Name;
				}
			}
		}
		if (LastOrder == INDEX_NONE)
		{
			break;
		}
		UnloadModule(Last, true);
	}
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	// With nothing loaded, numbering can restart without two modules sharing a number.
	NextLoadOrder = 0;
}

void FModuleManager::GetRegisteredModuleNames(TArray<FName>& OutModules) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	OutModules.Reset();
	for (const std::unique_ptr<FModuleInfo>& Info : Modules)
	{
		OutModules.Add(Info->Name);
	}
}

void FModuleManager::GetLoadedModuleNames(TArray<FName>& OutModules) const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	std::vector<const FModuleInfo*> Loaded;
	for (const std::unique_ptr<FModuleInfo>& Info : Modules)
	{
		if (Info->Module != nullptr)
		{
			Loaded.push_back(Info.get());
		}
	}
	// The list is in registration order, so it is sorted by load number. Each load takes a fresh
	// number, so there are no ties.
	std::sort(Loaded.begin(), Loaded.end(), [](const FModuleInfo* A, const FModuleInfo* B) { return A->LoadOrder < B->LoadOrder; });
	OutModules.Reset();
	for (const FModuleInfo* Info : Loaded)
	{
		OutModules.Add(Info->Name);
	}
}

int32 FModuleManager::GetModuleCount() const
{
	std::lock_guard<std::recursive_mutex> Lock(Mutex);
	return static_cast<int32>(Modules.size());
}

FPrimaryGameModuleRegistrant::FPrimaryGameModuleRegistrant(const ANSICHAR* InModuleName, const TCHAR* InGameName)
{
	// Two primary game modules in one program would fight over the game name; the
	// engine refuses that at link time, we refuse it at start.
	static const ANSICHAR* PrimaryModule = nullptr;
	if (PrimaryModule != nullptr)
	{
		std::fprintf(stderr, "Fatal: two primary game modules: '%s' and '%s'\n", PrimaryModule, InModuleName);
		std::abort();
	}
	// Keeps the pointer, not a copy, so the name must outlive this call, as a string literal does.
	PrimaryModule = InModuleName;
	FApp::SetGameName(InGameName);
}
