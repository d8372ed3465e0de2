#pragma once

// What a package's "AssetRegistry.bin" says about the assets it holds.
//
// The file is in a format of our own (the engine's full serialisation is not reproduced):
//   uint32 magic AssetRegistryMagic, int32 version AssetRegistryVersion,
//   int32 asset count, per asset: package name, package path, asset name, asset class
//     (strings as the pak container stores them) and int32 tag count + (key, value) strings,
//   int32 dependency-list count, per list: package name, int32 count + package names.
// All numbers little-endian. Every count is checked against the bytes that remain.

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/UnrealString.h"
#include "UObject/NameTypes.h"

inline constexpr uint32 AssetRegistryMagic = 0x3152414Bu; // "KAR1"
inline constexpr int32 AssetRegistryVersion = 1;

struct FAssetData
{
	FName PackageName; // "/MyPak/Meshes/Chair"
	FName PackagePath; // "/MyPak/Meshes"
	FName AssetName;   // "Chair"
	FName AssetClass;  // class name without prefix: "StaticMesh", "Blueprint"
	TMap<FName, FString> TagsAndValues;

	// "/MyPak/Meshes/Chair.Chair"
	FString GetObjectPathString() const { return PackageName.ToString() + TEXT(".") + AssetName.ToString(); }
	bool GetTagValue(FName Tag, FString& OutValue) const;
};

struct FAssetRegistryLoadOptions
{
	bool bLoadDependencies = true;
	bool bLoadPackageData = true;
	int32 ParallelWorkers = 0;
};

class FAssetRegistryState
{
public:
	// Replaces the contents; false (state left empty) for bytes that are not a registry.
	bool Load(const TArray<uint8>& Bytes, const FAssetRegistryLoadOptions& Options = FAssetRegistryLoadOptions());
	void Save(TArray<uint8>& OutBytes) const;

	void AddAsset(const FAssetData& Asset) { Assets.Add(Asset); }
	void AddDependencies(FName PackageName, const TArray<FName>& DependsOn) { Dependencies.Add(PackageName, DependsOn); }

	const TArray<FAssetData>& GetAssets() const { return Assets; }
	const TMap<FName, TArray<FName>>& GetDependencies() const { return Dependencies; }
	int32 GetNumAssets() const { return Assets.Num(); }

private:
	TArray<FAssetData> Assets;
	TMap<FName, TArray<FName>> Dependencies;
};
