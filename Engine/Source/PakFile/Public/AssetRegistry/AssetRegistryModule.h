#pragma once

// The engine's asset registry: the assets of every appended registry state, by object path.
// Loaded as the module "AssetRegistry".

#include "AssetRegistry/AssetRegistryState.h"
#include "Modules/ModuleInterface.h"

#include <mutex>

class IAssetRegistry
{
public:
	// Adds the state's assets; an asset already known under the same object path is replaced.
	void AppendState(const FAssetRegistryState& State);
	// "/Root/Path/Name.Name" (letter case ignored); null when unknown. The pointer stays
	// valid until the next AppendState.
	const FAssetData* GetAssetByObjectPath(const FString& ObjectPath) const;
	TArray<FAssetData> GetAssetsByPackageName(FName PackageName) const;
	TArray<FName> GetDependencies(FName PackageName) const;
	int32 GetNumAppendedStates() const;

	static IAssetRegistry& Get();

private:
	mutable std::mutex Mutex;
	TMap<FString, FAssetData> AssetsByPath;
	TMap<FName, TArray<FName>> Dependencies;
	int32 NumAppendedStates = 0;
};

class FAssetRegistryModule : public IModuleInterface
{
public:
	IAssetRegistry& Get() const { return IAssetRegistry::Get(); }
	static IAssetRegistry& GetRegistry() { return IAssetRegistry::Get(); }
};
